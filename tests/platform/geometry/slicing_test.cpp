/*
 * Cuts sprites along segments through the Slicing functions and compares the pieces with areas,
 * texture coordinates and counts worked out by hand. The SlicingTest fixture gives each of its
 * tests a new engine, a parent object and captured warnings; AddSprite builds a sprite, a cut
 * replaces it with pieces, and EnabledUnder reads back what is left. Later tests hand sprites to
 * ConvertToMesh and examine the resulting mesh, partly through Inspect. Frame timing matters: a
 * cut hides the original at once, but its removal from the parent is checked only after
 * engine.Step.
 */
#include "platform/geometry/slicing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/geometry/polygon.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "support/captured_warnings.h"
#include "support/textures.h"

namespace rulo {
namespace {

// Pixels per unit of the sprites built here. A 1.5 x 8 unit sprite therefore gets a 150 x 800
// texture, and those pixel sizes also appear as plain literals further down, so they have to
// change together with this value.
constexpr float kPpu = 100;

using rulo::testing::MakeTexture;

class SlicingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = engine.CreateObject("Rulo");
  }

  // A sprite of width x height units (whole texture, centred pivot) under `under`.
  SliceableSprite* AddSprite(GameObject* under, float width = 1.5f, float height = 8,
                             OutlineMode mode = OutlineMode::Rect, std::shared_ptr<Texture> texture = nullptr) {
    GameObject* object = engine.CreateObject("Picture", under);
    auto* renderer = object->AddComponent<SpriteRenderer>();
    // A texture passed in decides the size by itself; width and height then have no effect.
    // Otherwise the size is rounded, because a float product a hair below a whole number would
    // lose a pixel if a cast cut it off.
    renderer->sprite.texture = texture ? texture
                                       : MakeTexture(static_cast<int>(std::lround(width * kPpu)),
                                                     static_cast<int>(std::lround(height * kPpu)));
    renderer->sprite.pixelsPerUnit = kPpu;
    auto* sliceable = object->AddComponent<SliceableSprite>();
    sliceable->outline = mode;
    // One Material object serves the sprites of a test, so a slab's second material can be
    // compared with side by pointer.
    sliceable->sideMaterial = side;
    return sliceable;
  }

  // Matches direct children only: a sprite one level deeper has another parent and is left out.
  // The order is whatever Slicing::Enabled gives, so callers that compare areas one by one sort
  // them first.
  std::vector<SliceableSprite*> EnabledUnder(const GameObject* under) {
    std::vector<SliceableSprite*> found;
    for (SliceableSprite* s : Slicing::Enabled(engine))
      if (s->Object().Parent() == under) found.push_back(s);
    return found;
  }

  // Pieces must add up to the sprite they came from, so a lost or doubled part shows as a changed
  // sum. Rounding grows with the number of terms; the test with 80 bands allows 1e-3 where the
  // others allow 1e-4.
  static float TotalArea(const std::vector<SliceableSprite*>& sprites) {
    float total = 0;
    for (const SliceableSprite* s : sprites) total += s->Area();
    return total;
  }

  Engine engine;
  // One test replaces this with a new parent per round. Its lambdas read the member when they are
  // called, so they see the current one.
  GameObject* parent = nullptr;
  std::shared_ptr<Material> side = std::make_shared<Material>();
  testing::CapturedWarnings captured;
  // An alias into captured. It has to stay declared below it, since members are constructed in
  // declaration order.
  std::vector<std::string>& warnings = captured.warnings;
};

// The texture coordinate a point of a centred sprite of width x height units shows.
Vec2 ExpectedUv(Vec2 local, float width, float height) { return {local.x / width + 0.5f, local.y / height + 0.5f}; }

// A 3 x 3 square less a notch 1 wide and 2 high that opens at the top: 9 - 2 = 7. The corners run
// counter-clockwise.
const std::vector<Vec2> kU = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};  // area 7
// The U upside down: the notch opens at the bottom and has its ceiling at y = 2. The area is 7
// again and the corners also run counter-clockwise.
const std::vector<Vec2> kArch = {{0, 0}, {1, 0}, {1, 2}, {2, 2}, {2, 0}, {3, 0}, {3, 3}, {0, 3}};

struct CutCase {
  // Ends up in the generated test's name, so it may hold only letters, digits and underscores and
  // must be unique within the table.
  std::string name;
  std::vector<Vec2> outline;  // empty: the 1.5 x 8 sprite rectangle
  // Board coordinates. The sprite stands unmoved and unturned at the origin, so they equal its
  // local coordinates.
  Vec2 a, b;
  std::vector<float> areas;  // sorted piece areas; one entry: left whole
};

class CutTable : public SlicingTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTable, PiecesAndAreas) {
  const CutCase& c = GetParam();
  SliceableSprite* sprite = AddSprite(parent);
  if (!c.outline.empty()) sprite->SetOutline(c.outline);
  const float original = sprite->Area();

  const auto pieces = Slicing::SliceChildrenOf(*parent, c.a, c.b);
  const auto listed = EnabledUnder(parent);
  std::vector<float> areas;
  for (const SliceableSprite* s : listed) areas.push_back(s->Area());
  // Makes the comparison independent of the order in which pieces are listed. The expected areas
  // have to be written in ascending order to match.
  std::sort(areas.begin(), areas.end());

  // Stops the test on a wrong count, because the loop indexes both lists together and
  // listed.front() needs at least one entry.
  ASSERT_EQ(areas.size(), c.areas.size());
  for (std::size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], c.areas[i], 1e-4f) << i;
  EXPECT_NEAR(TotalArea(listed), original, 1e-4f);
  // A single expected area means the segment did not get right across. No new object may appear
  // then, and the one listed must be the original itself, not a copy of equal area.
  if (c.areas.size() == 1) {
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(listed.front(), sprite) << "a sprite that is not cut stays itself";
  } else {
    EXPECT_EQ(pieces.size(), c.areas.size());
    EXPECT_TRUE(sprite->Consumed());
    EXPECT_FALSE(sprite->Object().ActiveSelf()) << "the original stops showing at once";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Segments, CutTable,
    ::testing::Values(
        CutCase{"Across", {}, {-5, 1}, {5, 1}, {4.5f, 7.5f}},
        CutCase{"DiagonalThroughCorners", {}, {-1.5f, -12}, {1.5f, 12}, {6, 6}},
        CutCase{"TouchingAVertex", {}, {0.75f - 1, -4 - 1}, {0.75f + 1, -4 + 1}, {12}},
        CutCase{"AlongAnEdge", {}, {-0.75f, -10}, {-0.75f, 10}, {12}},
        CutCase{"Missing", {}, {-5, 6}, {5, 6}, {12}},
        CutCase{"EndingInside", {}, {-5, 0}, {0.2f, 0}, {12}},
        CutCase{"StartingInside", {}, {0, 0}, {5, 0.5f}, {12}},
        CutCase{"EndingOnTheFarEdge", {}, {-5, 0}, {0.75f, 0}, {6, 6}},
        CutCase{"AHairInsideTheTopEdge", {}, {-5, 3.9998f}, {5, 3.9998f}, {0.0003f, 11.9997f}},
        CutCase{"UAcrossBothArms", kU, {-1, 2}, {4, 2}, {1, 1, 5}},
        CutCase{"UAcrossOneArmEndingInTheGap", kU, {-1, 2}, {1.5f, 2}, {1, 6}},
        CutCase{"UAcrossOneArmEndingInTheOther", kU, {-1, 2}, {2.5f, 2}, {1, 6}},
        CutCase{"UAlongTheInnerFloor", kU, {-1, 1}, {4, 1}, {2, 2, 3}},
        CutCase{"ArchAlongTheInnerCeiling", kArch, {4, 2}, {-1, 2}, {2, 2, 3}},
        CutCase{"UTouchingBothArmTops", kU, {-1, 3}, {4, 3}, {7}}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return info.param.name; });

TEST_F(SlicingTest, PiecesKeepTheirPartOfThePictureAndThePose) {
  SliceableSprite* sprite = AddSprite(parent);
  sprite->Object().SetLocalPosition({0.5f, 0.25f, 0});
  const auto pieces = Slicing::SliceChildrenOf(*parent, {-5, 1.25f}, {5, 1.25f});  // local y = 1
  ASSERT_EQ(pieces.size(), 2u);
  for (SliceableSprite* piece : pieces) {
    GameObject& o = piece->Object();
    EXPECT_EQ(o.Parent(), parent);
    // A piece keeps the original's position instead of being centred on its own shape. Its outline
    // stays in the whole sprite's local coordinates, which is why ExpectedUv can be given the full
    // 1.5 x 8 size.
    EXPECT_EQ(o.LocalPosition(), Vec3(0.5f, 0.25f, 0));
    // Every corner shows the same texel it showed on the whole sprite.
    for (Vec2 corner : piece->Outline()) {
      // The corner (-0.75, 1) at the left end of the cut, for example, gives u = -0.75 / 1.5 + 0.5
      // = 0 and v = 1 / 8 + 0.5 = 0.625.
      const Vec2 uv = piece->UvAt(corner), expected = ExpectedUv(corner, 1.5f, 8);
      EXPECT_NEAR(uv.x, expected.x, 1e-5f);
      EXPECT_NEAR(uv.y, expected.y, 1e-5f);
    }
    // The piece's sprite covers its own box of the picture, with the same local origin.
    const Sprite& shown = o.GetComponent<SpriteRenderer>()->sprite;
    const Rect local = shown.LocalRect();
    const Rect pixels = shown.PixelRect();
    // The upper piece's box starts at local y = 1, so v is 0.625 and its pixel rectangle has to
    // start at row 0.625 * 800 = 500.
    const Vec2 expected = ExpectedUv({local.x, local.y}, 1.5f, 8);
    EXPECT_NEAR(pixels.x / 150, expected.x, 1e-5f);
    EXPECT_NEAR(pixels.y / 800, expected.y, 1e-5f);
    // The cut is horizontal, so both pieces keep the full width.
    EXPECT_NEAR(local.width, 1.5f, 1e-5f);
  }
  engine.Step(1 / 60.0f);
  EXPECT_EQ(parent->ChildCount(), 2u) << "the original is gone at the end of the frame";
}

TEST_F(SlicingTest, RotatedAndScaledSpriteIsCutWhereTheSegmentLiesOnTheBoard) {
  SliceableSprite* sprite = AddSprite(parent);
  GameObject& o = sprite->Object();
  o.SetLocalPosition({3, 1, 0});
  o.SetLocalEulerAngles({0, 0, 30});
  o.SetLocalScale({2, 0.5f, 1});
  // The world segment that lies on the sprite's local line x = 0.2, across its whole height.
  const Vec3 a = o.TransformPoint({0.2f, -10, 0}), b = o.TransformPoint({0.2f, 10, 0});
  // The ends were carried from local to board space, so the cut has to undo position, turn and
  // scale to find the line x = 0.2 again.
  ASSERT_EQ(Slicing::SliceChildrenOf(*parent, {a.x, a.y}, {b.x, b.y}).size(), 2u);
  std::vector<float> areas;
  for (SliceableSprite* s : EnabledUnder(parent)) areas.push_back(s->Area());
  std::sort(areas.begin(), areas.end());
  ASSERT_EQ(areas.size(), 2u);
  // To the right of x = 0.2 the sprite has 0.75 - 0.2 = 0.55 of its width, to the left 0.2 + 0.75
  // = 0.95. The scale factors 2 and 0.5 multiply to 1, so these areas hold in local and in board
  // units alike; another scale would make that difference matter.
  EXPECT_NEAR(areas[0], 0.55f * 8, 1e-4f);
  EXPECT_NEAR(areas[1], 0.95f * 8, 1e-4f);

  // The same segment shifted off the sprite along the board misses it.
  SliceableSprite* other = AddSprite(engine.CreateObject("Other"));
  // This sprite stays at the origin, where its corners lie at most 2.5 from the centre: half sizes
  // 1.5 and 2 after scaling. The shifted segment runs beyond x = 20.
  other->Object().SetLocalEulerAngles({0, 0, 30});
  other->Object().SetLocalScale({2, 0.5f, 1});
  EXPECT_TRUE(Slicing::Slice(*other, {a.x + 20, a.y}, {b.x + 20, b.y}).empty());
}

TEST_F(SlicingTest, PiecesAreSliceableAgainAndOnlyTheParentsChildrenAreCut) {
  SliceableSprite* child = AddSprite(parent);
  GameObject* holder = engine.CreateObject("Holder", parent);
  SliceableSprite* grandchild = AddSprite(holder);
  SliceableSprite* elsewhere = AddSprite(nullptr);

  // Cuts the child at its middle into y from -4 to 0 and from 0 to 4. The grandchild and the root
  // sprite lie across the same line but are not direct children of parent.
  Slicing::SliceChildrenOf(*parent, {-5, 0}, {5, 0});
  EXPECT_TRUE(child->Consumed());
  EXPECT_FALSE(grandchild->Consumed());
  EXPECT_FALSE(elsewhere->Consumed());
  Slicing::SliceChildrenOf(*parent, {-5, 2}, {5, 2});
  const auto pieces = EnabledUnder(parent);
  EXPECT_EQ(pieces.size(), 3u) << "the upper piece was cut again";
  EXPECT_NEAR(TotalArea(pieces), 12, 1e-4f);

  // SliceAll ignores the hierarchy. At y = -1 it meets the piece from -4 to 0, the grandchild and
  // the root sprite, and each gives two pieces.
  const auto made = Slicing::SliceAll(engine, {-5, -1}, {5, -1});
  EXPECT_EQ(made.size(), 6u) << "the lowest piece, the grandchild and the root sprite";
  EXPECT_TRUE(grandchild->Consumed());
  EXPECT_TRUE(elsewhere->Consumed());
  // The child is now in four pieces: the three from before, one of which was split. The other two
  // sprites add two each.
  EXPECT_EQ(Slicing::Enabled(engine).size(), 4u + 2 + 2);
}

// A cut that missed a sprite must not keep missing it once the sprite lies elsewhere on the board.
TEST_F(SlicingTest, ACutThatMissedSeesTheSpriteWhereItNowLies) {
  struct Change {
    std::string name;
    Vec2 a, b;  // misses the 1.5 x 8 sprite at the origin, crosses it after the change
    std::function<void(GameObject& sprite, GameObject& holder)> apply;
    bool single = false;  // Slicing::Slice rather than the children of the holder
  };
  // The sprite reaches from -0.75 to 0.75 in x and from -4 to 4 in y, so y = 6 passes over it and
  // x = 3 beside it. Moved up by 4 it spans 0 to 8, stretched by 2 it spans -8 to 8, and turned by
  // 90 degrees it spans -4 to 4 in x; each of these meets its segment.
  const Vec2 above[2] = {{-5, 6}, {5, 6}}, beside[2] = {{3, -10}, {3, 10}};
  const std::vector<Change> changes = {
      {"sprite moved", above[0], above[1], [](GameObject& o, GameObject&) { o.SetLocalPosition({0, 4, 0}); }},
      {"sprite turned", beside[0], beside[1], [](GameObject& o, GameObject&) { o.SetLocalEulerAngles({0, 0, 90}); }},
      {"sprite stretched", above[0], above[1], [](GameObject& o, GameObject&) { o.SetLocalScale({1, 2, 1}); }},
      {"holder moved", above[0], above[1], [](GameObject&, GameObject& h) { h.SetLocalPosition({0, 4, 0}); }},
      {"holder's parent turned", beside[0], beside[1],
       [](GameObject&, GameObject& h) { h.Parent()->SetLocalEulerAngles({0, 0, 90}); }},
      {"new outline", above[0], above[1],
       [](GameObject& o, GameObject&) {
         o.GetComponent<SliceableSprite>()->SetOutline({{-0.75f, -4}, {0.75f, -4}, {0.75f, 7}, {-0.75f, 7}});
       }},
      {"sprite moved, one sprite cut", above[0], above[1], [](GameObject& o, GameObject&) { o.SetLocalPosition({0, 4, 0}); },
       true},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // A new board, holder and sprite per change, so that nothing turned or moved in an earlier
    // round affects this one.
    GameObject* holder = engine.CreateObject("Holder", engine.CreateObject("Board"));
    SliceableSprite* sprite = AddSprite(holder);
    // Both calls pass identical arguments. What differs between them is the change applied in
    // between, so an answer remembered from the first call would make the second one fail.
    auto cut = [&] {
      return change.single ? Slicing::Slice(*sprite, change.a, change.b)
                           : Slicing::SliceChildrenOf(*holder, change.a, change.b);
    };
    ASSERT_TRUE(cut().empty());
    change.apply(sprite->Object(), *holder);
    EXPECT_EQ(cut().size(), 2u);
    EXPECT_TRUE(sprite->Consumed());
  }
}

// Between two cuts of one parent, its children change behind the cuts' back.
TEST_F(SlicingTest, CutsOfAParentFollowChangesToItsChildren) {
  struct Change {
    std::string name;
    // Changes the children after a first cut; returns the sliceable and whether the next cut cuts it.
    std::function<std::pair<SliceableSprite*, bool>(SliceableSprite& first, SliceableSprite& spare)> apply;
  };
  const std::vector<Change> changes = {
      {"a sliceable moved in", [&](SliceableSprite&, SliceableSprite& spare) {
         spare.Object().SetParent(parent);
         return std::pair{&spare, true};
       }},
      {"a sliceable moved out", [&](SliceableSprite& first, SliceableSprite&) {
         first.Object().SetParent(engine.CreateObject("Elsewhere"));
         return std::pair{&first, false};
       }},
      {"a sliceable added to a child", [&](SliceableSprite&, SliceableSprite&) {
         // Marker was created before the first sprite, so it is child 0. It had nothing to cut
         // during the first call.
         GameObject* marker = parent->Child(0);
         auto* renderer = marker->AddComponent<SpriteRenderer>();
         renderer->sprite.texture = MakeTexture(150, 800);
         renderer->sprite.pixelsPerUnit = kPpu;
         return std::pair{marker->AddComponent<SliceableSprite>(), true};
       }},
      {"a child gone and a new one in its place", [&](SliceableSprite& first, SliceableSprite&) {
         // The step completes the removal before the new sprite is added. The parent then has two
         // children again, as before, so comparing the number of children would not reveal the
         // change.
         engine.Destroy(&first.Object());
         engine.Step(1 / 60.0f);
         return std::pair{AddSprite(parent), true};
       }},
      {"a sliceable shown again", [&](SliceableSprite& first, SliceableSprite&) {
         // The cut made while the sprite is hidden must find nothing, and must not leave it
         // skipped once it is shown again.
         first.Object().SetActive(false);
         EXPECT_TRUE(Slicing::SliceChildrenOf(*parent, {-5, 0}, {5, 0}).empty()) << "hidden";
         first.Object().SetActive(true);
         return std::pair{&first, true};
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    parent = engine.CreateObject("Rulo");
    engine.CreateObject("Marker", parent);
    SliceableSprite* first = AddSprite(parent);
    SliceableSprite* spare = AddSprite(engine.CreateObject("Elsewhere"));
    // A miss at y = 6, above the sprites, so the children are visited but none is consumed before
    // the change.
    ASSERT_TRUE(Slicing::SliceChildrenOf(*parent, {-5, 6}, {5, 6}).empty());  // remembers the children
    const auto [sprite, cut] = change.apply(*first, *spare);
    Slicing::SliceChildrenOf(*parent, {-5, 0}, {5, 0});
    EXPECT_EQ(sprite->Consumed(), cut);
  }
}

TEST_F(SlicingTest, TheRollsTwoHundredCutsGiveEvenBands) {
  AddSprite(parent, 1.5f, 8);
  // The step is 0.1 and the sprite is 8 high, which gives 8 / 0.1 = 80 bands of 1.5 * 0.1 = 0.15
  // each. Cuts outside -4 to 4 miss. The sum g gathers rounding error, so the cuts sit slightly
  // off the exact tenths, and those next to the top and bottom edges must not shave off a sliver,
  // or the count would pass 80.
  for (float g = -10; g < 10; g += 0.1f) Slicing::SliceChildrenOf(*parent, {-10, g}, {10, g});
  const auto bands = EnabledUnder(parent);
  ASSERT_EQ(bands.size(), 80u);
  for (const SliceableSprite* band : bands) EXPECT_NEAR(band->Area(), 0.15f, 1e-4f);
  EXPECT_NEAR(TotalArea(bands), 12, 1e-3f);
  // Most cuts consume a piece made by an earlier cut. After the frame ends, these and the original
  // must have left the parent.
  engine.Step(1 / 60.0f);
  EXPECT_EQ(parent->ChildCount(), 80u);
}

TEST_F(SlicingTest, AlphaOutlineFollowsTheSolidPixels) {
  // An L of solid pixels inside a transparent 100 x 100 texture: 90 x 90 pixels less 50 x 50.
  auto texture = MakeTexture(100, 100, [](int x, int y) { return x >= 10 && y >= 10 && (x < 50 || y < 50); });
  SliceableSprite* sprite = AddSprite(parent, 1, 1, OutlineMode::Alpha, texture);
  const float area = sprite->Area();
  // 8100 - 2500 = 5600 solid pixels, at 100 x 100 pixels per square unit, make 0.56. The tolerance
  // of 0.01 equals 100 pixels and leaves room for how the border is traced and simplified.
  EXPECT_NEAR(area, 0.56f, 0.01f);
  // An exact L has six corners; two more are tolerated.
  EXPECT_LE(sprite->Outline().size(), 8u) << "straight runs are simplified away";
  // Across the upright arm only: the notch beside it is empty.
  ASSERT_EQ(Slicing::SliceChildrenOf(*parent, {-1, 0.25f}, {1, 0.25f}).size(), 2u);
  // The cut at y = 0.25 ran along pixel row 75, above row 50 where the foot of the L ends, so it
  // met the arm alone.
  EXPECT_NEAR(TotalArea(EnabledUnder(parent)), area, 1e-4f);

  // Dropped so that the count below covers just the empty sprite.
  warnings.clear();
  SliceableSprite* empty = AddSprite(parent, 1, 1, OutlineMode::Alpha, MakeTexture(8, 8, [](int, int) { return false; }));
  EXPECT_TRUE(empty->Outline().empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("no solid pixels"), std::string::npos);
  EXPECT_TRUE(Slicing::Slice(*empty, {-1, 0}, {1, 0}).empty());
  EXPECT_FALSE(Slicing::ConvertToMesh(*empty, 0.1f));
}

TEST_F(SlicingTest, SliceableWithoutATexturedSpriteWarnsAndIsNeverCut) {
  GameObject* object = engine.CreateObject("Bare", parent);
  auto* sprite = object->AddComponent<SliceableSprite>();
  EXPECT_TRUE(Slicing::SliceChildrenOf(*parent, {-5, 0}, {5, 0}).empty());
  // Guards warnings[0]. How often the warning comes is left open here; its text must begin with
  // the object's name.
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings[0].find("Bare: a SliceableSprite needs a SpriteRenderer with a texture"), std::string::npos);
  EXPECT_FALSE(sprite->Consumed());
}

TEST_F(SlicingTest, HiddenOrDisabledSliceablesAreNotListedNorCut) {
  SliceableSprite* hidden = AddSprite(parent);
  SliceableSprite* disabled = AddSprite(parent);
  SliceableSprite* shown = AddSprite(parent);
  hidden->Object().SetActive(false);
  disabled->SetEnabled(false);
  // Comparing whole vectors also rules out that the shown sprite is listed twice.
  EXPECT_EQ(Slicing::Enabled(engine), std::vector<SliceableSprite*>{shown});
  Slicing::SliceChildrenOf(*parent, {-5, 0}, {5, 0});
  EXPECT_FALSE(hidden->Consumed());
  EXPECT_FALSE(disabled->Consumed());
  EXPECT_TRUE(shown->Consumed());
}

// ---------------------------------------------------------------------------------------------
// Slabs

struct SlabCheck {
  // The flags start true and are cleared by a bad triangle or edge, so a mesh without triangles
  // would pass them. Tests that rely on them should also check triangle counts or frontArea.
  bool closed = true;
  float frontArea = 0;
  bool frontFacesUp = true;
  bool backFacesDown = true;
};

// Closed: welded by position, every edge is used once in each direction.
SlabCheck Inspect(const Mesh& mesh) {
  SlabCheck check;
  // Vertices repeated at one position, for instance with different normals, share an id. Positions
  // are compared exactly, so a mesh whose copies differ in the last bit counts as open.
  std::map<std::tuple<float, float, float>, int> ids;
  auto id = [&](std::uint32_t i) {
    const Vec3 v = mesh.vertices[i];
    // The size is taken before the insertion, so a new position gets the next free number; for a
    // known one emplace changes nothing and returns the entry it has.
    return ids.emplace(std::make_tuple(v.x, v.y, v.z), static_cast<int>(ids.size())).first->second;
  };
  std::map<std::pair<int, int>, int> edges;
  for (std::size_t s = 0; s < mesh.subMeshes.size(); ++s) {
    const auto& tris = mesh.subMeshes[s];
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
      const int a = id(tris[t]), b = id(tris[t + 1]), c = id(tris[t + 2]);
      // Edges are counted with their direction. Two neighbours wound the same way, such as 0 1 2
      // and 2 1 3, use their shared edge once as {1, 2} and once as {2, 1}.
      ++edges[{a, b}];
      ++edges[{b, c}];
      ++edges[{c, a}];
      const Vec3 n = glm::cross(mesh.vertices[tris[t + 1]] - mesh.vertices[tris[t]], mesh.vertices[tris[t + 2]] - mesh.vertices[tris[t]]);
      // The picture face lies at z = 0 and the back at negative z. A wall triangle touches both
      // depths, so three negative values single out the back.
      const bool back = mesh.vertices[tris[t]].z < 0 && mesh.vertices[tris[t + 1]].z < 0 && mesh.vertices[tris[t + 2]].z < 0;
      if (s == 0) {
        // The cross product's length is twice the triangle's area. This counts the whole first
        // submesh: when cut walls are in it too, they add to frontArea and clear frontFacesUp,
        // since their n.z is 0. Only closed is useful for such a mesh.
        check.frontArea += 0.5f * glm::length(n);
        check.frontFacesUp &= n.z > 0;
      } else if (back) {
        check.backFacesDown &= n.z < 0;
      }
    }
  }
  for (const auto& [edge, count] : edges) {
    const auto reverse = edges.find({edge.second, edge.first});
    // A count other than 1 means doubled or inconsistently wound triangles; a missing reverse
    // means a hole.
    if (count != 1 || reverse == edges.end() || reverse->second != 1) check.closed = false;
  }
  return check;
}

TEST_F(SlicingTest, ConvertedPieceIsAClosedTwoMaterialSlab) {
  SliceableSprite* sprite = AddSprite(parent, 3, 3);
  sprite->SetOutline(kU);
  const float thickness = 0.25f;
  ASSERT_TRUE(Slicing::ConvertToMesh(*sprite, thickness));
  GameObject& o = sprite->Object();

  const Mesh& mesh = *o.GetComponent<MeshFilter>()->mesh;
  ASSERT_EQ(mesh.subMeshes.size(), 2u);
  const std::size_t n = kU.size();
  // With 8 corners the face has 6 triangles, and the second submesh has 6 for the back plus two
  // per wall, 6 + 16 = 22.
  EXPECT_EQ(mesh.subMeshes[0].size() / 3, n - 2) << "picture face";
  EXPECT_EQ(mesh.subMeshes[1].size() / 3, (n - 2) + 2 * n) << "back face and walls";
  const SlabCheck check = Inspect(mesh);
  EXPECT_TRUE(check.closed);
  EXPECT_NEAR(check.frontArea, 7, 1e-4f) << "the concave face is covered exactly once";
  EXPECT_TRUE(check.frontFacesUp);
  EXPECT_TRUE(check.backFacesDown);
  // The slab grows away from the viewer: the picture stays at z = 0 and the back lies at -0.25.
  EXPECT_EQ(mesh.bounds.min, Vec3(0, 0, -thickness));
  EXPECT_EQ(mesh.bounds.max, Vec3(3, 3, 0));
  // Covers the back and the walls as well: the texture coordinate depends on x and y, not on
  // depth.
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vec2 expected = ExpectedUv({mesh.vertices[i].x, mesh.vertices[i].y}, 3, 3);
    EXPECT_NEAR(mesh.uvs[i].x, expected.x, 1e-5f);
    EXPECT_NEAR(mesh.uvs[i].y, expected.y, 1e-5f);
  }

  const auto* renderer = o.GetComponent<MeshRenderer>();
  ASSERT_EQ(renderer->materials.size(), 2u);
  EXPECT_EQ(renderer->materials[0]->texture, sprite->PictureTexture());
  EXPECT_EQ(renderer->materials[1], side);
  EXPECT_TRUE(sprite->Converted());
  EXPECT_EQ(Slicing::Enabled(engine), std::vector<SliceableSprite*>{sprite}) << "still there to be gathered";
  EXPECT_TRUE(Slicing::Slice(*sprite, {-1, 2}, {4, 2}).empty()) << "a slab is not cut again";
  engine.Step(1 / 60.0f);
  EXPECT_EQ(o.GetComponent<SpriteRenderer>(), nullptr);
}

TEST_F(SlicingTest, APiecesCutWallsShowThePictureWhereItWasCutAndItsRimOnlyWhenAsked) {
  for (bool rimShowsPicture : {true, false}) {
    SCOPED_TRACE(rimShowsPicture);
    SliceableSprite* sprite = AddSprite(parent, 2, 2);
    sprite->rimShowsPicture = rimShowsPicture;
    // One cut across the middle: each half has three walls on the sprite's rim and one along the cut.
    const std::vector<SliceableSprite*> pieces = Slicing::Slice(*sprite, {-2, 0}, {2, 0});
    ASSERT_EQ(pieces.size(), 2u);
    for (SliceableSprite* piece : pieces) {
      EXPECT_EQ(piece->rimShowsPicture, rimShowsPicture);
      ASSERT_TRUE(Slicing::ConvertToMesh(*piece, 0.1f));
      const Mesh& mesh = *piece->Object().GetComponent<MeshFilter>()->mesh;
      ASSERT_EQ(mesh.subMeshes.size(), 2u);
      const std::size_t rimWalls = rimShowsPicture ? 3 : 0;
      // With the rim asked for, this is 2 + 4 * 2 = 10 triangles and the other submesh has 2;
      // without it the split is 4 and 8. The total stays 12, as for a closed box.
      EXPECT_EQ(mesh.subMeshes[0].size() / 3, 2u + (rimWalls + 1) * 2) << "the face, the cut wall and the rim walls asked for";
      EXPECT_EQ(mesh.subMeshes[1].size() / 3, 2u + (3 - rimWalls) * 2) << "the back and the rest of the rim";
      // A wall shows the picture at its edge: its texture coordinates lie on the sprite's border or on the cut.
      for (std::size_t t = 6; t < mesh.subMeshes[0].size(); ++t) {
        // The loop starts at index 6 to skip the two face triangles, which relies on the face
        // being written first. The cut at y = 0 has v = 0 / 2 + 0.5 = 0.5.
        const Vec2 uv = mesh.uvs[mesh.subMeshes[0][t]];
        EXPECT_TRUE(uv.x < 1e-4f || uv.x > 1 - 1e-4f || uv.y < 1e-4f || uv.y > 1 - 1e-4f || std::fabs(uv.y - 0.5f) < 1e-4f)
            << uv.x << " " << uv.y;
      }
    }
  }
}

TEST_F(SlicingTest, PiecesOfOnePictureShareTheirMaterials) {
  AddSprite(parent);
  // Cuts at -1, -0.5, 0 and 0.5, values a float holds exactly, so there are four cuts and five
  // pieces.
  for (float g = -1; g < 1; g += 0.5f) Slicing::SliceChildrenOf(*parent, {-10, g}, {10, g});
  const auto pieces = EnabledUnder(parent);
  ASSERT_EQ(pieces.size(), 5u);
  std::vector<std::shared_ptr<Material>> first;
  for (SliceableSprite* piece : pieces) {
    ASSERT_TRUE(Slicing::ConvertToMesh(*piece, 0.1f));
    const auto& materials = piece->Object().GetComponent<MeshRenderer>()->materials;
    if (first.empty()) first = materials;
    // Compares shared pointers, so equal but separate materials would fail.
    EXPECT_EQ(materials, first);
    EXPECT_TRUE(Inspect(*piece->Object().GetComponent<MeshFilter>()->mesh).closed);
  }
  EXPECT_FALSE(first[0]->lit) << "the picture face shows the sprite's colours unchanged";
}

TEST_F(SlicingTest, PictureMaterialIsTransparentWhenTheSpritesPixelsOrTintAreNotOpaque) {
  struct Case {
    std::string name;
    int x = -1, y = -1;  // the one pixel with alpha 254 in the 40 x 30 texture, if any
    float tintAlpha = 1;
    bool transparent;
  };
  // The sprite shows pixels [10, 30) x [5, 25) of the texture.
  const std::vector<Case> cases = {
      {"opaque", -1, -1, 1, false},
      {"last pixel of the rect", 29, 24, 1, true},
      {"first pixel of the rect", 10, 5, 1, true},
      {"just outside the rect", 30, 24, 1, false},
      {"row below the rect", 10, 4, 1, false},
      {"tinted", -1, -1, 0.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto texture = MakeTexture(40, 30);
    // Finds the alpha byte: four bytes per pixel, alpha last. Pixel (29, 24) is at (24 * 40 + 29)
    // * 4 + 3 = 3959. The rect's upper ends are exclusive, so x = 30 is already outside.
    if (c.x >= 0) texture->rgba[(static_cast<std::size_t>(c.y) * 40 + static_cast<std::size_t>(c.x)) * 4 + 3] = 254;
    SliceableSprite* sprite = AddSprite(parent, 0.2f, 0.2f, OutlineMode::Rect, texture);
    auto* renderer = sprite->Object().GetComponent<SpriteRenderer>();
    renderer->sprite.rect = {10, 5, 20, 20};
    renderer->color.a = c.tintAlpha;
    EXPECT_EQ(sprite->PictureMaterial()->transparent, c.transparent);
  }
}

// One picture asked about under several rects, before and after its pixels change: the answer is
// worked out once per picture and version, and must still be the rect's own.
TEST_F(SlicingTest, PictureTransparencyFollowsTheRectAndTheTexturesVersion) {
  auto texture = MakeTexture(40, 30);
  // Builds a new sprite for each question, so an answer can only be carried over through the
  // shared texture.
  const auto transparentUnder = [&](Rect rect) {
    SliceableSprite* sprite = AddSprite(parent, 0.2f, 0.2f, OutlineMode::Rect, texture);
    sprite->Object().GetComponent<SpriteRenderer>()->sprite.rect = rect;
    return sprite->PictureMaterial()->transparent;
  };
  const Rect left{10, 5, 20, 20}, right{30, 5, 10, 20};
  EXPECT_FALSE(transparentUnder(left));
  texture->rgba[(10 * 40 + 35) * 4 + 3] = 254;  // in the right rect, in a row the left rect shares
  // Announces the changed pixels; an answer worked out for the earlier version may otherwise still
  // be used.
  ++texture->version;
  EXPECT_TRUE(transparentUnder(right));
  EXPECT_FALSE(transparentUnder(left)) << "the row is not opaque, but the left rect's part of it is";
  texture->rgba[(10 * 40 + 35) * 4 + 3] = 255;
  ++texture->version;
  EXPECT_FALSE(transparentUnder(right));
}

TEST_F(SlicingTest, RefusesThicknessThatIsNotAPositiveNumber) {
  SliceableSprite* sprite = AddSprite(parent);
  // NAN fails comparisons with 0 in both directions and INFINITY is greater than 0, so a plain
  // test for thickness <= 0 would let both through.
  for (float bad : {0.0f, -0.1f, NAN, INFINITY}) {
    warnings.clear();
    EXPECT_FALSE(Slicing::ConvertToMesh(*sprite, bad)) << bad;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Picture: cannot make a slab"), std::string::npos) << warnings[0];
  }
  // A refusal must leave the sprite as it was: no mesh added, the picture still shown, and not
  // marked as converted.
  EXPECT_EQ(sprite->Object().GetComponent<MeshFilter>(), nullptr);
  EXPECT_TRUE(sprite->Object().GetComponent<SpriteRenderer>()->Enabled());
  EXPECT_FALSE(sprite->Converted());
}

TEST_F(SlicingTest, SceneDataReadsOutlineModesAndRefusesUnknownOnes) {
  auto read = [&](const char* text) {
    ParseContext context(engine.Service<Content>(), "levels/test.json");
    return ReadObjectDocument(Json::parse(text), context);
  };
  const ObjectNode node = read(R"({"name": "P", "components": [{"type": "SliceableSprite", "outline": "alpha",
                                   "alphaThreshold": 0.25}]})");
  ASSERT_EQ(node.components.size(), 1u);
  EXPECT_EQ(node.components[0].type->name, "SliceableSprite");
  try {
    read(R"({"name": "P", "components": [{"type": "SliceableSprite", "outline": "round"}]})");
    FAIL() << "an unknown outline mode was accepted";
  } catch (const ContentError& e) {
    const std::string message = e.what();
    // The message has to give the file, the path inside the JSON and the accepted values, so that
    // the author of a level can find the mistake.
    EXPECT_NE(message.find("levels/test.json: /components/0/outline: expected one of \"rect\" \"alpha\""), std::string::npos)
        << message;
  }
}

TEST(PolygonTest, TriangulationCoversConcaveRingsExactlyOnce) {
  // A comb: a base with four teeth.
  polygon::Ring comb = {{0, 0}, {9, 0}, {9, 3}, {8, 3}, {8, 1}, {6, 1}, {6, 3}, {5, 3}, {5, 1},
                        {4, 1}, {4, 3}, {3, 3}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
  const auto triangles = polygon::Triangulate(comb);
  // A ring of n corners gives n - 2 triangles: 16 corners make 14 triangles and 42 indices.
  ASSERT_EQ(triangles.size(), (comb.size() - 2) * 3);
  float area = 0;
  for (std::size_t t = 0; t < triangles.size(); t += 3) {
    const polygon::Ring tri = {comb[triangles[t]], comb[triangles[t + 1]], comb[triangles[t + 2]]};
    EXPECT_GT(polygon::SignedArea(tri), 0);
    area += polygon::SignedArea(tri);
  }
  // The base of 9 x 1 and four teeth of 1 x 2 give 17. As the triangles were each checked to be
  // positive, overlapping ones cannot be cancelled out by flipped ones.
  EXPECT_NEAR(area, polygon::SignedArea(comb), 1e-4f);
}

}  // namespace
}  // namespace rulo
