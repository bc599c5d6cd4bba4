#include "platform/render/png_texture.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/data/resources.h"
#include "platform/render/png_decoder.h"

namespace rulo {

namespace {

std::uint32_t BigEndian32(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// What a picture needs: the header, the palette and its transparency, the image data and the end (and the
// chunk that marks the byte order some phones write). Every other chunk (text, colour profiles, anything a
// file may be padded with) is dropped before its bytes are kept. So are zero-length image data chunks, which
// hold nothing.
bool IsNeeded(std::string_view type, std::uint64_t length) {
  if (type == "IDAT") return length > 0;
  return type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IEND" || type == "CgBI";
}

}  // namespace

std::string EssentialPngChunks(std::string_view bytes) {
  std::string out(bytes.substr(0, 8));
  std::size_t at = 8;
  while (at + 8 <= bytes.size()) {
    const auto* chunk = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const std::string_view type(bytes.data() + at + 4, 4);
    const std::uint64_t end = at + 12 + std::uint64_t{BigEndian32(chunk)};
    if (end == at + 12 && type == "IDAT") {  // even one cut short
      at = static_cast<std::size_t>(std::min<std::uint64_t>(end, bytes.size()));
      continue;
    }
    if (end > bytes.size()) break;
    if (IsNeeded(type, end - at - 12)) out.append(bytes.substr(at, static_cast<std::size_t>(end) - at));
    at = static_cast<std::size_t>(end);
  }
  out.append(bytes.substr(at));  // a chunk cut short: the decoder calls it damaged
  return out;
}

namespace {

std::shared_ptr<Texture> LoadPng(Content& content, const std::string& file) {
  std::string bytes = ReadBoundedFile(file, kMaxAssetBytes, "a PNG image");
  const PngSize size = ReadPngSize(bytes, file);
  content.ChargePixels(std::uint64_t{size.width} * size.height, file);
  auto kept = std::make_shared<const std::string>(EssentialPngChunks(bytes));
  std::string().swap(bytes);  // the file is not held beside what is kept of it and the pixels
  content.Charge(kPictureDataBudget, kept->size(), file);
  // Decoded once to check the whole file now; the pixels come back when first drawn or read.
  std::shared_ptr<Texture> texture = DecodePng(*kept, file);
  texture->KeepOnlyFile(std::move(kept));
  return texture;
}

const AssetLoaderRegistration<Texture> kPngLoader("png", &LoadPng);

// A picture whose file comes later has the index's size until then, and no pixels (drawn white, were
// it drawn: a level waits for its pictures).
std::shared_ptr<void> PngStandIn(Content& content, const std::string& file, const LateFile& late) {
  if (late.width == 0 || late.height == 0 || late.width > kMaxPngSide || late.height > kMaxPngSide)
    throw ContentError(file + ": /: expected a picture of 1 to 8192 pixels a side in " + kLateFilesIndex + ", found " +
                       std::to_string(late.width) + "x" + std::to_string(late.height));
  content.ChargePixels(std::uint64_t{late.width} * late.height, file);
  content.Charge(kPictureDataBudget, late.bytes, file);
  auto texture = std::make_shared<Texture>();
  texture->path = file;
  texture->width = static_cast<int>(late.width);
  texture->height = static_cast<int>(late.height);
  return texture;
}

// Checked as a load checks it, and against the size it stood in with.
void PngTakeIn(Content&, const std::string& file, const LateFile& late, void* standIn) {
  Texture& texture = *static_cast<Texture*>(standIn);
  std::string bytes = ReadBoundedFile(file, kMaxAssetBytes, "a PNG image");
  const PngSize size = ReadPngSize(bytes, file);
  if (size.width != late.width || size.height != late.height)
    throw ContentError(file + ": /: expected a PNG image of " + std::to_string(late.width) + "x" +
                       std::to_string(late.height) + ", as " + kLateFilesIndex + " says, found " +
                       std::to_string(size.width) + "x" + std::to_string(size.height));
  auto kept = std::make_shared<const std::string>(EssentialPngChunks(bytes));
  std::string().swap(bytes);
  DecodePng(*kept, file);
  texture.KeepOnlyFile(std::move(kept));
  ++texture.version;  // a renderer's white stand-in is uploaded again
}

const LateAssetLoaderRegistration<Texture> kLatePngLoader("png", {&PngStandIn, &PngTakeIn});

}  // namespace

std::shared_ptr<Texture> DecodePng(std::string_view bytes, const std::string& file, PngDecodeStats* stats) {
  const PngSize size = ReadPngSize(bytes, file);
  auto texture = std::make_shared<Texture>();
  texture->path = file;
  texture->width = static_cast<int>(size.width);
  texture->height = static_cast<int>(size.height);
  texture->rgba.resize(std::size_t{size.width} * size.height * 4);
  DecodePngInto(bytes, file, size, texture->rgba.data(), stats);
  return texture;
}

}  // namespace rulo
