// A fresh engine, an in-memory settings store and a quiet hub for each game test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/dont_destroy.h"
#include "core/m_config.h"
#include "core/m_observer.h"
#include "economy/zestkit.h"
#include "platform/base/engine.h"
#include "platform/base/log.h"
#include "platform/data/prefs.h"

namespace rulo::testing {

inline void ResetLifecycleFlags() {
  for (bool* f : {&M_Observer::IsGameCreate, &M_Observer::IsGameReady, &M_Observer::IsGameStart,
                  &M_Observer::IsGameFail, &M_Observer::IsGameComplete, &M_Observer::IsGameRetry,
                  &M_Observer::IsGameContinue, &M_Observer::IsGameNextLevel})
    *f = false;
}

class GameTest : public ::testing::Test {
 protected:
  GameTest() {
    ResetLifecycleFlags();
    DontDestroy::created = false;
    M_Config::DebugFromCommandLine = false;
    Zestkit::SetOutputPath("");
    Prefs::SetCurrent(prefs);
    SetLogToStderr(false);
    SetLogSink([this](LogLevel, std::string_view text) { logLines.emplace_back(text); });
  }
  ~GameTest() override {
    SetLogSink({});
    SetLogToStderr(true);
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine->Step(1.0f / 60.0f);
  }
  // Steps until the scaled time has moved on by at least this much.
  void Advance(float seconds) {
    const float end = engine->Time().time + seconds;
    while (engine->Time().time < end) engine->Step(1.0f / 60.0f);
  }

  // An object with one component whose fields are set before its created callback runs.
  template <class T, class Setup>
  T* Make(const std::string& name, Setup setup, GameObject* parent = nullptr) {
    auto root = engine->CreateDetached(name);
    T* component = root->AddComponent<T>();
    setup(*component);
    engine->Attach(root, parent);
    return component;
  }
  template <class T>
  T* Make(const std::string& name, GameObject* parent = nullptr) {
    return Make<T>(name, [](T&) {}, parent);
  }

  std::shared_ptr<Prefs> prefs = Prefs::InMemory();
  std::vector<std::string> logLines;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

}  // namespace rulo::testing
