// The cheers of the completion screen, in their fixed order, and the pick among them.
#pragma once

#include <array>
#include <string_view>

#include "platform/base/engine.h"

namespace rulo::level_end {

inline constexpr std::array<std::string_view, 8> kCheers = {
    "Well done!", "Amazing!", "Great work!", "Congratulations!", "You rock!", "Unbelievable!", "Good job!",
    "Incredible!"};

// One entry of a list of cheers, each as likely as the others; the list must not be empty.
template <class List>
const auto& ChooseCheer(const List& texts, Random& random) {
  return texts[static_cast<std::size_t>(random.Range(0, static_cast<int>(texts.size())))];
}

}  // namespace rulo::level_end
