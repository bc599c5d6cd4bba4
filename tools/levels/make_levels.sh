#!/usr/bin/env bash
# Rebuilds every level of content/ from its sources in art/levels/ (one command):
#   tools/levels/make_levels.sh            every level of art/levels/levels.txt
#   tools/levels/make_levels.sh --propose  first writes the layout of each level that has none, from the
#                                          roll count, difficulty and seed its line records
# SVG pictures are rasterised by rsvg-convert (their silhouettes with silhouette.css); the first three pictures
# are drawn by tools/make_pictures. BUILD names the build folder (default build/release).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build/release}
propose=false
[ "${1:-}" = "--propose" ] && propose=true
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: run tools/setup/deps.sh" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRULO_BENCH=OFF >/dev/null
cmake --build "$build" --target rulo make_level make_pictures >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pictures"
"$build/make_pictures" "$work" >/dev/null

art=art/levels
grep -v '^#' "$art/levels.txt" | while read -r level source layout rolls difficulty seed; do
  [ -n "$level" ] || continue
  case "$source" in
    drawn:*)
      picture="$work/pictures/${source#drawn:}.png"
      mask="$work/pictures/${source#drawn:}_siluet.png" ;;
    *.svg)
      picture="$work/$level.png"
      mask="$work/${level}_mask.png"
      rsvg-convert -w 400 -h 600 "$art/$source" -o "$picture"
      rsvg-convert -w 400 -h 600 -s "$art/silhouette.css" "$art/$source" -o "$mask" ;;
    *) echo "$art/levels.txt: $level: unknown picture source $source" >&2; exit 1 ;;
  esac
  if [ ! -f "$art/$layout" ]; then
    $propose || { echo "$art/$layout is missing; run with --propose" >&2; exit 1; }
    "$build/make_level" --picture "$picture" --name "$level" --rolls "$rolls" --difficulty "$difficulty" \
      --seed "$seed" --write-layout "$art/$layout" --check
  fi
  prefix=$(echo "$level" | tr -d _ | tr '[:upper:]' '[:lower:]')
  rm -f content/pictures/"$prefix"_rulo_*.png  # strips of an earlier layout with more rolls
  "$build/make_level" --picture "$picture" --name "$level" --layout "$art/$layout" --silhouette "$mask" >/dev/null
  echo "$level: $source, $(grep -c '"unroll"' "$art/$layout") rolls"
done
# Every level written, and everything else the content refers to, must load as the game loads it.
"$build/rulo" --check-content content
