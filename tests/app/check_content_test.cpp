// rulo --check-content: every file the content refers to is read and checked without playing, one line per
// problem, exit 2 when there is any.
#include "app/shared/check_content.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// The fixture only copies from this folder, so a test that damages a file leaves the source tree
// as it was.
const fs::path kGameContent = fs::path(RULO_SOURCE_DIR) / "content";

class CheckContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests call the checker in their own process, where its log would mix with the test
    // output. TearDown turns it on again for the tests that follow.
    SetLogToStderr(false);
    dir = testing::UniqueTempDir("rulo-check-content");
    fs::create_directories(dir);
    fs::copy(kGameContent, dir / "content", fs::copy_options::recursive);
  }
  void TearDown() override {
    fs::remove_all(dir);
    SetLogToStderr(true);
  }
  // The path is relative to the copied content folder, and its parent must exist, since a stream
  // makes no folders. The temporary stream closes at the end of the statement, so the text is on
  // disk before the next call.
  void Write(const std::string& path, const std::string& text) { std::ofstream(dir / "content" / path) << text; }
  // A file of the copy edited in place.
  void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::ifstream in(dir / "content" / path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find(from);
    // A failed ASSERT leaves only this helper; the calling test goes on but counts as failed. Only
    // the first match is replaced, so "{" means the outermost brace of a JSON object.
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    Write(path, text.replace(at, from.size(), to));
  }
  std::string Full(const std::string& path) const { return (dir / "content" / path).string(); }

  fs::path dir;
};

TEST_F(CheckContentTest, TheGamesContentHasNoProblems) {
  // Neither this call nor the run below names a folder, so the copy made by SetUp plays no part
  // here.
  EXPECT_THAT(app::ContentProblems(""), IsEmpty());
  const testing::GameRun run = testing::RunGame("--check-content");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 1u);
  // The whole line must match, but the file count is left open so that adding content does not
  // break the test.
  EXPECT_THAT(run.lines[0], ::testing::MatchesRegex("\\[info\\] content checked: [0-9]+ files, no problems"));
}

// Broken files of every kind the content refers to, each found once, also behind one another in the same file
// and in files that only code names (the screens) or that only a headless run never opens (the fonts).
TEST_F(CheckContentTest, EveryBrokenFileIsOneLine) {
  Write("pictures/level03_rulo_1.png", "not a picture");
  Write("sounds/confetti_0.wav", "not a sound");
  // The text is 14 characters long and stops inside the list, so the error is expected one past
  // its end, at column 15.
  Write("screens/Screen_Shop.json", "{\"children\": [");
  Write("data/UnlockSystemData.json", R"({"UnlockAssets": []})");
  // The file stays valid JSON; only the rule that a level's rolls are visible is broken.
  Replace("levels/Level_02.json", R"("name": "Rulo_0",)", R"("name": "Rulo_0", "active": false,)");
  Replace("materials/roll_side.json", "{", R"({"shine": 1, )");
  // The font has to go first, because mkfifo fails on a path that exists. Opening a FIFO to read
  // waits for a writer, and none ever comes, so the checker has to look at the kind of file before
  // opening it.
  fs::remove(dir / "content/fonts/Comfortaa-Bold.ttf");
  ASSERT_EQ(::mkfifo(Full("fonts/Comfortaa-Bold.ttf").c_str(), 0600), 0);
  const std::vector<std::string> expected = {
      Full("pictures/level03_rulo_1.png") + ": expected a PNG image, found data that is not PNG",
      Full("sounds/confetti_0.wav") + ": not a readable WAV file",
      Full("screens/Screen_Shop.json") +
          ": line 1, column 15: expected JSON, found syntax error while parsing value - unexpected end of input; "
          "expected '[', '{', or a literal",
      Full("data/UnlockSystemData.json") +
          ": /UnlockAssets: expected at least one unlockable item in UnlockAssets, found an empty list",
      Full("levels/Level_02.json") +
          ": /: expected rolls that are shown (active, under active parents), found \"RuloCont/Rulo_0\" hidden",
      Full("materials/roll_side.json") + ": /shine: expected a field of Material",
      Full("fonts/Comfortaa-Bold.ttf") + ": /: expected a content file, found a FIFO",
  };
  const std::vector<std::string> problems = app::ContentProblems((dir / "content").string());
  // The count and the loop work together: each expected start names a different file, so equal
  // sizes with every start found leave no room for a second line about one file or for an
  // unexpected one.
  EXPECT_EQ(problems.size(), expected.size()) << ::testing::PrintToString(problems);
  for (const std::string& line : expected) EXPECT_THAT(problems, ::testing::Contains(::testing::StartsWith(line)));

  const testing::GameRun run = testing::RunGame("--check-content " + (dir / "content").string());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.lines.size(), expected.size()) << ::testing::PrintToString(run.lines);
  for (const std::string& line : run.lines) EXPECT_THAT(line, ::testing::StartsWith("[error] "));
}

TEST_F(CheckContentTest, AFolderWithoutASceneListIsOneLine) {
  fs::remove(dir / "content/scenes.json");
  EXPECT_THAT(app::ContentProblems((dir / "content").string()),
              ElementsAreArray({Full("scenes.json") + ": /: expected a content file, found none"}));
}

}  // namespace
}  // namespace rulo
