#!/usr/bin/env bash
# Instruction counts (callgrind) of the benchmarks whose timings swing with the machine's load, one figure a
# line: "count NAME VALUE [aim AIM]" (the roll build in millions a roll, the casts a ray).
#   tools/plots/counts.sh TREE OUT
# Each figure is a run of 11 repetitions less a run of 1, over 10: set-up and the benchmark library cancel.
set -euo pipefail
tree=$1
out=$2
bench=$tree/build/bench/bench
: >"$out"
command -v valgrind >/dev/null || { echo "no valgrind: no counts" >&2; exit 0; }

# collected BINARY FILTER REPETITIONS FUNCTION...: the instructions inside the functions
collected() {
  local binary=$1 filter=$2 repetitions=$3 toggles=() f
  shift 3
  for f in "$@"; do toggles+=("--toggle-collect=$f"); done
  valgrind --tool=callgrind "${toggles[@]}" --callgrind-out-file=/dev/null "$binary" --benchmark_filter="$filter" \
    --benchmark_min_time=0 --benchmark_repetitions="$repetitions" 2>&1 | awk '/Collected :/ { gsub(",", "", $4); print $4 }'
}

# count NAME BINARY FILTER DIVISOR AIM FUNCTION...: one repetition's instructions over DIVISOR
count() {
  local name=$1 binary=$2 filter=$3 divisor=$4 aim=$5 one many
  shift 5
  [ -x "$binary" ] || return 0
  one=$(collected "$binary" "$filter" 1 "$@")
  many=$(collected "$binary" "$filter" 11 "$@")
  awk -v n="$name" -v a="$one" -v b="$many" -v d="$divisor" -v aim="$aim" \
    'BEGIN { printf "count %s %.4g%s\n", n, (b - a) / 10 / d, aim != "" ? " aim " aim : "" }' >>"$out"
}

raycast='rulo::Physics::Raycast(rulo::Ray const&, rulo::RaycastHit&, float)'
# The build's frames and the collider's first build; each round also steps once to tear the roll down.
count one_roll_build_minstr "$bench/roll_build_bench" 'BM_BuildOneRoll$' 1e6 2.0 \
  'rulo::Engine::Step(float)' 'rulo::MeshCollider::UpdateShape()'
count drape_ray_instr "$bench/physics_bench" 'BM_Drape250_Ours$' 250 "" "$raycast"
count probe_ray_instr "$bench/physics_bench" 'BM_Probe75x10_Ours$' 75 "" "$raycast"
count moved_drape_ray_instr "$bench/physics_bench" 'BM_Drape250AmongTenMovedProbe_Ours$' 250 "" "$raycast"
count drape_ray_peer_instr "$bench/physics_bench" 'BM_Drape250_Embree$' 250 "" rtcIntersect1
count probe_ray_peer_instr "$bench/physics_bench" 'BM_Probe75x10_Embree$' 75 "" rtcIntersect1
cat "$out"
