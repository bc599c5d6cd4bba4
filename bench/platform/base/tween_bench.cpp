// One frame of the tween service with 10 000 running tweens, one per object, by kind.
#include <benchmark/benchmark.h>

#include <functional>

#include "platform/base/engine.h"
#include "platform/base/tween.h"

namespace rulo {
namespace {

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60.0f;

// Endless loops keep every tween running however many frames the benchmark takes.
void RunFrames(benchmark::State& state, const std::function<void(GameObject*, int)>& start) {
  Engine engine;
  for (int i = 0; i < kTweens; ++i) {
    GameObject* object = engine.CreateObject("tweened");
    if (start) start(object, i);
  }
  engine.Step(kFrame);  // the tweens join and take their first step
  for (auto _ : state) engine.Step(kFrame);
  // Seconds per tween per frame (shown with an SI prefix: "25n" is 25 ns).
  state.counters["per_tween"] =
      benchmark::Counter(kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FrameWithoutTweens(benchmark::State& state) { RunFrames(state, {}); }

void BM_LocalMove(benchmark::State& state) {
  RunFrames(state, [](GameObject* o, int i) {
    Tween::LocalMove(o, {static_cast<float>(i % 100), 1, 0}, 1).SetLoops(-1, LoopType::Yoyo);
  });
}

void BM_LocalRotateShortWay(benchmark::State& state) {
  RunFrames(state, [](GameObject* o, int) {
    Tween::LocalRotate(o, {90, 10, 0}, 1.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
  });
}

void BM_PunchScale(benchmark::State& state) {
  RunFrames(state, [](GameObject* o, int) { Tween::PunchScale(o, {0.05f, 0.05f, 0.05f}, 0.5f).SetLoops(-1); });
}

void BM_LocalJump(benchmark::State& state) {
  RunFrames(state, [](GameObject* o, int) { Tween::LocalJump(o, {4, 0, 0}, 1, 1, 0.5f).SetLoops(-1); });
}

void BM_FloatValueLinked(benchmark::State& state) {
  RunFrames(state, [](GameObject* o, int) {
    Tween::Value(0.0f, 1.0f, 0.75f, [o](float v) { o->SetLocalScale(Vec3(v)); })
        .SetEase(Ease::OutFlash)
        .SetLoops(-1)
        .LinkTo(o);
  });
}

BENCHMARK(BM_FrameWithoutTweens);
BENCHMARK(BM_LocalMove);
BENCHMARK(BM_LocalRotateShortWay);
BENCHMARK(BM_PunchScale);
BENCHMARK(BM_LocalJump);
BENCHMARK(BM_FloatValueLinked);

}  // namespace
}  // namespace rulo

BENCHMARK_MAIN();
