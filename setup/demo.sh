#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it on a demo installation made in
# demo-out/. With a display it opens the real window; without one it runs under Xvfb and
# saves a screenshot of every screen it shows in demo-out/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

setup/packages.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENBY_TESTS=OFF >/dev/null
ninja -C build-demo quenbyupdate

out=$root/demo-out
rm -rf "$out"
mkdir -p "$out/install" "$out/blocked" "$out/screenshots"
export WINEPREFIX=$out/wine
mkdir -p "$WINEPREFIX/dosdevices/c:/Program Files"
# A second installation whose last script update failed: its start is blocked.
printf '/* ERRO: \r\n' >"$out/blocked/SCRIPT_ERRO_DT_07-03-2024_HR_14-05-09 B-FABRICA.TXT"

program=$root/build-demo/shell/quenbyupdate
if [ -n "${DISPLAY:-}" ]; then
    (cd "$out/install" && "$program")
    exit 0
fi

echo "No display: running under Xvfb, screenshots go to $out/screenshots"
# Qt wants a private runtime directory; a root session without a desktop has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$out/runtime
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi
run_shot() { # <installation dir> <screenshot subdir>
    mkdir -p "$out/screenshots/$2"
    (cd "$1" && QUENBY_SCREENSHOTS="$out/screenshots/$2" QUENBY_SCREENSHOTS_CLOSE=1 \
        xvfb-run -a -s '-screen 0 1280x800x24' "$program") || true
}
run_shot "$out/install" confirmation
run_shot "$out/blocked" blocked
find "$out/screenshots" -name '*.png' | sort
