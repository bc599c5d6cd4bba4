#include <gtest/gtest.h>

#include "platform/ui/ui_slider.h"
#include "ui/slider_toogle.h"
#include "ui/ui_fixture.h"

namespace rulo {
namespace {

using testing::UiTest;

class SwitchTest : public UiTest {
 protected:
  // A switch as the settings screen has it: a track that takes the finger, a slider that does not follow it.
  template <class T>
  T* MakeSwitch(const std::string& name) {
    GameObject* object = MakeUi<UiImage, UiSlider, T>(name, {0, 0}, {150, 76});
    object->GetComponent<UiSlider>()->interactable = false;
    return object->GetComponent<T>();
  }
  float Value(const SliderToogle* s) const { return s->GetComponent<UiSlider>()->Value(); }
};

TEST_F(SwitchTest, ShownSwitchesReadTheStoreAndAnEmptyStoreReadsOff) {
  prefs->SetInt("IsSoundFxActive", 1);
  prefs->SetInt("IsHapticActive", 7);  // anything but 1 is off
  EXPECT_EQ(Value(MakeSwitch<SliderToogleMusic>("SliderToogleMusic")), 0);
  EXPECT_EQ(Value(MakeSwitch<SliderToogleSoundFX>("SliderToogleSoundFX")), 1);
  EXPECT_EQ(Value(MakeSwitch<SliderToogleVibration>("SliderToogleVibration")), 0);
}

// Taps and drags through the pointer path: what the switch shows and what the store holds after.
TEST_F(SwitchTest, TapAndDragTable) {
  struct Case {
    const char* gesture;
    int stored;       // before
    float fromX, toX;  // drag ends, reference pixels from the centre (equal: a tap)
    int wantStored;
  };
  const Case cases[] = {
      {"tap on", 1, 0, 0, 0},
      {"tap off", 0, 0, 0, 1},
      {"drag right from off", 0, -50, 50, 1},
      {"drag right from on (no second toggle by the click)", 1, -50, 50, 1},
      {"drag left from on", 1, 50, -50, 0},
      {"drag left from off", 0, 50, -50, 0},
      {"drag away and back to the same x", 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    prefs->SetInt("IsMusicActive", c.stored);
    SliderToogleMusic* music = MakeSwitch<SliderToogleMusic>("SliderToogleMusic");
    if (std::string(c.gesture).rfind("tap", 0) == 0) {
      Tap(At({c.fromX, 0}));
    } else if (c.fromX == c.toX) {
      // Out past the drag threshold and back: a drag, not a click, ending where it began.
      Down(At({c.fromX, 0}));
      Frames(1);
      Move(At({c.fromX, 30}));
      Frames(1);
      Up(At({c.fromX, 0}));
      Frames(1);
    } else {
      Drag(At({c.fromX, 0}), At({c.toX, 0}));
    }
    EXPECT_EQ(prefs->GetInt("IsMusicActive", -1), c.wantStored) << c.gesture;
    EXPECT_EQ(Value(music), static_cast<float>(c.wantStored)) << c.gesture;
    engine->Destroy(&music->Object());
    Frames(1);
  }
}

TEST_F(SwitchTest, TwoTapsStoreOffThenOn) {
  prefs->SetInt("IsHapticActive", 1);
  SliderToogleVibration* vibration = MakeSwitch<SliderToogleVibration>("SliderToogleVibration");
  Tap(At({0, 0}));
  EXPECT_EQ(prefs->GetInt("IsHapticActive", -1), 0);
  Tap(At({0, 0}));
  EXPECT_EQ(prefs->GetInt("IsHapticActive", -1), 1);
  EXPECT_EQ(Value(vibration), 1);
}

}  // namespace
}  // namespace rulo
