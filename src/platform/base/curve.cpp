/*
 * Stores a curve's keys and samples them. Keys given one by one, in a list or by moving an
 * existing one all go through Insert, which keeps keys_ strictly ascending in time and
 * autoSmoothed_ in step with it. Each change ends by recomputing the slopes of the auto-smoothed
 * keys, so Evaluate can binary search and interpolate without preparation.
 */
#include "platform/base/curve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace rulo {

Curve::Curve(std::initializer_list<Keyframe> keys) {
  for (const Keyframe& key : keys) AddKey(key);
}

Curve Curve::Linear(float startTime, float startValue, float endTime, float endValue) {
  // For Linear(0, 10, 2, 30) the slope is 10, and sampling at 1 gives 20. Equal times get slope 0,
  // and the second key then replaces the first, leaving a constant endValue.
  const float slope = endTime != startTime ? (endValue - startValue) / (endTime - startTime) : 0;
  return Curve{{startTime, startValue, slope, slope}, {endTime, endValue, slope, slope}};
}

float Curve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (!(time > keys_.front().time)) return keys_.front().value;  // NaN reads as the start
  if (time >= keys_.back().time) return keys_.back().value;
  // The two checks above put time strictly between the first and last key, so right is neither
  // begin nor end and span is positive.
  const auto right = std::upper_bound(keys_.begin(), keys_.end(), time,
                                      [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& a = *(right - 1);
  const Keyframe& b = *right;
  const float span = b.time - a.time;
  const float s = (time - a.time) / span;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor span.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

int Curve::AddKey(float time, float value) { return Insert({time, value, 0, 0}, true); }

int Curve::AddKey(const Keyframe& key) { return Insert(key, false); }

int Curve::MoveKey(int index, const Keyframe& key) {
  CheckIndex(index);
  // Tested before the erase, because Insert would reject the time only after the old key was gone.
  if (!std::isfinite(key.time)) throw std::out_of_range("curve key time is not a finite number");
  keys_.erase(keys_.begin() + index);
  autoSmoothed_.erase(autoSmoothed_.begin() + index);
  // The moved key keeps the tangents given and stops following its neighbours. Landing on another
  // key's time replaces that key, so the curve gets one key shorter.
  return Insert(key, false);
}

void Curve::RemoveKey(int index) {
  CheckIndex(index);
  keys_.erase(keys_.begin() + index);
  autoSmoothed_.erase(autoSmoothed_.begin() + index);
  SmoothAutoKeys();
}

const Keyframe& Curve::operator[](int index) const {
  CheckIndex(index);
  return keys_[static_cast<std::size_t>(index)];
}

int Curve::Insert(const Keyframe& key, bool autoSmoothed) {
  if (!std::isfinite(key.time)) return -1;
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                                   [](const Keyframe& k, float t) { return k.time < t; });
  const auto index = at - keys_.begin();
  // Two keys at one time would make a segment of zero length: the newer one wins.
  if (at != keys_.end() && at->time == key.time) {
    *at = key;
    autoSmoothed_[static_cast<std::size_t>(index)] = autoSmoothed;
  } else {
    keys_.insert(at, key);
    autoSmoothed_.insert(autoSmoothed_.begin() + index, autoSmoothed);
  }
  // A new or replaced key changes the slopes of its auto-smoothed neighbours too.
  SmoothAutoKeys();
  return static_cast<int>(index);
}

void Curve::CheckIndex(int index) const {
  if (index < 0 || index >= Length())
    throw std::out_of_range("curve key " + std::to_string(index) + " of " + std::to_string(Length()));
}

void Curve::SmoothAutoKeys() {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (!autoSmoothed_[i]) continue;
    const float slope = SmoothSlope(i);
    keys_[i].inTangent = slope;
    keys_[i].outTangent = slope;
  }
}

// The slope between the neighbours of a key; one-sided at the ends; flat for a lone key.
float Curve::SmoothSlope(std::size_t index) const {
  // With keys (0, 0), (1, 4) and (4, 6) the middle slope is (6 - 0) / (4 - 0) = 1.5 and the first
  // is 4. Distinct key times keep the divisor from being zero.
  if (keys_.size() < 2) return 0;
  const std::size_t before = index == 0 ? 0 : index - 1;
  const std::size_t after = index + 1 == keys_.size() ? index : index + 1;
  const Keyframe& a = keys_[before];
  const Keyframe& b = keys_[after];
  return (b.value - a.value) / (b.time - a.time);
}

}  // namespace rulo
