#!/usr/bin/env bash
# The peer of the whole-update benchmark: what an administrator's script would do for the same
# update with the usual tools. In the installation directory: list each product line's
# directory and download its files with curl (dates kept), back up and replace each line's
# executable with the extractor, then bring each database to its last released script with
# one isql-fb -i run (all pending scripts and the new version, committed).
# Environment: FTP_URL (ftp://user:pass@127.0.0.1:port), EXTRACT, CATALOGUE (SQLite file),
# and DB_MATRIZ, DB_FILIAL01, DB_FOLHA (embedded database paths).
set -euo pipefail

fetch_dir() { # <remote dir> <names to skip...>
    local dir=$1 name
    shift
    local args=()
    while IFS= read -r name; do
        name=${name%$'\r'}
        [[ -z "$name" ]] && continue
        local skip=
        for s in "$@"; do [[ "$name" == "$s" ]] && skip=1; done
        [[ -n "$skip" ]] && continue
        args+=(-o "$name" "$FTP_URL/$dir/$name")
    done < <(curl -s --list-only "$FTP_URL/$dir/")
    ((${#args[@]})) && curl -s --fail --remote-time "${args[@]}"
    return 0
}

replace() { # <archive> <executable> <backup> <extract mode> <destination>
    if [[ -f "$2" ]]; then
        cp -p "$2" "$3"
        rm -f "$2"
    fi
    if [[ "$4" == e ]]; then
        "$EXTRACT" e -o+ "$1" "$5"
    else
        "$EXTRACT" x -o+ "$1" '*.exe' "$5"
    fi
}

fetch_dir textil/multempresa Arquivos_dlls NFe
replace Grupex.rar Grupex.exe Grupex.old e ./
fetch_dir textil/matriz Arquivos_dlls
replace BalcaoLoja.rar Matriz/BalcaoLoja.exe Matriz/BalcaoLoja.old x Matriz/
fetch_dir lanovira/filiais Arquivos_dlls
replace Balcao.rar Filial01/Balcao.exe Filial01/Balcao.old x Filial01/
fetch_dir lanovira/folha Arquivos_dlls
replace Holerite.rar Folha/Holerite.exe Folha/Holerite.old x Folha/

update_db() { # <database> <program key>
    local db=$1 key=$2 current script
    script=$(mktemp)
    current=$(echo "SET HEADING OFF; SELECT VERSAO FROM VERSAO;" | isql-fb -q -user ROOT "$db" 2>/dev/null |
        tr -d '\r' | awk 'NF { print $1; exit }') || true
    {
        echo "SET SQL DIALECT 1;"
        echo "SET AUTODDL ON;"
        if [[ -z "$current" ]]; then
            # No version table yet: create it, as the program does.
            echo "CREATE TABLE VERSAO (VERSAO VARCHAR(10));"
            echo "INSERT INTO VERSAO (VERSAO) VALUES ('0');"
            echo "COMMIT;"
            current=0
        fi
        sqlite3 "$CATALOGUE" "SELECT texto FROM scripts WHERE programa='$key' AND versao>'$current' AND liberado='S' ORDER BY versao" |
            tr -d '\r' | grep -vi 'COMMIT WORK'
        last=$(sqlite3 "$CATALOGUE" "SELECT max(versao) FROM scripts WHERE programa='$key' AND versao>'$current' AND liberado='S'")
        [[ -n "$last" ]] && echo "UPDATE VERSAO SET VERSAO='$last';"
        echo "COMMIT;"
    } >"$script"
    isql-fb -q -bail -user ROOT "$db" -i "$script" >/dev/null
    rm -f "$script"
}
update_db "$DB_MATRIZ" TEXTILMATRIZ
update_db "$DB_FILIAL01" RUVIVEVADIRA
update_db "$DB_FOLHA" VAZEVARIDA
