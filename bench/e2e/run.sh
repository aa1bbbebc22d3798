#!/usr/bin/env bash
# The whole update of the demo installation, N files and M = 3 databases, by the real program
# (under Xvfb, clicked through; timed from the press of "&Atualizar agora" to its end message
# and the last executable unpacked) against peer.sh doing the same work with curl, the same
# extractor and isql-fb -i (timed as a whole process). Rounds alternate A/B after one warm-up
# each; every round starts from the same copies. Prints per-round ratios (ours/peer), their
# median and range, and the peak RSS of both. Fails when the two leave different results.
#   run.sh [BUILD_DIR]     (a Release build with quenbyupdate, quenby_extract, quenby_rarwrite,
#                           quenbyprobe; setup/bench.sh makes it)
# The L_* settings are read by the functions of setup/demo/layout.sh.
# shellcheck disable=SC2034
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-${QUENBY_BENCH_BUILD:-$root/build-bench}}" && pwd)
rounds=${QUENBY_BENCH_ROUNDS:-5}

work=$(mktemp -d /tmp/quenby-bench-e2e.XXXXXX)
cleanup() {
    stop_started
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../../setup/demo/layout.sh
source "$root/setup/demo/layout.sh"
L_OUT=$work/template
L_BUILD=$build
L_FB=embedded
L_FB_DIR=$work/template/databases
L_CATALOGUE=sqlite
L_FTP_ROOT=$work/ftp-root
L_FTP_PASS=bench-ftp-2026
L_EXTRA_FILES=${QUENBY_BENCH_FILES:-20}
L_EXTRA_KB=${QUENBY_BENCH_FILE_KB:-4096}
L_EXTRA_SCRIPTS=${QUENBY_BENCH_SCRIPTS:-25}
ftp_user=$(installation_value ftpAccountName)
L_FTP_PORT=$(free_port)
lay_out
files=$(find "$L_FTP_ROOT" -type f \( -path '*/multempresa/*' -o -path '*/matriz/*' -o -path '*/filiais/*' -o -path '*/folha/*' \) | wc -l)
bytes=$(find "$L_FTP_ROOT" -type f \( -path '*/multempresa/*' -o -path '*/matriz/*' -o -path '*/filiais/*' -o -path '*/folha/*' \) -printf '%s\n' | awk '{ s += $1 } END { print s }')
statements=$(sqlite3 "$L_OUT/check.db" "SELECT count(*) FROM scripts WHERE liberado='S'")

start_pyftpdlib "$ftp_user" "$work/ftp.log"
start_display "$work"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# The template's paths are written into the alias file, the launchers and the prefix, so each
# round copies the template back into place rather than elsewhere.
cp -a "$work/template" "$work/pristine"
reset() {
    rm -rf "$work/template"
    cp -a "$work/pristine" "$work/template"
    sync
}

now_ms() { date +%s%3N; }

# Result fingerprint: every file's content in the installation, each database's version and tables.
fingerprint() {
    (cd "$L_INSTALL" && find . -type f ! -name '*.log' -print0 | sort -z | xargs -0 md5sum)
    for db in MATRIZ FILIAL01 FOLHA; do
        echo "$db $(erp_version "$db")"
        echo "SET HEADING OFF; SELECT RDB\$RELATION_NAME FROM RDB\$RELATIONS WHERE RDB\$SYSTEM_FLAG = 0 ORDER BY 1;" |
            isql "$(erp_location "$db")" | tr -d ' \r' | grep -v '^$'
    done
}

peak_kb() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

run_ours() { # -> "<ms> <peak KiB>"
    local log=$work/ours.log
    : >"$log"
    (cd "$L_INSTALL" && WINEPREFIX=$L_PREFIX QUENBY_ALIASES=$L_ALIASES QT_PLUGIN_PATH=$build/tests/e2e/probe/plugins \
        QT_QPA_GENERIC_PLUGINS=quenbyprobe QUENBY_PROBE_LOG=$log \
        /usr/bin/python3 "$root/setup/demo/drive.py" --shots "$work/shots" --log "$log" -- \
        /usr/bin/time -v -o "$work/ours.time" "$build/shell/quenbyupdate") >"$work/ours.out" 2>&1 ||
        { cat "$work/ours.out"; echo "the program's run failed"; exit 1; }
    grep -q '^STATUS.lblstatus=Atualização finalizada com sucesso\.' "$log" || { cat "$log"; echo "no success"; exit 1; }
    local start end unpacked
    start=$(awk -F'\t' '$1 == "KEY" { print $3; exit }' "$log")
    end=$(awk -F'\t' '$1 == "STATUS" && $2 ~ /^lblstatus=Atualiza/ { print $3 }' "$log" | tail -1)
    # The extractor runs after the program has started it; the update is done when it is.
    unpacked=$(cd "$L_INSTALL" && stat -c '%.3Z' Grupex.exe Matriz/BalcaoLoja.exe Filial01/Balcao.exe Folha/Holerite.exe |
        awk '{ t = $1 * 1000; if (t > m) m = t } END { printf "%d", m }')
    ((unpacked > end)) && end=$unpacked
    # Where the time went: programs (downloads and replacement) until the script screen shows.
    local scripts_from
    scripts_from=$(awk -F'\t' '$1 == "SHOW" && $2 == "aguarde" { print $4; exit }' "$log")
    echo "ours: programs $((scripts_from - start)) ms, scripts and end $((end - scripts_from)) ms" >>"$work/phases"
    echo "$((end - start)) $(peak_kb "$work/ours.time")"
}

run_peer() { # -> "<ms> <peak KiB>"
    local start end
    start=$(now_ms)
    (cd "$L_INSTALL" && FTP_URL="ftp://$ftp_user:$L_FTP_PASS@127.0.0.1:$L_FTP_PORT" \
        EXTRACT="$L_PREFIX/drive_c/Program Files/winrar/WinRAR.exe" CATALOGUE="$L_OUT/check.db" \
        DB_MATRIZ="$L_FB_DIR/MATRIZ.fdb" DB_FILIAL01="$L_FB_DIR/FILIAL01.fdb" DB_FOLHA="$L_FB_DIR/FOLHA.fdb" \
        /usr/bin/time -v -o "$work/peer.time" bash "$root/bench/e2e/peer.sh")
    end=$(now_ms)
    echo "$((end - start)) $(peak_kb "$work/peer.time")"
}

side() { # <ours|peer> -> prints "<ms> <KiB>", leaves the fingerprint in $work/<side>.fp
    reset
    local r
    r=$("run_$1")
    fingerprint >"$work/$1.fp"
    echo "$r"
}

echo "Whole update: $files files ($((bytes / 1048576)) MiB) over FTP from pyftpdlib on 127.0.0.1, 4 executables"
echo "replaced, 3 embedded Firebird databases, $statements released scripts in the catalogue; $rounds rounds"
echo "Peer: bench/e2e/peer.sh (curl --list-only and curl --remote-time per directory, quenby_extract,"
echo "      sqlite3 for the catalogue, isql-fb -q -bail -i once per database)"
side ours >/dev/null
side peer >/dev/null
if ! diff -q "$work/ours.fp" "$work/peer.fp" >/dev/null; then
    echo "RESULTS DIFFER between the program and the peer:"
    diff "$work/ours.fp" "$work/peer.fp" | head -40
    exit 1
fi

: >"$work/phases"
ratios=()
ours_kb=0
peer_kb=0
for ((i = 1; i <= rounds; i++)); do
    if ((i % 2)); then order="ours peer"; else order="peer ours"; fi
    declare -A t=()
    for s in $order; do
        read -r ms kb < <(side "$s")
        t[$s]=$ms
        [[ $s == ours ]] && ((kb > ours_kb)) && ours_kb=$kb
        [[ $s == peer ]] && ((kb > peer_kb)) && peer_kb=$kb
    done
    diff -q "$work/ours.fp" "$work/peer.fp" >/dev/null || { echo "round $i: results differ"; exit 1; }
    ratio=$(awk -v a="${t[ours]}" -v b="${t[peer]}" 'BEGIN { printf "%.3f", a / b }')
    ratios+=("$ratio")
    printf 'round %d (%s first): ours %5d ms  peer %5d ms  ratio %s\n' "$i" "${order%% *}" "${t[ours]}" "${t[peer]}" "$ratio"
    unset t
done
sed 's/^/  /' "$work/phases"
printf '%s\n' "${ratios[@]}" | sort -n | awk -v ok="${QUENBY_BENCH_GOAL:-1.1}" '
    { r[NR] = $1 }
    END {
        m = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
        printf "time ours/peer: median %.3f (min %.3f, max %.3f); goal <= %s: %s\n", m, r[1], r[NR], ok, (m <= ok ? "met" : "NOT met")
    }'
echo "peak RSS: ours ${ours_kb} KiB (whole program with its GUI), peer ${peer_kb} KiB (largest of its processes)"
