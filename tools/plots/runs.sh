# shellcheck shell=bash
# The profile runs of one tree (a checkout with a built build/bench), sourced by plot.sh. Each run leaves
# NAME.csv (its frame profile), NAME.log (what it printed) and NAME.rss (peak resident set, KB) in DIR.
# PLOT_CPU is the core the headless runs are pinned to; the window gets cores 0 and 1, as in docs/performance.md.

# The window: 540x960 on two cores of Mesa's software renderer, driven by a script of taps.
#   run_window TREE SCRIPT FRAMES DIR NAME
run_window() {
  local data
  data=$(mktemp -d)
  taskset -c 0,1 xvfb-run -a -s "-screen 0 540x960x24" \
    /usr/bin/time -f %M -o "$4/$5.rss" "$1/build/bench/rulo" --window 540x960 --script "$2" --frames "$3" \
    --profile "$4/$5.csv" --data-dir "$data" --trace >"$4/$5.log" 2>&1 || echo "exit status $?" >>"$4/$5.log"
  rm -rf "$data"
}

# Headless autoplay from a fresh data dir: run_headless TREE DIR NAME ARGS...
run_headless() {
  local tree=$1 dir=$2 name=$3 data
  shift 3
  data=$(mktemp -d)
  taskset -c "$PLOT_CPU" /usr/bin/time -f %M -o "$dir/$name.rss" "$tree/build/bench/rulo" --headless --data-dir "$data" \
    --profile "$dir/$name.csv" "$@" >"$dir/$name.log" 2>&1 || echo "exit status $?" >>"$dir/$name.log"
  rm -rf "$data"
}

# Each level's own autoplay run (tools/profile_levels): DIR/levels/level_N.csv and DIR/levels.log.
run_levels() {
  taskset -c "$PLOT_CPU" "$1/build/bench/profile_levels" "$2/levels" >"$2/levels.log" 2>&1 ||
    echo "exit status $?" >>"$2/levels.log"
  rm -rf "$2/levels/content" "$2"/levels/data_*
}

# One round of every profile of a tree into DIR.
run_round() {
  local tree=$1 dir=$2
  mkdir -p "$dir"
  run_window "$tree" "$PLOT_SCRIPTS/level02_taps.script" 600 "$dir" window_level
  run_window "$tree" "$PLOT_SCRIPTS/level01_reveal.script" 330 "$dir" window_reveal
  run_headless "$tree" "$dir" level1 --autoplay
  run_headless "$tree" "$dir" levels10 --autoplay --levels 10
  run_headless "$tree" "$dir" levels20 --autoplay --levels 20
  run_levels "$tree" "$dir"
}

# The benchmarks with peers that print "ratio" and "time" lines: run_bench TREE NAME OUT
run_bench() {
  local binary="$1/build/bench/bench/$2_bench"
  [ -x "$binary" ] || { echo "no $binary" >"$3"; return 0; }
  taskset -c "$PLOT_CPU" "$binary" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true >"$3" 2>&1 ||
    echo "exit status $?" >>"$3"
}

# The overdraw heat maps, where the game can draw them (--overdraw FILE --at SECONDS in a window); LOG keeps
# what the run printed, its summary of the layers drawn among it.
#   run_overdraw TREE SCRIPT SECONDS PNG LOG
run_overdraw() {
  "$1/build/bench/rulo" --help 2>&1 | grep -q -- '--overdraw' || return 0
  local data
  data=$(mktemp -d)
  timeout 300 xvfb-run -a -s "-screen 0 540x960x24" "$1/build/bench/rulo" --window 540x960 --script "$2" \
    --frames 900 --data-dir "$data" --overdraw "$4" --at "$3" >"$5" 2>&1 || echo "exit status $?" >>"$5"
  rm -rf "$data"
}
