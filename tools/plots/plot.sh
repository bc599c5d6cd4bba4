#!/usr/bin/env bash
# Runs the benchmarks beside their peers and a headless autoplay profile of every level, and draws
# docs/images/bench_ratios.png (ours / peer and the absolute aims) and docs/images/level_profiles.png
# (logic time of every frame of every level). Installs gnuplot (tools/setup/deps.sh --plots).
#   tools/plots/plot.sh [OUT_DIR]        (default build/plots; the raw figures stay there)
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/setup/deps.sh --plots
out=${1:-build/plots}
mkdir -p "$out"

for name in physics slicing roll_build; do
  tools/bench.sh "$name" | tee "$out/$name.txt"
done
cmake --build build/bench -j "${RULO_JOBS:-6}" --target profile_levels
build/bench/profile_levels "$out/profiles" | grep -E '^(level|autoplay|profile)' | tee "$out/profiles.txt"

# "ratio NAME VALUE aim AIM" and "time NAME MS aim MS": one bar each, its aim beside it, as multiples of the aim.
grep -hE '^(ratio|time) ' "$out"/physics.txt "$out"/slicing.txt "$out"/roll_build.txt |
  awk '{ printf "%s %s %.4f %.4f\n", $2, $1, $3 / $5, $3 }' > "$out/ratios.dat"

gnuplot <<PLOT
set terminal pngcairo size 1000,520 font "DejaVu Sans,10"
set output "docs/images/bench_ratios.png"
set title "Each measure over its aim (1 = aim met; ratios ours / peer, CPU medians of one run)"
set style data histograms
set style fill solid 0.7 border -1
set boxwidth 0.7
set yrange [0:*]
set grid ytics
set xtics rotate by -30 noenhanced
set key off
set arrow from graph 0, first 1 to graph 1, first 1 nohead lw 2 dt 2 lc rgb "#c03030"
plot "$out/ratios.dat" using 3:xtic(1) lc rgb "#3070b0", \
     "" using 0:3:(sprintf("%.2f", \$4)) with labels offset 0,0.8 notitle
PLOT

files=$(ls "$out"/profiles/level_*.csv)
gnuplot <<PLOT
set terminal pngcairo size 1000,520 font "DejaVu Sans,10"
set output "docs/images/level_profiles.png"
set title "Headless autoplay of every level: logic time per frame (aims: p99 1 ms, no frame over 8 ms)"
set datafile separator ","
set xlabel "frame"
set ylabel "logic time (ms)"
set logscale y
set yrange [0.005:20]
set grid
set key top right noenhanced
plot $(first=1; for f in $files; do [ $first = 1 ] || printf ', '; first=0; printf '"%s" every ::1 using 1:3 with lines title "%s"' "$f" "$(basename "$f" .csv)"; done), \
     1 with lines dt 2 lc rgb "#c03030" title "1 ms", 8 with lines dt 2 lc rgb "#800000" title "8 ms"
PLOT
echo "wrote docs/images/bench_ratios.png and docs/images/level_profiles.png (figures in $out)"
