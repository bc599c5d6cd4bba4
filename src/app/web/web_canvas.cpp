/*
 * Creates the page's WebGL2 context and keeps the canvas's pixel size in step with its layout
 * size. Follow stores the size and ratio that PageToRender uses, so pointer positions match the
 * size last applied.
 */
#include "app/web/web_canvas.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

namespace rulo::app::web {
namespace {

constexpr const char* kCanvas = "#canvas";

}  // namespace

// A 390 by 844 canvas at ratio 3 is capped to 2 and gives 780 by 1688. A ratio of zero or less
// counts as 1, and an empty canvas still gets one pixel each way.
CanvasSize RenderSizeFor(double cssWidth, double cssHeight, double devicePixelRatio) {
  const double ratio = std::clamp(devicePixelRatio > 0 ? devicePixelRatio : 1.0, 1.0, kMaxPixelRatio);
  return {std::max(1, static_cast<int>(std::lround(cssWidth * ratio))),
          std::max(1, static_cast<int>(std::lround(cssHeight * ratio))), ratio};
}

std::unique_ptr<Canvas> Canvas::Create(std::string& error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = false;
  attributes.depth = true;
  // The renderer marks in the stencil what a later camera covers, so earlier cameras skip those pixels.
  attributes.stencil = true;
  // A multisampled canvas cannot take the blit that letterboxes the game frame.
  attributes.antialias = false;
  attributes.premultipliedAlpha = false;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (context <= 0) {
    error = "this browser cannot draw WebGL2 on the page's canvas";
    return nullptr;
  }
  if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
    error = "the WebGL2 context cannot be made current";
    return nullptr;
  }
  std::unique_ptr<Canvas> canvas(new Canvas);
  canvas->context_ = context;
  // Sets the size at once, so Size and PageToRender work before the first frame.
  canvas->Follow();
  return canvas;
}

Canvas::~Canvas() {
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

const CanvasSize& Canvas::Follow() {
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
  const CanvasSize wanted = RenderSizeFor(cssWidth, cssHeight, emscripten_get_device_pixel_ratio());
  // Setting a canvas's size clears its drawing even when the numbers are the same, so it is done
  // only on a change.
  if (!(wanted == size_)) {
    size_ = wanted;
    emscripten_set_canvas_element_size(kCanvas, size_.width, size_.height);
  }
  return size_;
}

// Page y grows downwards and render y upwards: at height 1200 and ratio 2, a cssY of 100 becomes
// 1000.
Vec2 Canvas::PageToRender(double cssX, double cssY) const {
  return {static_cast<float>(cssX * size_.ratio), static_cast<float>(size_.height - cssY * size_.ratio)};
}

}  // namespace rulo::app::web
