// The full picture's build into one hidden slab, the silhouette's shadow and the scene-wide band build.
#include <gtest/gtest.h>

#include <cmath>

#include "core/game_fixture.h"
#include "core/m_observer.h"
#include "fixtures/rolls/roll_fixture.h"
#include "platform/geometry/mesh_combine.h"
#include "platform/geometry/slicing.h"
#include "puzzle/add_horizontal_edge.h"
#include "puzzle/siluet_cont.h"

namespace rulo {
namespace {

using testing::kPictureBuildFrames;
using testing::MakePicture;

class PictureBuildTest : public testing::GameTest {
 protected:
  // Names layer 9 before any picture is made; it is the layer on which the picture is later
  // expected.
  PictureBuildTest() { engine->SetLayerName(9, "FullSpriteCont"); }
};

// Works backwards from the result: each picture-face vertex is taken to world space through the
// built object, then back through the sprite's former pose, where its position must agree with its
// texture coordinate.
TEST_F(PictureBuildTest, LooksAsTheSpriteDidWithAnglesTurnedAboutX) {
  struct Case {
    Vec3 position;
    Vec3 angles;
  };
  for (const Case& c : {Case{{0, 0, 0}, {0, 0, 0}}, Case{{1, -2, 0.3f}, {0, 0, 30}}, Case{{-0.5f, 1, 0}, {0, 0, 270}}}) {
    const std::string what = "at z angle " + std::to_string(c.angles.z);
    const Vec2 size{4, 6};
    FullSpriteCont* picture = MakePicture(*engine, c.position, c.angles, size);
    GameObject& object = picture->Object();
    // Uniform: the turn about X swaps which axis scales the picture's height.
    object.SetLocalScale({1.5f, 1.5f, 1.5f});
    // Read before the build runs, because the build adds its own turn to the object's rotation.
    const Quat spriteRotation = object.Rotation();
    Frames(kPictureBuildFrames);

    EXPECT_TRUE(object.GetComponentsInChildren<SliceableSprite>(true).empty()) << what;
    EXPECT_EQ(object.LocalScale(), Vec3(1.5f)) << what;
    // The right-hand factor applies first: a quarter turn about the picture's own X, then the
    // angles it was placed with.
    const Quat expected = QuatFromEuler(c.angles) * QuatAngleAxis(90, {1, 0, 0});
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1;
    // hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(object.LocalRotation(), expected)), 1.0f, 1e-5f) << what;

    // Every picture-face vertex lies where the sprite showed that part of the texture (the picture's sub-mesh also
    // holds the walls of the cuts, which face sideways).
    const Mesh& mesh = *object.GetComponent<MeshFilter>()->mesh;
    ASSERT_EQ(mesh.subMeshes.size(), 2u) << what;
    const Vec3 scale{1.5f};
    for (std::uint32_t index : mesh.subMeshes[0]) {
      // After the turn the picture face looks along local Y, so its normals have a Y near 1 or -1,
      // while those of the side walls are near 0.
      if (std::fabs(mesh.normals[index].y) < 0.5f) continue;
      const Vec3 world = object.TransformPoint(mesh.vertices[index]);
      // Back in the sprite's own frame (its plane z = 0, rect centred on the origin).
      const Vec3 local = glm::inverse(spriteRotation) * (world - c.position) / scale;
      ASSERT_NEAR(local.z, 0, 1e-4f) << what;
      const Vec2 uv = mesh.uvs[index];
      // With a width of 4, local x = -2 must carry u = 0 and x = 2 must carry u = 1; the centre is
      // at 0.5. The height of 6 works alike, from -3 to 3.
      ASSERT_NEAR(uv.x, local.x / size.x + 0.5f, 1e-4f) << what;
      ASSERT_NEAR(uv.y, local.y / size.y + 0.5f, 1e-4f) << what;
    }
    // The slab is 1.25 thick along local Y, behind the picture face.
    EXPECT_NEAR(mesh.bounds.min.y, -FullSpriteCont::kThickness, 1e-4f) << what;
    // These bounds are in the mesh's own space, so the object's scale of 1.5 does not enter them.
    EXPECT_NEAR(mesh.bounds.max.y, 0, 1e-4f) << what;
    engine->Destroy(&object);
    Frames(1);
  }
}

TEST_F(PictureBuildTest, EndsHiddenOnItsLayerAfterSixFrames) {
  FullSpriteCont* picture = MakePicture(*engine, {0, 0, 0}, {0, 0, 0}, {2, 2});
  // The layer is already set before any frame has run, unlike the renderer handle.
  EXPECT_EQ(picture->Object().Layer(), 9);
  Frames(kPictureBuildFrames - 1);
  // Checked one frame before the end and again right after it, which pins the build to its exact
  // length: a build that ends sooner fails here, a later one at the assertion below.
  EXPECT_FALSE(picture->PictureRenderer);
  Frames(1);
  ASSERT_TRUE(picture->PictureRenderer);
  EXPECT_EQ(picture->PictureRenderer.Get(), picture->Object().GetComponent<MeshRenderer>());
  EXPECT_FALSE(picture->PictureRenderer->Enabled());
}

TEST_F(PictureBuildTest, ListensForCompletionWhileItLives) {
  // Compared with the state found here and not with false, since other handlers may already be
  // listening.
  const bool before = M_Observer::OnGameComplete.HasHandlers();
  FullSpriteCont* picture = MakePicture(*engine, {0, 0, 0}, {0, 0, 0}, {2, 2});
  EXPECT_TRUE(M_Observer::OnGameComplete.HasHandlers());
  engine->Destroy(&picture->Object());
  Frames(1);
  EXPECT_EQ(M_Observer::OnGameComplete.HasHandlers(), before);
}

TEST_F(PictureBuildTest, ShadowTakesTheSilhouetteImageAndKeepsItsTint) {
  auto holder = engine->CreateDetached("SiluetCont");
  auto* siluet = holder->AddComponent<SiluetCont>();
  GameObject* spriteObject = engine->CreateObject("Siluet");
  GameObject* shadowObject = engine->CreateObject("Shadow");
  auto* sprite = spriteObject->AddComponent<SpriteRenderer>();
  sprite->sprite.texture = testing::StripTexture({2, 2});
  sprite->sprite.pixelsPerUnit = 10;
  auto* shadow = shadowObject->AddComponent<SpriteRenderer>();
  // A colour unlike the silhouette's, so that copying the tint along with the image would show.
  shadow->color = {0, 0, 0, 0.25f};
  siluet->SiluetSprite = Handle<SpriteRenderer>(sprite);
  siluet->SiluetShadowSprite = Handle<SpriteRenderer>(shadow);
  engine->Attach(holder, nullptr);
  // Attaching alone does not copy the image; the first frame does.
  EXPECT_FALSE(shadow->sprite.texture);
  Frames(1);
  // Compares pointers: the shadow shares the silhouette's texture and does not hold a copy.
  EXPECT_EQ(shadow->sprite.texture, sprite->sprite.texture);
  EXPECT_EQ(shadow->sprite.pixelsPerUnit, 10);
  EXPECT_EQ(shadow->color, (Color{0, 0, 0, 0.25f}));
}

TEST_F(PictureBuildTest, HorizontalEdgeMergesEverySliceableOfTheSceneWhereItLies) {
  for (Vec3 at : {Vec3(-2, 1, 0), Vec3(3, -1, 0)}) {
    GameObject* sprite = engine->CreateObject("Sprite");
    sprite->SetPosition(at);
    testing::AddStripSprite(*sprite, {2, 2});
  }
  GameObject* combiner = engine->CreateObject("Edges");
  // Placed off the origin so that the bounds below differ between world space and the combiner's
  // own space.
  combiner->SetPosition({1, 0, 0});
  combiner->AddComponent<AddHorizontalEdge>();
  Frames(3);

  EXPECT_TRUE(Slicing::Enabled(*engine).empty());
  EXPECT_EQ(combiner->Position(), Vec3(1, 0, 0));
  const auto* filter = combiner->GetComponent<MeshFilter>();
  ASSERT_TRUE(filter && filter->mesh);
  // Both sprites, in the combiner's space, slabs 0.1 thick along Z (no vertex turn).
  const Bounds& bounds = filter->mesh->bounds;
  // The sprites are 2 wide and centred at x = -2 and 3, so together they span -3 to 4 in the
  // world. Less the combiner's 1, that is -4 to 3.
  EXPECT_NEAR(bounds.min.x, -3 - 1, 1e-4f);
  EXPECT_NEAR(bounds.max.x, 2 + 1, 1e-4f);
  EXPECT_NEAR(bounds.min.y, -2, 1e-4f);
  EXPECT_NEAR(bounds.max.y, 2, 1e-4f);
  EXPECT_NEAR(bounds.min.z, -0.1f, 1e-4f);
  // A sprite 2 high holds 26 whole bands, since 26 * 0.075 = 1.95. The product is 416, or eight
  // triangles for each band of both sprites; two uncut boxes would have only 24.
  EXPECT_GT(filter->mesh->TriangleCount(), 2u * 2 * 26 * 4) << "cut into bands 0.075 high";
}

}  // namespace
}  // namespace rulo
