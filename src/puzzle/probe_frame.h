#pragma once
// Where a roll's ray probe would stand, worked out from its parent's pose without moving it: moving an object
// per ray would make the physics service refresh its scene for every cast.
#include "platform/base/engine.h"

namespace rulo {

class ProbeFrame {
 public:
  explicit ProbeFrame(GameObject* probe)
      : probe_(probe), toWorld_(probe && probe->Parent() ? probe->Parent()->LocalToWorld() : Mat4(1)) {}

  // The world point of the probe placed at `local`, exactly as the probe's own Position() would give it.
  Vec3 Place(Vec3 local) {
    last_ = local;
    placed_ = true;
    return probe_ && probe_->Parent() ? Vec3(toWorld_ * Vec4(local, 1)) : local;
  }

  // The probe ends where the last ray left from, as if it had been moved for each.
  void LeaveAtLastPlace() {
    if (probe_ && placed_) probe_->SetLocalPosition(last_);
    placed_ = false;
  }

 private:
  GameObject* probe_;
  Mat4 toWorld_;
  Vec3 last_{0};
  bool placed_ = false;
};

}  // namespace rulo
