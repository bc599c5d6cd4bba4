/*
 * Checks that a burst follows its object's active state: showing the object creates the pieces as
 * children, and hiding it or outliving the lifetime removes them.
 */
#include <gtest/gtest.h>

#include "core/game_fixture.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"

namespace rulo {
namespace {

using testing::GameTest;
using ParticleBurstTest = GameTest;

TEST_F(ParticleBurstTest, ShowingPlaysTheBurstAndHidingClearsIt) {
  auto root = engine->CreateDetached("Burst");
  // Kept inactive until the fields are set and the object is attached, so the burst first plays
  // with these values.
  root->SetActive(false);
  auto* burst = root->AddComponent<ParticleBurst>();
  burst->Count = 12;
  burst->Lifetime = 1;
  burst->Colors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
  GameObject* object = engine->Attach(std::move(root), nullptr);
  EXPECT_EQ(object->ChildCount(), 0u);

  object->SetActive(true);
  ASSERT_EQ(burst->Alive(), 12u);
  EXPECT_EQ(object->Child(0)->GetComponent<MeshRenderer>()->materials[0]->color, Color(1, 0, 0, 1));
  EXPECT_EQ(object->Child(1)->GetComponent<MeshRenderer>()->materials[0]->color, Color(0, 0, 1, 1));
  Advance(0.5f);
  EXPECT_NE(object->Child(0)->LocalPosition(), Vec3(0, 0, 0));  // flying out

  object->SetActive(false);
  Frames(1);
  EXPECT_EQ(burst->Alive(), 0u);
  EXPECT_EQ(object->ChildCount(), 0u);
}

TEST_F(ParticleBurstTest, PiecesShrinkAwayAtTheEndOfTheirLifetime) {
  auto* burst = engine->CreateObject("Burst")->AddComponent<ParticleBurst>();
  burst->Lifetime = 0.5f;
  // The object was created active, so it is hidden and shown again to start a burst with the
  // shorter lifetime.
  burst->Object().SetActive(false);
  burst->Object().SetActive(true);
  // Count is not set here, so 40 is its default.
  EXPECT_EQ(burst->Alive(), 40u);
  Advance(0.6f);
  EXPECT_EQ(burst->Alive(), 0u);
  EXPECT_EQ(burst->Object().ChildCount(), 0u);
}

}  // namespace
}  // namespace rulo
