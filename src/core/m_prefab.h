// The templates that code clones.
#pragma once

#include <memory>

#include "platform/base/engine.h"

namespace rulo {

class Template;

class M_Prefab : public Component {
 public:
  std::shared_ptr<Template> RuloTutorialPrefab;  // the tutorial hand put on a level's tutorial roll
  std::shared_ptr<Template> DebugSpherePrefab;   // a marker for debugging sessions

  static inline Handle<M_Prefab> II;
  // The scene must hold "M_Prefab": a setup error otherwise.
  static M_Prefab* I();

  std::string_view TypeName() const override { return "M_Prefab"; }

 protected:
  void OnCreated() override { II = Handle<M_Prefab>(this); }
};

}  // namespace rulo
