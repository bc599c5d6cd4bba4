/*
 * Ties a level to the loading hold, the rules of play and the lifecycle events. Creation copies
 * the roll container's child order into the rules as the correct opening order and keeps loading
 * on hold until the board is built. Finished openings and closings are then reported here by roll
 * name and passed to the rules. When an opening completes the level, the completion flag is set at
 * once and its event follows after a delay.
 */
#include "puzzle/level.h"

#include "core/m_level.h"
#include "core/m_level_loading.h"
#include "core/m_observer.h"
#include "platform/data/scene_data.h"
#include "puzzle/full_sprite_cont.h"
#include "puzzle/level_check.h"
#include "puzzle/rulo.h"
#include "puzzle/rulo_control.h"

namespace rulo {
namespace {

constexpr float kAnnounceDelaySeconds = 0.5f;

const ComponentRegistration<Level> kRegistration("Level", [](FieldTable<Level>& f) {
  f.Add("EskizSprite_00", &Level::EskizSprite_00);
  f.Add("SiluetCont", &Level::SiluetCont);
  f.Add("SiluetTarget", &Level::SiluetTarget);
  f.Add("SiluetSpriteRenderer", &Level::SiluetSpriteRenderer);
  // A level that loads but can never be completed is refused when its file is read.
  f.CheckTree(&CheckLevelTree);
});

}  // namespace

void Level::OnCreated() {
  M_Level::LevelBuilt(Handle<Level>(this), Object());
  if (GameObject* sketch = EskizSprite_00.Get()) sketch->SetActive(false);
  RuloControl = Handle<rulo::RuloControl>(GetComponent<rulo::RuloControl>());
  if (const rulo::RuloControl* control = RuloControl.Get())
    if (const GameObject* cont = control->RuloCont.Get())
      for (const GameObject* child : cont->Children()) rules_.CorrectOrderList.push_back(child->Name());
  // The condition holds a handle rather than the bare pointer, so once the level is gone it
  // answers false instead of reading a dead object.
  M_LevelLoading::HoldWhile(this, [level = Handle<Level>(this)] {
    const Level* self = level.Get();
    return self && !self->BoardBuilt();
  });
}

void Level::OnDestroyed() { M_LevelLoading::StopHolding(this); }

bool Level::BoardBuilt() const {
  if (const FullSpriteCont* picture = Object().GetComponentInChildren<FullSpriteCont>(); picture && !picture->PictureRenderer)
    return false;
  const rulo::RuloControl* control = RuloControl.Get();
  const GameObject* cont = control ? control->RuloCont.Get() : nullptr;
  // With no container there are no rolls to wait for; answering false here would keep the hold on.
  if (!cont) return true;
  // Inactive rolls are passed over, so a hidden one cannot keep the board unbuilt.
  for (const GameObject* child : cont->Children())
    if (const Rulo* roll = child->GetComponent<Rulo>(); roll && child->ActiveSelf() && !roll->Built()) return false;
  return true;
}

void Level::OnFirstFrame() { StartRoutine(AnnounceStart()); }

Routine Level::AnnounceStart() {
  co_await Seconds(kAnnounceDelaySeconds);
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  co_await EndOfFrame();
  M_Observer::RaiseIfHandled(M_Observer::OnGameStart);
}

void Level::LevelCompleteCheck(const std::string& _ruloName) {
  const rulo::RuloControl* control = RuloControl.Get();
  const std::size_t n = control ? static_cast<std::size_t>(control->RuloCount()) : 0;
  if (!rules_.LevelCompleteCheck(_ruloName, n)) return;
  // Set before the delay, so that PlayPhase::Now already reports completion and new touches are
  // ignored during the half second before the event.
  M_Observer::IsGameComplete = true;
  StartRoutine(OnGameCompleteDelay());
}

Routine Level::OnGameCompleteDelay() {
  co_await Seconds(kAnnounceDelaySeconds);
  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
}

void Level::RemoveListItem(const std::string& _ruloName) { rules_.RemoveListItem(_ruloName); }

}  // namespace rulo
