// A scene of many root objects: building it, switching away from it (every root destroyed in order) and the
// engine's end. Each step must stay linear in the number of roots.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/data/scene_data.h"

namespace {

std::vector<rulo::ObjectNode> Roots(int count) {
  std::vector<rulo::ObjectNode> roots(static_cast<std::size_t>(count));
  for (auto& root : roots) root.name = "Object";
  return roots;
}

// Build, scene switch, engine end: one boot of the scene and the run's exit.
void BM_BuildSwitchAndEnd(benchmark::State& state) {
  const auto roots = Roots(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto engine = std::make_unique<rulo::Engine>();
    rulo::BuildRoots(*engine, roots);
    engine->DestroyNonPersistentNow();  // the switch to the next scene
    rulo::BuildRoots(*engine, roots);
    engine.reset();                     // the run's end
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildSwitchAndEnd)
    ->Arg(80000)
    ->Arg(160000)
    ->Arg(320000)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
