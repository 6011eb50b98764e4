#!/usr/bin/env bash
# pavento list add|show and pavento template add: lists and templates made
# through their objects, what they refuse, and nothing written on a refusal.
# usage: pavento_list_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
# the rows a refused command must leave as they were
lists() {
  sql "SELECT (SELECT COUNT(*) FROM plb_ListaPlac) AS l, (SELECT COUNT(*) FROM plb_SzablonLP) AS t, \
       (SELECT COUNT(*) FROM host_Uzytkownik) AS u, (SELECT COUNT(*) FROM host_LicznikNumeracji) AS c, \
       (SELECT COUNT(*) FROM bro_Szpieg) AS a, (SELECT group_concat(pvn_Tabela || '=' || pvn_NastepnyId) FROM pv_NastepnyId) AS n"
}
sql "INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (3, 'Premie')" >/dev/null

# a list of March 2026: paid on the month's last day, ZUS on the 15th of the
# next month (the company's day code 115), tax advances on the 20th (120)
run 0 "list add" "$pavento" list add --db "$db" --month 2026-03 --name "Płace marzec" --number "LP/1/2026"
out_is "list 1"
run 0 "list show 1" "$pavento" list show --db "$db" --list 1
for line in $'lp_Numer\tLP/1/2026' $'lp_Tytul\tPłace marzec' $'lp_Miesiac\t2026-03-31' $'lp_DataWyplaty\t2026-03-31' \
            $'lp_DataSkladek\t2026-04-15' $'lp_DataZaliczek\t2026-04-20' $'lp_IdKategorii\t' $'lp_Zatwierdzona\t0' \
            $'payouts\t0'; do
  grep -qxF -- "$line" "$work/out" || fail "list 1 lacks the line: $line"
done
# a list typed by hand is not automatic
[ "$(sql "SELECT lp_Automatyczna AS a FROM plb_ListaPlac WHERE lp_Id = 1" | tail -1)" = 0 ] ||
  fail "a list added by hand is automatic"
# a pay date of its own, a category
run 0 "list add with a date" "$pavento" list add --db "$db" --month 2026-04 --name "Premie" --number "LP/2/2026" \
    --pay-date 2026-05-10 --category 3
out_is "list 2"
run 0 "list show" "$pavento" list show --db "$db"
out_is "id\tnumber\tname\tmonth\tpay date\tapproved\tstatuses\tpayouts\n1\tLP/1/2026\tPłace marzec\t2026-03\t2026-03-31\t0\t0/0/0\t0\n2\tLP/2/2026\tPremie\t2026-04\t2026-05-10\t0\t0/0/0\t0"
sql "SELECT lp_IdKategorii, lp_DataSkladek, lp_DataZaliczek FROM plb_ListaPlac WHERE lp_Id = 2" >"$work/out"
out_is "lp_IdKategorii\tlp_DataSkladek\tlp_DataZaliczek\n3\t2026-06-15 00:00:00\t2026-06-20 00:00:00"

# templates: the defaults' examples from the numbering formats 6 and 5;
# another pair of formats with a text
run 0 "template add" "$pavento" template add --db "$db" --name "Płace"
month=$(date +%m); year=$(date +%Y)
head -1 "$work/out" | grep -qx "template 1" || fail "not template 1"
grep -qxF -- $'number example\t'"LP/1/$month/$year" "$work/out" || fail "no number example LP/1/$month/$year"
grep -q $'^name example\tLista płac za [a-ząćęłńóśźż]* '"$year"'$' "$work/out" || fail "no name example"
run 0 "template add with formats" "$pavento" template add --db "$db" --name "Premie" --text PR --name-format 8 \
    --number-format 7 --category 3 --pay-day 110 --contributions-day 120
grep -qxF -- $'number example\t'"PR/1/$month/$year" "$work/out" || fail "no number example PR/1/$month/$year"
sql "SELECT slp_IdKategorii, slp_DataWyplaty, slp_DataPrzekazaniaSkladek, slp_DataPrzekazaniaZaliczek FROM plb_SzablonLP \
     WHERE slp_Id = 2" >"$work/out"
out_is "slp_IdKategorii\tslp_DataWyplaty\tslp_DataPrzekazaniaSkladek\tslp_DataPrzekazaniaZaliczek\n3\t110\t120\t120"

# refused: exit 2, the object's message, nothing written
lists >"$work/before"
run 2 "a second list of one number" "$pavento" list add --db "$db" --month 2026-05 --name "Maj" --number "lp/1/2026"
has err "Proszę podać unikalny numer listy płac."
run 2 "a pay date outside the window" "$pavento" list add --db "$db" --month 2026-05 --name "Maj" --number "LP/5" \
    --pay-date 2026-06-11
has err "Data wypłaty musi się znajdować w okresie przewidzianym przepisami. (2026-05-01 .. 2026-06-10)"
run 2 "a second template of one name" "$pavento" template add --db "$db" --name "płace"
has err "Istnieje już definicja o nazwie: płace"
for bad in "add --month 2026-13 --name A --number B" "add --month 2026-05 --name A" \
           "add --month 2026-05 --name A --number B --pay-date 2026-02-30" \
           "add --month 2026-05 --name A --number B --category 9" "add --month 2026-05 --name A --number B --category x" \
           "show --list 7" "show --list abc" "remove --list 1"; do
  eval "args=($bad)"
  run 2 "list $bad" "$pavento" list "${args[0]}" --db "$db" "${args[@]:1}"
done
for bad in "--name X --name-format 4" "--name X --number-format 99" "--name X --category 9" "--name X --pay-day 40" \
           "--name X --pay-day 100" "--name X --contributions-day 107" "--name X --pay-day -1" "--text T"; do
  eval "args=($bad)"
  run 2 "template add $bad" "$pavento" template add --db "$db" "${args[@]}"
done
lists >"$work/after"
cmp -s "$work/before" "$work/after" || fail "a refused command wrote rows: $(diff "$work/before" "$work/after")"

finish "all pavento list add|show and template add checks passed"
