# shellcheck shell=bash
# Lays out a whole Lanovira installation for the demo and the whole-update test (sourced, not
# run): a Wine-style prefix with the registry and the extractor in WinRAR's place, the
# multi-company installation with its launcher databases and alias file, one Firebird ERP
# database of each visible kind, the script catalogue, atualiza.cfg and the update server's
# remote tree with archives that carry newer programs.
#
# Set before calling lay_out (every path absolute):
#   L_OUT         directory for everything below (prefix, databases, alias file)
#   L_BUILD       build tree holding quenby_extract, quenby_rarwrite and the installation values
#   L_FB          "embedded", or a Firebird server prefix such as 127.0.0.1/3051
#   L_FB_DIR      where the ERP databases go (a server must be able to write there)
#   L_CATALOGUE   "sqlite", or "mysql" with L_MYSQL_HOST, L_MYSQL_PORT, L_MYSQL_DATABASE and
#                 L_MYSQL_SOCKET (the root socket that fills the catalogue)
#   L_FTP_ROOT    directory the FTP server serves (emptied and filled)
#   L_FTP_PORT    its port on 127.0.0.1
#   L_FTP_PASS    the FTP account's password
# Optional, for the benchmark: L_EXTRA_FILES files of L_EXTRA_KB KiB each beside the
# headquarters archive, and L_EXTRA_SCRIPTS more released scripts per database kind.
# Afterwards: L_PREFIX (the WINEPREFIX), L_INSTALL (the installation directory, the program's
# working directory) and L_ALIASES (the alias file) are set.

L_OLD_VERSION="2024.06"
L_NEW_VERSION="2026.12"

fail() {
    echo "layout: $*" >&2
    return 1
}

# Tool from the build tree, or a clear failure naming what is missing.
build_tool() { # <name>
    local found
    found=$(find "$L_BUILD" -type f -perm -u+x -name "$1" -not -path '*/CMakeFiles/*' 2>/dev/null | head -1)
    [[ -n "$found" ]] || fail "$1 not found under $L_BUILD (build it first)" || return 1
    echo "$found"
}

# One installation value from the generated header, e.g. ftpAccountName.
installation_value() { # <name>
    local header
    header=$(find "$L_BUILD" -path '*installation/InstallationValues.h' 2>/dev/null | head -1)
    [[ -n "$header" ]] || fail "installation/InstallationValues.h not generated under $L_BUILD" || return 1
    /usr/bin/python3 - "$header" "$1" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
m = re.search(r'\b' + re.escape(sys.argv[2]) + r'\b[^=;]*=\s*(?:u8)?(?:"((?:[^"\\]|\\.)*)"|([0-9]+))', text)
if not m:
    sys.exit("layout: no value %s in %s" % (sys.argv[2], sys.argv[1]))
print(bytes(m.group(1), "latin-1").decode("unicode_escape") if m.group(1) is not None else m.group(2))
PY
}

# The program's scrambling, reversed: digit k, then each character raised by 3k.
scramble() { # <k> <text>
    /usr/bin/python3 -c 'import sys; k=int(sys.argv[1]); print(str(k) + "".join(chr((ord(c) + 3 * k) % 256) for c in sys.argv[2]))' "$1" "$2"
}
unscramble() { # <stored>
    /usr/bin/python3 -c 'import sys; s=sys.argv[1]; k=int(s[0]) if s[:1].isdigit() else 0; print("".join(chr((ord(c) - 3 * k) % 256) for c in s[1:]))' "$1"
}

program_file() { # <file> <name> <version>
    printf 'MZ Lanovira %s %s\r\n' "$2" "$3" >"$1"
}

make_prefix() {
    local extract
    extract=$(build_tool quenby_extract) || return 1
    L_PREFIX=$L_OUT/wine
    rm -rf "$L_PREFIX"
    mkdir -p "$L_PREFIX/drive_c/Program Files/winrar" "$L_PREFIX/drive_c/Program Files (x86)" "$L_PREFIX/dosdevices"
    ln -s ../drive_c "$L_PREFIX/dosdevices/c:"
    cp "$extract" "$L_PREFIX/drive_c/Program Files/winrar/WinRAR.exe"
    # A 64-bit prefix: the program reads the 32-bit view, which names "(x86)", where no
    # WinRAR lies; it then finds it under C:\Program Files.
    cat >"$L_PREFIX/system.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Microsoft\\Windows\\CurrentVersion] 1765540800
#time=1db6b9f1e2f3a00
"CommonFilesDir"="C:\\Program Files\\Common Files"
"ProgramFilesDir"="C:\\Program Files"
"ProgramFilesDir (x86)"="C:\\Program Files (x86)"

[Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion] 1765540800
#time=1db6b9f1e2f3a00
"CommonFilesDir"="C:\\Program Files (x86)\\Common Files"
"ProgramFilesDir"="C:\\Program Files (x86)"
REG
}

sqlite_launcher() { # <file> <rows as "numero|dir_sist|executa|cam_pri" ...>
    local db=$1 row
    shift
    rm -f "$db"
    {
        echo "CREATE TABLE EMPRESAS (NUMERO INTEGER PRIMARY KEY, NOME VARCHAR(40), dir_sist VARCHAR(120), executa VARCHAR(40), cam_pri VARCHAR(40));"
        for row in "$@"; do
            IFS='|' read -r n dir exe alias <<<"$row"
            echo "INSERT INTO EMPRESAS VALUES ($n, 'Empresa $n', '$dir', '$exe', '$alias');"
        done
    } | sqlite3 "$db"
}

make_installation() {
    L_INSTALL=$L_PREFIX/drive_c/Lanovira
    mkdir -p "$L_INSTALL/Matriz" "$L_INSTALL/Filial01" "$L_INSTALL/Folha"
    program_file "$L_INSTALL/Grupex.exe" Grupex "$L_OLD_VERSION"
    program_file "$L_INSTALL/Matriz/BalcaoLoja.exe" BalcaoLoja "$L_OLD_VERSION"
    program_file "$L_INSTALL/Filial01/Balcao.exe" Balcao "$L_OLD_VERSION"
    program_file "$L_INSTALL/Folha/Holerite.exe" Holerite "$L_OLD_VERSION"
    sqlite_launcher "$L_OUT/multempresa.db" \
        '1|C:\Lanovira\Matriz|BalcaoLoja.exe|MATRIZ' '2|C:\Lanovira\Filial01\|Balcao.exe|FILIAL01'
    sqlite_launcher "$L_OUT/multfolha.db" '1|C:\Lanovira\Folha|Holerite.exe|FOLHA'
}

# Connection string of an ERP database, as its alias gives it to the program.
erp_location() { # <name>
    if [[ "$L_FB" == embedded ]]; then
        echo "$L_FB_DIR/$1.fdb"
    else
        echo "$L_FB:$L_FB_DIR/$1.fdb"
    fi
}

isql() { # <database location> ; SQL on stdin
    if [[ "$1" == *:* ]]; then
        isql-fb -q -bail -user ROOT -password 580417 "$1"
    else
        isql-fb -q -bail -user ROOT "$1"
    fi
}

# One dialect-1 ERP database with the table that gives it its kind; version "" means no VERSAO.
make_erp_db() { # <name> <kind table DDL> <version>
    local location
    location=$(erp_location "$1")
    rm -f "$L_FB_DIR/$1.fdb"
    local user_clause="USER 'ROOT'"
    [[ "$L_FB" != embedded ]] && user_clause="USER 'ROOT' PASSWORD '580417'"
    {
        echo "SET SQL DIALECT 1;"
        echo "CREATE DATABASE '$location' $user_clause PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
        echo "$2"
        if [[ -n "$3" ]]; then
            echo "CREATE TABLE VERSAO (VERSAO VARCHAR(10));"
            echo "INSERT INTO VERSAO (VERSAO) VALUES ('$3');"
        fi
        echo "COMMIT;"
    } | isql-fb -q -bail >/dev/null || fail "could not create $location" || return 1
}

make_erp_databases() {
    mkdir -p "$L_FB_DIR"
    make_erp_db MATRIZ "CREATE TABLE ORDEM_SST (NUMERO INTEGER NOT NULL, EMISSAO TIMESTAMP);" 0001 || return 1
    make_erp_db FILIAL01 "CREATE TABLE VENDAS (ID INTEGER NOT NULL, TOTAL NUMERIC(15,2));" "" || return 1
    make_erp_db FOLHA "CREATE TABLE MES_VALE (MES INTEGER NOT NULL, ANO INTEGER);" 0001 || return 1
}

# The version an ERP database records, or "(no VERSAO)".
erp_version() { # <name>
    local out
    out=$(echo "SET HEADING OFF; SELECT VERSAO FROM VERSAO;" | isql "$(erp_location "$1")" 2>&1) ||
        { echo "(no VERSAO)"; return 0; }
    echo "$out" | tr -d '\r' | awk 'NF { print $1; exit }'
}

catalogue_sql() { # SQL on stdin
    if [[ "$L_CATALOGUE" == sqlite ]]; then
        sqlite3 "$L_OUT/check.db"
    else
        mariadb --no-defaults --socket="$L_MYSQL_SOCKET" -uroot "$L_MYSQL_DATABASE"
    fi
}

sql_text() { # <text> -> quoted SQL literal
    /usr/bin/python3 -c 'import sys; print("'"'"'" + sys.argv[1].replace("'"'"'", "'"''"'") + "'"'"'")' "$1"
}

# One catalogue row; texto is given with \r\n escapes and stored with real CR LF line ends
# (the command-line clients would drop a CR at a line's end).
add_script() { # <programa> <versao> <liberado> <texto>
    if [[ "$L_CATALOGUE" == sqlite ]]; then
        /usr/bin/python3 - "$L_OUT/check.db" "$@" <<'PY'
import sqlite3, sys
db, programa, versao, liberado, texto = sys.argv[1:]
texto = texto.replace("\\r", "\r").replace("\\n", "\n")
with sqlite3.connect(db) as c:
    c.execute("INSERT INTO scripts (programa, versao, texto, liberado, data) VALUES (?, ?, ?, ?, '2026-12-01')",
              (programa, versao, texto, liberado))
PY
    else
        # MariaDB reads \r and \n inside a quoted string as CR and LF.
        echo "INSERT INTO scripts (programa, versao, texto, liberado, data) VALUES ('$1', '$2', $(sql_text "$4"), '$3', '2026-12-01');" |
            catalogue_sql
    fi
}

make_catalogue() {
    if [[ "$L_CATALOGUE" == sqlite ]]; then
        rm -f "$L_OUT/check.db"
        echo "CREATE TABLE scripts (programa VARCHAR(20) NOT NULL, versao VARCHAR(10) NOT NULL, texto TEXT NOT NULL,
                liberado CHAR(1), data DATE, PRIMARY KEY (programa, versao));
              CREATE TABLE principal (senha_ftp VARCHAR(60), senha_ftp2 VARCHAR(60));" | catalogue_sql
    else
        echo "DELETE FROM scripts; DELETE FROM principal;" | catalogue_sql
    fi
    # atualiza.cfg selects the second password; the first is a stale one that would fail.
    echo "INSERT INTO principal (senha_ftp, senha_ftp2) VALUES ($(sql_text "$(scramble 3 stale-password)"), $(sql_text "$(scramble 2 "$L_FTP_PASS")"));" |
        catalogue_sql
    add_script TEXTILMATRIZ 0002 S 'ALTER TABLE ORDEM_SST ADD CLIENTE VARCHAR(40);\r\nCOMMIT WORK;\r\n'
    add_script TEXTILMATRIZ 0003 S 'CREATE TABLE COR (ID INTEGER NOT NULL, NOME VARCHAR(30));\r\nINSERT INTO COR (ID, NOME) VALUES (1, '"'"'AZUL'"'"');\r\n'
    add_script TEXTILMATRIZ 0004 N 'DROP TABLE ORDEM_SST;\r\n'
    add_script RUVIVEVADIRA 0002 S 'CREATE TABLE CAIXA (ID INTEGER NOT NULL, VALOR NUMERIC(15,2));\r\n'
    add_script VAZEVARIDA 0002 S 'ALTER TABLE MES_VALE ADD VALOR NUMERIC(15,2);\r\n'
    add_script VAZEVARIDA 0003 S 'INSERT INTO MES_VALE (MES, ANO, VALOR) VALUES (12, 2026, 150);\r\n'
    local i j key text
    for ((i = 1; i <= ${L_EXTRA_SCRIPTS:-0}; i++)); do
        for key in TEXTILMATRIZ RUVIVEVADIRA VAZEVARIDA; do
            text="CREATE TABLE EXTRA_$i (ID INTEGER NOT NULL, NOME VARCHAR(40));\\r\\n"
            for ((j = 1; j <= 20; j++)); do
                text+="INSERT INTO EXTRA_$i (ID, NOME) VALUES ($j, 'linha $j');\\r\\n"
            done
            add_script "$key" "$(printf '1%03d' "$i")" S "$text"
        done
    done
}

write_aliases() {
    L_ALIASES=$L_OUT/aliases.conf
    {
        echo "# Demo installation's database aliases."
        echo "[MULTLANOVIRA]"
        echo "DRIVER=SQLITE"
        echo "DATABASE NAME=$L_OUT/multempresa.db"
        echo
        echo "[MULTFOLHA]"
        echo "DRIVER=SQLITE"
        echo "DATABASE NAME=$L_OUT/multfolha.db"
        echo
        echo "[Check]"
        if [[ "$L_CATALOGUE" == sqlite ]]; then
            echo "DRIVER=SQLITE"
            echo "DATABASE NAME=$L_OUT/check.db"
        else
            echo "DRIVER=MYSQL"
            echo "SERVER NAME=$L_MYSQL_HOST"
            echo "PORT=$L_MYSQL_PORT"
            echo "DATABASE NAME=$L_MYSQL_DATABASE"
        fi
        for db in MATRIZ FILIAL01 FOLHA; do
            echo
            echo "[$db]"
            echo "DRIVER=FIREBIRD"
            echo "SERVER NAME=$(erp_location $db)"
            echo "USER NAME=ROOT"
        done
    } >"$L_ALIASES"
}

write_cfg() {
    # Host, port, passive mode, and a non-empty fourth line: the password from senha_ftp2.
    printf '127.0.0.1\r\n%s\r\nTRUE\r\n2\r\n' "$L_FTP_PORT" >"$L_INSTALL/atualiza.cfg"
}

# The update server's tree: each line's archive with the newer program, dated ten days ago.
make_remote_tree() {
    local rarwrite work stamp
    rarwrite=$(build_tool quenby_rarwrite) || return 1
    work=$(mktemp -d)
    stamp="$(date -d '-10 days' +%F) 10:30:00"
    rm -rf "$L_FTP_ROOT"
    mkdir -p "$L_FTP_ROOT/textil/multempresa/Arquivos_dlls" "$L_FTP_ROOT/textil/multempresa/NFe" \
        "$L_FTP_ROOT/textil/matriz" "$L_FTP_ROOT/lanovira/filiais" "$L_FTP_ROOT/lanovira/fabrica" \
        "$L_FTP_ROOT/lanovira/folha/Arquivos_dlls"
    local spec
    for spec in textil/multempresa/Grupex textil/matriz/BalcaoLoja lanovira/filiais/Balcao \
        lanovira/fabrica/BalcaoF lanovira/folha/Holerite; do
        local name=${spec##*/}
        program_file "$work/$name.exe" "$name" "$L_NEW_VERSION"
        "$rarwrite" "$L_FTP_ROOT/$spec.rar" "$name.exe=$work/$name.exe" >/dev/null ||
            fail "quenby_rarwrite failed for $spec.rar" || return 1
    done
    printf 'Novidades da versao %s\r\n' "$L_NEW_VERSION" >"$L_FTP_ROOT/textil/matriz/Novidades.txt"
    local i
    for ((i = 1; i <= ${L_EXTRA_FILES:-0}; i++)); do
        head -c "$((${L_EXTRA_KB:-1024} * 1024))" /dev/urandom >"$L_FTP_ROOT/textil/matriz/$(printf 'Dados%03d.bin' "$i")"
    done
    find "$L_FTP_ROOT" -exec touch -h -d "$stamp" {} +
    chmod -R a+rX "$L_FTP_ROOT"
    rm -rf "$work"
}

lay_out() {
    mkdir -p "$L_OUT"
    make_prefix || return 1
    make_installation || return 1
    make_erp_databases || return 1
    make_catalogue || return 1
    write_aliases
    write_cfg
    make_remote_tree || return 1
}

# A free TCP port on 127.0.0.1.
free_port() {
    /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Xvfb on a display of its own, ready when this returns: exports DISPLAY and a private
# XDG_RUNTIME_DIR (Qt wants one; a root session without a desktop has none).
start_display() { # <work dir>
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$1/display" >"$1/xvfb.log" 2>&1 &
    L_XVFB_PID=$!
    for _ in $(seq 1 50); do [[ -s "$1/display" ]] && break; sleep 0.1; done
    DISPLAY=:$(cat "$1/display")
    export DISPLAY
    for _ in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.1; done
    fail "Xvfb did not start (see $1/xvfb.log)"
}

# Waits until the FTP server of L_FTP_PID on L_FTP_PORT lets the account list its root.
wait_ftp_ready() { # <user> <server log>
    for _ in $(seq 1 50); do
        curl -s --max-time 2 --user "$1:$L_FTP_PASS" "ftp://127.0.0.1:$L_FTP_PORT/" >/dev/null && return 0
        kill -0 "$L_FTP_PID" 2>/dev/null || break
        sleep 0.2
    done
    fail "the FTP server on 127.0.0.1:$L_FTP_PORT did not come up (see $2)"
}

# pyftpdlib serving L_FTP_ROOT on 127.0.0.1:L_FTP_PORT to one account, ready when this returns.
start_pyftpdlib() { # <user> <log>
    setsid /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$L_FTP_PORT" -d "$L_FTP_ROOT" -u "$1" -P "$L_FTP_PASS" \
        </dev/null >"$2" 2>&1 &
    L_FTP_PID=$!
    wait_ftp_ready "$1" "$2"
}

# Stops the FTP server; stop_started also Xvfb. A killed process's status is no failure here.
stop_ftp() {
    if [[ -n "${L_FTP_PID:-}" ]]; then
        kill "$L_FTP_PID" 2>/dev/null || true
        wait "$L_FTP_PID" 2>/dev/null || true
    fi
    L_FTP_PID=
}
stop_started() {
    stop_ftp
    if [[ -n "${L_XVFB_PID:-}" ]]; then
        kill "$L_XVFB_PID" 2>/dev/null || true
        wait "$L_XVFB_PID" 2>/dev/null || true
    fi
    L_XVFB_PID=
}
