#!/usr/bin/env bash
# Runs every benchmark on a Release build; each prints its ratio against a peer measured in
# the same run: the splitter's growth per size, the script runner against isql-fb, the
# FTP download and the update run against curl, and the whole update against a script doing the same work.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

setup/packages.sh
build=${QUENBY_BENCH_BUILD:-$root/build-bench}
export QUENBY_BENCH_BUILD=$build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" bench_all

echo "== SQL statement splitter"
"$build/bench/scripts/bench_splitter"

state=$(mktemp -d /tmp/quenby-bench-XXXXXX)
chmod 755 "$state"
trap 'bash tests/support/servers/firebird.sh stop "$state/firebird" >/dev/null 2>&1 || true; rm -rf "$state"' EXIT
bash tests/support/servers/firebird.sh start "$state/firebird" >"$state/env.sh"
# shellcheck disable=SC1091
source "$state/env.sh"
echo "== SQL script runner against isql-fb"
"$build/bench/scripts/bench_runner"
echo "== Catalogue run against isql-fb"
"$build/bench/scripts/BenchCatalogueRun"

echo "== FTP download against curl"
bench/ftp/run.sh vsftpd

echo "== Update run (main screen, progress display) against curl"
# A build of its own: it is configured with the anonymous account that vsftpd accepts.
QUENBY_BENCH_BUILD=$root/build-bench-update bench/update/run.sh

echo "== Whole update against a script with curl and isql-fb -i"
bench/e2e/run.sh "$build"
