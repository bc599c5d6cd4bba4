// Images: fill amounts, nine-slice corners, sprites from content, the shape handed to the draw list.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui_fixture.h"

namespace rulo {
namespace {

using testing::UiFixture;

// Adds up the signed areas of a triangle list, three points at a time. A triangle wound the wrong
// way subtracts, so a matching total checks the winding as well as the coverage.
float Area(const std::vector<UiImage::Point>& triangles) {
  float area = 0;
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const Vec2 a = triangles[i].position, b = triangles[i + 1].position, c = triangles[i + 2].position;
    // Half the cross product of two edges: (0,0), (2,0), (2,1) gives 0.5 * (2 * 1 - 0 * 2) = 1,
    // and the same points in reverse order give -1.
    area += 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));  // counter-clockwise is positive
  }
  return area;
}

// The amount handed to SetFillAmount and the amount expected back, which differ when the input
// lies outside 0 to 1 or is not a number.
struct FillCase {
  UiFillMethod method;
  UiFillOrigin origin;
  float set;
  float kept;
};

// Radial fills sweep an angle: their area share equals the amount at every eighth of a turn.
class FillTest : public UiFixture, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, CoversItsShareOfTheRectangle) {
  const FillCase c = GetParam();
  UiRect* rect = Box(Canvas(), "Fill", {0, 0}, {200, 100});
  UiImage* image = rect->Object().AddComponent<UiImage>();
  image->type = UiImageType::Filled;
  image->fillMethod = c.method;
  image->fillOrigin = c.origin;
  image->SetFillAmount(c.set);
  EXPECT_FLOAT_EQ(image->FillAmount(), c.kept);
  std::vector<UiImage::Point> shape;
  image->BuildShape(shape);
  // Tied to the kept amount, not the set one: an input of 1.7 must cover 20000, the full
  // rectangle, and no more.
  EXPECT_NEAR(Area(shape), 200 * 100 * c.kept, 0.5f);
  for (const auto& p : shape) {
    // Inside the rectangle, with uv following the position.
    EXPECT_GE(p.position.x, -100 - 1e-3f);
    EXPECT_LE(p.position.x, 100 + 1e-3f);
    // The pivot is in the middle, so x runs from -100 to 100 and maps to 0 to 1: the fill cuts the
    // picture off and does not squeeze it. A point at x = -50 has u = 0.25.
    EXPECT_NEAR(p.uv.x, (p.position.x + 100) / 200, 1e-4f);
    EXPECT_NEAR(p.uv.y, (p.position.y + 50) / 100, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, FillTest,
    ::testing::Values(FillCase{UiFillMethod::Horizontal, UiFillOrigin::Left, 0, 0},
                      FillCase{UiFillMethod::Horizontal, UiFillOrigin::Left, 0.5f, 0.5f},
                      FillCase{UiFillMethod::Horizontal, UiFillOrigin::Right, 1, 1},
                      FillCase{UiFillMethod::Horizontal, UiFillOrigin::Left, -0.5f, 0},
                      FillCase{UiFillMethod::Horizontal, UiFillOrigin::Left, 1.7f, 1},
                      FillCase{UiFillMethod::Vertical, UiFillOrigin::Top, 0.5f, 0.5f},
                      FillCase{UiFillMethod::Vertical, UiFillOrigin::Bottom, std::numeric_limits<float>::quiet_NaN(), 0},
                      FillCase{UiFillMethod::Radial360, UiFillOrigin::Top, 0.5f, 0.5f},
                      FillCase{UiFillMethod::Radial360, UiFillOrigin::Bottom, 0.125f, 0.125f},
                      FillCase{UiFillMethod::Radial360, UiFillOrigin::Right, 0.625f, 0.625f},
                      FillCase{UiFillMethod::Radial360, UiFillOrigin::Left, 1.2f, 1}));

// Sets neither method, origin nor direction at first, so it also pins the defaults: horizontal,
// from the left, and clockwise once the fill is radial.
TEST_F(UiFixture, FillsStartAtTheirOrigin) {
  UiRect* rect = Box(Canvas(), "Fill", {0, 0}, {200, 100});
  UiImage* image = rect->Object().AddComponent<UiImage>();
  image->type = UiImageType::Filled;
  image->SetFillAmount(0.25f);
  std::vector<UiImage::Point> shape;
  // Both helpers capture the shape by reference and so read whatever was built last. On an empty
  // shape they return their huge start value, which fails the checks below.
  auto maxX = [&] {
    float m = -1e9f;
    for (const auto& p : shape) m = std::max(m, p.position.x);
    return m;
  };
  auto minX = [&] {
    float m = 1e9f;
    for (const auto& p : shape) m = std::min(m, p.position.x);
    return m;
  };
  image->BuildShape(shape);
  EXPECT_FLOAT_EQ(maxX(), -50);  // a quarter from the left
  // Emptied before each rebuild so that the extremes and the area come from the new shape alone.
  shape.clear();
  image->fillOrigin = UiFillOrigin::Right;
  image->BuildShape(shape);
  EXPECT_FLOAT_EQ(minX(), 50);
  // A clockwise quarter from the top covers the top right quadrant only.
  shape.clear();
  image->fillMethod = UiFillMethod::Radial360;
  image->fillOrigin = UiFillOrigin::Top;
  image->BuildShape(shape);
  EXPECT_NEAR(minX(), 0, 1e-4f);
  for (const auto& p : shape) EXPECT_GE(p.position.y, -1e-4f);
  // Counter-clockwise: the top left one.
  shape.clear();
  image->fillClockwise = false;
  image->BuildShape(shape);
  EXPECT_NEAR(maxX(), 0, 1e-4f);
  // A quarter of 200 x 100. The sum is still positive, so sweeping the other way must not flip the
  // winding of the triangles.
  EXPECT_NEAR(Area(shape), 5000, 0.5f);
}

// Relies on the order of the points: the first two must be the left and right end of the bottom
// edge of the bottom left corner quad, since the widths are read from them.
TEST_F(UiFixture, NineSliceCornersKeepTheirSize) {
  UiRect* rect = Box(Canvas(), "Panel", {0, 0}, {400, 300});
  UiImage* image = rect->Object().AddComponent<UiImage>();
  image->sprite.texture = engine.Service<Content>().Load<Texture>("ui/panel.png");
  const float w = static_cast<float>(image->sprite.texture->width);
  image->type = UiImageType::Sliced;
  image->border = {24, 24, 24, 24};
  std::vector<UiImage::Point> shape;
  image->BuildShape(shape);
  // Three columns by three rows, each cell two triangles of three points: 54 in all, with the
  // middle cell drawn too.
  EXPECT_EQ(shape.size(), 9u * 6u);
  // The bottom left corner quad spans 24 pixels on screen and 24 texels of the sprite.
  EXPECT_FLOAT_EQ(shape[1].position.x - shape[0].position.x, 24);
  EXPECT_NEAR(shape[1].uv.x - shape[0].uv.x, 24 / w, 1e-5f);
  EXPECT_NEAR(Area(shape), 400 * 300, 0.5f);
  // Too small for its borders: the corners shrink together and still meet.
  rect->SetSizeDelta({30, 300});
  shape.clear();
  image->BuildShape(shape);
  EXPECT_NEAR(Area(shape), 30 * 300, 0.5f);
  // The borders want 24 + 24 = 48 but only 30 is there, so each shrinks by 30 / 48: 24 * 0.625 =
  // 15, and the two corners meet in the middle.
  EXPECT_FLOAT_EQ(shape[1].position.x - shape[0].position.x, 15);
}

// Takes an image all the way from JSON to the draw list: the fill amount of 1.5 must be limited on
// loading just as SetFillAmount limits it.
TEST_F(UiFixture, ImagesFromSceneDataKeepTheirFillWithinRange) {
  GameObject* root = Build(R"({"name": "Root", "components": [{"type": "CanvasScalar"}, {"type": "UiCanvas"}],
    "children": [{"name": "Ring", "components": [{"type": "UiRect", "sizeDelta": [200, 200]},
      {"type": "UiImage", "sprite": {"texture": {"asset": "ui/ring.png"}}, "color": "#ff800080",
       "imageType": "Filled", "fillMethod": "Radial360", "fillOrigin": "Top", "fillAmount": 1.5}]}]})");
  UiImage* ring = root->FindChild("Ring")->GetComponent<UiImage>();
  EXPECT_FLOAT_EQ(ring->FillAmount(), 1);
  // The last two hex digits of the colour are its alpha: 80 is 128 of 255.
  EXPECT_NEAR(ring->color.a, 128 / 255.0f, 1e-3f);
  ASSERT_TRUE(ring->sprite.texture);
  ring->SetFillAmount(0.5f);
  UiDrawList list;
  engine.Service<UiSystem>().BuildDrawList(list);
  // An assert, not an expectation, because the next line reads the first batch and would run off
  // an empty list.
  ASSERT_EQ(list.batches.size(), 1u);
  EXPECT_EQ(list.batches[0].texture, ring->sprite.texture);
  // Half a ring on the right of the centre, in screen pixels; the colour carries the alpha.
  for (const UiVertex& v : list.vertices) {
    EXPECT_GE(v.position.x, 270 - 1e-3f);
    // The ring is 200 reference pixels wide, so its right edge lies 100 * 0.75 = 75 screen pixels
    // from the centre at 540 / 2 = 270.
    EXPECT_LE(v.position.x, 270 + 75 + 1e-3f);
    EXPECT_NEAR(v.color.a, 128 / 255.0f, 1e-3f);
  }
}

// Builds broken content and searches the exception text. When nothing is thrown the helper returns
// "no error", which holds none of the searched texts, so a missing error fails the test too. The
// path in the message leads through the JSON, with list positions counted from 0.
TEST_F(UiFixture, ContentErrorsNameTheFieldAndTheFile) {
  const auto message = [&](const std::string& json) {
    try {
      Build(json, nullptr, "ui/bad.json");
    } catch (const ContentError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_NE(message(R"({"components": [{"type": "UiImage", "imageType": "Tiled"}]})")
                .find("ui/bad.json: /components/0/imageType: expected one of \"Simple\" \"Sliced\" \"Filled\""),
            std::string::npos);
  EXPECT_NE(message(R"({"components": [{"type": "UiImage", "border": [1, 2, 3]}]})")
                .find("/components/0/border: expected borders [left, bottom, right, top]"),
            std::string::npos);
  EXPECT_NE(message(R"({"components": [{"type": "UiImage", "sprite": {"texture": {"asset": "ui/none.png"}}}]})")
                .find("ui/none.png"),
            std::string::npos);
}

}  // namespace
}  // namespace rulo
