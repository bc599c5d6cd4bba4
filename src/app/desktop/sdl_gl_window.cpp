/*
 * Opens an SDL window with a current OpenGL 3.3 core context, answers questions about its size and
 * display, and tears it down. Create runs in a fixed order: SDL video, attributes, window,
 * context, version check, library pinning, swap interval. Once SDL video runs, a half-built object
 * owns what exists so far, so an early return cleans up through the destructor. Sizes and display
 * data are asked of SDL on each call; only the vsync result is stored.
 */
#include "app/desktop/sdl_gl_window.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <set>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace rulo::app {

namespace {

// Paths of the shared libraries mapped into the process now.
std::set<std::string> LoadedLibraries() {
  std::set<std::string> paths;
#if defined(__linux__) && !defined(__ANDROID__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        // The main program is listed with an empty name, which is no library path, so it is left
        // out.
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
        return 0;
      },
      &paths);
#endif
  return paths;
}

// The GL driver keeps allocations referenced from its own static data until the process ends. Unloading it
// when the window closes strands them where nothing points at them any more, in a module the leak checker
// can no longer name; so the libraries that the window and its context brought in stay loaded.
void KeepLoadedSince(const std::set<std::string>& before) {
#if defined(__linux__) && !defined(__ANDROID__)
  // RTLD_NOLOAD yields a handle only for a library still mapped, and RTLD_NODELETE makes it
  // permanent; dlclose then gives back just the reference taken here.
  for (const std::string& path : LoadedLibraries())
    if (!before.count(path))
      if (void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
#else
  (void)before;
#endif
}

}  // namespace

bool DisplayAvailable(std::string& reason) {
#if defined(__linux__) && !defined(__ANDROID__)
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as unset; one non-empty variable is enough.
  if ((!x11 || !*x11) && (!wayland || !*wayland)) {
    reason = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set; run with --headless to play without a window";
    return false;
  }
#endif
  (void)reason;
  return true;
}

std::unique_ptr<SdlGlWindow> SdlGlWindow::Create(const WindowConfig& config, std::string& error) {
  const std::set<std::string> loadedBefore = LoadedLibraries();
  // With SDL_MAIN_HANDLED the program keeps its own main, so SDL has to be told that start-up is
  // done before a subsystem is initialised.
  SDL_SetMainReady();
  // Touches arrive as touch events; mouse events that SDL makes up from them would count twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display: cannot start SDL video (") + SDL_GetError() +
            "); run with --headless to play without a window";
    return nullptr;
  }
  // Made only after SDL video has started, because the destructor quits that subsystem
  // unconditionally.
  std::unique_ptr<SdlGlWindow> window(new SdlGlWindow);
  // SDL applies these attributes while creating the window and context, so setting them later
  // would have no effect on either.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // the renderer skips what a later camera covers
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  window->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     config.width, config.height, flags);
  if (!window->window_) {
    error = std::string("cannot open an OpenGL window: ") + SDL_GetError();
    return nullptr;
  }
  window->context_ = SDL_GL_CreateContext(window->window_);
  if (!window->context_) {
    error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  // The version is ten times the major number plus the minor: 3.3 gives 33 and passes, while 21 is
  // reported as 2.1. The query needs the current context made above.
  if (epoxy_gl_version() < 33) {
    error = "cannot create an OpenGL 3.3 core context: the driver offers OpenGL " +
            std::to_string(epoxy_gl_version() / 10) + "." + std::to_string(epoxy_gl_version() % 10);
    return nullptr;
  }
  KeepLoadedSince(loadedBefore);
  // A driver can refuse interval 1, so vsync_ holds what was achieved rather than what was asked
  // for.
  window->vsync_ = config.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!window->vsync_) SDL_GL_SetSwapInterval(0);
  return window;
}

// The context goes before the window it draws to, and the subsystem last. The null checks cover a
// Create that stopped halfway.
SdlGlWindow::~SdlGlWindow() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

PixelSize SdlGlWindow::WindowSize() const {
  PixelSize size;
  SDL_GetWindowSize(window_, &size.width, &size.height);
  return size;
}

PixelSize SdlGlWindow::DrawableSize() const {
  PixelSize size;
  SDL_GL_GetDrawableSize(window_, &size.width, &size.height);
  return size;
}

float SdlGlWindow::Dpi() const {
  float diagonal = 0;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) != 0 || !(diagonal > 0)) return 160;
  return diagonal;
}

int SdlGlWindow::RefreshRate() const {
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) != 0) return 0;
  return mode.refresh_rate;
}

bool SdlGlWindow::FullScreen() const {
  // The desktop flag contains the plain full-screen bit, so the whole mask is compared; a non-zero
  // test would also accept exclusive full screen.
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlGlWindow::SetFullScreen(bool on) { SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

void SdlGlWindow::Resize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

void SdlGlWindow::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace rulo::app
