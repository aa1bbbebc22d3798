#!/usr/bin/env bash
# A whole update through the real program on the production-like parts: ERP databases on the
# Firebird server, the script catalogue on MariaDB, the update server on vsftpd (a virtual user
# with the installation's FTP account). The program runs under Xvfb and is clicked through with
# xdotool; the probe plugin logs what its screens say. The runs, in order:
#   1. first update: programs replaced (with .old), every database brought to its last script;
#   2. second update: nothing downloaded, nothing changed;
#   3. a released script fails: failure record, error screen, the other databases updated;
#   4. the next start is refused while the record lies there, and goes on once it is removed;
#   5. the update server is down: the connection message and exit code 2.
#   whole-update-test.sh BUILD_DIR
# It starts its own Firebird and MariaDB servers (tests/support/servers), since it sets the
# catalogue login to the installation's own, and its own vsftpd. Needs root, as CI has.
# The L_* settings are read by the functions of setup/demo/layout.sh.
# shellcheck disable=SC2034
set -uo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)

if [[ $(id -u) != 0 ]]; then
    echo "needs root (Firebird server, vsftpd with a PAM service of its own)"
    [[ "${CI:-}" == true ]] && exit 1
    exit 77
fi
for tool in xdotool import Xvfb isql-fb mariadb db5.3_load /usr/sbin/vsftpd; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (setup/packages.sh installs it)"; exit 1; }
done

work=$(mktemp -d /tmp/quenby-e2e.XXXXXX)
chmod 755 "$work"
pam_service=quenby-e2e-$$
servers="$root/tests/support/servers"
cleanup() {
    declare -F stop_started >/dev/null && stop_started
    rm -f "/etc/pam.d/$pam_service"
    bash "$servers/mariadb.sh" stop "$work/mariadb" >/dev/null 2>&1
    bash "$servers/firebird.sh" stop "$work/firebird" >/dev/null 2>&1
    if [[ "${failures:-1}" == 0 ]]; then rm -rf "$work"; else echo "kept for inspection: $work"; fi
    return 0
}
trap cleanup EXIT

for s in firebird mariadb; do
    bash "$servers/$s.sh" start "$work/$s" >"$work/$s.env" || { echo "could not start $s"; cat "$work/$s/"*.log; exit 1; }
    # shellcheck disable=SC1090
    source "$work/$s.env"
done

failures=0
passes=0
check() { # <description> <command...>
    if "${@:2}"; then
        echo "ok   - $1"
        passes=$((passes + 1))
    else
        echo "FAIL - $1"
        failures=$((failures + 1))
    fi
}

# shellcheck source=../../setup/demo/layout.sh
source "$root/setup/demo/layout.sh"
L_OUT=$work
L_BUILD=$build
L_FB=$QUENBY_FB_SERVER
L_FB_DIR=$QUENBY_FB_DATA_DIR/e2e
L_CATALOGUE=mysql
L_MYSQL_HOST=127.0.0.1
L_MYSQL_PORT=$QUENBY_MYSQL_PORT
L_MYSQL_DATABASE=quenby_test_e2e
L_MYSQL_SOCKET=$QUENBY_MYSQL_SOCKET
L_FTP_ROOT=$work/ftp-root
L_FTP_PASS=e2e-ftp-580417
mkdir -p "$L_FB_DIR" && chmod 777 "$L_FB_DIR"

ftp_user=$(installation_value ftpAccountName) || exit 1
cat_user=$(unscramble "$(installation_value catalogueUserScrambled)") || exit 1
cat_pass=$(unscramble "$(installation_value cataloguePasswordScrambled)") || exit 1

# The catalogue in a database of its own, reached with the installation's catalogue login.
mariadb --no-defaults --socket="$L_MYSQL_SOCKET" -uroot <<SQL || exit 1
CREATE DATABASE quenby_test_e2e;
CREATE USER IF NOT EXISTS '$cat_user'@'127.0.0.1';
ALTER USER '$cat_user'@'127.0.0.1' IDENTIFIED BY '$cat_pass';
GRANT ALL PRIVILEGES ON quenby_test_e2e.* TO '$cat_user'@'127.0.0.1';
USE quenby_test_e2e;
CREATE TABLE scripts (programa VARCHAR(20) NOT NULL, versao VARCHAR(10) NOT NULL, texto MEDIUMTEXT NOT NULL,
    liberado CHAR(1), data DATE, PRIMARY KEY (programa, versao));
CREATE TABLE principal (senha_ftp VARCHAR(60), senha_ftp2 VARCHAR(60));
SQL

L_FTP_PORT=$(free_port)
lay_out || exit 1

# vsftpd with one virtual user: the installation's FTP account and the catalogue's password.
mkdir -p "$work/vsftpd-empty"
printf '%s\n%s\n' "$ftp_user" "$L_FTP_PASS" | db5.3_load -T -t hash "$work/ftp-users.db" || exit 1
printf 'auth required pam_userdb.so db=%s\naccount required pam_userdb.so db=%s\n' \
    "$work/ftp-users" "$work/ftp-users" >"/etc/pam.d/$pam_service"
cat >"$work/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$L_FTP_PORT
background=NO
anonymous_enable=NO
local_enable=YES
guest_enable=YES
guest_username=ftp
local_root=$L_FTP_ROOT
chroot_local_user=YES
allow_writeable_chroot=YES
pam_service_name=$pam_service
write_enable=NO
pasv_enable=YES
port_enable=YES
connect_from_port_20=NO
secure_chroot_dir=$work/vsftpd-empty
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
use_localtime=YES
xferlog_enable=YES
xferlog_std_format=YES
xferlog_file=$work/xfer.log
vsftpd_log_file=$work/vsftpd.log
CONF
: >"$work/xfer.log"
setsid /usr/sbin/vsftpd "$work/vsftpd.conf" </dev/null >>"$work/vsftpd.out" 2>&1 &
L_FTP_PID=$!
wait_ftp_ready "$ftp_user" "$work/vsftpd.out" || exit 1

start_display "$work" || exit 1
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
# On a real X display libxkbcommon-x11 duplicates a reply that is not NUL-terminated with
# strndup, bounded by its length; strict string checks report that as an overflow.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0
export WINEPREFIX=$L_PREFIX QUENBY_ALIASES=$L_ALIASES
export QT_PLUGIN_PATH=$build/tests/e2e/probe/plugins QT_QPA_GENERIC_PLUGINS=quenbyprobe
program=$build/shell/quenbyupdate

# One start of the program, driven to its end; sets $log (what the screens said) and $code.
run_program() { # <name> [--confirm-only] [cwd]
    local name=$1 opt=${2:-} dir=${3:-$L_INSTALL}
    log=$work/$name.log
    : >"$log"
    echo "# $name"
    (cd "$dir" && QUENBY_PROBE_LOG=$log /usr/bin/python3 "$root/setup/demo/drive.py" --shots "$work/shots/$name" \
        --log "$log" ${opt:+"$opt"} -- "$program")
    code=$?
    sed 's/^/    /' "$log"
}

retrs() { wc -l <"$work/xfer.log"; }
said() { grep -qaF -- "$1" "$log"; }
content() { tr -d '\r' <"$L_INSTALL/$1" 2>/dev/null | cut -c4-; }
wait_programs() {
    for _ in $(seq 1 50); do
        [[ -f "$L_INSTALL/Grupex.exe" && -f "$L_INSTALL/Matriz/BalcaoLoja.exe" && -f "$L_INSTALL/Filial01/Balcao.exe" &&
            -f "$L_INSTALL/Folha/Holerite.exe" ]] && return 0
        sleep 0.2
    done
}
relation_count() { # <database> <table>: the count, or nothing when isql could not answer
    echo "SET HEADING OFF; SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME='$2';" |
        isql "$(erp_location "$1")" | tr -d ' ' | grep -E '^[0-9]+$'
}
# A query that could not reach the server is asked again, so that it never passes for an answer.
relation_answer() { # <database> <table>
    local n attempt
    for attempt in 1 2 3; do
        n=$(relation_count "$@") && { echo "$n"; return 0; }
        sleep 1
    done
    echo "    isql could not read $1" >&2
    return 1
}
relation_exists() { [[ "$(relation_answer "$@")" == 1 ]]; }
relation_missing() { [[ "$(relation_answer "$@")" == 0 ]]; }
nodes_green() { ! grep -a '^NODE' "$log" | awk -F'\t' '$3 != 1 && $4 !~ / NFe$/' | grep -q .; }
shown() { grep -qaE "^SHOW	.*	$1	[0-9]+\$" "$log"; }
is() { [[ "$1" == "$2" ]] || { echo "    expected '$2', got '$1'"; return 1; }; }

# 1. First update.
run_program first
wait_programs
check "first run ends normally" is "$code" 0
check "first run ends with the success message" said "STATUS	lblstatus=Atualização finalizada com sucesso."
check "first run downloads the four archives and the news file" is "$(retrs)" 5
for f in Grupex BalcaoLoja Balcao Holerite; do
    check "first run downloaded $f.rar" grep -q "/$f.rar" "$work/xfer.log"
done
check "Grupex.exe replaced" is "$(content Grupex.exe)" "Lanovira Grupex $L_NEW_VERSION"
check "BalcaoLoja.exe replaced" is "$(content Matriz/BalcaoLoja.exe)" "Lanovira BalcaoLoja $L_NEW_VERSION"
check "Balcao.exe replaced" is "$(content Filial01/Balcao.exe)" "Lanovira Balcao $L_NEW_VERSION"
check "Holerite.exe replaced" is "$(content Folha/Holerite.exe)" "Lanovira Holerite $L_NEW_VERSION"
check "Grupex.old keeps the old program" is "$(content Grupex.old)" "Lanovira Grupex $L_OLD_VERSION"
check "BalcaoLoja.old keeps the old program" is "$(content Matriz/BalcaoLoja.old)" "Lanovira BalcaoLoja $L_OLD_VERSION"
check "Balcao.old keeps the old program" is "$(content Filial01/Balcao.old)" "Lanovira Balcao $L_OLD_VERSION"
check "Holerite.old keeps the old program" is "$(content Folha/Holerite.old)" "Lanovira Holerite $L_OLD_VERSION"
check "MATRIZ at its last released script (0004 is not released)" is "$(erp_version MATRIZ)" 0003
check "FILIAL01 got VERSAO and its script" is "$(erp_version FILIAL01)" 0002
check "FOLHA at its last script" is "$(erp_version FOLHA)" 0003
check "MATRIZ script 0003 ran" relation_exists MATRIZ COR
check "FILIAL01 script 0002 ran" relation_exists FILIAL01 CAIXA
check "the script-checking screen was shown" shown Aviso
check "MATRIZ listed and checked under Base Matriz" said "STATUS	CheckListBox1=[x] MATRIZ	"
check "FILIAL01 listed and checked under Base Filiais" said "STATUS	CheckListBox2=[x] FILIAL01	"
check "FOLHA listed and checked under Base Folha" said "STATUS	CheckListBox4=[x] FOLHA	"
check "every marked line listed its entries (8 in the four directories)" is "$(grep -ac '^NODE' "$log")" 8
check "every node ends green but NFe, which is never downloaded" nodes_green

# 2. Second update: nothing to do.
stamp_before=$(stat -c %Y "$L_INSTALL/Grupex.old" "$L_INSTALL/Matriz/BalcaoLoja.exe" | tr '\n' ' ')
run_program second
check "second run ends normally" is "$code" 0
check "second run ends with the success message" said "STATUS	lblstatus=Atualização finalizada com sucesso."
check "second run downloads nothing" is "$(retrs)" 5
check "second run replaces nothing" is "$(stat -c %Y "$L_INSTALL/Grupex.old" "$L_INSTALL/Matriz/BalcaoLoja.exe" | tr '\n' ' ')" "$stamp_before"
check "second run: every node green but NFe" nodes_green
check "versions unchanged" is "$(erp_version MATRIZ) $(erp_version FILIAL01) $(erp_version FOLHA)" "0003 0002 0003"

# 3. A released script fails on the branch database; the others still get theirs.
add_script TEXTILMATRIZ 0005 S 'ALTER TABLE COR ADD CODIGO INTEGER;\r\n'
add_script RUVIVEVADIRA 0003 S 'CREATE TABLE CAIXA2 (ID INTEGER);\r\nINSERT INTO TABELA_INEXISTENTE (ID) VALUES (1);\r\nCREATE TABLE CAIXA3 (ID INTEGER);\r\n'
add_script VAZEVARIDA 0004 S 'ALTER TABLE MES_VALE ADD OBS VARCHAR(20);\r\n'
run_program failing-script
record=$(cd "$L_INSTALL" && ls SCRIPT_ERRO_DT_*' F-FILIAL01.TXT' 2>/dev/null | head -1)
check "the error screen names the record" said "Label1=SCRIPT EM EXECUÇÃO SALVO: $record"
check "the failure record names the branch database" test -n "$record"
check "the record starts with the error comment" is "$(head -c 11 "$L_INSTALL/$record" | od -An -c | tr -s ' ')" " / * E R R O : \r \n"
check "the record holds the failing statement" grep -q "TABELA_INEXISTENTE" "$L_INSTALL/$record"
check "the error screen was shown" shown Erro
check "the run ends with the contact message" said "STATUS	lblstatus=Atualização finalizada com erros, necessário contactar Darvell Sistemas."
check "statements before the failing one stay" relation_exists FILIAL01 CAIXA2
relation_exists FILIAL01 CAIXA2 || {
    echo "    the record begins:"; head -n 8 "$L_INSTALL/$record" | sed 's/^/    /'
    echo "    the tables of FILIAL01:"; echo "SHOW TABLES;" | isql "$(erp_location FILIAL01)" 2>&1 | sed 's/^/    /'
}
check "statements after the failing one did not run" relation_missing FILIAL01 CAIXA3
check "FILIAL01 records the failed script's version" is "$(erp_version FILIAL01)" 0003
check "MATRIZ still updated" is "$(erp_version MATRIZ)" 0005
check "FOLHA, after the failure, still updated" is "$(erp_version FOLHA)" 0004

# 4. The record refuses the next start; removing it lets the program start again.
retrs_before=$(retrs)
run_program refused
check "the refused start shows the error screen" shown Erro
check "the refused start names the record" said "Label1=SCRIPT EM EXECUÇÃO SALVO: $record"
check "the refused start never reaches discovery" bash -c "! grep -qa 'Será atualizado' '$log'"
check "the refused start downloads nothing" is "$(retrs)" "$retrs_before"
rm -f "$L_INSTALL/$record"
run_program after-removal --confirm-only
check "without the record the main screen gets ready" said "STATUS	Label7=Grupex.exe - Será atualizado"

# 5. The update server is down.
stop_ftp
run_program ftp-down
check "no server: exit code 2" is "$code" 2
check "no server: the connection message" said $'MESSAGE\tNão foi possível estabelecer conexão ftp.\\r\\rTENTE MAIS TARDE.'

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
