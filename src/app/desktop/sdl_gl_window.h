// An SDL2 window with an OpenGL 3.3 core context: the only place that creates either.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace rulo::app {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct WindowConfig {
  std::string title = "rulo";
  int width = 540;  // window size in screen coordinates
  int height = 960;
  bool hidden = false;  // tests render offscreen through a hidden window
  bool resizable = true;
  bool vsync = true;
};

class SdlGlWindow {
 public:
  // Initialises SDL video, opens the window and makes its context current. On failure returns
  // nothing and sets `error` to one line naming the cause.
  static std::unique_ptr<SdlGlWindow> Create(const WindowConfig& config, std::string& error);
  ~SdlGlWindow();
  SdlGlWindow(const SdlGlWindow&) = delete;
  SdlGlWindow& operator=(const SdlGlWindow&) = delete;

  SDL_Window* Native() const { return window_; }
  PixelSize WindowSize() const;    // screen coordinates, as mouse events report them
  PixelSize DrawableSize() const;  // render pixels (larger on high-density displays)
  float Dpi() const;               // of the window's display; 160 when the system cannot tell
  bool VsyncActive() const { return vsync_; }
  int RefreshRate() const;  // of the window's display; 0 when unknown
  bool FullScreen() const;
  void SetFullScreen(bool on);  // desktop full screen, no mode change
  void Resize(int width, int height);
  void Swap();

 private:
  SdlGlWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool vsync_ = false;
};

// Whether a window system is reachable at all; when not, `reason` says why in one line.
bool DisplayAvailable(std::string& reason);

}  // namespace rulo::app
