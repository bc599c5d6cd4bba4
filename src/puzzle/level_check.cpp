/*
 * Walks the parsed object tree of a level and reports rolls that could not be completed.
 * CheckRolls carries a pose accumulated from the parents down the tree, hands each roll to
 * CheckRoll and returns the number found, so that CheckLevelTree can refuse a level with none.
 * Failures go to the ParseContext with the path of the object at fault.
 */
#include "puzzle/level_check.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/base/math.h"
#include "platform/render/render.h"

namespace rulo {
namespace {

// Where an object of the level stands, relative to the level's parent.
struct Pose {
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};
  bool shown = true;
};

Pose Child(const Pose& parent, const ObjectNode& node) {
  Pose pose;
  // The parent's scale applies first, then its rotation, then its position. An unrotated parent at
  // x = 1 with scale 2 puts a child at x = 3 on 1 + 2 * 3 = 7.
  pose.position = parent.position + parent.rotation * (parent.scale * node.position);
  pose.rotation = parent.rotation * QuatFromEuler(node.rotation);
  pose.scale = parent.scale * node.scale;
  // One inactive ancestor hides everything below it.
  pose.shown = parent.shown && node.active;
  return pose;
}

bool IsRoll(const ObjectNode& node) {
  for (const auto& c : node.components)
    if (c.type->name == "Rulo") return true;
  return false;
}

// Null when the object has no Rulo. CheckRoll uses the result untested, relying on CheckRolls
// having asked IsRoll first.
const ComponentNode* RollComponent(const ObjectNode& node) {
  for (const auto& c : node.components)
    if (c.type->name == "Rulo") return &c;
  return nullptr;
}

std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The longest side, in world units, of any picture of a strip under the roll.
void CheckStripPictures(const ObjectNode& node, const std::string& path, ParseContext& context) {
  for (const auto& c : node.components) {
    if (c.type->name != "SpriteRenderer") continue;
    // The shared pointer keeps the component alive while its sprite is read. The cast is valid
    // because the type name was tested just above.
    const std::shared_ptr<Component> built = BuildComponentForCheck(c);
    const Vec2 size = static_cast<const SpriteRenderer&>(*built).sprite.Size();
    const float longest = std::max(std::abs(size.x), std::abs(size.y));
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(longest <= kRollPictureSpan))
      context.FailWith("roll pictures at most " + Number(kRollPictureSpan) + " units long (the span of their cuts)",
                       Quoted(path) + " " + Number(longest) + " units long");
  }
  // Descends through all children, so a strip's pictures may sit at any depth under the roll.
  for (const auto& child : node.children) CheckStripPictures(child, path + "/" + child.name, context);
}

void CheckRoll(const ObjectNode& roll, const Pose& pose, const std::string& path, ParseContext& context) {
  if (!pose.shown) context.FailWith("rolls that are shown (active, under active parents)", Quoted(path) + " hidden");
  if (!RollComponent(roll)->enabled) context.FailWith("rolls whose Rulo is enabled", Quoted(path) + " with it disabled");
  const Vec3 p = pose.position;
  // Only x and y count towards the distance; z appears just in the message. A roll at (6, 8) is
  // exactly 10 away and passes, while (8, 8) is about 11.3 away and is refused.
  if (!(glm::length(Vec2(p.x, p.y)) <= kRollReach))
    context.FailWith("rolls within " + Number(kRollReach) + " units of the level's origin (the reach of their cuts)",
                     Quoted(path) + " at (" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + ")");
  CheckStripPictures(roll, path, context);
}

// Checks every roll under node; returns how many there are.
int CheckRolls(const ObjectNode& node, const Pose& pose, const std::string& path, ParseContext& context) {
  int rolls = 0;
  if (IsRoll(node)) {
    CheckRoll(node, pose, path, context);
    ++rolls;
  }
  // Children are searched below a roll as well, so nested rolls are counted. The level itself has
  // an empty path, which makes its direct children start theirs without a slash.
  for (const auto& child : node.children)
    rolls += CheckRolls(child, Child(pose, child), path.empty() ? child.name : path + "/" + child.name, context);
  return rolls;
}

}  // namespace

void CheckLevelTree(const ObjectNode& level, ParseContext& context) {
  // Starts from the level's own pose, so its position and active flag affect the rolls like those
  // of any other parent.
  if (CheckRolls(level, Child(Pose{}, level), "", context) == 0)
    context.FailWith("a level with at least one roll (an object with a Rulo)", "none");
}

}  // namespace rulo
