#!/usr/bin/env bash
# pavento payroll generate: a month's lists from two templates through the
# month generator, a second run of the month saving nothing, one template's
# list through --template, and bad input refused with nothing written.
# usage: pavento_generate_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
run 0 "template" "$pavento" template add --db "$db" --name "Etat" --name-format 6 --number-format 5 --pay-day 10
run 0 "template" "$pavento" template add --db "$db" --name "Premie" --name-format 6 --number-format 5
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "employee" "$pavento" employee add --db "$db" --name "Anna Kowal" --born 1980-01-01
run 0 "employee" "$pavento" employee add --db "$db" --name "Ewa Mazur" --born 1990-02-02
run 2 "contract of an unknown template" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 \
  --salary 6000 --template 7
has err "no template 7"
run 2 "contract of a template that is no id" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 \
  --salary 6000 --template x
[ "$(sql "SELECT COUNT(*) AS n FROM plb_Umowa" | tail -1)" = 0 ] || fail "a refused contract was written"
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000 --template 1
run 0 "contract" "$pavento" contract add --db "$db" --employee 2 --from 2025-01-01 --salary 7000 --template 2
run 0 "contract" "$pavento" contract add --db "$db" --employee 3 --from 2025-01-01 --salary 5000 --template 1
got=$(sql "SELECT group_concat(t) AS t FROM (SELECT upz_IdSzablonuLP AS t FROM plb_UmowaZestaw ORDER BY upz_IdUmowy)" | tail -1)
[ "$got" = "1,2,1" ] ||
  fail "the pay sets' templates: $got"

sql "DELETE FROM host_OkresPlacowy" >/dev/null
run 1 "no payroll period" "$pavento" payroll generate --db "$db" --month 2026-03
has err "payroll month is not set (company set --payroll-month YYYY-MM sets it)"
run 0 "the payroll month" "$pavento" company set --db "$db" --name "Firma" --payroll-month 2026-03

before=$(counts)
for bad in "--month 2026-13" "--month 2026-3" "--month march" "--month 2026-03 --template 9" \
           "--month 2026-03 --template 0" "--month 2026-03 --template x" "--month 2026-03 --what 1" ""; do
  # shellcheck disable=SC2086
  run 2 "bad input: $bad" "$pavento" payroll generate --db "$db" $bad
done
run 2 "no such action" "$pavento" payroll make --db "$db" --month 2026-03
run 2 "no database" "$pavento" payroll generate --db "$work/none.db" --month 2026-03
[ "$(counts)" = "$before" ] || fail "bad input wrote"

# The month generator: a list per template, numbered and dated from it.
run 0 "generate" "$pavento" payroll generate --db "$db" --month 2026-03
out_is "Lista płac:  LP/1/03/2026 (Marzec 2026)\tOK\n  - Wypłata:  Mazur Ewa (U/3)\tOK\n  - Wypłata:  Nowak Jan (U/1)\tOK\nLista płac:  LP/2/03/2026 (Marzec 2026)\tOK\n  - Wypłata:  Kowal Anna (U/2)\tOK\nlist 1\nlist 2"
sql "SELECT lp_Id, lp_IdDefinicjiLP, lp_DataWyplaty, lp_Tytul FROM plb_ListaPlac ORDER BY lp_Id" >"$work/out"
has out "1	1	2026-03-10 00:00:00	Lista płac za marzec 2026"
has out "2	2	2026-03-31 00:00:00	Lista płac za marzec 2026"
[ "$(sql "SELECT group_concat(w) AS w FROM (SELECT wyp_IdListyPlac || ':' || wyp_IdZestawu AS w FROM plb_Wyplata ORDER BY wyp_Id)" | tail -1)" = \
  "1:3,1:1,2:2" ] || fail "the payouts' lists and pay sets"

# A second run of the month: both templates generated, nothing ticked.
before=$(counts)
run 1 "the month again" "$pavento" payroll generate --db "$db" --month 2026-03
has err "Brak pozycji do wygenerowania."
[ "$(counts)" = "$before" ] || fail "the second run wrote"
# One template: every pay set of the month already paid.
run 1 "the template again" "$pavento" payroll generate --db "$db" --month 2026-03 --template 1
[ "$(counts)" = "$before" ] || fail "the template's second run wrote"

# The next month's list of one template: not the current payroll month, so
# its payouts may not settle the time records and none is saved; the list
# is rolled back and reported so.
run 1 "a list whose payouts fail" "$pavento" payroll generate --db "$db" --month 2026-04 --template 1
has out "Lista płac:  LP/1/04/2026 (Kwiecień 2026)	Błąd: lista płac nie została zapisana, ponieważ nie naliczono żadnej wypłaty."
lacks out "list "
[ "$(counts)" = "$before" ] || fail "a list without payouts was kept"
sql "UPDATE host_OkresPlacowy SET hop_Miesiac = 4" >/dev/null
run 0 "one template's list" "$pavento" payroll generate --db "$db" --month 2026-04 --template 1
out_is "Lista płac:  LP/1/04/2026 (Kwiecień 2026)\tOK\n  - Wypłata:  Nowak Jan (U/1)\tOK\n  - Wypłata:  Mazur Ewa (U/3)\tOK\nlist 3"
[ "$(sql "SELECT lp_Automatyczna AS a FROM plb_ListaPlac WHERE lp_Id = 3" | tail -1)" = 0 ] ||
  fail "a list of pay sets is not automatic"
finish "pavento payroll generate: the checks passed"
