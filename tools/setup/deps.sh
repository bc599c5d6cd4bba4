#!/usr/bin/env bash
# Installs the Debian packages that rulo builds, tests and plays with; only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libepoxy-dev libopenal-dev libsqlite3-dev
  libglm-dev nlohmann-json3-dev libstb-dev libfreetype-dev libharfbuzz-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri
  librsvg2-bin strace
)
# --bench: the benchmarks' peers; --plots: what tools/plots/plot.sh measures and draws with; --fuzz: clang's libFuzzer;
# --package: what tools/package.sh builds and checks the Debian package with (none of them is needed by ./test).
for option in "$@"; do
  case "$option" in
    --bench) packages+=(libembree-dev libbullet-dev libpolyclipping-dev) ;;
    --plots) packages+=(gnuplot-nox time) ;;
    --fuzz) packages+=(clang-14 libfuzzer-14-dev) ;;
    --package) packages+=(dpkg-dev lintian desktop-file-utils) ;;
    *) echo "unknown option: $option (use --bench, --plots, --fuzz, --package)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "missing packages: ${missing[*]}; run this as root or install sudo" >&2
    exit 1
  fi
  as_root=(sudo)
fi
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
