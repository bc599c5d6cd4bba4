#include "puzzle/rulo.h"

#include "platform/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<Rulo> kRegistration("Rulo", [](FieldTable<Rulo>& f) {
  f.Add("IsTutorialRulo", &Rulo::IsTutorialRulo);
});

}  // namespace
}  // namespace rulo
