// rulo --picture: a player's photo is made into a level, played first and apart from the game's sequence (no level
// number or money moves), then the game goes on at its own level; refused pictures leave everything as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

// The picture handed to the game in these runs. The refusal test also cuts it short to get a
// damaged file.
const std::string kPhoto = std::string(RULO_SOURCE_DIR) + "/tests/fixtures/photos/freshflower.jpg";

// The store's numbers that progress and money keep.
std::map<std::string, long long> Progress(const fs::path& data) {
  // A store that cannot be opened gives an empty map, and a key missing from the table is simply
  // left out, so a test that reads it with at() fails there instead of seeing a zero.
  std::map<std::string, long long> values;
  sqlite3* db = nullptr;
  // Opened read-only, so that looking at the store can neither create it nor change it between two
  // runs.
  if (sqlite3_open_v2((data / "settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &statement, nullptr);
    // A query that fails to prepare leaves the statement null, and the loop is then passed over.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
      const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      if (key == "LevelNumber" || key == "LevelNumberFake" || key == "TotalMoney")
        values[key] = sqlite3_column_int64(statement, 1);
    }
    // The statement goes before the connection: sqlite3_close refuses to close while one is still
    // open. Finalizing null does nothing.
    sqlite3_finalize(statement);
  }
  // Needed after a failed open too, since SQLite usually hands back a handle even then.
  sqlite3_close(db);
  return values;
}

// Whole lines that hold the part anywhere, in the order they were printed. Tests rely on that
// order to tell the first level played from the second.
std::vector<std::string> Matching(const testing::GameRun& run, const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& line : run.lines)
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

// The run's output as one text, for the messages of failed assertions.
std::string Joined(const testing::GameRun& run) {
  std::string text;
  for (const std::string& line : run.lines) text += line + "\n";
  return text;
}

// Read in binary, so that two calls can be compared byte for byte. A file that cannot be opened
// reads as an empty string.
std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Googletest builds a new fixture for each test, so each starts in its own folder with no store.
// Tests that need earlier progress call PlayOwnLevelWithMoney first.
class PlayerLevelTest : public ::testing::Test {
 protected:
  // A failed ASSERT only returns from the test body, so the folder is removed after a failure as
  // well.
  ~PlayerLevelTest() override { fs::remove_all(dir); }
  // A store one level on with money in it, as a player's would be.
  void PlayOwnLevelWithMoney() {
    // --debug is there for the money button, which is missing without it.
    const testing::GameRun run = testing::RunGame("--headless --debug --autoplay --before-play Button_DebugAddMoney "
                                                  "--data-dir " + data.string());
    // ASSERT_EQ returns from this helper only; the calling test runs on after a failure here.
    ASSERT_EQ(run.status, 0) << Joined(run);
  }
  fs::path dir = testing::UniqueTempDir("rulo-player-level");
  // Declared after dir because it is built from it; members are initialised in the order of
  // declaration.
  fs::path data = dir / "data";
};

TEST_F(PlayerLevelTest, APhotoIsPlayedApartFromTheGameAndNextLevelGoesOnWhereThePlayerLeftIt) {
  PlayOwnLevelWithMoney();
  const std::map<std::string, long long> before = Progress(data);
  // Both values must have left zero, or the comparison after the next run could not tell "kept"
  // from "never stored".
  ASSERT_EQ(before.at("LevelNumber"), 1);
  ASSERT_GT(before.at("TotalMoney"), 0);

  // The money the player's level collects is not kept, and neither number moves.
  const testing::GameRun alone = testing::RunGame("--headless --debug --picture " + kPhoto +
                                                  " --autoplay --before-play Button_DebugAddMoney --data-dir " +
                                                  data.string());
  ASSERT_EQ(alone.status, 0) << Joined(alone);
  // Comparing the whole list also proves that one level was played and no more. The line says
  // level 1 because that is the stored LevelNumber, which the picture's level leaves alone.
  EXPECT_EQ(Matching(alone, "autoplay level "), std::vector<std::string>{"autoplay level 1: complete after 5 taps"});
  EXPECT_EQ(Progress(data), before);

  // Level one of the two is the picture's, level two the game's own. Both report number 1, as the
  // first moves nothing on.
  const testing::GameRun two =
      testing::RunGame("--headless --picture " + kPhoto + " --autoplay --levels 2 --trace --data-dir " + data.string());
  ASSERT_EQ(two.status, 0) << Joined(two);
  const std::vector<std::string> plays = Matching(two, "autoplay level ");
  ASSERT_EQ(plays.size(), 2u) << Joined(two);
  EXPECT_EQ(plays[0], "autoplay level 1: complete after 5 taps");
  // rfind with position 0 is a test for a prefix: the number of taps the game's own level takes is
  // left open.
  EXPECT_EQ(plays[1].rfind("autoplay level 1: complete after ", 0), 0u) << plays[1];
  EXPECT_EQ(Matching(two, "push LevelEndCompleteAnimation").size(), 2u);  // the usual reveal and cheer, twice
  // Only the game's own level moves progress on; analytics tell the player's level apart, the log lines stay.
  EXPECT_EQ(Progress(data).at("LevelNumber"), 2);
  EXPECT_EQ(Progress(data).at("LevelNumberFake"), 2);
  // Events come in playing order, so the first belongs to the picture's level and must carry the
  // flag, and the second must not.
  const std::vector<std::string> finished = Matching(two, "\"event\":\"GameFinished\"");
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_NE(finished[0].find("\"customLevel\":true"), std::string::npos) << finished[0];
  EXPECT_EQ(finished[1].find("customLevel"), std::string::npos) << finished[1];
  EXPECT_EQ(Matching(two, "zest_GameComplete").size(), 2u);
}

TEST_F(PlayerLevelTest, ARefusedPictureIsOneLineAndExitTwoWithNothingWritten) {
  PlayOwnLevelWithMoney();
  // The whole file is kept, not just the three numbers, so any write to the store by a refused run
  // shows up.
  const std::string store = FileBytes(data / "settings.db");
  fs::create_directories(dir / "pictures");
  const std::string photo = FileBytes(kPhoto);
  // A PNG whose header says 6000 x 5000: refused from the header, before any pixel is decoded.
  std::string huge = "\x89PNG\r\n\x1a\n";
  // The lengths are given because the literals contain zero bytes, at which a string built from a
  // plain pointer would end.
  huge += std::string("\0\0\0\x0dIHDR", 8) + std::string("\0\0\x17\x70\0\0\x13\x88\x08\x06\0\0\0", 13);
  // The header's checksum is left as four zeros, yet the message expected below is the one about
  // size.
  huge += std::string(4, '\0') + std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  // A quarter of the photo still begins as a JPEG does, so it counts as damaged and not as some
  // other kind of file. The huge one has 6000 x 5000 = 30,000,000 pixels, hence 30.0 against the
  // limit of 24.0.
  const struct {
    std::string name, bytes, expected;
  } kCases[] = {
      {"damaged.jpg", photo.substr(0, photo.size() / 4), "expected a picture, found a damaged one"},
      {"huge.png", huge, "expected a picture of at most 24.0 megapixels, found 6000 x 5000 pixels (30.0)"},
      {"notes.jpg", "a shopping list", "expected a PNG or JPEG picture, found data that is neither"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "pictures" / c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    const testing::GameRun run =
        testing::RunGame("--headless --autoplay --picture " + file.string() + " --data-dir " + data.string());
    EXPECT_EQ(run.status, 2);
    // One line in all: the refusal comes without any autoplay or other log output.
    ASSERT_EQ(run.lines.size(), 1u) << Joined(run);
    EXPECT_EQ(run.lines[0].rfind("[error] " + file.string() + ": " + c.expected, 0), 0u) << run.lines[0];
    EXPECT_EQ(FileBytes(data / "settings.db"), store);
    EXPECT_FALSE(fs::exists(data / "levels"));
  }
}

TEST_F(PlayerLevelTest, TheMadeLevelsFolderKeepsTheNewestTwenty) {
  const fs::path made = data / "levels";
  fs::create_directories(made / "levels");
  fs::create_directories(made / "pictures");
  // Numbers are padded to four digits, 9 as 0009 and 10 as 0010, to match the names the game gives
  // its levels.
  for (int n = 1; n <= 20; ++n) {
    const std::string number = (n < 10 ? "000" : "00") + std::to_string(n);
    std::ofstream(made / "levels" / ("Player_" + number + ".json")) << "{}";
    std::ofstream(made / "pictures" / ("player" + number + ".png")) << "";
  }
  // The folder is full with 1 to 20, so the photo becomes number 21 and number 1 has to go,
  // leaving 2 to 21.
  const testing::GameRun run =
      testing::RunGame("--headless --frames 1 --picture " + kPhoto + " --rolls 4 --data-dir " + data.string());
  ASSERT_EQ(run.status, 0) << Joined(run);
  std::vector<std::string> levels;
  for (const auto& entry : fs::directory_iterator(made / "levels")) levels.push_back(entry.path().filename().string());
  // A directory is listed in no set order; with padded names, sorting as text is sorting by
  // number.
  std::sort(levels.begin(), levels.end());
  ASSERT_EQ(levels.size(), 20u);
  EXPECT_EQ(levels.front(), "Player_0002.json");
  EXPECT_EQ(levels.back(), "Player_0021.json");
  // A dropped level takes its picture along.
  EXPECT_FALSE(fs::exists(made / "pictures" / "player0001.png"));
  EXPECT_TRUE(fs::exists(made / "pictures" / "player0021_rulo_3.png"));
}

TEST_F(PlayerLevelTest, AKeptLevelIsPlayedAgainByItsNumberAndAnUnknownNumberIsOneLine) {
  // One frame is enough to have the level made and kept; it is not played here. In an empty folder
  // it gets number 1.
  const testing::GameRun made =
      testing::RunGame("--headless --frames 1 --picture " + kPhoto + " --rolls 4 --data-dir " + data.string());
  ASSERT_EQ(made.status, 0) << Joined(made);
  const testing::GameRun again =
      testing::RunGame("--headless --made-level 1 --autoplay --data-dir " + data.string());
  ASSERT_EQ(again.status, 0) << Joined(again);
  // The 0 is the game's own level number, still at its start, not the 1 given to --made-level.
  EXPECT_EQ(Matching(again, "autoplay level "), std::vector<std::string>{"autoplay level 0: complete after 4 taps"});
  EXPECT_EQ(Progress(data).at("LevelNumber"), 0);  // played apart from the game's own levels

  // Only one level was made, so 2 is the first number with nothing behind it.
  const testing::GameRun unknown = testing::RunGame("--headless --made-level 2 --autoplay --data-dir " + data.string());
  EXPECT_EQ(unknown.status, 2);
  ASSERT_EQ(unknown.lines.size(), 1u) << Joined(unknown);
  EXPECT_EQ(unknown.lines[0], "[error] --made-level 2: expected the number of a level made before, found none of that "
                              "number in " + (data / "levels").string());
}

}  // namespace
}  // namespace rulo
