// The functions the page calls (shell/app.js): input, lifecycle, and a look at the scene for the
// browser tests.
#include <emscripten.h>

#include <string>
#include <string_view>

#include "app/web/web_frontend.h"
#include "platform/base/engine.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_slider.h"

namespace {

using rulo::app::web::CurrentGame;

rulo::GameObject* FindShown(rulo::GameObject& object, std::string_view name) {
  if (!object.ActiveSelf()) return nullptr;
  if (object.Name() == name) return &object;
  for (rulo::GameObject* child : object.Children())
    if (rulo::GameObject* found = FindShown(*child, name)) return found;
  return nullptr;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

}  // namespace

extern "C" {

// kind: 0 down, 1 move, 2 up; id: -1 for the mouse, the browser's pointer id for a touch.
EMSCRIPTEN_KEEPALIVE void rulo_web_pointer(int kind, double id, double cssX, double cssY) {
  if (auto* game = CurrentGame()) {
    const auto k = kind == 0 ? rulo::PointerEvent::Kind::Down
                             : kind == 1 ? rulo::PointerEvent::Kind::Move : rulo::PointerEvent::Kind::Up;
    game->Pointer(k, static_cast<std::int64_t>(id), cssX, cssY);
  }
}

// Before main(): the page's test options from its URL.
EMSCRIPTEN_KEEPALIVE void rulo_web_page_options(int fixedStep, double pauseAt, int autoplayLevels) {
  rulo::app::web::PageOptions& options = rulo::app::web::CurrentPageOptions();
  options.fixedStep = fixedStep != 0;
  options.pauseAt = pauseAt;
  options.autoplayLevels = autoplayLevels;
}

EMSCRIPTEN_KEEPALIVE void rulo_web_pause_at(double seconds) { rulo::app::web::CurrentPageOptions().pauseAt = seconds; }

EMSCRIPTEN_KEEPALIVE int rulo_web_back() { return CurrentGame() && CurrentGame()->Back() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void rulo_web_set_hidden(int hidden) {
  if (auto* game = CurrentGame()) game->SetHidden(hidden != 0);
}

// The page's safe area in CSS pixels (env(safe-area-inset-*)): the HUD keeps clear of notches.
EMSCRIPTEN_KEEPALIVE void rulo_web_safe_area(double top, double right, double bottom, double left) {
  rulo::app::web::SetPageSafeArea(top, right, bottom, left);
}

EMSCRIPTEN_KEEPALIVE void rulo_web_set_context_lost(int lost) {
  if (auto* game = CurrentGame()) game->SetContextLost(lost != 0);
}

EMSCRIPTEN_KEEPALIVE void rulo_web_gesture() {
  if (auto* game = CurrentGame()) game->Gesture();
}

// late.js wrote a file of a later pack under /content (its path there).
EMSCRIPTEN_KEEPALIVE void rulo_web_file_arrived(const char* path) {
  if (auto* game = CurrentGame(); game && path) game->FileArrived(path);
}

// Ends a profiled run's profile (?profile): its file is complete in the page's file system after it.
EMSCRIPTEN_KEEPALIVE int rulo_web_end_profile() { return CurrentGame() ? CurrentGame()->EndProfile() : 2; }

EMSCRIPTEN_KEEPALIVE double rulo_web_game_time() {
  return CurrentGame() ? CurrentGame()->GetEngine().Time().time : -1;
}

// The first shown object of that name ("Name" or "Name/Child/..."), as JSON: whether it is there, its
// label's text and its slider's value. For the browser tests, which check what the player sees.
EMSCRIPTEN_KEEPALIVE const char* rulo_web_inspect(const char* path) {
  static std::string out;
  out = "{\"found\":false}";
  rulo::app::web::WebGame* game = CurrentGame();
  if (!game || !path) return out.c_str();
  const std::string_view whole(path);
  const std::size_t slash = whole.find('/');
  rulo::GameObject* object = nullptr;
  for (rulo::GameObject* root : game->GetEngine().Roots())
    if ((object = FindShown(*root, whole.substr(0, slash)))) break;
  if (object && slash != std::string_view::npos) object = object->FindChild(whole.substr(slash + 1));
  if (!object || !object->ActiveInHierarchy()) return out.c_str();
  out = "{\"found\":true";
  if (auto* label = object->GetComponent<rulo::UiLabel>()) out += ",\"text\":" + JsonString(label->Text());
  if (auto* slider = object->GetComponent<rulo::UiSlider>()) out += ",\"value\":" + std::to_string(slider->Value());
  out += "}";
  return out.c_str();
}

}  // extern "C"
