#!/usr/bin/env bash
# Installs what is missing, builds the program and runs a whole update on a demo installation
# made in demo-out/: a Wine-style prefix with the extractor in WinRAR's place, the
# multi-company installation, embedded Firebird ERP databases, the script catalogue on SQLite
# and a local FTP server (pyftpdlib on 127.0.0.1) with newer programs. With a display the
# clicking is yours; without one it runs under Xvfb, clicks through with xdotool, saves a
# screenshot of every screen in demo-out/screenshots/ and runs a second time, which finds
# everything up to date. It prints what each run did and stops everything it started.
# The L_* settings are read by the functions of setup/demo/layout.sh.
# shellcheck disable=SC2034
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

setup/packages.sh
build=$root/build-demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" quenbyupdate quenby_extract quenby_rarwrite quenbyprobe

out=$root/demo-out
rm -rf "$out"
mkdir -p "$out/screenshots"

# shellcheck source=demo/layout.sh
source "$root/setup/demo/layout.sh"
L_OUT=$out
L_BUILD=$build
L_FB=embedded
L_FB_DIR=$out/databases
L_CATALOGUE=sqlite
L_FTP_ROOT=$out/ftp-root
L_FTP_PASS=demo-ftp-2026
ftp_user=$(installation_value ftpAccountName)
[[ -n "$ftp_user" ]] || fail "the installation's FTP account name is empty"

# The update server: pyftpdlib on 127.0.0.1 with the installation's FTP account.
L_FTP_PORT=$(free_port)
echo "Laying out the demo installation in $out"
lay_out

ftp_log=$out/ftp-server.log
trap stop_started EXIT
start_pyftpdlib "$ftp_user" "$ftp_log"
echo "FTP server on 127.0.0.1:$L_FTP_PORT (user $ftp_user), serving $L_FTP_ROOT"

export WINEPREFIX=$L_PREFIX
export QUENBY_ALIASES=$L_ALIASES
export QT_PLUGIN_PATH=$build/tests/e2e/probe/plugins
export QT_QPA_GENERIC_PLUGINS=quenbyprobe
# Qt wants a private runtime directory; a root session without a desktop has none.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    export XDG_RUNTIME_DIR=$out/runtime
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi
program=$build/shell/quenbyupdate
# With a display of their own, the person in front of it does the clicking.
interactive=${DISPLAY:+yes}

versions() {
    local db
    for db in MATRIZ FILIAL01 FOLHA; do printf '%s=%s ' "$db" "$(erp_version "$db")"; done
}
programs() {
    local f
    (cd "$L_INSTALL" && for f in Grupex.exe Matriz/BalcaoLoja.exe Filial01/Balcao.exe Folha/Holerite.exe; do
        printf '    %-24s %s\n' "$f" "$(tr -d '\r' <"$f" 2>/dev/null | cut -c4- || echo missing)"
    done)
}

# What one run did, from the FTP server's log, the files and the databases themselves.
summary() { # <run name> <versions before> <ftp log lines before> <probe log>
    echo "== $1: summary"
    local downloads
    downloads=$(tail -n +"$(($3 + 1))" "$ftp_log" | grep -o 'RETR [^ ]*' | sed "s|^RETR $L_FTP_ROOT|    |" || true)
    echo "  files downloaded: $(printf '%s' "$downloads" | grep -c . || true)"
    [[ -n "$downloads" ]] && echo "$downloads"
    echo "  programs now:"
    programs
    echo "  backups (.old):"
    (cd "$L_INSTALL" && find . -name '*.old' | sort | sed 's/^\.\//    /')
    echo "  database versions before: $2"
    echo "  database versions after:  $(versions)"
    local end
    end=$(grep -a '^STATUS.lblstatus=Atualiza' "$4" | tail -1 | cut -f2 | cut -d= -f2- || true)
    echo "  end message: ${end:-(none)}"
    local records
    records=$(cd "$L_INSTALL" && ls SCRIPT_ERRO* 2>/dev/null || true)
    [[ -n "$records" ]] && echo "  failure record: $records"
    return 0
}

# The extractor runs on its own after the program has started it; wait for the programs.
wait_extracted() {
    for _ in $(seq 1 50); do
        if ! (cd "$L_INSTALL" && ls Grupex.exe Matriz/BalcaoLoja.exe Filial01/Balcao.exe Folha/Holerite.exe \
            >/dev/null 2>&1); then
            sleep 0.2
            continue
        fi
        return 0
    done
}

one_run() { # <run name>
    local before ftp_before log=$out/$1-screens.log
    before=$(versions)
    ftp_before=$(wc -l <"$ftp_log")
    echo "== $1"
    echo "  programs before:"
    programs
    : >"$log"
    local code=0
    if [[ -n "$interactive" ]]; then
        echo "  The program is open on your display: tick both boxes, Continuar, Atualizar agora."
        (cd "$L_INSTALL" && QUENBY_PROBE_LOG=$log "$program") || code=$?
    else
        (cd "$L_INSTALL" && QUENBY_PROBE_LOG=$log /usr/bin/python3 "$root/setup/demo/drive.py" \
            --shots "$out/screenshots/$1" --log "$log" -- "$program") || code=$?
    fi
    wait_extracted
    summary "$1" "$before" "$ftp_before" "$log"
    return $code
}

if [[ -n "$interactive" ]]; then
    one_run run
    exit 0
fi

echo "No display: running under Xvfb; screenshots go to $out/screenshots"
start_display "$out"
one_run first-run
one_run second-run

# A start refused by a script failure record left in the installation directory.
blocked=$out/blocked
mkdir -p "$blocked"
printf '/* ERRO: \r\n' >"$blocked/SCRIPT_ERRO_DT_07-03-2024_HR_14-05-09 F-FILIAL01.TXT"
echo "== blocked start (failure record present)"
(cd "$blocked" && QUENBY_PROBE_LOG=$out/blocked-screens.log /usr/bin/python3 "$root/setup/demo/drive.py" \
    --shots "$out/screenshots/blocked" --log "$out/blocked-screens.log" -- "$program") || true
echo "Screenshots:"
find "$out/screenshots" -name '*.png' | sort | sed 's/^/  /'
