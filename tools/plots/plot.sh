#!/usr/bin/env bash
# One run of every performance figure, and its plots: the 2-core software-GL window over the scripted level
# and over a reveal, the headless logic (the 20-level autoplay and each level's own run), peak memory, the
# renderer's counts and the benchmarks beside their peers; before and after when a second tree is given.
#   tools/plots/plot.sh [--before TREE] [OUT_DIR]
# TREE is another checkout with its Release build with peers in TREE/build/bench (rulo, profile_levels,
# bench/*_bench), e.g. the main branch before a change. OUT_DIR (default build/plots) keeps every run and
# figures.txt; aims.md there is the table of aims beside their measures. The plots go to docs/images.
# RULO_PLOT_ROUNDS (default 3) profile rounds, before and after alternating; RULO_BENCH_CPU (default 2) the
# core of the headless runs and the benchmarks. Installs what it needs (tools/setup/deps.sh --plots --bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
here=tools/plots
before=""
if [ "${1:-}" = --before ]; then
  [ $# -ge 2 ] || { echo "usage: tools/plots/plot.sh [--before TREE] [OUT_DIR]" >&2; exit 2; }
  before=$(cd "$2" && pwd)
  shift 2
fi
out=${1:-build/plots}
rounds=${RULO_PLOT_ROUNDS:-3}
export PLOT_CPU=${RULO_BENCH_CPU:-2}
export PLOT_SCRIPTS=$PWD/tests/fixtures/scripts
benches=(physics slicing roll_build)
started=$(date +%s)

tools/setup/deps.sh --plots --bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRULO_TESTS=OFF -DRULO_BENCH_PEERS=ON >/dev/null
targets=(rulo profile_levels)
for name in "${benches[@]}"; do targets+=("${name}_bench"); done
cmake --build build/bench -j "${RULO_JOBS:-6}" --target "${targets[@]}"
if [ -n "$before" ]; then
  for binary in rulo profile_levels; do
    [ -x "$before/build/bench/$binary" ] || { echo "$before/build/bench/$binary is missing: build TREE with tools/bench.sh first" >&2; exit 2; }
  done
fi

source "$here/runs.sh"
rm -rf "$out/before" "$out/after" "$out/plot_data"
trees=(after)
[ -n "$before" ] && trees=(before after)
for tree in "${trees[@]}"; do
  mkdir -p "$out/$tree"
  root=$PWD
  [ "$tree" = before ] && root=$before
  git -C "$root" describe --always --dirty >"$out/$tree/commit" 2>/dev/null || echo "?" >"$out/$tree/commit"
done
echo "$rounds" >"$out/rounds"
date -u '+%Y-%m-%d %H:%M UTC' >"$out/started"
tree_root() { [ "$1" = before ] && echo "$before" || echo "$PWD"; }

# Alternating which tree goes first, so that a change in the machine's load falls on both.
for round in $(seq "$rounds"); do
  order=("${trees[@]}")
  [ $((round % 2)) = 0 ] && [ ${#trees[@]} = 2 ] && order=(after before)
  for tree in "${order[@]}"; do
    echo "== round $round of $rounds: $tree"
    run_round "$(tree_root "$tree")" "$out/$tree/round_$round"
  done
done
for name in "${benches[@]}"; do
  for tree in "${trees[@]}"; do
    echo "== ${name}_bench: $tree"
    run_bench "$(tree_root "$tree")" "$name" "$out/$tree/bench_$name.txt"
    grep -E '^(ratio|time) ' "$out/$tree/bench_$name.txt" || true
  done
done
# Instruction counts beside the timings: callgrind's figures do not move with the load.
for tree in "${trees[@]}"; do
  echo "== instruction counts: $tree"
  "$here/counts.sh" "$(tree_root "$tree")" "$out/$tree/bench_counts.txt"
done
# The overdraw heat maps of this tree, where the game draws them: mid-level and 1.75 s into the reveal.
run_overdraw "$PWD" "$PLOT_SCRIPTS/level02_taps.script" 5 docs/images/overdraw_run_level.png "$out/after/overdraw_level.log"
run_overdraw "$PWD" "$PLOT_SCRIPTS/level01_reveal.script" 3.8 docs/images/overdraw_run_reveal.png "$out/after/overdraw_reveal.log"

"$here/figures.sh" "$out"
"$here/draw.sh" "$out" docs/images
"$here/aims.sh" "$out" docs/images
cat "$out/aims.md"
echo "wrote $out/aims.md and docs/images/{frame_times,render_stats,bench_ratios,level_profiles}.png in $(( $(date +%s) - started )) s"
