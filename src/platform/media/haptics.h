// Device haptics: one-shot haptics by type and one continuous haptic (intensity, sharpness, duration),
// played through a backend (game-controller rumble in the window frontend, a recording one elsewhere).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/engine.h"

namespace rulo {

enum class HapticType { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, RigidImpact, SoftImpact };

// The type's name as written in trace lines: "RigidImpact".
std::string_view HapticTypeName(HapticType type);

// What a device does. Intensity and sharpness are 0 to 1; durations are seconds.
class HapticsBackend {
 public:
  virtual ~HapticsBackend() = default;
  virtual void Play(HapticType type) = 0;
  virtual void StartContinuous(float intensity, float sharpness, float duration) = 0;
  virtual void UpdateContinuous(float intensity, float sharpness) = 0;
  virtual void StopContinuous() = 0;
};

// Keeps a list of what was asked: the default backend, used by the headless frontend and tests.
class RecordingHaptics : public HapticsBackend {
 public:
  struct Entry {
    enum class Kind { OneShot, ContinuousStart, ContinuousUpdate, ContinuousStop } kind;
    HapticType type = HapticType::Selection;  // one-shots only
    float intensity = 0;
    float sharpness = 0;
    float duration = 0;  // starts only
  };
  void Play(HapticType type) override;
  void StartContinuous(float intensity, float sharpness, float duration) override;
  void UpdateContinuous(float intensity, float sharpness) override;
  void StopContinuous() override;

  const std::vector<Entry>& Entries() const { return entries_; }
  std::vector<HapticType> OneShots() const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

// The engine service: engine.Service<Haptics>().
class Haptics {
 public:
  explicit Haptics(Engine& engine);
  ~Haptics();
  Haptics(const Haptics&) = delete;
  Haptics& operator=(const Haptics&) = delete;

  void Play(HapticType type);
  // Starts the continuous haptic (restarting one that runs); it ends by itself after duration
  // seconds of real time.
  void StartContinuous(float intensity, float sharpness, float duration);
  // New strength for the running continuous haptic; nothing when none runs.
  void UpdateContinuous(float intensity, float sharpness);
  // Nothing when none runs.
  void StopContinuous();

  bool ContinuousActive() const { return continuousActive_; }
  // Seconds left of the running continuous haptic (0 when none runs).
  float ContinuousRemaining() const { return continuousActive_ ? continuousRemaining_ : 0; }

  // nullptr means no device: everything is dropped.
  void SetBackend(std::shared_ptr<HapticsBackend> backend);
  HapticsBackend* Backend() const { return backend_.get(); }
  // The recording backend, when that is the one in use.
  RecordingHaptics* Recording() const { return dynamic_cast<RecordingHaptics*>(backend_.get()); }

 private:
  void AdvanceContinuous();

  Engine& engine_;
  std::shared_ptr<HapticsBackend> backend_;
  bool continuousActive_ = false;
  float continuousRemaining_ = 0;
  int hook_ = 0;
};

}  // namespace rulo
