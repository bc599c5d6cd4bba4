// The tutorial hand: on tutorial levels it strokes back and forth along the tutorial roll, which
// unrolls and rolls up under it as if a finger dragged it, until the player first touches that roll.
#pragma once

#include <string_view>

#include "platform/base/engine.h"
#include "platform/base/tween.h"

namespace rulo {

class Rulo;

class RuloTutorial : public Component {
 public:
  Handle<GameObject> HandCont;  // moved by the strokes; its sprites fade out at the end
  Handle<GameObject> HandDown;  // the pose of the return stroke
  Handle<GameObject> HandUp;    // the pose of the forward stroke
  Handle<Rulo> CurrentRulo;     // set by the roll right after cloning the hand
  Handle<GameObject> A;         // the stroke's ends, made on the first frame
  Handle<GameObject> B;
  TweenHandle tweenHandCont;

  static constexpr float kForwardSpeed = 1.5f;  // units per second, unrolling
  static constexpr float kBackSpeed = 3;        // rolling up goes twice as fast
  static constexpr float kFadeSeconds = 0.25f;

  void GoAtoB();
  void GoBToA();
  // Stops the hand where it is, fades it out and removes it.
  void DestroyedTutorial();

  std::string_view TypeName() const override { return "RuloTutorial"; }

 protected:
  void OnFirstFrame() override;

 private:
  void LayOutPath(const Rulo& rulo);
  void Stroke(GameObject* from, GameObject* to, float speed, bool forward);
  // The roll follows the hand as it would follow a dragging finger.
  void RuloFollow();
  Routine FadeOutAndDestroy();

  bool dismissed_ = false;
};

}  // namespace rulo
