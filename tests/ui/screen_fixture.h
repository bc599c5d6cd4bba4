// A screen stack over a small content folder of recording screens: each hook a screen receives is
// written to one log as "<id> <hook>". A screen with "atOnce": false holds its transitions until
// the test finishes them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/game_fixture.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/ui/ui_canvas.h"
#include "support/temp_dir.h"
#include "ui/screen_registration.h"
#include "ui/ui_manager.h"

namespace rulo::testing {

// An inline function with a static inside gives all source files that include this header the same
// log. It outlives each test, so the fixture empties it at the start.
inline std::vector<std::string>& ScreenLog() {
  static std::vector<std::string> log;
  return log;
}

class RecordingScreen : public ScreenUI {
 public:
  bool atOnce = true;
  std::optional<Data> lastData;

  std::string_view TypeName() const override { return "RecordingScreen"; }
  void OnSetup() override { Record("setup"); }
  void OnPush(const Data* data) override {
    // Keeps a copy, so a test can read the data after the push has returned. A push without data
    // clears what an earlier one left.
    lastData = data ? std::optional<Data>(*data) : std::nullopt;
    Record("push");
    // The hook is logged before the transition is finished, so that any hooks the finish sets off
    // come after it in the log.
    if (atOnce) PushFinished();
  }
  void OnPop() override {
    Record("pop");
    if (atOnce) PopFinished();
  }
  void OnFocus() override { Record("focus"); }
  void OnFocusLost() override { Record("focuslost"); }

 private:
  void Record(const char* hook) { ScreenLog().push_back(id()->ToString() + " " + hook); }
};

// The name given here must match the "type" that WriteScreen puts in the templates, and "atOnce"
// must match the key used by Screen_Slow.
inline const ComponentRegistration<RecordingScreen> kRecordingScreen("RecordingScreen", [](FieldTable<RecordingScreen>& f) {
  DescribeScreen(f);
  f.Add("atOnce", &RecordingScreen::atOnce);
});

// Writes the templates and points the content service at them, but leaves the manager to the test.
// A derived fixture can thus add screens of its own before it calls MakeManager.
class ScreenStackTest : public GameTest {
 protected:
  ScreenStackTest() {
    ScreenLog().clear();
    std::filesystem::create_directories(dir / "screens");
    WriteScreen("Screen_A");
    WriteScreen("Screen_B");
    WriteScreen("Screen_C");
    WriteScreen("Screen_M");
    WriteScreen("Screen_Cached", R"("keepCached": true)");
    WriteScreen("Screen_Over", R"("overrideManagedSorting": true, "overrideSortValue": 100)");
    WriteScreen("Screen_Slow", R"("atOnce": false)");
    WriteScreen("Screen_NoLayer", "", false);
    engine->Service<Content>().SetRoot(dir.string());
  }
  ~ScreenStackTest() override { std::filesystem::remove_all(dir); }

  void WriteScreen(const std::string& name, const std::string& settings = "", bool ownLayer = true) {
    // The settings are raw JSON members without a leading comma. Screen_Slow, for example, gets
    // {"type": "RecordingScreen", "atOnce": false} followed by a UiCanvas, which is left out when
    // ownLayer is false.
    std::ofstream out(dir / "screens" / (name + ".json"));
    out << R"({"name": ")" << name << R"(", "components": [{"type": "RecordingScreen")"
        << (settings.empty() ? "" : ", " + settings) << "}" << (ownLayer ? R"(, {"type": "UiCanvas"})" : "")
        << "]}";
  }

  // The root layer with its scaler and the manager over it.
  UIManager* MakeManager(bool withScaler = true) {
    auto canvas = engine->CreateDetached("Canvas");
    canvas->AddComponent<UiCanvas>();
    if (withScaler) canvas->AddComponent<CanvasScalar>();
    root = engine->Attach(canvas, nullptr);
    return Make<UIManager>("UIManager", [&](UIManager& m) {
      m.rootLayer = Handle<GameObject>(root);
      m.resourceTemplateDirectory = "screens";
    });
  }

  // Goes through UIManager::I(), so MakeManager must have been called first.
  std::vector<std::string> StackIds() const {
    std::vector<std::string> ids;
    for (const ScreenUI* s : UIManager::I()->Stack()) ids.push_back(s->id()->ToString());
    return ids;
  }
  // Copies the log before emptying it, so each call returns only the hooks since the last one.
  static std::vector<std::string> TakeLog() {
    std::vector<std::string> log = ScreenLog();
    ScreenLog().clear();
    return log;
  }

  // Initialised before the constructor body, which creates the screens folder inside it; the
  // destructor deletes the whole directory.
  std::filesystem::path dir = UniqueTempDir("rulo-screens");
  GameObject* root = nullptr;
};

}  // namespace rulo::testing
