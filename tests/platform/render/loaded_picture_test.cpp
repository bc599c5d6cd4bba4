// A loaded picture holds its file's bytes until its pixels are asked for, then the same pixels
// the file decodes to; level starts hand back the pixels of pictures no longer asked for.
#include <gtest/gtest.h>

#include <string>

#include "platform/data/resources.h"
#include "platform/render/png_texture.h"
#include "platform/render/render.h"

namespace rulo {
namespace {

const std::string kRoot = std::string(RULO_SOURCE_DIR) + "/tests/fixtures/content";

class LoadedPicture : public ::testing::Test {
 protected:
  LoadedPicture() { engine_.Service<Content>().SetRoot(kRoot); }
  std::shared_ptr<Texture> Load() { return engine_.Service<Content>().Load<Texture>("pictures/two_rows.png"); }
  static std::vector<std::uint8_t> Decoded() {
    const std::string file = kRoot + "/pictures/two_rows.png";
    return DecodePng(ReadBoundedFile(file, kMaxAssetBytes, "a PNG image"), file)->rgba;
  }
  Engine engine_;
};

TEST_F(LoadedPicture, DecodesOnFirstUseToTheFilesPixels) {
  const std::shared_ptr<Texture> picture = Load();
  EXPECT_FALSE(picture->PixelsDecoded());
  EXPECT_TRUE(picture->rgba.empty());
  // Size and pixels are known before and after, as an eager decode gave them.
  EXPECT_EQ(picture->width * picture->height * 4, static_cast<int>(Decoded().size()));
  EXPECT_EQ(picture->Pixels(), Decoded());
  EXPECT_TRUE(picture->PixelsDecoded());
  // Rows from the bottom up: the file's top row is red.
  EXPECT_EQ(picture->Pixel(0, 1), (Color{1, 0, 0, 1}));
}

TEST_F(LoadedPicture, ReadingAPixelFirstDecodesAsWell) {
  EXPECT_EQ(Load()->Pixel(0, 0), (Color{0, 0, 1, 1}));
}

TEST_F(LoadedPicture, AChangedPixelIsNeverDecodedOver) {
  const std::shared_ptr<Texture> picture = Load();
  picture->SetPixel(0, 0, {0, 1, 0, 1});
  // The rest of the picture came from the file before the change.
  EXPECT_EQ(picture->Pixel(0, 1), (Color{1, 0, 0, 1}));
  EXPECT_EQ(picture->Pixel(0, 0), (Color{0, 1, 0, 1}));
  EXPECT_EQ(picture->Pixels().size(), Decoded().size());
}

// A level start forgets the pictures no one asked for since the one before: a retry keeps its
// pictures, a level two back gives them up, and they come back the same.
TEST_F(LoadedPicture, ForgettingDropsOnlyPicturesNotAskedForSinceTheLastRound) {
  const std::shared_ptr<Texture> picture = Load();
  picture->Pixels();
  ForgetDecodedPictures();
  EXPECT_TRUE(picture->PixelsDecoded()) << "asked for in the round that just ended";
  ForgetDecodedPictures();
  EXPECT_FALSE(picture->PixelsDecoded());
  EXPECT_TRUE(picture->rgba.empty());
  EXPECT_EQ(picture->Pixels(), Decoded());

  // A changed picture has no file to come back from: it keeps its pixels.
  picture->SetPixel(0, 0, {0, 1, 0, 1});
  const std::uint64_t handBacks = picture->HandBacks();
  ForgetDecodedPictures();
  ForgetDecodedPictures();
  EXPECT_EQ(picture->Pixel(0, 0), (Color{0, 1, 0, 1}));
  EXPECT_EQ(picture->HandBacks(), handBacks) << "nor does a renderer give up its copy";
}

TEST(PictureInCode, KeepsItsPixelsAsWritten) {
  Texture texture;
  texture.width = texture.height = 1;
  texture.rgba = {1, 2, 3, 4};
  EXPECT_TRUE(texture.PixelsDecoded());
  EXPECT_EQ(texture.Pixels(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace rulo
