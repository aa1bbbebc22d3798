#!/bin/bash
# The update run against curl: vsftpd serves the remote tree with one 512 MiB file in
# textil/multempresa; the run (built with the anonymous account vsftpd accepts) and curl fetch it
# in alternating rounds, passive and active. The goal is the download's throughput; the whole
# run's is printed beside it. A first run with a file 32 times smaller gives the peak memory
# to set against the big file's.
#   bench/update/run.sh     ROUNDS=n sets the measured rounds (default 11: on a
#                           shared machine a median of 5 still swings by a tenth)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${ROUNDS:-11}
size=${QUENBY_BENCH_BYTES:-536870912}

build=${QUENBY_BENCH_BUILD:-$root/build-bench-update}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENBY_FTP_ACCOUNT_NAME=anonymous >/dev/null
ninja -C "$build" bench_update_run >/dev/null

state=$(mktemp -d /tmp/quenby-updatebench-XXXXXX)
chmod 755 "$state"
cleanup() {
    bash "$root/tests/support/servers/vsftpd.sh" stop "$state/server" >/dev/null 2>&1 || true
    rm -rf "$state"
}
trap cleanup EXIT
bash "$root/tests/support/servers/vsftpd.sh" start "$state/server" >"$state/env.sh"
# shellcheck disable=SC1091
source "$state/env.sh"
for d in textil/multempresa textil/matriz lanovira/filiais lanovira/fabrica lanovira/folha; do
    mkdir -p "$QUENBY_VSFTPD_ROOT/$d"
done
export QT_QPA_PLATFORM=offscreen
peak_after() { awk '/^peak memory/ { for (i = 1; i <= NF; i++) if ($i == "after") print $(i - 2) }'; }

# Memory flat in the file size: the same run's peak with a file 32 times smaller.
head -c $((size / 32)) /dev/urandom >"$QUENBY_VSFTPD_ROOT/textil/multempresa/small.bin"
# A date of its own: one of today at 00:00 would count as equal to a missing local file.
touch -d '2024-06-03 10:30' "$QUENBY_VSFTPD_ROOT/textil/multempresa/small.bin"
chmod -R go=rX "$QUENBY_VSFTPD_ROOT"
mkdir -p "$state/small"
small_peak=$("$build/bench/update/bench_update_run" "$QUENBY_VSFTPD_PORT" small.bin "$state/small" 1 2>/dev/null |
    peak_after)
rm -f "$QUENBY_VSFTPD_ROOT/textil/multempresa/small.bin"

head -c "$size" /dev/urandom >"$QUENBY_VSFTPD_ROOT/textil/multempresa/big512.bin"
touch -d '2024-06-03 10:30' "$QUENBY_VSFTPD_ROOT/textil/multempresa/big512.bin"
chmod -R go=rX "$QUENBY_VSFTPD_ROOT"
mkdir -p "$state/work"
for mode in passive active; do
    "$build/bench/update/bench_update_run" "$QUENBY_VSFTPD_PORT" big512.bin "$state/work" "$rounds" "$mode" |
        tee "$state/$mode.txt"
done
echo "peak memory of the run: $small_peak KiB with a $((size / 32 / 1048576)) MiB file," \
    "$(peak_after <"$state/passive.txt") KiB with a $((size / 1048576)) MiB file"
