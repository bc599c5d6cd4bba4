// The game's own files from the command line, as a user names them: anything but a regular file is refused at
// once (a FIFO never holds the run), a profile that the disk stops taking fails the run, a log that it stops
// taking is one warning, and an error line keeps what follows a NUL in a file's text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/file_limit.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;
using testing::GameRun;
using testing::RunGame;

int CountStarting(const GameRun& run, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : run.lines) count += line.rfind(prefix, 0) == 0;
  return count;
}

class OutputFilesTest : public ::testing::Test {
 protected:
  OutputFilesTest() { fs::create_directories(dir); }
  ~OutputFilesTest() override { fs::remove_all(dir); }
  std::string Data() const { return " --data-dir " + (dir / "data").string(); }
  fs::path dir = testing::UniqueTempDir("rulo-output-files");
};

TEST_F(OutputFilesTest, WhatIsNotARegularFileIsRefusedAtOnce) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Place {
    std::string path;
    std::string kind;
  };
  const std::vector<Place> places = {
      {fifo.string(), "a FIFO"}, {dir.string(), "a folder"}, {"/dev/full", "a character device"}};
  struct Option {
    std::string name;
    int status;
    std::string error;  // the line, with PATH and KIND for the place
  };
  const std::vector<Option> options = {
      {"--profile", 3, "[error] cannot write the profile PATH (it is KIND, not a regular file)"},
      {"--log", 3, "[error] cannot open the log file PATH (it is KIND, not a regular file)"},
      {"--script", 2, "[error] PATH: cannot open the script (it is KIND, not a regular file)"},
  };
  for (const Option& option : options)
    for (const Place& place : places) {
      SCOPED_TRACE(option.name + " " + place.path);
      std::string expected = option.error;
      expected.replace(expected.find("PATH"), 4, place.path);
      expected.replace(expected.find("KIND"), 4, place.kind);
      const GameRun run = RunGame("--headless --frames 3 " + option.name + " " + place.path + Data(), "2>&1",
                                  testing::WithTimeout(RULO_BINARY));
      EXPECT_EQ(run.status, option.status);
      EXPECT_EQ(run.lines, std::vector<std::string>{expected});
    }
}

TEST_F(OutputFilesTest, AProfileTheDiskStopsTakingFailsTheRunWithOneLine) {
  const fs::path csv = dir / "profile.csv";
  // 300 frames make some 6 KB of profile; the first 2 KB fit.
  const GameRun run = RunGame("--headless --frames 300 --profile " + csv.string() + Data(), "2>&1",
                              testing::WithFileSizeLimit(2000, RULO_BINARY));
  EXPECT_EQ(run.status, 3);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "[error] cannot write the profile " + csv.string() + " (File too large)");
  EXPECT_EQ(CountStarting(run, "[error]"), 1);
  EXPECT_EQ(CountStarting(run, "profile: 300 frames"), 1) << "the summary is still printed";
}

TEST_F(OutputFilesTest, ALogTheDiskStopsTakingIsOneWarningAndTheRunGoesOn) {
  const fs::path log = dir / "run.log";
  const GameRun run = RunGame("--headless --frames 120 --log " + log.string() + Data(), "2>&1",
                              testing::WithFileSizeLimit(100, RULO_BINARY));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(CountStarting(run, "[warning] cannot write the log file " + log.string() + " (File too large)"), 1);
  EXPECT_LE(fs::file_size(log), 100u);
  // The lines after it still reach stderr.
  EXPECT_GE(CountStarting(run, "[info] "), 1);
}

// A NUL in a file's text is shown escaped in the one error line, and the rest of the line follows it.
TEST_F(OutputFilesTest, ANulInAFilesTextDoesNotCutTheErrorLineShort) {
  const fs::path script = dir / "taps.script";
  std::ofstream(script, std::ios::binary) << std::string("0 d\0wn 1 1\n", 11);
  const GameRun scripted = RunGame("--headless --frames 3 --script " + script.string() + Data());
  EXPECT_EQ(scripted.status, 2);
  EXPECT_EQ(scripted.lines, std::vector<std::string>{"[error] " + script.string() +
                                                     ": line 1: expected down, move or up, found \"d\\x00wn\" in \"0 "
                                                     "d\\x00wn 1 1\""});

  const fs::path content = dir / "content";
  fs::copy(fs::path(RULO_SOURCE_DIR) / "tests/fixtures/content/broken", content, fs::copy_options::recursive);
  const fs::path boot = content / "scenes/boot.json";
  std::ifstream in(boot);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  text.replace(text.find("\"fov\""), 5, "\"f\\u0000ov\"");
  std::ofstream(boot) << text;
  const GameRun loaded = RunGame("--headless --frames 3 --content " + content.string() + Data());
  EXPECT_EQ(loaded.status, 2);
  ASSERT_EQ(loaded.lines.size(), 1u);
  EXPECT_NE(loaded.lines[0].find("found \"f\\x00ov\""), std::string::npos) << loaded.lines[0];
}

}  // namespace
}  // namespace rulo
