// Every new version is on the disk before it is renamed over the old one: after a power cut, a replaced file is
// the old version or the whole new one, never an empty one. Seen through a shim of the system calls.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/file_update.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// "sync <path>" and "rename <from> <to>", in the order they were made, while recording is on.
std::vector<std::string> calls;
bool recording = false;

std::string Canonical(const std::string& path) { return fs::weakly_canonical(path).string(); }

}  // namespace

// The shim: this executable's definitions come before the C library's for every library of the process.
extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  if (recording) {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    calls.push_back("sync " + (n > 0 ? Canonical(std::string(target, static_cast<std::size_t>(n))) : "?"));
  }
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  if (recording) calls.push_back("rename " + Canonical(from) + " " + Canonical(to));
  return real(from, to);
}

namespace rulo {
namespace {

TEST(FileUpdateSync, EveryNewVersionIsSyncedBeforeItsRename) {
  const fs::path dir = testing::UniqueTempDir("rulo-file-update-sync");
  fs::create_directories(dir);
  std::ofstream(dir / "a") << "old a";
  calls.clear();
  recording = true;
  {
    FileUpdate update;
    ASSERT_TRUE(update.Add((dir / "a").string(), "new a"));
    ASSERT_TRUE(update.Add((dir / "b").string(), "new b"));
    ASSERT_TRUE(update.Commit()) << update.Error();
  }
  std::string reason;
  ASSERT_TRUE(ReplaceFile((dir / "c").string(), "new c", reason)) << reason;
  recording = false;

  std::vector<std::string> renamed;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind("rename ", 0) != 0) continue;
    const std::string from = calls[i].substr(7, calls[i].find(' ', 7) - 7);
    renamed.push_back(calls[i].substr(calls[i].find(' ', 7) + 1));
    bool synced = false;
    for (std::size_t j = 0; j < i; ++j) synced = synced || calls[j] == "sync " + from;
    EXPECT_TRUE(synced) << calls[i] << " without a sync of " << from << " before it";
  }
  EXPECT_EQ(renamed, (std::vector<std::string>{Canonical((dir / "a").string()), Canonical((dir / "b").string()),
                                               Canonical((dir / "c").string())}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rulo
