#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/session.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "platform/log.h"
#include "puzzle/level.h"

namespace rulo {
namespace {

// The real content, booted in-process the way the headless frontend runs it.
class GameBootTest : public ::testing::Test {
 protected:
  GameBootTest() {
    dir = std::filesystem::temp_directory_path() / "rulo-game-boot-test";
    std::filesystem::remove_all(dir);
    options.headless = true;
    options.trace = true;
    options.dataDir = dir.string();
    SetTraceSink([this](std::string_view line) { traces.emplace_back(line); });
  }
  ~GameBootTest() override {
    SetTraceSink({});
    SetTraceEnabled(false);
    std::filesystem::remove_all(dir);
  }
  // The trace texts without their frame numbers.
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const std::string& line : traces) events.push_back(line.substr(line.find(' ', 8) + 1));
    return events;
  }

  std::filesystem::path dir;
  app::Options options;
  std::vector<std::string> traces;
};

TEST_F(GameBootTest, TheBootSceneLoadsTheGameAndTheFirstLevelStarts) {
  app::Session session(options);
  ASSERT_TRUE(session.Boot());
  for (int i = 0; i < 120 && !session.ExitCode(); ++i) session.Frame(1.0f / 60.0f);
  EXPECT_FALSE(session.ExitCode().has_value());
  for (const auto& t : traces) std::printf("%s\n", t.c_str());
  for (GameObject* r : session.GetEngine().Roots()) std::printf("root %s active %d\n", r->Name().c_str(), r->ActiveSelf());
  EXPECT_EQ(Events(), (std::vector<std::string>{"GameCreate", "GameReady", "GameStart"}));
  EXPECT_TRUE(M_Observer::IsGameStart);
  ASSERT_NE(M_Level::I()->CurrentLevel.Get(), nullptr);
  EXPECT_EQ(M_Level::I()->CurrentLevel->Object().Name(), "Level_01");
}

}  // namespace
}  // namespace rulo
