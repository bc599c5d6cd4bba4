// The OpenGL renderer judged by what it draws: small scenes built in code, rendered offscreen and
// measured by the mean colour of known boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/gl/gl_renderer.h"
#include "app/desktop/sdl_gl_window.h"
#include "support/gl_suite.h"
#include "platform/base/log.h"
#include "platform/render/render.h"

// The window system's message bus keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace rulo::app {
namespace {

// Black, so that the colours drawn stand out from it in each channel they use.
constexpr Color kClear{0, 0, 0, 1};

// Alpha is not compared. The default tolerance of 0.06 is about 15 steps of 255, which leaves room
// for rounding and filtering.
void ExpectColor(Color actual, Color expected, const std::string& where, float tolerance = 0.06f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
}

// A square in the local XY plane facing +Z, `size` world units wide, UVs over the whole texture.
std::shared_ptr<Mesh> MakeSquare(float size = 2) {
  // Corners run counter-clockwise from the bottom left, as seen from +Z. The default size of 2
  // puts them at plus and minus 1.
  auto mesh = std::make_shared<Mesh>();
  const float h = size / 2;
  mesh->vertices = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
  mesh->normals.assign(4, {0, 0, 1});
  mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Two triangles that share the diagonal from bottom left to top right. Their winding makes the
  // +Z side the front, which the back-face cases depend on; the upload test later keeps just the
  // first one, the bottom right half.
  mesh->subMeshes = {{0, 1, 2, 0, 2, 3}};
  // Bounds come from the vertices, so they are worked out after those are set.
  mesh->RecalculateBounds();
  return mesh;
}

// Colours go row by row from the bottom, each row from the left, and there must be at least width
// x height of them. In a texture 8 wide, texel (3, 2) is entry 2 x 8 + 3 = 19.
std::shared_ptr<Texture> MakeTexture(int width, int height, const std::vector<Color>& bottomUp) {
  auto texture = std::make_shared<Texture>();
  texture->width = width;
  texture->height = height;
  // Four bytes a texel, made room for before SetPixel writes into them.
  texture->rgba.resize(static_cast<std::size_t>(width * height * 4));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) texture->SetPixel(x, y, bottomUp[static_cast<std::size_t>(y * width + x)]);
  return texture;
}

// Unlit unless asked otherwise, so a test without a light can expect the material's own colour in
// the picture.
std::shared_ptr<Material> MakeMaterial(Color color, bool lit = false) {
  auto material = std::make_shared<Material>();
  material->color = color;
  material->lit = lit;
  return material;
}

// The window and renderer are shared by the whole suite, while the engine and the list of warnings
// are new for each test. The renderer's caches and counters therefore carry over from earlier
// tests, and a test that counts must compare with a value taken at its own start.
class RendererTest : public ::testing::Test {
 protected:
  // One window and renderer for the suite, closed at its end.
  static void SetUpTestSuite() {
    const std::string error = testing::OpenGlSuite("renderer test", window_, renderer_);
    ASSERT_NE(renderer_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    testing::CloseGlSuite(window_, renderer_);
  }
  void SetUp() override {
    if (!renderer_) GTEST_SKIP() << "no OpenGL context";
    SetLogToStderr(false);
    // Keeps what is logged above Info, in order, for tests that check warnings. The sink holds a
    // pointer to this fixture, so it has to be taken out again before the fixture goes.
    SetLogSink([this](LogLevel level, std::string_view text) {
      if (level != LogLevel::Info) warnings_.emplace_back(text);
    });
  }
  void TearDown() override {
    // Also runs after a skipped SetUp, where there is no sink to remove.
    SetLogSink(nullptr);
    SetLogToStderr(true);
  }

  // A camera 10 units above the board looking down: +X right, +Y up, the board's centre in the middle.
  Camera* AddCamera(Color clear = kClear) {
    Camera* camera = engine_.CreateObject("Camera")->AddComponent<Camera>();
    // With a vertical field of view of 60 degrees, the picture is 2 x 10 x tan(30) = 11.55 units
    // high at z 0. At 200 pixels that is about 17.3 pixels a unit, with the origin at pixel 100;
    // the sample boxes in the tests follow from this. A larger z is nearer to the camera.
    camera->Object().SetPosition({0, 0, 10});
    camera->clearColor = clear;
    return camera;
  }
  // Materials go with sub-meshes by index. The object is returned so that a test can turn it, hide
  // it or change its layer.
  GameObject* AddMesh(const std::string& name, std::shared_ptr<Mesh> mesh, std::vector<std::shared_ptr<Material>> materials,
                      Vec3 position = {0, 0, 0}) {
    GameObject* object = engine_.CreateObject(name);
    object->SetPosition(position);
    object->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    object->AddComponent<MeshRenderer>()->materials = std::move(materials);
    return object;
  }
  SpriteRenderer* AddSprite(const std::string& name, Color tint, Vec3 position, int sortingOrder = 0) {
    SpriteRenderer* sprite = engine_.CreateObject(name)->AddComponent<SpriteRenderer>();
    sprite->Object().SetPosition(position);
    // One white texel, so the sprite shows its tint unchanged.
    sprite->sprite.texture = MakeTexture(1, 1, {{1, 1, 1, 1}});
    sprite->sprite.pixelsPerUnit = 0.5f;  // one texel spans two world units
    sprite->color = tint;
    sprite->sortingOrder = sortingOrder;
    return sprite;
  }
  // Boxes passed to Mean are x, y, width and height in pixels, counted from the bottom left
  // corner.
  Image Render(int width = 200, int height = 200) { return renderer_->RenderToImage(engine_, width, height); }

  static SdlGlWindow* window_;
  static GlRenderer* renderer_;
  Engine engine_;
  std::vector<std::string> warnings_;
};
SdlGlWindow* RendererTest::window_ = nullptr;
GlRenderer* RendererTest::renderer_ = nullptr;

// A texture of four colours on a square that fills the middle of the picture: each quadrant shows its texel,
// bottom rows at the bottom, scaled by ambient plus the light's share.
TEST_F(RendererTest, TexturedMeshIsLitByTheFirstLight) {
  struct Case {
    float lightPitch;  // degrees about X; 0 shines straight down onto the board
    float intensity;
    float expectedShade;
  };
  // Shade is ambient plus intensity times the cosine of the pitch: 0.25 + 0.5 x 1, then 0.25 + 1 x
  // 0.5, both 0.75. At 180 degrees the light comes from behind; its cosine of -1 counts as zero,
  // and ambient alone remains.
  const Case cases[] = {{0, 0.5f, 0.25f + 0.5f}, {60, 1.0f, 0.25f + 0.5f}, {180, 1.0f, 0.25f}};
  AddCamera();
  auto material = MakeMaterial({1, 1, 1, 1}, true);
  // Quadrants of 4x4 texels, so that filtering inside one never reaches the next.
  std::vector<Color> texels;
  // Red and green fill the bottom half, blue and white the top. Four different colours reveal a
  // picture that is flipped or mirrored.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      texels.push_back(y < 4 ? (x < 4 ? Color{1, 0, 0, 1} : Color{0, 1, 0, 1}) : (x < 4 ? Color{0, 0, 1, 1} : Color{1, 1, 1, 1}));
  material->texture = MakeTexture(8, 8, texels);
  AddMesh("Board", MakeSquare(8), {material});
  GameObject* lightObject = engine_.CreateObject("Light");
  Light* light = lightObject->AddComponent<Light>();
  light->ambient = {0.25f, 0.25f, 0.25f, 1};
  // A second light is ignored: only the first shown one counts.
  engine_.CreateObject("Other light")->AddComponent<Light>()->intensity = 5;

  // The scene is built once; between the renders just the light changes.
  for (const Case& c : cases) {
    lightObject->SetEulerAngles({c.lightPitch, 0, 0});
    light->intensity = c.intensity;
    const Image image = Render();
    const float s = c.expectedShade;
    const std::string where = "light pitch " + std::to_string(c.lightPitch);
    // The square spans about 139 pixels around the centre; sample the middle of each quadrant.
    ExpectColor(image.Mean(60, 60, 20, 20), {s, 0, 0, 1}, where + ", bottom left");
    ExpectColor(image.Mean(120, 60, 20, 20), {0, s, 0, 1}, where + ", bottom right");
    ExpectColor(image.Mean(60, 120, 20, 20), {0, 0, s, 1}, where + ", top left");
    ExpectColor(image.Mean(120, 120, 20, 20), {s, s, s, 1}, where + ", top right");
    // The square starts at about pixel 31, so this corner box sees nothing but background.
    ExpectColor(image.Mean(0, 0, 10, 10), kClear, where + ", outside");
  }
}

TEST_F(RendererTest, UnlitMaterialIgnoresLight) {
  AddCamera();
  AddMesh("Board", MakeSquare(8), {MakeMaterial({0.2f, 0.6f, 0.9f, 1}, false)});
  // Strong enough to change the colour far beyond the tolerance if the light were applied.
  engine_.CreateObject("Light")->AddComponent<Light>()->intensity = 3;
  ExpectColor(Render().Mean(80, 80, 40, 40), {0.2f, 0.6f, 0.9f, 1}, "centre");
}

TEST_F(RendererTest, SpriteBlendsOverOpaqueGeometry) {
  AddCamera();
  AddMesh("Board", MakeSquare(8), {MakeMaterial({1, 0, 0, 1})});
  // Above the board, so the depth test lets it through.
  AddSprite("Half blue", {0, 0, 1, 0.5f}, {0, 0, 1});
  const Image image = Render();
  // Half of the sprite's blue plus half of the red beneath it.
  ExpectColor(image.Mean(90, 90, 20, 20), {0.5f, 0, 0.5f, 1}, "sprite over the board");
  // The sprite reaches about 19 pixels from the centre, so this box lies clear of it but still on
  // the board.
  ExpectColor(image.Mean(40, 40, 10, 10), {1, 0, 0, 1}, "board beside the sprite");
}

TEST_F(RendererTest, SpritesDrawBySortingOrderThenFarthestFirst) {
  struct Case {
    const char* name;
    int redOrder;
    float redZ;
    int greenOrder;
    float greenZ;
    Color expected;  // both opaque: the one drawn last shows
  };
  // In the first case red lies behind green and still shows, so order comes before distance and
  // the sprites must not hide one another through the depth buffer.
  const Case cases[] = {
      {"higher order wins though farther", 1, 0, 0, 2, {1, 0, 0, 1}},
      {"same order: nearer wins", 0, 2, 0, 0, {1, 0, 0, 1}},
      {"same order: nearer wins, other way", 0, 0, 0, 2, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the last case's objects at once. No engine step runs between cases, so nothing may
    // be left waiting for one.
    engine_.DestroyNonPersistentNow();
    AddCamera();
    AddSprite("Red", {1, 0, 0, 1}, {0, 0, c.redZ}, c.redOrder);
    // Shifted by 0.2 units, some 4 pixels, so the two sprites differ in place but both still cover
    // the sampled box.
    AddSprite("Green", {0, 1, 0, 1}, {0.2f, 0, c.greenZ}, c.greenOrder);
    ExpectColor(Render().Mean(95, 95, 10, 10), c.expected, c.name);
  }
}

// Two strips stacked and cut along one line show their sides in one plane: the higher depth rank is seen there,
// whichever is drawn first, and a rank never brings a surface through one a hundredth of a unit in front of it.
TEST_F(RendererTest, DepthRankSettlesCoincidingSurfacesOnly) {
  struct Case {
    const char* name;
    int redRank;
    float redZ;
    int greenRank;
    float greenZ;
    Color expected;
  };
  // The first two cases swap the ranks and keep the drawing order, so neither "first drawn" nor
  // "last drawn" could pass both. In the third the gap in depth must outweigh the largest
  // difference of ranks used here.
  const Case cases[] = {
      {"coinciding: the higher rank, drawn first", 9, 0, 1, 0, {1, 0, 0, 1}},
      {"coinciding: the higher rank, drawn last", 1, 0, 9, 0, {0, 1, 0, 1}},
      {"a hundredth in front beats nine ranks", 0, 0.01f, 9, 0, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.DestroyNonPersistentNow();
    AddCamera();
    AddMesh("Red", MakeSquare(4), {MakeMaterial({1, 0, 0, 1})}, {0, 0, c.redZ})->GetComponent<MeshRenderer>()->depthRank = c.redRank;
    AddMesh("Green", MakeSquare(4), {MakeMaterial({0, 1, 0, 1})}, {0, 0, c.greenZ})->GetComponent<MeshRenderer>()->depthRank =
        c.greenRank;
    // A tight tolerance over a large box: of its 3600 pixels only about 36 may have the wrong
    // colour, so surfaces that flicker through each other in patches fail.
    ExpectColor(Render().Mean(70, 70, 60, 60), c.expected, c.name, 0.01f);
  }
}

TEST_F(RendererTest, RecolouringASharedMaterialRecoloursEveryHolder) {
  AddCamera();
  auto shared = MakeMaterial({1, 0, 0, 1});
  // Both objects hold the same material, not copies of it.
  AddMesh("Left", MakeSquare(2), {shared}, {-2, 0, 0});
  AddMesh("Right", MakeSquare(2), {shared}, {2, 0, 0});
  Image image = Render();
  ExpectColor(image.Mean(60, 95, 10, 10), {1, 0, 0, 1}, "left before");
  ExpectColor(image.Mean(130, 95, 10, 10), {1, 0, 0, 1}, "right before");
  ExpectColor(image.Mean(95, 95, 10, 10), kClear, "between them");
  // No version to raise and nothing to mark: a material's colour is taken afresh at the next
  // render, unlike a texture's pixels.
  shared->color = {0, 1, 0, 1};
  image = Render();
  ExpectColor(image.Mean(60, 95, 10, 10), {0, 1, 0, 1}, "left after");
  ExpectColor(image.Mean(130, 95, 10, 10), {0, 1, 0, 1}, "right after");
}

// Pixels of the row or column through the centre that differ from the clear colour.
int CoveredAlong(const Image& image, bool horizontal) {
  // Judges by the red channel alone, so it suits a shape with strong red on a background without
  // it. Pixels are counted wherever they lie on the line, gaps or not.
  int covered = 0;
  const int n = horizontal ? image.width : image.height;
  for (int i = 0; i < n; ++i) {
    const Color c = horizontal ? image.Pixel(i, image.height / 2) : image.Pixel(image.width / 2, i);
    if (c.r > 0.5f) ++covered;
  }
  return covered;
}

TEST_F(RendererTest, SquareStaysSquareAtEveryAspect) {
  AddCamera();
  AddMesh("Square", MakeSquare(2), {MakeMaterial({1, 0, 0, 1})});
  // A tall, a wide and a square picture. The 2-unit square should measure about 69 pixels at
  // height 400, 35 at 200 and 52 at 300, whatever the width.
  for (auto [w, h] : {std::pair{200, 400}, std::pair{400, 200}, std::pair{300, 300}}) {
    const Image image = Render(w, h);
    const int across = CoveredAlong(image, true), down = CoveredAlong(image, false);
    // Without this, a picture with no square in it would pass the comparison of the two lengths
    // with 0 and 0.
    EXPECT_GT(across, 10) << w << "x" << h;
    EXPECT_NEAR(across, down, 2) << w << "x" << h;
    // The vertical field of view is fixed, so the square's height follows the picture's height.
    EXPECT_NEAR(down, h * 2 / (2 * 10 * std::tan(glm::radians(30.0f))), 2) << w << "x" << h;
  }
}

TEST_F(RendererTest, WhatKeepsAMeshOffThePicture) {
  struct Case {
    const char* name;
    std::uint32_t cullingMask;
    bool hideObject;
    bool disableRenderer;
    bool faceAway;
    bool doubleSided;
    bool visible;
  };
  // Each row changes one thing against the plain one, so a failure names its cause; the last adds
  // a double-sided material to the back face and brings it into view again.
  const Case cases[] = {
      {"plain", ~0u, false, false, false, false, true},
      {"layer outside the culling mask", ~(1u << 8), false, false, false, false, false},
      {"only its layer in the mask", 1u << 8, false, false, false, false, true},
      {"hidden object", ~0u, true, false, false, false, false},
      {"disabled renderer", ~0u, false, true, false, false, false},
      {"back face", ~0u, false, false, true, false, false},
      {"back face of a double-sided material", ~0u, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    engine_.DestroyNonPersistentNow();
    AddCamera()->cullingMask = c.cullingMask;
    auto material = MakeMaterial({1, 1, 0, 1});
    material->doubleSided = c.doubleSided;
    GameObject* object = AddMesh("Mesh", MakeSquare(4), {material});
    // Layer 8 is the bit 1u << 8 that the masks above leave out or single out.
    object->SetLayer(8);
    // Half a turn about Y shows the camera the back of the square.
    if (c.faceAway) object->SetEulerAngles({0, 180, 0});
    if (c.disableRenderer) object->GetComponent<MeshRenderer>()->SetEnabled(false);
    object->SetActive(!c.hideObject);
    ExpectColor(Render().Mean(90, 90, 20, 20), c.visible ? Color{1, 1, 0, 1} : kClear, c.name);
  }
}

TEST_F(RendererTest, CamerasDrawInDepthOrderOverTheFirstOnesPicture) {
  Camera* front = AddCamera({0, 0, 1, 1});
  // Created first but drawn second: the order comes from depth, 5 after -1, not from creation.
  front->depth = 5;
  front->cullingMask = 1u << 9;
  Camera* back = AddCamera({0, 1, 0, 1});
  back->depth = -1;
  // The exact complement of the other mask, so each square is seen by one camera and not by both.
  back->cullingMask = ~(1u << 9);
  AddMesh("Seen by the back camera", MakeSquare(8), {MakeMaterial({1, 0, 0, 1})});
  // Behind the first square, but the later camera starts a fresh depth buffer.
  AddMesh("Seen by the front camera", MakeSquare(2), {MakeMaterial({1, 1, 1, 1})}, {0, 0, -1})->SetLayer(9);
  // The front camera's blue must appear nowhere. It draws over the picture already there and
  // clears depth only, which is why its square shows though it lies farther away.
  const Image image = Render();
  ExpectColor(image.Mean(0, 0, 10, 10), {0, 1, 0, 1}, "the first camera's clear colour");
  ExpectColor(image.Mean(50, 50, 10, 10), {1, 0, 0, 1}, "the back camera's square");
  ExpectColor(image.Mean(95, 95, 10, 10), {1, 1, 1, 1}, "the front camera's square");
}

TEST_F(RendererTest, MeshesUploadOnceAndAgainOnlyWhenChanged) {
  AddCamera();
  auto mesh = MakeSquare(4);
  GameObject* object = AddMesh("Square", mesh, {MakeMaterial({1, 0, 0, 1})});
  const GlResourceCache& cache = renderer_->Resources();
  // The counters belong to the suite's shared renderer and already hold earlier tests' uploads, so
  // what follows is counted from here.
  const GlUploadStats start = cache.Stats();
  auto uploads = [&] {
    return std::pair<int, int>(static_cast<int>(cache.Stats().meshVertexUploads - start.meshVertexUploads),
                               static_cast<int>(cache.Stats().meshIndexUploads - start.meshIndexUploads));
  };
  Render();
  Render();
  EXPECT_EQ(uploads(), std::pair(1, 1)) << "two frames, one upload";

  // Shrinks the square from about pixels 65 to 135 down to 91 to 109.
  for (Vec3& v : mesh->vertices) v *= 0.25f;
  // The renderer is told of the edit by this call; the indices are unchanged and are not sent
  // again.
  mesh->MarkVerticesChanged();
  Image image = Render();
  EXPECT_EQ(uploads(), std::pair(2, 1)) << "moved vertices upload the vertices only";
  ExpectColor(image.Mean(60, 60, 10, 10), kClear, "the shrunk square no longer covers this");

  // Keeps the triangle below the diagonal. The two small boxes checked next lie on either side of
  // that diagonal, inside the shrunk square.
  mesh->subMeshes = {{0, 1, 2}};
  mesh->MarkTopologyChanged();
  image = Render();
  EXPECT_EQ(uploads(), std::pair(3, 2)) << "new triangles upload both";
  ExpectColor(image.Mean(102, 92, 4, 4), {1, 0, 0, 1}, "the remaining triangle");
  ExpectColor(image.Mean(92, 102, 4, 4), kClear, "the removed triangle");

  const std::size_t cached = cache.MeshCount();
  engine_.Destroy(object);
  // Destroy takes effect in the engine's step, which lets go of the component's hold on the mesh.
  engine_.Step(1.0f / 60);
  // The test's own reference must go too, or the mesh would live on and stay in the cache. The
  // next render then finds it gone.
  mesh.reset();
  Render();
  EXPECT_EQ(cache.MeshCount(), cached - 1) << "a mesh that is gone is dropped";
}

TEST_F(RendererTest, TexturesUploadAgainWhenTheirVersionChanges) {
  AddCamera();
  auto material = MakeMaterial({1, 1, 1, 1});
  material->texture = MakeTexture(1, 1, {{1, 0, 0, 1}});
  AddMesh("Square", MakeSquare(4), {material});
  ExpectColor(Render().Mean(95, 95, 10, 10), {1, 0, 0, 1}, "first pixels");
  // Writing a pixel does not raise the version, so the GPU keeps its red copy.
  material->texture->SetPixel(0, 0, {0, 0, 1, 1});
  ExpectColor(Render().Mean(95, 95, 10, 10), {1, 0, 0, 1}, "same version, the copy on the GPU stays");
  // The version is what the renderer compares, so code that edits pixels has to raise it for the
  // change to show.
  ++material->texture->version;
  ExpectColor(Render().Mean(95, 95, 10, 10), {0, 0, 1, 1}, "new version");
}

TEST_F(RendererTest, BrokenMeshOrTextureDataIsSkippedWithAWarning) {
  AddCamera();
  auto badIndices = MakeSquare(4);
  badIndices->name = "bad";
  // Index 99 with 4 vertices. It is put in a second sub-mesh so that the first stays valid and
  // must still be drawn.
  badIndices->subMeshes.push_back({0, 1, 99});
  auto shortTexture = MakeMaterial({0, 1, 0, 1});
  // Red texels under a green tint would come out black, so green in the picture proves that white
  // was used in place of these pixels.
  shortTexture->texture = MakeTexture(2, 2, {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}});
  shortTexture->texture->path = "pictures/short.png";
  // A 2 x 2 texture needs 16 bytes; 5 are left.
  shortTexture->texture->rgba.resize(5);
  // Blue is the broken sub-mesh's material and would show if it were drawn.
  AddMesh("Mesh", badIndices, {MakeMaterial({1, 0, 0, 1}), MakeMaterial({0, 0, 1, 1})}, {-2.5f, 0, 0});
  AddMesh("Textured", MakeSquare(4), {shortTexture}, {2.5f, 0, 0});
  const Image image = Render();
  ExpectColor(image.Mean(40, 95, 10, 10), {1, 0, 0, 1}, "the good sub-mesh still draws");
  ExpectColor(image.Mean(150, 95, 10, 10), {0, 1, 0, 1}, "a short texture reads as white");
  // One warning for each fault, the mesh's first as it was added first.
  ASSERT_EQ(warnings_.size(), 2u);
  EXPECT_NE(warnings_[0].find("mesh bad: sub-mesh 1 indexes past its 4 vertices"), std::string::npos) << warnings_[0];
  EXPECT_NE(warnings_[1].find("pictures/short.png: 2x2 with 5 bytes"), std::string::npos) << warnings_[1];
  // The same faults are met again in this frame and must not be reported a second time.
  Render();
  EXPECT_EQ(warnings_.size(), 2u) << "warned once, not every frame";
}

}  // namespace
}  // namespace rulo::app
