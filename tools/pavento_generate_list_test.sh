#!/usr/bin/env bash
# pavento payroll generate --list: the pay sets of an existing list's
# template without a payout in its month added to it, approved lists and
# lists before the payroll period refused, bad input refused with nothing
# written.
# usage: pavento_generate_list_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
run 0 "template" "$pavento" template add --db "$db" --name "Etat" --name-format 6 --number-format 5 --pay-day 10
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000 --template 1
sql "UPDATE host_OkresPlacowy SET hop_Rok = 2026, hop_Miesiac = 4, hop_PrzelacznikA = 1, hop_PrzelacznikB = 0" >/dev/null
run 0 "the April list" "$pavento" payroll generate --db "$db" --month 2026-04 --template 1
has out "list 1"

before=$(counts)
for bad in "--list 0" "--list -1" "--list x" "--list 99" "--list 1 --month 2026-04" "--list 1 --template 1" ""; do
  # shellcheck disable=SC2086
  run 2 "bad input: $bad" "$pavento" payroll generate --db "$db" $bad
done
run 2 "--list with --month" "$pavento" payroll generate --db "$db" --list 1 --month 2026-04
has err "--list takes neither"
# Every pay set of the list's template is paid in its month already.
run 1 "nothing to add" "$pavento" payroll generate --db "$db" --list 1
has err "Brak pozycji do wygenerowania."
[ "$(counts)" = "$before" ] || fail "bad input to --list wrote"

run 0 "employee" "$pavento" employee add --db "$db" --name "Olga Zych" --born 1991-03-03
run 0 "contract" "$pavento" contract add --db "$db" --employee 2 --from 2026-01-01 --salary 5500 --template 1
before=$(counts)
sql "UPDATE plb_ListaPlac SET lp_Zatwierdzona = 1 WHERE lp_Id = 1" >/dev/null
run 1 "an approved list" "$pavento" payroll generate --db "$db" --list 1
has err "Wybrana lista płac jest zatwierdzona."
sql "UPDATE plb_ListaPlac SET lp_Zatwierdzona = 0 WHERE lp_Id = 1" >/dev/null
sql "UPDATE host_OkresPlacowy SET hop_Miesiac = 5, hop_PrzelacznikA = 0, hop_PrzelacznikB = 1" >/dev/null
run 1 "a list before the period" "$pavento" payroll generate --db "$db" --list 1
has err "Miesiąc wybranej listy płac jest wcześniejszy niż bieżący okres płacowy."
sql "UPDATE host_OkresPlacowy SET hop_Miesiac = 4, hop_PrzelacznikA = 1, hop_PrzelacznikB = 0" >/dev/null
[ "$(counts)" = "$before" ] || fail "a refused list took payouts"

# The new contract's pay set is added to the April list; no list is made.
run 0 "into list 1" "$pavento" payroll generate --db "$db" --list 1
out_is "  - Wypłata:  Zych Olga (U/2)\tOK\nlist 1"
[ "$(sql "SELECT COUNT(*) AS n FROM plb_Wyplata WHERE wyp_IdListyPlac = 1 AND wyp_IdZestawu = 2" | tail -1)" = 1 ] ||
  fail "the payout was not added to list 1"
[ "$(sql "SELECT COUNT(*) AS n FROM plb_ListaPlac" | tail -1)" = 1 ] || fail "a list was made"
finish "pavento payroll generate --list: the checks passed"
