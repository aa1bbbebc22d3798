#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, lists it, and checks that it holds
# what an installation needs in Debian's places; lintian, when installed, must find no error.
#   package-test.sh BUILD_DIR [with-extractor]
set -euo pipefail
build=$1
with_extractor=${2:-}
out=$(mktemp -d /tmp/quenby-package.XXXXXX)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log"
    exit 1
}
deb=$(find "$out" -maxdepth 1 -name 'quenbyupdate_*.deb' | head -1)
[[ -n "$deb" ]] || { echo "no .deb produced"; cat "$out/cpack.log"; exit 1; }
echo "Package: $deb"
dpkg-deb -c "$deb" | tee "$out/contents"
dpkg-deb -I "$deb" | tee "$out/info"

fail=0
expect() { # <path inside the package> [executable]
    local line
    line=$(awk -v p="./$1" '$6 == p' "$out/contents")
    if [[ -z "$line" ]]; then
        echo "MISSING: /$1"
        fail=1
    elif [[ "${2:-}" == executable && "${line:0:10}" != -rwxr-xr-x ]]; then
        echo "NOT EXECUTABLE: /$1 ($line)"
        fail=1
    fi
}
expect usr/bin/quenbyupdate executable
if [[ "$with_extractor" == with-extractor ]]; then
    expect usr/bin/quenby_extract executable
    expect usr/share/man/man1/quenby_extract.1.gz
fi
expect usr/share/applications/quenbyupdate.desktop
expect usr/share/icons/hicolor/scalable/apps/quenbyupdate.svg
expect usr/share/doc/quenbyupdate/aliases.conf.example
expect usr/share/doc/quenbyupdate/copyright
expect usr/share/doc/quenbyupdate/changelog.gz
expect usr/share/man/man1/quenbyupdate.1.gz
# Nothing outside /usr, and no file owned by anyone but root.
if awk '$6 !~ /^\.\/(usr\/.*)?$/' "$out/contents" | grep -q .; then
    echo "FILES OUTSIDE /usr:"
    awk '$6 !~ /^\.\/(usr\/.*)?$/' "$out/contents"
    fail=1
fi
if awk '$2 != "root/root"' "$out/contents" | grep -q .; then
    echo "FILES NOT OWNED BY root:"
    awk '$2 != "root/root"' "$out/contents"
    fail=1
fi
grep -q '^ Depends:.*libfbclient2' "$out/info" || { echo "Depends lacks libfbclient2"; fail=1; }
grep -q '^ Depends:.*libqt6widgets6' "$out/info" || { echo "Depends lacks Qt Widgets"; fail=1; }

# The menu entry is valid where the validator exists.
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$(dirname "$0")/../../packaging/quenbyupdate.desktop" || fail=1
fi
if command -v lintian >/dev/null; then
    # Sanitizer builds carry their runtime's symbols; only errors fail the test.
    lintian --fail-on error --tag-display-limit 0 "$deb" || fail=1
else
    echo "lintian not installed: skipped"
fi
exit $fail
