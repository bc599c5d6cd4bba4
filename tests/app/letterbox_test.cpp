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

TEST(GameFrame, KeepsThePortraitFrameInWideWindows) {
  const struct {
    int windowW, windowH;
    PresentRect expected;
  } cases[] = {
      {540, 960, {0, 0, 540, 960}},      // the reference aspect: the whole window
      {540, 1170, {0, 0, 540, 1170}},    // a taller phone: the whole window
      {1280, 720, {437, 0, 405, 720}},   // a landscape desktop window: 9:16 as tall as the window, centred
      {1920, 1080, {656, 0, 608, 1080}}, // a turned phone or a full-screen browser
      {600, 960, {30, 0, 540, 960}},     // a little wider than 9:16
      {0, 720, {0, 0, 0, 0}},            // a minimised window shows nothing
  };
  for (const auto& c : cases)
    EXPECT_EQ(GameFrame(c.windowW, c.windowH), c.expected) << c.windowW << "x" << c.windowH;
  // The frame and the letterbox of a picture rendered at its size agree, so pointers land where drawn.
  const PresentRect frame = GameFrame(1280, 720);
  EXPECT_EQ(Letterbox(1280, 720, frame.width, frame.height), frame);
}

}  // namespace
}  // namespace rulo::app
