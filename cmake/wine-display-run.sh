#!/bin/sh
# Runs a windowed program of the Windows build under Wine on a virtual X
# display of its own (Xvfb, which picks a free display number itself, so that
# runs started together never race for one), in a Wine prefix kept for
# windowed runs (wine-prefix-display beside the program's bin folder): Wine
# takes its display driver from the prefix's desktop, so windowed and
# windowless runs do not share a prefix. Runs of this prefix are one at a time
# (CTest's resource lock wine_display); the prefix's Wine processes end with
# the run, before its display goes.
#   QIM_SCREENSHOTS=folder  is passed on to the program (it writes its pictures there).
set -e
program=$1
bin=$(cd "$(dirname "$program")" && pwd)
export QIM_WINEPREFIX="${QIM_WINE_DISPLAY_PREFIX:-$(dirname "$bin")/wine-prefix-display}"
here=$(cd "$(dirname "$0")" && pwd)
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
xvfb=$!
stop() {
  WINEPREFIX="$QIM_WINEPREFIX" "$wineserver" -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$number"
}
trap stop EXIT INT TERM
tries=0
while [ ! -s "$number" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 100 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "wine-display-run: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$number")"
# Without a window manager on the display, Wine would wait for one on every
# window that closes (two seconds each): its windows are left unmanaged.
if [ ! -f "$QIM_WINEPREFIX/.qim-unmanaged" ]; then
  "$here/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  touch "$QIM_WINEPREFIX/.qim-unmanaged"
fi
set +e
"$here/wine-run.sh" "$@"
status=$?
exit $status
