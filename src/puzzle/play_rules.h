// The rules of play of one level, apart from animation and drawing: which roll may move, the order the rolls must
// open in, when the level is complete and what counts as a tap. Touch control, the level, autoplay and the proofs
// all ask these rules, so that each of them means the same by "a tap" and by "complete".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rulo {

// Where the level's lifecycle stands, as far as play goes.
struct PlayPhase {
  bool running = false;   // GameStart, or GameContinue after a fail (which leaves only its own flag set)
  bool complete = false;  // the completing opening has ended

  // From the lifecycle hub's flags now.
  static PlayPhase Now();
};

// What a finger down meets.
struct Touch {
  PlayPhase phase;
  bool rollMoving = false;     // a roll of the level is opening or closing
  bool onRoll = false;         // the finger is on a roll
  bool tutorialLevel = false;  // the level teaches with the tutorial hand
  bool tutorialRoll = false;   // the roll's IsTutorialRulo: the tutorial roll, or any roll once that one was touched
  bool open = false;           // the roll is unrolled or unrolling
  bool covered = false;        // something lies on the unrolled roll (asked of an open roll only)
};

enum class TouchVerdict {
  Ignored,   // play is off, a roll moves or no roll is under the finger: nothing happens
  Locked,    // another roll before the tutorial roll was touched: the whole gesture is refused, silently
  Refused,   // an unrolled roll that something lies on: the roll on top shakes, this one stays open
  Accepted,  // the roll follows the finger and toggles on release
};

class PlayRules {
 public:
  PlayRules() = default;
  // The rolls' names in their correct opening order (the roll container's children).
  explicit PlayRules(std::vector<std::string> correctOrder);

  // Which roll may move. Touch control meets the facts one at a time and acts between them; Judge gives the verdict
  // on a touch whose facts are all known.
  static bool IsPlayOn(PlayPhase phase);
  // A new touch acts on the rolls: play is on and no roll moves (nothing is queued).
  static bool TakesTouch(PlayPhase phase, bool rollMoving);
  // On a tutorial level only the tutorial roll may be touched until it has been once.
  static bool AdmitsOnTutorialLevel(bool tutorialLevel, bool tutorialRoll);
  // A closed roll may always unroll, its drape laying it over whatever lies there; an open one rolls back only
  // when nothing lies on it.
  static bool MayMove(bool open, bool covered);
  static TouchVerdict Judge(const Touch& touch);
  // An accepted gesture's drag follows the finger while play is on.
  static bool FollowsFinger(PlayPhase phase, bool gestureLocked, bool rollLocked);
  // Its release toggles the roll while the level runs: a completion reached during the gesture does not hold it back.
  static bool ReleaseToggles(PlayPhase phase, bool gestureLocked, bool rollLocked);

  // What counts as a tap: the first finger put down on a roll of the level, whatever the verdict on it (ignored
  // while a roll moves or after the completion, refused, accepted) and whether or not it then drags. A finger
  // beside every roll is none.
  void CountTap() { ++taps_; }
  int Taps() const { return taps_; }

  // The order and completion: the last openings reported, as many as there are rolls, must equal the correct order.
  std::vector<std::string> CorrectOrderList;  // fixed when the level is created
  std::vector<std::string> CurrentOrderList;  // the names of the openings as they were reported
  // The roll of that name finished opening, with rollCount rolls in the container now: true when this opening
  // completes the level.
  bool LevelCompleteCheck(const std::string& name, std::size_t rollCount);
  // The roll of that name finished closing: it takes back the latest opening if that was its own.
  void RemoveListItem(const std::string& name);
  bool IsComplete() const { return complete_; }

 private:
  bool OrderMatches() const;

  int taps_ = 0;
  bool complete_ = false;
};

}  // namespace rulo
