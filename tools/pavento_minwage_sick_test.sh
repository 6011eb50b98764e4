#!/usr/bin/env bash
# pavento payout of an employee on the minimum wage sick for five days: sick
# pay at 80 % of the base for those days, the salary cut for them, and the
# minimum wage compared for the hours worked only.
# usage: pavento_minwage_sick_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2026-06-01 --salary 4806
run 0 "June" "$pavento" payout --db "$db" --contract 1 --month 2026-06
is_money wyp_BruttoDuze 4806.00

# Sick Monday 6 to Friday 10 July 2026. The base is June's pay less the
# employee's contributions, 4806.00 - 658.91 = 4147.09, below the least base
# of the minimum wage less 13.71 %, 4806 x 0.8629 = 4147.10, which holds:
# 4147.10 / 30 x 80 % = 110.589 -> 110.59 a day, 5 days 552.95. The salary
# loses 1/30 a day: 4806.00 - 5 x 160.20 = 4005.00. July has 184 hours to
# work, 144 worked: the minimum for them is 4806 x 144 / 184 = 3761.22, below
# the 4005.00 paid, so no top-up. Contributions on 4005.00: 390.89 + 60.08 +
# 98.12 = 549.09; health 9 % of 4557.95 - 549.09 = 4008.86 is 360.80; tax
# 12 % of 3759 = 451.08 - 300 -> 151; paid 4557.95 - 549.09 - 360.80 - 151.
run 0 "sickness" "$pavento" absence add --db "$db" --employee 1 --from 2026-07-06 --to 2026-07-10 --kind sickness
run 0 "July" "$pavento" payout --db "$db" --contract 1 --month 2026-07
id=$(head -1 "$work/out" | cut -d' ' -f2)
is_money wyp_PodstChorob30 4147.10
is_money wyp_BruttoDuze 4557.95
is_money wyp_PodstUbEmerRent 4005.00
is_money wyp_ZUSPrac 549.09
is_money wyp_UbezpZdrowotne2 360.80
is_money wyp_ZaliczkaNaPodatek 151.00
is_money wyp_PracownikOtrzymuje 3497.06
[ "$(component "$id" 1)" = 4005.0000 ] || fail "the salary is \"$(component "$id" 1)\", expected 4005.0000"
[ "$(component "$id" 6)" = 552.9500 ] || fail "the sick pay is \"$(component "$id" 6)\", expected 552.9500"
[ -z "$(component "$id" 10)" ] || fail "a top-up of \"$(component "$id" 10)\" was paid"
finish "pavento_minwage_sick_test.sh: the minimum wage and five days of sickness"
