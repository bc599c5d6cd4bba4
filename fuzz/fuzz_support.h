// What every fuzz target shares: quiet logs and the bytes as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/log.h"

namespace rulo::fuzz {

inline std::string Text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Warnings are expected from hostile input; only crashes, leaks and undefined behaviour count.
inline void QuietLog() {
  static const bool quiet = [] {
    SetLogToStderr(false);
    return true;
  }();
  (void)quiet;
}

}  // namespace rulo::fuzz
