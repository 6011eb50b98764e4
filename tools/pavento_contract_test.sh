#!/usr/bin/env bash
# pavento contract add: a contract with its pay set and its terms, and bad
# input writing nothing.
# usage: pavento_contract_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "help" helps contract payout
has out "contract add --db FILE"; has out "payout --db FILE --contract ID --month YYYY-MM"
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10

# contract add
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000
out_is "contract 1"
run 0 "second employee" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 1990-02-01
run 0 "half time, raised costs, no relief, author's share" "$pavento" contract add --db "$db" --employee 2 \
    --from 2026-01-01 --to 2026-12-31 --salary 4000.50 --fraction 1/2 --costs raised --no-relief --author-costs 25
out_is "contract 2"
run 0 "the contracts' terms" sql "SELECT up_Id, up_IdPracownika, up_Numer, up_DataOd, up_DataDo, up_KosztyUzyskania, \
    up_CzyOdliczacUlge, uk_WymiarLicznik, uk_WymiarMianownik FROM plb_Umowa JOIN plb_UmowaKalendarz ON uk_IdUmowy = up_Id \
    ORDER BY up_Id"
has out "$(printf '1\t1\tU/1\t2025-01-01 00:00:00\t\t1\t1\t1\t1')"
has out "$(printf '2\t2\tU/2\t2026-01-01 00:00:00\t2026-12-31 00:00:00\t2\t0\t1\t2')"
# each contract's pay set settles the time records and holds its salary from
# the start; the author's quarter of 4000.50 is 1000.13 on the author's
# component
run 0 "their pay sets" sql "SELECT upz_IdUmowy, upz_RozliczacECP, sp_Nazwa, sp_PrawaAutorskie, spd_Wartosc, spd_DataOd \
    FROM plb_UmowaZestaw JOIN plb_UmowaZestawSkladnik ON upzs_IdZestawu = upz_Id JOIN plb_UmowaSkladnik \
    ON ups_Id = upzs_IdSkladnika JOIN plb_Skladnik ON sp_Id = ups_IdSkladnika JOIN plb_SkladnikDefinicja \
    ON spd_TypObiektu = 1 AND spd_IdSkladnikaNaUmowie = ups_Id ORDER BY upz_IdUmowy, sp_PrawaAutorskie"
out_is "upz_IdUmowy\tupz_RozliczacECP\tsp_Nazwa\tsp_PrawaAutorskie\tspd_Wartosc\tspd_DataOd
1\t1\tWynagrodzenie zasadnicze\t0\t6000.0000\t2025-01-01 00:00:00
2\t1\tWynagrodzenie zasadnicze\t0\t3000.3700\t2026-01-01 00:00:00
2\t1\tWynagrodzenie z prawami autorskimi\t1\t1000.1300\t2026-01-01 00:00:00"

counts >"$work/before"
for bad in "--employee 9 --from 2025-01-01 --salary 100" "--employee 1 --from 2025-01-01" \
           "--employee 1 --from 2025-02-01 --to 2025-01-31 --salary 100" \
           "--employee 1 --from 2025-01-01 --salary 12,50" \
           "--employee 1 --from 2025-01-01 --salary 100 --fraction 3/2" \
           "--employee 1 --from 2025-01-01 --salary 100 --costs high" \
           "--employee 1 --from 2025-01-01 --salary 100 --author-costs 101"; do
  eval "args=($bad)"
  run 2 "contract add $bad" "$pavento" contract add --db "$db" "${args[@]}"
done
counts >"$work/after"
cmp -s "$work/before" "$work/after" || fail "bad contract input wrote rows: $(diff "$work/before" "$work/after")"

# dates in order with the person: a start before the birth (1985-05-10), a
# period meeting another contract of the employee (contract 1 from 2025-01-01
# on; contract 2 of 2026); each refused, naming what it meets, writing nothing
while IFS='|' read -r bad message; do
  eval "args=($bad)"
  run 2 "contract add $bad" "$pavento" contract add --db "$db" "${args[@]}"
  has err "$message"
done <<'CASES'
--employee 1 --from 1985-05-09 --to 1985-12-31 --salary 100|the contract starts before the employee's birth (1985-05-10)
--employee 1 --from 2024-01-01 --to 2025-01-01 --salary 100|the contract overlaps contract 1 (U/1) of the employee, from 2025-01-01
--employee 1 --from 2030-06-01 --salary 100|overlaps contract 1 (U/1)
--employee 2 --from 2026-12-31 --salary 100|overlaps contract 2 (U/2) of the employee, from 2026-01-01 to 2026-12-31
--employee 2 --from 2025-01-01 --to 2026-01-01 --salary 100|overlaps contract 2 (U/2)
CASES
counts >"$work/after"
cmp -s "$work/before" "$work/after" || fail "a refused contract wrote rows: $(diff "$work/before" "$work/after")"
# the days around another contract are free
run 0 "before contract 2" "$pavento" contract add --db "$db" --employee 2 --from 2025-01-01 --to 2025-12-31 --salary 100
run 0 "after contract 2" "$pavento" contract add --db "$db" --employee 2 --from 2027-01-01 --salary 100
out_is "contract 4"

# the contract's kind, as the pay-set selection list names it; without one
# open-ended without an end, else fixed-term
run 0 "a probation contract" "$pavento" contract add --db "$db" --employee 2 --from 2024-01-01 --to 2024-03-31 \
  --kind "okres próbny" --salary 100
out_is "contract 5"
sql "SELECT up_Id || ':' || up_Rodzaj AS k FROM vwPavUpZpLookup ORDER BY up_Id" >"$work/out"
out_is "k\n1:1\n2:2\n3:2\n4:1\n5:3"
before=$(counts)
for bad in "--kind próbny" "--kind nieokreślony --to 2023-12-31" "--kind" "--kind określony --kind określony"; do
  # shellcheck disable=SC2086
  eval "extra=($bad)"
  run 2 "contract $bad" "$pavento" contract add --db "$db" --employee 2 --from 2023-01-01 --salary 100 "${extra[@]}"
done
[ "$(counts)" = "$before" ] || fail "a refused kind wrote rows"

finish "all pavento contract checks passed"
