/*
 * Names a level's journal and finds such journals again by the same prefix and suffix. Journals
 * are finished before leftovers are removed, so one that fails ends the call with the leftovers
 * still there.
 */
#include "app/shared/level_journal.h"

#include <system_error>

#include "platform/base/file_update.h"

namespace rulo::app {
namespace {

namespace fs = std::filesystem;

// Both the naming and the search use these two: level "x" gives ".make_level-x.journal".
constexpr const char* kJournalPrefix = ".make_level-";
constexpr const char* kJournalSuffix = ".journal";

}  // namespace

fs::path LevelJournal(const fs::path& content, const std::string& name) {
  return content / (std::string(kJournalPrefix) + name + kJournalSuffix);
}

bool FinishInterruptedLevelRuns(const fs::path& content, const std::function<void(const std::string&)>& warn,
                                std::string& error) {
  std::error_code code;
  // With the error code, a folder that cannot be opened gives an empty listing instead of an
  // exception, and the loop is skipped.
  for (const auto& item : fs::directory_iterator(content, code)) {
    const std::string file = item.path().filename().string();
    if (!file.starts_with(kJournalPrefix) || !file.ends_with(kJournalSuffix)) continue;
    switch (FileUpdate::FinishInterrupted(item.path().string(), error)) {
      case FileUpdate::Finished::NothingToDo: break;
      case FileUpdate::Finished::RolledForward:
        warn(item.path().string() + ": a run was killed while it put its level's files in place; they are now all " +
             "in place");
        break;
      case FileUpdate::Finished::Failed: return false;
    }
  }
  // A count of 0 makes the condition false, so a folder with nothing to remove gets no line.
  for (const fs::path& folder : {content, content / "pictures", content / "materials", content / "levels"})
    if (const int removed = FileUpdate::RemoveLeftoversOfEndedRuns(folder.string()))
      warn(folder.string() + ": removed " + std::to_string(removed) + " unfinished " +
           (removed == 1 ? "file" : "files") + " that killed runs left");
  return true;
}

}  // namespace rulo::app
