// rulo --check-content [DIR]: reads and checks every file the content refers to, without playing.
#pragma once

#include <string>
#include <vector>

namespace rulo::app {

// The problems of a content folder (empty: the built-in one), one line each, in the order found:
// the layer names, the scene list, every scene, every template they and their templates name or
// place, every template of a screen folder, the assets all of these name (pictures, sounds, fonts,
// materials, meshes, data), and the default fonts; then, when all of these read well, every level of the game
// scene is played headless by autoplay's finger taps (play_proof.h), or of those levels only the ones
// `templates` names. `templates`: paths under the folder to check as templates as well, named or not (a level
// just written).
std::vector<std::string> ContentProblems(const std::string& folder, const std::vector<std::string>& templates = {});

// The same check of a player's made level laid over the content folder (`overlay`, a folder laid out as content):
// its template and every file it names (the scenes and the game's own levels are left to the game's own check),
// then played as a player's own level instead of the game's.
std::vector<std::string> PlayerLevelProblems(const std::string& folder, const std::string& overlay,
                                             const std::string& templatePath);

// Prints each problem as an error line, else a summary; the exit status: 2 when there are problems.
int CheckContent(const std::string& folder, const std::vector<std::string>& templates = {});

// rulo --check-content [DIR]: the folder a run would read (DIR or --content, $RULO_CONTENT_DIR, the installed
// or the source tree's content), checked; one line and exit 2 when there is no such folder.
int CheckContentOption(const std::string& commandLineDir);

}  // namespace rulo::app
