/*
 * Sends haptics to the platform's Haptics service, each start or one-shot only after a look at the
 * stored setting. For a moving roll, ContinuousHapticsStart opens one long haptic and
 * RuloContinuousHapticsUpdate then shapes it into ticks by changing its strength. continuousActive
 * ties these together: a second start is ignored until a stop, and updates or stops without a
 * start do nothing.
 */
#include "economy/m_haptic.h"

#include "core/manager_lookup.h"
#include "core/settings.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

constexpr float kTickWindow = 0.0025f;
constexpr float kTickPeriod = 0.175f;

const ComponentRegistration<M_Haptic> kRegistration("M_Haptic", [](FieldTable<M_Haptic>&) {});

}  // namespace

M_Haptic* M_Haptic::I() { return LookUpManager(II, "M_Haptic", WhenMissing::SetupError); }

bool M_Haptic::IsHapticActive() const { return Settings::Haptic.IsOn(); }
void M_Haptic::IsHapticActive(bool on) { Settings::Haptic.Set(on); }

void M_Haptic::PlayIfActive(HapticType type) {
  if (IsHapticActive()) GetEngine().Service<Haptics>().Play(type);
}

void M_Haptic::HapticTrueRuloDown() { PlayIfActive(HapticType::RigidImpact); }
void M_Haptic::HapticWrongRuloDown() { PlayIfActive(HapticType::Failure); }
void M_Haptic::HapticRuloOpened() { PlayIfActive(HapticType::MediumImpact); }
void M_Haptic::HapticRuloClosed() { PlayIfActive(HapticType::HeavyImpact); }
void M_Haptic::HapticLevelComplete_00() { PlayIfActive(HapticType::Success); }

void M_Haptic::ButtonClick() { (void)IsHapticActive(); }
void M_Haptic::ConfetiHit() { (void)IsHapticActive(); }
void M_Haptic::ImpactFeedbackLight() { (void)IsHapticActive(); }

void M_Haptic::HapticToogle() { Settings::Haptic.Toggle(); }

void M_Haptic::ContinuousHapticsStart() {
  // Vibration switched off means no vibration at all, the roll's continuous one included.
  if (continuousActive || !IsHapticActive()) return;
  continuousActive = true;
  GetEngine().Service<Haptics>().StartContinuous(continuousIntensity, continuousSharpness, continuousDuration);
}

void M_Haptic::ContinuousHapticsStop() {
  if (!continuousActive) return;
  continuousActive = false;
  GetEngine().Service<Haptics>().StopContinuous();
}

void M_Haptic::UpdateContinuous() {
  if (!continuousActive) return;
  // Goes through ContinuousHapticsStop so that the flag is cleared too; switching vibration back
  // on needs a new start before the roll is felt again.
  if (!IsHapticActive()) {  // switched off while a roll moves
    ContinuousHapticsStop();
    return;
  }
  GetEngine().Service<Haptics>().UpdateContinuous(continuousIntensity, continuousSharpness);
}

void M_Haptic::RuloContinuousHapticsUpdate(float percent) {
  // The window is shorter than a usual frame, so a tick lasts one call: the one that finds the
  // counter at 0. Halfway through a roll it has intensity 0.575 and sharpness 0.525.
  if (timeCounter < kTickWindow) {
    continuousIntensity = 0.4f + 0.35f * percent;
    continuousSharpness = 0.4f + 0.25f * percent;
  } else {
    continuousIntensity = 0;
    continuousSharpness = 0;
  }
  timeCounter += GetEngine().Time().deltaTime;
  // At 60 frames a second the eleventh step brings the counter to about 0.183, past the period, so
  // every eleventh call ticks.
  if (timeCounter > kTickPeriod) timeCounter = 0;
  UpdateContinuous();
}

}  // namespace rulo
