// Labels and UI events from scene data: text laid out once per change, scene-bound calls, listeners.
#include <gtest/gtest.h>

#include "platform/data/prefs.h"
#include "ui_fixture.h"

namespace rulo {
namespace {

using testing::UiFixture;

TEST_F(UiFixture, LabelsLayOutOncePerChange) {
  UiRect* rect = Box(Canvas(), "Caption", {0, 0}, {400, 100});
  UiLabel* label = rect->Object().AddComponent<UiLabel>();
  label->SetText("Level 12");
  UiDrawList list;
  engine.Service<UiSystem>().BuildDrawList(list);
  const int first = label->LayoutCount();
  ASSERT_GE(first, 1);
  EXPECT_EQ(label->Mesh().quads.size(), 7u);  // the space draws nothing
  // Frames with nothing new, a fade and a move cost no layout.
  label->color.a = 0.5f;
  rect->SetAnchoredPosition({30, 0});
  for (int i = 0; i < 3; ++i) engine.Service<UiSystem>().BuildDrawList(list);
  EXPECT_EQ(label->LayoutCount(), first);
  ASSERT_FALSE(list.vertices.empty());
  EXPECT_NEAR(list.vertices.front().color.a, 0.5f, 1e-5f);
  // New text, a new size or a new box lay it out again.
  label->SetText("Level 13");
  engine.Service<UiSystem>().BuildDrawList(list);
  EXPECT_EQ(label->LayoutCount(), first + 1);
  label->fontSize = 50;
  rect->SetSizeDelta({300, 100});
  engine.Service<UiSystem>().BuildDrawList(list);
  EXPECT_EQ(label->LayoutCount(), first + 2);
}

TEST_F(UiFixture, LabelGlyphsLieInTheirBoxOnScreen) {
  UiRect* rect = Box(Canvas(), "Caption", {0, 100}, {400, 100});
  UiLabel* label = rect->Object().AddComponent<UiLabel>();
  label->SetText("<b>Claim</b> <color=#ff0000>5x</color>");
  label->color = {0, 0, 1, 1};
  UiDrawList list;
  engine.Service<UiSystem>().BuildDrawList(list);
  ASSERT_EQ(list.batches.size(), 1u);
  EXPECT_EQ(list.batches[0].kind, UiBatchKind::Text);
  const Rect box = rect->PixelRect();
  bool red = false, blue = false, bold = false;
  for (const UiVertex& v : list.vertices) {
    EXPECT_TRUE(v.position.x >= box.x - 1 && v.position.x <= box.x + box.width + 1) << v.position.x;
    EXPECT_TRUE(v.position.y >= box.y - 1 && v.position.y <= box.y + box.height + 1) << v.position.y;
    red = red || (v.color.r == 1 && v.color.b == 0);
    blue = blue || (v.color.b == 1 && v.color.r == 0);
    bold = bold || v.weight > 0;
  }
  EXPECT_TRUE(red);   // the coloured run keeps its colour
  EXPECT_TRUE(blue);  // the rest follows the label's colour
  EXPECT_TRUE(bold);
}

// Stands in for a manager whose method a scene binds to a control.
class Counter : public Component {
 public:
  std::vector<float> calls;
};
const ComponentRegistration<Counter> kCounter("UiTestCounter");
const UiActionRegistration<Counter> kCount("UiTestCounter.Count", [](Counter& c, float v) { c.calls.push_back(v); });

TEST_F(UiFixture, SceneBoundCallsStayWhenCodeListenersGo) {
  GameObject* root = Build(R"({"name": "Root", "components": [{"type": "CanvasScalar"}, {"type": "UiCanvas"}],
    "children": [
      {"name": "Counter", "components": [{"type": "UiTestCounter"}]},
      {"name": "Button", "components": [{"type": "UiRect", "sizeDelta": [200, 100]}, {"type": "UiImage"},
        {"type": "UiButton", "onClick": [{"target": {"ref": "Counter"}, "call": "UiTestCounter.Count"}]}]},
      {"name": "Picker", "components": [{"type": "UiRect", "anchoredPosition": [0, 300], "sizeDelta": [300, 80]},
        {"type": "UiImage"},
        {"type": "UiDropdown", "options": ["Control", "ChildCount"], "captionText": {"ref": "Picker/Caption"},
         "onValueChanged": [{"target": {"ref": "Counter"}, "call": "UiTestCounter.Count"}]}],
       "children": [{"name": "Caption", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
         "sizeDelta": [0, 0]}, {"type": "UiLabel"}]}]}]})");
  Counter* counter = root->FindChild("Counter")->GetComponent<Counter>();
  UiButton* button = root->FindChild("Button")->GetComponent<UiButton>();
  int byCode = 0;
  button->onClick.AddListener([&] { ++byCode; });
  button->onClick.AddListener([&] { ++byCode; });
  Tap(Screen({0, 0}));
  EXPECT_EQ(counter->calls, (std::vector<float>{0}));
  EXPECT_EQ(byCode, 2);
  button->onClick.RemoveAllListeners();
  Tap(Screen({0, 0}));
  EXPECT_EQ(counter->calls, (std::vector<float>{0, 0}));
  EXPECT_EQ(byCode, 2);

  // The drop-down: a click opens the list, a click on an option chooses it.
  UiDropdown* picker = root->FindChild("Picker")->GetComponent<UiDropdown>();
  EXPECT_EQ(root->FindChild("Picker/Caption")->GetComponent<UiLabel>()->Text(), "Control");
  Tap(Screen({0, 300}));
  ASSERT_TRUE(picker->IsOpen());
  ASSERT_EQ(picker->Items().size(), 2u);
  const Rect second = picker->Items()[1]->GetComponent<UiRect>()->PixelRect();
  Tap({second.x + second.width * 0.5f, second.y + second.height * 0.5f});
  EXPECT_FALSE(picker->IsOpen());
  EXPECT_EQ(picker->Value(), 1);
  EXPECT_EQ(root->FindChild("Picker/Caption")->GetComponent<UiLabel>()->Text(), "ChildCount");
  EXPECT_EQ(counter->calls, (std::vector<float>{0, 0, 1}));
  // Open again and tap beside the list: it closes, nothing is chosen, nothing under it is pressed.
  Tap(Screen({0, 300}));
  ASSERT_TRUE(picker->IsOpen());
  Tap(Screen({0, 0}));
  EXPECT_FALSE(picker->IsOpen());
  EXPECT_EQ(counter->calls.size(), 3u);
  // Choosing the option already chosen changes nothing and raises nothing.
  picker->SetValue(1);
  picker->SetValue(7);  // kept within the options
  EXPECT_EQ(picker->Value(), 1);
  EXPECT_EQ(counter->calls.size(), 3u);
}

TEST_F(UiFixture, ABoundCallToAMissingActionIsAContentError) {
  try {
    Build(R"({"components": [{"type": "UiButton", "onClick": [{"target": {"ref": ""}, "call": "Nobody.Nothing"}]}]})",
          nullptr, "ui/bad.json");
    FAIL() << "no error";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("ui/bad.json: /components/0/onClick/0/call: expected a registered UI action"),
              std::string::npos)
        << e.what();
  }
  try {
    Build(R"({"components": [{"type": "UiButton", "onClick": [{"target": {"ref": ""}, "call": "UiTestCounter.Count"}]}]})",
          nullptr, "ui/bad.json");
    FAIL() << "no error";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("UiTestCounter"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace rulo
