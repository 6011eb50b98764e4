#!/usr/bin/env bash
# pavento payout after a correction of a month already paid: sickness
# entered late for July is settled by August, the days marked settled.
# usage: pavento_correction_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2026-06-01 --salary 6000
run 0 "June" "$pavento" payout --db "$db" --contract 1 --month 2026-06
run 0 "July" "$pavento" payout --db "$db" --contract 1 --month 2026-07
july=$(head -1 "$work/out" | cut -d' ' -f2)
is_money wyp_BruttoDuze 6000.00

# Sick Monday 6 to Friday 10 July, entered after July was paid. August pays
# July's difference with its own 6000.00. July's salary loses 1/30 a day,
# 5 x 200.00 = 1000.00. Sick pay from June's base, 6000.00 less the
# employee's 9.76 % + 1.5 % + 2.45 % = 5177.40: 5177.40 x 80 / 3000 =
# 138.064 -> 138.06 a day, 690.30. August: salary 6000.00 - 1000.00 =
# 5000.00, gross 5690.30; contributions on 5000.00: 488.00 + 75.00 + 122.50
# = 685.50; health 9 % of 5690.30 - 685.50 = 5004.80 is 450.43; tax 12 % of
# 5004.80 - 250 -> 4755 = 570.60 - 300 -> 271; paid 5690.30 - 685.50 -
# 450.43 - 271 = 4283.37.
run 0 "late sickness" "$pavento" absence add --db "$db" --employee 1 --from 2026-07-06 --to 2026-07-10 \
  --kind sickness --correction
run 0 "July unsettled" sql "SELECT ecp_Korekta, ecp_KorektaRozliczWyplata, ecp_KorektaIdRozliczajacejWyplaty FROM ecp__Zapis"
out_is "ecp_Korekta\tecp_KorektaRozliczWyplata\tecp_KorektaIdRozliczajacejWyplaty\n1\t1\t"
run 0 "August" "$pavento" payout --db "$db" --contract 1 --month 2026-08
august=$(head -1 "$work/out" | cut -d' ' -f2)
is_money wyp_BruttoDuze 5690.30
is_money wyp_PodstUbEmerRent 5000.00
is_money wyp_ZUSPrac 685.50
is_money wyp_UbezpZdrowotne2 450.43
is_money wyp_ZaliczkaNaPodatek 271.00
is_money wyp_PracownikOtrzymuje 4283.37
[ "$(component "$august" 1)" = 5000.0000 ] || fail "the salary is \"$(component "$august" 1)\", expected 5000.0000"
[ "$(component "$august" 6)" = 690.3000 ] || fail "the sick pay is \"$(component "$august" 6)\", expected 690.3000"
# July's sick days count in August's, and its correction is settled by it
run 0 "August's days" sql "SELECT wyp_LiczbaDniWynChorobowego, wyp_StatDniDoPodstChorWyplKoryg, wyp_StatDniChoroby, \
    ecp_KorektaIdRozliczajacejWyplaty FROM plb_Wyplata, ecp__Zapis WHERE wyp_Id = $august"
out_is "wyp_LiczbaDniWynChorobowego\twyp_StatDniDoPodstChorWyplKoryg\twyp_StatDniChoroby\tecp_KorektaIdRozliczajacejWyplaty\n5\t5\t0\t$august"
run 0 "the comments" sql "SELECT wyp_Sledz FROM plb_Wyplata WHERE wyp_Id = $august"
has out "WYPŁATA KORYGOWANA LP/2026/07:"
has out "WYPŁATA KORYGUJĄCA:"
# July stays as it was paid
[ "$(component "$july" 1)" = 6000.0000 ] || fail "July's salary is \"$(component "$july" 1)\", expected 6000.0000"

# September has nothing left to correct.
run 0 "September" "$pavento" payout --db "$db" --contract 1 --month 2026-09
september=$(head -1 "$work/out" | cut -d' ' -f2)
is_money wyp_BruttoDuze 6000.00
[ -z "$(component "$september" 6)" ] || fail "September pays sick pay of \"$(component "$september" 6)\""
finish "pavento_correction_test.sh: late sickness of a paid month settled by the next payout"
