#include "platform/base/file_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>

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

// The process that made a side name (".<name>.new-<pid>-<n>" or ".old-"), or none for any other name.
std::optional<long> SideNameProcess(const std::string& name) {
  if (name.empty() || name[0] != '.') return std::nullopt;
  for (const char* tag : {".new-", ".old-"}) {
    const std::size_t at = name.rfind(tag);
    if (at == std::string::npos || at == 0) continue;
    const std::string_view numbers = std::string_view(name).substr(at + 5);
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == numbers.size()) continue;
    if (numbers.find_first_not_of("0123456789-") != std::string_view::npos) continue;
    if (numbers.substr(dash + 1).find('-') != std::string_view::npos) continue;
    long pid = 0;
    const auto [end, status] = std::from_chars(numbers.data(), numbers.data() + dash, pid);
    if (status == std::errc() && end == numbers.data() + dash && pid > 0) return pid;
  }
  return std::nullopt;
}

// A side file of a process other than this one that is still running.
bool HeldByALiveRun(const std::string& name) {
  const std::optional<long> pid = SideNameProcess(name);
  return pid && *pid != ::getpid() && (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH);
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

bool FileUpdate::Commit() { return CommitWithJournal(""); }

bool FileUpdate::CommitWithJournal(const std::string& journal) {
  if (!error_.empty()) return false;
  for (Entry& entry : entries_)
    if (HasOldVersion(entry.path) && !LinkBeside(entry.path, entry.old)) {
      const std::string reason = std::strerror(errno);
      entry.old.clear();
      RemoveLeftovers();
      return Fail(entry.path, "cannot keep the old version aside", reason);
    }
  // From here on the new versions are whole and listed: a run killed among the renames is finished by the next.
  if (!journal.empty()) {
    std::string reason;
    if (!ReplaceFile(journal, JournalText(), reason)) {
      RemoveLeftovers();
      return Fail(journal, "cannot write the journal", reason);
    }
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (::rename(entries_[i].temporary.c_str(), entries_[i].path.c_str()) == 0) {
      entries_[i].temporary.clear();
      continue;
    }
    const std::string reason = std::strerror(errno);
    PutBack(i);
    RemoveLeftovers();
    if (!journal.empty()) ::unlink(journal.c_str());
    return Fail(entries_[i].path, "cannot put the new version in place", reason);
  }
  if (!journal.empty()) ::unlink(journal.c_str());
  RemoveLeftovers();  // the old versions' second names
  entries_.clear();
  return true;
}

// Each entry as three fields, each "<length>:<bytes>\n", so that any name reads back as it was.
std::string FileUpdate::JournalText() const {
  std::string text(kJournalHeader);
  for (const Entry& entry : entries_)
    for (const std::string* field : {&entry.path, &entry.temporary, &entry.old})
      text.append(std::to_string(field->size())).append(":").append(*field).append("\n");
  return text;
}

FileUpdate::Finished FileUpdate::FinishInterrupted(const std::string& journal, std::string& error) {
  if (!std::filesystem::exists(std::filesystem::symlink_status(journal))) return Finished::NothingToDo;
  const FileRead read = ReadRegularFile(journal, std::size_t{1} << 20);
  if (read.status != FileRead::Status::Ok) {
    error = journal + ": cannot read the journal of an interrupted update (" +
            (read.status == FileRead::Status::TooLarge ? std::string("larger than 1 MiB") : read.reason) + ")";
    return Finished::Failed;
  }
  std::vector<std::string> fields;
  std::string_view rest = read.bytes;
  bool whole = rest.substr(0, kJournalHeader.size()) == kJournalHeader;
  rest.remove_prefix(std::min(rest.size(), kJournalHeader.size()));
  while (whole && !rest.empty()) {
    const std::size_t colon = rest.find(':');
    std::size_t length = 0;
    const auto [end, status] = std::from_chars(rest.data(), rest.data() + std::min(colon, rest.size()), length);
    whole = colon != std::string_view::npos && status == std::errc() && end == rest.data() + colon &&
            rest.size() - colon - 1 > length && rest[colon + 1 + length] == '\n';
    if (!whole) break;
    fields.emplace_back(rest.substr(colon + 1, length));
    rest.remove_prefix(colon + 2 + length);
  }
  if (!whole || fields.size() % 3 != 0) {
    error = journal + ": expected the journal of an interrupted update, found something else; it is left as it is";
    return Finished::Failed;
  }
  // A run still alive is putting its files in place itself (another game or maker on the same folder): the
  // journal is left to it, as its side files are.
  if (!fields.empty() && HeldByALiveRun(std::filesystem::path(fields[1]).filename().string()))
    return Finished::NothingToDo;
  // Roll forward: every new version still beside its file goes in place; those already moved are not there.
  for (std::size_t i = 0; i < fields.size(); i += 3) {
    const std::string &path = fields[i], &temporary = fields[i + 1];
    if (::access(temporary.c_str(), F_OK) == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
      error = path + ": cannot put the new version of an interrupted update in place (" + std::strerror(errno) + ")";
      return Finished::Failed;
    }
  }
  ::unlink(journal.c_str());
  for (std::size_t i = 2; i < fields.size(); i += 3)
    if (!fields[i].empty()) ::unlink(fields[i].c_str());
  return Finished::RolledForward;
}

int FileUpdate::RemoveLeftoversOfEndedRuns(const std::string& folder) {
  int removed = 0;
  std::error_code code;
  for (const auto& item : std::filesystem::directory_iterator(folder, code)) {
    const std::string name = item.path().filename().string();
    const std::optional<long> pid = SideNameProcess(name);
    if (!pid || *pid == ::getpid() || HeldByALiveRun(name)) continue;
    if (::unlink(item.path().c_str()) == 0) ++removed;
  }
  return removed;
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
