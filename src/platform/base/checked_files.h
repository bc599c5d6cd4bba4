// Files named on a command line (a log, a profile, a script, a tool's picture or layout), read and written
// with every step checked. Only a regular file is taken: a FIFO would block the run for ever, and a device or a
// folder is no file to keep. It is opened without blocking, so even a FIFO swapped in at the last moment is
// refused at once, and a write, flush or close that fails is reported, never taken for success.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rulo {

// Why a file of this mode is no regular file: "it is a FIFO, not a regular file" (a link as lstat sees it too).
std::string NotARegularFileReason(unsigned mode);

// Why `path` is no regular file to read or write ("it is a FIFO, not a regular file"), or "" when it is one or
// does not exist.
std::string NotARegularFile(const std::string& path);

struct FileRead {
  enum class Status { Ok, Refused, TooLarge, Failed };
  Status status = Status::Failed;
  std::string bytes;
  std::string reason;  // for Refused and Failed: "it is a folder, not a regular file", "No such file or directory"
};

// The whole of a regular file of at most `limit` bytes, read in bounded pieces (a growing file cannot make us
// hold more than one byte past the limit).
FileRead ReadRegularFile(const std::string& path, std::size_t limit);

// A regular file written through a buffer. After the first failed write nothing more is written and every
// later call says so; Close tells whether everything since Open reached the file.
class OutputFile {
 public:
  enum class Mode { Truncate, Append };

  OutputFile() = default;
  ~OutputFile();  // closes without a check: call Close to know
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens (creates) the file; false with Error() when it cannot, or when it is not a regular file.
  bool Open(const std::string& path, Mode mode);
  // Takes an open descriptor of a file made by the caller (a temporary file, say).
  void Adopt(int fd, const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }

  bool Write(std::string_view bytes);
  bool Flush();
  // Flushes and asks the system to put the data on the disk.
  bool Sync();
  // Flushes and closes; false when any write, the flush or the close failed.
  bool Close();

  bool Failed() const { return !error_.empty(); }
  // The first failure's reason, e.g. "No space left on device".
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  bool Fail(std::string reason);

  int fd_ = -1;
  std::string path_;
  std::string buffer_;
  std::string error_;
};

}  // namespace rulo
