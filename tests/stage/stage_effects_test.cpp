/*
 * Runs three stage effects against the simulated clock: a cylinder and a projector driven by the
 * ready and complete events, and a completion burst started by a direct call. They differ in what
 * happens to a delayed step when something newer arrives: the burst's pending hide still fires,
 * while the projector's pending sweep is cancelled.
 */
#include <gtest/gtest.h>

#include "core/game_fixture.h"
#include "core/m_observer.h"
#include "stage/m_cylinder.h"
#include "stage/m_particle.h"
#include "stage/m_projector.h"

namespace rulo {
namespace {

using testing::GameTest;
using StageEffectsTest = GameTest;

TEST_F(StageEffectsTest, TheCylinderShrinksToNothingWhenALevelIsReady) {
  M_Cylinder* cylinder = engine->CreateObject("M_Cylinder")->AddComponent<M_Cylinder>();
  // No cylinder was assigned, so the component falls back to its own object.
  EXPECT_EQ(cylinder->Cylinder.Get(), &cylinder->Object());
  EXPECT_EQ(M_Cylinder::I(), cylinder);
  // Starts from a visible size, so that the zero scale can come only from the event.
  cylinder->Object().SetLocalScale({50, 50, 50});
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  EXPECT_EQ(cylinder->Object().LocalScale(), Vec3(0, 0, 0));
}

TEST_F(StageEffectsTest, ParticlesPlayForTwoSecondsAndAnEarlierPlayCutsALaterOneShort) {
  GameObject* burst = engine->CreateObject("LevelCompleteParticle");
  M_Particle* particles = Make<M_Particle>("M_Particle", [&](M_Particle& p) {
    p.LevelCompleteParticle = Handle<GameObject>(burst);
  });
  EXPECT_FALSE(burst->ActiveSelf());
  particles->StartAnimation();
  EXPECT_TRUE(burst->ActiveSelf());
  Advance(1);
  particles->StartAnimation();
  // The plays start at 0 s and 1 s and it is now 2.05 s: the first play's hide came at 2 s,
  // although the second would have lasted until 3 s.
  Advance(1.05f);
  EXPECT_FALSE(burst->ActiveSelf());  // the first play's end hides the second
  Advance(1);
  EXPECT_FALSE(burst->ActiveSelf());
}

TEST_F(StageEffectsTest, TheProjectorSweepsFromASecondAfterCompletionUntilTheNextReady) {
  GameObject* projector = engine->CreateObject("ProjectorCont");
  Make<M_Projector>("M_Projector", [&](M_Projector& p) { p.ProjectorCont = Handle<GameObject>(projector); });
  Frames(1);  // it subscribes on its first frame
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  EXPECT_FALSE(projector->ActiveSelf());

  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
  // This check at 0.95 s and the next at 1.05 s bracket the one-second delay.
  Advance(0.95f);
  EXPECT_FALSE(projector->ActiveSelf());
  Advance(0.1f);
  EXPECT_TRUE(projector->ActiveSelf());
  Advance(2.5f);
  EXPECT_NEAR(projector->LocalPosition().x, 66, 1.5f);
  Advance(2.5f);
  EXPECT_NEAR(projector->LocalPosition().x, 0, 1.5f);  // and back

  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  EXPECT_FALSE(projector->ActiveSelf());
  EXPECT_EQ(projector->LocalPosition(), Vec3(0, 0, 0));
  // Shown again by hand, so that a sweep still running would move it off the origin.
  projector->SetActive(true);
  Advance(1);
  EXPECT_EQ(projector->LocalPosition(), Vec3(0, 0, 0));  // the sweep is over
}

TEST_F(StageEffectsTest, AReadyWithinTheSweepDelayCancelsTheSweep) {
  GameObject* projector = engine->CreateObject("ProjectorCont");
  Make<M_Projector>("M_Projector", [&](M_Projector& p) { p.ProjectorCont = Handle<GameObject>(projector); });
  Frames(1);
  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
  Advance(0.5f);
  M_Observer::RaiseIfHandled(M_Observer::OnGameReady);
  // Now 1.5 s after the completion, past the moment the sweep would have begun.
  Advance(1);
  EXPECT_FALSE(projector->ActiveSelf());
}

}  // namespace
}  // namespace rulo
