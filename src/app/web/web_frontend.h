// The browser frontend: the same session as the other frontends, drawn with WebGL2 on the page's
// canvas, one frame per animation frame of the browser (emscripten_set_main_loop). Input, sound,
// vibration, visibility and saved progress come through the page (shell/app.js, docs/web.md).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/gl/gl_renderer.h"
#include "app/shared/autoplay.h"
#include "app/shared/frame_clock.h"
#include "app/shared/options.h"
#include "app/shared/session.h"
#include "app/web/web_canvas.h"
#include "platform/input/gestures.h"

namespace rulo::app::web {

// What the page's URL may set for a test or a measurement (docs/web.md): fixed 1/60 s frames, as the
// headless game runs, and a game time at which play stops with its last frame on screen.
struct PageOptions {
  bool fixedStep = false;
  double pauseAt = -1;  // none when negative
  int autoplayLevels = 0;  // the game plays that many levels by itself, then ends (none when 0)
  ScreenInsets safeArea;   // the page's env(safe-area-inset-*), CSS pixels; read every frame
};
PageOptions& CurrentPageOptions();
// The page's safe area in CSS pixels from each edge; anything not a finite positive number reads 0.
void SetPageSafeArea(double top, double right, double bottom, double left);

class WebGame {
 public:
  explicit WebGame(const Options& options);

  // Makes the canvas and renderer and boots the first scene; false (with the error logged) when the
  // game cannot run on this page.
  bool Start();
  // One browser animation frame: nothing while the tab is hidden.
  void Frame();

  // A pointer from the page, in CSS pixels from the canvas's top left.
  void Pointer(PointerEvent::Kind kind, std::int64_t id, double cssX, double cssY);
  // The browser's back gesture or Escape; true when a screen's back button took it.
  bool Back();
  // A hidden tab stops game time and sound, and resumes where it was.
  void SetHidden(bool hidden);
  // The WebGL context lost (nothing is drawn and game time stops) or restored (every GPU resource is
  // made again and the game goes on where it was).
  void SetContextLost(bool lost);
  // A user gesture: the first one lets sound start.
  void Gesture();
  // The page wrote a file of a later pack into the content folder.
  void FileArrived(const std::string& path);

  // Writes out the frame profile (?profile) and prints its summary; the run goes on unprofiled.
  int EndProfile();

  Engine& GetEngine() { return session_.GetEngine(); }
  Session& GetSession() { return session_; }
  // The game frame chosen for the canvas at the last frame, and the canvas's render size.
  const FrameChoice& CurrentFrame() const { return frame_; }
  CanvasSize CanvasRenderSize() const { return canvas_ ? canvas_->Size() : CanvasSize{}; }
  std::optional<int> ExitCode() const { return autoplayExit_ ? autoplayExit_ : session_.ExitCode(); }

 private:
  void FollowCanvas();
  bool MakeRenderer();
  // The first screens' pictures and programs were sent to the GPU under the curtain (once the scene exists).
  void WarmUpFirstScreens();
  bool Paused() const { return hidden_ || contextLost_; }
  void Pause();
  void Resume();
  void SaveWhenChanged();
  void ProfileFrame(double followMs);
  bool AutoplayFinished();

  Session session_;
  std::unique_ptr<Canvas> canvas_;
  std::unique_ptr<GlRenderer> renderer_;
  FrameChoice frame_;         // the game frame of the canvas, chosen every frame
  std::optional<Autoplay> autoplay_;
  std::optional<int> autoplayExit_;
  FrameClock clock_{CurrentPageOptions().fixedStep};
  bool hidden_ = false;
  bool contextLost_ = false;
  bool redraw_ = false;  // a paused game's picture is drawn again (after a restored context)
  bool soundAllowed_ = false;
  bool firstFrameReported_ = false;
  bool warmedUp_ = false;
  std::int64_t savedChanges_ = 0;
};

// Runs the game on the page: returns at once, the browser then calls the frames.
int RunWeb(const Options& options);
// The game RunWeb started, or none.
WebGame* CurrentGame();

}  // namespace rulo::app::web
