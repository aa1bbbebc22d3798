#!/bin/bash
# Download benchmark of the FTP client against curl on this machine: starts a local FTP
# server (vsftpd by default, or pyftpdlib), puts a file of random bytes in its root, and runs
# both downloaders as whole processes in alternating rounds, in passive and in active mode.
#   bench/ftp/run.sh [vsftpd|pyftpdlib]     ROUNDS=n sets the rounds (default 5),
#                                           SIZE_MIB=n the file size (default 512)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=${1:-vsftpd}
rounds=${ROUNDS:-5}
size_mib=${SIZE_MIB:-512}
case "$server" in
vsftpd) prefix=QUENBY_VSFTPD ;;
pyftpdlib) prefix=QUENBY_PYFTPD ;;
*)
    echo "usage: $0 [vsftpd|pyftpdlib]" >&2
    exit 2
    ;;
esac

build=${QUENBY_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" bench_ftp_download >/dev/null

state=$(mktemp -d /tmp/quenby-ftpbench-XXXXXX)
chmod 755 "$state"
cleanup() {
    bash "$root/tests/support/servers/$server.sh" stop "$state/server" >/dev/null 2>&1 || true
    rm -rf "$state"
}
trap cleanup EXIT
bash "$root/tests/support/servers/$server.sh" start "$state/server" >"$state/env.sh"
# shellcheck disable=SC1091
source "$state/env.sh"
port_var=${prefix}_PORT user_var=${prefix}_USER pass_var=${prefix}_PASS root_var=${prefix}_ROOT
file=big${size_mib}.bin
head -c $((size_mib * 1048576)) /dev/urandom >"${!root_var}/$file"
chmod 644 "${!root_var}/$file"
mkdir -p "$state/out"

for mode in passive active; do
    "$build/bench/ftp/bench_ftp_download" 127.0.0.1 "${!port_var}" "${!user_var}" "${!pass_var}" "$file" \
        "$state/out" "$rounds" "$mode"
done
