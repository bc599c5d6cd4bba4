// Runs a program as on a disk that fills up: no file it writes may grow past a size, so a write past it fails
// ("File too large"), as writes fail on a full disk ("No space left on device"). The signal the limit also
// raises is ignored: what the test looks at is how the program handles its failed write.
#pragma once

#include <cstddef>
#include <string>

namespace rulo::testing {

// A command prefix for RunGame's `binary`: "<binary> <args>" then runs under the limit.
inline std::string WithFileSizeLimit(std::size_t bytes, const std::string& binary) {
  return "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(bytes) + " -- " + binary;
}

// Refused inputs and outputs must never block: a run that would hang on a FIFO is stopped and reads as 124.
inline std::string WithTimeout(const std::string& binary) { return "timeout 60 " + binary; }

}  // namespace rulo::testing
