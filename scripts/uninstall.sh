#!/bin/sh
# Removes what scripts/install.sh put into PREFIX (default /usr/local): the
# files listed in PREFIX/share/ondrava/installed.txt, then the folders the
# install made, where nothing else has been put into them since; after an
# uninstall from /usr or /usr/local as root the dynamic linker's cache is
# brought up to date.
#   scripts/uninstall.sh [PREFIX]
set -eu
prefix=${1:-/usr/local}
case "$prefix" in /*) ;; *) prefix="$(pwd)/$prefix" ;; esac
record="$prefix/share/ondrava/installed.txt"
if [ ! -f "$record" ]; then
  echo "scripts/uninstall.sh: $record is missing: nothing installed by scripts/install.sh there" >&2
  exit 1
fi
list=$(mktemp)
trap 'rm -f "$list"' EXIT
cp "$record" "$list"
removed=0
while read -r kind path; do
  [ "$kind" = file ] || continue
  if [ -e "$prefix/$path" ] || [ -L "$prefix/$path" ]; then
    rm -f "$prefix/$path"
    removed=$((removed + 1))
  fi
done <"$list"
# Deepest first, as install.sh lists them; a folder that holds anything else stays.
while read -r kind path; do
  [ "$kind" = folder ] || continue
  rmdir "$prefix/$path" 2>/dev/null || true
done <"$list"
case "$prefix" in
  /usr | /usr/local)
    if [ "$(id -u)" -eq 0 ] && command -v ldconfig >/dev/null 2>&1; then ldconfig; fi
    ;;
esac
echo "Removed $removed files from $prefix"
