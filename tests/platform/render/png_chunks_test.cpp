// Pictures built here byte by byte: a palette index past its palette, and files padded with chunks no
// picture needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/data/resources.h"
#include "platform/render/png_texture.h"
#include "support/png_bytes.h"

namespace rulo {
namespace {

using testing::PutBe32;

struct Picture {
  int width = 2, height = 1, depth = 8, colourType = 3;
  std::string palette;  // RGB triples
  std::string transparency;
  std::vector<std::string> rows;  // each row's bytes, without the filter byte
  std::string padding;            // one ancillary chunk of these bytes, before the image data
};

std::string Png(const Picture& p) {
  std::string header;
  PutBe32(header, static_cast<std::uint32_t>(p.width));
  PutBe32(header, static_cast<std::uint32_t>(p.height));
  header += static_cast<char>(p.depth);
  header += static_cast<char>(p.colourType);
  header += std::string(3, '\0');
  std::string raw;
  for (const std::string& row : p.rows) raw += '\0' + row;
  std::string png = "\x89PNG\r\n\x1a\n" + testing::PngChunk("IHDR", header);
  if (!p.palette.empty()) png += testing::PngChunk("PLTE", p.palette);
  if (!p.transparency.empty()) png += testing::PngChunk("tRNS", p.transparency);
  if (!p.padding.empty()) png += testing::PngChunk("tEXt", p.padding) + testing::PngChunk("zTXt", p.padding);
  return png + testing::PngChunk("IDAT", testing::StoredZlib(raw)) + testing::PngChunk("IEND", "");
}

const std::string kRedGreen = std::string("\xff\x00\x00\x00\xff\x00", 6);

// The decoder takes a pixel's colour from its palette entry without checking that the entry exists: an index
// past the palette read uninitialised memory. Such a picture is damaged; every index inside it decodes.
TEST(PngPaletteTest, AnIndexPastThePaletteIsADamagedPicture) {
  struct Case {
    const char* what;
    Picture picture;
    bool damaged;
  };
  const std::string black(3, '\0');
  const std::vector<Case> cases = {
      {"indices inside the palette", {2, 1, 8, 3, kRedGreen, "", {std::string("\x00\x01", 2)}}, false},
      {"an index one past it", {2, 1, 8, 3, kRedGreen, "", {std::string("\x01\x02", 2)}}, true},
      {"the last index a byte can hold", {2, 1, 8, 3, kRedGreen, "", {std::string("\x00\xff", 2)}}, true},
      {"past it with transparency", {2, 1, 8, 3, kRedGreen, std::string("\x80", 1), {std::string("\x00\x07", 2)}},
       true},
      {"a black palette past its end", {2, 1, 8, 3, black, "", {std::string("\x00\x01", 2)}}, true},
      {"two bits a pixel, index 3 of 2", {4, 1, 2, 3, kRedGreen, "", {std::string("\x1b", 1)}}, true},
      {"one bit a pixel, index 1 of 1", {8, 1, 1, 3, black, "", {std::string("\x01", 1)}}, true},
      {"one bit a pixel, both of 2", {8, 1, 1, 3, kRedGreen, "", {std::string("\x0f", 1)}}, false},
      {"a full palette takes every index", {2, 1, 8, 3, std::string(768, '\x10'), "", {std::string("\x00\xff", 2)}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string png = Png(c.picture);
    if (c.damaged) {
      try {
        DecodePng(png, "p.png");
        ADD_FAILURE() << "no error";
      } catch (const ContentError& e) {
        EXPECT_EQ(std::string(e.what()), "p.png: expected a PNG image, found a damaged one (a pixel past the end of "
                                         "its palette)");
      }
    } else {
      EXPECT_NO_THROW(DecodePng(png, "p.png"));
    }
  }
}

// Colours come out of the palette as they are, transparency included.
TEST(PngPaletteTest, PaletteColoursAndTransparencyDecodeAsGiven) {
  const auto texture =
      DecodePng(Png({2, 1, 8, 3, kRedGreen, std::string("\x80", 1), {std::string("\x00\x01", 2)}}), "p.png");
  ASSERT_EQ(texture->Pixels().size(), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(texture->Pixels().begin(), texture->Pixels().end()),
            (std::vector<std::uint8_t>{255, 0, 0, 128, 0, 255, 0, 255}));
}

// A file padded with chunks no picture needs keeps only what it needs: the same pixels from a fraction of the
// bytes.
TEST(PngChunksTest, OnlyTheChunksAPictureNeedsAreKept) {
  Picture picture{2, 1, 8, 3, kRedGreen, std::string("\x80", 1), {std::string("\x00\x01", 2)}};
  const std::string plain = Png(picture);
  picture.padding = std::string(1 << 20, 'x');
  const std::string padded = Png(picture);
  const std::string kept = EssentialPngChunks(padded);
  EXPECT_EQ(kept.size(), plain.size());
  EXPECT_EQ(kept, plain);
  EXPECT_EQ(DecodePng(kept, "k.png")->Pixels(), DecodePng(plain, "p.png")->Pixels());
}

}  // namespace
}  // namespace rulo
