/*
 * Plays an endless pair of hand strokes over the tutorial roll and bends the roll to match. The
 * first frame lays out the two ends and starts the forward stroke; each finished stroke starts the
 * opposite one, and each tween update carries the roll's reference node along. Dismissal is final:
 * dismissed_ is never cleared, and both the setup and the strokes check it.
 */
#include "puzzle/rulo_tutorial.h"

#include "platform/geometry/deform.h"
#include "platform/base/log.h"
#include "platform/render/render.h"
#include "platform/data/scene_data.h"
#include "puzzle/rulo.h"

namespace rulo {
namespace {

const ComponentRegistration<RuloTutorial> kRegistration("RuloTutorial", [](FieldTable<RuloTutorial>& f) {
  f.Add("HandCont", &RuloTutorial::HandCont);
  f.Add("HandDown", &RuloTutorial::HandDown);
  f.Add("HandUp", &RuloTutorial::HandUp);
  f.Add("CurrentRulo", &RuloTutorial::CurrentRulo);
});

// Same bend rule as a finger drag.
constexpr float kBendHeight = -0.18f;

void SetShown(const Handle<GameObject>& node, bool shown) {
  if (GameObject* o = node.Get()) o->SetActive(shown);
}

}  // namespace

void RuloTutorial::OnFirstFrame() {
  // The player may touch the roll before this first frame; then no path is made and no stroke
  // starts.
  if (dismissed_) return;
  const Rulo* rulo = CurrentRulo.Get();
  if (!rulo || !rulo->BoundMin || !rulo->BoundMax) {
    LogWarning(Object().Name() + ": the tutorial hand has no built roll to show; it stays still");
    return;
  }
  LayOutPath(*rulo);
  if (BendModifier* bend = rulo->bendModifier.Get()) bend->alwaysChanging = true;
  GoAtoB();
}

// A at the roll's near end, B three fifths of the way to its far end, three quarters across.
void RuloTutorial::LayOutPath(const Rulo& rulo) {
  Engine& engine = GetEngine();
  GameObject* a = engine.CreateObject("A", &Object());
  GameObject* b = engine.CreateObject("B", &Object());
  // These are positions local to the roll's bounds, reused unconverted as positions under this
  // object, so the path lies on the roll only while the two frames agree.
  const Vec3 min = rulo.BoundMin->LocalPosition();
  const Vec3 max = rulo.BoundMax->LocalPosition();
  // With min (0, 0, 0) and max (4, 0, -10), across is 3, A is (3, 0, 0) and B is (3, 0, -6).
  const float across = 0.75f * max.x + 0.25f * min.x;
  a->SetLocalPosition({across, 0, min.z});
  b->SetLocalPosition({across, 0, 0.6f * max.z + 0.4f * min.z});
  A = Handle<GameObject>(a);
  B = Handle<GameObject>(b);
}

void RuloTutorial::GoAtoB() { Stroke(A.Get(), B.Get(), kForwardSpeed, true); }

void RuloTutorial::GoBToA() { Stroke(B.Get(), A.Get(), kBackSpeed, false); }

void RuloTutorial::Stroke(GameObject* from, GameObject* to, float speed, bool forward) {
  GameObject* hand = HandCont.Get();
  // If the hand or an end has gone, the chain simply ends, as only a finished stroke starts the
  // next.
  if (dismissed_ || !hand || !from || !to) return;
  SetShown(HandDown, !forward);
  SetShown(HandUp, forward);
  hand->SetLocalPosition(from->LocalPosition());
  const Handle<RuloTutorial> self(this);
  // Speed, not duration, is given: a path of 6 units takes 4 s forward at 1.5 and 2 s back at 3.
  // The callbacks hold a handle, since the component may be destroyed before they run.
  tweenHandCont = Tween::LocalMove(hand, to->LocalPosition(), speed)
                      .SetSpeedBased()
                      .SetEase(Ease::OutSine)
                      .OnUpdate([self] {
                        if (self) self->RuloFollow();
                      })
                      .OnComplete([self, forward] {
                        if (!self) return;
                        if (forward)
                          self->GoBToA();
                        else
                          self->GoAtoB();
                      });
}

void RuloTutorial::RuloFollow() {
  Rulo* rulo = CurrentRulo.Get();
  const GameObject* hand = HandCont.Get();
  if (!rulo || !hand) return;
  GameObject* reference = rulo->OffsetReferans.Get();
  if (!reference) return;
  // Must precede the bend, which reads the local z that results from this world position.
  reference->SetPosition(hand->Position());
  if (BendModifier* bend = rulo->bendModifier.Get())
    bend->SetOffset({-reference->LocalPosition().z, kBendHeight, 0});
  // The collider takes the shape the hand gives the roll, so a finger finds the roll where it is drawn.
  rulo->RefreshBounds();
}

void RuloTutorial::DestroyedTutorial() {
  if (dismissed_) return;
  // Set before anything is stopped, so a repeated call returns early and no further stroke can
  // begin.
  dismissed_ = true;
  // From here the hand no longer moves the reference node. RuloControl dismisses the hand before
  // it measures the finger's offset, so that offset stays valid for the drag.
  tweenHandCont.Kill();
  if (GameObject* hand = HandCont.Get())
    for (SpriteRenderer* sprite : hand->GetComponentsInChildren<SpriteRenderer>())
      Tween::Fade(sprite, 0, kFadeSeconds);
  StartRoutine(FadeOutAndDestroy());
}

Routine RuloTutorial::FadeOutAndDestroy() {
  // The same length as the sprite fades, so the object is not removed while they are still visibly
  // running.
  co_await Seconds(kFadeSeconds);
  GetEngine().Destroy(&Object());
}

}  // namespace rulo
