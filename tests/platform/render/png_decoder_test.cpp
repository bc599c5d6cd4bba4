// The PNG decoder against stb_image, which the game decoded with before: the same pixels for the game's own
// pictures and the test fixtures, and for pictures written here in every colour type and depth, every row
// filter, with transparency, interlaced, in stored, fixed-code and dynamic-code deflate, split over many image
// data chunks. Damaged files are refused, and a big picture is decoded holding only a few rows.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/data/resources.h"
#include "platform/render/inflater.h"
#include "platform/render/png_texture.h"
#include "support/png_bytes.h"

// The reference decoder and a deflate encoder with matches and fixed codes, private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace rulo {
namespace {

namespace fs = std::filesystem;
using testing::PngChunk;
using testing::PutBe32;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// stb_image's pixels, turned bottom row first as textures keep them; empty when it refuses the file.
std::vector<std::uint8_t> ReferencePixels(const std::string& png) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()),
                                          &width, &height, &channels, 4);
  if (!pixels) return {};
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels + static_cast<std::size_t>(y) * row, row,
                rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(height - 1 - y) * row));
  stbi_image_free(pixels);
  return rgba;
}

// The game's pictures of each kind (RGB, 8 and 4 bits of palette, grey and alpha, RGBA, large and small) and
// the fixtures, all written by real encoders with dynamic codes.
TEST(PngDecoderTest, TheGamesPicturesDecodeAsTheyDidBefore) {
  const fs::path source(RULO_SOURCE_DIR);
  std::vector<fs::path> files;
  for (const char* folder : {"content/pictures", "content/ui", "tests/fixtures"})
    for (const auto& entry : fs::recursive_directory_iterator(source / folder))
      if (entry.path().extension() == ".png") files.push_back(entry.path());
  ASSERT_GT(files.size(), 100u);
  int compared = 0;
  for (const fs::path& file : files) {
    // What the game keeps of a file, as it gave the reference decoder (which copies from nothing for an empty
    // image data chunk).
    const std::string png = EssentialPngChunks(ReadAll(file));
    // Refused by the game before as now (its data inflates far past its header), though stb_image takes it.
    if (png.size() > (4u << 20) || file.filename() == "inflates_past_header.png") continue;
    const std::vector<std::uint8_t> expected = ReferencePixels(png);
    if (expected.empty()) continue;  // the damaged fixtures: refused by both, as the content tests show
    SCOPED_TRACE(file.string());
    try {
      EXPECT_TRUE(DecodePng(png, file.string())->rgba == expected);
      ++compared;
    } catch (const ContentError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  EXPECT_GT(compared, 100);
}

enum class Deflate { Stored, FixedCodes };

struct Variant {
  int width, height, depth, colourType;
  bool interlaced = false;
  bool transparency = false;
  Deflate deflate = Deflate::Stored;
  std::size_t chunkBytes = 0;  // the image data split into chunks of this size; 0: one chunk
  bool bareDeflate = false;    // the phones' byte order chunk, and deflate without zlib's header
};

int Channels(int colourType) {
  return colourType == 0 || colourType == 3 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
}

// Samples that repeat every few pixels, so deflate finds matches, some across rows.
unsigned Sample(const Variant& v, int x, int y, int c) {
  std::uint32_t h = static_cast<std::uint32_t>(x % 7) * 73856093u ^ static_cast<std::uint32_t>(y % 5) * 19349663u ^
                    static_cast<std::uint32_t>(c + 1) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h & ((1u << v.depth) - 1);
}

// A pass's rows packed at the file's depth, each filtered by the next of the five filters.
void AppendPass(std::string& raw, const Variant& v, int x0, int y0, int dx, int dy) {
  if (x0 >= v.width || y0 >= v.height) return;
  const int channels = Channels(v.colourType);
  const std::size_t bytes = (static_cast<std::size_t>((v.width - x0 + dx - 1) / dx) * channels * v.depth + 7) / 8;
  const std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(channels * v.depth / 8));
  std::vector<std::uint8_t> above(bytes, 0);
  int filter = 0;
  for (int y = y0; y < v.height; y += dy, filter = (filter + 1) % 5) {
    std::vector<std::uint8_t> row(bytes, 0);
    std::size_t bit = 0;
    for (int x = x0; x < v.width; x += dx)
      for (int c = 0; c < channels; ++c) {
        const unsigned s = Sample(v, x, y, c);
        if (v.depth == 16) {
          row[bit / 8] = static_cast<std::uint8_t>(s >> 8);
          row[bit / 8 + 1] = static_cast<std::uint8_t>(s);
        } else {
          row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (s << (8 - v.depth - bit % 8)));
        }
        bit += static_cast<std::size_t>(v.depth);
      }
    raw.push_back(static_cast<char>(filter));
    for (std::size_t i = 0; i < bytes; ++i) {
      const int a = i >= step ? row[i - step] : 0, b = above[i], c = i >= step ? above[i - step] : 0;
      int predicted = 0;
      if (filter == 1) predicted = a;
      if (filter == 2) predicted = b;
      if (filter == 3) predicted = (a + b) / 2;
      if (filter == 4) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      raw.push_back(static_cast<char>(row[i] - predicted));
    }
    above = row;
  }
}

std::string ImageData(const Variant& v) {
  std::string raw;
  if (!v.interlaced) {
    AppendPass(raw, v, 0, 0, 1, 1);
  } else {
    static const std::array<std::array<int, 4>, 7> kPasses{
        {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    for (const auto& [x0, y0, dx, dy] : kPasses) AppendPass(raw, v, x0, y0, dx, dy);
  }
  if (v.deflate == Deflate::Stored) return testing::StoredZlib(raw);
  int size = 0;
  unsigned char* packed =
      stbi_zlib_compress(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size()), &size, 8);
  std::string out(reinterpret_cast<const char*>(packed), static_cast<std::size_t>(size));
  STBIW_FREE(packed);
  return out;
}

std::string Png(const Variant& v) {
  std::string header;
  PutBe32(header, static_cast<std::uint32_t>(v.width));
  PutBe32(header, static_cast<std::uint32_t>(v.height));
  header += std::string{static_cast<char>(v.depth), static_cast<char>(v.colourType), 0, 0,
                        static_cast<char>(v.interlaced ? 1 : 0)};
  std::string png = "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header);
  if (v.bareDeflate) png += PngChunk("CgBI", std::string("\x50\x00\x20\x02", 4));
  if (v.colourType == 3) {
    std::string palette;
    for (int i = 0; i < (1 << v.depth); ++i)
      palette += std::string{static_cast<char>(i * 37), static_cast<char>(255 - i), static_cast<char>(i * 11)};
    png += PngChunk("PLTE", palette);
  }
  if (v.transparency) {
    std::string key;
    if (v.colourType == 3) {
      for (int i = 0; i < (1 << v.depth) / 2 + 1; ++i) key += static_cast<char>(i * 50);
    } else {
      // The colour of the pixel at (2, 1): every pixel of that colour turns transparent.
      for (int c = 0; c < Channels(v.colourType); ++c) {
        const unsigned s = Sample(v, 2, 1, c);
        key += std::string{static_cast<char>(s >> 8), static_cast<char>(s & 255)};
      }
    }
    png += PngChunk("tRNS", key);
  }
  std::string data = ImageData(v);
  // Without the header; the checksum after the last block stays, which stb_image needs to see that block end.
  if (v.bareDeflate) data = data.substr(2);
  const std::size_t chunk = v.chunkBytes ? v.chunkBytes : data.size();
  for (std::size_t at = 0; at < data.size(); at += chunk) png += PngChunk("IDAT", data.substr(at, chunk));
  return png + PngChunk("IEND", "");
}

std::string Name(const Variant& v) {
  return std::to_string(v.width) + "x" + std::to_string(v.height) + " type " + std::to_string(v.colourType) + " " +
         std::to_string(v.depth) + " bits" + (v.interlaced ? " interlaced" : "") +
         (v.transparency ? " keyed" : "") + (v.deflate == Deflate::FixedCodes ? " fixed codes" : " stored") +
         (v.chunkBytes ? " in chunks of " + std::to_string(v.chunkBytes) : "") + (v.bareDeflate ? " bare" : "");
}

TEST(PngDecoderTest, EveryKindOfPictureDecodesAsTheReferenceDoes) {
  std::vector<Variant> variants;
  const std::vector<std::pair<int, std::vector<int>>> depths = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  for (const auto& [colourType, kinds] : depths)
    for (const int depth : kinds)
      for (const bool interlaced : {false, true})
        for (const Deflate deflate : {Deflate::Stored, Deflate::FixedCodes}) {
          const bool keyable = colourType != 4 && colourType != 6;
          variants.push_back({37, 23, depth, colourType, interlaced, keyable && interlaced, deflate});
        }
  // Small pictures whose passes are partly empty, and data split finely: bits and stored blocks across chunks.
  variants.push_back({1, 1, 8, 6});
  variants.push_back({3, 2, 1, 0, true});
  variants.push_back({5, 9, 16, 2, true, true, Deflate::FixedCodes, 3});
  variants.push_back({64, 17, 8, 6, false, false, Deflate::Stored, 1});
  variants.push_back({64, 17, 8, 3, true, true, Deflate::FixedCodes, 7});
  variants.push_back({640, 40, 16, 6, false, false, Deflate::FixedCodes, 8192});
  variants.push_back({30, 20, 8, 2, false, false, Deflate::FixedCodes, 0, true});
  variants.push_back({30, 20, 8, 6, true, false, Deflate::Stored, 5, true});
  for (const Variant& v : variants) {
    SCOPED_TRACE(Name(v));
    const std::string png = Png(v);
    const std::vector<std::uint8_t> expected = ReferencePixels(png);
    ASSERT_FALSE(expected.empty()) << stbi_failure_reason();
    try {
      const auto texture = DecodePng(png, "v.png");
      EXPECT_TRUE(texture->rgba == expected);
    } catch (const ContentError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// Each fault refused as a damaged picture, never read past or decoded from memory the file does not fill.
TEST(PngDecoderTest, DamagedPicturesAreRefused) {
  const Variant plain{8, 4, 8, 6};
  const std::string good = Png(plain);
  const std::size_t data = good.find("IDAT") + 4;
  const auto withData = [&](const std::string& zlib) {
    std::string header;
    PutBe32(header, 8);
    PutBe32(header, 4);
    header += std::string("\x08\x06\x00\x00\x00", 5);
    return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header) + PngChunk("IDAT", zlib) + PngChunk("IEND", "");
  };
  std::string raw;
  AppendPass(raw, plain, 0, 0, 1, 1);
  const std::string stored = testing::StoredZlib(raw);
  std::string badFilter = raw;
  badFilter[0] = 5;
  std::string shortStored = stored;
  shortStored[3] = static_cast<char>(shortStored[3] ^ 1);  // the length no longer matches its complement
  struct Case {
    const char* what;
    std::string png;
  };
  const std::vector<Case> cases = {
      {"the file cut in its image data", good.substr(0, data + 20)},
      {"no end chunk", good.substr(0, good.size() - 12)},
      {"a row filter that does not exist", withData(testing::StoredZlib(badFilter))},
      {"rows missing", withData(testing::StoredZlib(raw.substr(0, raw.size() - 33)))},
      {"a zlib header whose check fails", withData("\x78\x02" + stored.substr(2))},
      {"a stored block whose length check fails", withData(shortStored)},
      {"a block of type 3", withData(std::string("\x78\x01\x07\x00", 4))},
      {"a distance before the start", withData(std::string("\x78\x01\x03\x02\x00\x00", 6))},
      {"a palette picture without its palette",
       "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", good.substr(16, 8) + std::string("\x08\x03\x00\x00\x00", 5)) +
           PngChunk("IDAT", stored) + PngChunk("IEND", "")},
      {"a grey depth of 3", "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", good.substr(16, 8) + std::string("\x03\x00\x00\x00\x00", 5)) +
                                PngChunk("IDAT", stored) + PngChunk("IEND", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      DecodePng(c.png, "d.png");
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), "d.png: expected a PNG image, found a damaged one");
    }
  }
}

// 2048x1024 pixels of 16-bit RGBA, 16 MiB of image data: decoded a row at a time, plain or a pass at a time
// interlaced, the decoder holds two rows and its inflater beside the file and the pixels, never the data.
TEST(PngDecoderTest, ABigPictureIsDecodedHoldingOnlyAFewRows) {
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    const Variant big{2048, 1024, 16, 6, interlaced};
    const std::string png = Png(big);
    PngDecodeStats stats;
    const auto texture = DecodePng(png, "big.png", &stats);
    EXPECT_GT(stats.inflatedBytes, 16u << 20);
    const std::size_t row = 1 + 2048 * 8;
    EXPECT_LE(stats.workingBytes, 2 * row + Inflater::kWorkingBytes() + 64);
    EXPECT_LT(stats.workingBytes, 128u << 10);
    // Corners and a pixel inside: 16-bit samples keep their high byte.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {2047, 1023}, {1001, 517}, {3, 1022}}) {
      const std::uint8_t* pixel = texture->rgba.data() + (static_cast<std::size_t>(1023 - y) * 2048 + x) * 4;
      for (int c = 0; c < 4; ++c) EXPECT_EQ(pixel[c], Sample(big, x, y, c) >> 8) << x << "," << y << " sample " << c;
    }
  }
}

}  // namespace
}  // namespace rulo
