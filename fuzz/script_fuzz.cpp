// Reads arbitrary bytes as a headless pointer script.
#include <sstream>

#include "app/shared/script.h"
#include "fuzz_support.h"

// A script may be refused with ContentError, but one that parses must list its steps in time
// order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rulo::fuzz::QuietLog();
  try {
    std::istringstream in(rulo::fuzz::Text(data, size));
    const auto steps = rulo::app::ParseScript(in, "fuzz.txt");
    // From 1, so each step has a predecessor and an empty script passes; equal times are allowed.
    for (std::size_t i = 1; i < steps.size(); ++i)
      if (steps[i].seconds < steps[i - 1].seconds) __builtin_trap();
  } catch (const rulo::ContentError&) {
  }
  return 0;
}
