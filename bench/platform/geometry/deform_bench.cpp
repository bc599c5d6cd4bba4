// Deformation of one animating roll per frame: a strip of 200 bands (800 triangles) whose
// reference node moves every frame, as during an opening, a closing or a drag.
#include <benchmark/benchmark.h>

#include "platform/geometry/deform.h"
#include "platform/base/engine.h"

namespace {

constexpr float kLength = 10;
constexpr float kFrame = 1.0f / 60;

struct Roll {
  rulo::Engine engine;
  rulo::BendModifier* bend = nullptr;
  rulo::CurveDeformModifier* curve = nullptr;
  rulo::DeformHost* host = nullptr;

  explicit Roll(bool draped) {
    rulo::GameObject* roll = engine.CreateObject("Rulo");
    roll->AddComponent<rulo::MeshFilter>()->mesh = rulo::MakeStripMesh(2, kLength, 0.1f, 200);
    bend = roll->AddComponent<rulo::BendModifier>();
    curve = roll->AddComponent<rulo::CurveDeformModifier>();
    host = roll->AddComponent<rulo::DeformHost>();
    if (draped) {
      // A drape the shape the roll's own curve has: 25 samples, linear between, flat outside.
      rulo::Curve drape;
      for (int i = 0; i < 25; ++i) drape.AddKey({0.04f * static_cast<float>(i), (i % 5) * 0.05f, 0, 0});
      curve->SetCurve(drape);
    }
    bend->alwaysChanging = true;
    engine.Step(kFrame);
    engine.Step(kFrame);
  }
};

// One frame: move the reference node, then the engine's frame (the host deforms in after-update).
void AnimatedFrames(benchmark::State& state, bool draped) {
  Roll roll(draped);
  int frame = 0;
  for (auto _ : state) {
    const float rolled = static_cast<float>(frame++ % 60) / 60;
    const float reference = kLength / 2 - rolled * kLength;
    roll.bend->SetOffset({-reference, -0.18f, 0});
    roll.engine.Step(kFrame);
  }
  benchmark::DoNotOptimize(roll.host->WorkingMesh()->vertices.data());
  state.counters["triangles"] = static_cast<double>(roll.host->WorkingMesh()->TriangleCount());
}

void BM_DeformAnimatingRoll(benchmark::State& state) { AnimatedFrames(state, false); }
void BM_DeformAnimatingRollDraped(benchmark::State& state) { AnimatedFrames(state, true); }

// A frame in which nothing changed: the host only compares modifier versions.
void BM_DeformIdleRoll(benchmark::State& state) {
  Roll roll(true);
  roll.bend->alwaysChanging = false;
  roll.engine.Step(kFrame);
  const auto deformed = roll.host->DeformCount();
  for (auto _ : state) roll.engine.Step(kFrame);
  if (roll.host->DeformCount() != deformed) state.SkipWithError("an unchanged roll was deformed again");
}

// The engine's frame alone, to read the deformation's share off the figures above.
void BM_EmptyFrame(benchmark::State& state) {
  rulo::Engine engine;
  for (auto _ : state) engine.Step(kFrame);
}

BENCHMARK(BM_DeformAnimatingRoll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeformAnimatingRollDraped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeformIdleRoll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
