// A loaded picture's GPU copy follows its pixels: handed back by a level start when nothing drew or
// asked for it since the one before, and uploaded again, with the file's pixels, when next drawn.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/desktop/sdl_gl_window.h"
#include "app/gl/gl_renderer.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/render/render.h"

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

}  // namespace
}  // namespace rulo::app
