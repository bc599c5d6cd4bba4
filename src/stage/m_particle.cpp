/*
 * Hides the particle object at creation; StartAnimation then runs a routine that shows it for a
 * fixed time and hides it again.
 */
#include "stage/m_particle.h"

#include "core/manager_lookup.h"
#include "platform/data/scene_data.h"

namespace rulo {
namespace {

constexpr float kPlaySeconds = 2;

const ComponentRegistration<M_Particle> kRegistration("M_Particle", [](FieldTable<M_Particle>& f) {
  f.Add("LevelCompleteParticle", &M_Particle::LevelCompleteParticle);
});

}  // namespace

M_Particle* M_Particle::I() { return LookUpManager(II, "M_Particle", WhenMissing::ReturnNothing); }

void M_Particle::OnCreated() {
  II = Handle<M_Particle>(this);
  if (GameObject* particles = LevelCompleteParticle.Get()) particles->SetActive(false);
}

void M_Particle::StartAnimation() { StartRoutine(PlayParticles()); }

Routine M_Particle::PlayParticles() {
  Handle<GameObject> particles = LevelCompleteParticle;
  if (particles) particles->SetActive(true);
  co_await Seconds(kPlaySeconds);
  // The handle is tested again after the wait, since the object may have gone in the meantime; the
  // test before the wait says nothing about now.
  if (particles) particles->SetActive(false);
}

}  // namespace rulo
