// The game on every screen shape players bring, from 9:21 phones to 3:4 tablets and landscape windows, with and
// without a notch: the frame rule of every frontend, the HUD whole, apart and inside the safe area, no roll under a
// HUD button, every level solvable, a turned screen keeping its level, and no black bars in a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shared/letterbox.h"
#include "app/shared/screenshot.h"
#include "core/m_level.h"
#include "platform/ui/ui_rect.h"
#include "puzzle/level.h"
#include "support/level_proof.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

struct Shape {
  int width, height;
  float topInset;  // a notch or camera hole, in screen pixels
};

std::string Name(const Shape& s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height) + (s.topInset > 0 ? "_notch" : "");
}

void PrintTo(const Shape& s, std::ostream* os) { *os << Name(s); }

const int kLayoutHeight = 1280;
// The sizes players bring: 9:16, 9:19.5, 9:20 (two densities), 3:4, the old 9:16 phone, a turned phone, a desktop.
const std::vector<Shape> kSizes = {{540, 960, 0},   {1170, 2532, 0}, {1080, 2400, 0}, {720, 1600, 0},
                                   {1536, 2048, 0}, {640, 1136, 0},  {2532, 1170, 0}, {1280, 720, 0}};
// Every size again under a 47-pixel notch at the top.
std::vector<Shape> AllShapes() {
  std::vector<Shape> shapes = kSizes;
  for (const Shape& s : kSizes) shapes.push_back({s.width, s.height, 47});
  return shapes;
}

const fs::path& GameContent() {
  static const fs::path content = fs::path(RULO_SOURCE_DIR) / "content";
  return content;
}

const char* const kHud[] = {"Button_Settings", "Button_Shop", "Container_LevelInfo", "Container_MoneyInfo"};

bool Intersect(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The game screen's HUD: each element whole, inside the frame's safe area, none over another.
void ExpectHudWholeApartAndSafe(Engine& engine, const std::string& where) {
  const ScreenState& screen = engine.Screen();
  const ScreenInsets& safe = screen.safeArea;
  const Rect safeRect{safe.left, safe.bottom, screen.width - safe.left - safe.right,
                      screen.height - safe.bottom - safe.top};
  constexpr float kEdge = 0.5f;  // rounding of the layout
  std::vector<std::pair<std::string, Rect>> rects;
  for (const char* name : kHud) {
    GameObject* object = engine.Find(name);
    ASSERT_NE(object, nullptr) << where << ": " << name;
    const Rect r = object->GetComponent<UiRect>()->PixelRect();
    EXPECT_GT(r.width, 20) << where << ": " << name;
    EXPECT_GE(r.x, safeRect.x - kEdge) << where << ": " << name;
    EXPECT_GE(r.y, safeRect.y - kEdge) << where << ": " << name;
    EXPECT_LE(r.x + r.width, safeRect.x + safeRect.width + kEdge) << where << ": " << name;
    EXPECT_LE(r.y + r.height, safeRect.y + safeRect.height + kEdge) << where << ": " << name;
    rects.emplace_back(name, r);
  }
  for (std::size_t i = 0; i < rects.size(); ++i)
    for (std::size_t j = i + 1; j < rects.size(); ++j)
      EXPECT_FALSE(Intersect(rects[i].second, rects[j].second))
          << where << ": " << rects[i].first << " over " << rects[j].first;
}

class ScreenShapeTest : public ::testing::TestWithParam<Shape> {
 protected:
  ~ScreenShapeTest() override { fs::remove_all(dir); }
  fs::path dir = testing::UniqueTempDir("rulo-screen-shape");
};

// Headless lays out what a window of that size shows: the same frame, the HUD apart and clear of the notch, every
// roll of the first and a late level out from under the HUD's buttons.
TEST_P(ScreenShapeTest, TheFrameFollowsTheRuleAndTheHudIsWholeApartSafeAndClearOfTheRolls) {
  const Shape shape = GetParam();
  const ScreenInsets notch{shape.topInset, 0, 0, 0};
  for (const int level : {0, 15}) {
    testing::ProofSession session(GameContent().string(), dir / std::to_string(level), level, shape.width,
                                  shape.height, notch);
    ASSERT_TRUE(session.Booted());
    ASSERT_TRUE(session.StepUntil(&testing::ProofSession::AllRollsBuilt, 60 * 30));
    for (int i = 0; i < 60; ++i) session.Frame();  // the camera's glide to the play framing
    const app::FrameChoice expected = app::ChooseFrame(shape.width, shape.height, kLayoutHeight, notch);
    const ScreenState& screen = session.GetEngine().Screen();
    EXPECT_EQ(screen.width, expected.width);
    EXPECT_EQ(screen.height, expected.height);
    EXPECT_EQ(screen.safeArea, expected.safeArea);
    const std::string where = Name(shape) + " level " + std::to_string(level);
    ExpectHudWholeApartAndSafe(session.GetEngine(), where);
    const float clearance = testing::HudClearance(session.GetEngine());
    std::printf("%s: HUD clearance %.0f px\n", where.c_str(), clearance);
    EXPECT_GE(clearance, 1) << where << ": a roll lies under a HUD button";
  }
}

// Every level completes by autoplay's finger taps at this size (the headless frontend itself).
TEST_P(ScreenShapeTest, EveryLevelIsSolvedByFingerTaps) {
  const Shape shape = GetParam();
  const int levels = static_cast<int>(testing::LevelTemplatePaths(GameContent()).size());
  const std::string safeArea = shape.topInset > 0 ? " --safe-area 47,0,0,0" : "";
  const testing::GameRun run =
      testing::RunGame("--headless --autoplay --levels " + std::to_string(levels) + " --window " +
                           std::to_string(shape.width) + "x" + std::to_string(shape.height) + safeArea +
                           " --data-dir " + (dir / "data").string(),
                       "2>/dev/null");
  EXPECT_EQ(run.status, 0);
  int complete = 0;
  for (const std::string& line : run.lines) {
    if (line.rfind("autoplay level", 0) != 0) continue;
    EXPECT_NE(line.find(": complete after"), std::string::npos) << Name(shape) << ": " << line;
    ++complete;
  }
  EXPECT_EQ(complete, levels) << Name(shape);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenShapeTest, ::testing::ValuesIn(AllShapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return Name(info.param); });

// A phone turned to landscape and back during play: the same level goes on in the new frame, the rolls opened stay
// open, the HUD stays apart, and the level still completes.
TEST(TurnedScreen, KeepsTheLevelAndItsRollsAndCompletes) {
  const fs::path dir = testing::UniqueTempDir("rulo-turned-screen");
  testing::ProofSession session(GameContent().string(), dir, 5, 1170, 2532, {47, 0, 0, 0});
  ASSERT_TRUE(session.Booted());
  app::Autoplay autoplay(app::AutoplayPlan{});
  const auto openRolls = [] {
    int open = 0;
    if (const RuloControl* control = testing::ProofSession::Control())
      for (const Handle<Rulo>& roll : control->AllRulo) open += roll && roll->IsOpen;
    return open;
  };
  const auto currentLevel = [] { return M_Level::I()->CurrentLevel.Get(); };
  std::string result;
  const auto play = [&](auto until) {
    return session.StepUntil(
        [&] {
          autoplay.BeforeFrame(session.GetEngine());
          for (std::string& line : autoplay.TakeLines()) result = std::move(line);
          return until() || autoplay.Finished();
        },
        60 * 60);
  };
  ASSERT_TRUE(play([&] { return openRolls() >= 1; }));
  const Level* level = currentLevel();
  const int opened = openRolls();
  // Turned: the frame of the new shape, from the next frame on.
  for (const auto& [w, h] : {std::pair{2532, 1170}, std::pair{1170, 2532}}) {
    session.Resize(w, h);
    for (int i = 0; i < 30; ++i) session.Frame();
    const std::string where = std::to_string(w) + "x" + std::to_string(h);
    EXPECT_EQ(session.GetEngine().Screen().width, app::ChooseFrame(w, h, kLayoutHeight).width) << where;
    EXPECT_EQ(currentLevel(), level) << where << ": the level was built again";
    EXPECT_GE(openRolls(), opened) << where << ": an opened roll closed";
    ExpectHudWholeApartAndSafe(session.GetEngine(), where);
    ASSERT_TRUE(play([&] { return openRolls() > opened + 1; }) || autoplay.Finished());
  }
  play([] { return false; });
  EXPECT_EQ(result.find("not complete"), std::string::npos) << result;
  EXPECT_NE(result.find("complete after"), std::string::npos) << result;
  fs::remove_all(dir);
}

// A window of each size shows no black rows or columns: portrait ones are filled to the edges, landscape ones show
// the level's own stage beside the portrait frame.
class WindowShapeTest : public ::testing::TestWithParam<Shape> {
 protected:
  ~WindowShapeTest() override { fs::remove_all(dir); }
  fs::path dir = testing::UniqueTempDir("rulo-window-shape");
};

// The share of a row's (or column's) pixels that are black or nearly: 1 on a bar.
double DarkShare(const app::Image& image, bool row, int index) {
  const int length = row ? image.width : image.height;
  int dark = 0;
  for (int i = 0; i < length; ++i) {
    const Color c = row ? image.Pixel(i, index) : image.Pixel(index, i);
    dark += std::max({c.r, c.g, c.b}) < 0.08f;
  }
  return static_cast<double>(dark) / length;
}

TEST_P(WindowShapeTest, NoBlackRowsOrColumns) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
  const Shape shape = GetParam();
  const fs::path shot = dir / "shot.png";
  const std::string safeArea = shape.topInset > 0 ? " --safe-area 47,0,0,0" : "";
  const testing::GameRun run = testing::RunGame("--window " + std::to_string(shape.width) + "x" +
                                                std::to_string(shape.height) + safeArea + " --data-dir " +
                                                (dir / "data").string() + " --screenshot " + shot.string() + " --at 3");
  ASSERT_EQ(run.status, 0);
  std::string error;
  const std::optional<app::Image> image = app::ReadPng(shot.string(), error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->width, shape.width);
  ASSERT_EQ(image->height, shape.height);
  double darkestRow = 0, darkestColumn = 0;
  for (int y = 0; y < image->height; ++y) darkestRow = std::max(darkestRow, DarkShare(*image, true, y));
  for (int x = 0; x < image->width; ++x) darkestColumn = std::max(darkestColumn, DarkShare(*image, false, x));
  EXPECT_LT(darkestRow, 0.5) << Name(shape);
  EXPECT_LT(darkestColumn, 0.5) << Name(shape);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowShapeTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return Name(info.param); });

}  // namespace
}  // namespace rulo
