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
has out "  init "; has out "  sql "; has out "PAVENTO_SCHEMA_DIR"
run 0 "sql help" "$pavento" sql --help
has out "pavento sql --db FILE TEXT"; has out "NULL is an empty field"; has out "pN=value"

# init: from the built-in schema, in any folder.
run 2 "init without --db" "$pavento" init
run 2 "init with a stray argument" "$pavento" init --db "$db" extra
run 0 "init" "$pavento" init --db "$db"
has out "schema version 16"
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
[ "$(sed -n 2p "$work/out" | cut -f1)" = 16 ] || fail "schema version is not 16"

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
has err "cannot make $work/bad.db"
# A stale work file of a process that has ended goes; a running one's stays.
: >"$work/again.db.new-99999999"
: >"$work/again.db.new-99999999-wal"
: >"$work/again.db.new-$$"
run 0 "init beside stale work files" "$pavento" init --db "$work/again.db"
[ -e "$work/again.db.new-99999999" ] || [ -e "$work/again.db.new-99999999-wal" ] && fail "a stale work file stayed"
[ -e "$work/again.db.new-$$" ] || fail "a running process's work file went"

# --db names a company database, checked before it is opened: a zero-byte,
# text or other SQLite file is refused and left as it is, with nothing beside
# it; a name beginning with "file:" is a file name; a name that is not UTF-8
# is refused.
mkdir "$work/files"
: >"$work/files/zero.db"
echo "not a database" >"$work/files/text.db"
sqlite3 "$work/files/other.db" "CREATE TABLE inna (a int); INSERT INTO inna VALUES (1)"
(cd "$work/files" && md5sum zero.db text.db other.db) >"$work/sums"
for f in zero text other; do
  for command in "sql --db $work/files/$f.db SELECT_1_AS_a" "rates --db $work/files/$f.db --date 2025-01-01" \
                 "employee add --db $work/files/$f.db --name Jan_Nowak --born 1990-01-01"; do
    read -ra args <<<"$command"
    run 2 "$command" "$pavento" "${args[@]//_/ }"
    has err "$work/files/$f.db is not a company database"
  done
done
(cd "$work/files" && md5sum -c --quiet "$work/sums") || fail "a refused file changed"
[ "$(ls "$work/files" | wc -l)" = 3 ] || fail "files appeared beside refused ones: $(ls "$work/files")"
cd "$work/files" || exit 1
run 0 "init of a file: name" "$pavento" init --db file:zz.db
run 0 "sql on it" "$pavento" sql --db file:zz.db "SELECT COUNT(*) AS n FROM pv_SchemaVersion"
out_is "n\n1"
[ -e zz.db ] && fail "file:zz.db was taken as an SQLite URI"
cd "$work" || exit 1
run 2 "a name that is not UTF-8" "$pavento" sql --db "$(printf 'a\377.db')" "SELECT 1 AS a"
has err 'the database name "a\xFF.db" is not UTF-8'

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

# SQL Server's storing and typing: a date literal written by SQL text is the
# column's date, found by a bound date; a bit given 2 is true; a view's
# computed money columns read as money, with four decimals.
run 0 "a table" sql "CREATE TABLE pr_Proba (p_Id int NOT NULL, p_Data datetime NULL, p_Flaga bit NULL, \
    p_Kwota money NULL, p_Kwota2 money NULL)"
for text in "INSERT INTO pr_Proba (p_Id, p_Data, p_Flaga, p_Kwota, p_Kwota2) VALUES (1, '20250301', 2, 10.5, 3.25)" \
            "INSERT INTO pr_Proba VALUES (2, '2025-03-02', -1, 1, 2)" \
            "INSERT INTO pr_Proba (p_Id, p_Data, p_Flaga) SELECT 3, '20250303', 0" \
            "UPDATE pr_Proba SET p_Data = '2025-03-04', p_Flaga = 7 WHERE p_Id = 3"; do
  run 0 "$text" sql "$text"
  out_is "1 row affected"
done
while IFS='|' read -r day want; do
  run 0 "found by the bound date $day" sql "SELECT p_Id, p_Data, p_Flaga FROM pr_Proba WHERE p_Data = ?" --param "$day"
  out_is "p_Id\tp_Data\tp_Flaga\n$want"
done <<'CASES'
2025-03-01|1\t2025-03-01 00:00:00\t1
2025-03-02|2\t2025-03-02 00:00:00\t1
2025-03-04|3\t2025-03-04 00:00:00\t1
CASES
run 0 "a view" sql "CREATE VIEW vwProba AS SELECT p_Id, p_Kwota - p_Kwota2 AS roznica, p_Kwota * 2 AS podwojna FROM pr_Proba"
out_is "0 rows affected"
run 0 "its computed money columns" sql "SELECT * FROM vwProba WHERE p_Id < 3 ORDER BY p_Id"
out_is "p_Id\troznica\tpodwojna\n1\t7.2500\t21.0000\n2\t-1.0000\t2.0000"
run 0 "a sum over the view" sql "SELECT SUM(roznica) AS s FROM vwProba"
out_is "s\n6.2500"

# Failing texts: exit 2 with the data layer's message.
run 2 "syntax error" sql "SELEC * FROM fl__Flagi"
[ -s "$work/err" ] || fail "no message"
run 2 "unknown table" sql "SELECT * FROM nie_ma_takiej"
has err "nie_ma_takiej"
run 2 "a duplicate key" sql "INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (1, 3, 1, 'x')"
run 2 "too few values" sql "SELECT * FROM fl__Flagi WHERE flg_Id = ?"
has err "1 --param"
run 2 "too many values" sql "SELECT 1 AS a" --param 5
# A batch: one connection, each result set under its header, a blank line between.
run 0 "two result sets" sql "SELECT 1 AS a; SELECT 2 AS b"
out_is "a\n1\n\nb\n2"
run 0 "a batch's variable" sql "DECLARE @UmowaId INT; SET @UmowaId = ?; SELECT @UmowaId AS u; SELECT @UmowaId + 1 AS v" \
  --param 41
out_is "u\n41\n\nv\n42"
run 0 "a batch's temporary table" sql "CREATE TABLE #t (a INT, b NVARCHAR(10)); INSERT INTO #t (a, b) VALUES (1, N'x');
  INSERT INTO #t (a, b) SELECT a + 1, N'y' FROM #t; SELECT a, b FROM #t ORDER BY a"
out_is "1 row affected\n\n1 row affected\n\na\tb\n1\tx\n2\ty"
run 0 "the inputs of a batch in order, its output named by place" sql \
  "DECLARE @d INT; SET @d = ?; SELECT ? + @d AS s; SELECT ?=@d * 2" --param 10 --param 5
out_is "s\n15\n\np3=20"
# A failing statement names its place and keeps nothing of the batch.
before=$(sql "SELECT COUNT(*) AS n FROM fl__Flagi" | tail -n 1)
run 2 "a failing statement" sql "INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (990, 3, 1, 'x');
  SELECT * FROM nie_ma_takiej; SELECT 1 AS a"
has err "statement 2 of 3: no such table: nie_ma_takiej"; lacks err "SELECT"; out_is "1 row affected"
[ "$(sql "SELECT COUNT(*) AS n FROM fl__Flagi" | tail -n 1)" = "$before" ] || fail "a failed batch kept its insert"
# A syntax error anywhere runs nothing.
run 2 "a batch with a syntax error" sql "INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (991, 3, 1, 'x');
  SELEC 1"
has err "SELEC"; [ -s "$work/out" ] && fail "a batch with a syntax error printed something"
[ "$(sql "SELECT COUNT(*) AS n FROM fl__Flagi" | tail -n 1)" = "$before" ] || fail "a batch with a syntax error ran"
run 0 "one statement and its variables" sql "DECLARE @v int; SET @v = ?; SELECT @v AS v;" --param 5
out_is "v\n5"
run 2 "an argument shown escaped" "$pavento" sql --db "$db" "SELECT 1 AS a" "$(printf 'x\ny')"
has err 'unexpected argument "x\ny"'
# A database without a table the program reads: another schema version.
cp "$db" "$work/old.db"
"$pavento" sql --db "$work/old.db" "DROP TABLE host_Stawka" >/dev/null
run 1 "a missing table" "$pavento" rates --db "$work/old.db" --date 2025-01-01
has err "the database is of another schema version: it has no table host_Stawka"
run 2 "no text" "$pavento" sql --db "$db"
run 2 "missing database" "$pavento" sql --db "$work/nie.db" "SELECT 1 AS a"
[ -e "$work/nie.db" ] && fail "sql made a database file"
fi

finish "all pavento database checks passed"
