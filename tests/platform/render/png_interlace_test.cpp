// Interlaced PNGs decode to the same pixels as plain ones, at sizes whose passes do not divide evenly: the
// bound on how far their image data may inflate counts every pass's partial columns and rows.
//
// The files are written here by a tiny encoder of our own (stored deflate blocks, so their data is as large as
// the pixels and the decoder's inflation check takes part), plain or in the seven interlace passes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/render/png_texture.h"
#include "platform/render/render.h"
#include "support/png_bytes.h"

namespace rulo {
namespace {

using testing::PutBe32;

struct Picture {
  int width, height;
  int colourType;  // 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA; 8 bits each
};

int Channels(int colourType) { return colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4; }

// Every sample differs from its neighbours, so a pixel out of place shows.
unsigned char Sample(int x, int y, int c) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                    static_cast<std::uint32_t>(c) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return static_cast<unsigned char>(h >> 24);
}

// The rows of the pixels from (x0, y0) every (dx, dy), each after its filter byte (none).
void AppendPass(std::string& raw, const Picture& p, int x0, int y0, int dx, int dy) {
  if (x0 >= p.width || y0 >= p.height) return;
  for (int y = y0; y < p.height; y += dy) {
    raw.push_back(0);
    for (int x = x0; x < p.width; x += dx)
      for (int c = 0; c < Channels(p.colourType); ++c) raw.push_back(static_cast<char>(Sample(x, y, c)));
  }
}

std::string Png(const Picture& p, bool interlaced) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBe32(header, static_cast<std::uint32_t>(p.width));
  PutBe32(header, static_cast<std::uint32_t>(p.height));
  header += std::string{8, static_cast<char>(p.colourType), 0, 0, static_cast<char>(interlaced ? 1 : 0)};
  png += testing::PngChunk("IHDR", header);
  std::string raw;
  if (!interlaced) {
    AppendPass(raw, p, 0, 0, 1, 1);
  } else {
    static const std::array<std::array<int, 4>, 7> kPasses{
        {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    for (const auto& [x0, y0, dx, dy] : kPasses) AppendPass(raw, p, x0, y0, dx, dy);
  }
  png += testing::PngChunk("IDAT", testing::StoredZlib(raw));
  png += testing::PngChunk("IEND", "");
  return png;
}

// What a texture holds for the picture: RGBA, the bottom row first.
std::vector<std::uint8_t> ExpectedRgba(const Picture& p) {
  std::vector<std::uint8_t> rgba;
  for (int y = p.height - 1; y >= 0; --y)
    for (int x = 0; x < p.width; ++x) {
      const unsigned char a = Sample(x, y, 0), b = Sample(x, y, 1), c = Sample(x, y, 2), d = Sample(x, y, 3);
      switch (p.colourType) {
        case 0: rgba.insert(rgba.end(), {a, a, a, 255}); break;
        case 2: rgba.insert(rgba.end(), {a, b, c, 255}); break;
        case 4: rgba.insert(rgba.end(), {a, a, a, b}); break;
        default: rgba.insert(rgba.end(), {a, b, c, d}); break;
      }
    }
  return rgba;
}

class PngInterlace : public ::testing::TestWithParam<Picture> {};

TEST_P(PngInterlace, DecodesToThePixelsOfThePlainPicture) {
  const Picture& p = GetParam();
  const std::vector<std::uint8_t> expected = ExpectedRgba(p);
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    const std::string file = std::to_string(p.width) + "x" + std::to_string(p.height) + ".png";
    std::shared_ptr<Texture> texture;
    try {
      texture = DecodePng(Png(p, interlaced), file);
    } catch (const ContentError& e) {
      FAIL() << e.what();
    }
    EXPECT_EQ(texture->width, p.width);
    EXPECT_EQ(texture->height, p.height);
    EXPECT_TRUE(texture->rgba == expected);
  }
}

// Widths and heights that leave every pass a partial column or row (301 = 8 * 37 + 5), ones too small for
// some passes to hold any pixel, and a picture of one pixel.
INSTANTIATE_TEST_SUITE_P(AwkwardSizes, PngInterlace,
                         ::testing::Values(Picture{301, 203, 6}, Picture{301, 203, 0}, Picture{45, 37, 2},
                                           Picture{37, 45, 4}, Picture{203, 9, 6}, Picture{9, 203, 2},
                                           Picture{1, 1, 6}, Picture{7, 9, 6}, Picture{1, 13, 2}, Picture{13, 1, 0},
                                           Picture{8, 8, 6}, Picture{64, 64, 6}),
                         [](const ::testing::TestParamInfo<Picture>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                  "_type" + std::to_string(info.param.colourType);
                         });

}  // namespace
}  // namespace rulo
