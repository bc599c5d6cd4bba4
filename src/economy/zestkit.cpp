#include "economy/zestkit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/base/checked_files.h"
#include "platform/base/log.h"
#include "platform/data/prefs.h"

namespace rulo {
namespace {

// Built on first use, so it is ready even for a call during static initialisation.
std::string& ConfiguredPath() {
  static std::string path;
  return path;
}

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// One warning per file and run: a report that cannot be kept is no reason to fill the log.
void WarnOnce(const std::string& path, const std::string& reason) {
  static std::set<std::string> warned;
  if (!warned.insert(path).second) return;
  LogWarning("analytics: cannot write " + path + " (" + reason + "); this run's reports are not kept");
}

// Only a regular file of its own is appended to: a FIFO would block the game for ever and a link would
// write wherever it points. Opened without blocking and without following a link, checked on the descriptor.
int OpenReportFile(const std::string& path, std::string& reason) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    reason = NotARegularFileReason(info.st_mode);
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                        0644);
  if (fd < 0) {
    reason = errno == ELOOP ? "it is a symbolic link, not a regular file" : std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = NotARegularFileReason(info.st_mode);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const std::string& bytes, std::string& reason) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      reason = wrote < 0 ? std::strerror(errno) : "the file took no more bytes";
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// The newest whole lines that fit in the kept size, the oldest dropped; the file is replaced in one rename.
bool DropOldestLines(int fd, const std::string& path, off_t size, std::string& reason) {
  const off_t start = size - static_cast<off_t>(Zestkit::kKeptBytes);
  std::string tail(Zestkit::kKeptBytes, '\0');
  std::size_t got = 0;
  while (got < tail.size()) {
    const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got, start + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  tail.resize(got);
  const std::size_t firstWhole = tail.find('\n');
  tail.erase(0, firstWhole == std::string::npos ? tail.size() : firstWhole + 1);
  // Written beside it and renamed over it: no link is needed, which the browser's file system lacks.
  const std::filesystem::path file(path);
  const std::string kept = (file.parent_path() / ("." + file.filename().string() + ".kept")).string();
  const int out = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                         0644);
  if (out < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat info {};
  const bool ours = ::fstat(out, &info) == 0 && S_ISREG(info.st_mode);
  if (!ours) reason = kept + " is not a regular file";
  bool written = ours && WriteAll(out, tail, reason);
  if (::close(out) != 0 && written) {
    reason = std::strerror(errno);
    written = false;
  }
  if (written && ::rename(kept.c_str(), path.c_str()) == 0) return true;
  if (written) reason = std::strerror(errno);
  if (ours) ::unlink(kept.c_str());  // anything else there is left as it is
  return false;
}

void Append(const nlohmann::json& report) {
  const std::string path = Zestkit::OutputPath();
  if (path.empty()) return;
  nlohmann::json line = report;
  line["time"] = UtcNow();
  std::string reason;
  const int fd = OpenReportFile(path, reason);
  if (fd < 0) return WarnOnce(path, reason);
  struct stat info {};
  bool kept = WriteAll(fd, line.dump() + '\n', reason) && ::fstat(fd, &info) == 0;
  if (kept && static_cast<std::size_t>(info.st_size) > Zestkit::kMaxFileBytes)
    kept = DropOldestLines(fd, path, info.st_size, reason);
  // A full disk may show only at the close.
  if (::close(fd) != 0 && kept && errno != EINTR) {
    reason = std::strerror(errno);
    kept = false;
  }
  if (!kept) WarnOnce(path, reason);
}

// Each report also goes to the log, so a terminal or the browser's console sees it as it happens.
void Report(const nlohmann::json& report) {
  LogInfo("analytics: " + report.dump());
  Append(report);
}

}  // namespace

void Zestkit::SetOutputPath(std::string path) { ConfiguredPath() = std::move(path); }

std::string Zestkit::OutputPath() {
  // A configured path wins even when the store is in memory only.
  if (!ConfiguredPath().empty()) return ConfiguredPath();
  const Prefs& prefs = Prefs::Current();
  if (!prefs.IsPersistent()) return {};
  return (std::filesystem::path(prefs.Path()).parent_path() / "analytics.jsonl").string();
}

void Zestkit::OnGameStarted(const std::string& levelNumber, bool customLevel) {
  nlohmann::json report{{"event", "GameStarted"}, {"level", levelNumber}};
  if (customLevel) report["customLevel"] = true;
  Report(report);
}

void Zestkit::OnGameFinished(bool levelComplete, float score, const std::string& levelNumber,
                             const std::map<std::string, std::string>& eventProperties, bool customLevel) {
  nlohmann::json report{{"event", "GameFinished"}, {"level", levelNumber}, {"levelComplete", levelComplete},
                        {"score", score}};
  if (!eventProperties.empty()) report["properties"] = eventProperties;
  if (customLevel) report["customLevel"] = true;
  Report(report);
}

}  // namespace rulo
