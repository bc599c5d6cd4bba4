// Playing levels in a row headless, as a player would through the level-end screens: every level's
// pictures are decoded on the worker before the level is built, none on the game's thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shared/autoplay.h"
#include "app/shared/options.h"
#include "app/shared/session.h"
#include "core/m_level.h"
#include "platform/base/log.h"
#include "platform/data/scene_data.h"
#include "platform/render/picture_decoder.h"
#include "support/temp_dir.h"

namespace rulo::app {
namespace {

TEST(PicturesAhead, NoLevelDecodesAPictureOnTheGamesThread) {
  const std::filesystem::path dir = rulo::testing::UniqueTempDir("rulo-pictures-ahead");
  Options options;
  options.headless = true;
  options.autoplay = true;
  options.levels = 3;
  options.dataDir = dir.string();
  SetLogToStderr(false);
  {
    Session session(options);
    ASSERT_TRUE(session.Boot());
    Engine& engine = session.GetEngine();
    const PictureDecodeCounts atBoot = DecodeCounts();
    Autoplay autoplay(AutoplayPlan{options.taps, options.levels, options.levelEnd});
    std::vector<std::string> lines;
    for (int frame = 0; frame < 60 * 120 && !session.ExitCode() && !autoplay.Finished(); ++frame) {
      // A player's screens give the worker far more time than these frames do without a window.
      if (PictureDecoder* decoder = engine.FindService<PictureDecoder>()) decoder->WaitUntilIdle();
      autoplay.BeforeFrame(engine);
      for (std::string& line : autoplay.TakeLines()) lines.push_back(std::move(line));
      session.Frame(1.0f / 60.0f);
    }
    ASSERT_TRUE(autoplay.Finished());
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_NE(line.find(": complete after"), std::string::npos) << line;
    const PictureDecodeCounts played = DecodeCounts();
    EXPECT_EQ(played.whenAsked, atBoot.whenAsked);
    EXPECT_GE(played.ahead - atBoot.ahead, 9u) << "three levels' pictures, three or four each";
  }
  SetLogToStderr(true);
  std::filesystem::remove_all(dir);
}

// Sent as the level is built, not at its end: while the first level is still being played, the second one's
// pictures are decoded already.
TEST(PicturesAhead, TheNextLevelsPicturesDecodeWhileALevelIsPlayed) {
  const std::filesystem::path dir = rulo::testing::UniqueTempDir("rulo-pictures-ahead");
  Options options;
  options.headless = true;
  options.dataDir = dir.string();
  SetLogToStderr(false);
  {
    Session session(options);
    ASSERT_TRUE(session.Boot());
    Engine& engine = session.GetEngine();
    const auto built = [] { return M_Level::II.Get() && M_Level::II.Get()->CurrentLevel.Get(); };
    for (int frame = 0; frame < 600 && !built(); ++frame) session.Frame(1.0f / 60.0f);
    ASSERT_TRUE(built()) << "the first level is built";
    ASSERT_EQ(M_Level::LevelNumber(), 0) << "and not completed";
    engine.Service<PictureDecoder>().WaitUntilIdle();
    const std::vector<std::shared_ptr<Template>>& levels = M_Level::I()->LevelPrefabs;
    ASSERT_GE(levels.size(), 2u);
    const PictureDecodeCounts before = DecodeCounts();
    int pictures = 0;
    for (const UsedAsset& used : levels[1]->Assets())
      if (used.type == typeid(Texture)) {
        EXPECT_FALSE(std::static_pointer_cast<Texture>(used.asset)->Pixels().empty());
        ++pictures;
      }
    EXPECT_GE(pictures, 3);
    EXPECT_EQ(DecodeCounts().whenAsked, before.whenAsked) << "none of the second level's pictures decoded when asked";
  }
  SetLogToStderr(true);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rulo::app
