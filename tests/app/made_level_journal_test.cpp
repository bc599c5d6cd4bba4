// A made level that `rulo --picture` was killed putting in place (strace's fault injection at each of its
// renames): the game, before it reads made levels, finishes it from the maker's journal or removes what the
// killed run left, so the level it plays is the whole new one or none, never a mix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/shared/options.h"
#include "app/shared/session.h"
#include "core/m_level.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

const std::string kPicture = " --headless --frames 0 --rolls 3 --picture " + std::string(RULO_SOURCE_DIR) +
                             "/tests/fixtures/photos/freshflower.jpg --data-dir ";

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under the folder with its bytes; none when it is not there.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it); it.increment(error))
    if (it->is_regular_file()) files[fs::relative(it->path(), folder).string()] = ReadAll(it->path());
  return files;
}

TEST(MadeLevelJournalTest, TheGameFinishesALevelAKilledPictureRunLeftHalfInPlaceBeforeReadingIt) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const fs::path dir = testing::UniqueTempDir("rulo-made-level-journal");
  const testing::GameRun whole = testing::RunGame(kPicture + (dir / "whole").string());
  ASSERT_EQ(whole.status, 0);
  const auto made = Snapshot(dir / "whole/levels");
  ASSERT_EQ(made.size(), 7u) << "picture, silhouette, three strips, board material, level";

  // The game, reading made levels as it does for a picture's level or a dropped one.
  app::Options options;
  options.headless = true;
  options.dataDir = (dir / "game").string();
  std::optional<app::Session> session(std::in_place, options);
  ASSERT_TRUE(session->Boot());
  std::vector<std::string> warnings;
  SetLogToStderr(false);
  SetLogSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Warning) warnings.emplace_back(line);
  });

  // One rename for the journal, then one for each of the level's seven files: killed at the journal, the first
  // file, half-way and the last.
  for (const int kill : {1, 2, 5, 8}) {
    SCOPED_TRACE("killed at rename " + std::to_string(kill));
    const fs::path data = dir / ("killed" + std::to_string(kill)), levels = data / "levels";
    const testing::GameRun killed = testing::RunGame(
        "-f -o /dev/null -e inject=rename:signal=SIGKILL:when=" + std::to_string(kill) + " " + RULO_BINARY + kPicture +
            data.string(),
        "2>&1", "strace");
    ASSERT_NE(killed.status, 0);
    ASSERT_NE(Snapshot(levels), made) << "the kill came too late to tear anything";
    warnings.clear();
    EXPECT_TRUE(session->QueuePlayerLevel(levels.string(), "levels/Player_0001.json"));
    const auto now = Snapshot(levels);
    if (kill == 1) {
      EXPECT_TRUE(now.empty()) << "the files of a run killed before its journal are removed";
      const std::string removed = " unfinished file that killed runs left", removedSome = " unfinished files that killed runs left";
      EXPECT_EQ(warnings, (std::vector<std::string>{levels.string() + ": removed 1" + removed,
                                                    (levels / "pictures").string() + ": removed 5" + removedSome,
                                                    (levels / "materials").string() + ": removed 1" + removed,
                                                    (levels / "levels").string() + ": removed 1" + removed}));
    } else {
      EXPECT_TRUE(now == made) << "a mix of the new level and nothing";
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], (levels / ".make_level-Player_0001.journal").string() +
                                 ": a run was killed while it put its level's files in place; they are now all in "
                                 "place");
      EXPECT_EQ(session->GetEngine().Service<Content>().FullPath("levels/Player_0001.json"),
                (levels / "levels/Player_0001.json").string());
    }
  }
  SetLogSink(nullptr);
  SetLogToStderr(true);
  M_Level::QueuedPlayerLevel.clear();
  session.reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rulo
