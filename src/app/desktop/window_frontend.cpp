// The window frontend: an SDL2 window, the OpenGL renderer, mouse and touch input, frame pacing
// and screenshots, around the same session the headless frontend runs.
#include <SDL.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/desktop/window_frontend.h"
#include "app/gl/gl_renderer.h"
#include "app/gl/overdraw_heat_map.h"
#include "app/shared/launch_seed.h"
#include "app/shared/letterbox.h"
#include "app/shared/screenshot.h"
#include "app/shared/script.h"
#include "app/shared/frame_clock.h"
#include "app/desktop/dropped_picture.h"
#include "app/desktop/sdl_gl_window.h"
#include "app/desktop/sdl_rumble.h"
#include "app/desktop/sdl_window_events.h"
#include "app/desktop/sdl_window_icon.h"
#include "app/shared/session.h"
#include "app/gl/gl_read_back.h"
#include "platform/media/audio.h"
#include "platform/input/gestures.h"
#include "platform/media/haptics.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "ui/back_key.h"

namespace rulo::app {
namespace {

double NowSeconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void SleepSeconds(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Writes the frame just rendered, before it is swapped to the screen. Returns the exit status.
int TakeScreenshot(const SdlGlWindow& window, const std::string& path) {
  const PixelSize size = window.DrawableSize();
  std::string error;
  if (!WritePng(path, ReadFramebuffer(size.width, size.height), error)) {
    LogError(error);
    return 3;
  }
  LogInfo("screenshot " + path);
  return 0;
}

// The frame just rendered drawn again with its writes counted, written as a heat map. Returns the exit status.
int TakeOverdraw(GlRenderer& renderer, Engine& engine, const std::string& path) {
  const Image counts = renderer.RenderOverdraw(engine);
  std::string error;
  if (counts.rgba.empty() || !WritePng(path, OverdrawHeatMap(counts), error)) {
    LogError(error.empty() ? path + ": cannot draw the overdraw view" : error);
    return 3;
  }
  LogInfo("overdraw " + path + ": " + DescribeOverdraw(SummarizeOverdraw(counts)));
  return 0;
}

// The screenshot, then the overdraw view, of the same frame: each one asked for.
int TakePictures(const SdlGlWindow& window, GlRenderer& renderer, Engine& engine, const Options& options) {
  if (!options.screenshotFile.empty())
    if (const int code = TakeScreenshot(window, options.screenshotFile)) return code;
  if (!options.overdrawFile.empty()) return TakeOverdraw(renderer, engine, options.overdrawFile);
  return 0;
}

int EndWithoutScreenshot(const Options& options, int exitCode) {
  if (options.screenshotAt) {
    const std::string& file = options.screenshotFile.empty() ? options.overdrawFile : options.screenshotFile;
    LogWarning("the run ended before the screenshot " + file + " was due");
  }
  return exitCode;
}

// The window's run, until it closes, the game quits, an error ends it or --frames frames have run.
int Play(Session& session, const Options& options) {
  if (auto code = session.ExitCode()) return *code;
  // A bad script stops the run before a window opens.
  std::optional<ScriptPlayer> script;
  if (!LoadScriptOption(options.scriptFile, script)) return 2;
  std::string error;
  if (!DisplayAvailable(error)) {
    LogError(error);
    return 2;
  }
  const std::unique_ptr<SdlGlWindow> window =
      SdlGlWindow::Create({.width = options.windowWidth, .height = options.windowHeight}, error);
  if (!window) {
    LogError(error);
    return 2;
  }
  const std::unique_ptr<GlRenderer> renderer = GlRenderer::Create(error);
  if (!renderer) {
    LogError(error);
    return 2;
  }
  Engine& engine = session.GetEngine();
  // A player hears and feels the game; without a sound device the run goes on silent.
  engine.Service<Audio>().OpenDevice();
  engine.Service<Haptics>().SetBackend(MakeSdlRumble());
  FollowWindow(engine.Screen(), *window, options.safeArea);
  renderer->Attach(engine);
  if (FrameProfile* profile = session.Profile())
    profile->ReadRenderCountsWith([&renderer = *renderer] { return renderer.Counts(); });
  if (!session.Boot()) return session.ExitCode().value_or(2);
  SetWindowIcon(*window, engine.Service<Content>().FullPath("pictures/ui/app_icon.png"));

  // A script steps fixed frames, so that window and headless runs give the same trace.
  FrameClock clock(script.has_value());
  DroppedPicture dropped(options);
  for (int frame = 0; !options.frames || frame < *options.frames; ++frame) {
    const double frameStart = NowSeconds();
    // Chosen again every frame: a resize or a turn to landscape keeps the level as it is, in a new frame.
    FrameChoice gameFrame = FollowWindow(engine.Screen(), *window, options.safeArea);
    const auto pushPointer = [&](PointerEvent p) {
      p.position = DrawableToFrame(p.position, gameFrame);
      engine.Service<PointerInput>().Push(p);
    };
    const auto dropPicture = [&](const std::string& file) { dropped.Drop(session, file); };
    if (!PumpWindowEvents(*window, pushPointer, [] { PressBackScreen(); }, dropPicture)) return 0;
    dropped.Poll(session);
    gameFrame = FollowWindow(engine.Screen(), *window, options.safeArea);
    const PixelSize drawable = window->DrawableSize();
    renderer->SetPresent(drawable.width, drawable.height, gameFrame.present);
    const float seconds = static_cast<float>(clock.FrameSeconds(frameStart));
    if (script) script->Feed(engine, seconds);
    if (script && script->Failed()) return 1;
    session.Frame(seconds);
    FrameProfile* profile = session.Profile();
    if (auto code = session.ExitCode()) {
      if (profile) profile->EndFrame(frame, engine.Time().time, true);
      return EndWithoutScreenshot(options, *code);
    }
    // Unscaled: the rewarded panel stops game time, and a shot due then must still come.
    if (options.screenshotAt && engine.Time().unscaledTime >= *options.screenshotAt)
      return TakePictures(*window, *renderer, engine, options);
    const double swapStart = NowSeconds();
    window->Swap();
    // Presenting is part of rendering the frame (with software GL, most of it).
    if (profile) {
      profile->AddPresentSeconds(NowSeconds() - swapStart);
      profile->EndFrame(frame, engine.Time().time, true);
    }
    SleepSeconds(FrameClock::WaitSeconds(frameStart, NowSeconds(), engine.Time().targetFrameRate,
                                         window->VsyncActive(), window->RefreshRate()));
  }
  return EndWithoutScreenshot(options, 0);
}

}  // namespace

int RunWindow(const Options& options) {
  // A scripted window steps fixed frames like headless and keeps its seed with them; a player's gets a fresh one.
  Options seeded = options;
  seeded.seed = LaunchSeed(options.seed, !options.scriptFile.empty());
  Session session(seeded);
  return session.Finish(Play(session, seeded));
}

}  // namespace rulo::app
