#include "app/desktop/dropped_picture.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "maker/player_level.h"
#include "platform/base/log.h"

extern char** environ;

namespace rulo::app {
namespace {

namespace fs = std::filesystem;

// A data folder for a run without one: made levels still need a place.
std::string TemporaryDataDir() {
  std::string pattern = (fs::temp_directory_path() / "rulo-dropped-XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

DroppedPicture::~DroppedPicture() {
  if (maker_ > 0) waitpid(maker_, nullptr, 0);
}

void DroppedPicture::Drop(Session& session, const std::string& file) {
  if (maker_ > 0) {
    LogWarning(file + ": a level is being made of another picture; drop it again once that one is queued");
    return;
  }
  const std::string dataDir = session.DataDir().empty() ? TemporaryDataDir() : session.DataDir();
  std::error_code error;
  const fs::path program = program_.empty() ? fs::read_symlink("/proc/self/exe", error) : fs::path(program_);
  if (dataDir.empty() || error) {
    LogWarning(file + ": no level can be made of it here (no folder for made levels or no program path)");
    return;
  }
  // The file name is one argument of the program, never read by a shell.
  std::vector<std::string> args = {program.string(), "--headless", "--frames", "0", "--picture", file,
                                   "--data-dir", dataDir};
  if (!options_.contentDir.empty()) args.insert(args.end(), {"--content", options_.contentDir});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);  // the paths it wrote
  pid_t child = -1;
  const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    LogWarning(file + ": no level can be made of it (the maker could not start)");
    return;
  }
  LogInfo("making a level of " + file);
  maker_ = child;
  madeFolder_ = (fs::path(dataDir) / "levels").string();
}

void DroppedPicture::Poll(Session& session) {
  if (maker_ <= 0) return;
  int status = 0;
  if (waitpid(maker_, &status, WNOHANG) != maker_) return;
  maker_ = -1;
  // A refused picture has said why in its one line; the game goes on as it was.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
  const std::string level = maker::NewestMadeLevel(madeFolder_);
  if (level.empty() || !session.QueuePlayerLevel(madeFolder_, level)) return;
  LogInfo("the level of the dropped picture is played next: " + level);
}

}  // namespace rulo::app
