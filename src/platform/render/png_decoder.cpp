#include "platform/render/png_decoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/data/resources.h"
#include "platform/render/inflater.h"

namespace rulo {

namespace {

std::uint32_t BigEndian32(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

std::uint32_t BigEndian16(const unsigned char* at) { return (std::uint32_t{at[0]} << 8) | at[1]; }

[[noreturn]] void Damaged(const std::string& file, const std::string& detail = {}) {
  throw ContentError(file + ": expected a PNG image, found a damaged one" + (detail.empty() ? "" : " (" + detail + ")"));
}

enum ColourType : unsigned { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct Header {
  std::uint32_t width = 0, height = 0;
  unsigned depth = 0, colourType = 0;
  bool interlaced = false;
  unsigned channels = 0;  // samples a pixel in the file
};

// What the chunks before the image data say: the header, the palette, the transparency.
struct Picture {
  Header header;
  std::array<std::array<std::uint8_t, 4>, 256> palette{};
  unsigned paletteSize = 0;
  bool keyed = false;                      // a tRNS colour for grey or RGB pixels
  std::array<std::uint32_t, 3> key{};      // that colour: 16-bit samples as they are, smaller ones as 8 bits
  bool bareDeflate = false;                // the byte order some phones write: deflate without zlib's header
};

struct Chunk {
  std::string_view type;
  std::string_view data;
};

// The chunks one after another; a chunk cut short or a file that ends before IEND is damaged.
class Chunks {
 public:
  Chunks(std::string_view bytes, const std::string& file) : bytes_(bytes), file_(file) {}
  Chunk Next() {
    if (at_ + 8 > bytes_.size()) Damaged(file_);
    const auto* start = reinterpret_cast<const unsigned char*>(bytes_.data() + at_);
    const std::uint64_t length = BigEndian32(start);
    const std::string_view type = bytes_.substr(at_ + 4, 4);
    // IEND ends the file even without its checksum, as other decoders read it.
    const std::uint64_t end = at_ + 8 + length + (type == "IEND" ? 0 : 4);
    if (end > bytes_.size()) Damaged(file_);
    const Chunk chunk{type, bytes_.substr(at_ + 8, static_cast<std::size_t>(length))};
    at_ = static_cast<std::size_t>(end);
    return chunk;
  }

 private:
  std::string_view bytes_;
  const std::string& file_;
  std::size_t at_ = 8;
};

unsigned ChannelsOf(unsigned colourType) {
  switch (colourType) {
    case kGrey: return 1;
    case kRgb: return 3;
    case kPalette: return 1;
    case kGreyAlpha: return 2;
    case kRgba: return 4;
    default: return 0;
  }
}

bool DepthAllowed(unsigned colourType, unsigned depth) {
  switch (colourType) {
    case kGrey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default: return depth == 8 || depth == 16;
  }
}

Header ReadHeader(const Chunk& chunk, const std::string& file) {
  if (chunk.type != "IHDR" || chunk.data.size() != 13) Damaged(file);
  const auto* at = reinterpret_cast<const unsigned char*>(chunk.data.data());
  Header header;
  header.width = BigEndian32(at);
  header.height = BigEndian32(at + 4);
  header.depth = at[8];
  header.colourType = at[9];
  header.channels = ChannelsOf(header.colourType);
  if (!header.width || !header.height || !header.channels || !DepthAllowed(header.colourType, header.depth) ||
      at[10] != 0 || at[11] != 0 || at[12] > 1)
    Damaged(file);
  header.interlaced = at[12] == 1;
  return header;
}

// Grey samples of fewer than 8 bits are spread over 0 to 255.
unsigned GreyScale(unsigned depth) { return depth == 1 ? 0xff : depth == 2 ? 0x55 : depth == 4 ? 0x11 : 1; }

void ReadTransparency(Picture& picture, std::string_view data, const std::string& file) {
  const Header& header = picture.header;
  const auto* at = reinterpret_cast<const unsigned char*>(data.data());
  if (header.colourType == kPalette) {
    if (!picture.paletteSize || data.size() > picture.paletteSize) Damaged(file);
    for (std::size_t i = 0; i < data.size(); ++i) picture.palette[i][3] = at[i];
    return;
  }
  if (header.colourType == kGreyAlpha || header.colourType == kRgba || data.size() != header.channels * 2u)
    Damaged(file);
  picture.keyed = true;
  for (unsigned c = 0; c < header.channels; ++c) {
    const std::uint32_t value = BigEndian16(at + 2 * c);
    picture.key[c] = header.depth == 16 ? value : static_cast<std::uint8_t>((value & 255) * GreyScale(header.depth));
  }
}

// Every chunk up to the end, checked, with what the image data needs to be decoded.
Picture ReadChunks(std::string_view bytes, const std::string& file) {
  Chunks chunks(bytes, file);
  Picture picture;
  picture.header = ReadHeader(chunks.Next(), file);
  bool imageData = false;
  for (;;) {
    const Chunk chunk = chunks.Next();
    if (chunk.type == "IEND") break;
    if (chunk.type == "IHDR") Damaged(file);
    if (chunk.type == "CgBI") picture.bareDeflate = true;
    if (chunk.type == "PLTE") {
      if (chunk.data.size() > 256 * 3 || chunk.data.size() % 3) Damaged(file);
      picture.paletteSize = static_cast<unsigned>(chunk.data.size() / 3);
      for (unsigned i = 0; i < picture.paletteSize; ++i) {
        std::memcpy(picture.palette[i].data(), chunk.data.data() + 3 * i, 3);
        picture.palette[i][3] = 255;
      }
    }
    if (chunk.type == "tRNS") {
      if (imageData) Damaged(file);
      ReadTransparency(picture, chunk.data, file);
    }
    if (chunk.type == "IDAT" && !chunk.data.empty()) {
      if (picture.header.colourType == kPalette && !picture.paletteSize) Damaged(file);
      imageData = true;
    }
  }
  if (!imageData) Damaged(file);
  return picture;
}

struct Pass {
  std::uint32_t x0, y0, dx, dy;
};
constexpr Pass kWhole{0, 0, 1, 1};
constexpr std::array<Pass, 7> kInterlacePasses{
    {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};

std::uint32_t PassColumns(const Header& h, const Pass& p) { return h.width > p.x0 ? (h.width - p.x0 + p.dx - 1) / p.dx : 0; }
std::uint32_t PassRows(const Header& h, const Pass& p) { return h.height > p.y0 ? (h.height - p.y0 + p.dy - 1) / p.dy : 0; }
std::size_t RowBytes(const Header& h, std::uint32_t columns) {
  return (std::size_t{columns} * h.channels * h.depth + 7) / 8;
}

// What the image data inflates to: each row of each pass after its filter byte.
std::uint64_t InflatedSize(const Header& h) {
  std::uint64_t total = 0;
  const auto add = [&](const Pass& p) {
    const std::uint32_t columns = PassColumns(h, p), rows = PassRows(h, p);
    if (columns && rows) total += std::uint64_t{rows} * (1 + RowBytes(h, columns));
  };
  if (!h.interlaced) add(kWhole);
  else for (const Pass& p : kInterlacePasses) add(p);
  return total;
}

std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the row's filter against the row above it (zeros above a pass's first row).
bool Unfilter(unsigned filter, std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::size_t step) {
  switch (filter) {
    case 0: return true;
    case 1:
      for (std::size_t i = step; i < size; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - step]);
      return true;
    case 2:
      for (std::size_t i = 0; i < size; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < size; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + ((i >= step ? row[i - step] : 0) + above[i]) / 2);
      return true;
    case 4:
      for (std::size_t i = 0; i < size; ++i)
        row[i] = static_cast<std::uint8_t>(
            row[i] + Paeth(i >= step ? row[i - step] : 0, above[i], i >= step ? above[i - step] : 0));
      return true;
    default: return false;
  }
}

// One unfiltered row turned into RGBA pixels, each placed where its pass puts it.
class RowPainter {
 public:
  RowPainter(const Picture& picture, const std::string& file, std::uint8_t* rgba)
      : picture_(picture), header_(picture.header), file_(file), rgba_(rgba) {}

  void Paint(const std::uint8_t* row, std::uint32_t columns, std::uint32_t y, const Pass& pass) const {
    // Files store the top row first; textures keep the bottom row first.
    std::uint8_t* line = rgba_ + std::size_t{header_.height - 1 - y} * header_.width * 4;
    if (header_.colourType == kRgba && header_.depth == 8 && pass.dx == 1) {
      std::memcpy(line, row, std::size_t{columns} * 4);  // the common case: already what a texture holds
      return;
    }
    for (std::uint32_t i = 0; i < columns; ++i) Pixel(row, i, line + std::size_t{pass.x0 + i * pass.dx} * 4);
  }

 private:
  // The sample's value as the file stores it.
  std::uint32_t Sample(const std::uint8_t* row, std::uint32_t pixel, unsigned channel) const {
    const unsigned depth = header_.depth;
    const std::size_t index = std::size_t{pixel} * header_.channels + channel;
    if (depth == 8) return row[index];
    if (depth == 16) return BigEndian16(row + 2 * index);
    const std::size_t bit = index * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
  }
  // Eight bits of it: the high byte of 16, small grey samples spread over 0 to 255.
  std::uint8_t Eight(std::uint32_t sample) const {
    if (header_.depth == 16) return static_cast<std::uint8_t>(sample >> 8);
    return static_cast<std::uint8_t>(sample * GreyScale(header_.depth));
  }
  std::uint32_t Keyed(std::uint32_t sample) const { return header_.depth == 16 ? sample : Eight(sample); }

  void Pixel(const std::uint8_t* row, std::uint32_t i, std::uint8_t* out) const {
    switch (header_.colourType) {
      case kPalette: {
        const std::uint32_t index = Sample(row, i, 0);
        if (index >= picture_.paletteSize) Damaged(file_, "a pixel past the end of its palette");
        std::memcpy(out, picture_.palette[index].data(), 4);
        return;
      }
      case kGrey: {
        const std::uint32_t grey = Sample(row, i, 0);
        out[0] = out[1] = out[2] = Eight(grey);
        out[3] = picture_.keyed && Keyed(grey) == picture_.key[0] ? 0 : 255;
        return;
      }
      case kGreyAlpha:
        out[0] = out[1] = out[2] = Eight(Sample(row, i, 0));
        out[3] = Eight(Sample(row, i, 1));
        return;
      case kRgb: {
        bool key = picture_.keyed;
        for (unsigned c = 0; c < 3; ++c) {
          const std::uint32_t sample = Sample(row, i, c);
          out[c] = Eight(sample);
          key = key && Keyed(sample) == picture_.key[c];
        }
        out[3] = key ? 0 : 255;
        return;
      }
      default:
        for (unsigned c = 0; c < 4; ++c) out[c] = Eight(Sample(row, i, c));
        return;
    }
  }

  const Picture& picture_;
  const Header& header_;
  const std::string& file_;
  std::uint8_t* rgba_;
};

// The image data chunks' bytes in order, as the inflater asks for them.
Inflater::Source ImageDataOf(std::string_view bytes, const std::string& file) {
  auto chunks = std::make_shared<Chunks>(bytes, file);
  chunks->Next();  // the header
  return [chunks]() -> std::string_view {
    for (;;) {
      const Chunk chunk = chunks->Next();
      if (chunk.type == "IEND") return {};
      if (chunk.type == "IDAT" && !chunk.data.empty()) return chunk.data;
    }
  };
}

// A little past the rows is tolerated, as other decoders tolerate it; a stream that runs on for much longer (a
// gigabyte behind a small header) is refused once what follows passes three times the rows' own size.
void CheckNothingMuchFollows(Inflater& inflater, std::vector<std::uint8_t>& scratch, const Header& header,
                             const std::string& file) {
  const std::uint64_t allowed = InflatedSize(header);
  std::uint64_t tolerated = std::max<std::uint64_t>(3 * allowed, std::uint64_t{1} << 20);
  for (;;) {
    const std::size_t got = inflater.Read(scratch.data(), scratch.size());
    if (got == 0) return;
    if (got > tolerated)
      throw ContentError(file + ": expected a PNG image whose data inflates to at most " + std::to_string(allowed) +
                         " bytes (its header's " + std::to_string(header.width) + "x" +
                         std::to_string(header.height) + "), found more or damaged data");
    tolerated -= got;
  }
}

}  // namespace

PngSize ReadPngSize(std::string_view bytes, const std::string& file) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    throw ContentError(file + ": expected a PNG image, found data that is not PNG");
  const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 24 || std::memcmp(header + 12, "IHDR", 4) != 0) Damaged(file);
  const PngSize size{BigEndian32(header + 16), BigEndian32(header + 20)};
  // Checked before decoding, so a tampered header cannot ask for gigabytes.
  if (size.width > kMaxPngSide || size.height > kMaxPngSide)
    throw ContentError(file + ": expected a PNG image at most 8192 pixels a side, found " +
                       std::to_string(size.width) + "x" + std::to_string(size.height));
  return size;
}

void DecodePngInto(std::string_view bytes, const std::string& file, PngSize size, std::uint8_t* rgba,
                   PngDecodeStats* stats) {
  const Picture picture = ReadChunks(bytes, file);
  const Header& header = picture.header;
  if (header.width != size.width || header.height != size.height) Damaged(file);
  auto inflater = std::make_unique<Inflater>(ImageDataOf(bytes, file),
                                             picture.bareDeflate ? Inflater::Wrapper::None : Inflater::Wrapper::Zlib);
  // Each row after its filter byte, and the row above it.
  const std::size_t rowBytes = RowBytes(header, header.width);
  std::vector<std::uint8_t> row(1 + rowBytes), above(1 + rowBytes);
  const std::size_t step = std::max<std::size_t>(1, header.channels * header.depth / 8);
  const RowPainter painter(picture, file, rgba);
  std::uint64_t inflated = 0;
  const auto decodePass = [&](const Pass& pass) {
    const std::uint32_t columns = PassColumns(header, pass), rows = PassRows(header, pass);
    if (!columns || !rows) return;  // a pass without pixels has no rows
    const std::size_t bytesInRow = 1 + RowBytes(header, columns);
    std::fill(above.begin(), above.end(), std::uint8_t{0});
    for (std::uint32_t r = 0; r < rows; ++r) {
      if (inflater->Read(row.data(), bytesInRow) != bytesInRow) Damaged(file);
      inflated += bytesInRow;
      if (!Unfilter(row[0], row.data() + 1, above.data() + 1, bytesInRow - 1, step)) Damaged(file);
      painter.Paint(row.data() + 1, columns, pass.y0 + r * pass.dy, pass);
      std::swap(row, above);
    }
  };
  try {
    if (!header.interlaced) decodePass(kWhole);
    else for (const Pass& pass : kInterlacePasses) decodePass(pass);
    CheckNothingMuchFollows(*inflater, row, header, file);
  } catch (const InflateError&) {
    Damaged(file);
  }
  if (stats) {
    stats->workingBytes = Inflater::kWorkingBytes() + row.capacity() + above.capacity();
    stats->inflatedBytes = inflated;
  }
}

}  // namespace rulo
