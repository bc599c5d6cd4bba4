// The rolls' build and their per-frame cost: one roll's build (200 cuts, extrusion, merge, collider),
// each level's whole build (BM_BuildLevel/1 the first, /3 the largest: every roll and the picture,
// all frames together), and one animating roll per frame.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/fixtures/rolls/roll_fixture.h"
#include "bench_ratios.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

namespace {

using namespace rulo;

constexpr float kFrame = 1.0f / 60.0f;

// Until the roll's collider holds the deformed mesh, that is until the build and its refresh are done.
void StepUntilBuilt(Engine& engine, const std::vector<Rulo*>& rolls) {
  for (int frame = 0; frame < 30; ++frame) {
    bool done = true;
    for (const Rulo* roll : rolls)
      done = done && roll->deformHost->HasWorkingMesh() && roll->MeshCollider->GetMesh() == roll->deformHost->WorkingMesh();
    if (done) return;
    engine.Step(kFrame);
  }
}

// The strip's picture is made once, as a level's picture is loaded once: making it pixel by pixel is
// the fixture's work, not the build's. The roll sits in a level object, as in a level: the build
// leaves its probe objects there, and they go with the roll, so every round finds the same scene
// (left at the scene's root they piled up, and the build's lookups by name walked them all).
void BM_BuildOneRoll(benchmark::State& state) {
  SetLogToStderr(false);
  Engine engine;
  const std::shared_ptr<Texture> picture = testing::StripTexture({2, 6});
  GameObject* level = engine.CreateObject("Level");
  for (auto _ : state) {
    Rulo* roll = testing::MakeRoll(engine, {.size = {2, 6}, .picture = picture}, level);
    StepUntilBuilt(engine, {roll});
    roll->MeshCollider->UpdateShape();
    state.PauseTiming();
    for (GameObject* built : level->Children()) engine.Destroy(built);
    engine.Step(kFrame);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildOneRoll)->Unit(benchmark::kMillisecond);

void BM_BuildLevel(benchmark::State& state) {
  SetLogToStderr(false);
  Engine engine;
  Content& content = engine.Service<Content>();
  content.SetRoot(RULO_DEFAULT_CONTENT_DIR);
  const std::string file = "levels/Level_0" + std::to_string(state.range(0)) + ".json";
  const std::shared_ptr<Template> level = content.LoadTemplate(file);
  for (auto _ : state) {
    GameObject* built = Instantiate(engine, *level);
    std::vector<Rulo*> rolls;
    for (GameObject* roll : built->FindChild("RuloCont")->Children()) rolls.push_back(roll->GetComponent<Rulo>());
    StepUntilBuilt(engine, rolls);
    for (Rulo* roll : rolls) roll->MeshCollider->UpdateShape();
    state.PauseTiming();
    engine.Destroy(built);
    engine.Step(kFrame);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildLevel)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

// An opening in progress: the reference node moves every frame, the host deforms, the collider follows.
void BM_AnimatingRollFrame(benchmark::State& state) {
  SetLogToStderr(false);
  Engine engine;
  Rulo* roll = testing::MakeRoll(engine, {.size = {2, 6}});
  StepUntilBuilt(engine, {roll});
  const float rolled = roll->BoundMin->LocalPosition().z;
  const float unrolled = roll->BoundMax->LocalPosition().z;
  float fraction = 0;
  for (auto _ : state) {
    fraction = fraction >= 1 ? 0 : fraction + 1.0f / 64;
    const float z = rolled + (unrolled - rolled) * fraction;
    roll->OffsetReferans->SetLocalPosition({0, 0, z});
    roll->bendModifier->SetOffset({-z, -0.18f, 0});
    engine.Step(kFrame);
    roll->RefreshBounds();
    benchmark::DoNotOptimize(roll->MeshCollider->UpdateShape());
  }
}
BENCHMARK(BM_AnimatingRollFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return rulo::bench::RunWithRatios(argc, argv, {},
                                    {{"one_roll_build", "BM_BuildOneRoll", 0.25},
                                     {"first_level_build", "BM_BuildLevel/1", 5},
                                     {"largest_level_build", "BM_BuildLevel/3", 5}});
}
