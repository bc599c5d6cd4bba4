// The game's content with level 2's pictures coming later, as the browser page fetches them after its
// first frame: level 1 plays, level 2's start waits under the curtain (asking for its pack first) with
// level 1 still in place, and goes on once the pictures arrive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shared/autoplay.h"
#include "app/shared/options.h"
#include "app/shared/session.h"
#include "core/m_level.h"
#include "core/m_level_loading.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/render/render.h"
#include "support/temp_dir.h"

namespace rulo::app {
namespace {

namespace fs = std::filesystem;

// Reads four bytes, highest first: 00 00 02 D0 gives 2 * 256 + 208 = 720. Each char passes through
// unsigned char first, because where char is signed a byte such as D0 would widen to FFFFFFD0 and
// its set bits would swamp the higher bytes in the OR. Nothing checks the length, so the caller
// must have at + 4 bytes.
std::uint32_t Be32(const std::string& bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
  return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
}

// The game's content in a folder of its own, level 2's pictures moved aside and listed in late.json.
std::vector<std::string> SplitOffLevelTwo(const fs::path& content, const fs::path& aside) {
  fs::create_directories(content);
  fs::copy(std::string(RULO_SOURCE_DIR) + "/content", content, fs::copy_options::recursive);
  fs::create_directories(aside);
  std::vector<std::string> moved;
  std::string files;
  for (const auto& entry : fs::directory_iterator(content / "pictures")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("level02", 0) != 0) continue;
    const std::string bytes = ReadBoundedFile(entry.path().string(), kMaxAssetBytes, "a picture");
    // The comma goes before each entry but the first, since JSON allows none after the last. Width
    // and height come from offsets 16 and 20, where a PNG header keeps them, so the index tells
    // the picture's size while the file itself is away.
    files += std::string(files.empty() ? "" : ",") + R"({"path": "pictures/)" + name + R"(", "bytes": )" +
             std::to_string(bytes.size()) + R"(, "width": )" + std::to_string(Be32(bytes, 16)) +
             R"(, "height": )" + std::to_string(Be32(bytes, 20)) + "}";
    // Moved only after its bytes were read, as the entry's path no longer leads to a file from
    // here on.
    fs::rename(entry.path(), aside / name);
    moved.push_back("pictures/" + name);
  }
  // The stream is a temporary, so the index is flushed and closed by the end of this statement,
  // before a session can read it.
  std::ofstream(content / kLateFilesIndex) << R"({"packs": [{"name": "level_02", "files": [)" + files + "]}]}";
  return moved;
}

TEST(LateLevel, ALevelStartWaitsUnderTheCurtainForItsPicturesThenPlays) {
  const fs::path dir = rulo::testing::UniqueTempDir("rulo-late-level");
  const std::vector<std::string> late = SplitOffLevelTwo(dir / "content", dir / "aside");
  ASSERT_GE(late.size(), 3u) << "level 2's picture, silhouette and strips";
  Options options;
  options.headless = true;
  options.contentDir = (dir / "content").string();
  options.dataDir = (dir / "data").string();
  SetLogToStderr(false);
  {
    // The inner block ends the session before its folder is deleted and logging is turned back on.
    Session session(options);
    std::vector<std::string> wanted;
    // Set before Boot, so that a pack asked for during the boot is recorded too.
    session.GetEngine().Service<Content>().SetWantHandler([&](const std::string& pack) { wanted.push_back(pack); });
    ASSERT_TRUE(session.Boot()) << "the content check takes the stand-ins";
    Autoplay autoplay(AutoplayPlan{std::nullopt, 2, std::nullopt});
    // Stops early once the session has an exit code or the autoplay is finished, so fewer frames
    // than asked for may run.
    const auto step = [&](int frames) {
      for (int i = 0; i < frames && !session.ExitCode() && !autoplay.Finished(); ++i) {
        autoplay.BeforeFrame(session.GetEngine());
        session.Frame(1.0f / 60.0f);
      }
    };
    const auto levelOneDone = [] { return M_Level::LevelNumber() == 1; };
    // At most 3600 frames, one minute of game time; a stuck level fails the assertion below
    // instead of hanging the test.
    for (int i = 0; i < 60 * 60 && !levelOneDone() && !session.ExitCode(); ++i) step(1);
    ASSERT_TRUE(levelOneDone()) << "level 1 needs none of them";
    EXPECT_FALSE(wanted.empty()) << "level 2's pack was asked for once level 1 was built";
    // Ten seconds on, level 2 still waits: level 1 stays built under a covering curtain.
    step(600);
    ASSERT_FALSE(session.ExitCode());
    const Level* shown = M_Level::I()->CurrentLevel.Get();
    ASSERT_NE(shown, nullptr) << "the level before stays until the next can be built";
    // The prefab list counts from zero, so index 1 is level 2.
    EXPECT_TRUE(session.GetEngine().Service<Content>().Waiting(*M_Level::I()->LevelPrefabs[1]));
    EXPECT_TRUE(M_LevelLoading::I()->LevelLoadingCont.Get()->ActiveSelf()) << "the curtain is up";

    // Each picture is back in the content folder before the session is told of it. The listed path
    // is relative to that folder, while the folder aside holds bare file names.
    for (const std::string& path : late) {
      fs::rename(dir / "aside" / fs::path(path).filename(), dir / "content" / path);
      session.FileArrived(path);
    }
    ASSERT_FALSE(session.ExitCode());
    for (int i = 0; i < 60 * 60 && !autoplay.Finished() && !session.ExitCode(); ++i) step(1);
    EXPECT_TRUE(autoplay.Finished());
    EXPECT_FALSE(autoplay.Failed());
    EXPECT_EQ(M_Level::LevelNumber(), 2) << "level 2 was played to its end";
  }
  SetLogToStderr(true);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rulo::app
