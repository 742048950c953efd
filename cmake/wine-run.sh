#!/bin/sh
# Runs a program of the Windows build under Wine, quietly, in a Wine prefix of
# the build folder (QIM_WINEPREFIX, else the folder wine-prefix beside the
# program's bin folder), so that nothing depends on the home folder. The first
# run creates the prefix, under a lock, so that tests started together wait
# for one creation instead of racing.
set -e
program=$1
shift
if [ -z "${QIM_WINEPREFIX:-}" ]; then
  bin=$(cd "$(dirname "$program")" && pwd)
  QIM_WINEPREFIX=$(dirname "$bin")/wine-prefix
fi
export WINEPREFIX="$QIM_WINEPREFIX" WINEDEBUG=-all
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  flock "$WINEPREFIX.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || "$1" wineboot --init >/dev/null 2>&1' sh "$wine"
fi
exec "$wine" "$program" "$@"
