#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan (warnings as
# errors), starts the test servers on 127.0.0.1, runs every test and the fuzzers briefly,
# and stops the servers again. Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

setup/packages.sh

jobs=$(nproc)
build=${QUENBY_TEST_BUILD:-$root/build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENBY_SANITIZE=ON
ninja -C "$build" -j"$jobs"

state=$(mktemp -d /tmp/quenby-servers-XXXXXX)
chmod 755 "$state"
stop_servers() {
    for s in "$root"/tests/support/servers/*.sh; do
        [ -e "$s" ] && bash "$s" stop "$state/$(basename "$s" .sh)" >/dev/null 2>&1 || true
    done
}
trap stop_servers EXIT

: >"$state/env.sh"
for s in "$root"/tests/support/servers/*.sh; do
    [ -e "$s" ] || continue
    name=$(basename "$s" .sh)
    mkdir -p "$state/$name"
    echo "Starting test server: $name"
    bash "$s" start "$state/$name" >>"$state/env.sh"
done
# shellcheck disable=SC1091
source "$state/env.sh"

export CI=${CI:-true}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 600

# Each parser's fuzzer runs for a short while on a clang build of its own.
fuzzbuild=$root/build-fuzz
cmake -S . -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DQUENBY_FUZZ=ON -DQUENBY_TESTS=OFF
ninja -C "$fuzzbuild" -j"$jobs" fuzz_all
for f in $(find "$fuzzbuild/fuzz" -maxdepth 3 -type f -executable -name 'fuzz_*' | sort); do
    echo "Fuzzing $(basename "$f") for ${QUENBY_FUZZ_SECONDS:-30} s"
    corpus=$(mktemp -d)
    "$f" -max_total_time="${QUENBY_FUZZ_SECONDS:-30}" -print_final_stats=0 "$corpus" 2>"$corpus.log" \
        || { tail -50 "$corpus.log"; exit 1; }
    rm -rf "$corpus" "$corpus.log"
done
echo "All tests passed."
