#!/usr/bin/env bash
# Checks that every repository path the docs name exists: paths in backticks, in Markdown links or in plain
# text, in README.md, CONTRIBUTING.md and docs/*.md. `<name>` stands for any name and `{a,b}` for each of a and b. Paths that the
# build or a tool writes (build/, node_modules) and paths a doc shows as what a command will write are left out
# (a paragraph that says "writes" names outputs). Exit status 1 lists each missing path with its doc and line.
set -euo pipefail
cd "$(dirname "$0")/../.."

roots='src|tests|tools|bench|content|docs|packaging|cmake|fuzz|art|\.ci|images|\.\./tests|\.\./tools|\.\./src'

# One path per line, with each {a,b} group expanded.
expand_braces() {
  local path="$1"
  if [[ "$path" =~ ^([^{]*)\{([^}]*)\}(.*)$ ]]; then
    local head="${BASH_REMATCH[1]}" alternatives="${BASH_REMATCH[2]}" tail="${BASH_REMATCH[3]}" one
    IFS=',' read -ra parts <<<"$alternatives"
    for one in "${parts[@]}"; do expand_braces "$head$one$tail"; done
  else
    printf '%s\n' "$path"
  fi
}

exists() {
  local doc_dir="$1" path="$2" pattern
  pattern="$(sed -E 's/<[^>]*>/*/g' <<<"$path")"
  # A path is from the repository's root, or from the doc's own folder (Markdown links); a name may leave out its
  # extension.
  compgen -G "$pattern" >/dev/null || compgen -G "$pattern.*" >/dev/null || compgen -G "$doc_dir/$pattern" >/dev/null
}

# The lines of every paragraph that speaks of what is written: their paths are outputs, not files of the tree.
output_lines() {
  awk '
       /^[[:space:]]*$/ { if (out) print lines; lines = ""; out = 0; next }
       { lines = lines " " NR; if (tolower($0) ~ /(^|[^a-z])(writes?|written)([^a-z]|$)|node_modules|build\//) out = 1 }
       END { if (out) print lines }' "$1"
}

missing=0
for doc in README.md CONTRIBUTING.md docs/*.md; do
  [ -f "$doc" ] || continue
  doc_dir="$(dirname "$doc")"
  skipped=" $(output_lines "$doc") "
  while IFS=: read -r line_number token; do
    [[ "$skipped" == *" $line_number "* ]] && continue
    token="${token# }"; token="${token#(}"; token="${token#\`}"; token="${token%\`}"; token="${token#](}"; token="${token%)}"
    token="${token%%#*}"; token="${token%% *}"; token="${token%:}"; token="${token%,}"
    [[ "$token" =~ ^($roots)/ ]] || continue
    # Hidden names are what runs leave behind (journals, unfinished files), not files of the tree.
    [[ "${token#.ci/}" =~ (^|/)\.[^./] ]] && continue
    while IFS= read -r path; do
      exists "$doc_dir" "$path" || { echo "$doc:$line_number: names $path, which does not exist"; missing=1; }
    done < <(expand_braces "$token")
  done < <(grep -noE '`[^`]+`|\]\([^)]+\)|(^|[ (])('"$roots"')/[][A-Za-z0-9_./*<>{},-]*[A-Za-z0-9_*>}]' "$doc" || true)
done
exit $missing
