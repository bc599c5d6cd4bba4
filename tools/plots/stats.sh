# shellcheck shell=bash
# Figures from frame profiles (the CSV that `rulo --profile` writes), sourced by plot.sh and aims.sh.
# Columns are found by their header names, so that columns added later change nothing here.

# profile_values CSV MEASURE [FROM TO]: one value a frame; MEASURE is "frame" (logic plus render, the
# window's whole frame), "bytes" (mesh, texture and UI bytes uploaded) or a column name (logic_ms,
# draw_calls, ...). FROM and TO keep the frames FROM <= frame < TO. Frames without the value are left out.
profile_values() {
  awk -F, -v measure="$2" -v from="${3:-0}" -v to="${4:-1e18}" '
    NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
    $col["frame"] < from || $col["frame"] >= to { next }
    measure == "frame" { if ($col["render_ms"] != "") print $col["logic_ms"] + $col["render_ms"]; next }
    measure == "bytes" { if ($col["mesh_bytes"] != "") print $col["mesh_bytes"] + $col["texture_bytes"] + $col["ui_bytes"]; next }
    (measure in col) && $col[measure] != "" { print $col[measure] }' "$1"
}

# quantiles: numbers on stdin -> "count median p99 max", nearest rank as the game's own profile summary.
quantiles() {
  sort -g | awk '{ v[++n] = $1 }
    function rank(q,  r) { r = q * n; r = (r == int(r)) ? r : int(r) + 1; return v[r < 1 ? 1 : r] }
    END { if (n == 0) print "0 - - -"; else printf "%d %s %s %s\n", n, rank(0.5), rank(0.99), v[n] }'
}

# median: numbers on stdin -> their median ("-" for none); the figure of several rounds.
median() {
  sort -g | awk '{ v[++n] = $1 } END { if (n == 0) print "-"; else print v[int((n + 1) / 2)] }'
}

# profile_columns CSV: the per-frame count columns a window profile has (everything after present_ms).
profile_columns() {
  head -1 "$1" | tr ',' '\n' | awk 'seen { print } $0 == "present_ms" { seen = 1 }'
}

# The reveal run is measured from its level's GameComplete (its trace) for 3 s: the picture lands after 2.75 s.
REVEAL_FRAMES=180
reveal_start() {
  sed -n 's/^\[trace\] \([0-9]*\) GameComplete$/\1/p' "$1/window_reveal.log" 2>/dev/null | head -1
}

# run_values ROUND NAME MEASURE: the values of one run of a round (the reveal: its frames only; nothing when
# its level never completed).
run_values() {
  local csv="$1/$2.csv" start
  [ -s "$csv" ] || return 0
  if [ "$2" = window_reveal ]; then
    start=$(reveal_start "$1")
    [ -n "$start" ] || return 0
    profile_values "$csv" "$3" "$start" $((start + REVEAL_FRAMES))
  else
    profile_values "$csv" "$3"
  fi
}
