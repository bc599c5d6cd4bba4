// A loaded picture's GPU copy follows its pixels: handed back by a level start when nothing drew or
// asked for it since the one before, or when its level was left, and uploaded again, with the file's
// pixels, when next drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "app/desktop/sdl_gl_window.h"
#include "app/desktop/sdl_window_events.h"
#include "app/gl/gl_renderer.h"
#include "app/shared/autoplay.h"
#include "app/shared/options.h"
#include "app/shared/session.h"
#include "core/m_level.h"
#include "platform/data/scene_data.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/render/render.h"
#include "support/temp_dir.h"

// The window system's message bus keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace rulo::app {
namespace {

void ExpectColor(Color actual, Color expected, const std::string& where) {
  EXPECT_NEAR(actual.r, expected.r, 0.06f) << where;
  EXPECT_NEAR(actual.g, expected.g, 0.06f) << where;
  EXPECT_NEAR(actual.b, expected.b, 0.06f) << where;
}

std::shared_ptr<Mesh> Square() {
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}};
  mesh->normals.assign(4, {0, 0, 1});
  mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh->subMeshes = {{0, 1, 2, 0, 2, 3}};
  mesh->RecalculateBounds();
  return mesh;
}

TEST(PictureTextures, AHandedBackPictureIsUploadedAgainWhenNextDrawn) {
  std::string error;
  const auto window = SdlGlWindow::Create({.title = "picture textures", .width = 64, .height = 64, .hidden = true}, error);
  if (!window) GTEST_SKIP() << "no OpenGL context: " << error;
  const auto renderer = GlRenderer::Create(error);
  ASSERT_NE(renderer, nullptr) << error;
  SetLogToStderr(false);
  Engine engine;
  engine.Service<Content>().SetRoot(std::string(RULO_SOURCE_DIR) + "/tests/fixtures/content");
  Camera* camera = engine.CreateObject("Camera")->AddComponent<Camera>();
  camera->Object().SetPosition({0, 0, 10});
  camera->clearColor = {0, 0, 0, 1};
  auto material = std::make_shared<Material>();
  material->lit = false;
  // Two rows: red on top, blue below.
  material->texture = engine.Service<Content>().Load<Texture>("pictures/two_rows.png");
  GameObject* board = engine.CreateObject("Board");
  board->AddComponent<MeshFilter>()->mesh = Square();
  board->AddComponent<MeshRenderer>()->materials = {material};
  const GlResourceCache& cache = renderer->Resources();
  const auto expectPicture = [&](const std::string& when) {
    const Image image = renderer->RenderToImage(engine, 200, 200);
    ExpectColor(image.Mean(90, 150, 20, 10), {1, 0, 0, 1}, when + ", top row");
    ExpectColor(image.Mean(90, 40, 20, 10), {0, 0, 1, 1}, when + ", bottom row");
  };

  expectPicture("first drawn");
  const std::size_t textures = cache.TextureCount();
  const std::uint64_t uploads = cache.Stats().textureUploads;
  // Drawn every frame: level starts keep it on the GPU, with no upload.
  for (int i = 0; i < 3; ++i) {
    ForgetDecodedPictures();
    expectPicture("drawn through level starts");
  }
  EXPECT_EQ(cache.Stats().textureUploads, uploads);

  // Not drawn for a whole level: the second level start hands its GPU copy back with its pixels.
  board->SetActive(false);
  ForgetDecodedPictures();
  renderer->RenderToImage(engine, 200, 200);
  EXPECT_EQ(cache.TextureCount(), textures) << "drawn since the level start before";
  ForgetDecodedPictures();
  renderer->RenderToImage(engine, 200, 200);
  EXPECT_EQ(cache.TextureCount(), textures - 1);
  EXPECT_FALSE(material->texture->PixelsDecoded());

  board->SetActive(true);
  expectPicture("drawn again");
  EXPECT_EQ(cache.Stats().textureUploads, uploads + 1);
  SetLogToStderr(true);
}

std::size_t PicturesOf(const Template& level) {
  std::size_t pictures = 0;
  for (const UsedAsset& used : level.Assets()) pictures += used.type == typeid(Texture);
  return pictures;
}

// Levels played in a row in a window: the GPU holds the game's own textures and the pictures of the
// level in play, not those of the levels left.
TEST(PictureTextures, TheGpuHoldsOnlyThePicturesOfTheLevelInPlay) {
  std::string error;
  const auto window = SdlGlWindow::Create({.title = "level textures", .width = 270, .height = 480, .hidden = true}, error);
  if (!window) GTEST_SKIP() << "no OpenGL context: " << error;
  const auto renderer = GlRenderer::Create(error);
  ASSERT_NE(renderer, nullptr) << error;
  const std::filesystem::path dir = rulo::testing::UniqueTempDir("rulo-level-textures");
  Options options;
  options.autoplay = true;
  options.levels = 3;
  options.dataDir = dir.string();
  SetLogToStderr(false);
  {
    Session session(options);
    Engine& engine = session.GetEngine();
    FollowWindow(engine.Screen(), *window);
    renderer->Attach(engine);
    renderer->SetPresentSize(270, 480);
    ASSERT_TRUE(session.Boot());
    Autoplay autoplay(AutoplayPlan{options.taps, options.levels, options.levelEnd});
    // After each level: the renderer's textures, and how many pictures that level's template has.
    std::vector<std::size_t> textures, pictures;
    for (int frame = 0; frame < 60 * 120 && !session.ExitCode() && !autoplay.Finished(); ++frame) {
      autoplay.BeforeFrame(engine);
      if (!autoplay.TakeLines().empty()) {
        // A new save starts at the first level.
        const auto& prefabs = M_Level::I()->LevelPrefabs;
        textures.push_back(renderer->Resources().TextureCount());
        pictures.push_back(PicturesOf(*prefabs[textures.size() - 1]));
      }
      session.Frame(1.0f / 60.0f);
    }
    renderer->Detach();
    ASSERT_TRUE(autoplay.Finished());
    ASSERT_EQ(textures.size(), 3u);
    // The first level's count less its pictures is what the game itself draws.
    ASSERT_GE(textures[0], pictures[0]);
    const std::size_t own = textures[0] - pictures[0];
    for (std::size_t level = 1; level < textures.size(); ++level)
      EXPECT_LE(textures[level], own + pictures[level]) << "after level " << level + 1;
  }
  SetLogToStderr(true);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rulo::app
