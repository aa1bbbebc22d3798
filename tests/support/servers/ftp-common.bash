# Shared by pyftpdlib.sh and vsftpd.sh (sourced after common.bash, not run): stopping the
# server recorded in STATE_DIR/pid, and the files both servers serve to the FTP tests.

stop() {
    if [[ -f "$state/pid" ]]; then
        local pid
        pid=$(cat "$state/pid")
        if [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null
            wait_gone "$pid"
        fi
        rm -f "$state/pid"
    fi
    return 0
}

# empty.bin, small.txt, block.bin (65536 bytes), big.bin (3 MiB) and sub/inner.txt, owned by
# root and readable by all (vsftpd refuses an anonymous root its user could write to).
make_ftp_files() {
    local root=$1
    rm -rf "$root"
    mkdir -p "$root/sub"
    : >"$root/empty.bin"
    printf 'Lanovira update test file\r\nsecond line\r\n' >"$root/small.txt"
    head -c 65536 /dev/urandom >"$root/block.bin"
    head -c 3145728 /dev/urandom >"$root/big.bin"
    printf 'inside\n' >"$root/sub/inner.txt"
    chown -R root:root "$root" 2>/dev/null || true
    chmod -R u=rwX,go=rX "$root"
}

# Waits until a listing with the given credentials works; $3 is the server's pid file.
wait_ready() {
    local port=$1 credentials=$2 state=$3 log=$4
    for _ in $(seq 1 100); do
        if curl -s --max-time 5 --user "$credentials" "ftp://127.0.0.1:$port/" >/dev/null 2>>"$log"; then
            return 0
        fi
        kill -0 "$(cat "$state/pid")" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}
