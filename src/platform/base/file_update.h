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
