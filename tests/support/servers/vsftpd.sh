#!/bin/bash
# vsftpd FTP server for the tests, on 127.0.0.1 and a free port, anonymous login (any
# password), passive and active data connections.
#   vsftpd.sh start STATE_DIR   prints export lines: QUENBY_VSFTPD_PORT, _USER, _PASS, _ROOT
#   vsftpd.sh stop STATE_DIR
# The served root holds the same files as the pyftpdlib server's. The configuration is
# written into STATE_DIR; the packaged /etc/vsftpd.conf is not used.
set -u

# shellcheck source=common.bash
source "$(dirname "$0")/common.bash"
# shellcheck source=ftp-common.bash
source "$(dirname "$0")/ftp-common.bash"
log="$state/vsftpd.log"

start() {
    stop
    local root="$state/root" port
    make_ftp_files "$root"
    mkdir -p "$state/empty"
    chmod 755 "$state/empty"
    if ! port=$(free_port_from 2321); then
        echo "vsftpd: no free port" >>"$log"
        return 1
    fi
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
    if ! wait_ready "$port" "anonymous:quenby@" "$state" "$log"; then
        echo "vsftpd: did not become ready" >>"$log"
        stop
        return 1
    fi
    echo "export QUENBY_VSFTPD_PORT=$port"
    echo "export QUENBY_VSFTPD_USER=anonymous"
    echo "export QUENBY_VSFTPD_PASS=quenby@"
    echo "export QUENBY_VSFTPD_ROOT=$root"
}

dispatch vsftpd "$log"
