#include "platform/base/checked_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rulo {
namespace {

// Enough for a profile's or a log's lines between flushes; a buffer this size is written in one call.
constexpr std::size_t kBufferBytes = std::size_t{64} << 10;

std::string KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

std::string Refusal(mode_t mode) { return "it is " + KindOf(mode) + ", not a regular file"; }

}  // namespace

std::string NotARegularFileReason(unsigned mode) { return Refusal(static_cast<mode_t>(mode)); }

namespace {

std::string SystemReason() { return std::strerror(errno); }

// Opens without blocking (a FIFO with nobody at the other end would wait for ever) and keeps the descriptor
// only when it is a regular file; the flag is cleared again, so writes and reads behave as usual.
int OpenRegular(const std::string& path, int flags, std::string& reason) {
  if (std::string refused = NotARegularFile(path); !refused.empty()) {
    reason = std::move(refused);
    return -1;
  }
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    reason = SystemReason();
    return -1;
  }
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    reason = known ? Refusal(info.st_mode) : SystemReason();
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::string NotARegularFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "";
  return S_ISREG(info.st_mode) ? "" : Refusal(info.st_mode);
}

FileRead ReadRegularFile(const std::string& path, std::size_t limit) {
  FileRead read;
  const int fd = OpenRegular(path, O_RDONLY, read.reason);
  if (fd < 0) {
    read.status = read.reason.rfind("it is ", 0) == 0 ? FileRead::Status::Refused : FileRead::Status::Failed;
    return read;
  }
  char buffer[1 << 16];
  while (read.bytes.size() <= limit) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit + 1 - read.bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      read.reason = SystemReason();
      ::close(fd);
      return read;
    }
    if (got == 0) break;
    read.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  read.status = read.bytes.size() > limit ? FileRead::Status::TooLarge : FileRead::Status::Ok;
  if (read.status == FileRead::Status::TooLarge) read.bytes.clear();
  return read;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::Open(const std::string& path, Mode mode) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_ = path;
  buffer_.clear();
  error_.clear();
  std::string reason;
  const int fd = OpenRegular(path, O_WRONLY | O_CREAT | (mode == Mode::Append ? O_APPEND : 0), reason);
  if (fd < 0) return Fail(reason);
  // Truncated only once it is known to be a regular file.
  if (mode == Mode::Truncate && ::ftruncate(fd, 0) != 0) {
    reason = SystemReason();
    ::close(fd);
    return Fail(reason);
  }
  fd_ = fd;
  return true;
}

void OutputFile::Adopt(int fd, const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  path_ = path;
  buffer_.clear();
  error_.clear();
}

bool OutputFile::Fail(std::string reason) {
  if (error_.empty()) error_ = reason.empty() ? "unknown error" : std::move(reason);
  buffer_.clear();
  return false;
}

bool OutputFile::Write(std::string_view bytes) {
  if (Failed() || fd_ < 0) return Fail("not open");
  buffer_.append(bytes);
  return buffer_.size() < kBufferBytes || Flush();
}

bool OutputFile::Flush() {
  if (Failed() || fd_ < 0) return Fail("not open");
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A write that takes nothing would loop for ever: a full disk says so with ENOSPC, but be sure.
    if (wrote <= 0) return Fail(wrote < 0 ? SystemReason() : "the file took no more bytes");
    done += static_cast<std::size_t>(wrote);
  }
  buffer_.clear();
  return true;
}

bool OutputFile::Sync() {
  if (!Flush()) return false;
  if (::fsync(fd_) != 0) return Fail(SystemReason());
  return true;
}

bool OutputFile::Close() {
  if (fd_ < 0) return !Failed();
  const bool flushed = Failed() ? false : Flush();
  // Some file systems report a failed write only here.
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0 && errno != EINTR) return Fail(SystemReason());
  return flushed && !Failed();
}

}  // namespace rulo
