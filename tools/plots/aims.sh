#!/usr/bin/env bash
# Writes OUT/aims.md from OUT/figures.txt: every aim of the frame-budget issue beside its measure, before and
# after, with whether the after figure meets it; then each level's run, the render counts and the pictures.
#   tools/plots/aims.sh OUT [IMAGES_DIR]
set -euo pipefail
out=$1
images=${2:-docs/images}
figures="$out/figures.txt"

fig() { awk -v t="$1" -v k="$2" '$1 == t && $2 == k { print $3; exit }' "$figures"; }
aim_of() { awk -v k="$1" '$2 == k && $4 != "" { print $4; exit }' "$figures"; }
# Figures with a few significant places; "-" for none.
show() { [ -n "$1" ] && [ "$1" != - ] && printf '%.3g%s' "$1" "$2" || printf -- '-'; }
# met VALUE AIM: yes when the value is at most the aim.
met() { [ -n "$1" ] && [ "$1" != - ] && [ -n "$2" ] || { echo -; return; }; awk -v v="$1" -v a="$2" 'BEGIN { print (v <= a) ? "yes" : "no" }'; }

# row LABEL KEY [UNIT [AIM]]: the aim defaults to the one the figures carry.
row() {
  local label=$1 key=$2 unit=${3:-} aim=${4:-}
  [ -n "$aim" ] || aim=$(aim_of "$key")
  echo "| $label | $(show "$(fig before "$key")" "$unit") | $(show "$(fig after "$key")" "$unit") | $(met "$(fig after "$key")" "$aim") |"
}

# plain LABEL KEY UNIT: a measure without an aim.
plain() { echo "| $1 | $(show "$(fig before "$2")" "$3") | $(show "$(fig after "$2")" "$3") | |"; }

# The worst level's figure and how many levels meet the aim.
worst_level() {
  local tree=$1 suffix=$2
  awk -v t="$tree" -v s="_$suffix" '$1 == t && $2 ~ ("^level_[0-9]+" s "$") && $3 != "-" {
      n++; aim = $4; if ($3 <= $4) ok++; if ($3 > worst) { worst = $3; name = $2 } }
    END { if (n) { sub(/_[a-z0-9]+$/, "", name); sub(/level_/, "level ", name)
                   printf "%.3g ms (%s; %d of %d levels within %g ms)", worst, name, ok, n, aim } else print "-" }' "$figures"
}
worst_met() {
  awk -v s="_$1" '$1 == "after" && $2 ~ ("^level_[0-9]+" s "$") && $3 != "-" { n++; if ($3 > $4) bad++ }
    END { print n ? (bad ? "no" : "yes") : "-" }' "$figures"
}

# No growth over 20 levels: the peak after 20 levels within 5 % of the peak after 10.
growth_met() {
  local ten twenty
  ten=$(fig after rss_levels10_mb) twenty=$(fig after rss_levels20_mb)
  [ -n "$ten" ] && [ "$ten" != - ] && [ -n "$twenty" ] && [ "$twenty" != - ] || { echo -; return; }
  awk -v a="$ten" -v b="$twenty" 'BEGIN { print (b <= a * 1.05) ? "yes" : "no" }'
}

# count_row KEY: an instruction count, whole numbers but for the roll build's millions.
count_row() {
  local key=$1 name=${1#count_} aim label before after
  aim=$(aim_of "$key")
  label="\`$name\` (callgrind)"
  [ -n "$aim" ] && label="$label: at most $aim"
  before=$(fig before "$key") after=$(fig after "$key")
  echo "| $label | ${before:--} | ${after:--} | $([ -n "$aim" ] && met "$after" "$aim") |"
}

bench_rows() {
  awk '$1 == "after" && $2 ~ /^(ratio|time|count)_/ { print $2 }' "$figures" | while read -r key; do
    local name=${key#*_}
    case "$key" in
      ratio_*) row "\`$name\`: ours over the peer, at most $(aim_of "$key")x" "$key" x ;;
      time_*) row "\`$name\`: at most $(aim_of "$key") ms" "$key" " ms" ;;
      count_*) count_row "$key" ;;
    esac
  done
}

web_rows() {
  local keys
  keys=$(awk '$1 == "after" && $2 ~ /^web_/ { print $2 }' "$figures")
  if [ -z "$keys" ]; then
    echo "| the browser build in headless Chromium: the window's aims, the wasm heap | - | - | not measured: no figures file (RULO_WEB_FIGURES) |"
    return
  fi
  for key in $keys; do row "browser: \`${key#web_}\`, at most $(aim_of "$key")" "$key"; done
}

{
  echo "# Aims beside their measures"
  echo
  echo "One run of \`tools/plots/plot.sh\` started $(cat "$out/started" 2>/dev/null || echo '?'), $(cat "$out/rounds" 2>/dev/null || echo 1) rounds"
  echo "(window and headless profiles medians over the rounds, before and after alternating; benchmarks medians of 5"
  echo "repetitions). After: $(cat "$out/after/commit" 2>/dev/null || echo '?'); before: $(cat "$out/before/commit" 2>/dev/null || echo 'not run')."
  echo
  echo "| aim | before | after | met |"
  echo "|---|---|---|---|"
  row "window 540x960, 2 cores, software GL, scripted level: median frame at most 8 ms" window_level_median " ms"
  row "the same: p99 at most 16.7 ms" window_level_p99 " ms"
  plain "the same: slowest frame (no aim)" window_level_max " ms"
  row "window, the first level's reveal (3 s from GameComplete): median frame at most 8 ms" window_reveal_median " ms"
  row "the same: p99 at most 16.7 ms" window_reveal_p99 " ms"
  plain "the same: slowest frame (no aim)" window_reveal_max " ms"
  row "headless logic, the 20-level autoplay ($(fig after autoplay20_complete) levels completed): p99 at most 1 ms" autoplay20_p99 " ms"
  row "the same: slowest frame at most 8 ms" autoplay20_max " ms"
  echo "| headless logic, each level's own run: p99 at most 1 ms (worst level) | $(worst_level before p99) | $(worst_level after p99) | $(worst_met p99) |"
  echo "| the same: slowest frame at most 8 ms (worst level) | $(worst_level before max) | $(worst_level after max) | $(worst_met max) |"
  row "RSS at level 1, headless (peak of its autoplay): at most 60 MB" rss_level1_mb " MB" 60
  echo "| RSS after 20 levels, headless: no growth (peak within 5 % of the peak after 10 levels) | $(show "$(fig before rss_levels20_mb)" " MB") (10 levels: $(show "$(fig before rss_levels10_mb)" " MB")) | $(show "$(fig after rss_levels20_mb)" " MB") (10 levels: $(show "$(fig after rss_levels10_mb)" " MB")) | $(growth_met) |"
  plain "RSS in the window, scripted level (no aim: software GL's buffers are in it)" window_level_rss_mb " MB"
  plain "RSS in the window, the reveal (no aim)" window_reveal_rss_mb " MB"
  bench_rows
  web_rows
  echo
  echo "## Each level's own run (headless logic, tools/profile_levels)"
  echo
  echo "| level | p99 before | p99 after | slowest before | slowest after |"
  echo "|---|---|---|---|---|"
  awk '$1 == "after" && $2 ~ /^level_[0-9]+_p99$/ { sub(/_p99$/, "", $2); sub(/^level_/, "", $2); print $2 }' "$figures" | sort -n |
    while read -r n; do
      echo "| $n | $(show "$(fig before "level_${n}_p99")" " ms") | $(show "$(fig after "level_${n}_p99")" " ms") | $(show "$(fig before "level_${n}_max")" " ms") | $(show "$(fig after "level_${n}_max")" " ms") |"
    done
  echo
  echo "## Render counts per frame, scripted level (median / max)"
  echo
  echo "| count | before | after |"
  echo "|---|---|---|"
  awk '$1 == "after" && $2 ~ /^render_/ { print $2 }' "$figures" | while read -r key; do
    pair() { awk -v t="$1" -v k="$key" '$1 == t && $2 == k { printf "%s / %s", $3, $4; f = 1 } END { if (!f) printf "-" }' "$figures"; }
    name="\`${key#render_}\`"
    [ "$key" = render_bytes ] && name="all bytes uploaded"
    echo "| $name | $(pair before) | $(pair after) |"
  done
  echo
  echo "## Pictures"
  echo
  echo "(links as from docs/performance.md)"
  echo
  for image in frame_times render_stats bench_ratios level_profiles; do
    [ -e "$images/$image.png" ] && echo "![$image](images/$image.png)"
  done
  for image in "$images"/overdraw*.png; do [ -e "$image" ] && echo "![overdraw](images/$(basename "$image"))"; done
  # The game's own summary of each overdraw view this run drew.
  for log in "$out"/after/overdraw_*.log; do [ -e "$log" ] && sed -n 's/^\[info\] \(overdraw .*\)$/- \1/p' "$log"; done
  true
} >"$out/aims.md"
