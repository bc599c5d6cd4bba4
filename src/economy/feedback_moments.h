// The moments a player hears: raised by the game where they happen, answered by bindings that the scene
// authors (MomentBinding). Code that raises a moment plays nothing itself.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/base/event.h"

namespace rulo {

enum class Moment {
  RuloOpened,     // a roll finished unrolling
  RuloClosed,     // a roll finished rolling back up
  RuloRefused,    // a touch on a covered roll was refused: the covering roll shakes
  ButtonPressed,  // a button of a screen was clicked, or a settings switch flipped
  LevelComplete,  // the reveal begins: the picture shows and swells
  RevealBurst,    // the reveal's particles fly
  MoneyCount,     // a step of a money count-up; the value is its progress, 0 to 1
  UnlockFill,     // a step of the unlock picture's fill; the value is the fill amount, 0 to 1
  Unlocked,       // the unlock burst of light rays
};

// The names the scene writes.
const std::vector<std::pair<std::string, Moment>>& MomentNames();

struct FeedbackMoments {
  // The moment and its value (0 unless the moment says otherwise).
  static inline Event<Moment, float> Raised;
};

inline void RaiseMoment(Moment moment, float value = 0) {
  if (FeedbackMoments::Raised.HasHandlers()) FeedbackMoments::Raised.Raise(moment, value);
}

}  // namespace rulo
