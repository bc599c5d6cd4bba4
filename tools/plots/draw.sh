#!/usr/bin/env bash
# Draws the plots of the runs under OUT (see plot.sh) into IMAGES_DIR with gnuplot:
#   frame_times.png   share of frames at least so slow, window and headless, before and after, aims marked
#   render_stats.png  the renderer's counts per frame over the scripted level
#   bench_ratios.png  each benchmark figure over its aim, before and after
#   level_profiles.png logic time of every frame of every level's own run
#   tools/plots/draw.sh OUT IMAGES_DIR
set -euo pipefail
source "$(dirname "$0")/stats.sh"
out=$1
images=$2
data="$out/plot_data"
mkdir -p "$data" "$images"
trees=()
for tree in before after; do [ -d "$out/$tree/round_1" ] && trees+=("$tree"); done
fig() { awk -v t="$1" -v k="$2" '$1 == t && $2 == k { print $3; exit }' "$out/figures.txt"; }

# pool TREE NAME MEASURE: every round's values, sorted, each with the share of frames at least that slow.
pool() {
  local file="$data/$1_${2//\//_}.dat" round
  for round in "$out/$1"/round_*; do run_values "$round" "$2" "$3"; done | sort -g |
    awk '{ v[++n] = $1 } END { for (i = 1; i <= n; i++) print v[i], (n - i + 1) / n }' >"$file"
  echo "$file"
}

# curves NAME MEASURE TITLE KEY COLOUR: the plot clauses of one run for every tree, its median and p99 marked
# from the figures (the medians over the rounds).
curves() {
  local name=$1 measure=$2 title=$3 key=$4 colour=$5 tree file marks
  for tree in "${trees[@]}"; do
    file=$(pool "$tree" "$name" "$measure")
    [ -s "$file" ] || continue
    marks="$data/${tree}_${name}_marks.dat"
    printf '%s 0.5\n%s 0.01\n' "$(fig "$tree" "${key}_median")" "$(fig "$tree" "${key}_p99")" >"$marks"
    printf '"%s" using 1:2 with lines lw 2 dt %s lc rgb "%s" title "%s, %s", ' "$file" "$(dash "$tree")" "$colour" "$title" "$tree"
    printf '"%s" using 1:2 with points pt 7 ps 0.9 lc rgb "%s" notitle, ' "$marks" "$colour"
  done
}
dash() { [ "$1" = after ] && echo 1 || echo 2; }

frame_times() {
  local window headless tree round csv
  window=$(curves window_level frame "scripted level" window_level "#3070b0")$(curves window_reveal frame "reveal" window_reveal "#c07020")
  headless=$(curves levels20 logic_ms "20-level autoplay" autoplay20 "#308040")
  # Every level's own run, pooled.
  for tree in "${trees[@]}"; do
    for round in "$out/$tree"/round_*; do
      for csv in "$round"/levels/level_*.csv; do [ -e "$csv" ] && profile_values "$csv" logic_ms; done
    done | sort -g | awk '{ v[++n] = $1 } END { for (i = 1; i <= n; i++) print v[i], (n - i + 1) / n }' >"$data/${tree}_levels.dat"
    [ -s "$data/${tree}_levels.dat" ] || continue
    headless+=$(printf '"%s" using 1:2 with lines lw 2 dt %s lc rgb "#8040a0" title "each level'"'"'s own run, %s", ' "$data/${tree}_levels.dat" "$(dash "$tree")" "$tree")
  done
  gnuplot <<PLOT
set terminal pngcairo size 1200,520 font "DejaVu Sans,10"
set output "$images/frame_times.png"
set multiplot layout 1,2 title "Share of frames at least this slow (dots: median at 0.5, p99 at 0.01; solid after, dashed before)"
set logscale xy
set grid
set ylabel "share of frames"
set yrange [0.0005:1.2]
set key bottom left noenhanced
set title "window 540x960, 2 cores, software GL: logic plus render"
set xlabel "frame time (ms)"
set xrange [2:200]
set arrow 1 from 8, graph 0 to 8, graph 1 nohead dt 3 lc rgb "#c03030"
set arrow 2 from 16.7, graph 0 to 16.7, graph 1 nohead lw 2 dt 2 lc rgb "#c03030"
set label 1 "8 ms" at 8, 1.1 right tc rgb "#c03030"
set label 2 "16.7 ms" at 17.3, 1.1 tc rgb "#c03030"
plot ${window%, }
unset arrow; unset label
set title "headless: logic per frame"
set xlabel "logic time (ms)"
set xrange [0.005:50]
set arrow 1 from 1, graph 0 to 1, graph 1 nohead lw 2 dt 2 lc rgb "#c03030"
set arrow 2 from 8, graph 0 to 8, graph 1 nohead dt 3 lc rgb "#800000"
set label 1 "1 ms" at 1.1, 1.1 tc rgb "#c03030"
set label 2 "8 ms" at 8.8, 1.1 tc rgb "#800000"
plot ${headless%, }
unset multiplot
PLOT
}

render_stats() {
  local tree csv
  for tree in "${trees[@]}"; do
    csv="$out/$tree/round_1/window_level.csv"
    [ -s "$csv" ] || continue
    # frame, draw calls, triangles, program and texture binds, bytes uploaded
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
      $c["render_ms"] != "" { print $c["frame"], $c["draw_calls"], $c["triangles"], $c["program_binds"] + $c["texture_binds"],
                                    $c["mesh_bytes"] + $c["texture_bytes"] + $c["ui_bytes"] }' "$csv" >"$data/${tree}_render.dat"
  done
  one() {  # COLUMN TITLE
    local clauses="" tree
    for tree in "${trees[@]}"; do
      [ -s "$data/${tree}_render.dat" ] || continue
      [ "$tree" = after ] && clauses+="\"$data/${tree}_render.dat\" using 1:$1 with steps lw 1.5 lc rgb \"#3070b0\" title \"after\", " ||
        clauses+="\"$data/${tree}_render.dat\" using 1:$1 with steps lw 4 lc rgb \"#c0c0c0\" title \"before\", "
    done
    echo "set title \"$2\"; plot ${clauses%, }"
  }
  gnuplot <<PLOT
set terminal pngcairo size 1200,700 font "DejaVu Sans,10"
set output "$images/render_stats.png"
set multiplot layout 2,2 title "Renderer per frame, scripted level in the window (level02_taps, 600 frames)" noenhanced
set grid
set key top right
set xlabel "frame"
set logscale y
$(one 2 "draw calls")
$(one 3 "triangles")
$(one 4 "program and texture binds")
$(one 5 "bytes uploaded (meshes, textures, UI)")
unset multiplot
PLOT
}

bench_ratios() {
  # name, after over its aim, before over its aim, the after figure
  awk '$2 ~ /^(ratio|time)_/ && $4 > 0 { k = $2; sub(/^(ratio|time)_/, "", k); r[$1, k] = $3 / $4; v[$1, k] = $3
      if (!(k in seen)) { seen[k] = 1; order[++n] = k } }
    END { for (i = 1; i <= n; i++) { k = order[i]; if (!(("after", k) in r)) continue
      printf "%s %.4f %s %.4g\n", k, r["after", k], (("before", k) in r) ? sprintf("%.4f", r["before", k]) : "NaN", v["after", k] } }' \
    "$out/figures.txt" >"$data/ratios.dat"
  [ -s "$data/ratios.dat" ] || return 0
  local bars='"'"$data/ratios.dat"'" using 2:xtic(1) lc rgb "#3070b0" title "after"'
  awk '$3 != "NaN" { found = 1 } END { exit !found }' "$data/ratios.dat" &&
    bars='"'"$data/ratios.dat"'" using 3:xtic(1) lc rgb "#b0b0b0" title "before", "" using 2 lc rgb "#3070b0" title "after"'
  gnuplot <<PLOT
set terminal pngcairo size 1000,520 font "DejaVu Sans,10"
set output "$images/bench_ratios.png"
set title "Each benchmark figure over its aim (1 = aim met; ratios ours / peer and times, CPU medians of one run)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.7 border -1
set yrange [0:*]
set grid ytics
set xtics rotate by 30 right noenhanced
set bmargin 8
set key top left
set arrow from graph 0, first 1 to graph 1, first 1 nohead lw 2 dt 2 lc rgb "#c03030"
plot $bars, \
     "$data/ratios.dat" using (\$0 + 0.17):2:(sprintf("%.2f", \$4)) with labels offset 0,0.8 notitle
PLOT
}

level_profiles() {
  local files
  files=$(ls "$out"/after/round_1/levels/level_*.csv 2>/dev/null | sort -V) || true
  [ -n "$files" ] || return 0
  gnuplot <<PLOT
set terminal pngcairo size 1000,520 font "DejaVu Sans,10"
set output "$images/level_profiles.png"
set title "Each level's own headless autoplay run: logic time per frame (aims: p99 1 ms, no frame over 8 ms)"
set datafile separator ","
set xlabel "frame"
set ylabel "logic time (ms)"
set logscale y
set yrange [0.005:50]
set grid
set key outside right noenhanced
plot $(first=1; for f in $files; do [ $first = 1 ] || printf ', '; first=0; printf '"%s" every ::1 using 1:3 with lines title "%s"' "$f" "$(basename "$f" .csv)"; done), \
     1 with lines dt 2 lw 2 lc rgb "#c03030" title "1 ms", 8 with lines dt 2 lw 2 lc rgb "#800000" title "8 ms"
PLOT
}

frame_times
render_stats
bench_ratios
level_profiles
