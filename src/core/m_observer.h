// The lifecycle hub: eight static events and the eight flags telling which of them came last.
#pragma once

#include "platform/base/engine.h"
#include "platform/base/event.h"
#include "platform/base/log.h"

namespace rulo {

// A parameterless lifecycle event that prints its name under --trace as it is raised.
class LifecycleEvent : public Event<> {
 public:
  explicit LifecycleEvent(const char* name) : name_(name) {}
  void Raise() const {
    Trace(name_);
    Event<>::Raise();
  }
  const char* Name() const { return name_; }

 private:
  const char* name_;
};

class M_Observer : public Component {
 public:
  static inline bool IsGameCreate = false;
  static inline bool IsGameReady = false;
  static inline bool IsGameStart = false;
  static inline bool IsGameFail = false;
  static inline bool IsGameComplete = false;
  static inline bool IsGameRetry = false;
  static inline bool IsGameContinue = false;
  static inline bool IsGameNextLevel = false;

  static inline LifecycleEvent OnGameCreate{"GameCreate"};
  static inline LifecycleEvent OnGameReady{"GameReady"};
  static inline LifecycleEvent OnGameStart{"GameStart"};
  static inline LifecycleEvent OnGameFail{"GameFail"};
  static inline LifecycleEvent OnGameComplete{"GameComplete"};
  static inline LifecycleEvent OnGameRetry{"GameRetry"};
  static inline LifecycleEvent OnGameContinue{"GameContinue"};
  static inline LifecycleEvent OnGameNextLevel{"GameNextLevel"};

  static inline Handle<M_Observer> II;
  // Lives on "M_Game"; nothing when the scene has no such object.
  static M_Observer* I();

  // The raiser's protocol: raise only when someone listens.
  static void RaiseIfHandled(const LifecycleEvent& event) {
    if (event.HasHandlers()) event.Raise();
  }

  std::string_view TypeName() const override { return "M_Observer"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;

 private:
  static void SetOnly(bool& flag);
  void GameCreate() { SetOnly(IsGameCreate); }
  void GameReady() { SetOnly(IsGameReady); }
  void GameStart() { SetOnly(IsGameStart); }
  void GameFail() { SetOnly(IsGameFail); }
  void GameComplete() { SetOnly(IsGameComplete); }
  void GameRetry() { SetOnly(IsGameRetry); }
  void GameContinue() { SetOnly(IsGameContinue); }
  void GameNextLevel() { SetOnly(IsGameNextLevel); }
};

}  // namespace rulo
