/*
 * Passes haptic requests on to an exchangeable backend and keeps the time of the one continuous
 * haptic itself. A start sets the active flag and the seconds left; a frame hook counts them down
 * and stops the haptic when they run out. Updates and stops are dropped while the flag is off.
 * Flag and countdown also run without a backend, so game code sees the same state with or without
 * a device.
 */
#include "platform/media/haptics.h"

#include <algorithm>
#include <string>

#include "platform/base/log.h"

namespace rulo {

std::string_view HapticTypeName(HapticType type) {
  switch (type) {
    case HapticType::Selection: return "Selection";
    case HapticType::Success: return "Success";
    case HapticType::Warning: return "Warning";
    case HapticType::Failure: return "Failure";
    case HapticType::LightImpact: return "LightImpact";
    case HapticType::MediumImpact: return "MediumImpact";
    case HapticType::HeavyImpact: return "HeavyImpact";
    case HapticType::RigidImpact: return "RigidImpact";
    case HapticType::SoftImpact: return "SoftImpact";
  }
  // Reached only by a value outside the enumerators; with no default label above, compilers can
  // warn about a missing case.
  return "Unknown";
}

void RecordingHaptics::Play(HapticType type) {
  entries_.push_back({Entry::Kind::OneShot, type});
}

void RecordingHaptics::StartContinuous(float intensity, float sharpness, float duration) {
  // Selection only fills the type's place here; readers must go by kind.
  entries_.push_back({Entry::Kind::ContinuousStart, HapticType::Selection, intensity, sharpness, duration});
}

void RecordingHaptics::UpdateContinuous(float intensity, float sharpness) {
  entries_.push_back({Entry::Kind::ContinuousUpdate, HapticType::Selection, intensity, sharpness});
}

void RecordingHaptics::StopContinuous() {
  entries_.push_back({Entry::Kind::ContinuousStop});
}

std::vector<HapticType> RecordingHaptics::OneShots() const {
  std::vector<HapticType> types;
  for (const Entry& e : entries_)
    if (e.kind == Entry::Kind::OneShot) types.push_back(e.type);
  return types;
}

namespace {
// Strength arrives from game code; a device takes 0 to 1 only.
float Unit(float value) { return std::clamp(value, 0.0f, 1.0f); }
}  // namespace

Haptics::Haptics(Engine& engine) : engine_(engine), backend_(std::make_shared<RecordingHaptics>()) {
  // Early in the frame, so a haptic that ran out is stopped before game code updates it again.
  hook_ = engine_.AddFrameHook(FramePhase::Input, -100, [this] { AdvanceContinuous(); });
}

// The hook's lambda holds this, so it must be gone before the object is. A haptic still running is
// stopped, since no countdown is left to end it.
Haptics::~Haptics() {
  engine_.RemoveFrameHook(hook_);
  if (continuousActive_ && backend_) backend_->StopContinuous();
}

void Haptics::SetBackend(std::shared_ptr<HapticsBackend> backend) {
  // A running haptic ends on the old backend and is not carried over to the new one. With the flag
  // cleared, updates are ignored until the next start.
  if (continuousActive_ && backend_) backend_->StopContinuous();
  continuousActive_ = false;
  backend_ = std::move(backend);
}

void Haptics::Play(HapticType type) {
  if (TraceEnabled()) Trace("haptic " + std::string(HapticTypeName(type)));
  if (backend_) backend_->Play(type);
}

void Haptics::StartContinuous(float intensity, float sharpness, float duration) {
  // Written as a negation so that NaN is refused as well, which "duration <= 0" would let through.
  // A refused start leaves a haptic that already runs untouched.
  if (!(duration > 0)) {
    LogWarning("haptics: continuous haptic of " + std::to_string(duration) + " s ignored");
    return;
  }
  if (TraceEnabled()) Trace("haptic continuous start");
  continuousActive_ = true;
  continuousRemaining_ = duration;
  if (backend_) backend_->StartContinuous(Unit(intensity), Unit(sharpness), duration);
}

void Haptics::UpdateContinuous(float intensity, float sharpness) {
  if (!continuousActive_) return;
  if (backend_) backend_->UpdateContinuous(Unit(intensity), Unit(sharpness));
}

void Haptics::StopContinuous() {
  if (!continuousActive_) return;
  if (TraceEnabled()) Trace("haptic continuous stop");
  // Clearing the flag makes a second stop do nothing, so the backend is told once per run.
  continuousActive_ = false;
  continuousRemaining_ = 0;
  if (backend_) backend_->StopContinuous();
}

void Haptics::AdvanceContinuous() {
  if (!continuousActive_) return;
  // The device keeps its own clock: a paused game (time scale 0) does not stretch the haptic.
  continuousRemaining_ -= engine_.Time().unscaledDeltaTime;
  // The end falls on a frame: with 0.05 s left and frames of 0.02 s, the third one stops it.
  if (continuousRemaining_ <= 0) StopContinuous();
}

}  // namespace rulo
