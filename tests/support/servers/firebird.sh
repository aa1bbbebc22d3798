#!/bin/bash
# Firebird 3 server for the tests, listening on 127.0.0.1 only.
#   firebird.sh start STATE_DIR   prints export lines (server prefix, port, user, password, data dir)
#   firebird.sh stop STATE_DIR
# The server runs as the firebird user from a private root directory whose firebird.conf sets the
# bind address and port; the packaged configuration is left untouched. The test user ROOT
# (password 580417) is created in the security database through the SYSDBA password.
set -u
# shellcheck source=common.bash
source "$(dirname "$0")/common.bash"
log="$state/firebird.log"
fbroot_pkg=/usr/lib/x86_64-linux-gnu/firebird/3.0
[[ -d "$fbroot_pkg" ]] || fbroot_pkg=$(dirname "$(dirname "$(readlink -f /usr/lib/*/libfbclient.so.2)")")/firebird/3.0

stop() {
    if [[ -f "$state/work_dir" ]]; then
        local work
        work=$(cat "$state/work_dir")
        if [[ -f "$work/run/fbguard.pid" ]]; then
            # The pid file names the server; its parent is the guardian, which would restart it.
            local server_pid guard
            server_pid=$(cat "$work/run/fbguard.pid")
            guard=$(cat "$state/guard_pid" 2>/dev/null)
            if [[ "$(ps -o comm= -p "$guard" 2>/dev/null)" != fbguard ]]; then
                guard=$(ps -o ppid= -p "$server_pid" 2>/dev/null | tr -d ' ')
            fi
            if [[ "$(ps -o comm= -p "$guard" 2>/dev/null)" != fbguard ]]; then
                guard=$server_pid
            fi
            if [[ "$guard" =~ ^[0-9]+$ ]] && kill -0 "$guard" 2>/dev/null; then
                local children
                children=$(pgrep -P "$guard" || true)
                kill "$guard" 2>/dev/null
                wait_gone "$guard"
                for child in $children; do
                    wait_gone "$child"
                done
            fi
        fi
        [[ "$work" == /tmp/quenby-fb.* ]] && rm -rf "$work"
        rm -f "$state/work_dir" "$state/guard_pid"
    fi
    return 0
}

start() {
    stop
    local sysdba_password
    sysdba_password=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc/firebird/3.0/SYSDBA.password 2>/dev/null)
    if [[ -z "$sysdba_password" ]]; then
        echo "firebird: no SYSDBA password in /etc/firebird/3.0/SYSDBA.password" >>"$log"
        return 1
    fi
    local port
    if ! port=$(free_port_from 3050); then
        echo "firebird: no free port" >>"$log"
        return 1
    fi
    local work
    work=$(make_work_dir fb) || return 1
    mkdir -p "$work/root" "$work/run" "$work/data"
    for f in UDF plugins lib include firebird.msg plugins.conf fbtrace.conf; do
        [[ -e "$fbroot_pkg/$f" ]] && ln -sfn "$fbroot_pkg/$f" "$work/root/$f"
    done
    # Character sets load only from a module that really lies under the root's intl directory.
    cp -rL "$fbroot_pkg/intl" "$work/root/intl"
    chmod -R a+rX "$work/root"
    # A security database of its own: a server holds that file exclusively, so two servers
    # (or one left over from a run by hand) sharing the system's would break each other's logins.
    cp /var/lib/firebird/3.0/system/security3.fdb "$work/root/security3.fdb" || return 1
    cat >"$work/root/databases.conf" <<CONF
security.db = $work/root/security3.fdb
CONF
    cat >"$work/root/firebird.conf" <<CONF
UdfAccess = None
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $work/root/security3.fdb
CONF
    chown firebird:firebird "$work/run" "$work/data" "$work/root/security3.fdb"
    chmod 660 "$work/root/security3.fdb"
    # The lock directory is shared by the server and embedded access (running as root here); the
    # server must be able to use it whoever comes first.
    [[ -d /tmp/firebird ]] || install -d -o firebird -g firebird -m 0770 /tmp/firebird
    # Firebird 3 lets a user create databases only with this grant, kept in the security
    # database; it is written through embedded access before the server holds that file.
    echo "create or alter user ROOT password '580417';
grant create database to user ROOT;
commit;" | FIREBIRD="$work/root" isql-fb -q -user SYSDBA security.db >>"$log" 2>&1 ||
        echo "firebird: could not grant CREATE DATABASE to ROOT before start" >>"$log"
    chmod 1777 "$work/data"
    runuser -u firebird -- env FIREBIRD="$work/root" /usr/sbin/fbguard -daemon -forever \
        -pidfile "$work/run/fbguard.pid" >>"$log" 2>&1 || return 1

    local server="127.0.0.1/$port"
    for _ in $(seq 1 50); do
        [[ -s "$work/run/fbguard.pid" ]] && break
        sleep 0.1
    done
    ps -o ppid= -p "$(cat "$work/run/fbguard.pid" 2>/dev/null)" 2>/dev/null | tr -d ' ' >"$state/guard_pid"
    local ready=0
    for _ in $(seq 1 100); do
        if echo "create database '$server:$work/data/ready.fdb' user 'SYSDBA' password '$sysdba_password';
create or alter user ROOT password '580417';
commit;
select 1 from rdb\$database;" | isql-fb -q >>"$log" 2>&1; then
            ready=1
            break
        fi
        sleep 0.3
    done
    if ((ready == 0)); then
        echo "firebird: server did not answer on $server" >>"$log"
        return 1
    fi
    if ! echo "create database '$server:$work/data/ready-root.fdb' user 'ROOT' password '580417';
select current_user from rdb\$database;
drop database;" | isql-fb -q -bail >>"$log" 2>&1; then
        echo "firebird: user ROOT cannot log in or create a database" >>"$log"
        return 1
    fi
    echo "export QUENBY_FB_SERVER=$server"
    echo "export QUENBY_FB_HOST=127.0.0.1"
    echo "export QUENBY_FB_PORT=$port"
    echo "export QUENBY_FB_USER=ROOT"
    echo "export QUENBY_FB_PASSWORD=580417"
    echo "export QUENBY_FB_DATA_DIR=$work/data"
}

dispatch firebird "$log"
