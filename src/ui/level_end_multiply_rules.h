// The money multiplier screen's rules, apart from the screen: the arrow's zones, the claim's sums
// and the coin burst's budget. Money is a signed 32-bit integer; every sum here is taken in 64 bits
// and saturated, so a purse near the maximum never wraps round to a negative total.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rulo::level_end {

// The multiplier of the zone under the arrow's local x: 2x at both ends, 5x in the middle; none
// beyond -350..350 (the multiplier and label then keep their previous values).
std::optional<int> ArrowZoneMultiplier(float x);

// "Claim 2x" ... "Claim 5x".
std::string ClaimLabel(int multiplier);

// c x m, the collected label's end value.
int ClaimedMoney(int collected, int multiplier);
// t + c x (m - 1), the total's end value (the total already holds c).
int TotalAfterClaim(int total, int collected, int multiplier);
// c x (m - 1): at most this many coins, and none when it is not positive.
std::int64_t CoinBudget(int collected, int multiplier);
// Whether one more coin may be made after `coinsMade`.
bool MayAddCoin(std::size_t coinsMade, int collected, int multiplier);

// A counting label's value at an eased share of the way from `from` to `to`, truncated towards
// zero as an integer cast truncates, and saturated.
int CountValue(std::int64_t from, std::int64_t to, float easedShare);

}  // namespace rulo::level_end
