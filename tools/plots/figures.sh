#!/usr/bin/env bash
# Reduces the runs that plot.sh made under OUT to one figure a line in OUT/figures.txt:
#   TREE KEY VALUE [AIM]
# TREE is before or after; each profile figure is the median over the rounds of that round's figure.
#   tools/plots/figures.sh OUT
set -euo pipefail
source "$(dirname "$0")/stats.sh"
out=$1

# round_quantiles ROUND NAME MEASURE -> "count median p99 max" of that round's run
round_quantiles() {
  local values
  values=$(run_values "$@")
  [ -n "$values" ] && quantiles <<<"$values"
  true
}

# over_rounds TREE NAME MEASURE FIELD: the median over the rounds of one field of round_quantiles' line (2 median, 3 p99, 4 max).
over_rounds() {
  local tree=$1 name=$2 measure=$3 field=$4 round
  for round in "$out/$tree"/round_*; do round_quantiles "$round" "$name" "$measure" | awk -v f="$field" '$f != "-" { print $f }'; done | median
}

rss_mb() {
  local tree=$1 name=$2 round
  for round in "$out/$tree"/round_*; do [ -s "$round/$name.rss" ] && tail -1 "$round/$name.rss" || true; done |
    awk '/^[0-9]+$/ { print $1 / 1024 }' | median
}

figures_of() {
  local tree=$1 name key level csv column
  for name in window_level window_reveal; do
    echo "$tree ${name}_median $(over_rounds "$tree" "$name" frame 2) 8"
    echo "$tree ${name}_p99 $(over_rounds "$tree" "$name" frame 3) 16.7"
    echo "$tree ${name}_max $(over_rounds "$tree" "$name" frame 4)"
    echo "$tree ${name}_rss_mb $(rss_mb "$tree" "$name")"
  done
  echo "$tree autoplay20_p99 $(over_rounds "$tree" levels20 logic_ms 3) 1"
  echo "$tree autoplay20_max $(over_rounds "$tree" levels20 logic_ms 4) 8"
  echo "$tree autoplay20_complete $(grep -c ': complete after ' "$out/$tree/round_1/levels20.log" || true)"
  for key in level1 levels10 levels20; do echo "$tree rss_${key}_mb $(rss_mb "$tree" "$key")"; done
  # Each level's own run, by its number.
  for csv in "$out/$tree"/round_1/levels/level_*.csv; do
    [ -e "$csv" ] || continue
    level=$(basename "$csv" .csv)
    echo "$tree ${level}_p99 $(over_rounds "$tree" "levels/$level" logic_ms 3) 1"
    echo "$tree ${level}_max $(over_rounds "$tree" "levels/$level" logic_ms 4) 8"
  done
  # The renderer's counts per frame over the scripted level (counts, so every round gives the same).
  csv="$out/$tree/round_1/window_level.csv"
  if [ -s "$csv" ]; then
    for column in $(profile_columns "$csv") bytes; do
      read -r _ median _ max < <(profile_values "$csv" "$column" | quantiles)
      echo "$tree render_${column} $median $max"
    done
  fi
  # The benchmarks' "ratio NAME VALUE aim AIM" and "time NAME MS aim MS" lines.
  cat "$out/$tree"/bench_*.txt 2>/dev/null | awk -v tree="$tree" '/^(ratio|time) [^ ]+ [0-9.]+ aim [0-9.]+/ { print tree, $1 "_" $2, $3, $5 }'
  # Their instruction counts: "count NAME VALUE [aim AIM]" (tools/plots/counts.sh).
  cat "$out/$tree"/bench_counts.txt 2>/dev/null | awk -v tree="$tree" '/^count [^ ]+ [0-9.e+]+/ { print tree, "count_" $2, $3, ($4 == "aim" ? $5 : "") }'
}

# The browser's figures, where a web run wrote them in the same form (any "KIND NAME VALUE aim AIM" line).
web_figures() {
  local file=${RULO_WEB_FIGURES:-build/web/figures.txt}
  [ -s "$file" ] || return 0
  awk '/^[a-z]+ [^ ]+ [0-9.]+ aim [0-9.]+/ { print "after web_" $1 "_" $2, $3, $5 }' "$file"
}

{
  for tree in before after; do [ -d "$out/$tree/round_1" ] && figures_of "$tree"; done
  web_figures
} >"$out/figures.txt"
