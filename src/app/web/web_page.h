// What the game asks of the page around it (shell/app.js): saved progress, sound, vibration, notices.
// Each call is a small piece of JavaScript; the page's side is documented in docs/web.md.
#pragma once

#include <string>

namespace rulo::app::web {

// Where settings.db lives when the browser keeps it (IndexedDB mounted there before main() ran).
inline constexpr const char* kPersistentDataDir = "/data";
// Where it lives for this visit only, when the browser refuses storage.
inline constexpr const char* kMemoryDataDir = "/memory";

// Whether the page could mount IndexedDB and load the saved files.
bool StorageAvailable();
// Copies the data folder to IndexedDB now (again when one copy is already under way).
void RequestStorageSync();
// Shows one line over the game (the storage notice).
void ShowNotice(const std::string& text);

// Resumes or suspends every WebAudio context the sound system made.
void SetAudioRunning(bool running);
// Lets the page ask what the sound system's contexts do (Module.rulo.audioStates()).
void InstallAudioStates();
// navigator.vibrate, where the browser has it.
void Vibrate(int milliseconds);

// Asks the page to fetch that pack of later files before the others (late.js).
void WantPack(const std::string& pack);

// Tells the page the first frame is drawn: the loading bar goes.
void ReportFirstFrame();

}  // namespace rulo::app::web
