// The overdraw view: how many times each pixel is written, counted by drawing the frame again, and the heat
// map the window writes for it. Also what the counting shows the renderer saves: nearer opaque geometry
// first, faded sprites skipped, and pixels a later camera covers left to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/gl/gl_renderer.h"
#include "app/gl/overdraw_heat_map.h"
#include "app/shared/screenshot.h"
#include "platform/render/render.h"
#include "platform/render/render_fields.h"
#include "support/gl_suite.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

// The window system's message bus keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace rulo::app {
namespace {

namespace fs = std::filesystem;

constexpr int kSize = 200;

std::shared_ptr<Texture> White() {
  auto texture = std::make_shared<Texture>();
  texture->width = texture->height = 1;
  texture->rgba = {255, 255, 255, 255};
  return texture;
}

// The write count of the pixel at the middle of a box (the count is the red channel).
int WritesAt(const Image& counts, int x, int y) { return static_cast<int>(counts.Pixel(x, y).r * 255.0f + 0.5f); }

class OverdrawRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string error = testing::OpenGlSuite("overdraw test", window_, renderer_);
    ASSERT_NE(renderer_, nullptr) << error;
  }
  static void TearDownTestSuite() { testing::CloseGlSuite(window_, renderer_); }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << "no OpenGL context";
    engine_.Screen().width = kSize;
    engine_.Screen().height = kSize;
  }

  // Looks down -Z from 10 units up; with the default 60 degree view a unit is about 17 px here.
  Camera* AddCamera(float depth, std::uint32_t mask, Color clear = {0, 0, 1, 1}) {
    Camera* camera = engine_.CreateObject("Camera")->AddComponent<Camera>();
    camera->Object().SetPosition({0, 0, 10});
    camera->depth = depth;
    camera->cullingMask = mask;
    camera->clearColor = clear;
    return camera;
  }
  // An unlit opaque square `size` units wide, its centre at `position`, on `layer`.
  void AddSquare(Vec3 position, float size, Color color, int layer = 0) {
    AddPrimitive("quad", position, {size, size, 1}, color, false)->SetLayer(layer);
  }
  GameObject* AddPrimitive(const char* mesh, Vec3 position, Vec3 scale, Color color, bool doubleSided) {
    GameObject* object = engine_.CreateObject(mesh);
    object->SetPosition(position);
    object->SetLocalScale(scale);
    object->AddComponent<MeshFilter>()->mesh = data::PrimitiveMesh(mesh);
    auto material = std::make_shared<Material>();
    material->color = color;
    material->lit = false;
    material->doubleSided = doubleSided;
    object->AddComponent<MeshRenderer>()->materials = {material};
    return object;
  }
  // A blended sprite two units wide.
  void AddSprite(Vec3 position, Color tint) {
    SpriteRenderer* sprite = engine_.CreateObject("Sprite")->AddComponent<SpriteRenderer>();
    sprite->Object().SetPosition(position);
    sprite->sprite.texture = White();
    sprite->sprite.pixelsPerUnit = 0.5f;
    sprite->color = tint;
  }

  static SdlGlWindow* window_;
  static GlRenderer* renderer_;
  Engine engine_;
};
SdlGlWindow* OverdrawRenderTest::window_ = nullptr;
GlRenderer* OverdrawRenderTest::renderer_ = nullptr;

// Pixels: the centre is (100, 100); one unit is about 17 px.
TEST_F(OverdrawRenderTest, CountsEveryWriteOfTheFrameAndNoneOfWhatIsSkipped) {
  AddCamera(0, ~0u);
  // Opaque: the far square comes first in the scene, the near one hides its middle; drawn nearest first,
  // the far square's hidden pixels fail the depth test and are never written.
  AddSquare({-2, 2, -1}, 3, {1, 0, 0, 1});
  AddSquare({-2, 2, 0}, 1.5f, {0, 1, 0, 1});
  // Blended: two half-transparent sprites overlap, both written where they do.
  AddSprite({1.5f, -2, 0}, {1, 1, 1, 0.5f});
  AddSprite({2.5f, -2, 0.1f}, {1, 1, 1, 0.5f});
  // Faded out: blending it would change nothing, so it is not drawn.
  AddSprite({-2, -2, 0}, {1, 1, 1, 0});

  const Image counts = renderer_->RenderOverdraw(engine_);
  ASSERT_EQ(counts.width, kSize);
  ASSERT_EQ(counts.height, kSize);
  struct Case {
    const char* where;
    int x, y, writes;
  };
  const Case cases[] = {
      {"cleared only", 100, 185, 0},
      {"far square alone", 100 - 14, 100 + 34, 1},
      {"near square over the far one", 100 - 34, 100 + 34, 1},
      {"one sprite", 100 + 17, 100 - 34, 1},
      {"two sprites", 100 + 34, 100 - 34, 2},
      {"the faded sprite", 100 - 34, 100 - 34, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WritesAt(counts, c.x, c.y), c.writes) << c.where;
}

TEST_F(OverdrawRenderTest, WhatSurroundsTheEyeIsDrawnAfterEvenALargerPlaneInFrontOfIt) {
  AddCamera(0, ~0u);
  // A box around the camera, seen from inside, and a plane between the eye and the box's far wall that
  // reaches farther than the box: the box goes last and fails the depth test behind the plane.
  AddPrimitive("cube", {0, 0, 10}, {20, 20, 20}, {1, 0, 0, 1}, true);
  AddPrimitive("quad", {0, 0, 5}, {60, 60, 1}, {0, 1, 0, 1}, false);
  const Image counts = renderer_->RenderOverdraw(engine_);
  EXPECT_EQ(WritesAt(counts, 100, 100), 1);
  EXPECT_EQ(WritesAt(counts, 10, 190), 1);
  const Image picture = renderer_->RenderToImage(engine_, kSize, kSize);
  EXPECT_GT(picture.Mean(90, 90, 20, 20).g, 0.95f) << "the plane in front";
}

TEST_F(OverdrawRenderTest, ALaterCamerasOpaqueCoverIsNotShadedByTheCamerasBefore) {
  // The first camera draws a large red square; the later one a small green one over its middle and a
  // half-transparent white sprite beside it, which must still blend over the first camera's red.
  AddCamera(0, ~(1u << 9));
  AddCamera(1, 1u << 9);
  AddSquare({0, 0, 0}, 8, {1, 0, 0, 1});
  AddSquare({0, 0, 0}, 2, {0, 1, 0, 1}, 9);
  SpriteRenderer* veil = engine_.CreateObject("Veil")->AddComponent<SpriteRenderer>();
  veil->Object().SetPosition({2.5f, 0, 0});
  veil->Object().SetLayer(9);
  veil->sprite.texture = White();
  veil->sprite.pixelsPerUnit = 1;
  veil->color = {1, 1, 1, 0.5f};

  const Image counts = renderer_->RenderOverdraw(engine_);
  EXPECT_EQ(WritesAt(counts, 100, 100), 1) << "under the later camera's square: its write alone";
  EXPECT_EQ(WritesAt(counts, 100 + 43, 100), 2) << "the first camera's square and the sprite over it";
  EXPECT_EQ(WritesAt(counts, 100 - 43, 100), 1) << "the first camera's square alone";

  const Image picture = renderer_->RenderToImage(engine_, kSize, kSize);
  const Color middle = picture.Mean(95, 95, 10, 10), veiled = picture.Mean(138, 95, 10, 10);
  const Color red = picture.Mean(52, 95, 10, 10), sky = picture.Mean(5, 5, 10, 10);
  EXPECT_LT(middle.r, 0.05f);
  EXPECT_GT(middle.g, 0.95f);
  EXPECT_NEAR(veiled.r, 1.0f, 0.03f);
  EXPECT_NEAR(veiled.g, 0.5f, 0.03f);
  EXPECT_GT(red.r, 0.95f);
  EXPECT_LT(red.g, 0.05f);
  EXPECT_GT(sky.b, 0.95f) << "the first camera's clear colour";
}

TEST_F(OverdrawRenderTest, CountingLeavesTheRunsRenderCountsAsTheyWere) {
  AddCamera(0, ~0u);
  AddSquare({0, 0, 0}, 2, {1, 0, 0, 1});
  renderer_->Render(engine_, kSize, kSize);
  const RenderCounts before = renderer_->Counts();
  ASSERT_FALSE(renderer_->RenderOverdraw(engine_).rgba.empty());
  const RenderCounts after = renderer_->Counts();
  EXPECT_EQ(after.drawCalls, before.drawCalls);
  EXPECT_EQ(after.programBinds, before.programBinds);
  EXPECT_EQ(after.uiBytes, before.uiBytes);
}

TEST(OverdrawHeatMapTest, EachCountGetsItsBucketsColourAndTheLegendLiesBelow) {
  Image counts{7, 30, std::vector<std::uint8_t>(7 * 30 * 4, 0)};
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 30; ++y) counts.rgba[(static_cast<std::size_t>(y) * 7 + static_cast<std::size_t>(x)) * 4] = static_cast<std::uint8_t>(x == 6 ? 200 : x);
  const Image map = OverdrawHeatMap(counts);
  ASSERT_EQ(map.width, 7);
  const int band = map.height - counts.height;
  ASSERT_GT(band, 0);
  for (int writes = 0; writes < kOverdrawBuckets; ++writes) {
    const Color shown = map.Pixel(writes, band + 10), expected = OverdrawColor(writes);
    EXPECT_NEAR(shown.r, expected.r, 1e-3f) << writes;
    EXPECT_NEAR(shown.g, expected.g, 1e-3f) << writes;
    EXPECT_NEAR(shown.b, expected.b, 1e-3f) << writes;
  }
  // 200 writes is in the last bucket, with 6.
  const Color hot = OverdrawColor(200), six = OverdrawColor(6);
  EXPECT_EQ(hot.r, six.r);
  EXPECT_EQ(hot.g, six.g);

  const OverdrawSummary summary = SummarizeOverdraw(counts);
  EXPECT_NEAR(summary.meanWrites, (0 + 1 + 2 + 3 + 4 + 5 + 200) / 7.0, 1e-9);
  for (double share : summary.share) EXPECT_NEAR(share, 1 / 7.0, 1e-9);
  EXPECT_EQ(DescribeOverdraw(summary).rfind("30.71 writes a pixel; 0: 14.3%", 0), 0u) << DescribeOverdraw(summary);
}

// Through the game binary in a window: a scene whose writes per pixel are known, the UI and a second camera
// among them, and the heat map's colours read back from the file.
class OverdrawWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "content/scenes");
    fs::create_directories(dir_ / "content/pictures");
    fs::create_directories(dir_ / "content/materials");
    Image red{2, 2, std::vector<std::uint8_t>(16, 0)};
    for (std::size_t i = 0; i < 16; i += 4) red.rgba[i] = red.rgba[i + 3] = 255;
    std::string error;
    ASSERT_TRUE(WritePng((dir_ / "content/pictures/red.png").string(), red, error)) << error;
    Write("content/scenes.json", R"({"scenes": ["scenes/boot.json"]})");
    Write("content/layers.json", R"({"9": "Front"})");
    Write("content/materials/green.json", R"({"color": [0, 1, 0, 1], "lit": false})");
    // 270x480 window, 60 degrees from 10 units: about 41.6 px a unit, the centre at (135, 240).
    // Sprites A (x -1.5..0.5) and B (-0.5..1.5) at y 1..3 overlap in the middle; sprite C (4 units) at
    // y -4..0 lies partly under the front camera's green quad (x -1..1, y -3..-1); a UI image 112 px wide in
    // the middle of the screen.
    Write("content/scenes/boot.json", R"({"objects": [
      {"name": "Camera", "transform": {"position": [0, 0, 10]},
       "components": [{"type": "Camera", "clearColor": "#0000ff", "cullingMask": 4294966783}]},
      {"name": "FrontCamera", "transform": {"position": [0, 0, 10]},
       "components": [{"type": "Camera", "depth": 1, "cullingMask": 512}]},
      {"name": "A", "transform": {"position": [-0.5, 2, 0]},
       "components": [{"type": "SpriteRenderer", "sprite": {"texture": {"asset": "pictures/red.png"}, "pixelsPerUnit": 1}}]},
      {"name": "B", "transform": {"position": [0.5, 2, 0.1]},
       "components": [{"type": "SpriteRenderer", "sprite": {"texture": {"asset": "pictures/red.png"}, "pixelsPerUnit": 1}}]},
      {"name": "C", "transform": {"position": [0, -2, 0]},
       "components": [{"type": "SpriteRenderer", "sprite": {"texture": {"asset": "pictures/red.png"}, "pixelsPerUnit": 0.5}}]},
      {"name": "Quad", "layer": "Front", "transform": {"position": [0, -2, 0], "scale": [2, 2, 1]},
       "components": [{"type": "MeshFilter", "mesh": "quad"},
                      {"type": "MeshRenderer", "materials": [{"asset": "materials/green.json"}]}]},
      {"name": "Canvas", "components": [{"type": "UiCanvas"}, {"type": "CanvasScalar", "referenceResolution": [720, 1280]}],
       "children": [{"name": "Panel", "components": [{"type": "UiRect", "sizeDelta": [300, 300]}, {"type": "UiImage"}]}]}]})");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& path, const std::string& text) { std::ofstream(dir_ / path) << text; }
  testing::GameRun Run(const std::string& args) {
    return testing::RunGame("--content " + (dir_ / "content").string() + " --data-dir " + (dir_ / "data").string() +
                            " --window 270x480 " + args);
  }
  static std::string Joined(const testing::GameRun& run) {
    std::string text;
    for (const std::string& line : run.lines) text += line + "\n";
    return text;
  }

  fs::path dir_ = testing::UniqueTempDir("rulo-overdraw");
};

TEST_F(OverdrawWindowTest, TheHeatMapShowsEachPixelsWritesWithTheScreenshotOfTheSameFrame) {
  const fs::path heat = dir_ / "heat.png", shot = dir_ / "shot.png";
  const testing::GameRun run = Run("--overdraw " + heat.string() + " --screenshot " + shot.string() + " --at 0.5");
  ASSERT_EQ(run.status, 0) << Joined(run);
  EXPECT_NE(Joined(run).find("[info] overdraw " + heat.string() + ": "), std::string::npos) << Joined(run);

  std::string error;
  const std::optional<Image> map = ReadPng(heat.string(), error);
  ASSERT_TRUE(map) << error;
  ASSERT_EQ(map->width, 270);
  ASSERT_GT(map->height, 480) << "the legend lies under the picture";
  const int band = map->height - 480;
  struct Case {
    const char* where;
    int x, yFromTop, writes;
  };
  const Case cases[] = {
      {"the clear colour alone", 135, 450, 0},
      {"sprite A", 85, 140, 1},
      {"sprites A and B", 135, 140, 2},
      {"sprite B", 185, 140, 1},
      {"the UI over the clear colour", 135, 215, 1},
      {"sprite C", 65, 330, 1},
      {"the front camera's quad: sprite C under it not drawn", 135, 330, 1},
  };
  for (const Case& c : cases) {
    // Rows of an image run bottom-up, the legend band at the bottom.
    const Color shown = map->Pixel(c.x, band + 479 - c.yFromTop), expected = OverdrawColor(c.writes);
    EXPECT_NEAR(shown.r, expected.r, 0.01f) << c.where;
    EXPECT_NEAR(shown.g, expected.g, 0.01f) << c.where;
    EXPECT_NEAR(shown.b, expected.b, 0.01f) << c.where;
  }

  const std::optional<Image> picture = ReadPng(shot.string(), error);
  ASSERT_TRUE(picture) << error;
  const Color quad = picture->Mean(130, 479 - 335, 10, 10), sprite = picture->Mean(60, 479 - 335, 10, 10);
  EXPECT_GT(quad.g, 0.95f) << "the front camera's quad";
  EXPECT_LT(quad.r, 0.05f);
  EXPECT_GT(sprite.r, 0.95f) << "sprite C beside it";
}

TEST_F(OverdrawWindowTest, AFileThatCannotBeWrittenEndsTheRunWithStatus3) {
  const std::string folder = dir_.string();
  const testing::GameRun run = Run("--overdraw " + folder + " --at 0.2");
  EXPECT_EQ(run.status, 3) << Joined(run);
  EXPECT_NE(Joined(run).find(folder + ": cannot write the screenshot"), std::string::npos) << Joined(run);
}

}  // namespace
}  // namespace rulo::app
