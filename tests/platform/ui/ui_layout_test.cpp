// Layers, scaler and rect layout: what a screen shows where, at every window shape.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace rulo {
namespace {

using testing::UiFixture;

// Compares two rectangles field by field with a small tolerance, since scaling and anchoring leave
// rounding errors that an exact comparison would trip over.
void ExpectRect(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.width, expected.width, 1e-3f);
  EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

// A window in screen pixels, the match setting, and the scale and layer size they should give. The
// layer size is in reference pixels, so layer size times scale gives the window back.
struct ScalerCase {
  int width, height;
  float match;
  float scale;
  Vec2 layerSize;
};

// The parameter interface is added on its own because UiFixture already derives from the gtest
// Test class; TestWithParam would bring in a second one.
class ScalerTest : public UiFixture, public ::testing::WithParamInterface<ScalerCase> {};

TEST_P(ScalerTest, FitsTheReferenceLayoutToTheScreen) {
  const ScalerCase c = GetParam();
  engine.Screen().width = c.width;
  engine.Screen().height = c.height;
  GameObject* root = Canvas();
  root->GetComponent<CanvasScalar>()->matchWidthOrHeight = c.match;
  // No frame is stepped in this test, so the layout is brought up to date by hand before the
  // canvas is read.
  engine.Service<UiSystem>().UpdateLayout();
  const UiCanvas* canvas = root->GetComponent<UiCanvas>();
  EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f);
  EXPECT_NEAR(canvas->Size().x, c.layerSize.x, 0.5f);
  EXPECT_NEAR(canvas->Size().y, c.layerSize.y, 0.5f);
  ExpectRect(canvas->PixelRect(), {0, 0, float(c.width), float(c.height)});
  // A stretched child covers the whole screen whatever the shape.
  UiRect* full = Node(root, "Full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  ExpectRect(full->PixelRect(), {0, 0, float(c.width), float(c.height)});
}

// At 1280 x 720 the width ratio is 1280 / 720 = 1.778 and the height ratio 720 / 1280 = 0.5625.
// Half way, their geometric mean is the root of 1.778 * 0.5625 = 1, where a plain average would
// give 1.17. At 540 x 960 both ratios are 0.75, so the match setting makes no difference there.
INSTANTIATE_TEST_SUITE_P(
    WindowShapes, ScalerTest,
    ::testing::Values(ScalerCase{540, 960, 0, 0.75f, {720, 1280}}, ScalerCase{540, 960, 1, 0.75f, {720, 1280}},
                      ScalerCase{1080, 1920, 0.5f, 1.5f, {720, 1280}},
                      // Landscape: width match keeps the width, height match the height, half way between
                      // keeps neither and scales by their geometric mean.
                      ScalerCase{1280, 720, 0, 1280.0f / 720, {720, 405}},
                      ScalerCase{1280, 720, 1, 720.0f / 1280, {2275.6f, 1280}},
                      ScalerCase{1280, 720, 0.5f, 1.0f, {1280, 720}}));

// Expand fits the whole reference layout on every shape: the layer is never narrower nor lower than it, so
// controls apart in the reference stay whole and apart on a 9:21 phone and a 3:4 tablet alike.
TEST_F(UiFixture, ExpandKeepsTheWholeReferenceLayoutOnEveryShape) {
  const struct {
    int width, height;
    float scale;
    Vec2 layerSize;
  } cases[] = {{540, 960, 0.75f, {720, 1280}},     {591, 1280, 591.0f / 720, {720, 1559.4f}},
               {960, 1280, 1.0f, {960, 1280}},     {405, 720, 0.5625f, {720, 1280}},
               {640, 1136, 1136.0f / 1280, {721.1f, 1280}}};
  GameObject* root = Canvas();
  root->GetComponent<CanvasScalar>()->screenMatchMode = UiScreenMatchMode::Expand;
  // Two corner buttons 20 reference pixels apart.
  UiRect* left = Node(root, "Left", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {350, 100});
  UiRect* right = Node(root, "Right", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {350, 100});
  for (const auto& c : cases) {
    engine.Screen().width = c.width;
    engine.Screen().height = c.height;
    engine.Service<UiSystem>().UpdateLayout();
    const UiCanvas* canvas = root->GetComponent<UiCanvas>();
    EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f) << c.width << "x" << c.height;
    EXPECT_NEAR(canvas->Size().x, c.layerSize.x, 0.5f) << c.width << "x" << c.height;
    EXPECT_NEAR(canvas->Size().y, c.layerSize.y, 0.5f) << c.width << "x" << c.height;
    const Rect l = left->PixelRect(), r = right->PixelRect();
    EXPECT_LT(l.x + l.width, r.x) << c.width << "x" << c.height;
    EXPECT_LE(r.x + r.width, c.width + 1e-3f) << c.width << "x" << c.height;
  }
}

// A safe-area node keeps its rectangle off the notch, at the layer's scale, and follows a new safe area.
TEST_F(UiFixture, ASafeAreaNodeKeepsOffTheScreensInsets) {
  engine.Screen().width = 540;
  engine.Screen().height = 960;
  GameObject* root = Canvas();
  UiRect* safe = Node(root, "Safe", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  safe->Object().AddComponent<UiSafeArea>();
  UiRect* corner = Node(&safe->Object(), "Corner", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 100});
  engine.Screen().safeArea = {30, 0, 12, 6};
  engine.Step(1.0f / 60);
  ExpectRect(safe->PixelRect(), {6, 12, 534, 918});
  ExpectRect(corner->PixelRect(), {6, 855, 75, 75});
  engine.Screen().safeArea = {};
  engine.Step(1.0f / 60);
  ExpectRect(safe->PixelRect(), {0, 0, 540, 960});
}

// The layout fields stand in the order in which Node takes them. The name also becomes part of the
// test's name, so it must be unique and made of letters and digits.
struct AnchorCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
  Rect pixels;  // on the 540 x 960 screen, scale 0.75
};

class AnchorTest : public UiFixture, public ::testing::WithParamInterface<AnchorCase> {};

// Checks the rectangle in pixels, then that the anchored position reads back as it was set, then
// that the corners agree with the rectangle.
TEST_P(AnchorTest, PlacesTheRectangle) {
  const AnchorCase c = GetParam();
  GameObject* root = Canvas();
  UiRect* rect = Node(root, c.name, c.anchorMin, c.anchorMax, c.pivot, c.position, c.sizeDelta);
  ExpectRect(rect->PixelRect(), c.pixels);
  EXPECT_NEAR(rect->AnchoredPosition().x, c.position.x, 1e-3f);
  EXPECT_NEAR(rect->AnchoredPosition().y, c.position.y, 1e-3f);
  const auto corners = rect->WorldCorners();
  EXPECT_NEAR(corners[0].x, c.pixels.x, 1e-3f);  // bottom left first, then clockwise
  EXPECT_NEAR(corners[1].y, c.pixels.y + c.pixels.height, 1e-3f);
  EXPECT_NEAR(corners[2].x, c.pixels.x + c.pixels.width, 1e-3f);
}

// TopRightCorner, traced: the anchor is at (540, 960), the offset of -10 is -7.5 pixels, so the
// pivot, the node's own top right corner, lands on (532.5, 952.5). The size is 75 x 37.5, which
// puts the bottom left at (457.5, 915). With anchors spread apart the size delta is added to the
// span between them: StretchedInset is 720 - 40 = 680 wide, 510 pixels, leaving 15 on each side.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AnchorTest,
    ::testing::Values(
        AnchorCase{"Stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 540, 960}},
        AnchorCase{"StretchedInset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {15, 15, 510, 930}},
        AnchorCase{"StretchedShifted", {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {0, 100}, {0, 15, 540, 75}},
        AnchorCase{"TopRightCorner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {457.5f, 915, 75, 37.5f}},
        AnchorCase{"BottomLeftCorner", {0, 0}, {0, 0}, {0, 0}, {20, 30}, {100, 100}, {15, 22.5f, 75, 75}},
        AnchorCase{"Centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {195, 442.5f, 150, 75}},
        AnchorCase{"CentreOffPivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {40, 0}, {200, 100}, {300, 405, 150, 75}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiFixture, AnchoredNodesFollowTheirAnchorsThroughResizes) {
  GameObject* root = Canvas();
  UiRect* corner = Node(root, "Corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50});
  UiRect* centre = Box(root, "Centre", {0, 100}, {200, 100});
  struct Shape {
    int w, h;
  };
  // Ends on the shape the fixture started with, so a layout that drifts with each resize would
  // show up on the way back.
  for (Shape s : {Shape{1080, 1920}, Shape{1280, 720}, Shape{540, 960}}) {
    engine.Screen().width = s.w;
    engine.Screen().height = s.h;
    Frame();
    // Read from the canvas and not worked out here, so the checks hold whatever match setting the
    // canvas has by default.
    const float scale = root->GetComponent<UiCanvas>()->ScaleFactor();
    const Rect r = corner->PixelRect();
    // At 1080 x 1920 the scale is 1.5, so the right edge belongs at 1080 - 15 = 1065.
    EXPECT_NEAR(r.x + r.width, s.w - 10 * scale, 1e-2f) << s.w << "x" << s.h;
    EXPECT_NEAR(r.y + r.height, s.h - 10 * scale, 1e-2f) << s.w << "x" << s.h;
    EXPECT_NEAR(corner->AnchoredPosition().x, -10, 1e-3f);
    const Rect c = centre->PixelRect();
    EXPECT_NEAR(c.x + c.width * 0.5f, s.w * 0.5f, 1e-2f);
    EXPECT_NEAR(c.y + c.height * 0.5f, s.h * 0.5f + 100 * scale, 1e-2f);
  }
}

TEST_F(UiFixture, NestedAnchorsFollowAResizedParent) {
  GameObject* root = Canvas();
  UiRect* panel = Box(root, "Panel", {0, 0}, {400, 200});
  // Anchor and pivot are both the bottom right corner with no offset, so the badge's corner
  // coincides with the panel's whatever the size of either.
  UiRect* badge = Node(&panel->Object(), "Badge", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {50, 50});
  panel->SetSizeDelta({600, 200});
  Frame();
  // The badge stays in the panel's bottom right corner: 300 reference pixels right of the centre.
  const Rect r = badge->PixelRect();
  // Gives 495. Had the badge kept its place from before the resize, its edge would be at 270 + 200
  // * 0.75 = 420.
  EXPECT_NEAR(r.x + r.width, 270 + 300 * 0.75f, 1e-3f);
  EXPECT_NEAR(r.y, 480 - 100 * 0.75f, 1e-3f);
}

// The local position counts from the parent's pivot, here the middle of the layer, and the
// anchored position from the anchor. Both describe one place, so writing either must show in the
// other.
TEST_F(UiFixture, LocalAndAnchoredPositionsAreOneAndTheSame) {
  GameObject* root = Canvas();
  UiRect* node = Node(root, "Arrow", {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 200}, {50, 50});
  // An animation moving the local position moves the anchored position by as much.
  Vec3 local = node->Object().LocalPosition();
  node->Object().SetLocalPosition(local + Vec3(-120, 0, 0));
  EXPECT_NEAR(node->AnchoredPosition().x, -120, 1e-3f);
  EXPECT_NEAR(node->AnchoredPosition().y, 200, 1e-3f);
  // And the other way round.
  node->SetAnchoredPosition({30, 40});
  // The anchor is at the middle of the bottom edge, so x is the same in both measures, while y
  // differs by half the layer's height, 1280 / 2 = 640.
  EXPECT_NEAR(node->Object().LocalPosition().x, 30, 1e-3f);
  EXPECT_NEAR(node->Object().LocalPosition().y, -640 + 40, 1e-3f);
  // Changing anchors or pivot keeps the anchored position.
  node->SetAnchors({0, 0}, {0, 0});
  node->SetPivot({0, 0});
  EXPECT_NEAR(node->AnchoredPosition().x, 30, 1e-3f);
  // The node has moved on screen although its anchored position has not changed: 30 and 40 now
  // count from the bottom left corner of the layer to the node's own bottom left corner.
  ExpectRect(node->PixelRect(), {30 * 0.75f, 40 * 0.75f, 37.5f, 37.5f});
}

TEST_F(UiFixture, AMovedNodeStaysWhereItWasPut) {
  GameObject* root = Canvas();
  UiRect* from = Box(root, "From", {-200, 300}, {100, 100});
  // Its anchor, the bottom right corner, is (360, -640) from the middle of the 720 x 1280 layer,
  // so the target itself lies at (260, -540). The last two checks build on that.
  UiRect* target = Node(root, "Target", {1, 0}, {1, 0}, {0.5f, 0.5f}, {-100, 100}, {10, 10});
  UiRect* coin = Box(&from->Object(), "Coin", {0, 0}, {20, 20});
  const Vec3 before = coin->Object().Position();
  // Called without a second argument, this must keep the place on screen, so the anchored position
  // has to change instead.
  coin->Object().SetParent(&target->Object());
  // A frame runs before the second reading so that a layout pass gets its chance to pull the coin
  // to its new parent.
  Frame();
  const Vec3 after = coin->Object().Position();
  EXPECT_NEAR(after.x, before.x, 1e-3f);
  EXPECT_NEAR(after.y, before.y, 1e-3f);
  // Its anchored position is now measured in the new parent: (-200 - 260, 300 - (-540)).
  EXPECT_NEAR(coin->AnchoredPosition().x, -200 - 260, 1e-3f);
  EXPECT_NEAR(coin->AnchoredPosition().y, 300 + 540, 1e-3f);
}

TEST_F(UiFixture, RotatedAndScaledNodesReportTheirCorners) {
  GameObject* root = Canvas();
  UiRect* node = Box(root, "Spinner", {0, 0}, {200, 100});
  // Turning by 90 degrees about the central pivot swaps width and height and leaves the centre at
  // (270, 480).
  node->Object().SetLocalEulerAngles({0, 0, 90});
  node->Object().SetLocalScale({1.5f, 1.5f, 1});
  // Half a turn the other way round: 100 x 200 reference pixels, times 1.5, times 0.75.
  ExpectRect(node->PixelRect(), {270 - 56.25f, 480 - 112.5f, 112.5f, 225});
}

// Describes the TopRightCorner case above as JSON and expects the same pixels, so loading from
// data and building in code must agree.
TEST_F(UiFixture, LayersBuiltFromSceneDataLayOutTheSame) {
  GameObject* root = Build(R"({"name": "Root", "components": [
      {"type": "CanvasScalar", "referenceResolution": [720, 1280], "matchWidthOrHeight": 0.5},
      {"type": "UiCanvas", "sortingOrder": 3}],
    "children": [{"name": "Corner", "components": [{"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1],
                   "pivot": [1, 1], "anchoredPosition": [-10, -10], "sizeDelta": [100, 50]}]}]})");
  EXPECT_EQ(root->GetComponent<UiCanvas>()->sortingOrder, 3);
  ExpectRect(root->FindChild("Corner")->GetComponent<UiRect>()->PixelRect(), {457.5f, 915, 75, 37.5f});
}

}  // namespace
}  // namespace rulo

namespace rulo {
namespace {

// Reads sizes straight after each change above the node, with no frame in between except after the
// screen changes, so a size remembered from before would be caught.
TEST_F(UiFixture, SizesFollowAChangeAnywhereAbove) {
  GameObject* root = Canvas();
  UiRect* wide = Box(root, "Wide", {0, 0}, {600, 200});
  UiRect* narrow = Box(root, "Narrow", {0, 0}, {200, 200});
  UiRect* panel = Node(&wide->Object(), "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  UiRect* fill = Node(&panel->Object(), "Fill", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // The panel fills its 600 wide parent and the fill spans the left half of the panel: 600 * 0.5 =
  // 300.
  EXPECT_FLOAT_EQ(fill->Size().x, 300);
  // The grandparent moves to a narrower parent: the grandchild's size follows at once.
  panel->Object().SetParent(&narrow->Object(), false);
  EXPECT_FLOAT_EQ(fill->Size().x, 100);
  // And a resize of the new parent, and a new screen, reach it too.
  narrow->SetSizeDelta({400, 200});
  // Two levels down from the change: 400 * 0.5 = 200.
  EXPECT_FLOAT_EQ(fill->Size().x, 200);
  engine.Screen().width = 1080;
  engine.Screen().height = 1920;
  Frame();
  EXPECT_FLOAT_EQ(fill->Size().x, 200);  // reference pixels do not change with the screen
  EXPECT_NEAR(fill->PixelRect().width, 200 * 1.5f, 1e-3f);
  UiRect* stretched = Node(root, "Stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  engine.Screen().width = 1280;
  engine.Screen().height = 720;
  Frame();
  // Stretched over the layer, it measures layer width times scale, which gives the window's 1280
  // at any match setting.
  EXPECT_NEAR(stretched->PixelRect().width, 1280, 1e-2f);
}

}  // namespace
}  // namespace rulo
