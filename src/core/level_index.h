// Level-number arithmetic that stays defined for any stored value, a tampered save included.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace rulo {

// The non-negative remainder of n by count (count > 0), so a negative number still picks an entry.
inline std::size_t WrapIndex(std::int64_t n, std::size_t count) {
  const auto c = static_cast<std::int64_t>(count);
  const std::int64_t r = n % c;
  return static_cast<std::size_t>(r < 0 ? r + c : r);
}

// n + 1, held at the largest int instead of overflowing.
inline int SaturatingIncrement(int n) { return n == INT_MAX ? INT_MAX : n + 1; }

// "Level " followed by the 1-based number the player reads.
inline std::string LevelText(int number) { return "Level " + std::to_string(static_cast<std::int64_t>(number) + 1); }

}  // namespace rulo
