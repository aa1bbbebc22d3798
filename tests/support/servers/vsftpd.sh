#!/bin/bash
# vsftpd FTP server for the tests, on 127.0.0.1 and a free port, anonymous login (any
# password), passive and active data connections.
#   vsftpd.sh start STATE_DIR   prints export lines: QUENBY_VSFTPD_PORT, _USER, _PASS, _ROOT
#   vsftpd.sh stop STATE_DIR
# The served root holds the same files as the pyftpdlib server's. The configuration is
# written into STATE_DIR; the packaged /etc/vsftpd.conf is not used.
set -u

cmd=${1:-}
state=${2:-}
if [[ -z "$cmd" || -z "$state" ]]; then
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
fi
mkdir -p "$state"
state=$(cd "$state" && pwd)
log="$state/vsftpd.log"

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
    # vsftpd refuses an anonymous root that the anonymous user could write to.
    chown -R root:root "$root"
    chmod -R u=rwX,go=rX "$root"
}

start() {
    stop
    local root="$state/root"
    rm -rf "$root"
    make_files "$root"
    mkdir -p "$state/empty"
    chmod 755 "$state/empty"
    local port=2321
    while ! port_free "$port"; do
        port=$((port + 1))
        if ((port > 2421)); then
            echo "vsftpd: no free port" >>"$log"
            return 1
        fi
    done
    cat >"$state/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
anon_root=$root
no_anon_password=NO
local_enable=NO
write_enable=NO
pasv_enable=YES
port_enable=YES
connect_from_port_20=NO
secure_chroot_dir=$state/empty
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=YES
vsftpd_log_file=$state/transfers.log
dirmessage_enable=NO
use_localtime=YES
CONF
    setsid /usr/sbin/vsftpd "$state/vsftpd.conf" </dev/null >>"$log" 2>&1 &
    echo $! >"$state/pid"
    for _ in $(seq 1 100); do
        if curl -s --max-time 5 --user "anonymous:quenby@" "ftp://127.0.0.1:$port/" >/dev/null 2>>"$log"; then
            echo "export QUENBY_VSFTPD_PORT=$port"
            echo "export QUENBY_VSFTPD_USER=anonymous"
            echo "export QUENBY_VSFTPD_PASS=quenby@"
            echo "export QUENBY_VSFTPD_ROOT=$root"
            return 0
        fi
        kill -0 "$(cat "$state/pid")" 2>/dev/null || break
        sleep 0.2
    done
    echo "vsftpd: did not become ready" >>"$log"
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
