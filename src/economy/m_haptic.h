// Haptic feedback: one-shot haptics for roll events and completion, and a continuous ticking haptic
// while a roll moves; all of them only with vibration on (switching it off stops a running one).
#pragma once

#include "platform/base/engine.h"
#include "platform/media/haptics.h"

namespace rulo {

class M_Haptic : public Component {
 public:
  static inline Handle<M_Haptic> II;
  // The scene must hold "M_Haptic": a setup error otherwise.
  static M_Haptic* I();

  // The vibration setting: on when the stored value is 1.
  bool IsHapticActive() const;
  void IsHapticActive(bool on);

  void HapticTrueRuloDown();
  void HapticWrongRuloDown();
  void HapticRuloOpened();
  void HapticRuloClosed();
  void HapticLevelComplete_00();
  // Read the setting and play nothing: hooks kept for the buttons and the confetti.
  void ButtonClick();
  void ConfetiHit();
  void ImpactFeedbackLight();
  void HapticToogle();

  virtual void ContinuousHapticsStart();
  virtual void ContinuousHapticsStop();
  // One step of a moving roll, its progress clamped to 0..1: a tick about six times a second.
  void RuloContinuousHapticsUpdate(float percent);

  float ContinuousIntensity() const { return continuousIntensity; }
  float ContinuousSharpness() const { return continuousSharpness; }

  std::string_view TypeName() const override { return "M_Haptic"; }

 protected:
  void OnCreated() override { II = Handle<M_Haptic>(this); }
  virtual void UpdateContinuous();

 private:
  void PlayIfActive(HapticType type);

  float continuousIntensity = 1;
  float continuousSharpness = 1;
  float continuousDuration = 30;
  bool continuousActive = false;
  float timeCounter = 0;
};

}  // namespace rulo
