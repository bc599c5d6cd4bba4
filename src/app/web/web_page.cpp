#include "app/web/web_page.h"

#include <emscripten.h>

// The page (shell/app.js) keeps its side under Module.rulo; each call checks that it is there, so the
// game also runs on a bare page.

// clang-format off
EM_JS(int, rulo_web_storage_available, (), {
  return Module.rulo && Module.rulo.storageAvailable ? 1 : 0;
});

EM_JS(void, rulo_web_request_sync, (), {
  if (Module.rulo && Module.rulo.requestSync) Module.rulo.requestSync();
});

EM_JS(void, rulo_web_show_notice, (const char* text), {
  if (Module.rulo && Module.rulo.showNotice) Module.rulo.showNotice(UTF8ToString(text));
});

// The sound system's contexts live in emscripten's OpenAL (AL.contexts).
EM_JS(void, rulo_web_set_audio_running, (int running), {
  if (typeof AL === 'undefined' || !AL.contexts) return;
  for (var id in AL.contexts) {
    var context = AL.contexts[id];
    if (!context || !context.audioCtx) continue;
    if (running) context.audioCtx.resume(); else context.audioCtx.suspend();
  }
});

// Module.rulo.audioStates(): what each of those contexts does ("suspended", "running").
EM_JS(void, rulo_web_install_audio_states, (), {
  if (!Module.rulo) return;
  Module.rulo.audioStates = function() {
    var states = [];
    if (typeof AL === 'undefined' || !AL.contexts) return states;
    for (var id in AL.contexts) if (AL.contexts[id] && AL.contexts[id].audioCtx) states.push(AL.contexts[id].audioCtx.state);
    return states;
  };
});

EM_JS(void, rulo_web_vibrate, (int milliseconds), {
  if (typeof navigator !== 'undefined' && navigator.vibrate) navigator.vibrate(milliseconds);
});

EM_JS(void, rulo_web_want_pack, (const char* pack), {
  if (Module.rulo && Module.rulo.wantPack) Module.rulo.wantPack(UTF8ToString(pack));
});

EM_JS(void, rulo_web_first_frame, (), {
  if (Module.rulo && Module.rulo.firstFrame) Module.rulo.firstFrame();
});
// clang-format on

namespace rulo::app::web {

bool StorageAvailable() { return rulo_web_storage_available() != 0; }
void RequestStorageSync() { rulo_web_request_sync(); }
void ShowNotice(const std::string& text) { rulo_web_show_notice(text.c_str()); }
void SetAudioRunning(bool running) { rulo_web_set_audio_running(running ? 1 : 0); }
void InstallAudioStates() { rulo_web_install_audio_states(); }
void Vibrate(int milliseconds) { rulo_web_vibrate(milliseconds); }
void WantPack(const std::string& pack) { rulo_web_want_pack(pack.c_str()); }
void ReportFirstFrame() { rulo_web_first_frame(); }

}  // namespace rulo::app::web
