// What the browser tests read of the game frame: its size and safe area, where it lands on the canvas, and
// where a shown UI object lies in it.
#include <emscripten.h>

#include <string>

#include "app/web/web_frontend.h"
#include "platform/ui/ui_rect.h"

namespace {

std::string Number(double v) { return std::to_string(v); }

std::string RectJson(double x, double y, double w, double h) {
  return "[" + Number(x) + "," + Number(y) + "," + Number(w) + "," + Number(h) + "]";
}

}  // namespace

extern "C" {

// {"width", "height", "safeArea": [top, right, bottom, left], "present": [x, y, w, h], "canvas": [w, h]}, in
// frame pixels (safe area) and canvas pixels (present, canvas).
EMSCRIPTEN_KEEPALIVE const char* rulo_web_frame() {
  static std::string out;
  out = "{}";
  rulo::app::web::WebGame* game = rulo::app::web::CurrentGame();
  if (!game) return out.c_str();
  const rulo::ScreenState& screen = game->GetEngine().Screen();
  const rulo::app::FrameChoice& frame = game->CurrentFrame();
  const rulo::app::web::CanvasSize canvas = game->CanvasRenderSize();
  const rulo::ScreenInsets& s = screen.safeArea;
  out = "{\"width\":" + std::to_string(screen.width) + ",\"height\":" + std::to_string(screen.height) +
        ",\"safeArea\":" + RectJson(s.top, s.right, s.bottom, s.left) + ",\"present\":" +
        RectJson(frame.present.x, frame.present.y, frame.present.width, frame.present.height) + ",\"canvas\":[" +
        std::to_string(canvas.width) + "," + std::to_string(canvas.height) + "]}";
  return out.c_str();
}

// {"found", "rect": [x, y, w, h]}: the shown UI object of that name, in frame pixels from the bottom left.
EMSCRIPTEN_KEEPALIVE const char* rulo_web_rect(const char* name) {
  static std::string out;
  out = "{\"found\":false}";
  rulo::app::web::WebGame* game = rulo::app::web::CurrentGame();
  if (!game || !name) return out.c_str();
  const rulo::GameObject* object = game->GetEngine().Find(name);
  const rulo::UiRect* rect = object ? object->GetComponent<rulo::UiRect>() : nullptr;
  if (!rect) return out.c_str();
  const rulo::Rect r = rect->PixelRect();
  out = "{\"found\":true,\"rect\":" + RectJson(r.x, r.y, r.width, r.height) + "}";
  return out.c_str();
}

}  // extern "C"
