#!/usr/bin/env bash
# Builds the benchmarks (Release) beside their peers and runs them: tools/bench.sh [NAME [ARGS...]].
# NAME is a file under bench/ without "_bench.cpp" (physics, slicing, ...); without it every benchmark runs.
# ARGS go to the benchmark (e.g. --benchmark_filter=Drape). RULO_BENCH_CPU=N pins the run to one core.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup/deps.sh --bench
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRULO_TESTS=OFF -DRULO_BENCH_PEERS=ON >/dev/null

if [ $# -gt 0 ]; then
  names=("${1%_bench}")
  shift
  [ -n "$(find bench -name "${names[0]}_bench.cpp")" ] || { echo "no benchmark ${names[0]}_bench.cpp in bench/" >&2; exit 2; }
else
  names=()
  # The benchmarks sit in the folders of the modules they measure.
  for f in $(find bench -name '*_bench.cpp' | sort); do n=$(basename "$f" .cpp); names+=("${n%_bench}"); done
fi

targets=()
for n in "${names[@]}"; do targets+=("${n}_bench"); done
cmake --build "$build" -j "${RULO_JOBS:-6}" --target "${targets[@]}"

runner=()
if [ -n "${RULO_BENCH_CPU:-}" ]; then
  runner=(taskset -c "$RULO_BENCH_CPU")
  # Address-space randomisation off as well, where the kernel lets us.
  setarch -R true 2>/dev/null && runner=(setarch -R "${runner[@]}")
fi
for n in "${names[@]}"; do
  echo "== ${n}_bench"
  "${runner[@]}" "$build/bench/${n}_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
done
