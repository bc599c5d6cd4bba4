// Where a run finds the game's content: named on the command line or in the environment, else beside the
// installed program (so an installed prefix can move), else the source tree a build runs from.
#pragma once

#include <string>

namespace rulo::app {

struct ContentDirSearch {
  std::string commandLine;  // --content, or empty
  std::string environment;  // $RULO_CONTENT_DIR, or empty
  std::string program;      // the running program's own path, or empty where it cannot be known
  std::string sourceTree;   // the content folder of the source tree the program was built from; empty in a package
};

struct ContentDirFound {
  std::string dir;    // the content folder; empty when none was found
  std::string error;  // then one line naming where it looked
};

// The first of: the command line's folder, the environment's, <program's folder>/../share/rulo/content
// (the install layout), the source tree's content (a packaged build has none). A folder named by the player must exist; the others
// are skipped when missing.
ContentDirFound FindContentDir(const ContentDirSearch& search);

// The search of this run: --content, $RULO_CONTENT_DIR, /proc/self/exe and the build's source tree.
ContentDirSearch ThisRunsContentSearch(const std::string& commandLineDir);

}  // namespace rulo::app
