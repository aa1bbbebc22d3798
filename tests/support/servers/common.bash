# Shared by every server script here (sourced, not run): arguments, free ports, waiting for a
# process to end, and the start/stop dispatch. The sourcing script defines start and stop.

cmd=${1:-}
state=${2:-}
if [[ -z "$cmd" || -z "$state" ]]; then
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
fi
mkdir -p "$state"
state=$(cd "$state" && pwd)

port_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Prints the first free port from $1 on (at most 100 tried).
free_port_from() {
    local port=$1
    while ! port_free "$port"; do
        port=$((port + 1))
        ((port <= $1 + 100)) || return 1
    done
    echo "$port"
}

# Makes /tmp/quenby-NAME.XXXXXX, readable by all (servers run as their own users and must reach
# it, which a STATE_DIR below a private directory would not allow), records it in
# STATE_DIR/work_dir and prints it.
make_work_dir() {
    local work
    work=$(mktemp -d "/tmp/quenby-$1.XXXXXX") || return 1
    chmod 755 "$work"
    echo "$work" >"$state/work_dir"
    echo "$work"
}

# Waits up to 10 s for a process to end, then kills it.
wait_gone() {
    local pid=$1
    [[ "$pid" =~ ^[0-9]+$ ]] || return 0
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.2
    done
    kill -9 "$pid" 2>/dev/null || true
}

# Runs start or stop; a failed start says where its log is.
dispatch() {
    local name=$1 log=$2
    case "$cmd" in
    start)
        if ! start; then
            echo "$name: start failed, see $log" >&2
            exit 1
        fi
        ;;
    stop) stop ;;
    *)
        echo "usage: $0 start|stop STATE_DIR" >&2
        exit 2
        ;;
    esac
}
