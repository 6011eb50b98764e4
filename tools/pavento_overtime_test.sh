#!/usr/bin/env bash
# pavento payout of an hourly-paid employee with overtime in the time
# records: the hours of the month's norm on the hourly component, the
# overtime with its supplements on the overtime component.
# usage: pavento_overtime_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "employee" "$pavento" employee add --db "$db" --name "Anna Kowal" --born 1990-03-15
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2026-01-01 --salary 40 --hourly
# paid by the hour: the hourly component (cycle 2) at 40.00 an hour
run 0 "its pay set" sql "SELECT ups_IdSkladnika, sp_Cykl, spd_Wartosc FROM plb_UmowaSkladnik JOIN plb_Skladnik ON \
    sp_Id = ups_IdSkladnika JOIN plb_SkladnikDefinicja ON spd_IdSkladnikaNaUmowie = ups_Id"
out_is "ups_IdSkladnika\tsp_Cykl\tspd_Wartosc\n2\t2\t40.0000"
run 2 "no author's share of an hourly rate" "$pavento" contract add --db "$db" --employee 1 --from 2027-01-01 \
    --salary 40 --hourly --author-costs 20
# overtime on a Sunday or a holiday earns 100 % (Labour Code, art. 151^1 s. 1
# p. 1), as a new company's parameters say
# time records of March 2026: 8 hours and 2 paid overtime hours on Monday to
# Wednesday, 2-4 March; 4 paid overtime hours on Sunday, 8 March
for d in 02 03 04; do
  run 0 "time $d" "$pavento" time add --db "$db" --contract 1 --day 2026-03-$d --hours 8 --overtime 2
done
run 0 "Sunday" "$pavento" time add --db "$db" --contract 1 --day 2026-03-08 --hours 0 --overtime 4

# March 2026 has 22 working days, 176 hours: 176 x 40.00 = 7040.00 on the
# hourly component. The 10 overtime hours are paid at the hourly rate with
# their supplement on the overtime component:
#   6 hours on working days, 50 %: 6 x 40.00 x 1.5 = 360.00 (supplement 120.00)
#   4 hours on the Sunday, 100 %:  4 x 40.00 x 2   = 320.00 (supplement 160.00)
# together 680.00 (400.00 pay for the hours, 280.00 supplements); gross 7720.00
run 0 "payout" "$pavento" payout --db "$db" --contract 1 --month 2026-03
head -1 "$work/out" | grep -qx "payout 1" || fail "not payout 1: $(head -1 "$work/out")"
grep -qx $'wyp_BruttoDuze\t7720.00' "$work/out" || fail "the gross is not 7720.00"
run 0 "its components" sql "SELECT wyps_IdSkladnika, sp_Typ, printf('%.2f', wyps_WartoscFin) AS f FROM plb_WyplataSkladnik \
    JOIN plb_Skladnik ON sp_Id = wyps_IdSkladnika WHERE wyps_IdWyplaty = 1 AND wyps_WartoscFin <> 0 ORDER BY wyps_IdSkladnika"
out_is "wyps_IdSkladnika\tsp_Typ\tf\n2\t0\t7040.00\n4\t17\t680.00"
# the payout's hour statistics, in minutes: 600 paid overtime, 240 of them
# on a holiday
run 0 "its statistics" sql "SELECT wyp_StatGodzNadlDoWypl, wyp_StatGodzNadlDniSwiateczne, wyp_StatDniMiesiaca, \
    wyp_StatGodzDoPrzepr FROM plb_Wyplata WHERE wyp_Id = 1"
out_is "wyp_StatGodzNadlDoWypl\twyp_StatGodzNadlDniSwiateczne\twyp_StatDniMiesiaca\twyp_StatGodzDoPrzepr\n600\t240\t31\t10560"

finish "all pavento overtime checks passed"
