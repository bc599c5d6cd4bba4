// Money is a signed 32-bit integer: sums and products are taken in 64 bits and held to its range,
// so a full purse or a tampered save never wraps round (signed overflow is undefined in C++).
#pragma once

#include <cstdint>
#include <limits>

namespace rulo {

inline int SaturateMoney(std::int64_t amount) {
  constexpr std::int64_t kMin = std::numeric_limits<int>::min();
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  return static_cast<int>(amount < kMin ? kMin : amount > kMax ? kMax : amount);
}

inline int AddMoney(int a, int b) { return SaturateMoney(static_cast<std::int64_t>(a) + b); }
inline int SubtractMoney(int a, int b) { return SaturateMoney(static_cast<std::int64_t>(a) - b); }

}  // namespace rulo
