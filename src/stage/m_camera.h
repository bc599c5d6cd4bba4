// The game camera's framing: steers the framing utility towards the active preset every frame and
// switches between the play framing (level ready) and the reveal framing (after completion).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/camera_framing.h"
#include "platform/base/engine.h"
#include "platform/base/tween.h"

namespace rulo {

struct FramingPreset {
  std::string Name = "PresetName";
  float Pitch = 0;
  float Yaw = 0;
  float Roll = 0;
  float PaddingLeft = 0;
  float PaddingRight = 0;
  float PaddingUp = 0;
  float PaddingDown = 0;
  float MoveSmoothTime = 0.19f;  // seconds of the smooth-damp towards this preset
};

// A critically damped spring step towards target, without a speed limit; velocity carries over
// between calls. A smoothing time below 0.0001 counts as 0.0001; the result never overshoots.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

class M_Camera : public Component {
 public:
  static constexpr int kPlayPreset = 0;
  static constexpr int kRevealPreset = 1;

  int PresetIndex = kPlayPreset;
  std::vector<FramingPreset> Presets;  // at least the play and the reveal preset
  Handle<rulo::CameraFraming> CameraFraming;
  Handle<GameObject> CameraTargetCont;  // the framing targets move with it
  PositionAndRotation targetPositionAndRotation;
  // Smoothing velocities of pitch, roll, yaw and the bottom, left, right and top margins.
  float velA = 0, velB = 0, velC = 0, velD = 0, velE = 0, velF = 0, velG = 0;
  // The HUD's top row (with the height rolls stand above the board) and a strip along the bottom, in the
  // UI's reference pixels, kept clear of the board during play (0: none), and the reference layout the UI
  // scaler fits whole into the screen (Expand), which sizes them.
  float HudBand = 0;
  float BottomBand = 0;
  Vec2 HudReferenceResolution{720, 1280};
  float hudWeight = 0, velHudWeight = 0;  // 1 in play, 0 in the reveal, glided between

  static inline Handle<M_Camera> II;
  // Nothing when the scene has no "M_Camera".
  static M_Camera* I();

  // Steers the framing parameters one frame towards the active preset and places the camera.
  void RefreshPositionAndRotation();
  // On the play preset and no longer gliding towards it: what the curtain waits for before it lowers.
  bool AtRestInPlay() const;

  std::string_view TypeName() const override { return "M_Camera"; }

 protected:
  void OnCreated() override;
  void OnAfterUpdate() override;
  void OnDestroyed() override;

 private:
  void GameReady();
  void GameStart() {}
  void GameComplete();
  Routine RevealFraming();
  void MoveTargetCont(Vec3 worldPosition, float seconds, Ease ease);
  void SteerTowards(const FramingPreset& preset, float deltaTime);
  // The reference layout's scale on the screen as it is now (the UI scaler's Expand).
  float HudScale() const;

  TweenHandle targetContMove_;
  int reportedBadIndex_ = -1;  // the bad index last reported, so a fault is logged once
};

}  // namespace rulo
