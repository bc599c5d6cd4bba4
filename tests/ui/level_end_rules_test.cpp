// The level-end rules on their own: arrow zones, claim sums with their saturation, the coin budget,
// the unlock shares and buttons, and the cheer pick.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "ui/level_end_cheers.h"
#include "ui/level_end_multiply_rules.h"
#include "ui/level_end_unlock_rules.h"

namespace rulo::level_end {
namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// Each zone leaves out its lower border and includes its upper one. At -350 there is no zone yet
// while -349.9 gives 2x, and on the other side 350 still gives 2x while 350.1 gives nothing. The
// zones are therefore not mirrored exactly: -50 reads 4x but 50 reads 5x. NaN lies in no zone.
TEST(ArrowZoneTest, EachZoneTakesItsBorderTowardsPlusX) {
  const struct {
    float x;
    std::optional<int> multiplier;
  } cases[] = {
      {-1000, std::nullopt}, {-350.01f, std::nullopt}, {-350, std::nullopt}, {-349.9f, 2}, {-250, 2},
      {-249.9f, 3},          {-150, 3},                {-149.9f, 4},         {-50, 4},      {-49.9f, 5},
      {0, 5},                {50, 5},                  {50.1f, 4},           {150, 4},      {150.1f, 3},
      {250, 3},              {250.1f, 2},              {350, 2},             {350.1f, std::nullopt},
      {std::nanf(""), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ArrowZoneMultiplier(c.x), c.multiplier) << "x = " << c.x;
}

TEST(ArrowZoneTest, ClaimLabelsNameTheMultiplier) {
  EXPECT_EQ(ClaimLabel(2), "Claim 2x");
  EXPECT_EQ(ClaimLabel(5), "Claim 5x");
}

// The total already holds the collected money, so a claim adds only collected x (multiplier - 1).
// With 100 collected at 5x and a total of 100, the claim shows 500, the total becomes 100 + 400 =
// 500 and the coin budget is 400. The two int results stop at the int limits, while the budget is
// a long long and keeps 4'000'000'000 whole.
TEST(ClaimSumsTest, ClaimAndTotalFollowTheMultiplierAndSaturateInsteadOfWrapping) {
  const struct {
    int collected, multiplier, total;
    int claimed, totalAfter;
    long long coins;
  } cases[] = {
      {100, 5, 100, 500, 500, 400},
      {100, 3, 1000, 300, 1200, 200},
      {100, 1, 100, 100, 100, 0},                         // a fresh screen's multiplier: no extra
      {0, 5, 40, 0, 40, 0},
      {1'000'000'000, 5, 1'000'000'000, kMax, kMax, 4'000'000'000LL},  // c x m and t + c x (m - 1) overflow 32 bits
      {kMax, 2, kMax, kMax, kMax, kMax},
      {-10, 3, 0, -30, -20, -20},                         // no rule makes collected negative; stays defined
      {kMin, 5, kMin, kMin, kMin, 4LL * kMin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.collected) + " x " + std::to_string(c.multiplier));
    EXPECT_EQ(ClaimedMoney(c.collected, c.multiplier), c.claimed);
    EXPECT_EQ(TotalAfterClaim(c.total, c.collected, c.multiplier), c.totalAfter);
    EXPECT_EQ(CoinBudget(c.collected, c.multiplier), c.coins);
  }
}

// A coin may be added while the number already added is strictly below the budget. For 100 at 5x
// the budget is 400, so a count of 399 allows one more and 400 does not. A multiplier of 1,
// nothing collected or a negative amount gives a budget of zero or less, which stops even the
// first coin.
TEST(ClaimSumsTest, CoinsStopAtTheBudgetAndNeverStartWithoutOne) {
  EXPECT_TRUE(MayAddCoin(0, 100, 5));
  EXPECT_TRUE(MayAddCoin(399, 100, 5));
  EXPECT_FALSE(MayAddCoin(400, 100, 5));
  EXPECT_FALSE(MayAddCoin(0, 100, 1));
  EXPECT_FALSE(MayAddCoin(0, 0, 5));
  EXPECT_FALSE(MayAddCoin(0, -10, 3));
  EXPECT_TRUE(MayAddCoin(1'000'000, kMax, 5));
}

// The end value is a long long because an unsaturated target can lie past int. From kMax - 10 to
// kMax + 390 the distance is 400, so halfway is kMax + 190, and the result is clamped to kMax.
TEST(ClaimSumsTest, CountingValuesTruncateAndSaturateNearTheLimit) {
  EXPECT_EQ(CountValue(100, 500, 0), 100);
  EXPECT_EQ(CountValue(100, 500, 1), 500);
  EXPECT_EQ(CountValue(100, 500, 0.999f), 499);  // truncated, as an integer cast does
  EXPECT_EQ(CountValue(kMax - 10, static_cast<long long>(kMax) + 390, 1), kMax);
  EXPECT_EQ(CountValue(kMax - 10, static_cast<long long>(kMax) + 390, 0.5f), kMax);
  EXPECT_EQ(CountValue(2'000'000'000, 2'100'000'000, 0.5f), 2'050'000'000);  // beyond float's 24 bits
  EXPECT_EQ(CountValue(kMin, 4LL * kMin, 1), kMin);
}

// The counts say how many levels each item takes, and the level is counted from 1. With {5, 10},
// level 4 fills the first item from 3/5 to 4/5, and level 15 is the tenth level of the second
// item, so it fills from 9/10 to 1. Completion does not wait for exactly 1: of 25 levels, an end
// fill of 0.96 already completes the item and 0.92 does not.
TEST(UnlockShareTest, TheShareFollowsTheRealLevelNumber) {
  const struct {
    std::vector<int> counts;
    int level;
    std::size_t item;
    float begin, end;
    bool unlocks;
  } cases[] = {
      {{5, 10}, 1, 0, 0.0f, 0.2f, false},
      {{5, 10}, 4, 0, 0.6f, 0.8f, false},
      {{5, 10}, 5, 0, 0.8f, 1.0f, true},
      {{5, 10}, 6, 1, 0.0f, 0.1f, false},
      {{5, 10}, 15, 1, 0.9f, 1.0f, true},
      {{5, 10}, 16, 0, 0.0f, 0.2f, false},  // past the sum: the first item again, from the sum
      {{5, 10}, 3, 0, 0.4f, 0.6f, false},   // fill-faster at L = 2 moves L to 3
      {{25}, 23, 0, 0.88f, 0.92f, false},
      {{25}, 24, 0, 0.92f, 0.96f, true},
      {{25}, 25, 0, 0.96f, 1.0f, true},
      {{5}, 0, 0, -0.2f, 0.0f, false},      // a debug push before any level was won
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("L = " + std::to_string(c.level) + ", first count " + std::to_string(c.counts.front()));
    const UnlockShare share = ComputeUnlockShare(c.counts, c.level);
    EXPECT_EQ(share.item, c.item);
    EXPECT_FLOAT_EQ(share.beginFill, c.begin);
    EXPECT_FLOAT_EQ(share.endFill, c.end);
    EXPECT_EQ(CompletesItem(share.endFill), c.unlocks);
  }
}

// The counts add up to more than an int can hold, so their sum needs a wider type. A level past
// the sum has the sum taken off once and not repeatedly, which is why kMax over {5, 10} ends above
// 1. With a first count of kMax, level kMax still falls in the first item.
TEST(UnlockShareTest, ExtremeLevelNumbersFromATamperedSaveStayDefined) {
  const std::vector<int> counts = {kMax, kMax, 5};
  const UnlockShare low = ComputeUnlockShare(counts, kMin);
  EXPECT_EQ(low.item, 0u);
  EXPECT_LT(low.endFill, 0);
  const UnlockShare high = ComputeUnlockShare({5, 10}, kMax);
  EXPECT_EQ(high.item, 0u);
  EXPECT_GT(high.endFill, 1);
  EXPECT_EQ(ComputeUnlockShare(counts, kMax).item, 0u);
}

// The offer needs a video and a fill below 1 minus one level's share. At level 3 of 5 the share is
// 0.2 and 0.6 is below 0.8, so one extra level can be filled and one still remains after it.
TEST(UnlockButtonsTest, FillFasterIsOfferedWhileTwoLevelsRemainAndAVideoIsThere) {
  const struct {
    bool video;
    float fill, begin, end;
    bool offers;
  } cases[] = {
      {true, 0.2f, 0.0f, 0.2f, true},    // L = 1 of 5
      {false, 0.2f, 0.0f, 0.2f, false},  // no video: next-level only
      {true, 0.6f, 0.4f, 0.6f, true},    // L = 3 of 5: two levels left
      {true, 0.8f, 0.6f, 0.8f, false},   // L = 4 of 5: 0.8 is not below 1 - 0.2
      {true, 1.0f, 0.8f, 1.0f, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OffersFillFaster(c.video, c.fill, c.begin, c.end), c.offers) << c.fill << " video " << c.video;
}

TEST(UnlockButtonsTest, PercentLabelTruncatesTheClampedFill) {
  EXPECT_EQ(PercentCompletedText(0.2f), "20% completed!");
  // 0.96f is slightly less than 0.96. Multiplied by 100 in float it rounds to 96, but in double it
  // stays at 95.99999..., which would truncate to 95.
  EXPECT_EQ(PercentCompletedText(0.96f), "96% completed!");
  EXPECT_EQ(PercentCompletedText(0.999f), "99% completed!");
  EXPECT_EQ(PercentCompletedText(1.0f), "100% completed!");
  EXPECT_EQ(PercentCompletedText(1.4f), "100% completed!");
  EXPECT_EQ(PercentCompletedText(-0.2f), "0% completed!");
}

// The set has eight entries only if no cheer appears twice in the array. The fixed seed makes the
// 400 picks the same in each run, so the check that every cheer turns up does not vary.
TEST(CheerTest, EveryPickIsOneOfTheEightAndEachTurnsUp) {
  const std::set<std::string_view> all(kCheers.begin(), kCheers.end());
  EXPECT_EQ(all.size(), 8u);
  std::set<std::string_view> seen;
  Random random(7);
  for (int i = 0; i < 400; ++i) {
    const std::string_view cheer = ChooseCheer(kCheers, random);
    ASSERT_TRUE(all.count(cheer)) << cheer;
    seen.insert(cheer);
  }
  EXPECT_EQ(seen, all);
}

}  // namespace
}  // namespace rulo::level_end
