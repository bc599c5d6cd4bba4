// The settings store's write path: one write, and the writes of one completed level (each commit
// synced) beside the same transactions on a bare SQLite connection with and without the sync.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/base/log.h"
#include "platform/data/prefs.h"

namespace fs = std::filesystem;

namespace {

// A fresh data directory for one benchmark, removed afterwards.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name)
      : path_(fs::temp_directory_path() / ("rulo_prefs_bench_" + std::to_string(::getpid()) + "_" + name)) {
    // Process ids come round again, so a folder left by an earlier run under the same name is
    // cleared first; a missing one is no error.
    fs::remove_all(path_);
  }
  ~ScratchDir() { fs::remove_all(path_); }
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

void BM_SetIntFileStore(benchmark::State& state) {
  ScratchDir dir("file");
  // Declared after dir, so the store is destroyed first and its directory is removed only then.
  auto prefs = rulo::Prefs::Open(dir.str());
  // SkipWithError does not return, but it makes the timed loop below run zero times.
  if (!prefs->IsPersistent()) state.SkipWithError("no file store");
  int money = 0;
  for (auto _ : state) prefs->SetInt("TotalMoney", ++money);
}
BENCHMARK(BM_SetIntFileStore)->Unit(benchmark::kMicrosecond);

void BM_SetIntInMemory(benchmark::State& state) {
  auto prefs = rulo::Prefs::InMemory();
  int money = 0;
  for (auto _ : state) prefs->SetInt("TotalMoney", ++money);
}
BENCHMARK(BM_SetIntInMemory)->Unit(benchmark::kMicrosecond);

void BM_GetIntFileStore(benchmark::State& state) {
  ScratchDir dir("read");
  auto prefs = rulo::Prefs::Open(dir.str());
  // Written before the timing, so that the reads look up a key that has been set.
  prefs->SetInt("TotalMoney", 5);
  for (auto _ : state) benchmark::DoNotOptimize(prefs->GetInt("TotalMoney"));
}
BENCHMARK(BM_GetIntFileStore)->Unit(benchmark::kMicrosecond);

// What one level stores: three debug money presses, the completion's two numbers in one write, the
// claim's total at once and the count-up's last step.
void BM_LevelOfWritesStore(benchmark::State& state) {
  ScratchDir dir("level");
  auto prefs = rulo::Prefs::Open(dir.str());
  if (!prefs->IsPersistent()) state.SkipWithError("no file store");
  int level = 0, money = 0;
  for (auto _ : state) {
    for (int press = 0; press < 3; ++press) prefs->SetInt("TotalMoney", money += 100, rulo::Merge::Add);
    ++level;
    prefs->SetInts({{"LevelNumber", level}, {"LevelNumberFake", level}}, rulo::Merge::KeepHigher);
    prefs->SetInt("TotalMoney", money += 900, rulo::Merge::Add);
    prefs->SetInt("TotalMoney", money, rulo::Merge::Add);
  }
  state.counters["commits"] = 6;
}
BENCHMARK(BM_LevelOfWritesStore)->Unit(benchmark::kMillisecond);

// The same six transactions (read, then write) on a bare connection: arg 1 syncs each commit
// (synchronous FULL), arg 0 only at checkpoints (NORMAL, the store's mode before).
void BM_LevelOfWritesBareSqlite(benchmark::State& state) {
  ScratchDir dir(state.range(0) ? "full" : "normal");
  fs::create_directories(dir.str());
  sqlite3* db = nullptr;
  sqlite3_open((dir.str() + "/settings.db").c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, state.range(0) ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)", nullptr, nullptr, nullptr);
  sqlite3_stmt *select = nullptr, *upsert = nullptr;
  sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &select, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                     -1, &upsert, nullptr);
  auto write = [&](std::initializer_list<std::pair<const char*, int>> values) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto& [key, value] : values) {
      sqlite3_bind_text(select, 1, key, -1, SQLITE_STATIC);
      sqlite3_step(select);
      sqlite3_reset(select);
      sqlite3_bind_text(upsert, 1, key, -1, SQLITE_STATIC);
      sqlite3_bind_int(upsert, 2, value);
      sqlite3_step(upsert);
      sqlite3_reset(upsert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  };
  int level = 0, money = 0;
  for (auto _ : state) {
    for (int press = 0; press < 3; ++press) write({{"TotalMoney", money += 100}});
    ++level;
    write({{"LevelNumber", level}, {"LevelNumberFake", level}});
    write({{"TotalMoney", money += 900}});
    write({{"TotalMoney", money}});
  }
  sqlite3_finalize(select);
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
BENCHMARK(BM_LevelOfWritesBareSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
