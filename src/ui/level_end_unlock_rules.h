// The unlock screen's rules, apart from the screen: which item this level fills and by how much,
// the percent label, and which buttons fit the progress.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rulo::level_end {

struct UnlockShare {
  std::size_t item = 0;   // index into the unlock items
  float beginFill = 0;    // fill at the start of this level's share
  float endFill = 0;      // fill at its end
};

// counts: `UnlockLevelCount` of each item, in unlock order, each at least 1, at least one item.
// level: the real level number, already advanced past the level just completed. Sums are taken in
// 64 bits, so a tampered level number or huge counts cannot overflow.
UnlockShare ComputeUnlockShare(const std::vector<int>& counts, int level);

// The fill at which the item counts as complete and the unlock burst plays.
inline constexpr float kUnlockFill = 0.95f;
inline bool CompletesItem(float endFill) { return endFill >= kUnlockFill; }

// "{0}% completed!" with the fill (the image's, within 0..1) times 100, truncated.
std::string PercentCompletedText(float fill);

// Whether to offer fill-faster and no-thanks (else next-level): a video is available and at least
// two of the item's levels remain, in the exact form fill < begin - end + 1.
bool OffersFillFaster(bool rewardedAvailable, float fill, float beginFill, float endFill);

}  // namespace rulo::level_end
