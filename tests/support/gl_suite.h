// The window suites' shared set-up: one window and its renderer for a whole suite, closed at its end.
#pragma once

#include <string>

#include "app/desktop/sdl_gl_window.h"
#include "app/gl/gl_renderer.h"

namespace rulo::testing {

struct GlSuiteWindow {
  int width = 64;
  int height = 64;
  bool hidden = true;
};

// Opens the window and the renderer on its context; returns why when either cannot be made (both stay null then,
// or the window alone is open).
inline std::string OpenGlSuite(const char* title, app::SdlGlWindow*& window, app::GlRenderer*& renderer,
                               GlSuiteWindow size = {}) {
  std::string error;
  window = app::SdlGlWindow::Create({.title = title, .width = size.width, .height = size.height, .hidden = size.hidden},
                                    error)
               .release();
  if (window) renderer = app::GlRenderer::Create(error).release();
  return error;
}

// The renderer first: its GL objects live on the window's context.
inline void CloseGlSuite(app::SdlGlWindow*& window, app::GlRenderer*& renderer) {
  delete renderer;
  renderer = nullptr;
  delete window;
  window = nullptr;
}

}  // namespace rulo::testing
