// A player's own photo becomes a level through the maker's steps and passes the game's proof (autoplay's finger
// taps through the gesture layer, then the look from above); pictures the maker cannot use get one clear line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "maker/maker.h"
#include "maker/player_level.h"
#include "maker/player_picture.h"
#include "support/level_proof.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;
using maker::Image;

const fs::path kPhotos = fs::path(RULO_SOURCE_DIR) / "tests/fixtures/photos";
constexpr double kShowsThePicture = 3;  // the limit of the game's own levels

// Each test gets its own directory, and the destructor removes it whether the test passed or
// failed. Removing a path that was never created is not an error, so a test that writes nothing
// tears down as well.
class PlayerPictureTest : public ::testing::Test {
 protected:
  ~PlayerPictureTest() override { fs::remove_all(dir); }
  // The stream is a temporary, closed at the end of its statement, so the bytes are on disk before
  // the path is returned. Binary mode keeps newline bytes inside a PNG from being translated.
  fs::path File(const std::string& name, const std::string& bytes) {
    fs::create_directories(dir);
    const fs::path file = dir / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // Uses EXPECT rather than ASSERT because a fatal assertion cannot be used in a function that
  // returns a value. A picture that is wrongly accepted fails the test here, and the caller still
  // gets the error text to compare.
  std::string Refusal(const fs::path& file) {
    std::string error;
    EXPECT_FALSE(maker::ReadPlayerPicture(file.string(), error)) << file;
    return error;
  }
  fs::path dir = testing::UniqueTempDir("rulo-player-picture");
};

Image Filled(int width, int height, std::uint8_t alpha) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 200);
  // Alpha is every fourth byte, starting at index 3. With alpha 0 the pixels are 200, 200, 200, 0:
  // colour is still stored, but nothing shows.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = alpha;
  return image;
}

// A PNG whose header says 6000 x 5000: refused from the header, before any pixel is decoded.
std::string ThirtyMegapixelPngHeader() {
  std::string png = "\x89PNG\r\n\x1a\n";
  // The lengths are given explicitly because these pieces contain zero bytes, at which a plain C
  // string would end. The 8 bytes are a big-endian length of 13, which the next piece must match,
  // and the chunk type.
  png += std::string("\0\0\0\x0dIHDR", 8);
  png += std::string("\0\0\x17\x70\0\0\x13\x88\x08\x06\0\0\0", 13);  // 6000 x 5000, 8-bit RGBA
  png += std::string(4, '\0');                                          // CRC, not checked by the reader
  png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return png;
}

TEST_F(PlayerPictureTest, PicturesTheMakerCannotUseGetOneLineNamingTheFileAndWhy) {
  // A real PNG cut to a third keeps its signature, so it is recognised as a picture and fails only
  // later, as a damaged one.
  std::string meadow;
  {
    std::ifstream in(fs::path(RULO_SOURCE_DIR) / "tests/fixtures/levels/meadow_photo.png", std::ios::binary);
    meadow.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Each file is meant to break one rule only. One short side is enough for the size refusal (100
  // of 100 x 300), while the transparent picture is 300 x 300, so that its size passes.
  const struct {
    std::string name, bytes, expected;
  } kCases[] = {
      {"notes.txt", "a shopping list", "expected a PNG or JPEG picture, found data that is neither"},
      {"damaged.png", meadow.substr(0, meadow.size() / 3), "expected a picture, found a damaged one"},
      {"huge.png", ThirtyMegapixelPngHeader(),
       "expected a picture of at most 24.0 megapixels, found 6000 x 5000 pixels (30.0)"},
      {"tiny.png", app::EncodePng(Filled(100, 300, 255), app::PngAlpha::Opaque),
       "expected a picture of at least 160 pixels a side, found 100 x 300 pixels"},
      {"clear.png", app::EncodePng(Filled(300, 300, 0), app::PngAlpha::Keep),
       "expected a picture that shows something, found one wholly transparent"},
  };
  for (const auto& c : kCases) {
    const fs::path file = File(c.name, c.bytes);
    const std::string error = Refusal(file);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the file's path must come first, and more text may follow the expected words.
    EXPECT_EQ(error.rfind(file.string() + ": " + c.expected, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  EXPECT_NE(Refusal(dir / "missing.jpg").find("found no readable file"), std::string::npos);
}

TEST_F(PlayerPictureTest, ThreePhotographsBecomeLevelsThatPlayByFingerAndShowThePhoto) {
  const fs::path content = dir / "content";
  // The recursive copy creates the content folder but not its parent, so the parent must exist
  // first. The levels are added to this copy, not to the source tree.
  fs::create_directories(dir);
  fs::copy(fs::path(RULO_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
  for (const std::string photo : {"freshflower", "greenmeadow", "aqua"}) {
    SCOPED_TRACE(photo);
    std::string error;
    const std::optional<Image> source = maker::ReadPlayerPicture((kPhotos / (photo + ".jpg")).string(), error);
    ASSERT_TRUE(source) << error;
    maker::Picture picture;
    // Fitting fills in the picture that the layout, the check and the writing below all take, so
    // it has to run first.
    const Image fitted = maker::FitToBoard(*source, picture);
    const std::optional<maker::Layout> layout = maker::ProposeLayout(fitted, picture, 5, 3, 1);
    ASSERT_TRUE(layout);
    ASSERT_EQ(maker::Check(*layout, picture).refusal, "");
    const maker::LevelNames names{"Photo_" + photo, photo};
    ASSERT_TRUE(maker::WriteLevel(content, names, *layout, fitted, picture, std::nullopt,
                                  maker::DefaultBoardColour(fitted), error))
        << error;
    // The copy is shared by all three photos and gains a level each turn, so the index is taken
    // from here and not assumed. The data directory below is separate for each photo.
    const int index = testing::AddLevelToGame(content, "levels/" + names.level + ".json");
    EXPECT_EQ(maker::ProveLevel(content, names.level), 0);

    const testing::ProofPlay play =
        testing::PlayAndLook(content.string(), dir / ("data-" + photo), index, "pictures/" + photo + ".png");
    EXPECT_EQ(play.result, "autoplay level " + std::to_string(index) + ": complete after 5 taps");
    EXPECT_TRUE(play.allOpen);
    EXPECT_LE(play.difference, kShowsThePicture);
  }
}

// A photo of 6000 x 5000 pixels, as a phone's camera makes (the browser hands over any size it decoded): the maker
// scales it down to the board and makes a proved level of it; the made levels' folder lists, names and removes it.
TEST_F(PlayerPictureTest, AThirtyMegapixelPictureIsScaledToTheBoardAndBecomesAProvedLevel) {
  Image photo;
  photo.width = 6000;
  photo.height = 5000;
  photo.rgba.resize(std::size_t{6000} * 5000 * 4);
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x) {
      std::uint8_t* p = &photo.rgba[(static_cast<std::size_t>(y) * photo.width + x) * 4];
      // A disc of radius 700 around (4200, 3600). The largest squared distance, at the corner (0,
      // 0), is 30,600,000, which fits an int.
      const bool sun = (x - 4200) * (x - 4200) + (y - 3600) * (y - 3600) < 700 * 700;
      // The gradients stay within a byte: x / 40 reaches 149 and y / 40 reaches 124, so red ends
      // at 189, green at 214 and blue at 76.
      p[0] = sun ? 250 : static_cast<std::uint8_t>(40 + x / 40);
      p[1] = sun ? 210 : static_cast<std::uint8_t>(90 + y / 40);
      p[2] = sun ? 60 : static_cast<std::uint8_t>(200 - y / 40);
      p[3] = 255;
    }
  const fs::path made = dir / "made";
  std::string error;
  const std::optional<maker::PlayerLevel> level = maker::MakePlayerLevel(
      photo, "camera.jpg", 4, made, fs::path(RULO_SOURCE_DIR) / "content", error, 7);
  ASSERT_TRUE(level) << error;
  EXPECT_EQ(level->templatePath, "levels/Player_0007.json");
  std::string readError;
  const std::optional<Image> fitted =
      app::ReadPng((made / maker::MadeLevelPicture(level->templatePath)).string(), readError);
  ASSERT_TRUE(fitted) << readError;
  // 6000 pixels across become 400, a fifteenth, and 5000 / 15 = 333.3 gives 333 rows.
  EXPECT_EQ(fitted->width, 400);
  EXPECT_EQ(fitted->height, 333);

  EXPECT_EQ(maker::MadeLevels(made), std::vector<std::string>{"levels/Player_0007.json"});
  EXPECT_EQ(maker::NextMadeLevelNumber(made), 8);
  // This refusal comes before the real removal, while the level still exists, so it is the
  // unpadded name that is turned down and not an absent level.
  EXPECT_FALSE(maker::RemoveMadeLevel(made, "levels/Player_7.json"));  // not a name the maker gives
  EXPECT_TRUE(maker::RemoveMadeLevel(made, level->templatePath));
  EXPECT_TRUE(maker::MadeLevels(made).empty());
  // The check throws if the folder is gone, so removal has to delete the level's files and leave
  // the folders in place.
  EXPECT_TRUE(fs::is_empty(made / "pictures"));
  EXPECT_TRUE(fs::is_empty(made / "materials"));
}

}  // namespace
}  // namespace rulo
