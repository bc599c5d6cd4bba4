#include "app/shared/letterbox.h"

#include <gtest/gtest.h>

namespace rulo::app {
namespace {

struct LetterboxCase {
  int windowW, windowH, renderW, renderH;
  PresentRect expected;
};

TEST(Letterbox, ScalesToFitCentredWithAspectKept) {
  const LetterboxCase cases[] = {
      {540, 960, 540, 960, {0, 0, 540, 960}},       // same size: the whole window
      {1080, 1920, 720, 1280, {0, 0, 1080, 1920}},  // same aspect, scaled up
      {1000, 960, 540, 960, {230, 0, 540, 960}},    // wider window: bars left and right
      {540, 1200, 540, 960, {0, 120, 540, 960}},    // taller window: bars above and below
      {0, 960, 540, 960, {0, 0, 0, 0}},             // a minimised window shows nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(Letterbox(c.windowW, c.windowH, c.renderW, c.renderH), c.expected)
        << c.windowW << "x" << c.windowH << " showing " << c.renderW << "x" << c.renderH;
}

TEST(Letterbox, WindowPointsMapOntoTheRenderedPicture) {
  // 1000x960 window showing 540x960: the picture starts 230 px in.
  EXPECT_EQ(WindowToRender({230, 0}, 1000, 960, 540, 960), Vec2(0, 0));
  EXPECT_EQ(WindowToRender({500, 480}, 1000, 960, 540, 960), Vec2(270, 480));
  // A point on a bar lands on the picture's edge rather than outside the screen.
  EXPECT_EQ(WindowToRender({10, 480}, 1000, 960, 540, 960), Vec2(0, 480));
  // 1080x1920 window over a 720x1280 render: scale 2/3.
  EXPECT_EQ(WindowToRender({540, 960}, 1080, 1920, 720, 1280), Vec2(360, 640));
}

TEST(GameFrame, FillsPortraitWindowsAndKeepsThePortraitFrameInLandscapeOnes) {
  const struct {
    int windowW, windowH;
    PresentRect expected;
  } cases[] = {
      {540, 960, {0, 0, 540, 960}},       // the reference aspect: the whole window
      {540, 1170, {0, 0, 540, 1170}},     // a taller phone: the whole window
      {600, 960, {0, 0, 600, 960}},       // a little wider than 9:16, still portrait: the whole window
      {1536, 2048, {0, 0, 1536, 2048}},   // a 3:4 tablet: the whole window
      {1000, 1000, {0, 0, 1000, 1000}},   // square: the whole window
      {1280, 720, {437, 0, 405, 720}},    // a landscape desktop window: 9:16 as tall as the window, centred
      {1920, 1080, {656, 0, 608, 1080}},  // a turned phone or a full-screen browser
      {0, 720, {0, 0, 0, 0}},             // a minimised window shows nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(GameFrame(c.windowW, c.windowH), c.expected) << c.windowW << "x" << c.windowH;
}

// The sizes players bring, with the game's 1280-pixel reference layout: portrait ones keep their own shape at
// most as tall as the layout and fill the window; landscape ones keep the 9:16 frame in the middle.
TEST(ChooseFrame, KeepsTheScreensShapeNoTallerThanTheLayout) {
  const struct {
    int drawableW, drawableH;
    FrameChoice expected;
  } cases[] = {
      {540, 960, {540, 960, {0, 0, 540, 960}, {}}},
      {1170, 2532, {591, 1280, {0, 0, 1170, 2532}, {}}},
      {1080, 2400, {576, 1280, {0, 0, 1080, 2400}, {}}},
      {720, 1600, {576, 1280, {0, 0, 720, 1600}, {}}},
      {1536, 2048, {960, 1280, {0, 0, 1536, 2048}, {}}},
      {640, 1136, {640, 1136, {0, 0, 640, 1136}, {}}},
      {720, 1280, {720, 1280, {0, 0, 720, 1280}, {}}},  // exactly as tall as the layout: its own size
      {2532, 1170, {658, 1170, {937, 0, 658, 1170}, {}}},
      {1280, 720, {405, 720, {437, 0, 405, 720}, {}}},
      {2560, 1440, {720, 1280, {875, 0, 810, 1440}, {}}},  // landscape taller than the layout
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseFrame(c.drawableW, c.drawableH, 1280), c.expected) << c.drawableW << "x" << c.drawableH;
  // No layout limit yet (before the boot scene's first frame): the present rectangle's own size.
  EXPECT_EQ(ChooseFrame(1170, 2532, 0), (FrameChoice{1170, 2532, {0, 0, 1170, 2532}, {}}));
}

TEST(ChooseFrame, CarriesTheSafeAreaIntoTheFrameAtItsScale) {
  // A 47-pixel notch at the top of a 1170 x 2532 phone: 23.76 of the 1280-pixel frame's rows.
  const FrameChoice phone = ChooseFrame(1170, 2532, 1280, {47, 0, 30, 0});
  EXPECT_NEAR(phone.safeArea.top, 47.0 * 1280 / 2532, 1e-3);
  EXPECT_NEAR(phone.safeArea.bottom, 30.0 * 1280 / 2532, 1e-3);
  EXPECT_EQ(phone.safeArea.left, 0);
  // Turned, the notch is on the left, in the margin beside the portrait frame: nothing reaches the frame.
  const FrameChoice turned = ChooseFrame(2532, 1170, 1280, {0, 0, 0, 47});
  EXPECT_EQ(turned.safeArea, ScreenInsets{});
  // A notch wider than the margin reaches into the frame by the rest.
  const FrameChoice narrow = ChooseFrame(1280, 720, 1280, {0, 0, 0, 450});
  EXPECT_NEAR(narrow.safeArea.left, 13, 1e-3);
}

TEST(ChooseFrame, DrawablePointsLandOnTheFramePixelDrawnThere) {
  const FrameChoice phone = ChooseFrame(1170, 2532, 1280);
  EXPECT_EQ(DrawableToFrame({0, 0}, phone), Vec2(0, 0));
  EXPECT_EQ(DrawableToFrame({1170, 2532}, phone), Vec2(591, 1280));
  const Vec2 middle = DrawableToFrame({585, 1266}, phone);
  EXPECT_NEAR(middle.x, 295.5f, 1e-3);
  EXPECT_NEAR(middle.y, 640, 1e-3);
  // Landscape: the margins clamp to the frame's edge.
  const FrameChoice desk = ChooseFrame(1280, 720, 1280);
  EXPECT_EQ(DrawableToFrame({437, 360}, desk), Vec2(0, 360));
  EXPECT_EQ(DrawableToFrame({10, 360}, desk), Vec2(0, 360));
  EXPECT_EQ(DrawableToFrame({1270, 360}, desk), Vec2(405, 360));
}

TEST(FollowDrawable, GivesTheScreenTheFrameAndKeepsTheLastOneForAMinimisedWindow) {
  ScreenState screen;
  screen.LimitToLayoutHeight(1280);
  FollowDrawable(screen, 1170, 2532, {47, 0, 0, 0});
  EXPECT_EQ(screen.width, 591);
  EXPECT_EQ(screen.height, 1280);
  EXPECT_GT(screen.safeArea.top, 23);
  // Turned to landscape: chosen again.
  FollowDrawable(screen, 2532, 1170, {});
  EXPECT_EQ(screen.width, 658);
  EXPECT_EQ(screen.height, 1170);
  EXPECT_EQ(screen.safeArea, ScreenInsets{});
  FollowDrawable(screen, 0, 0, {});
  EXPECT_EQ(screen.width, 658);
  EXPECT_EQ(screen.layoutHeight, 1280);
}

}  // namespace
}  // namespace rulo::app
