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

# a payout on list 1 (March 2026, paid on the 31st); the list approved, its
# approval cancelled, deleted with its payout; refusals exit 1 with the
# message table's text and change nothing
sql "INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) \
     VALUES (1, 2026, 1, 0, 0)" >/dev/null
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000
run 0 "payout" "$pavento" payout --db "$db" --contract 1 --month 2026-03
sql "SELECT wyp_IdListyPlac FROM plb_Wyplata" >"$work/out"
out_is "wyp_IdListyPlac\n1"
run 0 "print" "$pavento" list print --db "$db" --list 1 --file "$work/lista.html"
out_is "print $work/lista.html"
grep -q "<tr><td>1</td>" "$work/lista.html" || fail "the print names not the list's payout"
grep -q "LP/1/2026" "$work/lista.html" || fail "the print names not the list"
run 0 "print the cash list" "$pavento" list print --db "$db" --list 1 --file "$work/kasa.html" --kind 514
[ -s "$work/kasa.html" ] || fail "no cash list document"
approved() { sql "SELECT lp_Zatwierdzona AS a FROM plb_ListaPlac WHERE lp_Id = 1" | tail -1; }
sql "INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (0, 4126, 0)" >/dev/null
run 1 "approve without the right" "$pavento" list approve --db "$db" --list 1
[ "$(approved)" = 0 ] || fail "approved without the right"
sql "DELETE FROM host_Uprawnienie WHERE hu_Numer = 4126" >/dev/null
run 0 "approve" "$pavento" list approve --db "$db" --list 1
out_is "list 1"
[ "$(approved)" = 1 ] || fail "not approved"
run 1 "approve again" "$pavento" list approve --db "$db" --list 1
has err "Lista płac jest już zatwierdzona."
run 1 "delete an approved list" "$pavento" list delete --db "$db" --list 1
has err "Lista płac jest zatwierdzona, nie można usunąć jej wypłat."
run 0 "unapprove" "$pavento" list unapprove --db "$db" --list 1
out_is "list 1"
[ "$(approved)" = 0 ] || fail "still approved"
run 1 "unapprove again" "$pavento" list unapprove --db "$db" --list 1
has err "Lista płac nie jest zatwierdzona."
# the accounting side: contributions posted, the list not deletable; back to
# none; an import lock only from none
statuses() { sql "SELECT lp_StatusKsiegowyLP || '/' || lp_StatusKsiegowySkladki || '/' || lp_StatusKsiegowyZaliczki \
                  AS s FROM plb_ListaPlac WHERE lp_Id = 1" | tail -1; }
run 0 "contributions posted" "$pavento" list handover --db "$db" --list 1 --part contributions --set posted
out_is "list 1"
[ "$(statuses)" = 0/3/0 ] || fail "statuses $(statuses), not 0/3/0"
run 1 "delete a posted list" "$pavento" list delete --db "$db" --list 1
has err "Lista płac została zaksięgowana, nie można jej usunąć."
run 0 "contributions back to none" "$pavento" list handover --db "$db" --list 1 --part contributions --set none
run 0 "wages locked for import" "$pavento" list handover --db "$db" --list 1 --part wages --set lock
run 1 "wages locked again" "$pavento" list handover --db "$db" --list 1 --part wages --set lock
[ "$(statuses)" = 5/0/0 ] || fail "statuses $(statuses), not 5/0/0"
run 0 "wages unlocked" "$pavento" list handover --db "$db" --list 1 --part wages --set unlock
for state in transferred sent; do
  run 0 "advances $state" "$pavento" list handover --db "$db" --list 1 --part advances --set $state
done
[ "$(statuses)" = 0/0/4 ] || fail "statuses $(statuses), not 0/0/4"
run 0 "advances back to none" "$pavento" list handover --db "$db" --list 1 --part advances --set none
sql "SELECT (SELECT COUNT(*) FROM plb_Wyplata) AS p, (SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Id = 1) AS l" >"$work/out"
out_is "p\tl\n1\t1"
run 0 "delete" "$pavento" list delete --db "$db" --list 1
out_is "list 1"
sql "SELECT (SELECT COUNT(*) FROM plb_Wyplata) AS p, (SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Id = 1) AS l" >"$work/out"
out_is "p\tl\n0\t0"
run 2 "show the deleted list" "$pavento" list show --db "$db" --list 1
for bad in "approve" "approve --list x" "delete --list 9" "unapprove --list 2 --file x" "print --list 2" \
           "print --list 2 --file x --kind 516" "print --list 2 --file x --kind y" \
           "handover --list 2 --part bills --set posted" "handover --list 2 --part wages --set done" \
           "handover --list 9 --part wages --set posted" "handover --list 2 --set posted"; do
  eval "args=($bad)"
  run 2 "list $bad" "$pavento" list "${args[0]}" --db "$db" "${args[@]:1}"
done

finish "all pavento list and template checks passed"
