// The level board: its rules of play (the rolls' correct opening order, the order the player opened them in, the
// taps), and the announcements of a level's start and completion.
#pragma once

#include <string>
#include <vector>

#include "platform/base/engine.h"
#include "platform/render/render.h"
#include "puzzle/play_rules.h"

namespace rulo {

class RuloControl;

class Level : public Component {
 public:
  Handle<GameObject> EskizSprite_00;
  Handle<GameObject> SiluetCont;
  Handle<GameObject> SiluetTarget;
  Handle<SpriteRenderer> SiluetSpriteRenderer;
  Handle<rulo::RuloControl> RuloControl;

  // The order lists (CorrectOrderList, CurrentOrderList), completion and the count of taps.
  PlayRules& Rules() { return rules_; }
  const PlayRules& Rules() const { return rules_; }

  // The roll of that name finished opening.
  void LevelCompleteCheck(const std::string& _ruloName);
  // The roll of that name finished closing.
  void RemoveListItem(const std::string& _ruloName);
  Routine OnGameCompleteDelay();

  std::string_view TypeName() const override { return "Level"; }

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  Routine AnnounceStart();
  // Every roll and the full picture through their first frames' build: until then the curtain stays.
  bool BoardBuilt() const;

  PlayRules rules_;
};

}  // namespace rulo
