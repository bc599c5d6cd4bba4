/*
 * Checks a keyframe curve: cubic interpolation between keys, constant values outside them, and the
 * upkeep of order and tangents as keys change. Keys come in two kinds. Those added as a Keyframe
 * keep the tangents they were given, while those added as a time and a value take theirs from
 * their neighbours and are worked out again when the neighbours change. Keys stay sorted by time
 * with no two at the same time, so an index may point to another key after an edit.
 */
#include "platform/base/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace rulo {
namespace {

struct EvalCase {
  const char* what;
  float time;
  float value;
};

// Keys (0, 0, out 0) and (2, 4, in 0): an ease in and out; then (3, 1) with slopes of -3.
Curve Fixture() { return Curve{{0, 0, 0, 0}, {2, 4, 0, 0}, {3, 1, -3, -3}}; }

class CurveEvaluate : public ::testing::TestWithParam<EvalCase> {};

// With flat tangents the value is 4 * (3s² - 2s³). At time 0.5 on [0, 2], s is 0.25, which gives 4
// * 0.15625 = 0.625.
TEST_P(CurveEvaluate, ValuesBetweenAndOutsideTheKeys) {
  EXPECT_NEAR(Fixture().Evaluate(GetParam().time), GetParam().value, 1e-5f) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Curve, CurveEvaluate,
    ::testing::Values(EvalCase{"before the first key", -5, 0}, EvalCase{"on the first key", 0, 0},
                      EvalCase{"a quarter in, flat tangents", 0.5f, 4 * (3 * 0.0625f - 2 * 0.015625f)},
                      EvalCase{"halfway, flat tangents", 1, 2}, EvalCase{"on a middle key", 2, 4},
                      // s = 0.5 on [2, 3]: h00 4 + h01 1 + h11 * 1 * (-3) = 0.5*4 + 0.5*1 + 0.375
                      EvalCase{"halfway, with the right key's in-tangent", 2.5f, 2.875f},
                      EvalCase{"on the last key", 3, 1}, EvalCase{"after the last key", 100, 1},
                      EvalCase{"not a number reads as the start", std::numeric_limits<float>::quiet_NaN(), 0}));

TEST(Curve, EmptyIsZeroAndOneKeyIsItsValueEverywhere) {
  Curve empty;
  EXPECT_EQ(empty.Evaluate(3), 0);
  Curve one;
  one.AddKey(1, 7);
  for (float t : {-1.0f, 1.0f, 5.0f}) EXPECT_EQ(one.Evaluate(t), 7);
  EXPECT_EQ(one[0].inTangent, 0);
}

TEST(Curve, LinearTangentsInterpolateLinearly) {
  const Curve line = Curve::Linear(1, 2, 3, 6);
  // The slope is (6 - 2) / (3 - 1) = 2. A step of 0.125 is exact in binary, so the loop really
  // reaches the last key at 3.
  for (float t = 1; t <= 3; t += 0.125f) EXPECT_NEAR(line.Evaluate(t), 2 + 2 * (t - 1), 1e-5f) << t;
  EXPECT_EQ(line.Evaluate(0), 2);
  EXPECT_EQ(line.Evaluate(9), 6);
}

// AddKey returns the index where the key landed. Time 0 goes in front of 2, so both calls return
// 0; time 1 then lands between them at 1.
TEST(Curve, KeysStaySortedWhateverTheOrderAdded) {
  Curve curve;
  EXPECT_EQ(curve.AddKey(Keyframe{2, 20, 0, 0}), 0);
  EXPECT_EQ(curve.AddKey(Keyframe{0, 0, 0, 0}), 0);
  EXPECT_EQ(curve.AddKey(Keyframe{1, 10, 0, 0}), 1);
  ASSERT_EQ(curve.Length(), 3);
  EXPECT_EQ(curve[0].time, 0);
  EXPECT_EQ(curve[1].time, 1);
  EXPECT_EQ(curve[2].time, 2);
}

TEST(Curve, AutoTangentsFollowTheNeighboursAndAreResmoothedByLaterKeys) {
  Curve curve;
  curve.AddKey(0, 0);
  curve.AddKey(2, 2);
  // Two keys: each end takes the one-sided slope.
  EXPECT_FLOAT_EQ(curve[0].outTangent, 1);
  EXPECT_FLOAT_EQ(curve[1].inTangent, 1);

  curve.AddKey(3, 8);
  // The middle key now takes the slope between its neighbours: (8 - 0) / (3 - 0).
  EXPECT_FLOAT_EQ(curve[1].inTangent, 8.0f / 3);
  EXPECT_FLOAT_EQ(curve[1].outTangent, 8.0f / 3);
  EXPECT_FLOAT_EQ(curve[0].outTangent, 1);
  // The last key has one neighbour, so its slope is (8 - 2) / (3 - 2) = 6.
  EXPECT_FLOAT_EQ(curve[2].inTangent, 6);
}

TEST(Curve, GivenTangentsAreKeptWhenNeighboursArrive) {
  Curve curve;
  curve.AddKey(Keyframe{0, 0, 5, 5});
  curve.AddKey(1, 1);
  curve.AddKey(2, 0);
  EXPECT_EQ(curve[0].outTangent, 5);
  EXPECT_FLOAT_EQ(curve[1].outTangent, 0) << "auto key between (0,0) and (2,0)";
}

// The moved key leaves index 0 and lands last, at index 2, keeping its given tangents of 0. The
// other two were added without tangents and are smoothed for their new places.
TEST(Curve, MoveKeyReplacesAndResortsAndResmoothsAutoNeighbours) {
  Curve curve;
  curve.AddKey(0, 0);
  curve.AddKey(1, 1);
  curve.AddKey(2, 0);
  const int index = curve.MoveKey(0, Keyframe{3, 3, 0, 0});
  EXPECT_EQ(index, 2);
  ASSERT_EQ(curve.Length(), 3);
  EXPECT_EQ(curve[0].time, 1);
  EXPECT_FLOAT_EQ(curve[0].outTangent, -1) << "now the first key: one-sided slope to (2, 0)";
  EXPECT_FLOAT_EQ(curve[1].outTangent, 1) << "slope between (1, 1) and (3, 3)";
  EXPECT_EQ(curve[2].inTangent, 0);
}

TEST(Curve, AKeyAtAnExistingTimeReplacesIt) {
  Curve curve = Curve::Linear(0, 0, 1, 1);
  EXPECT_EQ(curve.AddKey(1, 5), 1);
  EXPECT_EQ(curve.Length(), 2);
  EXPECT_EQ(curve.Evaluate(1), 5);
  // Two keys at time 1 would leave a segment of zero length to divide by; replacing the key avoids
  // that.
  EXPECT_TRUE(std::isfinite(curve.Evaluate(0.999f)));
}

// A time that is not finite is refused with -1 and leaves the curve as it was, since it could not
// be sorted. A bad index throws instead; with two keys, 2 is the first one out of range.
TEST(Curve, RefusesBadTimesAndIndices) {
  Curve curve = Curve::Linear(0, 0, 1, 1);
  EXPECT_EQ(curve.AddKey(std::numeric_limits<float>::quiet_NaN(), 1), -1);
  EXPECT_EQ(curve.AddKey(Keyframe{std::numeric_limits<float>::infinity(), 1, 0, 0}), -1);
  EXPECT_EQ(curve.Length(), 2);
  EXPECT_THROW(curve[2], std::out_of_range);
  EXPECT_THROW(curve[-1], std::out_of_range);
  EXPECT_THROW(curve.MoveKey(5, Keyframe{}), std::out_of_range);
  EXPECT_THROW(curve.RemoveKey(2), std::out_of_range);
  curve.RemoveKey(0);
  EXPECT_EQ(curve.Length(), 1);
}

}  // namespace
}  // namespace rulo
