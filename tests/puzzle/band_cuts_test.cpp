// The roll's 200 band cuts, checked bit for bit against the pieces the cut loop made before it became
// one sweep: the same pieces, in the same order and sibling places, with the same outlines, sprites
// and poses. The checksums below were recorded from that loop; a change of any bit changes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/engine.h"
#include "platform/render/render.h"
#include "platform/geometry/slicing.h"
#include "support/textures.h"
#include "puzzle/sliced_mesh_build.h"

namespace rulo {
namespace {

constexpr float kPpu = 100;

// FNV-1a over everything a piece is made of.
class Checksum {
 public:
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 1099511628211ull;
  }
  void Float(float f) { Bytes(&f, sizeof f); }
  void Int(std::int64_t i) { Bytes(&i, sizeof i); }
  void Text(const std::string& s) {
    Int(static_cast<std::int64_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  void Vec(Vec3 v) { Float(v.x), Float(v.y), Float(v.z); }
  std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 14695981039346656037ull;
};

using rulo::testing::MakeTexture;

class BandCutsTest : public ::testing::Test {
 protected:
  GameObject* AddChild(const std::string& name, std::shared_ptr<Texture> texture, OutlineMode mode, bool sliceable = true) {
    GameObject* object = engine.CreateObject(name, roll);
    auto* renderer = object->AddComponent<SpriteRenderer>();
    renderer->sprite.texture = std::move(texture);
    renderer->sprite.pixelsPerUnit = kPpu;
    if (sliceable) object->AddComponent<SliceableSprite>()->outline = mode;
    return object;
  }

  // Every child in sibling order: what it is, where it stands, its sprite and its outline; then
  // the order in which the engine lists the sliceables.
  std::uint64_t ChecksumOfChildren() {
    Checksum sum;
    const std::vector<GameObject*> children = roll->Children();
    for (const GameObject* child : children) {
      sum.Text(child->Name());
      sum.Int(child->ActiveSelf());
      sum.Vec(child->LocalPosition());
      sum.Float(child->LocalRotation().w), sum.Vec(Vec3(child->LocalRotation().x, child->LocalRotation().y, child->LocalRotation().z));
      sum.Vec(child->LocalScale());
      if (const auto* renderer = child->GetComponent<SpriteRenderer>()) {
        const Sprite& s = renderer->sprite;
        sum.Float(s.rect.x), sum.Float(s.rect.y), sum.Float(s.rect.width), sum.Float(s.rect.height);
        sum.Float(s.pivot.x), sum.Float(s.pivot.y);
        sum.Int(renderer->Enabled());
      }
      if (const auto* sliceable = child->GetComponent<SliceableSprite>()) {
        sum.Int(sliceable->Consumed());
        sum.Int(static_cast<std::int64_t>(sliceable->Outline().size()));
        for (Vec2 p : sliceable->Outline()) sum.Float(p.x), sum.Float(p.y);
      }
    }
    for (const SliceableSprite* s : Slicing::Enabled(engine)) {
      std::int64_t index = -1;
      for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i] == &s->Object()) index = static_cast<std::int64_t>(i);
      sum.Int(index);
    }
    return sum.Value();
  }

  int CountShownSliceables() {
    int n = 0;
    for (GameObject* child : roll->Children())
      if (auto* s = child->GetComponent<SliceableSprite>(); s && !s->Consumed() && child->ActiveSelf()) ++n;
    return n;
  }

  // Then the end of the frame, which takes away the cut originals.
  void CutAsTheRollDoes() {
    const sliced_mesh::BeginPose pose = sliced_mesh::MoveToOrigin(*roll);
    sliced_mesh::CutBands(*roll, pose);
    engine.Step(1 / 60.0f);
  }

  Engine engine;
  GameObject* roll = engine.CreateObject("Rulo");
};

// A strip as tall as the cut range: 200 bands.
TEST_F(BandCutsTest, AStripAsTallAsTheCutsGivesTheRecordedBands) {
  AddChild("Picture", MakeTexture(150, 2000), OutlineMode::Rect);
  CutAsTheRollDoes();
  EXPECT_EQ(CountShownSliceables(), 200);
  EXPECT_EQ(ChecksumOfChildren(), 0x44513aebc78c3466ull) << std::hex << ChecksumOfChildren();
}

// A turned, moved roll (cuts not along an axis, in single-precision steps) with several children:
// a turned and scaled strip, an alpha outline (a disc), a hidden sliceable, a plain sprite, and a
// sliceable that is off.
TEST_F(BandCutsTest, ATurnedRollWithMixedChildrenGivesTheRecordedPieces) {
  roll->SetPosition({1.3f, -2.1f, 0.4f});
  roll->SetLocalEulerAngles({0, 0, 27});
  GameObject* strip = AddChild("Strip", MakeTexture(150, 800), OutlineMode::Rect);
  strip->SetLocalPosition({0.4f, 0.7f, 0});
  strip->SetLocalEulerAngles({0, 0, 11});
  strip->SetLocalScale({1.2f, 0.8f, 1});
  AddChild("Disc", MakeTexture(300, 300, [](int x, int y) { return (x - 150) * (x - 150) + (y - 150) * (y - 150) < 140 * 140; }),
           OutlineMode::Alpha)
      ->SetLocalPosition({-2, 3, 0});
  AddChild("Hidden", MakeTexture(100, 600), OutlineMode::Rect)->SetActive(false);
  AddChild("Plain", MakeTexture(100, 600), OutlineMode::Rect, false);
  AddChild("Off", MakeTexture(100, 600), OutlineMode::Rect)->GetComponent<SliceableSprite>()->SetEnabled(false);
  CutAsTheRollDoes();
  EXPECT_EQ(CountShownSliceables(), 97);
  EXPECT_EQ(ChecksumOfChildren(), 0x63b01c373606a2d5ull) << std::hex << ChecksumOfChildren();
}

}  // namespace
}  // namespace rulo
