// A level board built in code: camera above the board, haptics manager, and a level whose rolls
// are real roll pieces (picture strip, reference node, deformation components) that run their own
// build. Fingers go through the gesture layer at the screen points of board positions.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../core/game_fixture.h"
#include "core/m_observer.h"
#include "economy/m_haptic.h"
#include "platform/geometry/deform.h"
#include "platform/input/gestures.h"
#include "platform/media/haptics.h"
#include "platform/geometry/physics.h"
#include "platform/data/prefs.h"
#include "platform/render/render.h"
#include "platform/geometry/slicing.h"
#include "puzzle/level.h"
#include "puzzle/rulo.h"
#include "puzzle/rulo_control.h"

namespace rulo::testing {

// Where a strip lies: centre on the board, length along its picture's up, turn about Z in degrees.
struct StripPlacement {
  std::string name;
  Vec2 centre{0, 0};
  float turn = 0;
  float length = 4;
  float width = 1;
};

class RuloBoardTest : public GameTest {
 protected:
  static constexpr int kRuloLayer = 8;
  static constexpr float kPixelsPerUnit = 20;
  // Strips lie just above the board, so that one lying on another is found higher than the board.
  static constexpr float kRuloHeight = 0.1f;

  RuloBoardTest() {
    M_Haptic::II.Reset();
    M_Haptic* haptic = Make<M_Haptic>("M_Haptic");
    haptic->IsHapticActive(true);
    GameObject* camera = engine->CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->SetPosition({0, 0, 10});
    camera->AddComponent<Camera>();
  }

  // A level with these strips in its roll container, in this (the correct) order.
  Level* MakeLevel(const std::vector<StripPlacement>& strips) {
    auto root = engine->CreateDetached("Level_Test");
    GameObject* cont = engine->CreateObject("RuloCont", root.get());
    for (const StripPlacement& strip : strips) AddRulo(*cont, strip);
    auto* control = root->AddComponent<RuloControl>();
    control->RuloCont = Handle<GameObject>(cont);
    control->RuloLayerMask = 1u << kRuloLayer;
    auto* level = root->AddComponent<Level>();
    engine->Attach(root, nullptr);
    levelObject = Handle<GameObject>(root.get());
    return level;
  }

  // Steps until every roll has finished its build.
  void BuildRolls() {
    for (int i = 0; i < 30 && !AllBuilt(); ++i) Frames(1);
    ASSERT_TRUE(AllBuilt()) << "the rolls did not finish their build";
  }
  bool AllBuilt() const {
    for (Rulo* roll : Rolls())
      if (!roll->calculatePoint || !roll->deformHost->HasWorkingMesh()) return false;
    return true;
  }

  // Makes play on, as the level's start announcement does.
  void StartPlay() {
    M_Observer::IsGameStart = true;
    M_Observer::IsGameComplete = false;
  }

  Level* CurrentLevel() const { return levelObject ? levelObject->GetComponent<Level>() : nullptr; }
  RuloControl* Control() const { return levelObject ? levelObject->GetComponent<RuloControl>() : nullptr; }
  std::vector<Rulo*> Rolls() const {
    std::vector<Rulo*> rolls;
    if (RuloControl* control = Control())
      for (GameObject* child : control->RuloCont->Children()) rolls.push_back(child->GetComponent<Rulo>());
    return rolls;
  }
  Rulo* Roll(std::size_t index) const { return Rolls().at(index); }

  // A screen point whose pick returns the roll, searched along and across the strip.
  Vec2 ScreenPointOn(const Rulo& roll) const {
    const Camera* camera = Camera::Main();
    const RuloControl* control = Control();
    const GameObject& object = roll.Object();
    const Vec3 size = roll.deformHost->Bounds().Size();
    for (int along = 0; along <= 20; ++along)
      for (float across : {0.0f, -0.3f, 0.3f}) {
        const Vec3 local{across * size.x, 0, (along / 20.0f - 0.5f) * size.z};
        const Vec3 screen = camera->WorldToScreenPoint(object.TransformPoint(local));
        if (control->PickObject({screen.x, screen.y}) == &object) return {screen.x, screen.y};
      }
    ADD_FAILURE() << "no screen point picks " << object.Name();
    return {0, 0};
  }
  Vec2 ScreenPointOf(Vec3 world) const {
    const Vec3 screen = Camera::Main()->WorldToScreenPoint(world);
    return {screen.x, screen.y};
  }

  PointerInput& Pointer() { return engine->Service<PointerInput>(); }
  void Down(Vec2 at, std::int64_t id = kMousePointerId) { Pointer().Push({PointerEvent::Kind::Down, id, at}); }
  void Move(Vec2 at, std::int64_t id = kMousePointerId) { Pointer().Push({PointerEvent::Kind::Move, id, at}); }
  void Up(Vec2 at, std::int64_t id = kMousePointerId) { Pointer().Push({PointerEvent::Kind::Up, id, at}); }

  // A tap as a finger makes it: down, held two frames, up, then until no roll moves.
  void Tap(const Rulo& roll) {
    const Vec2 at = ScreenPointOn(roll);
    Down(at);
    Frames(2);
    Up(at);
    Frames(1);
    SettleRolls();
  }
  void SettleRolls() {
    for (int i = 0; i < 600 && Control()->AnyRuloAnimating(); ++i) Frames(1);
  }

  RecordingHaptics& HapticLog() { return *engine->Service<Haptics>().Recording(); }
  std::vector<HapticType> OneShots() { return HapticLog().OneShots(); }

  Handle<GameObject> levelObject;

 private:
  static std::shared_ptr<Texture> StripTexture(float width, float length) {
    auto texture = std::make_shared<Texture>();
    texture->width = static_cast<int>(std::lround(width * kPixelsPerUnit));
    texture->height = static_cast<int>(std::lround(length * kPixelsPerUnit));
    texture->rgba.assign(static_cast<std::size_t>(texture->width) * static_cast<std::size_t>(texture->height) * 4,
                         255);
    return texture;
  }

  void AddRulo(GameObject& cont, const StripPlacement& strip) {
    GameObject* roll = engine->CreateObject(strip.name, &cont);
    roll->SetTag("Rulo");
    roll->SetLayer(kRuloLayer);
    roll->SetLocalPosition({strip.centre.x, strip.centre.y, kRuloHeight});
    roll->SetLocalEulerAngles({0, 0, strip.turn});

    GameObject* picture = engine->CreateObject("Picture", roll);
    auto* sprite = picture->AddComponent<SpriteRenderer>();
    sprite->sprite.texture = StripTexture(strip.width, strip.length);
    sprite->sprite.pixelsPerUnit = kPixelsPerUnit;
    picture->AddComponent<SliceableSprite>();

    GameObject* reference = engine->CreateObject("OffsetReferans", roll);
    engine->CreateObject("Marker", reference);

    auto* filter = roll->AddComponent<MeshFilter>();
    roll->AddComponent<MeshRenderer>();
    auto* collider = roll->AddComponent<MeshCollider>();
    auto* bend = roll->AddComponent<BendModifier>();
    auto* curve = roll->AddComponent<CurveDeformModifier>();
    auto* host = roll->AddComponent<DeformHost>();
    host->SetEnabled(false);
    auto* rulo = roll->AddComponent<Rulo>();
    rulo->OffsetReferans = Handle<GameObject>(reference);
    rulo->MeshFilter = Handle<MeshFilter>(filter);
    rulo->MeshCollider = Handle<MeshCollider>(collider);
    rulo->bendModifier = Handle<BendModifier>(bend);
    rulo->curveDeform = Handle<CurveDeformModifier>(curve);
    rulo->deformHost = Handle<DeformHost>(host);
  }
};

}  // namespace rulo::testing
