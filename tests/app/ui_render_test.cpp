// The UI as the window draws it, above the 3D scene: images with their fill, labels' glyphs from the
// atlas, draw order, alpha, at several window sizes. Rendered offscreen and judged by pixel statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/gl/gl_renderer.h"
#include "app/desktop/sdl_gl_window.h"
#include "support/gl_suite.h"
#include "platform/base/log.h"
#include "platform/render/render.h"
#include "platform/data/resources.h"
#include "platform/ui/ui.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace rulo::app {
namespace {

class UiRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string error = testing::OpenGlSuite("ui render test", window_, renderer_);
    ASSERT_NE(renderer_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    testing::CloseGlSuite(window_, renderer_);
  }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << "no OpenGL context";
    engine_.Service<Content>().SetRoot(std::string(RULO_SOURCE_DIR) + "/content");
    engine_.Screen().width = 540;
    engine_.Screen().height = 960;
    GameObject* camera = engine_.CreateObject("Camera");
    camera->SetPosition({0, 0, 10});
    camera->AddComponent<Camera>()->clearColor = {0, 0, 0, 1};
    canvas_ = engine_.CreateObject("Canvas");
    canvas_->AddComponent<CanvasScalar>();
    canvas_->AddComponent<UiCanvas>();
  }

  // A centred node, reference pixels from the layer's centre.
  GameObject* Node(GameObject* parent, const std::string& name, Vec2 position, Vec2 size) {
    GameObject* object = engine_.CreateObject(name, parent);
    UiRect* rect = object->AddComponent<UiRect>();
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return object;
  }
  UiImage* Image(GameObject* parent, const std::string& name, Vec2 position, Vec2 size, Color color) {
    UiImage* image = Node(parent, name, position, size)->AddComponent<UiImage>();
    image->color = color;
    return image;
  }

  rulo::app::Image Render(int width, int height) { return renderer_->RenderToImage(engine_, width, height); }

  static SdlGlWindow* window_;
  static GlRenderer* renderer_;
  Engine engine_;
  GameObject* canvas_ = nullptr;
};
SdlGlWindow* UiRenderTest::window_ = nullptr;
GlRenderer* UiRenderTest::renderer_ = nullptr;

TEST_F(UiRenderTest, AnImageShowsItsFillAtEveryWindowSize) {
  UiImage* bar = Image(canvas_, "Bar", {0, 0}, {400, 200}, {1, 0, 0, 1});
  bar->type = UiImageType::Filled;
  bar->SetFillAmount(0.5f);
  struct Size {
    int w, h;
  };
  for (Size s : {Size{540, 960}, Size{1080, 1920}, Size{540, 960}}) {
    const rulo::app::Image image = Render(s.w, s.h);
    const int cx = s.w / 2, cy = s.h / 2;
    const float k = s.w / 720.0f;
    const int quarter = static_cast<int>(100 * k), half = static_cast<int>(100 * k);
    // The left half of the bar is red, the right half is the clear colour behind it.
    const Color filled = image.Mean(cx - 2 * quarter + 4, cy - half / 2, quarter * 2 - 8, half);
    const Color empty = image.Mean(cx + 4, cy - half / 2, quarter * 2 - 8, half);
    EXPECT_GT(filled.r, 0.95f) << s.w;
    EXPECT_LT(filled.g, 0.05f) << s.w;
    EXPECT_LT(empty.r, 0.05f) << s.w;
    // Nothing outside it.
    EXPECT_LT(image.Mean(0, 0, s.w, cy - half - 4).r, 0.01f) << s.w;
  }
}

TEST_F(UiRenderTest, ALabelShowsItsGlyphs) {
  UiLabel* label = Node(canvas_, "Label", {0, 300}, {600, 160})->AddComponent<UiLabel>();
  label->SetText("HELLO");
  label->fontSize = 110;
  label->color = {1, 1, 1, 1};
  const rulo::app::Image image = Render(540, 960);
  // The label's box (450 x 120 pixels, centred 225 above the middle): glyphs cover part of it, with
  // solid strokes and dark counters and gaps.
  const int x0 = 45, y0 = 480 + 225 - 60;
  int bright = 0, dark = 0;
  for (int y = y0; y < y0 + 120; ++y)
    for (int x = x0; x < x0 + 450; ++x) {
      const float v = image.Pixel(x, y).r;
      bright += v > 0.9f;
      dark += v < 0.1f;
    }
  EXPECT_GT(bright, 450 * 120 / 20);
  EXPECT_GT(dark, 450 * 120 / 3);
  // Nothing above or below it, and the text is white, not tinted.
  EXPECT_LT(image.Mean(0, 0, 540, y0 - 10).r, 0.01f);
  EXPECT_LT(image.Mean(0, y0 + 130, 540, 960 - y0 - 130).r, 0.01f);
  const Color mean = image.Mean(x0, y0, 450, 120);
  EXPECT_NEAR(mean.r, mean.b, 0.01f);
  // The atlas goes up once for these glyphs; frames with the same text upload nothing.
  const auto uploads = renderer_->Ui().AtlasUploads();
  Render(540, 960);
  EXPECT_EQ(renderer_->Ui().AtlasUploads(), uploads);
  label->SetText("WORLD");
  Render(540, 960);
  EXPECT_EQ(renderer_->Ui().AtlasUploads(), uploads + 1);
}

TEST_F(UiRenderTest, LaterSiblingsAndHigherLayersDrawOnTop) {
  UiImage* green = Image(canvas_, "Green", {-50, 0}, {300, 300}, {0, 1, 0, 1});
  Image(canvas_, "Blue", {50, 0}, {300, 300}, {0, 0, 1, 1});
  auto overlap = [&] { return Render(540, 960).Mean(270 - 20, 480 - 20, 40, 40); };
  Color c = overlap();
  EXPECT_GT(c.b, 0.95f);
  EXPECT_LT(c.g, 0.05f);
  // The green one's own layer with a higher draw order brings it in front.
  UiCanvas* own = green->Object().AddComponent<UiCanvas>();
  own->overrideSorting = true;
  own->sortingOrder = 1;
  c = overlap();
  EXPECT_GT(c.g, 0.95f);
  EXPECT_LT(c.b, 0.05f);
}

TEST_F(UiRenderTest, GroupsAndColoursBlendOverTheScene) {
  GameObject* group = Node(canvas_, "Group", {0, 0}, {720, 1280});
  group->AddComponent<UiGroup>()->alpha = 0.5f;
  Image(group, "White", {0, 0}, {400, 400}, {1, 1, 1, 1});
  Image(canvas_, "HalfRed", {0, -500}, {400, 100}, {1, 0, 0, 0.25f});
  const rulo::app::Image image = Render(540, 960);
  EXPECT_NEAR(image.Mean(220, 430, 100, 100).g, 0.5f, 0.03f);
  EXPECT_NEAR(image.Mean(220, 480 - 375 - 20, 100, 40).r, 0.25f, 0.03f);
  // A hidden group draws nothing.
  group->SetActive(false);
  EXPECT_LT(Render(540, 960).Mean(220, 430, 100, 100).g, 0.01f);
}

TEST_F(UiRenderTest, ANineSlicePanelKeepsItsCornersRound) {
  UiImage* panel = Image(canvas_, "Panel", {0, 0}, {600, 400}, {1, 1, 1, 1});
  panel->sprite.texture = engine_.Service<Content>().Load<Texture>("ui/panel.png");
  panel->type = UiImageType::Sliced;
  panel->border = {24, 24, 24, 24};
  const rulo::app::Image image = Render(540, 960);
  // 450 x 300 pixels from (45, 330): the very corner pixel is outside the rounding, the edge's middle is in.
  EXPECT_LT(image.Pixel(46, 331).r, 0.2f);
  EXPECT_GT(image.Pixel(46, 480).r, 0.9f);
  EXPECT_GT(image.Pixel(270, 331).r, 0.9f);
  EXPECT_GT(image.Mean(100, 400, 340, 160).r, 0.99f);
}

}  // namespace
}  // namespace rulo::app
