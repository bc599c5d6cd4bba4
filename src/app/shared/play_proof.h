// The content check's proof that every level can be completed: each level is booted headless in the game scene,
// as a player meets it, and autoplay opens its rolls in container order with finger taps through the gesture
// layer. A level passes only when every roll was reached by a finger at its turn, opened, and play completed it.
#pragma once

#include <string>
#include <vector>

namespace rulo::app {

// The levels of the folder's game scene (their template paths, in order) that `only` names, or all when it is
// empty; one problem line for each that cannot be completed:
//   "<folder>/levels/x.json: /: expected a level that play completes (every roll reached by a finger and opened
//    in container order), found autoplay level 3: not complete after 1 taps (roll 1 cannot be reached)"
// The game's own lines stay out of the log; an error in play (a bend modifier's axis out of range, say) is the
// problem's found part, even when play still completes.
std::vector<std::string> LevelsThatCannotBeCompleted(const std::string& folder, const std::vector<std::string>& only);

// The same proof for a made level of `overlay` (a folder laid over the content folder `folder`), played as a
// player's own level: none, or its one problem line.
std::vector<std::string> PlayerLevelCannotBeCompleted(const std::string& folder, const std::string& overlay,
                                                      const std::string& templatePath);

}  // namespace rulo::app
