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

# The package: the same files, a name, a version and the dependencies of what it links.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 \
  || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb)
[[ "$(basename "$deb")" == qimtra_16.0_*.deb ]] || fail "package name $(basename "$deb")"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$work/packaged"
diff "$work/installed" "$work/packaged" || fail "the package does not hold the installed files"
dpkg-deb -f "$deb" Depends | grep 'libqt6widgets6' >/dev/null || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
echo "installed and packaged: $(wc -l <"$work/installed") files"
