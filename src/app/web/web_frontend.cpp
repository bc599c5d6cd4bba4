#include "app/web/web_frontend.h"

#include <GLES3/gl3.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/shared/letterbox.h"
#include "app/web/web_page.h"
#include "app/web/web_vibration.h"
#include "platform/base/log.h"
#include "platform/data/prefs.h"
#include "platform/data/resources.h"
#include "platform/media/audio.h"
#include "platform/media/haptics.h"
#include "ui/back_key.h"
#include "ui/screen_ids.h"
#include "ui/ui_manager.h"

namespace rulo::app::web {

PageOptions& CurrentPageOptions() {
  static PageOptions options;
  return options;
}

void SetPageSafeArea(double top, double right, double bottom, double left) {
  const auto inset = [](double v) { return std::isfinite(v) && v > 0 ? static_cast<float>(std::min(v, 16384.0)) : 0.0f; };
  CurrentPageOptions().safeArea = {inset(top), inset(right), inset(bottom), inset(left)};
}

WebGame::WebGame(const Options& options) : session_(options) {}

bool WebGame::Start() {
  if (session_.ExitCode()) return false;
  std::string error;
  canvas_ = Canvas::Create(error);
  if (!canvas_) {
    LogError(error);
    return false;
  }
  if (!MakeRenderer()) return false;
  Engine& engine = session_.GetEngine();
  engine.Service<Audio>().OpenDevice();
  InstallAudioStates();
  // Held until the player's first gesture on every browser, as a phone's browsers do on their own.
  SetAudioRunning(false);
  engine.Service<Haptics>().SetBackend(MakeVibration());
  if (FrameProfile* profile = session_.Profile())
    profile->ReadRenderCountsWith([this] { return renderer_->Counts(); });
  // A level or the music that waits for a later pack has the page fetch it next.
  engine.Service<Content>().SetWantHandler(&WantPack);
  if (!session_.Boot()) return false;
  if (const int levels = CurrentPageOptions().autoplayLevels; levels > 0)
    autoplay_.emplace(AutoplayPlan{std::nullopt, levels, std::nullopt});
  savedChanges_ = Prefs::Current().Changes();
  return true;
}

// The renderer makes every GPU resource it draws with: at the start, and again for a restored context,
// whose old objects are all gone (the meshes and pictures are uploaded again from memory as drawn).
bool WebGame::MakeRenderer() {
  renderer_.reset();
  std::string error;
  renderer_ = GlRenderer::Create(error);
  if (!renderer_) {
    LogError("WebGL2 cannot draw the game: " + error);
    return false;
  }
  FollowCanvas();
  renderer_->Attach(session_.GetEngine());
  return true;
}

// The screens of the first play frame have their pictures on the GPU and their programs run once while the
// curtain covers the boot: that frame would otherwise pay for all of it (a tenth of a second on a phone).
void WebGame::WarmUpFirstScreens() {
  UIManager* ui = UIManager::I();
  if (!ui) return;  // the scene is not made yet
  warmedUp_ = true;
  std::vector<std::shared_ptr<Texture>> pictures;
  try {
    for (const ScreenUI::Id& id : {ScreenIds::MainMenu, ScreenIds::Game})
      for (const UsedAsset& used : ui->ScreenTemplate("Screen_" + id.Name())->Assets())
        if (used.type == typeid(Texture)) pictures.push_back(std::static_pointer_cast<Texture>(used.asset));
  } catch (const ContentError& error) {
    LogWarning(std::string("the first screens are not warmed up: ") + error.what());  // their push reports it
    return;
  }
  renderer_->WarmUp(session_.GetEngine(), pictures);
}

void WebGame::FollowCanvas() {
  const CanvasSize& size = canvas_->Follow();
  ScreenState& screen = session_.GetEngine().Screen();
  const auto ratio = static_cast<float>(size.ratio);
  const ScreenInsets& css = CurrentPageOptions().safeArea;
  const ScreenInsets insets{css.top * ratio, css.right * ratio, css.bottom * ratio, css.left * ratio};
  // Chosen again every frame: a turned phone keeps its level, in the frame of its new shape.
  frame_ = FollowDrawable(screen, size.width, size.height, insets);
  // A CSS pixel is the browser's density-independent point, as a point is 1/160 inch on a phone.
  screen.dpi = static_cast<float>(160 * size.ratio);
  renderer_->SetPresent(size.width, size.height, frame_.present);
}

void WebGame::Frame() {
  if (Paused() || ExitCode()) return;
  const double pauseAt = CurrentPageOptions().pauseAt;
  if (pauseAt >= 0 && session_.GetEngine().Time().time >= pauseAt) {
    if (std::exchange(redraw_, false)) renderer_->Redraw();
    return;
  }
  redraw_ = false;
  const double frameStart = emscripten_get_now();
  FollowCanvas();
  const double seconds = clock_.FrameSeconds(frameStart / 1000.0);
  const double followMs = emscripten_get_now() - frameStart;
  if (!AutoplayFinished()) {
    session_.Frame(static_cast<float>(seconds));
    if (!warmedUp_) WarmUpFirstScreens();
    ProfileFrame(followMs);
  }
  if (auto code = ExitCode()) {
    LogInfo("the game ended with status " + std::to_string(session_.Finish(*code)));
    emscripten_cancel_main_loop();
    return;
  }
  SaveWhenChanged();
  if (!firstFrameReported_) {
    firstFrameReported_ = true;
    ReportFirstFrame();
  }
}

// Autoplay taps through the same pointer input as the page's fingers; its end ends the run.
bool WebGame::AutoplayFinished() {
  if (!autoplay_) return false;
  autoplay_->BeforeFrame(session_.GetEngine());
  for (const std::string& line : autoplay_->TakeLines()) LogInfo(line);
  if (!autoplay_->Finished()) return false;
  autoplayExit_ = autoplay_->Failed() ? 1 : 0;
  return true;
}

// The GPU's share is seen only by waiting for it, so only a profiled run waits. Following
// the canvas's size counts as render time.
void WebGame::ProfileFrame(double followMs) {
  FrameProfile* profile = session_.Profile();
  if (!profile) return;
  profile->AddRenderSeconds(followMs / 1000);
  const double finishStart = emscripten_get_now();
  // Chromium's gl.finish() does not wait for its GPU process; reading a pixel back does.
  glFinish();
  GLubyte pixel[4];
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  profile->AddPresentSeconds((emscripten_get_now() - finishStart) / 1000);
  const Engine& engine = session_.GetEngine();
  profile->EndFrame(engine.Time().frameCount, engine.Time().time, true);
}

int WebGame::EndProfile() { return session_.Finish(0); }

// Every committed write reaches IndexedDB within a frame or so; the page coalesces the copies.
void WebGame::SaveWhenChanged() {
  const std::int64_t changes = Prefs::Current().Changes();
  if (changes == savedChanges_) return;
  savedChanges_ = changes;
  RequestStorageSync();
}

void WebGame::Pointer(PointerEvent::Kind kind, std::int64_t id, double cssX, double cssY) {
  if (!canvas_) return;
  const Vec2 render = canvas_->PageToRender(cssX, cssY);
  session_.GetEngine().Service<PointerInput>().Push({kind, id, DrawableToFrame(render, frame_)});
}

bool WebGame::Back() { return !session_.ExitCode() && PressBackScreen(); }

void WebGame::SetHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  if (hidden) {
    Pause();
    RequestStorageSync();
    return;
  }
  Resume();
}

void WebGame::SetContextLost(bool lost) {
  if (lost == contextLost_ || !canvas_) return;
  contextLost_ = lost;
  if (lost) {
    LogInfo("the WebGL context is lost: the game waits for it");
    Pause();
    return;
  }
  if (!MakeRenderer()) {
    contextLost_ = true;  // stays paused: nothing could draw it
    ShowNotice("The game cannot draw any more: reload the page.");
    return;
  }
  LogInfo("the WebGL context is restored: the game goes on");
  redraw_ = true;
  Resume();
}

// No sound and no vibration while paused: the device would go on with the continuous haptic (a
// vibration of its whole duration) with no frame left to stop it.
void WebGame::Pause() {
  SetAudioRunning(false);
  session_.GetEngine().Service<Haptics>().StopContinuous();
  Vibrate(0);
}

// After a pause: sound again where the player allowed it, and the time away is not game time (the
// next frame is one ordinary frame long).
void WebGame::Resume() {
  if (Paused()) return;
  if (soundAllowed_) SetAudioRunning(true);
  clock_ = FrameClock(CurrentPageOptions().fixedStep);
}

void WebGame::FileArrived(const std::string& path) {
  session_.FileArrived(path);
  if (session_.ExitCode()) ShowNotice("The game stopped: a file it fetched is damaged. Reload the page.");
}

void WebGame::Gesture() {
  soundAllowed_ = true;
  if (!Paused()) SetAudioRunning(true);
}

namespace {

WebGame* game = nullptr;

void RunFrame() { game->Frame(); }

}  // namespace

int RunWeb(const Options& options) {
  game = new WebGame(options);  // lives as long as the page
  if (!game->Start()) {
    ShowNotice("The game could not start: see the browser's console.");
    return game->ExitCode().value_or(2);
  }
  emscripten_set_main_loop(RunFrame, 0, false);
  return 0;
}

WebGame* CurrentGame() { return game; }

}  // namespace rulo::app::web
