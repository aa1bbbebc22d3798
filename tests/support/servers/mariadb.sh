#!/bin/bash
# MariaDB server for the tests, on 127.0.0.1 only, with the script catalogue database.
#   mariadb.sh start STATE_DIR   prints export lines (host, port, user, password, database)
#   mariadb.sh stop STATE_DIR
# The catalogue database holds the tables scripts and principal, empty; tests fill what they
# need. The test user may also create and drop databases named quenby_test_*.
set -u
# shellcheck source=common.bash
source "$(dirname "$0")/common.bash"
log="$state/mariadb.log"

user=quenbycat1
password=Cat4logo-Quenby-18
database=lanovira_check

stop() {
    [[ -f "$state/work_dir" ]] || return 0
    local work
    work=$(cat "$state/work_dir")
    if [[ -S "$work/mysqld.sock" ]]; then
        mariadb-admin --no-defaults --socket="$work/mysqld.sock" -uroot shutdown >>"$log" 2>&1 || true
    fi
    local safe_pid server_pid
    safe_pid=$(cat "$state/safe_pid" 2>/dev/null)
    server_pid=$(cat "$work/mysqld.pid" 2>/dev/null)
    # After the shutdown request; a server still running 10 s later is killed.
    for pid in $server_pid $safe_pid; do
        [[ "$pid" =~ ^[0-9]+$ ]] || continue
        wait_gone "$pid"
    done
    cp "$work/mariadbd.err" "$state/" 2>/dev/null || true
    [[ "$work" == /tmp/quenby-mariadb.* ]] && rm -rf "$work"
    rm -f "$state/work_dir" "$state/safe_pid"
    return 0
}

start() {
    stop
    local port
    if ! port=$(free_port_from 3306); then
        echo "mariadb: no free port" >>"$log"
        return 1
    fi
    local work
    work=$(make_work_dir mariadb) || return 1
    mkdir -p "$work/data" "$work/tmp"
    chown mysql:mysql "$work" "$work/data" "$work/tmp"
    mariadb-install-db --no-defaults --user=mysql --datadir="$work/data" --skip-test-db \
        --auth-root-authentication-method=socket >>"$log" 2>&1 || return 1
    mysqld_safe --no-defaults --user=mysql --datadir="$work/data" --tmpdir="$work/tmp" \
        --socket="$work/mysqld.sock" --pid-file="$work/mysqld.pid" --log-error="$work/mariadbd.err" \
        --bind-address=127.0.0.1 --port="$port" --skip-name-resolve --innodb-buffer-pool-size=32M \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci >>"$log" 2>&1 &
    echo $! >"$state/safe_pid"

    local ready=0
    for _ in $(seq 1 150); do
        if mariadb --no-defaults --socket="$work/mysqld.sock" -uroot -e "select 1" >>"$log" 2>&1; then
            ready=1
            break
        fi
        sleep 0.2
    done
    if ((ready == 0)); then
        cat "$work/mariadbd.err" >>"$log" 2>/dev/null
        echo "mariadb: server did not answer" >>"$log"
        return 1
    fi
    mariadb --no-defaults --socket="$work/mysqld.sock" -uroot >>"$log" 2>&1 <<SQL || return 1
CREATE DATABASE $database;
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER '$user'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON $database.* TO '$user'@'127.0.0.1', '$user'@'localhost';
GRANT ALL PRIVILEGES ON \`quenby\\_test\\_%\`.* TO '$user'@'127.0.0.1', '$user'@'localhost';
USE $database;
CREATE TABLE scripts (
    programa VARCHAR(20) NOT NULL,
    versao VARCHAR(10) NOT NULL,
    texto MEDIUMTEXT NOT NULL,
    liberado CHAR(1),
    data DATE,
    PRIMARY KEY (programa, versao)
);
CREATE TABLE principal (
    senha_ftp VARCHAR(60),
    senha_ftp2 VARCHAR(60)
);
SQL
    # Ready means the test user reaches the catalogue over TCP.
    if ! mariadb --no-defaults -h127.0.0.1 -P"$port" -u"$user" -p"$password" "$database" \
        -e "select count(*) from scripts" >>"$log" 2>&1; then
        echo "mariadb: test user cannot reach the catalogue" >>"$log"
        return 1
    fi
    echo "export QUENBY_MYSQL_HOST=127.0.0.1"
    echo "export QUENBY_MYSQL_PORT=$port"
    echo "export QUENBY_MYSQL_USER=$user"
    echo "export QUENBY_MYSQL_PASSWORD=$password"
    echo "export QUENBY_MYSQL_DATABASE=$database"
    echo "export QUENBY_MYSQL_SOCKET=$work/mysqld.sock"
}

dispatch mariadb "$log"
