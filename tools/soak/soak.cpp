// Crash soak: kills headless autoplay runs with SIGKILL at random moments and checks the settings
// store after each kill. Run through tools/soak.sh; the figures go to docs/reliability.md.
//
//   soak --binary build/soak/rulo [--kills 1000] [--data-dir DIR] [--seed N]
//
// Every run collects 300 with the debug button, plays the level and claims the money multiplier with a
// watched video, so kills land in boot, in play, at the completion's write, in the claim's count-up
// and after it. After every run (whole runs, as they happen, included): the store passes SQLite's
// integrity check, nothing was moved aside as corrupt, "LevelNumber" never goes backwards,
// "LevelNumber" and "LevelNumberFake" are equal (they start equal and every completion advances
// both in one transaction), and "TotalMoney" rose by a whole step of the run: 0, 100, 200 or 300
// collected, or 300 x m claimed (m 1 to 5), never a count-up's partial total.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  std::string binary;
  std::string dataDir;
  int kills = 1000;
  unsigned seed = 1;
};

struct Store {
  bool intact = false;
  std::string verdict;
  long long level = 0;
  long long fake = 0;
  long long money = 0;
};

constexpr int kCollected = 300;  // three presses of the debug button, 100 each

// What one run may add to the total, whole: each collected 100, or the claim at a multiplier.
bool IsWholeGain(long long gained) {
  if (gained == 0 || gained == 100 || gained == 200) return true;
  return gained % kCollected == 0 && gained / kCollected >= 1 && gained / kCollected <= 5;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (arg == "--binary")
      options.binary = value;
    else if (arg == "--data-dir")
      options.dataDir = value;
    else if (arg == "--kills")
      options.kills = std::atoi(value.c_str());
    else if (arg == "--seed")
      options.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
    else
      return std::nullopt;
  }
  if (options.binary.empty() || options.kills < 1) return std::nullopt;
  return options;
}

pid_t Start(const Options& options) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  // wait:5 lets the first rewarded video become ready before play, so the claim can be watched.
  std::vector<std::string> args = {options.binary, "--headless", "--debug", "--autoplay", "--before-play",
                                   "Button_DebugAddMoney,Button_DebugAddMoney,Button_DebugAddMoney,wait:5",
                                   "--level-end", "Button_LevelEndMultiplyCollectedMoney_Claim,Button_RewardedWatched",
                                   "--data-dir", options.dataDir};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Opened the way the game opens it (a torn write is recovered first), then checked whole.
Store Inspect(const std::string& path) {
  Store store;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    store.verdict = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return store;
  }
  sqlite3_busy_timeout(db, 5000);
  auto query = [&](const char* sql, auto&& row) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    while (sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
    sqlite3_finalize(stmt);
    return true;
  };
  query("PRAGMA integrity_check", [&](sqlite3_stmt* s) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    store.verdict += text ? text : "";
  });
  store.intact = store.verdict == "ok";
  query("SELECT key, value FROM prefs WHERE key IN ('LevelNumber', 'LevelNumberFake', 'TotalMoney')",
        [&](sqlite3_stmt* s) {
          const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
          (key == "LevelNumber" ? store.level : key == "LevelNumberFake" ? store.fake : store.money) =
              sqlite3_column_int64(s, 1);
        });
  sqlite3_close(db);
  return store;
}

int Quarantined(const std::string& dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    count += entry.path().filename().string().find(".corrupt-") != std::string::npos;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> parsed = ParseOptions(argc, argv);
  if (!parsed) {
    std::fprintf(stderr, "usage: soak --binary PATH [--kills N] [--data-dir DIR] [--seed N]\n");
    return 2;
  }
  Options options = *parsed;
  if (options.dataDir.empty()) options.dataDir = (fs::temp_directory_path() / ("rulo-soak-" + std::to_string(getpid()))).string();
  fs::remove_all(options.dataDir);
  fs::create_directories(options.dataDir);
  const std::string db = options.dataDir + "/settings.db";

  // Three whole runs first: kill moments are drawn over the longest of them and a little past it,
  // so kills land in boot, in play, at the completion's write and after it.
  double runSeconds = 0;
  int status = 0;
  for (int i = 0; i < 3; ++i) {
    const auto begin = Clock::now();
    waitpid(Start(options), &status, 0);
    runSeconds = std::max(runSeconds, std::chrono::duration<double>(Clock::now() - begin).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "soak: a whole run of %s did not end with 0\n", options.binary.c_str());
      return 1;
    }
  }

  std::mt19937 random(options.seed);
  std::uniform_real_distribution<double> moment(0.0, runSeconds * 1.2);
  Store last = Inspect(db);
  int kills = 0, completedRuns = 3, failedRuns = 0, damaged = 0, backwards = 0, splits = 0, partial = 0;
  int claims = 0;           // runs that stored a claim
  int killsAfterClaim = 0;  // of them killed: in the claim's count-up or after it
  while (kills < options.kills) {
    const pid_t pid = Start(options);
    std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
    const bool killed = kill(pid, SIGKILL) == 0 && waitpid(pid, &status, WNOHANG) == 0;
    waitpid(pid, &status, 0);
    if (killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      ++kills;
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
      ++completedRuns;
    else
      ++failedRuns;

    const Store now = Inspect(db);
    const long long gained = now.money - last.money;
    const bool wholeGain = IsWholeGain(gained);
    const bool bad = !now.intact || now.level < last.level || now.level != now.fake || !wholeGain;
    damaged += !now.intact;
    backwards += now.level < last.level;
    splits += now.level != now.fake;
    partial += !wholeGain;
    claims += wholeGain && gained > kCollected;
    killsAfterClaim += killed && wholeGain && gained > kCollected;
    if (bad)
      std::fprintf(stderr,
                   "soak: after kill %d: integrity \"%s\", LevelNumber %lld (was %lld), LevelNumberFake %lld, "
                   "TotalMoney %lld (was %lld)\n",
                   kills, now.verdict.c_str(), now.level, last.level, now.fake, now.money, last.money);
    if (now.intact && now.level >= last.level) last = now;
    last.money = now.money;  // each run's gain is judged on its own
  }
  const int quarantined = Quarantined(options.dataDir);
  std::printf("kills %d, runs that ended by themselves %d, failed runs %d, levels completed %lld, "
              "runs that stored a claim %d (killed after it %d), damaged stores %d, backwards %d, split numbers %d, "
              "partial money %d, quarantined %d (longest whole run %.2f s)\n",
              kills, completedRuns, failedRuns, last.level, claims, killsAfterClaim, damaged, backwards, splits, partial,
              quarantined, runSeconds);
  fs::remove_all(options.dataDir);
  return damaged + backwards + splits + partial + quarantined + failedRuns == 0 ? 0 : 1;
}
