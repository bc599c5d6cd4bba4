/*
 * Judges touches from facts handed in by the caller, and keeps the list of reported openings that
 * decides completion. The touch rules are static and read no stored state, so the same facts give
 * the same verdict. The order rules do keep state: an opening appends a name, a closing may take
 * the last one back, and completion is tested only on an opening.
 */
#include "puzzle/play_rules.h"

#include <utility>

#include "core/m_observer.h"

namespace rulo {

PlayPhase PlayPhase::Now() {
  return {M_Observer::IsGameStart || M_Observer::IsGameContinue, M_Observer::IsGameComplete};
}

PlayRules::PlayRules(std::vector<std::string> correctOrder) : CorrectOrderList(std::move(correctOrder)) {}

bool PlayRules::IsPlayOn(PlayPhase phase) { return phase.running && !phase.complete; }

bool PlayRules::TakesTouch(PlayPhase phase, bool rollMoving) { return IsPlayOn(phase) && !rollMoving; }

bool PlayRules::AdmitsOnTutorialLevel(bool tutorialLevel, bool tutorialRoll) { return !tutorialLevel || tutorialRoll; }

bool PlayRules::MayMove(bool open, bool covered) { return !open || !covered; }

TouchVerdict PlayRules::Judge(const Touch& touch) {
  if (!TakesTouch(touch.phase, touch.rollMoving) || !touch.onRoll) return TouchVerdict::Ignored;
  if (!AdmitsOnTutorialLevel(touch.tutorialLevel, touch.tutorialRoll)) return TouchVerdict::Locked;
  return MayMove(touch.open, touch.covered) ? TouchVerdict::Accepted : TouchVerdict::Refused;
}

bool PlayRules::FollowsFinger(PlayPhase phase, bool gestureLocked, bool rollLocked) {
  return IsPlayOn(phase) && !gestureLocked && !rollLocked;
}

bool PlayRules::ReleaseToggles(PlayPhase phase, bool gestureLocked, bool rollLocked) {
  return phase.running && !gestureLocked && !rollLocked;
}

bool PlayRules::LevelCompleteCheck(const std::string& name, std::size_t rollCount) {
  // A repeated report of the latest opening is not listed twice.
  if (CurrentOrderList.empty() || CurrentOrderList.back() != name) CurrentOrderList.push_back(name);
  // Dropping the oldest name keeps a sliding window. With correct order A, B, C, the reports C, A,
  // B fail; a further C makes four names, the first C goes, and A, B, C matches.
  if (CurrentOrderList.size() > rollCount) CurrentOrderList.erase(CurrentOrderList.begin());
  // A board without rolls has nothing to complete.
  if (rollCount == 0 || CurrentOrderList.size() != rollCount || !OrderMatches()) return false;
  complete_ = true;
  return true;
}

bool PlayRules::OrderMatches() const {
  // The container may have gained rolls since creation; positions past the recorded order never match.
  const std::size_t n = CurrentOrderList.size();
  if (CorrectOrderList.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (CurrentOrderList[i] != CorrectOrderList[i]) return false;
  return true;
}

void PlayRules::RemoveListItem(const std::string& name) {
  // A roll closed out of turn keeps its name in the list until later openings push it out.
  if (!CurrentOrderList.empty() && CurrentOrderList.back() == name) CurrentOrderList.pop_back();
}

}  // namespace rulo
