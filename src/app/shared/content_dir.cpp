/*
 * Chooses the content folder from an ordered list of candidates. ThisRunsContentSearch collects
 * the candidates from the process and the build, and FindContentDir decides among them using only
 * its argument and the file system, so it can be called with made-up candidates too.
 */
#include "app/shared/content_dir.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace rulo::app {
namespace {

namespace fs = std::filesystem;

// Set by the build from its install layout: the content folder relative to the program's folder.
#ifndef RULO_INSTALLED_CONTENT_DIR
#define RULO_INSTALLED_CONTENT_DIR "../share/rulo/content"
#endif

// The error code overload makes a missing or unreadable path count as no folder instead of
// throwing.
bool IsFolder(const std::string& dir) {
  std::error_code error;
  return fs::is_directory(dir, error);
}

}  // namespace

ContentDirFound FindContentDir(const ContentDirSearch& search) {
  // A named folder that is missing ends the search here, so a mistyped name is not hidden by a
  // folder found further down.
  if (!search.commandLine.empty()) {
    if (IsFolder(search.commandLine)) return {search.commandLine, {}};
    return {{}, "--content " + search.commandLine + ": no such folder"};
  }
  if (!search.environment.empty()) {
    if (IsFolder(search.environment)) return {search.environment, {}};
    return {{}, "RULO_CONTENT_DIR " + search.environment + ": no such folder"};
  }
  std::string looked;
  if (!search.program.empty()) {
    // With the default layout, /opt/rulo/bin/rulo gives /opt/rulo/share/rulo/content. The ".." is
    // resolved on the text alone.
    const std::string installed =
        (fs::path(search.program).parent_path() / RULO_INSTALLED_CONTENT_DIR).lexically_normal().string();
    if (IsFolder(installed)) return {installed, {}};
    looked = installed + " and ";
  }
  // A packaged build has no source tree to fall back on.
  if (search.sourceTree.empty()) {
    if (looked.empty()) return {{}, "no content folder: name one with --content DIR"};
    // Cuts off the trailing " and " that was added in case a source tree followed.
    looked.resize(looked.size() - std::string_view(" and ").size());
    return {{}, "no content folder: looked in " + looked + "; name one with --content DIR"};
  }
  if (IsFolder(search.sourceTree)) return {search.sourceTree, {}};
  return {{}, "no content folder: looked in " + looked + search.sourceTree + "; name one with --content DIR"};
}

ContentDirSearch ThisRunsContentSearch(const std::string& commandLineDir) {
  ContentDirSearch search;
  search.commandLine = commandLineDir;
  // An unset variable gives null and leaves the field empty; a variable set to nothing has the
  // same effect.
  if (const char* dir = std::getenv("RULO_CONTENT_DIR")) search.environment = dir;
  std::error_code error;
  // Where this link cannot be read, the program stays empty and the installed folder is skipped.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) search.program = program.string();
  search.sourceTree = RULO_DEFAULT_CONTENT_DIR;
  return search;
}

}  // namespace rulo::app
