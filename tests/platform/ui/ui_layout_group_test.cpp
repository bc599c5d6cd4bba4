/*
 * Checks that a layout group sets its children one after another in a column or row, inside its
 * padding and with its spacing between them. A helper builds a fresh canvas, group and children
 * for a test and arranges them at once, and another turns a child's place into a lower-left
 * rectangle to compare. Later changes to the children, and a group read from scene data, are
 * instead picked up by stepping a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui_layout_group.h"
#include "ui_fixture.h"

namespace rulo {
namespace {

using testing::UiFixture;

class UiLayoutGroupTest : public UiFixture {
 protected:
  // A 300 x 200 group at the canvas centre with children of these sizes, pivots centred unless given.
  UiLayoutGroup* Group(UiLayoutDirection direction, UiLayoutAlign align, const std::vector<Vec2>& sizes,
                       Vec2 pivot = {0.5f, 0.5f}) {
    UiRect* group = Box(Canvas(), "Group", {0, 0}, {300, 200});
    // The children start far outside the group at 999, 999, so one the group failed to place would
    // show up in the comparison.
    for (std::size_t i = 0; i < sizes.size(); ++i)
      children.push_back(Node(&group->Object(), "Child" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f}, pivot,
                              {999, 999}, sizes[i]));
    UiLayoutGroup* layout = group->Object().AddComponent<UiLayoutGroup>();
    layout->direction = direction;
    layout->align = align;
    layout->spacing = 10;
    layout->paddingLeft = 4;
    layout->paddingRight = 6;
    layout->paddingTop = 8;
    layout->paddingBottom = 2;
    // Arranging here, after the settings are in, lets a test read positions without stepping a
    // frame.
    layout->Arrange();
    return layout;
  }
  // A child's rectangle in the group's space, origin at the group's centre: x, y of its lower left, width, height.
  Rect InGroup(int i) const {
    const UiRect* child = children[static_cast<std::size_t>(i)];
    // This rectangle is relative to the pivot, so adding the local position gives the same result
    // for any pivot: at pivot 0, 1 a 100 x 40 child at -51, 92 has its lower left at -51, 52.
    const Rect r = child->LocalRect();
    const Vec3 at = child->Object().LocalPosition();
    return {at.x + r.x, at.y + r.y, r.width, r.height};
  }

  std::vector<UiRect*> children;
};

// The group spans x -150..150 and y -100..100; inside its padding, -146..144 and -98..92.
TEST_F(UiLayoutGroupTest, PlacesChildrenOneAfterAnotherTable) {
  struct Case {
    const char* what;
    UiLayoutDirection direction;
    UiLayoutAlign align;
    Vec2 pivot;
    std::vector<Rect> want;
  };
  const std::vector<Vec2> sizes = {{100, 40}, {60, 20}};
  // Centred column: the padded middle is x = -1, so the first child starts at -1 - 50 = -51; its
  // bottom is 92 - 40 = 52 and the next one's 52 - 10 - 20 = 22. In a row, Start means top and End
  // means bottom.
  const std::vector<Case> cases = {
      {"a column, centred", UiLayoutDirection::Vertical, UiLayoutAlign::Center, {0.5f, 0.5f},
       {{-51, 52, 100, 40}, {-31, 22, 60, 20}}},
      {"a column, left", UiLayoutDirection::Vertical, UiLayoutAlign::Start, {0.5f, 0.5f},
       {{-146, 52, 100, 40}, {-146, 22, 60, 20}}},
      {"a column, right", UiLayoutDirection::Vertical, UiLayoutAlign::End, {0.5f, 0.5f},
       {{44, 52, 100, 40}, {84, 22, 60, 20}}},
      {"a column of children pivoted at a corner", UiLayoutDirection::Vertical, UiLayoutAlign::Center, {0, 1},
       {{-51, 52, 100, 40}, {-31, 22, 60, 20}}},
      {"a row, middle", UiLayoutDirection::Horizontal, UiLayoutAlign::Center, {0.5f, 0.5f},
       {{-146, -23, 100, 40}, {-36, -13, 60, 20}}},
      {"a row, top", UiLayoutDirection::Horizontal, UiLayoutAlign::Start, {0.5f, 0.5f},
       {{-146, 52, 100, 40}, {-36, 72, 60, 20}}},
      {"a row, bottom", UiLayoutDirection::Horizontal, UiLayoutAlign::End, {0.5f, 0.5f},
       {{-146, -98, 100, 40}, {-36, -98, 60, 20}}},
  };
  for (const Case& c : cases) {
    // Group appends to this list, so without clearing it the indices would still point at the
    // first case's children.
    children.clear();
    Group(c.direction, c.align, sizes, c.pivot);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(InGroup(i), c.want[static_cast<std::size_t>(i)]) << c.what << ", child " << i;
  }
}

TEST_F(UiLayoutGroupTest, AHiddenChildLeavesNoGapAndAResizedOneMovesTheRestFrameByFrame) {
  Group(UiLayoutDirection::Vertical, UiLayoutAlign::Center, {{100, 40}, {60, 20}, {80, 30}});
  EXPECT_FLOAT_EQ(InGroup(2).y, -18);  // 92 - 40 - 10 - 20 - 10 - 30
  children[1]->Object().SetActive(false);
  Frame();
  // The hidden child gives up its spacing as well as its height: 92 - 40 - 10 - 30.
  EXPECT_FLOAT_EQ(InGroup(2).y, 12);
  children[0]->SetSizeDelta({100, 60});
  Frame();
  EXPECT_FLOAT_EQ(InGroup(2).y, -8);
  children[1]->Object().SetActive(true);
  Frame();
  // Shown again, it returns to its old place in the order: 92 - 60 - 10 - 20 = 2, then 2 - 10 - 30
  // = -38 for the last.
  EXPECT_FLOAT_EQ(InGroup(1).y, 2);
  EXPECT_FLOAT_EQ(InGroup(2).y, -38);
}

TEST_F(UiLayoutGroupTest, ReadFromSceneData) {
  GameObject* list = Build(R"({"name": "List", "components": [
      {"type": "UiRect", "sizeDelta": [200, 300]},
      {"type": "UiLayoutGroup", "direction": "Horizontal", "align": "Start", "spacing": 5, "paddingLeft": 10,
       "paddingRight": 1, "paddingTop": 2, "paddingBottom": 3}],
     "children": [{"name": "A", "components": [{"type": "UiRect", "sizeDelta": [20, 20]}]},
                  {"name": "B", "components": [{"type": "UiRect", "sizeDelta": [30, 10]}]}]})",
                               Canvas());
  Frame();
  const GameObject* b = list->Children()[1];
  // The position is B's centre: x runs from the padded left edge, -100 + 10, past A and the
  // spacing to half of B's width.
  EXPECT_EQ(b->LocalPosition(), Vec3(-90 + 20 + 5 + 15, 150 - 2 - 5, 0));
  EXPECT_THROW(Build(R"({"components": [{"type": "UiRect"}, {"type": "UiLayoutGroup", "direction": "Diagonal"}]})"),
               ContentError);
}

}  // namespace
}  // namespace rulo
