#include "platform/render/png_texture.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/resources.h"

// Static: other parts of the program may carry their own copy of the image code.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace rulo {

namespace {

constexpr int kMaxTextureSide = 8192;


struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::uint32_t BigEndian32(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// The size from the IHDR chunk, read by us: the decoder refuses giant headers as merely damaged.
PngSize ReadPngHeader(std::string_view bytes, const std::string& file) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    throw ContentError(file + ": expected a PNG image, found data that is not PNG");
  const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 24 || std::memcmp(header + 12, "IHDR", 4) != 0)
    throw ContentError(file + ": expected a PNG image, found a damaged one");
  const PngSize size{BigEndian32(header + 16), BigEndian32(header + 20)};
  // Checked before decoding, so a tampered header cannot ask for gigabytes.
  if (size.width > kMaxTextureSide || size.height > kMaxTextureSide)
    throw ContentError(file + ": expected a PNG image at most 8192 pixels a side, found " +
                       std::to_string(size.width) + "x" + std::to_string(size.height));
  return size;
}

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBigEndian32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type).append(data);
  PutBigEndian32(out, Crc32(std::string_view(out).substr(typeAt)));
}

// What a picture needs: the header, the palette and its transparency, the image data and the end (and the
// chunk that marks the byte order some phones write). Every other chunk (text, colour profiles, anything a
// file may be padded with) is dropped before its bytes are kept. So are zero-length image data chunks:
// valid, but the decoder copies from a null buffer for them (found by fuzzing).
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

constexpr unsigned char kPaletteColourType = 3;

// An RGB colour no entry of the palette has: one of 257 candidates is always free of at most 256 entries.
std::array<unsigned char, 3> ColourNotIn(std::string_view palette) {
  for (unsigned blue = 0;; ++blue) {
    const std::array<unsigned char, 3> colour{0, static_cast<unsigned char>(blue >> 8), static_cast<unsigned char>(blue & 255)};
    bool used = false;
    for (std::size_t i = 0; i + 3 <= palette.size() && !used; i += 3)
      used = std::memcmp(palette.data() + i, colour.data(), 3) == 0;
    if (!used) return colour;
  }
}

struct PaddedPalette {
  std::string bytes;                         // the file with its palette grown to 256 entries
  std::optional<std::array<unsigned char, 3>> marker;  // the colour of the added entries
};

// The decoder reads a pixel's palette entry without checking that the palette has it: an index past the
// palette would take its colour from uninitialised memory. Grown to 256 entries of a colour the palette
// lacks, every such pixel shows that colour instead, and the picture is refused as damaged.
PaddedPalette WithFullPalette(std::string bytes) {
  PaddedPalette padded;
  const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 33 || header[25] != kPaletteColourType) {
    padded.bytes = std::move(bytes);
    return padded;
  }
  std::size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const std::uint64_t length = BigEndian32(reinterpret_cast<const unsigned char*>(bytes.data() + at));
    if (at + 12 + length > bytes.size()) break;
    if (bytes.compare(at + 4, 4, "PLTE") == 0 && length % 3 == 0 && length < 256 * 3) {
      std::string entries = bytes.substr(at + 8, static_cast<std::size_t>(length));
      const auto marker = ColourNotIn(entries);
      while (entries.size() < 256 * 3) entries.append(reinterpret_cast<const char*>(marker.data()), 3);
      padded.bytes = bytes.substr(0, at);
      AppendChunk(padded.bytes, "PLTE", entries);
      padded.bytes.append(bytes.substr(at + 12 + static_cast<std::size_t>(length)));
      padded.marker = marker;
      return padded;
    }
    at += 12 + static_cast<std::size_t>(length);
  }
  padded.bytes = std::move(bytes);
  return padded;
}

bool ShowsColour(const stbi_uc* rgba, std::size_t pixels, const std::array<unsigned char, 3>& colour) {
  for (std::size_t i = 0; i < pixels; ++i)
    if (std::memcmp(rgba + i * 4, colour.data(), 3) == 0) return true;
  return false;
}

// The most bytes the image data may inflate to: each row of each pass and its filter byte, as the header's
// size, colour type, bit depth and interlacing say; none when the header names no known colour type.
std::optional<std::uint64_t> InflatedSizeAllowed(std::string_view bytes) {
  const auto* header = reinterpret_cast<const unsigned char*>(bytes.data()) + 16;
  const std::uint64_t width = BigEndian32(header), height = BigEndian32(header + 4);
  const unsigned depth = header[8], colourType = header[9], interlaced = header[12];
  unsigned channels = 0;
  switch (colourType) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // RGBA
    default: return std::nullopt;
  }
  const std::uint64_t bitsPerPixel = std::uint64_t{channels} * depth;
  const auto rows = [&](std::uint64_t w, std::uint64_t h) { return w && h ? h * (1 + (w * bitsPerPixel + 7) / 8) : 0; };
  if (!interlaced) return rows(width, height);
  static const unsigned kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t total = 0;
  for (const auto& [x0, y0, dx, dy] : kPasses)
    total += rows(width > x0 ? (width - x0 + dx - 1) / dx : 0, height > y0 ? (height - y0 + dy - 1) / dy : 0);
  return total;
}

// The image data chunks joined, as the decoder inflates them.
std::string ImageData(std::string_view bytes) {
  std::string data;
  std::size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const auto* chunk = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const std::uint64_t length = BigEndian32(chunk);
    if (at + 12 + length > bytes.size()) break;
    if (std::memcmp(chunk + 4, "IDAT", 4) == 0) data.append(bytes.substr(at + 8, static_cast<std::size_t>(length)));
    at += 12 + static_cast<std::size_t>(length);
  }
  return data;
}

// Deflate turns one byte into at most about 1032.
constexpr std::uint64_t kMostInflation = 1032;

// The decoder inflates all the image data there is, whatever the header says: 64x64 pixels of header could
// hold a gigabyte. When the data could inflate to more than a few times the header's size, it is inflated
// first into a buffer of the header's size, which stops there.
void CheckInflatedSize(std::string_view bytes, PngSize size, const std::string& file) {
  const std::optional<std::uint64_t> allowed = InflatedSizeAllowed(bytes);
  const std::string data = ImageData(bytes);
  if (!allowed || *allowed > INT_MAX || data.size() > INT_MAX) return;  // refused as damaged by the decoder
  if (data.size() * kMostInflation <= std::max<std::uint64_t>(4 * *allowed, std::uint64_t{1} << 20)) return;
  std::vector<char> inflated(static_cast<std::size_t>(*allowed));
  if (stbi_zlib_decode_buffer(inflated.data(), static_cast<int>(inflated.size()), data.data(),
                              static_cast<int>(data.size())) < 0)
    throw ContentError(file + ": expected a PNG image whose data inflates to at most " + std::to_string(*allowed) +
                       " bytes (its header's " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                       "), found more or damaged data");
}

std::shared_ptr<Texture> LoadPng(Content& content, const std::string& file) {
  const std::string bytes = ReadBoundedFile(file, kMaxAssetBytes, "a PNG image");
  const PngSize size = ReadPngHeader(bytes, file);
  content.ChargePixels(std::uint64_t{size.width} * size.height, file);
  auto kept = std::make_shared<const std::string>(EssentialPngChunks(bytes));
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
  if (late.width == 0 || late.height == 0 || late.width > kMaxTextureSide || late.height > kMaxTextureSide)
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
  const std::string bytes = ReadBoundedFile(file, kMaxAssetBytes, "a PNG image");
  const PngSize size = ReadPngHeader(bytes, file);
  if (size.width != late.width || size.height != late.height)
    throw ContentError(file + ": /: expected a PNG image of " + std::to_string(late.width) + "x" +
                       std::to_string(late.height) + ", as " + kLateFilesIndex + " says, found " +
                       std::to_string(size.width) + "x" + std::to_string(size.height));
  auto kept = std::make_shared<const std::string>(EssentialPngChunks(bytes));
  DecodePng(*kept, file);
  texture.KeepOnlyFile(std::move(kept));
  ++texture.version;  // a renderer's white stand-in is uploaded again
}

const LateAssetLoaderRegistration<Texture> kLatePngLoader("png", {&PngStandIn, &PngTakeIn});

}  // namespace

std::shared_ptr<Texture> DecodePng(std::string_view fileBytes, const std::string& file) {
  const PngSize header = ReadPngHeader(fileBytes, file);
  const PaddedPalette padded = WithFullPalette(EssentialPngChunks(fileBytes));
  const std::string& bytes = padded.bytes;
  CheckInflatedSize(bytes, header, file);
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &width, &height, &channels) || width > kMaxTextureSide ||
      height > kMaxTextureSide)
    throw ContentError(file + ": expected a PNG image, found a damaged one");
  stbi_uc* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
  if (!pixels) throw ContentError(file + ": expected a PNG image, found a damaged one");
  if (padded.marker && ShowsColour(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                   *padded.marker)) {
    stbi_image_free(pixels);
    throw ContentError(file + ": expected a PNG image, found a damaged one (a pixel past the end of its palette)");
  }
  auto texture = std::make_shared<Texture>();
  texture->path = file;
  texture->width = width;
  texture->height = height;
  texture->rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // Files store the top row first; textures keep the bottom row first.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(texture->rgba.data() + static_cast<std::size_t>(height - 1 - y) * row,
                pixels + static_cast<std::size_t>(y) * row, row);
  stbi_image_free(pixels);
  return texture;
}

}  // namespace rulo
