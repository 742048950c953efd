#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the tree, then runs
# the installed qimhost on the installed sample database; then makes the
# Debian package and checks that it holds the same files.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log"
(cd "$work/root" && find . \( -type f -o -type l \) | sed 's|^\./|/|' | sort) >"$work/installed"

for file in /usr/bin/qimhost /usr/lib/qimtra/libQimTra.so /usr/lib/qimtra/libqimplatform.so \
            /usr/lib/qimtra/libtabor.so /usr/lib/qimtra/libquorvis.so /usr/lib/qimtra/libkp17.so \
            /usr/share/qimtra/examples/DBTrans.xml /usr/share/man/man1/qimhost.1.gz \
            /usr/share/bash-completion/completions/qimhost; do
  grep -qx "$file" "$work/installed" || fail "$file is not installed"
done
if grep -E '_tests$|/libfake_|_bench$|fuzz|libsolver_|window-png' "$work/installed"; then
  fail "tests, fakes or benchmarks are installed"
fi

# The installed manual page is the one the build wrote.
cmp <(gzip -dc "$work/root/usr/share/man/man1/qimhost.1.gz") "$build/share/qimhost.1" || fail "the installed manual page"

# Run paths are relative to the installed files, never into the build.
root=$work/root/usr
runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
[[ "$(runpath "$root/bin/qimhost")" == '$ORIGIN/../lib/qimtra' ]] || fail "qimhost's run path: $(runpath "$root/bin/qimhost")"
for library in "$root"/lib/qimtra/*.so; do
  [[ "$(runpath "$library")" == '$ORIGIN' ]] || fail "$library's run path: $(runpath "$library")"
done

# The installed qimhost finds its libraries and lists the installed sample database.
env -u TABOR_DB_DIR "$root/bin/qimhost" --db "$root/share/qimtra/examples" list >"$work/list" 2>"$work/list.err" \
  || fail "the installed qimhost failed: $(cat "$work/list.err")"
grep -q '^   1  2N2222A$' "$work/list" || fail "the installed list: $(cat "$work/list")"
"$root/bin/qimhost" --db "$root/share/qimtra/examples" about | grep "Libraries ($root/bin/../lib/qimtra)\|Libraries ($root/lib/qimtra)" >/dev/null \
  || fail "the installed qimhost does not load the installed libraries: $("$root/bin/qimhost" about 2>&1)"

# Without --db, TABOR_DB_DIR or a DBTrans.xml in the current folder, the
# installed qimhost says where the installed samples are, and they list.
mkdir "$work/empty"
(cd "$work/empty" && env -u TABOR_DB_DIR "$root/bin/qimhost" list) >"$work/bare" 2>"$work/bare.err" || true
samples=$root/share/qimtra/examples
grep -qF "the sample database is installed in $samples (qimhost --db $samples list)" "$work/bare.err" \
  || fail "no hint at the installed samples: $(cat "$work/bare.err")"
(cd "$work/empty" && env -u TABOR_DB_DIR "$root/bin/qimhost" --db "$samples" info 2N2222A) >/dev/null 2>&1 \
  || fail "the hinted folder does not serve"
# A database chosen by the user gets no hint, even an empty one.
(cd "$work/empty" && TABOR_DB_DIR=$work/empty "$root/bin/qimhost" list) >/dev/null 2>"$work/chosen.err" || true
if grep -q "sample database is installed" "$work/chosen.err"; then fail "a hint beside a chosen database"; fi

# The datasheets and every README the others point to (help fit names fit/README.md).
for file in /usr/share/qimtra/examples/datasheets/2N2222A.toml /usr/share/doc/qimtra/README.md \
            /usr/share/doc/qimtra/fit/README.md /usr/share/doc/qimtra/spice/README.md \
            /usr/share/doc/qimtra/examples/README.md /usr/share/doc/qimtra/family/tabor/README.md; do
  grep -qx "$file" "$work/installed" || fail "$file is not installed"
done
# Every picture the README shows is installed beside it, where its link points.
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for picture in $(grep -o '](examples/[^)]*\.png)' "$source/README.md" | sed 's/^](//; s/)$//' | sort -u); do
  grep -qx "/usr/share/doc/qimtra/$picture" "$work/installed" || fail "the README's $picture is not installed"
done
"$root/bin/qimhost" --db "$samples" fit --dry-run "$samples/datasheets/2N2222A.toml" >/dev/null 2>&1 \
  || fail "the installed datasheet does not fit"

# The package: the same files, a name, a version and the dependencies of what it links.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 \
  || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb)
[[ "$(basename "$deb")" == qimtra_16.0_*.deb ]] || fail "package name $(basename "$deb")"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$work/packaged"
diff "$work/installed" "$work/packaged" || fail "the package does not hold the installed files"
dpkg-deb -f "$deb" Depends | grep 'libqt6widgets6' >/dev/null || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
# Its programs and libraries carry no debug information.
mkdir "$work/unpacked" && dpkg-deb -x "$deb" "$work/unpacked"
for binary in "$work"/unpacked/usr/bin/qimhost "$work"/unpacked/usr/lib/qimtra/*.so; do
  if readelf -S "$binary" | grep -q '\.debug_'; then fail "$(basename "$binary") ships debug information"; fi
done
echo "installed and packaged: $(wc -l <"$work/installed") files"
