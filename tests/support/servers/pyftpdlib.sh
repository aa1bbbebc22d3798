#!/bin/bash
# pyftpdlib FTP server for the tests, on 127.0.0.1 and a free port, with one user.
#   pyftpdlib.sh start STATE_DIR   prints export lines: QUENBY_PYFTPD_PORT, _USER, _PASS, _ROOT
#   pyftpdlib.sh stop STATE_DIR
# The served root holds the files the FTP tests download: empty.bin, small.txt, block.bin
# (65536 bytes), big.bin (3 MiB) and sub/inner.txt.
set -u

cmd=${1:-}
state=${2:-}
if [[ -z "$cmd" || -z "$state" ]]; then
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
fi
mkdir -p "$state"
state=$(cd "$state" && pwd)
log="$state/pyftpdlib.log"
user=quenby
pass=ftp-test-580417

port_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

stop() {
    if [[ -f "$state/pid" ]]; then
        local pid
        pid=$(cat "$state/pid")
        if [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null
            for _ in $(seq 1 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -9 "$pid" 2>/dev/null || true
        fi
        rm -f "$state/pid"
    fi
    return 0
}

make_files() {
    local root=$1
    mkdir -p "$root/sub"
    : >"$root/empty.bin"
    printf 'Lanovira update test file\r\nsecond line\r\n' >"$root/small.txt"
    head -c 65536 /dev/urandom >"$root/block.bin"
    head -c 3145728 /dev/urandom >"$root/big.bin"
    printf 'inside\n' >"$root/sub/inner.txt"
    chmod -R a+rX "$root"
}

start() {
    stop
    local root="$state/root"
    rm -rf "$root"
    make_files "$root"
    local port=2121
    while ! port_free "$port"; do
        port=$((port + 1))
        if ((port > 2221)); then
            echo "pyftpdlib: no free port" >>"$log"
            return 1
        fi
    done
    setsid /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$port" -d "$root" -u "$user" -P "$pass" \
        </dev/null >>"$log" 2>&1 &
    echo $! >"$state/pid"
    for _ in $(seq 1 100); do
        if curl -s --max-time 5 --user "$user:$pass" "ftp://127.0.0.1:$port/" >/dev/null 2>>"$log"; then
            echo "export QUENBY_PYFTPD_PORT=$port"
            echo "export QUENBY_PYFTPD_USER=$user"
            echo "export QUENBY_PYFTPD_PASS=$pass"
            echo "export QUENBY_PYFTPD_ROOT=$root"
            return 0
        fi
        kill -0 "$(cat "$state/pid")" 2>/dev/null || break
        sleep 0.2
    done
    echo "pyftpdlib: did not become ready" >>"$log"
    stop
    return 1
}

case "$cmd" in
start) start ;;
stop) stop ;;
*)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
