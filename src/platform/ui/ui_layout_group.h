// A container that places its shown children one after another, top to bottom or left to right, with a gap
// between them, so that a list of rows is a list of entries rather than hand-placed positions. Each child keeps
// its own size; the group sets only where it stands.
#pragma once

#include "platform/base/engine.h"
#include "platform/data/scene_data.h"

namespace rulo {

enum class UiLayoutDirection { Vertical, Horizontal };
// Where a child stands across the direction: left, centre or right of a column; top, middle or bottom of a row.
enum class UiLayoutAlign { Start, Center, End };

class UiLayoutGroup : public Component {
 public:
  UiLayoutDirection direction = UiLayoutDirection::Vertical;
  UiLayoutAlign align = UiLayoutAlign::Center;
  float spacing = 0;  // layout pixels between two children
  // Layout pixels kept free inside the group's own rectangle.
  float paddingLeft = 0;
  float paddingRight = 0;
  float paddingTop = 0;
  float paddingBottom = 0;

  // Places the children now (the group does so when shown and whenever a child's size or visibility changes).
  void Arrange();

  std::string_view TypeName() const override { return "UiLayoutGroup"; }
  static void Describe(FieldTable<UiLayoutGroup>& fields);

 protected:
  void OnShown() override { Arrange(); }
  void OnUpdate() override { Arrange(); }
};

}  // namespace rulo
