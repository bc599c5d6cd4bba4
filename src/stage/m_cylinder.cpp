/*
 * Hides the stage cylinder by collapsing it to zero scale each time the game-ready event is
 * raised.
 */
#include "stage/m_cylinder.h"

#include "core/m_observer.h"
#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<M_Cylinder> kRegistration("M_Cylinder", [](FieldTable<M_Cylinder>&) {});

}  // namespace

M_Cylinder* M_Cylinder::I() { return LookUpManager(II, "M_Cylinder", WhenMissing::ReturnNothing); }

void M_Cylinder::OnCreated() {
  // The component's own object is the cylinder, so the registration above needs no scene field.
  Cylinder = Handle<GameObject>(&Object());
  II = Handle<M_Cylinder>(this);
  Subscribe(M_Observer::OnGameReady, &M_Cylinder::GameReady);
}

void M_Cylinder::GameReady() {
  if (GameObject* cylinder = Cylinder.Get()) cylinder->SetLocalScale({0, 0, 0});
}

}  // namespace rulo
