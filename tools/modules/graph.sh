#!/usr/bin/env bash
# The module map of docs/architecture.md, drawn from the rulo_module() calls of src/*/CMakeLists.txt:
# a picture of the modules and their arrows (each arrow one the others do not already imply) and a table
# of what each module owns and what it may use.
#   tools/modules/graph.sh           prints the map
#   tools/modules/graph.sh --write   puts it between the markers in docs/architecture.md
#   tools/modules/graph.sh --check   exits 1 when docs/architecture.md does not show the map of today's modules
set -euo pipefail
cd "$(dirname "$0")/../.."
doc=docs/architecture.md
begin='<!-- module map: made by tools/modules/graph.sh --write -->'
end='<!-- end of module map -->'

# One line per module: "path|what it owns|used modules separated by spaces", in build order.
modules() {
  local order
  order=$(sed -n '/^set(RULO_MODULES/,/)/p' CMakeLists.txt | tr '\n' ' ' | sed 's/.*RULO_MODULES//; s/).*//')
  for module in $order; do
    local file="src/$module/CMakeLists.txt"
    local owns uses
    owns=$(sed -n '1s/^# *//p' "$file")
    uses=$(tr '\n' ' ' < "$file" | sed -n 's/.*rulo_module(\([^)]*\)).*/\1/p' | sed 's/LIBS.*//; s/USES//' | xargs)
    echo "$module|$owns|$uses"
  done
}

map() {
  local table
  table=$(modules)
  echo '```mermaid'
  echo 'flowchart TD'
  # An arrow a --> b is drawn unless b is reached from a through another module a names.
  awk -F'|' '
    { name[NR] = $1; n = split($3, used, " "); for (i = 1; i <= n; i++) edge[$1, used[i]] = 1 }
    function reach(from, to,    k) {
      if (seen[from]++) return 0
      for (k = 1; k <= NR; k++) if (edge[from, name[k]] && (name[k] == to || reach(name[k], to))) return 1
      return 0
    }
    END {
      for (a = 1; a <= NR; a++) for (b = 1; b <= NR; b++) {
        if (!edge[name[a], name[b]]) continue
        implied = 0
        for (c = 1; c <= NR && !implied; c++) {
          if (c == b || !edge[name[a], name[c]]) continue
          delete seen; implied = reach(name[c], name[b])
        }
        if (!implied) { x = name[a]; y = name[b]; gsub("/", "_", x); gsub("/", "_", y)
                        printf "  %s[%s] --> %s[%s]\n", x, name[a], y, name[b] }
      }
    }' <<< "$table"
  echo '```'
  echo
  echo '| module | owns | may use |'
  echo '|---|---|---|'
  while IFS='|' read -r module owns uses; do
    echo "| \`$module\` | $owns | ${uses:-nothing but the standard library and its outside libraries} |"
  done <<< "$table"
}

current() { awk -v begin="$begin" -v end="$end" '$0 == end { on = 0 } on; $0 == begin { on = 1 }' "$doc"; }

case "${1:-}" in
  "") map ;;
  --write)
    new=$(mktemp); trap 'rm -f "$new"' EXIT
    awk -v begin="$begin" -v end="$end" -v map="$(map)" '
      $0 == begin { print; print map; skip = 1; next }
      $0 == end { skip = 0 }
      !skip' "$doc" > "$new"
    grep -qxF "$begin" "$doc" || { echo "$doc has no line \"$begin\"" >&2; exit 1; }
    cat "$new" > "$doc" ;;
  --check)
    if [ "$(current)" != "$(map)" ]; then
      echo "$doc: the module map differs from the modules of src/*/CMakeLists.txt; run tools/modules/graph.sh --write" >&2
      exit 1
    fi ;;
  *) echo "usage: $0 [--write | --check]" >&2; exit 2 ;;
esac
