// Pictures of the first level's rolls, rendered offscreen: fully rolled, half and fully unrolled,
// and one strip draped over another. Needs a display (run under Xvfb on a server).
// Usage: roll_shots [output dir] [content dir]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/gl/gl_renderer.h"
#include "app/shared/screenshot.h"
#include "app/desktop/sdl_gl_window.h"
#include "platform/base/engine.h"
#include "platform/base/log.h"
#include "platform/render/render.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "puzzle/rulo.h"

namespace {

using namespace rulo;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Stage {
  Engine engine;
  std::vector<Rulo*> rolls;

  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Step(1.0f / 60.0f);
  }
};

void AddCameraAndLight(Engine& engine, Vec3 cameraPosition, Vec3 lookAt) {
  GameObject* camera = engine.CreateObject("Main Camera");
  camera->SetTag("MainCamera");
  camera->SetPosition(cameraPosition);
  // Board up (+Z) stays up on the screen.
  camera->SetRotation(glm::quatLookAtRH(glm::normalize(lookAt - cameraPosition), Vec3(0, 0, 1)));
  auto* lens = camera->AddComponent<Camera>();
  lens->fieldOfView = 50;
  lens->clearColor = {0.93f, 0.64f, 0.55f, 1};
  GameObject* light = engine.CreateObject("Directional Light");
  // Low and from the side, so that the rolls' curves shade.
  light->SetRotation(glm::quatLookAtRH(glm::normalize(Vec3(0.6f, 0.9f, -0.8f)), Vec3(0, 0, 1)));
  auto* lamp = light->AddComponent<Light>();
  lamp->intensity = 0.8f;
  lamp->ambient = {0.45f, 0.45f, 0.45f, 1};
}

// Puts a roll's reference node at a fraction of the way from rolled (0) to unrolled (1).
void SetUnrolled(Rulo& roll, float fraction) {
  const float rolled = roll.BoundMin->LocalPosition().z;
  const float unrolled = roll.BoundMax->LocalPosition().z;
  roll.OffsetReferans->SetLocalPosition({0, 0, rolled + (unrolled - rolled) * fraction});
  roll.bendModifier->SetOffset({-roll.OffsetReferans->LocalPosition().z, -0.18f, 0});
  roll.RefreshBounds();
}

bool Shoot(app::GlRenderer& renderer, Stage& stage, const std::string& path) {
  stage.Frames(2);  // the hosts deform in the after-update phase, the colliders follow
  std::string error;
  if (!app::WritePng(path, renderer.RenderToImage(stage.engine, kWidth, kHeight), error)) {
    std::fprintf(stderr, "[error] %s\n", error.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

std::unique_ptr<Stage> BuildLevel(const std::string& contentDir, Vec3 cameraPosition, Vec3 lookAt) {
  auto stage = std::make_unique<Stage>();
  stage->engine.Service<Content>().SetRoot(contentDir);
  AddCameraAndLight(stage->engine, cameraPosition, lookAt);
  GameObject* level = Instantiate(*stage->engine.Service<Content>().LoadTemplate("levels/Level_01.json"));
  stage->Frames(12);  // the build takes eight frames; the deform hosts start one later
  for (GameObject* roll : level->FindChild("RuloCont")->Children()) stage->rolls.push_back(roll->GetComponent<Rulo>());
  return stage;
}

}  // namespace

// The window system's message bus keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
  const std::string outDir = argc > 1 ? argv[1] : std::string(RULO_DEFAULT_CONTENT_DIR) + "/../docs/images";
  const std::string contentDir = argc > 2 ? argv[2] : RULO_DEFAULT_CONTENT_DIR;
  std::string error;
  auto window = app::SdlGlWindow::Create({.title = "roll shots", .width = 64, .height = 64, .hidden = true}, error);
  if (!window) {
    std::fprintf(stderr, "[error] %s\n", error.c_str());
    return 3;
  }
  auto renderer = app::GlRenderer::Create(error);
  if (!renderer) {
    std::fprintf(stderr, "[error] %s\n", error.c_str());
    return 3;
  }
  try {
    auto stage = BuildLevel(contentDir, {0, -6.5f, 9.5f}, {0, -0.3f, 0});
    Rulo& first = *stage->rolls.at(0);
    bool ok = Shoot(*renderer, *stage, outDir + "/roll_rolled.png");
    SetUnrolled(first, 0.5f);
    ok = ok && Shoot(*renderer, *stage, outDir + "/roll_half.png");
    SetUnrolled(first, 1);
    ok = ok && Shoot(*renderer, *stage, outDir + "/roll_unrolled.png");

    // The second strip drapes over the first; the third over the second.
    for (std::size_t i = 1; i < stage->rolls.size(); ++i) {
      stage->rolls[i]->RefreshCurve();
      stage->Frames(2);
      SetUnrolled(*stage->rolls[i], 1);
    }
    ok = ok && Shoot(*renderer, *stage, outDir + "/roll_draped.png");

    // Low along the board, to show the drape lifting over the edge of the strip below.
    auto side = BuildLevel(contentDir, {2.2f, -3.7f, 0.9f}, {-0.4f, -1.2f, 0.1f});
    side->rolls.at(2)->Object().SetActive(false);  // it would stand in front of the camera
    SetUnrolled(*side->rolls.at(0), 1);
    side->Frames(2);
    side->rolls.at(1)->RefreshCurve();
    side->Frames(2);
    SetUnrolled(*side->rolls.at(1), 0.8f);
    ok = ok && Shoot(*renderer, *side, outDir + "/roll_draped_side.png");
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[error] %s\n", e.what());
    return 2;
  }
}
