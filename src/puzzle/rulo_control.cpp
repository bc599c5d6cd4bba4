#include "puzzle/rulo_control.h"

#include "platform/scene_data.h"
#include "puzzle/rulo.h"

namespace rulo {
namespace {

const ComponentRegistration<RuloControl> kRegistration("RuloControl", [](FieldTable<RuloControl>& f) {
  f.Add("RuloLayerMask", &RuloControl::RuloLayerMask);
  f.Add("RuloCont", &RuloControl::RuloCont);
});

}  // namespace

int RuloControl::RuloCount() const {
  const GameObject* cont = RuloCont.Get();
  return cont ? static_cast<int>(cont->ChildCount()) : 0;
}

void RuloControl::OnFirstFrame() {
  AllRulo.clear();
  if (const GameObject* cont = RuloCont.Get())
    for (GameObject* child : cont->Children()) AllRulo.emplace_back(child->GetComponent<Rulo>());
}

}  // namespace rulo
