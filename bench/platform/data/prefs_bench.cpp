// The settings store's write path: the money count-up writes the total once a frame.
#include <benchmark/benchmark.h>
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

}  // namespace

BENCHMARK_MAIN();
