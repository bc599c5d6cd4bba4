// Building a template of 200 objects (a parent of rolls, each with a mesh, a renderer and a sprite).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

namespace {

namespace fs = std::filesystem;

// 1 root, 9 rows of 22 objects with children refs into their own row: 200 objects.
std::string MakeTemplate() {
  // Each row is itself an object with 22 items below it, so the tree holds 1 + 9 + 9 * 22 = 208
  // objects.
  nlohmann::json rows = nlohmann::json::array();
  for (int r = 0; r < 9; ++r) {
    nlohmann::json children = nlohmann::json::array();
    for (int i = 0; i < 22; ++i) {
      // Braced pairs that start with a string become JSON objects, other lists become arrays: item
      // 3 of row 2 gets the position [1.5, 1.0, 0]. The empty material list is spelled
      // json::array(), because empty braces would not give an array.
      children.push_back({{"name", "Item_" + std::to_string(i)},
                          {"transform", {{"position", {i * 0.5, r * 0.5, 0}}, {"rotation", {0, 0, 90}}}},
                          {"components",
                           {{{"type", "MeshFilter"}, {"mesh", "quad"}},
                            {{"type", "MeshRenderer"}, {"materials", nlohmann::json::array()}},
                            {{"type", "SpriteRenderer"}, {"color", "#ff8000"}, {"sortingOrder", i}}}}});
    }
    rows.push_back({{"name", "Row_" + std::to_string(r)}, {"children", children}});
  }
  nlohmann::json root = {{"name", "Board"}, {"layer", 8}, {"children", rows}};
  return root.dump();
}

void BM_InstantiateTemplate200(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("rulo_template_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder / "templates");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // LoadTemplate reads the file.
  std::ofstream(folder / "templates" / "board.json") << MakeTemplate();

  rulo::Engine engine;
  rulo::Content& content = engine.Service<rulo::Content>();
  content.SetRoot(folder.string());
  // Loaded once ahead of the loop, which leaves only Instantiate in the measured time.
  const auto board = content.LoadTemplate("templates/board.json");
  for (auto _ : state) {
    rulo::GameObject* built = rulo::Instantiate(engine, *board);
    benchmark::DoNotOptimize(built);
    // The clean-up stays out of the time; without it each round would leave one more board in the
    // engine.
    state.PauseTiming();
    engine.Destroy(built);
    engine.Step(1.0f / 60.0f);
    state.ResumeTiming();
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_InstantiateTemplate200)->Unit(benchmark::kMicrosecond);

void BM_ReadAndCheckTemplate200(benchmark::State& state) {
  // The name differs from the other benchmark's folder, so neither can remove files the other
  // still needs.
  const fs::path folder = fs::temp_directory_path() / ("rulo_template_bench_read_" + std::to_string(::getpid()));
  fs::create_directories(folder / "templates");
  std::ofstream(folder / "templates" / "board.json") << MakeTemplate();
  rulo::Engine engine;
  rulo::Content& content = engine.Service<rulo::Content>();
  for (auto _ : state) {
    content.SetRoot(folder.string());  // forgets the cache, so each round reads the file again
    benchmark::DoNotOptimize(content.LoadTemplate("templates/board.json"));
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_ReadAndCheckTemplate200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
