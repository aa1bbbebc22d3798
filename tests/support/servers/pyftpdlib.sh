#!/bin/bash
# pyftpdlib FTP server for the tests, on 127.0.0.1 and a free port, with one user.
#   pyftpdlib.sh start STATE_DIR   prints export lines: QUENBY_PYFTPD_PORT, _USER, _PASS, _ROOT
#   pyftpdlib.sh stop STATE_DIR
# The served root holds the files the FTP tests download: empty.bin, small.txt, block.bin
# (65536 bytes), big.bin (3 MiB) and sub/inner.txt.
# Options after STATE_DIR, for tests that bring their own tree and account:
#   --root DIR    serve DIR as it is instead of the test files
#   --user NAME --pass PASSWORD    the account to log in with
set -u

# shellcheck source=common.bash
source "$(dirname "$0")/common.bash"
# shellcheck source=ftp-common.bash
source "$(dirname "$0")/ftp-common.bash"
log="$state/pyftpdlib.log"

user=quenby
pass=ftp-test-580417
own_root=
shift 2
while (($# > 0)); do
    case $1 in
    --root) own_root=$2 ;;
    --user) user=$2 ;;
    --pass) pass=$2 ;;
    *)
        echo "pyftpdlib: unknown option $1" >&2
        exit 2
        ;;
    esac
    shift 2
done

start() {
    stop
    local root="$state/root" port
    if [[ -n "$own_root" ]]; then
        root=$own_root
    else
        make_ftp_files "$root"
    fi
    if ! port=$(free_port_from 2121); then
        echo "pyftpdlib: no free port" >>"$log"
        return 1
    fi
    setsid /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$port" -d "$root" -u "$user" -P "$pass" \
        </dev/null >>"$log" 2>&1 &
    echo $! >"$state/pid"
    if ! wait_ready "$port" "$user:$pass" "$state" "$log"; then
        echo "pyftpdlib: did not become ready" >>"$log"
        stop
        return 1
    fi
    echo "export QUENBY_PYFTPD_PORT=$port"
    echo "export QUENBY_PYFTPD_USER=$user"
    echo "export QUENBY_PYFTPD_PASS=$pass"
    echo "export QUENBY_PYFTPD_ROOT=$root"
}

dispatch pyftpdlib "$log"
