#!/usr/bin/env bash
# The Windows build, after the Linux build and its tests (the README's test
# command ends with this script):
#   1. cross-builds everything that needs no Qt with MinGW-w64
#      (cmake/mingw-w64-x86_64.cmake) in build-win, and checks that QimTra.dll
#      imports system DLLs only (its windows are native Win32: user32, gdi32,
#      comctl32, comdlg32);
#   2. runs the Windows test suites under Wine (wine64), in a Wine prefix of
#      build-win, quietly; the suites that open windows run on a virtual X
#      display of their own (Xvfb, cmake/wine-display-run.sh);
#   3. compares the two builds: the model's data blocks, lines, CalCompo and
#      CalOpera results on the sample database (model_table), the windowless
#      qimhost commands, and the sweep of a sample transistor (qimhost curves
#      1 --csv); the model table must be equal bit for bit, the sweep within
#      1e-12 relative, with the count of numbers equal bit for bit; the sweep's
#      time under Wine and on Linux is printed; and the test bench's two charts
#      of two records (qimhost draw), pixel for pixel.
# Needs the Linux build in build/ (the README's test command makes it first).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=$(nproc)
export WINEDEBUG=-all
export QIM_WINEPREFIX=$PWD/build-win/wine-prefix
wine=cmake/wine-run.sh

step() { printf '\n==== %s (at %ds)\n' "$1" "$SECONDS"; }

step "Windows build (MinGW-w64)"
cmake -S . -B build-win -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-win -j"$jobs"
imports=$(x86_64-w64-mingw32-objdump -p build-win/bin/QimTra.dll | sed -n 's/^\s*DLL Name: //p' | sort -f | tr '\n' ' ')
echo "QimTra.dll imports: $imports"
for dll in $imports; do
  case "${dll,,}" in
    kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|comdlg32.dll|msvcrt.dll|advapi32.dll) ;;
    *) echo "QimTra.dll needs $dll, which is not a system DLL" >&2; exit 1 ;;
  esac
done

step "Windows tests under Wine"
"$wine" build-win/bin/qimhost.exe --version  # makes the Wine prefix once, before the tests start together
ctest --test-dir build-win -j"$jobs" --output-on-failure --timeout 600

step "Linux and Windows builds compared"
out=build-win/compared
mkdir -p "$out"
build/bin/model_table > "$out/model-linux.txt"
"$wine" build-win/bin/model_table.exe > "$out/model-windows.txt"
echo "-- model table (data blocks, lines, CalCompo, CalOpera):"
build/bin/compare_outputs "$out/model-linux.txt" "$out/model-windows.txt"

for command in list "info 1" "info 7" print; do
  build/bin/qimhost --db examples $command > "$out/linux.txt"
  "$wine" build-win/bin/qimhost.exe --db examples $command > "$out/windows.txt"
  echo "-- qimhost $command:"
  build/bin/compare_outputs "$out/linux.txt" "$out/windows.txt"
done

linux_start=$(date +%s.%N)
build/bin/qimhost --db examples curves 1 --csv "$out/curves-linux.csv" > /dev/null
linux_end=$(date +%s.%N)
"$wine" build-win/bin/qimhost.exe --db examples curves 1 --csv "$out/curves-windows.csv" > /dev/null
windows_end=$(date +%s.%N)
echo "-- qimhost curves 1 --csv:"
build/bin/compare_outputs "$out/curves-linux.csv" "$out/curves-windows.csv" 1e-12
awk -v l0="$linux_start" -v l1="$linux_end" -v w1="$windows_end" \
  'BEGIN { printf "sweep time: Linux %.2f s, Windows build under Wine %.2f s\n", l1 - l0, w1 - l1 }'

# The test bench's two charts of records 1 (NPN) and 4 (PNP): the Qt window
# draws them with the bench core's pen lines, the Win32 window (under Wine, on
# a virtual display) with GDI's own; the Linux picture has the axes' numbers in
# margins around the charts, which are cut away.
for record in 1 4; do
  build/bin/qimhost --db examples draw $record --png "$out/bench-$record-linux.png" > /dev/null
  cmake/wine-display-run.sh build-win/bin/qimhost.exe --db examples draw $record --png "$out/bench-$record-windows.png" > /dev/null
  convert "$out/bench-$record-linux.png" -crop 561x465+36+14 +repage "$out/bench-$record-linux-charts.png"
  differing=$(compare -metric AE "$out/bench-$record-linux-charts.png" "$out/bench-$record-windows.png" \
              "$out/bench-$record-difference.png" 2>&1) || true
  echo "-- qimhost draw $record: $differing of the charts' 561 x 465 pixels differ"
  if [ "$differing" != 0 ]; then
    echo "the test bench's charts of record $record differ between the builds ($out/bench-$record-difference.png)" >&2
    exit 1
  fi
done

step "Windows build passed"
