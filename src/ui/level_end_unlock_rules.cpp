/*
 * Walks the unlock items' level counts to find the item a level falls in; the resulting begin and
 * end fills then decide which buttons are offered.
 */
#include "ui/level_end_unlock_rules.h"

#include <algorithm>
#include <cstdint>

namespace rulo::level_end {

UnlockShare ComputeUnlockShare(const std::vector<int>& counts, int level) {
  const std::int64_t previous = static_cast<std::int64_t>(level) - 1;
  std::int64_t before = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // With counts 3 and 5 and level 5, previous is 4: the first item ends at 3, the second covers
    // it, and the fill runs from 1/5 to 2/5.
    if (before + counts[i] > previous) {
      const float n = static_cast<float>(counts[i]);
      return {i, static_cast<float>(previous - before) / n, static_cast<float>(level - before) / n};
    }
    before += counts[i];
  }
  // Past every item: the first one again, counted from the sum over all items.
  const float n = counts.empty() ? 1.0f : static_cast<float>(counts.front());
  return {0, static_cast<float>(previous - before) / n, static_cast<float>(level - before) / n};
}

std::string PercentCompletedText(float fill) {
  const float clamped = std::clamp(fill, 0.0f, 1.0f);
  return std::to_string(static_cast<int>(clamped * 100.0f)) + "% completed!";
}

bool OffersFillFaster(bool rewardedAvailable, float fill, float beginFill, float endFill) {
  // One level's share is endFill - beginFill, so an item of 5 levels gets the offer only below a
  // fill of 0.8.
  return rewardedAvailable && fill < beginFill - endFill + 1;
}

}  // namespace rulo::level_end
