// Where a picture is written: a link at the path is followed to its file, and one that cannot be
// followed is refused with its reason, never replaced by the picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/shared/screenshot.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace rulo {
namespace {

// Reads the raw bytes, binary so that no newline is translated. A file that cannot be opened reads
// as an empty string, which never equals an encoded picture.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ScreenshotFileTest, ALinkIsFollowedAndOneThatCannotBeIsRefused) {
  const fs::path dir = testing::UniqueTempDir("rulo-screenshot-file");
  app::Image image;
  image.width = image.height = 2;
  // 2 x 2 pixels of 4 channels make 16 bytes, alpha included.
  image.rgba.assign(16, 200);
  // The written cases compare their file with these bytes, so WritePng must encode the same image
  // identically.
  const std::string png = app::EncodePng(image, app::PngAlpha::Opaque);
  struct Case {
    const char* what;
    // A plain function pointer: the lambdas capture nothing and get both paths as arguments.
    void (*make)(const fs::path& shot, const fs::path& dir);
    const char* refusal;  // "" when the picture is written
  };
  const Case cases[] = {
      {"a new file", [](const fs::path&, const fs::path&) {}, ""},
      {"an old picture", [](const fs::path& shot, const fs::path&) { std::ofstream(shot) << "old"; }, ""},
      {"a link to an old picture",
       [](const fs::path& shot, const fs::path& d) {
         std::ofstream(d / "real.png") << "old";
         fs::create_symlink(d / "real.png", shot);
       },
       ""},
      {"a link loop",
       [](const fs::path& shot, const fs::path& d) {
         // shot.png points to b.png and b.png back to shot.png; a link can be created before its
         // target exists.
         fs::create_symlink(d / "b.png", shot);
         fs::create_symlink(shot, d / "b.png");
       },
       "it is a symbolic link that cannot be followed: Too many levels of symbolic links"},
      {"a link to nothing", [](const fs::path& shot, const fs::path& d) { fs::create_symlink(d / "gone/x.png", shot); },
       "it is a symbolic link that cannot be followed: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty directory: create_symlink throws if the shot.png of the case before
    // is still there.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path shot = dir / "shot.png";
    c.make(shot, dir);
    // symlink_status looks at the link itself, where status would follow it and fail on the loop.
    const fs::file_type before = fs::symlink_status(shot).type();
    std::string error;
    const bool written = app::WritePng(shot.string(), image, error);
    if (*c.refusal) {
      EXPECT_FALSE(written);
      // The reason ends in the system's own error text, so the match is exact to its wording.
      EXPECT_EQ(error, shot.string() + ": cannot write the screenshot (" + c.refusal + ")");
      EXPECT_EQ(fs::symlink_status(shot).type(), before) << "left as it was";
    } else {
      EXPECT_TRUE(written) << error;
      EXPECT_EQ(ReadAll(shot), png);
      // Reading shot follows the link, so real.png is also read by its own path to prove where the
      // bytes landed.
      if (before == fs::file_type::symlink) {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shot))) << "the link stays";
        EXPECT_EQ(ReadAll(dir / "real.png"), png);
      }
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rulo
