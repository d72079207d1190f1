#!/bin/sh
# From a fresh clone to an installed tree in one command: installs the packages
# the build needs (scripts/deps.sh base), builds in build/ and installs into
# PREFIX (default /usr/local) the library and its headers, the CMake package
# and ondrava.pc, ondrava-fx and its man page, the LV2 bundle, the LADSPA
# library and the PipeWire sinks. Libraries go to the platform's folder for the
# prefix (lib/x86_64-linux-gnu under /usr on Debian, lib elsewhere); the tool
# finds its library from wherever the tree is, and after an install into /usr
# or /usr/local as root the dynamic linker's cache is brought up to date.
# What was installed, and the folders made for it, are listed in
# PREFIX/share/ondrava/installed.txt, which scripts/uninstall.sh PREFIX reads.
#   scripts/install.sh [PREFIX]        JOBS=4 scripts/install.sh ~/opt/ondrava
#   scripts/install.sh --no-build --build DIR PREFIX   install DIR's build as it is
set -eu
build=build
make=yes
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) make=no; shift ;;
    --build) build=$2; shift 2 ;;
    -*) echo "scripts/install.sh: unknown option '$1' (--no-build, --build DIR)" >&2; exit 2 ;;
    *) break ;;
  esac
done
prefix=${1:-/usr/local}
case "$prefix" in /*) ;; *) prefix="$(pwd)/$prefix" ;; esac
cd "$(dirname "$0")/.."
if [ "$make" = yes ]; then
  scripts/deps.sh base
  jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
  # The prefix at configure time chooses the library folder; forget one chosen for another.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -UCMAKE_INSTALL_LIBDIR >/dev/null
  cmake --build "$build" -j "$jobs"
fi

# Into a staging folder first, to learn what goes where and which folders are new.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
list="$stage/list"
(cd "$stage$prefix" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./||' | sort) \
  >"$list.files"
(cd "$stage$prefix" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) >"$list.dirs"

record="share/ondrava/installed.txt"
new_dirs=""
while read -r d; do
  [ -d "$prefix/$d" ] || new_dirs="$new_dirs
$d"
done <"$list.dirs"
[ -d "$prefix" ] || new_dirs="$new_dirs
."

cmake --install "$build" --prefix "$prefix"
{
  echo "# Installed by scripts/install.sh; scripts/uninstall.sh removes what is listed here."
  sed 's|^|file |' "$list.files"
  echo "file $record"
  printf '%s\n' "$new_dirs" | sed '/^$/d; s|^|folder |'
} >"$prefix/$record"

case "$prefix" in
  /usr | /usr/local)
    if [ "$(id -u)" -eq 0 ] && command -v ldconfig >/dev/null 2>&1; then ldconfig; fi
    ;;
esac
echo "Installed into $prefix (scripts/uninstall.sh $prefix removes it)"
