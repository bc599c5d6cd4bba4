// The seed of the engine's random numbers for one launch.
#pragma once

#include <cstdint>
#include <optional>

namespace rulo::app {

// --seed when given; else 1 for a run that must repeat (headless, a fixed-step scripted or test run), so
// traces stay comparable; else a fresh seed, so the cheer and every other chance differ between launches.
std::uint64_t LaunchSeed(std::optional<std::uint64_t> given, bool repeatable);

// A seed from the platform's entropy (the browser's crypto source in wasm) mixed with the clock.
std::uint64_t EntropySeed();

}  // namespace rulo::app
