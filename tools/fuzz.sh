#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang-14 in build/fuzz and runs each one, seeded from
# content/ and tests/fixtures/.
#   tools/fuzz.sh [--runs N] [target ...]     N executions per target (default 2000000)
# Targets: scene_reader_fuzz png_fuzz wav_fuzz font_fuzz script_fuzz store_fuzz (default: all, in parallel).
# Crashes land in build/fuzz/crashes/<target>/; each one found becomes a fixture test in tests/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=2000000
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -eq 0 ] && targets=(scene_reader_fuzz png_fuzz wav_fuzz font_fuzz script_fuzz store_fuzz)

tools/setup/deps.sh --fuzz
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DRULO_FUZZ=ON -DRULO_TESTS=OFF -DRULO_BENCH=OFF >/dev/null
cmake --build build/fuzz -j 6 --target "${targets[@]}"

# Seeds: every file of the kind the target reads, from the game's content, the test fixtures and fuzz/seeds
# (hostile shapes the content lacks, such as a template placing others hundreds of times).
seed() {
  local target=$1 pattern=$2 corpus=build/fuzz/corpus/$1
  mkdir -p "$corpus"
  find content tests/fixtures fuzz/seeds -type f -name "$pattern" -exec cp -n {} "$corpus"/ \; 2>/dev/null || true
}
seed scene_reader_fuzz '*.json'
seed png_fuzz '*.png'
seed wav_fuzz '*.wav'
seed font_fuzz '*.ttf'
seed font_fuzz '*.otf'
seed script_fuzz '*.script'
seed store_fuzz '*.db'

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/crashes/$t"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  max_len=65536
  [ "$t" = font_fuzz ] && max_len=1048576  # whole fonts: their tables sit far into the file
  (cd "build/fuzz/crashes/$t" &&
    "$root/build/fuzz/fuzz/$t" -runs="$runs" -max_len="$max_len" -rss_limit_mb=4096 -timeout=30 -print_final_stats=1 "${dict[@]}" \
      "$root/build/fuzz/corpus/$t" >"$root/build/fuzz/$t.log" 2>&1; echo "$t exit $?" >>"$root/build/fuzz/$t.log") &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for t in "${targets[@]}"; do
  echo "$t: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "build/fuzz/$t.log" | tail -1 || echo 'stopped early')"
  ls "build/fuzz/crashes/$t" | grep -E '^(crash|leak|timeout|oom)-' && status=1
done
exit $status
