/*
 * Whenever the game-ready event arrives while the component is shown, gives the floor's first
 * material the colour M_Color returns for the current level number.
 */
#include "stage/floor_color_change.h"

#include "core/m_color.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

const ComponentRegistration<FloorColorChange> kRegistration("FloorColorChange", [](FieldTable<FloorColorChange>& f) {
  f.Add("FloorRenderer", &FloorColorChange::FloorRenderer);
});

}  // namespace

void FloorColorChange::OnShown() { SubscribeWhileShown(M_Observer::OnGameReady, &FloorColorChange::GameReady); }

void FloorColorChange::GameReady() {
  MeshRenderer* renderer = FloorRenderer.Get();
  if (!renderer || renderer->materials.empty() || !renderer->materials[0]) return;
  // Written into the material object itself, so anything else using it changes too.
  renderer->materials[0]->color = M_Color::I()->ColorForLevel(M_Level::LevelNumber(), 0);
}

}  // namespace rulo
