// A root UI layer on a fresh engine, with the managers the screens' pieces talk to (money, upgrades,
// ads, audio, haptics), and taps and drags through the real pointer path.
#pragma once

#include <string>

#include "core/game_fixture.h"
#include "economy/m_ads.h"
#include "economy/m_audio.h"
#include "economy/m_haptic.h"
#include "economy/m_money.h"
#include "economy/m_upgrade.h"
#include "platform/media/audio.h"
#include "platform/input/gestures.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_rect.h"

namespace rulo::testing {

class UiTest : public GameTest {
 protected:
  UiTest() {
    M_Ads::OnRewardedReturn.Clear();
    engine->Screen().width = 720;
    engine->Screen().height = 1280;
    engine->CreateObject("M_Haptic")->AddComponent<M_Haptic>();
    auto audio = engine->CreateDetached("M_Audio");
    audio->AddComponent<AudioSource>();
    audio->AddComponent<M_Audio>();
    engine->Attach(audio, nullptr);
    auto canvas = engine->CreateDetached("Canvas");
    canvas->AddComponent<UiCanvas>();
    canvas->AddComponent<CanvasScalar>();
    root = engine->Attach(canvas, nullptr);
  }

  // A UI object under the root (or a parent), centred at `position` (reference pixels from the centre).
  template <class... Components>
  GameObject* MakeUi(const std::string& name, Vec2 position, Vec2 size, GameObject* parent = nullptr) {
    auto object = engine->CreateDetached(name);
    UiRect* rect = object->AddComponent<UiRect>();
    rect->SetSizeDelta(size);
    (object->AddComponent<Components>(), ...);
    GameObject* attached = engine->Attach(object, parent ? parent : root);
    attached->GetComponent<UiRect>()->SetAnchoredPosition(position);
    return attached;
  }

  // Screen pixels of a point given in reference pixels from the centre (the layer is 1:1 here).
  Vec2 At(Vec2 reference) const { return {360 + reference.x, 640 + reference.y}; }

  void Down(Vec2 screen) { engine->Service<PointerInput>().Push({PointerEvent::Kind::Down, 0, screen}); }
  void Move(Vec2 screen) { engine->Service<PointerInput>().Push({PointerEvent::Kind::Move, 0, screen}); }
  void Up(Vec2 screen) { engine->Service<PointerInput>().Push({PointerEvent::Kind::Up, 0, screen}); }
  void Tap(Vec2 screen) {
    Down(screen);
    Frames(1);
    Up(screen);
    Frames(1);
  }
  // A drag from one point to another in a few moves.
  void Drag(Vec2 from, Vec2 to) {
    Down(from);
    Frames(1);
    for (int i = 1; i <= 4; ++i) {
      Move(from + (to - from) * (static_cast<float>(i) / 4));
      Frames(1);
    }
    Up(to);
    Frames(1);
  }

  GameObject* root = nullptr;
};

}  // namespace rulo::testing
