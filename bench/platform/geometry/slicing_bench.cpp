// A roll's build: 200 cuts across one strip, exactly as the roll makes them (segments 20 units
// long at g = -10, -9.9, ... in single-precision steps), the extrusion of the pieces and their
// merge into one mesh. Side by side, the same bands cut out of the strip's outline by the
// benchmark peer (integer polygon clipping, one intersection per band) and by our polygon cut
// alone, without scene objects. The argument is the strip's length in units (width 1.5): 8 gives
// 80 bands, 20 gives the 200 that a strip as tall as the cut range gets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench_ratios.h"
#include "platform/geometry/mesh_combine.h"
#include "platform/geometry/polygon.h"
#include "platform/geometry/slicing.h"

#ifdef RULO_HAVE_CLIPPER
#include <clipper.hpp>
#endif

namespace rulo {
namespace {

constexpr float kWidth = 1.5f;
constexpr float kPpu = 100;

std::vector<float> CutOffsets() {
  std::vector<float> offsets;
  for (float g = -10; g < 10; g += 0.1f) offsets.push_back(g);
  return offsets;
}

std::shared_ptr<Texture> StripTexture(float length) {
  auto texture = std::make_shared<Texture>();
  texture->width = static_cast<int>(kWidth * kPpu);
  texture->height = static_cast<int>(length * kPpu);
  texture->rgba.assign(static_cast<std::size_t>(texture->width) * static_cast<std::size_t>(texture->height) * 4, 255);
  return texture;
}

GameObject* Roll(Engine& engine, const std::shared_ptr<Texture>& texture) {
  GameObject* roll = engine.CreateObject("Rulo");
  GameObject* picture = engine.CreateObject("Picture", roll);
  auto* renderer = picture->AddComponent<SpriteRenderer>();
  renderer->sprite.texture = texture;
  renderer->sprite.pixelsPerUnit = kPpu;
  picture->AddComponent<SliceableSprite>();
  return roll;
}

// As the roll cuts: all 200 in one sweep.
void Cut(GameObject& roll, const std::vector<float>& offsets) {
  std::vector<CutSegment> cuts;
  for (float g : offsets) cuts.push_back({{-10, g}, {10, g}});
  Slicing::SliceChildrenOf(roll, cuts);
}

void CutOneByOne(GameObject& roll, const std::vector<float>& offsets) {
  for (float g : offsets) Slicing::SliceChildrenOf(roll, {-10, g}, {10, g});
}

std::vector<SliceableSprite*> Pieces(GameObject& roll) {
  std::vector<SliceableSprite*> pieces;
  for (GameObject* child : roll.Children())
    if (auto* s = child->GetComponent<SliceableSprite>(); s && !s->Consumed()) pieces.push_back(s);
  return pieces;
}

void Clear(Engine& engine, GameObject* roll) {
  engine.Destroy(roll);
  engine.Step(1 / 60.0f);
}

template <void (*CutWith)(GameObject&, const std::vector<float>&)>
void RollCuts(benchmark::State& state) {
  Engine engine;
  const auto texture = StripTexture(static_cast<float>(state.range(0)));
  const auto offsets = CutOffsets();
  std::size_t pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* roll = Roll(engine, texture);
    state.ResumeTiming();
    CutWith(*roll, offsets);
    state.PauseTiming();
    pieces = Pieces(*roll).size();
    Clear(engine, roll);
    state.ResumeTiming();
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}

// The 200 cuts of a roll on scene objects, as the roll makes them (one sweep) and one call a cut.
void BM_RollCuts(benchmark::State& state) { RollCuts<Cut>(state); }
BENCHMARK(BM_RollCuts)->Arg(8)->Arg(20)->Unit(benchmark::kMicrosecond);
void BM_RollCutsOneByOne(benchmark::State& state) { RollCuts<CutOneByOne>(state); }
BENCHMARK(BM_RollCutsOneByOne)->Arg(8)->Arg(20)->Unit(benchmark::kMicrosecond);

// The geometry of the same cuts: every band ring cut by every segment, as the roll's children are.
void BM_OutlineCuts(benchmark::State& state) {
  const float length = static_cast<float>(state.range(0));
  const polygon::Ring strip = {{-kWidth / 2, -length / 2}, {kWidth / 2, -length / 2}, {kWidth / 2, length / 2}, {-kWidth / 2, length / 2}};
  const auto offsets = CutOffsets();
  std::size_t count = 0;
  for (auto _ : state) {
    std::vector<polygon::Ring> rings{strip};
    for (float g : offsets) {
      std::vector<polygon::Ring> next;
      next.reserve(rings.size() + 2);
      for (polygon::Ring& ring : rings) {
        std::vector<polygon::Ring> pieces = polygon::CutAlongSegment(ring, {-10, g}, {10, g});
        if (pieces.empty()) {
          next.push_back(std::move(ring));
        } else {
          for (auto& p : pieces) next.push_back(std::move(p));
        }
      }
      rings = std::move(next);
    }
    count = rings.size();
    benchmark::DoNotOptimize(rings.data());
  }
  state.counters["pieces"] = static_cast<double>(count);
}
BENCHMARK(BM_OutlineCuts)->Arg(8)->Arg(20)->Unit(benchmark::kMicrosecond);

#ifdef RULO_HAVE_CLIPPER
// The same bands cut out by the peer: the outline intersected with each band between cuts.
void BM_ClipperBands(benchmark::State& state) {
  using namespace ClipperLib;
  constexpr double kScale = 1e5;  // integer units per world unit
  auto at = [&](float x, float y) { return IntPoint(std::llround(x * kScale), std::llround(y * kScale)); };
  const float length = static_cast<float>(state.range(0));
  const Path strip = {at(-kWidth / 2, -length / 2), at(kWidth / 2, -length / 2), at(kWidth / 2, length / 2),
                      at(-kWidth / 2, length / 2)};
  std::vector<float> edges = CutOffsets();
  edges.insert(edges.begin(), -1000);
  edges.push_back(1000);
  std::size_t count = 0;
  for (auto _ : state) {
    count = 0;
    Clipper clipper;
    for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
      const Path band = {at(-10, edges[k]), at(10, edges[k]), at(10, edges[k + 1]), at(-10, edges[k + 1])};
      clipper.Clear();
      clipper.AddPath(strip, ptSubject, true);
      clipper.AddPath(band, ptClip, true);
      Paths solution;
      clipper.Execute(ctIntersection, solution, pftNonZero, pftNonZero);
      count += solution.size();
      benchmark::DoNotOptimize(solution.data());
    }
  }
  state.counters["pieces"] = static_cast<double>(count);
}
BENCHMARK(BM_ClipperBands)->Arg(8)->Arg(20)->Unit(benchmark::kMicrosecond);
#endif

void BM_ConvertPieces(benchmark::State& state) {
  Engine engine;
  const auto texture = StripTexture(static_cast<float>(state.range(0)));
  const auto offsets = CutOffsets();
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* roll = Roll(engine, texture);
    Cut(*roll, offsets);
    const auto pieces = Pieces(*roll);
    state.ResumeTiming();
    for (SliceableSprite* piece : pieces) Slicing::ConvertToMesh(*piece, 0.1f);
    state.PauseTiming();
    Clear(engine, roll);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConvertPieces)->Arg(8)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_CombinePieces(benchmark::State& state) {
  Engine engine;
  const auto texture = StripTexture(static_cast<float>(state.range(0)));
  GameObject* roll = Roll(engine, texture);
  Cut(*roll, CutOffsets());
  std::vector<GameObject*> objects;
  for (SliceableSprite* piece : Pieces(*roll)) {
    Slicing::ConvertToMesh(*piece, 0.1f);
    objects.push_back(&piece->Object());
  }
  auto* combine = roll->AddComponent<MeshCombine>();
  std::size_t triangles = 0;
  for (auto _ : state) triangles = combine->CombineList(objects)->TriangleCount();
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_CombinePieces)->Arg(8)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rulo

int main(int argc, char** argv) {
  return rulo::bench::RunWithRatios(argc, argv,
                                    {{"roll_cuts_200", "BM_RollCuts/20", "BM_ClipperBands/20", 0.5},
                                     {"roll_cuts_80", "BM_RollCuts/8", "BM_ClipperBands/8", 1},
                                     {"roll_cuts_200_one_by_one", "BM_RollCutsOneByOne/20", "BM_ClipperBands/20", 1}});
}
