#!/usr/bin/env bash
# Screenshots of fixed moments of play with two builds of the game, compared pixel by pixel (picture_diff).
# Usage: tools/picture_diff/moments.sh BEFORE_RULO AFTER_RULO [PICTURE_DIFF]   (needs xvfb-run)
# Moments: level start and mid play with an open roll (level02_taps.script), the curtain opening, the
# reveal and the level-end screen (level01_reveal.script), each in a fresh data folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
before=$1 after=$2
diff_tool=${3:-$(dirname "$after")/picture_diff}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
moments=(
  "start level02_taps 1.4"
  "play level02_taps 4"
  "curtain level01_reveal 1.25"
  "reveal level01_reveal 3.5"
  "level_end level01_reveal 6"
)
shoot() {  # binary file script at
  xvfb-run -a -s "-screen 0 540x960x24" "$1" --window 540x960 --data-dir "$(mktemp -d -p "$work")" \
    --script "tests/fixtures/scripts/$3.script" --screenshot "$2" --at "$4" >/dev/null 2>&1
}
for moment in "${moments[@]}"; do
  read -r name script at <<<"$moment"
  shoot "$before" "$work/before_$name.png" "$script" "$at"
  shoot "$after" "$work/$name.png" "$script" "$at"
  "$diff_tool" "$work/before_$name.png" "$work/$name.png" | sed "s|^$work/||"
done
