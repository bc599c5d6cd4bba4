// The HUD areas the maker keeps rolled ends out of come from the game's own screen and camera: the rects the playing
// game shows, and a button moved in the screen template moves its area.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/m_observer.h"
#include "maker/hud_safe_area.h"
#include "platform/base/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui_rect.h"
#include "support/level_proof.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;
using maker::HudArea;

const fs::path kContent = fs::path(RULO_SOURCE_DIR) / "content";

const HudArea* Named(const std::vector<HudArea>& areas, const std::string& button) {
  for (const HudArea& area : areas)
    if (area.button == button) return &area;
  return nullptr;
}

// Both buttons of the top row lie above the board's top edge (3 units up; a strip reaches it at most half a picture
// pixel further), so no strip on the board ever lies rolled under one and the maker's verdicts stay as they were.
TEST(HudSafeAreaTest, TheGamesTopRowButtonsLieAboveTheBoard) {
  const std::vector<HudArea>& areas = maker::GameHudAreas();
  ASSERT_EQ(areas.size(), 2u);
  const HudArea* settings = Named(areas, "the settings button");
  const HudArea* shop = Named(areas, "the shop button");
  ASSERT_TRUE(settings && shop);
  for (const HudArea* area : {settings, shop}) {
    EXPECT_GT(area->box.y0, 3.1f) << area->button;
    EXPECT_LT(area->box.y0, 4.2f) << area->button;  // but over the top of the view, where rolls would stand
  }
  // Side by side from the left: the settings button, then the shop button, over the board's left half.
  EXPECT_LT(settings->box.x0, shop->box.x0);
  EXPECT_LT(settings->box.x1, shop->box.x1);
  EXPECT_LT(shop->box.x1, 0);
}

// The same areas from the game itself: booted at the reference layout, its play camera settled, each button as the
// UI lays it out cast through that camera.
TEST(HudSafeAreaTest, TheAreasAreWhereThePlayingGameShowsItsButtonsOverTheBoard) {
  const fs::path data = testing::UniqueTempDir("rulo-hud-areas-game");
  {
    testing::ProofSession session(kContent.string(), data, 0);
    ASSERT_TRUE(session.StepUntil([] { return testing::ProofSession::AllRollsBuilt(); }, 60 * 30));
    for (int i = 0; i < 120; ++i) session.Frame();  // the framing's smoothing settles
    const Camera* camera = Camera::Main();
    ASSERT_NE(camera, nullptr);
    for (const auto& [name, spoken] : {std::pair{"Button_Settings", "the settings button"},
                                       std::pair{"Button_Shop", "the shop button"}}) {
      const UiRect* rect = nullptr;
      for (const GameObject* root : session.GetEngine().Roots())
        for (const UiRect* r : root->GetComponentsInChildren<UiRect>())
          if (r->Object().Name() == name) rect = r;
      ASSERT_NE(rect, nullptr) << name;
      const Rect pixels = rect->PixelRect();
      maker::Box seen{1e9f, 1e9f, -1e9f, -1e9f};
      for (const Vec2 corner : {Vec2{pixels.x, pixels.y}, Vec2{pixels.x + pixels.width, pixels.y},
                                Vec2{pixels.x, pixels.y + pixels.height}, Vec2{pixels.x + pixels.width, pixels.y + pixels.height}})
        for (const float height : {0.0f, 0.5f}) {
          const Ray ray = camera->ScreenPointToRay(corner);
          const Vec3 p = ray.origin + ray.direction * ((height - ray.origin.z) / ray.direction.z);
          seen = {std::min(seen.x0, p.x), std::min(seen.y0, p.y), std::max(seen.x1, p.x), std::max(seen.y1, p.y)};
        }
      const HudArea* area = Named(maker::GameHudAreas(), spoken);
      ASSERT_NE(area, nullptr) << spoken;
      EXPECT_NEAR(area->box.x0, seen.x0 - 0.1f, 1e-3f) << name;
      EXPECT_NEAR(area->box.y0, seen.y0 - 0.1f, 1e-3f) << name;
      EXPECT_NEAR(area->box.x1, seen.x1 + 0.1f, 1e-3f) << name;
      EXPECT_NEAR(area->box.y1, seen.y1 + 0.1f, 1e-3f) << name;
    }
  }
  fs::remove_all(data);
}

class HudSafeAreaFilesTest : public ::testing::Test {
 protected:
  HudSafeAreaFilesTest() {
    fs::create_directories(dir / "screens");
    fs::create_directories(dir / "scenes");
    fs::copy_file(kContent / "scenes/game.json", dir / "scenes/game.json");
    screen = nlohmann::json::parse(std::ifstream(kContent / "screens/Screen_Game.json"));
  }
  ~HudSafeAreaFilesTest() override { fs::remove_all(dir); }
  void WriteScreen() { std::ofstream(dir / "screens/Screen_Game.json") << screen.dump(); }
  nlohmann::json& RectOf(const std::string& name) {
    for (nlohmann::json& child : screen["children"])
      if (child["name"] == name)
        for (nlohmann::json& component : child["components"])
          if (component["type"] == "UiRect") return component;
    throw std::runtime_error("no " + name);
  }

  fs::path dir = testing::UniqueTempDir("rulo-hud-areas");
  nlohmann::json screen;
};

TEST_F(HudSafeAreaFilesTest, AButtonMovedDownInTheScreenTemplateMovesItsAreaDownTheBoard) {
  WriteScreen();
  const float before = Named(maker::ReadHudAreas(dir), "the shop button")->box.y0;
  RectOf("Button_Shop")["anchoredPosition"] = {190, -378};
  WriteScreen();
  const float after = Named(maker::ReadHudAreas(dir), "the shop button")->box.y0;
  EXPECT_LT(after, before - 1);
}

TEST_F(HudSafeAreaFilesTest, AMissingOrMalformedFileIsAnErrorNamingIt) {
  try {
    maker::ReadHudAreas(dir);
    ADD_FAILURE() << "no error without the screen";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("Screen_Game.json"), std::string::npos) << e.what();
  }
  std::ofstream(dir / "screens/Screen_Game.json") << "{\"children\": [";
  try {
    maker::ReadHudAreas(dir);
    ADD_FAILURE() << "no error for a broken screen";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("Screen_Game.json: line"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace rulo
