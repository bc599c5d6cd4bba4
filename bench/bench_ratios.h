// Ratios of ours to a peer, computed in the same run from the CPU-time medians (repetitions) or the
// single measurement of each benchmark, and printed after the table as
//   ratio <name> <ours/peer> aim <aim>   (ours: <benchmark>, peer: <benchmark>)
// which tools/plots/plot.sh reads.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace rulo::bench {

class MedianRecorder : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, as the library's own reporter does by default.
  MedianRecorder() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      const double ns = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") medians_[name] = ns;
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) samples_[name].push_back(ns);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Nanoseconds of CPU time; negative when the benchmark did not run.
  double Median(const std::string& name) const {
    if (auto it = medians_.find(name); it != medians_.end()) return it->second;
    auto it = samples_.find(name);
    if (it == samples_.end() || it->second.empty()) return -1;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> samples_;
};

struct Ratio {
  const char* name;
  const char* ours;
  const char* peer;
  double aim;
};

inline void PrintRatios(const MedianRecorder& recorder, const std::vector<Ratio>& ratios) {
  for (const Ratio& r : ratios) {
    const double ours = recorder.Median(r.ours), peer = recorder.Median(r.peer);
    if (ours < 0 || peer <= 0) continue;
    std::printf("ratio %s %.3f aim %.2f   (ours: %s %.1f us, peer: %s %.1f us)\n", r.name, ours / peer, r.aim, r.ours,
                ours / 1e3, r.peer, peer / 1e3);
  }
  std::fflush(stdout);
}

// An absolute aim without a peer:  time <name> <ms> aim <ms>   (<benchmark>)
struct TimeAim {
  const char* name;
  const char* benchmark;
  double aimMs;
};

inline void PrintTimeAims(const MedianRecorder& recorder, const std::vector<TimeAim>& aims) {
  for (const TimeAim& a : aims) {
    const double ns = recorder.Median(a.benchmark);
    if (ns < 0) continue;
    std::printf("time %s %.3f aim %.2f   (%s, ms)\n", a.name, ns / 1e6, a.aimMs, a.benchmark);
  }
  std::fflush(stdout);
}

// main() of a benchmark file with ratios and aims: the table, then their lines.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios, const std::vector<TimeAim>& aims = {}) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianRecorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  PrintRatios(recorder, ratios);
  PrintTimeAims(recorder, aims);
  benchmark::Shutdown();
  return 0;
}

}  // namespace rulo::bench
