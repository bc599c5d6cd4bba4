#!/usr/bin/env bash
# Checks the game's Debian package as a player meets it: tools/check_package.sh PACKAGE.deb.
# lintian (errors fail), the menu entry (desktop-file-validate), then the package unpacked into a scratch
# root: its menu entry's command plays level 1 from a folder outside the source tree, keeps the progress in
# the player's data folder, reads the installed content even after the root moves, and opens its window.
set -euo pipefail
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: tools/check_package.sh PACKAGE.deb" >&2; exit 2; }
deb="$(realpath "$1")"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$(mktemp -d /tmp/rulo-package-check.XXXXXX)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "check_package: $*" >&2
  exit 1
}

lintian_status=0
lintian --fail-on error "$deb" >"$scratch/lintian.txt" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$scratch/lintian.txt" || echo "lintian: no errors, no warnings"
[ "$lintian_status" -eq 0 ] || fail "lintian found errors (status $lintian_status)"

dpkg-deb -x "$deb" "$scratch/root"
desktop="$scratch/root/usr/share/applications/rulo.desktop"
desktop-file-validate "$desktop" || fail "$desktop does not validate"
command="$(sed -n 's/^Exec=//p' "$desktop")"
case "$command" in
  /*) ;;
  *) fail "Exec=$command: expected the program's full path" ;;
esac
# The icon the entry names, at every size of the desktops' icon theme, each PNG as large as its folder says.
icon="$(sed -n 's/^Icon=//p' "$desktop")"
for size in 16 22 24 32 48 64 128 256 512; do
  png="$scratch/root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$png" ] || fail "no icon $png"
  read -r w1 w2 w3 w4 < <(od -An -tu1 -j16 -N4 "$png")
  [ $(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4)) -eq "$size" ] || fail "$png is not $size pixels wide"
done

# A player's session: a home of its own, nothing pointing at the source tree, started from elsewhere.
mkdir -p "$scratch/home" "$scratch/elsewhere"
cd "$scratch/elsewhere"
unset RULO_CONTENT_DIR RULO_DATA_DIR XDG_DATA_HOME
export HOME="$scratch/home"
data="$HOME/.local/share/rulo"

# play ROOT OUT ARGS...: the menu entry's program under ROOT, headless, its stdout in OUT.
play() {
  local root="$1" out="$2"
  shift 2
  timeout 120 "$root$command" --headless "$@" >"$out" 2>"$out.err" || {
    cat "$out.err" >&2
    fail "$root$command $* failed"
  }
}

play "$scratch/root" first.txt --autoplay --levels 1
grep -q '^autoplay level 0: complete after' first.txt || fail "level 1 did not complete: $(cat first.txt)"
[ -f "$data/settings.db" ] || fail "no progress kept in $data"
play "$scratch/root" second.txt --autoplay --levels 1
grep -q '^autoplay level 1: ' second.txt || fail "a second run did not start at level 2: $(cat second.txt)"

# The content is the installed one, found beside the program wherever the root lies.
mv "$scratch/root" "$scratch/moved"
rm -rf "$data"
play "$scratch/moved" moved.txt --autoplay --levels 1
grep -q '^autoplay level 0: complete after' moved.txt || fail "the moved install did not complete level 1"
content="$scratch/moved/usr/share/rulo/content"
mv "$content/scenes.json" "$content/scenes.json.away"
if timeout 120 "$scratch/moved$command" --headless --frames 1 >/dev/null 2>broken.err; then
  fail "a run without its installed scenes.json succeeded: it read other content"
fi
grep -qF "$content/scenes.json" broken.err || fail "a run without scenes.json did not name the installed one: $(cat broken.err)"
mv "$content/scenes.json.away" "$content/scenes.json"
# Nor does it know the folder it was built in: with its content gone it looks nowhere outside its prefix.
if grep -qF "$source_dir" "$scratch/moved$command"; then
  fail "$command names the source tree it was built in ($source_dir)"
fi
mv "$content" "$content.away"
if timeout 120 "$scratch/moved$command" --headless --frames 1 >/dev/null 2>gone.err; then
  fail "a run without its installed content succeeded: it read content outside its prefix"
fi
grep -qF "no content folder: looked in $content; name one with --content DIR" gone.err ||
  fail "a run without its content did not say where it looked: $(cat gone.err)"
mv "$content.away" "$content"

# The window, as the menu starts it, on a private X server that picks its own free display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$scratch/display")"
timeout 120 "$scratch/moved$command" --window 270x480 --screenshot "$scratch/shot.png" --at 1 2>window.err ||
  { cat window.err >&2; fail "the window run failed"; }
head -c 8 "$scratch/shot.png" | od -An -c | grep -q 'P   N   G' || fail "the window run wrote no screenshot"
if grep -q 'window icon' window.err; then fail "$(grep 'window icon' window.err)"; fi

echo "check_package: $(basename "$deb") installs and plays: level 1 completes, progress kept, window opens"
