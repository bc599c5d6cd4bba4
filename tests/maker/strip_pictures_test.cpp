// A strip's picture on a photo of any size: as big as its strip to the pixel, and the picture's own colours along
// the picture's outline even where a later strip covers it (its side shows there, under the strips above).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "maker/images.h"
#include "maker/maker.h"

namespace rulo::maker {
namespace {

// A photo whose board height falls between whole units of the layout's cells: 301 pixels.
Image PlainPhoto() {
  Image image;
  image.width = 400;
  image.height = 301;
  image.rgba.resize(static_cast<std::size_t>(image.width * image.height * 4));
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i + 2] = image.rgba[i + 3] = 255;  // blue
  return image;
}

bool OnWholePixel(float units) { return std::fabs(units * kPixelsPerUnit - std::round(units * kPixelsPerUnit)) < 1e-3f; }

TEST(StripPicturesTest, StripsOfAnOddSizedPhotoAreWholePixelsAndShowThePhotoAlongItsOutline) {
  Picture picture;
  const Image fitted = FitToBoard(PlainPhoto(), picture);
  ASSERT_FLOAT_EQ(picture.height, 3.01f);
  const std::optional<Layout> layout = ProposeLayout(fitted, picture, 6, 3, 1);
  ASSERT_TRUE(layout);
  const float left = -picture.width / 2, bottom = -picture.height / 2;
  for (std::size_t i = 0; i < layout->strips.size(); ++i) {
    SCOPED_TRACE("strip " + std::to_string(i));
    const Strip& strip = layout->strips[i];
    for (const float edge : {strip.box.x0 - left, strip.box.x1 - left}) EXPECT_TRUE(OnWholePixel(edge)) << edge;
    for (const float edge : {strip.box.y0 - bottom, strip.box.y1 - bottom}) EXPECT_TRUE(OnWholePixel(edge)) << edge;
    const Image image = RenderStrip(*layout, i, fitted, picture);
    EXPECT_NEAR(image.width, strip.LocalWidth() * kPixelsPerUnit, 1e-2);
    EXPECT_NEAR(image.height, strip.LocalLength() * kPixelsPerUnit, 1e-2);
    // Each sprite pixel's centre on the board, the sprite turned with its roll about the strip's centre.
    const float radians = strip.Degrees() * 3.14159265f / 180, c = std::cos(radians), s = std::sin(radians);
    const float cx = (strip.box.x0 + strip.box.x1) / 2, cy = (strip.box.y0 + strip.box.y1) / 2;
    int card = 0;
    for (int py = 0; py < image.height; ++py)
      for (int px = 0; px < image.width; ++px) {
        const float lx = (px + 0.5f) / kPixelsPerUnit - image.width / 200.0f, ly = (py + 0.5f) / kPixelsPerUnit - image.height / 200.0f;
        const float x = cx + c * lx - s * ly, y = cy + s * lx + c * ly;
        const float fromOutline = std::min(picture.width / 2 - std::fabs(x), picture.height / 2 - std::fabs(y));
        if (fromOutline < 0.01f && image.Pixel(px, py).b < 0.9f) ++card;
      }
    EXPECT_EQ(card, 0) << "pixels along the outline that do not show the photo";
  }
}

}  // namespace
}  // namespace rulo::maker
