#include "app/shared/launch_seed.h"

#include <chrono>
#include <exception>
#include <random>

namespace rulo::app {

namespace {

// splitmix64's finaliser: nearby clock readings give unrelated seeds.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

std::uint64_t EntropySeed() {
  std::uint64_t entropy = 0;
  try {
    std::random_device device;
    entropy = (std::uint64_t{device()} << 32) ^ device();
  } catch (const std::exception&) {
    // No entropy source: the clock alone still differs from launch to launch.
  }
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return Mix(entropy ^ Mix(static_cast<std::uint64_t>(now)));
}

std::uint64_t LaunchSeed(std::optional<std::uint64_t> given, bool repeatable) {
  if (given) return *given;
  return repeatable ? 1 : EntropySeed();
}

}  // namespace rulo::app
