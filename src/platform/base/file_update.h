// New versions of files, written whole beside the old ones and then put in place together. Each is written to a
// temporary file in its own folder (every write, the sync and the close checked) and renamed over its old version
// only once all of them are whole; a rename that fails puts back the ones already moved. So a full disk, or any
// other failure, leaves every old file as it was and no half-written one behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rulo {

class FileUpdate {
 public:
  FileUpdate() = default;
  ~FileUpdate();  // removes the new versions that were not committed
  FileUpdate(const FileUpdate&) = delete;
  FileUpdate& operator=(const FileUpdate&) = delete;

  // Writes the new version of `path` beside it. False with Error() when it cannot, or when `path` is there but
  // is not a regular file (a device or a FIFO is never replaced).
  bool Add(const std::string& path, std::string_view bytes);
  // Puts every new version in place; false with Error() when one could not be, the old files then as they were.
  bool Commit();
  // The same, with a journal for a run killed among the renames: once every new version is whole it is listed
  // in `journal`, which is removed when all are in place. The next run calls FinishInterrupted first.
  bool CommitWithJournal(const std::string& journal);

  enum class Finished { NothingToDo, RolledForward, Failed };
  // Finishes the update a killed run left listed in `journal`: each new version still beside its file goes in
  // place (the files then change together), and the old versions' second names and the journal are removed.
  // Failed, with `error`, when the journal cannot be read or a file cannot be put in place; it is then kept.
  static Finished FinishInterrupted(const std::string& journal, std::string& error);
  // Removes the new versions and second names that runs no longer alive left in `folder`; how many.
  static int RemoveLeftoversOfEndedRuns(const std::string& folder);

  // "<path>: <what failed> (<reason>)"
  const std::string& Error() const { return error_; }
  // Its reason alone: "No space left on device", "it is a FIFO, not a regular file".
  const std::string& Reason() const { return reason_; }

 private:
  struct Entry {
    std::string path;
    std::string temporary;
    std::string old;  // a second name of the old version while the renames run; "" when there was none
  };
  static constexpr std::string_view kJournalHeader = "rulo file update 1\n";
  std::string JournalText() const;
  bool Fail(const std::string& path, const std::string& what, const std::string& reason);
  void PutBack(std::size_t moved);
  void RemoveLeftovers();

  std::vector<Entry> entries_;
  std::string error_;
  std::string reason_;
};

// One file replaced the same way: true when its new version is in place, else false with the reason in `reason`
// ("No space left on device") and the old file as it was.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace rulo
