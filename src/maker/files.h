// The level maker's files: the layout it reads (a bad one named by file and place, as the game names bad
// content) and the files it writes, all of them or none. Each new file is written whole beside its old version
// and they are put in place together, so a full disk or an unwritable folder leaves the old level as it was.
// Every line printed is escaped as the game's log lines are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "maker/images.h"
#include "platform/base/file_update.h"

namespace rulo::maker {

// Exit statuses besides 0: a layout or picture refused, a bad command line, files that could not be written.
constexpr int kRefused = 1, kBadCommandLine = 2, kNotWritten = 3;

void PrintError(const std::string& text);    // "[error] <text>" on stderr
void PrintWarning(const std::string& text);  // "[warning] <text>" on stderr
void PrintWritten(const std::string& path);  // the path on stdout

// The layout file's JSON; none with `error` naming the file and place ("<file>: line 1, column 22: expected a
// number within double range, found 1e400").
std::optional<nlohmann::json> ReadLayoutJson(const std::string& path, std::string& error);

// One file written whole or not at all (--write-layout), its folder made when missing; false with `error` naming
// it.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string& error);

// A level's files, put in place together by Commit.
class LevelFiles {
 public:
  // The content folder and its pictures/, materials/ and levels/, made when missing; false with `error` when one
  // is not a folder or cannot be made.
  static bool PrepareFolders(const std::filesystem::path& content, std::string& error);
  // Finishes the levels whose files a killed run left half in place (each from its journal), then removes the
  // files killed runs left beside the level files; one warning for each. False with `error` when a journal
  // cannot be finished: nothing is written then.
  static bool FinishInterruptedRuns(const std::filesystem::path& content, std::string& error);
  // The journal of a level's files while they are put in place: hidden in the content folder.
  static std::filesystem::path Journal(const std::filesystem::path& content, const std::string& name);

  // Each writes the file's new version beside it; false with Error() when it cannot.
  bool AddImage(const std::filesystem::path& path, const Image& image);
  bool AddText(const std::filesystem::path& path, const std::string& text);
  // Puts every file in place and prints its path; false with Error() and every old file as it was. Killed on
  // the way, the next run finishes it from `journal`.
  bool Commit(const std::filesystem::path& journal);
  // One line: the file and what failed, and that nothing was changed.
  std::string Error() const;

 private:
  rulo::FileUpdate update_;
  std::vector<std::string> paths_;
  std::string error_;
};

}  // namespace rulo::maker
