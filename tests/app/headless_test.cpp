/*
 * Runs the built game without a window as a separate process and judges it by its exit status, its
 * printed output and the files it leaves. RunRulo starts the program through the shell, catches
 * both output streams in a file and reads that back. Each fixture test works in a folder of its
 * own, which also holds the game's data, so runs share no settings. The last test needs no
 * process: it calls the profile's quantile function directly.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shared/frame_profile.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// The arguments go to the shell unquoted, so paths in them must hold no spaces or shell
// characters. The folder must exist, since the shell creates output.txt in it, and a second run in
// the same folder overwrites the first one's output.
RunResult RunRulo(const std::string& arguments, const fs::path& folder) {
  const fs::path output = folder / "output.txt";
  // The order of the redirections matters: stderr joins stdout after stdout already points at the
  // file. The other way round it would stay on the terminal.
  const std::string command = std::string(RULO_BINARY) + " " + arguments + " > " + output.string() + " 2>&1";
  const int raw = std::system(command.c_str());
  RunResult run;
  // WEXITSTATUS has a meaning only after a normal exit; anything else becomes -1, which no test
  // expects.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(output);
  std::ostringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests running side by side apart. Ids come round
    // again, so leftovers under the same name are removed first.
    folder = fs::temp_directory_path() / ("rulo_headless_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(HeadlessTest, RunsFramesAndKeepsTheSettingsStore) {
  const fs::path data = folder / "data";
  const RunResult run = RunRulo("--headless --frames 60 --data-dir " + data.string(), folder);
  ASSERT_EQ(run.status, 0) << run.output;

  sqlite3* db = nullptr;
  // Opened read-only, a missing database is an error; a mode that may create it would make an
  // empty one and hide the failure.
  ASSERT_EQ(sqlite3_open_v2((data / "settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  // Preparing is enough: SQLite resolves the table name when it compiles the statement, so a
  // missing prefs table fails here without a row being read.
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  // The statement goes before the connection, because sqlite3_close refuses while one is open.
  // After a failed prepare it is null, and finalizing null does nothing.
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST_F(HeadlessTest, BadContentStopsBeforeTheFirstFrameWithOneLine) {
  const std::string content = std::string(RULO_SOURCE_DIR) + "/tests/fixtures/content/broken";
  const RunResult run =
      RunRulo("--headless --trace --frames 60 --content " + content + " --data-dir " + (folder / "data").string(),
              folder);
  EXPECT_EQ(run.status, 2);
  // The whole output is compared, so a trace line or a second error would fail the test too.
  EXPECT_EQ(run.output, "[error] " + content +
                            "/scenes/boot.json: /objects/0/components/0/fov: expected a field of Camera (fieldOfView, "
                            "nearClip, farClip, clearColor, cullingMask, depth), found \"fov\"\n");
}

TEST_F(HeadlessTest, ABadLevelTemplateStopsTheRunBeforeTheFirstFrame) {
  // Level templates load with the game scene, in the background: they must be checked at boot all the same.
  const std::filesystem::path content = folder / "content";
  std::filesystem::copy(std::string(RULO_SOURCE_DIR) + "/content", content, std::filesystem::copy_options::recursive);
  const std::filesystem::path level = content / "levels" / "Level_02.json";
  std::ifstream in(level);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The key is 7 characters long with its quotes. If it ever vanished from the level, find would
  // return npos and replace would throw, so the test cannot go on with an undamaged file.
  text.replace(text.find("\"depth\""), 7, "\"depthx\"");
  std::ofstream(level) << text;
  const RunResult run = RunRulo("--headless --trace --frames 1 --content " + content.string() + " --data-dir " +
                                    (folder / "data").string(),
                                folder);
  EXPECT_EQ(run.status, 2);
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(run.output.rfind("[error] " + level.string() + ": ", 0), 0u) << run.output;
  EXPECT_EQ(run.output.find("[trace]"), std::string::npos) << run.output;
}

TEST_F(HeadlessTest, AMissingContentFolderIsOneLineNamingIt) {
  const RunResult run = RunRulo("--headless --frames 1 --content " + (folder / "nowhere").string() + " --data-dir " +
                                    (folder / "data").string(),
                                folder);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "[error] --content " + (folder / "nowhere").string() + ": no such folder\n");
}

TEST_F(HeadlessTest, AnInstalledProgramReadsTheContentBesideIt) {
  // An empty content folder where the install puts it: the run must read that one, not the source tree's.
  const fs::path prefix = folder / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "rulo" / "content");
  // The program is copied so that its own path lies under the prefix, with bin and share next to
  // each other as in a real install.
  fs::copy_file(RULO_BINARY, prefix / "bin" / "rulo");
  // The variable is unset because a folder named in the environment would win over the one beside
  // the program.
  const std::string command = "cd " + folder.string() + " && env -u RULO_CONTENT_DIR " +
                              (prefix / "bin" / "rulo").string() + " --headless --frames 1 --data-dir " +
                              (folder / "data").string() + " > " + (folder / "output.txt").string() + " 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  std::ifstream in(folder / "output.txt");
  const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The empty folder makes the run fail, and the path in its error shows which folder it read.
  EXPECT_EQ(output.rfind("[error] " + (prefix / "share" / "rulo" / "content").string() + "/", 0), 0u) << output;
}

}  // namespace

// One line a frame with its number, game time and logic time (no render fields without a window),
// then the summary on stdout; a profile that cannot be written stops the run like a bad log file.
TEST_F(HeadlessTest, ProfileWritesALineAFrameAndASummary) {
  const fs::path csv = folder / "profile.csv";
  const RunResult run = RunRulo("--headless --frames 30 --profile " + csv.string() + " --data-dir " +
                                    (folder / "data").string(),
                                folder);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("profile: 30 frames, logic median "), std::string::npos) << run.output;
  std::ifstream in(csv);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // One header line and 30 frames.
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0].rfind("frame,game_time,logic_ms,render_ms,ui_ms,present_ms,draw_calls,", 0), 0u) << lines[0];
  // Frames count from 0, but the time is that at the frame's end, at 60 frames a second: frame 0
  // gives 1/60 = 0.016667 and frame 29 gives 30/60 = 0.5.
  EXPECT_EQ(lines[1].rfind("0,0.016667,", 0), 0u) << lines[1];
  EXPECT_EQ(lines[30].rfind("29,0.500000,", 0), 0u) << lines[30];
  // Ten commas at the end mean that the last ten fields are empty.
  EXPECT_EQ(lines[30].substr(lines[30].size() - 10), ",,,,,,,,,,") << "nothing rendered headless: " << lines[30];

  const RunResult refused = RunRulo("--headless --frames 3 --profile " + (folder / "no" / "such" / "p.csv").string() +
                                        " --data-dir " + (folder / "data").string(),
                                    folder);
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.output.find("[error] cannot write the profile "), std::string::npos) << refused.output;
}

TEST(FrameProfileQuantile, NearestRank) {
  using rulo::app::FrameProfile;
  // Filled from 100 down to 1, so a Quantile that did not order its values would give the wrong
  // answer.
  const std::vector<double> hundred = [] {
    std::vector<double> v;
    for (int i = 100; i >= 1; --i) v.push_back(i);
    return v;
  }();
  // The result is one of the values, never a mean of two: half of four values is rank 2, so {4, 1,
  // 3, 2} gives 2 and not 2.5. For three values 1.5 rounds up to rank 2. An empty list gives 0.
  const struct {
    std::vector<double> values;
    double q, expected;
  } cases[] = {
      {{}, 0.5, 0}, {{7}, 0.99, 7}, {{3, 1, 2}, 0.5, 2}, {{4, 1, 3, 2}, 0.5, 2}, {hundred, 0.99, 99}, {hundred, 1, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(FrameProfile::Quantile(c.values, c.q), c.expected) << c.values.size() << " " << c.q;
}
