// UI trees built in code or from JSON text, on a 540 x 960 screen with a 720 x 1280 reference layout
// (scale 0.75), for the UI tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/engine.h"
#include "platform/input/gestures.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/ui/ui.h"

namespace rulo::testing {

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    engine.Screen().width = 540;
    engine.Screen().height = 960;
    engine.Service<Content>().SetRoot(std::string(RULO_SOURCE_DIR) + "/content");
  }

  GameObject* Canvas(std::string name = "Canvas", int sortingOrder = 0) {
    GameObject* object = engine.CreateObject(std::move(name));
    object->AddComponent<CanvasScalar>();
    object->AddComponent<UiCanvas>()->sortingOrder = sortingOrder;
    return object;
  }

  // A node with a rect: anchors, pivot, anchored position and size delta.
  UiRect* Node(GameObject* parent, std::string name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position,
               Vec2 sizeDelta) {
    GameObject* object = engine.CreateObject(std::move(name), parent);
    UiRect* rect = object->AddComponent<UiRect>();
    rect->SetAnchors(anchorMin, anchorMax);
    rect->SetPivot(pivot);
    rect->SetSizeDelta(sizeDelta);
    rect->SetAnchoredPosition(position);
    return rect;
  }
  // A centred node of a size at a position (reference pixels from the parent's centre).
  UiRect* Box(GameObject* parent, std::string name, Vec2 position, Vec2 size) {
    return Node(parent, std::move(name), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  }
  UiButton* ButtonAt(GameObject* parent, std::string name, Vec2 position, Vec2 size, int* clicks) {
    UiRect* rect = Box(parent, std::move(name), position, size);
    rect->Object().AddComponent<UiImage>();
    UiButton* button = rect->Object().AddComponent<UiButton>();
    if (clicks) button->onClick.AddListener([clicks] { ++*clicks; });
    return button;
  }

  // A tree from JSON text, as a template read from a file of that name.
  GameObject* Build(const std::string& json, GameObject* parent = nullptr, const std::string& file = "test.json") {
    ParseContext context(engine.Service<Content>(), file);
    ObjectNode root = ReadObjectDocument(Json::parse(json), context);
    templates_.push_back(std::make_shared<Template>(file, std::move(root)));
    return Instantiate(engine, *templates_.back(), parent);
  }

  // Screen point of a reference-layout point measured from the screen's centre.
  Vec2 Screen(Vec2 reference) const { return Vec2(270, 480) + reference * 0.75f; }

  void Push(PointerEvent::Kind kind, Vec2 at, std::int64_t id = 0) {
    engine.Service<PointerInput>().Push({kind, id, at});
  }
  void Frame() { engine.Step(1.0f / 60.0f); }
  void Tap(Vec2 at, std::int64_t id = 0) {
    Push(PointerEvent::Kind::Down, at, id);
    Frame();
    Push(PointerEvent::Kind::Up, at, id);
    Frame();
  }

  Engine engine;

 private:
  std::vector<std::shared_ptr<Template>> templates_;
};

}  // namespace rulo::testing
