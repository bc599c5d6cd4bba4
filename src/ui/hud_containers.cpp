/*
 * Feeds the level caption and the money label from events, and turns a drag on a tutorial panel
 * into the game-start event. Both labels subscribe when shown and then ask their manager for a
 * refresh. The money label also pulses when money is spent and shakes when a purchase is refused.
 */
#include "ui/hud_containers.h"

#include "core/m_level.h"
#include "core/m_observer.h"
#include "economy/m_money.h"
#include "platform/data/scene_data.h"
#include "platform/base/tween.h"

namespace rulo {
namespace {

const ComponentRegistration<Container_LevelInfo> kLevelInfo("Container_LevelInfo", [](FieldTable<Container_LevelInfo>& f) {
  f.Add("levelInfoText", &Container_LevelInfo::levelInfoText);
});
const ComponentRegistration<Container_MoneyInfo> kMoneyInfo("Container_MoneyInfo", [](FieldTable<Container_MoneyInfo>& f) {
  f.Add("MoneyInfoText", &Container_MoneyInfo::MoneyInfoText);
});
const ComponentRegistration<Container_TutorialDragToPlay> kDrag("Container_TutorialDragToPlay");
const ComponentRegistration<Container_TutorialSwipeToPlay> kSwipe("Container_TutorialSwipeToPlay");

}  // namespace

void Container_LevelInfo::OnShown() {
  SubscribeWhileShown(M_Level::FakeLevelNumberChanged, &Container_LevelInfo::FakeLevelNumberChanged);
  // Must come after the subscription, or the label would miss the refresh and keep its old text
  // until the next change.
  M_Level::RefreshInvoke();
}

void Container_LevelInfo::FakeLevelNumberChanged(int, std::string text) {
  if (UiLabel* label = levelInfoText.Get()) label->SetText(std::move(text));
}

void Container_MoneyInfo::OnShown() {
  SubscribeWhileShown(M_Money::TotalMoneyChanged, &Container_MoneyInfo::TotalMoneyChanged);
  M_Money::RefreshInvoke();
  beginScale = Object().LocalScale();
  beginLocalEulerAngles = Object().LocalEulerAngles();
  SubscribeWhileShown(M_Money::OnNoMoney, &Container_MoneyInfo::NoMoney);
  SubscribeWhileShown(M_Money::OnMoneyDecrease, &Container_MoneyInfo::MoneyDecrease);
}

void Container_MoneyInfo::TotalMoneyChanged(int total) {
  if (UiLabel* label = MoneyInfoText.Get()) label->SetText(std::to_string(total));
}

void Container_MoneyInfo::MoneyDecrease() {
  GameObject* node = &Object();
  Tween::KillAll(node);
  // A pulse cut short leaves the node enlarged, so each one starts again from the resting scale.
  node->SetLocalScale(beginScale);
  const Vec3 rest = beginScale;
  // A resting scale of 1 grows to 1.25 in 0.2 seconds and returns in 0.5. The callback holds a
  // handle rather than the pointer, because the object may be gone by the time the first tween
  // completes.
  Tween::Scale(node, beginScale * 1.25f, 0.2f).OnComplete([node = Handle<GameObject>(node), rest] {
    if (node) Tween::Scale(node.Get(), rest, 0.5f);
  });
}

// The refused button's node is ignored: the label shakes whichever purchase failed.
void Container_MoneyInfo::NoMoney(GameObject*) {
  GameObject* node = &Object();
  Tween::KillAll(node);
  node->SetLocalScale(beginScale);
  node->SetLocalEulerAngles(beginLocalEulerAngles);
  Tween::PunchScale(node, {0.05f, 0.05f, 0.05f}, 0.5f, 10, 1);
  Tween::PunchRotation(node, {5, 5, 5}, 0.5f, 10, 1);
}

void Container_TutorialDragToPlay::OnBeginDrag(const UiPointerData&) {
  M_Observer::RaiseIfHandled(M_Observer::OnGameStart);
}

// The pointer data is not read, so the direction and length of the drag don't matter.
void Container_TutorialSwipeToPlay::OnBeginDrag(const UiPointerData&) {
  M_Observer::RaiseIfHandled(M_Observer::OnGameStart);
}

}  // namespace rulo
