// The rules of play on their own, without an engine: the verdict on a touch, what the gesture's drag and release
// may do, and the order that completes a level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puzzle/play_rules.h"

namespace rulo {
namespace {

// The first value says that play has started, the second that the level is complete. A completed
// level keeps the first one true, and that is what separates it from kBeforeStart when a finger is
// released.
constexpr PlayPhase kPlaying{true, false};
constexpr PlayPhase kBeforeStart{false, false};
constexpr PlayPhase kComplete{true, true};

// The cases also fix which reason wins when several apply. A moving roll gives Ignored even where
// the tutorial gate would give Locked, and the gate gives Locked even where a cover would give
// Refused. A cover counts only against an open roll: the same covered touch is accepted while the
// roll is closed.
TEST(PlayRules, JudgeATouch) {
  struct Case {
    const char* name;
    Touch touch;
    TouchVerdict verdict;
  };
  // Touch: phase, roll moving, on a roll, tutorial level, tutorial roll, open, covered.
  const Case cases[] = {
      {"a closed roll", {kPlaying, false, true, false, false, false, false}, TouchVerdict::Accepted},
      {"a closed roll under others unrolls over them", {kPlaying, false, true, false, false, false, true},
       TouchVerdict::Accepted},
      {"an open roll with nothing on it", {kPlaying, false, true, false, false, true, false}, TouchVerdict::Accepted},
      {"an open roll something lies on", {kPlaying, false, true, false, false, true, true}, TouchVerdict::Refused},
      {"before play starts", {kBeforeStart, false, true, false, false, false, false}, TouchVerdict::Ignored},
      {"after the completing opening", {kComplete, false, true, false, false, false, false}, TouchVerdict::Ignored},
      {"while a roll moves", {kPlaying, true, true, false, false, false, false}, TouchVerdict::Ignored},
      {"beside every roll", {kPlaying, false, false, false, false, false, false}, TouchVerdict::Ignored},
      {"another roll before the tutorial roll", {kPlaying, false, true, true, false, false, false},
       TouchVerdict::Locked},
      {"the tutorial gate comes before the cover", {kPlaying, false, true, true, false, true, true},
       TouchVerdict::Locked},
      {"the tutorial roll", {kPlaying, false, true, true, true, false, false}, TouchVerdict::Accepted},
      {"a covered roll once the tutorial roll was touched", {kPlaying, false, true, true, true, true, true},
       TouchVerdict::Refused},
      {"a moving roll wins over the tutorial gate", {kPlaying, true, true, true, false, false, false},
       TouchVerdict::Ignored},
  };
  for (const Case& c : cases) EXPECT_EQ(PlayRules::Judge(c.touch), c.verdict) << c.name;
}

TEST(PlayRules, DragFollowsAndReleaseToggles) {
  struct Case {
    const char* name;
    PlayPhase phase;
    // Either lock on its own stops both the drag and the release.
    bool gestureLocked, rollLocked;
    bool follows, toggles;
  };
  // Drag and release part in one case only: when completion comes during the gesture, the roll
  // stops following the finger but the release still toggles it.
  const Case cases[] = {
      {"an accepted gesture in play", kPlaying, false, false, true, true},
      {"a completion reached during the gesture", kComplete, false, false, false, true},
      {"a level no longer running", kBeforeStart, false, false, false, false},
      {"a gesture refused as a whole", kPlaying, true, false, false, false},
      {"a roll refused for its cover", kPlaying, false, true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlayRules::FollowsFinger(c.phase, c.gestureLocked, c.rollLocked), c.follows) << c.name;
    EXPECT_EQ(PlayRules::ReleaseToggles(c.phase, c.gestureLocked, c.rollLocked), c.toggles) << c.name;
  }
}

TEST(PlayRules, TheLastOpeningsCompleteInTheCorrectOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> correct;
    // Kept apart from the length of the correct order, so that a case can have more rolls on the
    // board than names on record.
    std::size_t rollCount;
    std::vector<std::string> steps;  // "+X" X finished opening, "-X" finished closing
    std::vector<std::string> list;
    bool complete;
  };
  // The list keeps at most rollCount names. With two rolls, +B +A +B makes B A B, the oldest B
  // drops out, and A B matches. A closing removes a name only if it is the last: after +B +A, -B
  // leaves B A. With no rolls, +A leaves the list empty and completes nothing. With one recorded
  // name and two rolls, A alone is too short and A B does not match.
  const Case cases[] = {
      {"in order", {"A", "B"}, 2, {"+A", "+B"}, {"A", "B"}, true},
      {"a closing takes back its own opening", {"A", "B"}, 2, {"+B", "-B", "+A", "+B"}, {"A", "B"}, true},
      {"a closing of an earlier opening takes nothing back", {"A", "B"}, 2, {"+B", "+A", "-B"}, {"B", "A"}, false},
      {"the oldest opening drops out", {"A", "B"}, 2, {"+B", "+A", "+B"}, {"A", "B"}, true},
      {"an empty board never completes", {}, 0, {"+A"}, {}, false},
      {"rolls added to the container after creation", {"A"}, 2, {"+A", "+B"}, {"A", "B"}, false},
  };
  for (const Case& c : cases) {
    // New rules for each case, so no openings carry over from the one before.
    PlayRules rules(c.correct);
    // Holds the result of the latest opening; a closing step leaves it as it was.
    bool completedAtLastStep = false;
    for (const std::string& step : c.steps) {
      if (step[0] == '+')
        completedAtLastStep = rules.LevelCompleteCheck(step.substr(1), c.rollCount);
      else
        rules.RemoveListItem(step.substr(1));
    }
    EXPECT_EQ(rules.CurrentOrderList, c.list) << c.name;
    EXPECT_EQ(rules.IsComplete(), c.complete) << c.name;
    // Completion can be learned in two ways, from the value returned by the last opening and from
    // IsComplete() afterwards, and both must agree with the table.
    EXPECT_EQ(completedAtLastStep, c.complete) << c.name;
  }
}

}  // namespace
}  // namespace rulo
