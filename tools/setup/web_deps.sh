#!/usr/bin/env bash
# Installs what the browser build needs and builds its C libraries with emcc.
#
# Debian's emscripten, binaryen (wasm-opt's size passes after the link), chromium and firefox-esr (for the browser tests),
# brotli (the site's compressed copies),
# nginx with its static brotli module (the deployment test), hb-subset (the fallback font's subset) and the tools to
# unpack source packages come from apt;
# SQLite, FreeType, HarfBuzz and SDL2 (only its WAV reader and sample converter) are built from Debian's
# source packages into build/web-deps/prefix, each skipped when its stamp is there. The deb-src lists live in
# a private apt folder under build/web-deps/apt: the system's lists are never changed.
# Usage: tools/setup/web_deps.sh [DEPS_DIR]   (default: build/web-deps)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deps="$(mkdir -p "${1:-$root/build/web-deps}" && cd "${1:-$root/build/web-deps}" && pwd)"
prefix="$deps/prefix"
jobs="${RULO_JOBS:-$(nproc)}"

# --- Debian packages ---------------------------------------------------------------------------------------
packages=(emscripten binaryen chromium firefox-esr brotli nginx libnginx-mod-http-brotli-static libharfbuzz-bin dpkg-dev tcl
  python3 ca-certificates)
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Debian's emscripten finds its JavaScript packages (acorn for the optimiser) there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# --- private apt folder with deb-src lists -------------------------------------------------------------------
apt_dir="$deps/apt"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")

# The source lists mirror the system's binary lists of this release, with deb turned into deb-src.
write_source_lists() {
  local codename
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v c="$codename" '$1 == "deb" && ($3 == c || index($3, c "-") == 1) { $1 = "deb-src"; print }' \
      "$file" >>"$apt_dir/sources.list"
  done
  local n=0
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # deb822 stanzas: keep those whose suites are this release, with the deb type turned into deb-src.
    awk -v c="$codename" -v RS= -v ORS='\n\n' '{
      keep = 0; n = split($0, lines, "\n")
      for (i = 1; i <= n; i++) if (lines[i] ~ /^Suites:/) {
        m = split(lines[i], s, /[ \t]+/)
        for (j = 2; j <= m; j++) if (s[j] == c || index(s[j], c "-") == 1) keep = 1
      }
      if (!keep) next
      out = ""
      for (i = 1; i <= n; i++) { l = lines[i]; if (l ~ /^Types:/) l = "Types: deb-src"; out = out l "\n" }
      printf "%s\n", out
    }' "$file" >"$apt_dir/sources.list.d/source-$n.sources"
    n=$((n + 1))
  done
}

fetch_source() {  # PACKAGE DIR: unpacks Debian's source package PACKAGE into DIR (once)
  local package="$1" dir="$2"
  [ -d "$dir" ] && return 0
  if [ ! -f "$apt_dir/lists/.updated" ]; then
    write_source_lists
    apt-get "${apt_options[@]}" update -qq
    touch "$apt_dir/lists/.updated"
  fi
  local work="$deps/src/.fetch-$package"
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && apt-get "${apt_options[@]}" source -qq "$package" >/dev/null)
  local unpacked
  unpacked="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)"
  [ -n "$unpacked" ] || { echo "apt-get source $package unpacked nothing" >&2; exit 1; }
  mv "$unpacked" "$dir"
  rm -rf "$work"
}

mkdir -p "$deps/src" "$prefix/include" "$prefix/lib"

# --- SQLite: the amalgamation, one object ---------------------------------------------------------------------
if [ ! -f "$prefix/.sqlite" ]; then
  fetch_source sqlite3 "$deps/src/sqlite3"
  (
    cd "$deps/src/sqlite3"
    [ -f sqlite3.c ] || { [ -f Makefile ] || ./configure --quiet >/dev/null; make -s sqlite3.c >/dev/null; }
    # No threads and no shared memory in the browser: WAL needs the exclusive locking mode there.
    emcc -O2 -c sqlite3.c -o "$deps/src/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
      -DSQLITE_OMIT_DEPRECATED -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DQS=0
    emar rcs "$prefix/lib/libsqlite3.a" "$deps/src/sqlite3.o"
    cp sqlite3.h "$prefix/include/"
  )
  touch "$prefix/.sqlite"
fi

# --- FreeType: TrueType fonts only, no compression libraries -----------------------------------------------
if [ ! -f "$prefix/.freetype" ]; then
  fetch_source freetype "$deps/src/freetype"
  rm -rf "$deps/build/freetype"
  emcmake cmake -S "$deps/src/freetype" -B "$deps/build/freetype" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >/dev/null
  cmake --build "$deps/build/freetype" -j "$jobs" >/dev/null
  cmake --install "$deps/build/freetype" >/dev/null
  touch "$prefix/.freetype"
fi

# --- HarfBuzz: its one-file build against our FreeType --------------------------------------------------------
if [ ! -f "$prefix/.harfbuzz" ]; then
  fetch_source harfbuzz "$deps/src/harfbuzz"
  (
    cd "$deps/src/harfbuzz/src"
    # HB_LEAN drops the APIs a shaper-only user never calls; shaping itself is the full one.
    em++ -O2 -std=c++17 -fno-exceptions -fno-rtti -c harfbuzz.cc -o "$deps/src/harfbuzz.o" \
      -DHAVE_FREETYPE=1 -DHB_LEAN -DHB_NO_MT -I"$prefix/include/freetype2"
    emar rcs "$prefix/lib/libharfbuzz.a" "$deps/src/harfbuzz.o"
    mkdir -p "$prefix/include/harfbuzz"
    cp hb.h hb-*.h "$prefix/include/harfbuzz/"
  )
  touch "$prefix/.harfbuzz"
fi

# --- SDL2: the audio core only (WAV reading and sample conversion) ---------------------------------------------
if [ ! -f "$prefix/.sdl2" ]; then
  fetch_source libsdl2 "$deps/src/libsdl2"
  rm -rf "$deps/build/libsdl2"
  emcmake cmake -S "$deps/src/libsdl2" -B "$deps/build/libsdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_VIDEO=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
    -DSDL_POWER=OFF -DSDL_FILESYSTEM=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_EVENTS=OFF -DSDL_THREADS=OFF \
    -DSDL_TIMERS=OFF -DSDL_LOADSO=OFF -DSDL_CPUINFO=OFF -DSDL_ATOMIC=OFF -DSDL_FILE=ON -DSDL_AUDIO=ON \
    -DSDL_DUMMYAUDIO=ON -DSDL_DISKAUDIO=OFF >/dev/null
  cmake --build "$deps/build/libsdl2" -j "$jobs" >/dev/null
  cmake --install "$deps/build/libsdl2" >/dev/null
  touch "$prefix/.sdl2"
fi

# --- header-only libraries: the system's own headers, linked in one by one ---------------------------------
for header in glm nlohmann stb; do
  [ -e "$prefix/include/$header" ] || ln -s "/usr/include/$header" "$prefix/include/$header"
done
