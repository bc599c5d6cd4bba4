/*
 * Plays the cheer as a routine started on every show: hide the label, wait, pick a text, grow it,
 * then loop. tweenGreetingText holds whichever tween runs at the moment, so that destroying the
 * screen can stop even the endless one.
 */
#include "ui/level_end_complete_animation_screen.h"

#include "platform/data/scene_data.h"
#include "ui/screen_registration.h"

namespace rulo {
namespace {

const ComponentRegistration<LevelEndCompleteAnimationScreen> kRegistration(
    "LevelEndCompleteAnimationScreen", [](FieldTable<LevelEndCompleteAnimationScreen>& f) {
      DescribeScreen(f);
      f.Add("GreetingText", &LevelEndCompleteAnimationScreen::GreetingText);
    });

constexpr float kCheerDelaySeconds = 2.5f;

}  // namespace

void LevelEndCompleteAnimationScreen::OnShown() { StartRoutine(Greeting()); }

void LevelEndCompleteAnimationScreen::OnDestroyed() { tweenGreetingText.Kill(); }

Routine LevelEndCompleteAnimationScreen::Greeting() {
  if (!GreetingText) co_return;
  GameObject* label = &GreetingText->Object();
  label->SetLocalScale({0, 0, 0});
  co_await Seconds(kCheerDelaySeconds);
  // Tested again because the label may have been destroyed during the wait.
  if (!GreetingText) co_return;
  GreetingText->SetText(level_end::ChooseCheer(Texts, GetEngine().Rand()));
  // Grows to 1.5 in 0.5 s, then swings between 1.5 and 1.25, one second each way.
  tweenGreetingText = Tween::Scale(label, 1.5f, 0.5f).SetEase(Ease::OutExpo).OnComplete([this, label] {
    tweenGreetingText = Tween::Scale(label, 1.25f, 1).SetEase(Ease::OutSine).SetLoops(-1, LoopType::Yoyo);
  });
}

}  // namespace rulo
