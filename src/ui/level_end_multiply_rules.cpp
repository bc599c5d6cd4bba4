/*
 * Turns the multiplier arrow's position into a factor, and a factor into the claim label, the end
 * sums and the coin limit. TotalAfterClaim and MayAddCoin both rest on CoinBudget, so the total's
 * gain and the coin limit come from one product. Nothing here keeps state.
 */
#include "ui/level_end_multiply_rules.h"

#include <cmath>
#include <limits>

#include "economy/money_math.h"

namespace rulo::level_end {

std::optional<int> ArrowZoneMultiplier(float x) {
  // Each zone takes its border towards +x: -250 is still 2x, 250 already 3x ... and NaN is nowhere.
  auto within = [x](float low, float high) { return low < x && x <= high; };
  // Tested first, so the last return covers the outer ends only: -350 gives no zone, 350 gives 2.
  if (!within(-350, 350)) return std::nullopt;
  if (within(-50, 50)) return 5;
  if (within(-150, -50) || within(50, 150)) return 4;
  if (within(-250, -150) || within(150, 250)) return 3;
  return 2;
}

std::string ClaimLabel(int multiplier) { return "Claim " + std::to_string(multiplier) + "x"; }

int ClaimedMoney(int collected, int multiplier) {
  return SaturateMoney(static_cast<std::int64_t>(collected) * multiplier);
}

// With 500 in total, 100 of it collected, 3x adds 200 and gives 700.
int TotalAfterClaim(int total, int collected, int multiplier) {
  return SaturateMoney(static_cast<std::int64_t>(total) + CoinBudget(collected, multiplier));
}

std::int64_t CoinBudget(int collected, int multiplier) {
  return static_cast<std::int64_t>(collected) * (static_cast<std::int64_t>(multiplier) - 1);
}

bool MayAddCoin(std::size_t coinsMade, int collected, int multiplier) {
  const std::int64_t budget = CoinBudget(collected, multiplier);
  // The sign is tested before the cast, since a negative budget would become a huge unsigned
  // number.
  return budget > 0 && static_cast<std::uint64_t>(coinsMade) < static_cast<std::uint64_t>(budget);
}

int CountValue(std::int64_t from, std::int64_t to, float easedShare) {
  const double value = static_cast<double>(from) + static_cast<double>(to - from) * static_cast<double>(easedShare);
  // Only NaN differs from itself; it would slip past both range tests below into the int cast,
  // which is undefined for it.
  if (!(value == value)) return SaturateMoney(from);
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(std::trunc(value));
}

}  // namespace rulo::level_end
