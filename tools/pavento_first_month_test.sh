#!/usr/bin/env bash
# A company just made by pavento init runs the current month: its payroll
# is generated with no company set, a list with payouts is deleted with
# them, another month is refused naming the payroll month and the command
# that changes it, and two runs of the month at once make one list.
# usage: pavento_first_month_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
month=$(date +%Y-%m)
sql "SELECT printf('%04d-%02d', hop_Rok, hop_Miesiac) AS m FROM host_OkresPlacowy" >"$work/out"
out_is "m\n$month"
run 0 "template" "$pavento" template add --db "$db" --name "Etat" --name-format 6 --number-format 5 --pay-day 10
for i in 1 2; do
  run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak$i" --born 1985-05-10
  run 0 "contract" "$pavento" contract add --db "$db" --employee $i --from 2025-01-01 --salary 6000 --template 1
done

run 0 "the current month" "$pavento" payroll generate --db "$db" --month "$month"
has out "list 1"
[ "$(sql "SELECT COUNT(*) AS n FROM plb_Wyplata WHERE wyp_IdListyPlac = 1" | tail -1)" = 2 ] || fail "not two payouts"
# a payout's guard that cannot read the payroll period says so
sql "DELETE FROM host_OkresPlacowy" >/dev/null
run 1 "delete with no payroll period" "$pavento" list delete --db "$db" --list 1
has err "Okres płacowy firmy nie jest ustawiony"
has err "company set --payroll-month"
lacks err "Operacja nie powiodła się"
[ "$(sql "SELECT COUNT(*) AS n FROM plb_Wyplata" | tail -1)" = 2 ] || fail "a refused deletion deleted payouts"
run 0 "the payroll month again" "$pavento" company set --db "$db" --name "Firma" --payroll-month "$month"
run 0 "delete the list with its payouts" "$pavento" list delete --db "$db" --list 1
out_is "list 1"
sql "SELECT (SELECT COUNT(*) FROM plb_Wyplata) AS p, (SELECT COUNT(*) FROM plb_ListaPlac) AS l" >"$work/out"
out_is "p\tl\n0\t0"

# another month: each payout row and the command name the payroll month
next=$(date -d "$(date +%Y-%m-01) +1 month" +%Y-%m)
before=$(counts)
run 1 "another month" "$pavento" payroll generate --db "$db" --month "$next"
[ "$(grep -c "nie jest miesiącem płacowym firmy" "$work/out")" = 2 ] || fail "not every payout row names the month"
has out "company set --payroll-month. Brak wypłaty głownej"
has err "no payout was saved: Miesiąc"
has err "company set --payroll-month"
lacks out "Generator nie pozwala"
lacks out "list "
[ "$(counts)" = "$before" ] || fail "a refused month wrote something"

# two runs of the month at once: one list, the second saves nothing and
# names no list
"$pavento" payroll generate --db "$db" --month "$month" >"$work/o1" 2>"$work/e1" &
first=$!
"$pavento" payroll generate --db "$db" --month "$month" >"$work/o2" 2>"$work/e2" &
second=$!
wait $first; r1=$?
wait $second; r2=$?
[ "$(sql "SELECT COUNT(*) AS n FROM plb_ListaPlac" | tail -1)" = 1 ] || fail "two runs made not one list"
[ "$(sql "SELECT COUNT(*) AS n FROM plb_Wyplata" | tail -1)" = 2 ] || fail "two runs made not two payouts"
if [ "$r1" = 0 ]; then won=o1 lost=o2 code=$r2; else won=o2 lost=o1 code=$r1; fi
[ "$code" = 1 ] || fail "the second run exited $code, not 1"
grep -q "^list " "$work/$won" || fail "the run that saved names no list"
! grep -q "^list " "$work/$lost" || fail "the second run names a list"

finish "all first-month checks passed"
