// A picture dropped on the window: made into a level by the game's program in a process of its own while this
// game goes on, then queued as its next level; a refused picture queues nothing.
#include "app/desktop/dropped_picture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/m_level.h"
#include "platform/data/resources.h"
#include "support/temp_dir.h"

namespace rulo::app {
namespace {

namespace fs = std::filesystem;

class DroppedPictureTest : public ::testing::Test {
 protected:
  DroppedPictureTest() {
    options.headless = true;
    options.dataDir = (dir / "data").string();
    session.emplace(options);
    EXPECT_TRUE(session->Boot());
  }
  ~DroppedPictureTest() override {
    M_Level::QueuedPlayerLevel.clear();
    session.reset();
    fs::remove_all(dir);
  }
  // Drops the file and waits for its maker to end (a bound, not a verdict: the run ends on its own).
  void DropAndWait(const std::string& file) {
    dropped.Drop(*session, file);
    for (int i = 0; i < 2400 && dropped.Making(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      dropped.Poll(*session);
    }
    ASSERT_FALSE(dropped.Making());
  }
  fs::path dir = rulo::testing::UniqueTempDir("rulo-dropped-picture");
  Options options;
  std::optional<Session> session;
  DroppedPicture dropped{options, RULO_BINARY};
};

TEST_F(DroppedPictureTest, ADroppedPhotoIsMadeIntoTheNextLevelAndARefusedOneQueuesNothing) {
  fs::create_directories(dir);
  std::ofstream(dir / "notes.jpg") << "a shopping list";
  DropAndWait((dir / "notes.jpg").string());
  EXPECT_EQ(M_Level::QueuedPlayerLevel, "");
  EXPECT_FALSE(fs::exists(dir / "data/levels/levels"));

  DropAndWait(std::string(RULO_SOURCE_DIR) + "/tests/fixtures/photos/aqua.jpg");
  EXPECT_EQ(M_Level::QueuedPlayerLevel, "levels/Player_0001.json");
  // The made level is read from the data folder's made levels, laid over the game's content.
  EXPECT_EQ(session->GetEngine().Service<Content>().FullPath("levels/Player_0001.json"),
            (dir / "data/levels/levels/Player_0001.json").string());
}

}  // namespace
}  // namespace rulo::app
