#!/usr/bin/env bash
# pavento init (part "init") and pavento sql (part "sql"): making a company
# database and running texts on it.
# usage: pavento_db_test.sh <pavento> <schema source folder> init|sql
set -u
pavento=$1
schema_src=$2
part=${3:-}
case "$part" in init | sql) ;; *) echo "usage: $0 <pavento> <schema folder> init|sql" >&2; exit 1 ;; esac
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
unset PAVENTO_SCHEMA_DIR
cd "$work" || exit 1


db=$work/firma.db
if [ "$part" = init ]; then
run 0 "help" "$pavento" --help
has out "init --db FILE"; has out "sql --db FILE TEXT"; has out "NULL empty"; has out "PAVENTO_SCHEMA_DIR"
run 0 "sql help" "$pavento" sql --help
has out "NULL is an empty field"; has out "pN=value"

# init: from the built-in schema, in any folder.
run 2 "init without --db" "$pavento" init
run 2 "init with a stray argument" "$pavento" init --db "$db" extra
run 0 "init" "$pavento" init --db "$db"
has out "schema version 12"
[ -f "$db" ] || fail "no database file"
ls "$work" | grep -q '\.new-' && fail "a work file was left"
# Every table, in one text: a missing one fails it with its name.
counts=
for t in pv_SchemaVersion pv_NastepnyId bro_blokada bro_Szpieg fl__Flagi fl_Wartosc pw_Pole pw_Dane \
         ui_Modul ui_Funkcja ui_Operacja ui_OperacjaModul ui_SkrotModul ui_Filtr ui_FiltrModul ui_ModulPowiazany \
         roz_RozszerzenieSql vwcg_Konfiguracja qv_Atrybut ox2_Rozszerzenie ox2_Zdarzenie ox2_Operacja host_Stawka \
         host_Uprawnienie host_RekordParametrow host_Produkt pd_ProduktProfil host_OkresPlacowy host_OkresMiesiac \
         host_Uzytkownik host_Skorka ppk_Parametry ppk_Instytucja pl_ParametrUmowyCP pl_ParametrUmowyOPrace \
         plb_Parametr sl_WzorzecSkladnikaPlacowego; do
  counts+="${counts:+, }(SELECT COUNT(*) FROM $t) AS $t"
done
run 0 "every table and the version" sql "SELECT (SELECT pvs_Wersja FROM pv_SchemaVersion) AS pvs_Wersja, $counts"
[ "$(sed -n 2p "$work/out" | cut -f1)" = 12 ] || fail "schema version is not 12"

# An existing file is kept unless --force.
sql "INSERT INTO ui_Modul (uim_Id, uim_Nazwa) VALUES (1, N'stary')" >/dev/null 2>&1
run 2 "init over an existing file" "$pavento" init --db "$db"
has err "--force"
run 0 "the old database is kept" sql "SELECT COUNT(*) AS n FROM ui_Modul"
out_is "n\n1"
run 0 "init --force" "$pavento" init --db "$db" --force
run 0 "a new database" sql "SELECT COUNT(*) AS n FROM ui_Modul"
out_is "n\n0"
run 2 "init onto a folder" "$pavento" init --db "$work" --force

# PAVENTO_SCHEMA_DIR: another folder of area files; a bad one makes nothing.
mkdir "$work/schema"
cp "$schema_src"/*.sql "$work/schema/"
printf 'CREATE TABLE zz_Dodatkowa (zz_Id int NOT NULL PRIMARY KEY);\n' >"$work/schema/095_zz.sql"
run 0 "init from PAVENTO_SCHEMA_DIR" env PAVENTO_SCHEMA_DIR="$work/schema" "$pavento" init --db "$work/dev.db"
run 0 "the folder's extra table" "$pavento" sql --db "$work/dev.db" "SELECT COUNT(*) AS n FROM zz_Dodatkowa"
run 2 "PAVENTO_SCHEMA_DIR without files" env PAVENTO_SCHEMA_DIR="$work/none" "$pavento" init --db "$work/none.db"
has err "schema folder"
printf 'CREATE TABLE zz_Zla (a int, a int);\n' >"$work/schema/096_bad.sql"
run 1 "a failing area file" env PAVENTO_SCHEMA_DIR="$work/schema" "$pavento" init --db "$work/bad.db"
has err "096_bad.sql"
[ -e "$work/bad.db" ] && fail "a failed init left a database"
ls "$work" | grep -q '\.new-' && fail "a failed init left a work file"

fi

if [ "$part" = sql ]; then
run 0 "init" "$pavento" init --db "$db"
# sql: rows with a header, money with four decimals, dates as text, NULL empty.
rate="Składka na ubezpieczenie emerytalne"
run 0 "money, date and NULL" sql "SELECT hs_Kwota, hs_DataOd, hs_TakNie, hs_TypWartosci FROM host_Stawka WHERE hs_Nazwa = ? AND hs_DataOd = ?" \
  --param "$rate" --param 2019-01-01
out_is "hs_Kwota\ths_DataOd\ths_TakNie\ths_TypWartosci\n19.5200\t2019-01-01 00:00:00\t\t0"
run 0 "no rows: the header" sql "SELECT hs_Kwota FROM host_Stawka WHERE hs_Nazwa = 'nie ma'"
out_is "hs_Kwota"
run 0 "insert" sql "INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (?, ?, ?, ?)" \
  --param 1 --param 42 --param 1 --param "Do	sprawdzenia"
out_is "1 row affected"
run 0 "text escapes" sql "SELECT flg_Text, flg_Numer FROM fl__Flagi"
out_is 'flg_Text\tflg_Numer\nDo\\tsprawdzenia\t1'

# Output parameters, named by the position of their "?".
run 0 "outputs" sql "SELECT ?=COUNT(*), ?=MAX(flg_Text) FROM fl__Flagi WHERE flg_IdGrupy = ?" --param 42
out_is 'p1=1\np2=Do\\tsprawdzenia'
run 0 "money output" sql "SELECT ?=hs_Kwota FROM host_Stawka WHERE hs_Nazwa = ? AND hs_DataOd = '20190101'" --param "$rate"
out_is "p1=19.5200"

# Failing texts: exit 2 with the data layer's message.
run 2 "syntax error" sql "SELEC * FROM fl__Flagi"
[ -s "$work/err" ] || fail "no message"
run 2 "unknown table" sql "SELECT * FROM nie_ma_takiej"
has err "nie_ma_takiej"
run 2 "a duplicate key" sql "INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (1, 3, 1, 'x')"
run 2 "too few values" sql "SELECT * FROM fl__Flagi WHERE flg_Id = ?"
has err "1 --param"
run 2 "too many values" sql "SELECT 1 AS a" --param 5
run 2 "no text" "$pavento" sql --db "$db"
run 2 "missing database" "$pavento" sql --db "$work/nie.db" "SELECT 1 AS a"
[ -e "$work/nie.db" ] && fail "sql made a database file"
fi

finish "all pavento database checks passed"
