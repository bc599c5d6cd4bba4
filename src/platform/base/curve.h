// A keyed curve: keys (time, value, in-tangent, out-tangent) kept sorted by time, evaluated by
// cubic Hermite interpolation between neighbouring keys and constant outside the first and last.
#pragma once

#include <initializer_list>
#include <vector>

namespace rulo {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at the key
  float outTangent = 0;  // slope leaving the key
  bool operator==(const Keyframe&) const = default;
};

class Curve {
 public:
  Curve() = default;
  // Keys with the tangents given.
  Curve(std::initializer_list<Keyframe> keys);
  // A straight line from (startTime, startValue) to (endTime, endValue).
  static Curve Linear(float startTime, float startValue, float endTime, float endValue);

  // 0 with no keys; the first or last value outside the keys.
  float Evaluate(float time) const;

  // A key whose tangents follow its neighbours (and keep following them as keys are added).
  // A key at the time of an existing one replaces it. Returns the index, or -1 for a time that
  // is not a finite number.
  int AddKey(float time, float value);
  // A key with the tangents given; otherwise as above.
  int AddKey(const Keyframe& key);
  // Replaces the key at index (which may move it); returns its new index. Throws std::out_of_range.
  int MoveKey(int index, const Keyframe& key);
  // Throws std::out_of_range.
  void RemoveKey(int index);

  const std::vector<Keyframe>& Keys() const { return keys_; }
  int Length() const { return static_cast<int>(keys_.size()); }
  // Throws std::out_of_range.
  const Keyframe& operator[](int index) const;

 private:
  int Insert(const Keyframe& key, bool autoSmoothed);
  void CheckIndex(int index) const;
  void SmoothAutoKeys();
  float SmoothSlope(std::size_t index) const;

  std::vector<Keyframe> keys_;
  std::vector<bool> autoSmoothed_;  // beside keys_: tangents follow the neighbours
};

}  // namespace rulo
