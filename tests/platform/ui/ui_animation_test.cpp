// The animation player, UI tweens and the slider: what moves, how fast, and what the finger sets.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/tween.h"
#include "ui_fixture.h"

namespace rulo {
namespace {

using testing::UiFixture;

class AnimationTest : public UiFixture {
 protected:
  // An arrow sweeping from -350 to 350 over 2 s, as the money screen's arrow does, fading in as it goes.
  GameObject* BuildSweep(const char* wrap) {
    return Build(std::string(R"({"name": "Sweep", "components": [{"type": "CanvasScalar"}, {"type": "UiCanvas"},
    {"type": "UiAnimation", "clip": {"length": 2, "wrap": ")") + wrap + R"(", "tracks": [
      {"path": "Arrow", "property": "localPosition.x", "curve": {"keys": [[0, -350, 350, 350], [2, 350, 350, 350]]}},
      {"path": "Arrow", "property": "localRotation.z", "curve": {"keys": [[0, 0, 45, 45], [2, 90, 45, 45]]}},
      {"path": "Arrow", "property": "localScale.y", "curve": {"keys": [[0, 1, 0, 0], [2, 2, 0, 0]]}},
      {"path": "Arrow", "property": "alpha", "curve": {"keys": [[0, 0, 0.5, 0.5], [2, 1, 0.5, 0.5]]}}]}}],
    "children": [{"name": "Arrow", "components": [{"type": "UiRect", "sizeDelta": [40, 80]}, {"type": "UiImage"}]}]})");
  }
};

struct SpeedCase {
  const char* wrap;
  float speed;
  float seconds;
  float x;  // the arrow's local x then
};

class AnimationSpeedTest : public AnimationTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(AnimationSpeedTest, PlaysTheClipAtItsSpeed) {
  const SpeedCase c = GetParam();
  GameObject* root = BuildSweep(c.wrap);
  UiAnimation* player = root->GetComponent<UiAnimation>();
  player->SetSpeed(c.speed);
  const int frames = static_cast<int>(std::lround(c.seconds * 60));
  for (int i = 0; i < frames; ++i) Frame();
  GameObject* arrow = root->FindChild("Arrow");
  EXPECT_NEAR(arrow->LocalPosition().x, c.x, 0.5f);
  EXPECT_NEAR(player->PlayTime(), c.seconds * c.speed, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, AnimationSpeedTest,
    ::testing::Values(SpeedCase{"Loop", 1, 0.5f, -175}, SpeedCase{"Loop", 2, 0.5f, 0}, SpeedCase{"Loop", 0, 0.5f, -350},
                      SpeedCase{"Loop", 1, 2.5f, -175},      // wrapped round to the start
                      SpeedCase{"PingPong", 1, 2.5f, 175},   // on its way back
                      SpeedCase{"PingPong", 2, 2.5f, 0},     // 5 s of clip: there and back, then half way again
                      SpeedCase{"Once", 2, 2.5f, 350},       // stays at the end
                      SpeedCase{"Loop", -1, 0.5f, 175}));    // backwards from the end

TEST_F(AnimationTest, SpeedZeroHoldsThePoseAndAllPropertiesFollowTheClip) {
  GameObject* root = BuildSweep("PingPong");
  UiAnimation* player = root->GetComponent<UiAnimation>();
  GameObject* arrow = root->FindChild("Arrow");
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_NEAR(arrow->LocalPosition().x, 0, 0.5f);
  EXPECT_NEAR(arrow->LocalEulerAngles().z, 45, 0.1f);
  EXPECT_NEAR(arrow->LocalScale().y, 1.5f, 1e-3f);
  EXPECT_NEAR(arrow->GetComponent<UiImage>()->color.a, 0.5f, 1e-3f);
  // Held: time and pose stand still, even when the code moves on meanwhile.
  player->SetSpeed(0);
  const Vec3 held = arrow->LocalPosition();
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(arrow->LocalPosition(), held);
  EXPECT_NEAR(player->PlayTime(), 1, 1e-3f);
  // And it goes on from there.
  player->SetSpeed(1);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_NEAR(arrow->LocalPosition().x, 175, 0.5f);
  // The anchored position reads the same motion.
  EXPECT_NEAR(arrow->GetComponent<UiRect>()->AnchoredPosition().x, 175, 0.5f);
}

TEST_F(UiFixture, BadClipsAreContentErrors) {
  const auto message = [&](const std::string& clip) {
    try {
      Build(R"({"components": [{"type": "UiAnimation", "clip": )" + clip + "}]}", nullptr, "ui/clip.json");
    } catch (const ContentError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_NE(message(R"({"length": 0})").find("ui/clip.json: /components/0/clip/length: expected a length above 0"),
            std::string::npos);
  EXPECT_NE(message(R"({"tracks": [{"property": "colour", "curve": {"keys": []}}]})")
                .find("/components/0/clip/tracks/0/property: expected one of \"localPosition.x\""),
            std::string::npos);
}

TEST_F(UiFixture, UiTweensReachTheirEndValues) {
  GameObject* canvas = Canvas();
  UiRect* rect = Box(canvas, "Card", {0, 0}, {100, 50});
  UiImage* image = rect->Object().AddComponent<UiImage>();
  image->type = UiImageType::Filled;
  image->SetFillAmount(0);
  UiTween::SizeDelta(rect, {300, 150}, 0.5f);
  UiTween::Colour(image, {1, 0, 0, 0.5f}, 0.5f);
  UiTween::FillAmount(image, 1, 0.5f).SetEase(Ease::OutBack);
  Tween::AnchoredMove(rect, {120, -40}, 0.5f);
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_GT(rect->SizeDelta().x, 100);
  EXPECT_LT(rect->SizeDelta().x, 300);
  EXPECT_LE(image->FillAmount(), 1);  // the overshooting ease stays within range
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(rect->SizeDelta(), Vec2(300, 150));
  EXPECT_EQ(image->color, (Color{1, 0, 0, 0.5f}));
  EXPECT_FLOAT_EQ(image->FillAmount(), 1);
  EXPECT_NEAR(rect->AnchoredPosition().x, 120, 1e-3f);
  // A tween of a node that goes ends with it.
  UiTween::Size(rect, {10, 10}, 1);
  engine.Destroy(&rect->Object());
  Frame();
  Frame();
  EXPECT_EQ(engine.Service<Tweens>().ActiveCount(), 0u);
}

TEST_F(UiFixture, ASliderShowsItsValueAndFollowsTheFinger) {
  GameObject* root = Build(R"({"name": "Root", "components": [{"type": "CanvasScalar"}, {"type": "UiCanvas"}],
    "children": [{"name": "Slider", "components": [{"type": "UiRect", "sizeDelta": [400, 40]}, {"type": "UiImage"},
        {"type": "UiSlider", "value": 0.25, "fillRect": {"ref": "Slider/Fill"}, "handleRect": {"ref": "Slider/Handle"}}],
      "children": [
        {"name": "Fill", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}]},
        {"name": "Handle", "components": [{"type": "UiRect", "sizeDelta": [40, 40]}, {"type": "UiImage"}]}]}]})");
  UiSlider* slider = root->FindChild("Slider")->GetComponent<UiSlider>();
  UiRect* fill = root->FindChild("Slider/Fill")->GetComponent<UiRect>();
  UiRect* handle = root->FindChild("Slider/Handle")->GetComponent<UiRect>();
  std::vector<float> changes;
  slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
  EXPECT_FLOAT_EQ(fill->Size().x, 100);
  EXPECT_NEAR(handle->PixelRect().x + handle->PixelRect().width / 2, 270 + (-200 + 100) * 0.75f, 1e-3f);
  // A press sets the value where it lands; a drag carries it along and past the end it stays at 1.
  Push(PointerEvent::Kind::Down, Screen({100, 0}));
  Frame();
  EXPECT_NEAR(slider->Value(), 0.75f, 1e-4f);
  Push(PointerEvent::Kind::Move, Screen({0, 0}));
  Frame();
  EXPECT_NEAR(slider->Value(), 0.5f, 1e-4f);
  Push(PointerEvent::Kind::Move, Screen({600, 0}));
  Push(PointerEvent::Kind::Up, Screen({600, 0}));
  Frame();
  EXPECT_FLOAT_EQ(slider->Value(), 1);
  EXPECT_FLOAT_EQ(fill->Size().x, 400);
  EXPECT_EQ(changes.size(), 3u);
  slider->SetValue(-3);
  EXPECT_FLOAT_EQ(slider->Value(), 0);
  slider->SetValueWithoutNotify(0.5f);
  EXPECT_EQ(changes.size(), 4u);
  // Not interactable: the finger no longer moves it (and passes on: nothing else handles it here).
  slider->interactable = false;
  Tap(Screen({150, 0}));
  EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
}

}  // namespace
}  // namespace rulo
