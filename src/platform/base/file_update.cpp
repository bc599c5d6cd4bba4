#include "platform/base/file_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/base/checked_files.h"

namespace rulo {
namespace {

constexpr int kNameAttempts = 1000;

// ".<name>.<tag>-<pid>-<n>" beside the file: hidden, and never the name of a file the game reads.
std::string SideName(const std::string& path, const char* tag, int n) {
  const std::filesystem::path p(path);
  // Appended piece by piece: GCC 12 at -O3 misreads `"." + std::string(...)` as an overlapping copy.
  std::string name(1, '.');
  name.append(p.filename().string()).append(".").append(tag).append("-");
  name.append(std::to_string(::getpid())).append("-").append(std::to_string(n));
  return (p.parent_path() / name).string();
}

// Creates a fresh temporary file beside `path`; -1 with errno when it cannot.
int CreateBeside(const std::string& path, std::string& temporary) {
  for (int n = 0; n < kNameAttempts; ++n) {
    temporary = SideName(path, "new", n);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A second name for the old version, so that it can be put back; false with errno when it cannot.
bool LinkBeside(const std::string& path, std::string& old) {
  for (int n = 0; n < kNameAttempts; ++n) {
    old = SideName(path, "old", n);
    if (::link(path.c_str(), old.c_str()) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// An old version to keep aside: anything there but a folder (no file can be renamed over a folder anyway).
bool HasOldVersion(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

FileUpdate::~FileUpdate() { RemoveLeftovers(); }

bool FileUpdate::Fail(const std::string& path, const std::string& what, const std::string& reason) {
  if (!error_.empty()) return false;
  error_ = path + ": " + what + " (" + reason + ")";
  reason_ = reason;
  return false;
}

bool FileUpdate::Add(const std::string& path, std::string_view bytes) {
  if (const std::string refused = NotARegularFile(path); !refused.empty())
    return Fail(path, "cannot write it", refused);
  Entry entry{path, "", ""};
  const int fd = CreateBeside(path, entry.temporary);
  if (fd < 0) return Fail(path, "cannot write a new version beside it", std::strerror(errno));
  OutputFile out;
  out.Adopt(fd, entry.temporary);
  const bool written = out.Write(bytes) && out.Sync() && out.Close();
  if (!written) {
    out.Close();
    ::unlink(entry.temporary.c_str());
    return Fail(path, "cannot write", out.Error());
  }
  entries_.push_back(std::move(entry));
  return true;
}

bool FileUpdate::Commit() {
  if (!error_.empty()) return false;
  for (Entry& entry : entries_)
    if (HasOldVersion(entry.path) && !LinkBeside(entry.path, entry.old)) {
      const std::string reason = std::strerror(errno);
      entry.old.clear();
      RemoveLeftovers();
      return Fail(entry.path, "cannot keep the old version aside", reason);
    }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (::rename(entries_[i].temporary.c_str(), entries_[i].path.c_str()) == 0) {
      entries_[i].temporary.clear();
      continue;
    }
    const std::string reason = std::strerror(errno);
    PutBack(i);
    RemoveLeftovers();
    return Fail(entries_[i].path, "cannot put the new version in place", reason);
  }
  RemoveLeftovers();  // the old versions' second names
  entries_.clear();
  return true;
}

// Undoes the first `moved` renames: the old version back under its name, or no file where there was none.
void FileUpdate::PutBack(std::size_t moved) {
  for (std::size_t i = moved; i-- > 0;) {
    Entry& entry = entries_[i];
    if (entry.old.empty()) {
      ::unlink(entry.path.c_str());
    } else {
      // Put back, or, should even that fail, kept under its second name rather than removed.
      ::rename(entry.old.c_str(), entry.path.c_str());
      entry.old.clear();
    }
  }
}

void FileUpdate::RemoveLeftovers() {
  for (Entry& entry : entries_) {
    if (!entry.temporary.empty()) ::unlink(entry.temporary.c_str());
    if (!entry.old.empty()) ::unlink(entry.old.c_str());
    entry.temporary.clear();
    entry.old.clear();
  }
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& reason) {
  FileUpdate update;
  if (update.Add(path, bytes) && update.Commit()) return true;
  reason = update.Reason();
  return false;
}

}  // namespace rulo
