#!/usr/bin/env bash
# The payout road as a clerk walks it, without SQL: a salaried employee's
# night shifts and overtime from pavento time add, a company's own accident
# rate from pavento rates set, a month of maternity leave the company
# pays itself, and the minimum-wage top-up after a correction of earlier
# months, and a pay-component script with Mono installed. Each part its own test.
# usage: pavento_payroad_test.sh <pavento> night|rates|maternity|correction|script
set -u
pavento=$1
part=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

if [ "$part" = night ]; then
run 0 "employee" "$pavento" employee add --db "$db" --name "Anna Kowal" --born 1990-03-15
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2026-01-01 --to 2026-12-31 --salary 6000

# refused: what does not parse, more than a day's 24 hours (alone or with
# the day's earlier record), more night than worked, a day outside the
# contract, a contract that is not there; nothing written
run 0 "a day's first record" "$pavento" time add --db "$db" --contract 1 --day 2026-03-09 --hours 8 --overtime 2
out_is "time 1"
count_time() { sql "SELECT COUNT(*) AS n FROM ecp__Zapis" | tail -1; }
for bad in "--contract 1 --day 2026-03-10 --hours 8.5" "--contract 1 --day 2026-03-10 --hours 8:75" \
           "--contract 1 --day 2026-03-10 --hours -1" "--contract 1 --day 2026-03-10 --hours 20 --overtime 5" \
           "--contract 1 --day 2026-03-09 --hours 12 --overtime 3" "--contract 1 --day 2026-03-10 --hours 4 --night 5" \
           "--contract 1 --day 2027-01-04 --hours 8" "--contract 1 --day 2025-12-31 --hours 8" \
           "--contract 2 --day 2026-03-10 --hours 8" "--contract 1 --day 2026-02-30 --hours 8" \
           "--contract 1 --day 2026-03-10 --hours 0" "--contract 1 --day 2026-03-10"; do
  eval "args=($bad)"
  run 2 "time $bad" "$pavento" time add --db "$db" "${args[@]}"
done
[ "$(count_time)" = 1 ] || fail "a refused time record was written"
run 0 "the rest of that day" "$pavento" time add --db "$db" --contract 1 --day 2026-03-09 --hours 14:00
run 0 "its record" sql "SELECT ecp_IdPrac, ecp_RodzajZapisu, ecp_Minuty, ecp_MinutyNocne, ecp_NadgodzinyPlatne \
    FROM ecp__Zapis WHERE ecp_Id = 1"
out_is "ecp_IdPrac\tecp_RodzajZapisu\tecp_Minuty\tecp_MinutyNocne\tecp_NadgodzinyPlatne\n1\t0\t480\t0\t120"
run 0 "no such record" sql "DELETE FROM ecp__Zapis WHERE ecp_Id = 2"

# March 2026: five 8-hour night shifts on Monday to Friday, 2-6 March;
# overtime of 2 hours on 9 (above), 10 and 11 March and of 4 hours on
# Sunday, 8 March: ten overtime hours
for d in 02 03 04 05 06; do
  run 0 "night shift $d" "$pavento" time add --db "$db" --contract 1 --day 2026-03-$d --hours 8 --night 8
done
for d in 10 11; do
  run 0 "overtime $d" "$pavento" time add --db "$db" --contract 1 --day 2026-03-$d --hours 8 --overtime 2
done
run 0 "Sunday overtime" "$pavento" time add --db "$db" --contract 1 --day 2026-03-08 --hours 0 --overtime 4
# March has 22 working days, 176 hours: the salary's hourly rate 6000.00 /
# 176 = 34.0909 -> 34.09. Overtime on working days +50 %, on a Sunday +100 %
# (Labour Code, art. 151^1): 6 x 34.09 x 1.5 = 306.81 and 4 x 34.09 x 2 =
# 272.72, together 579.53. Night work +20 % of the hourly rate of the minimum
# wage (art. 151^8), 4806.00 in 2026: 4806.00 x 20 % / 176 = 5.4614 -> 5.46
# an hour, 40 night hours 218.40. Gross 6000.00 + 579.53 + 218.40 = 6797.93.
# ZUS 9.76 % 663.48 + 1.5 % 101.97 + 2.45 % 166.55 = 932.00; health 9 % of
# 5865.93 = 527.93; tax (5865.93 - 250 = 5616) x 12 % = 673.92 - 300 ->
# 374; paid 6797.93 - 932.00 - 527.93 - 374 = 4964.00
run 0 "payout" "$pavento" payout --db "$db" --contract 1 --month 2026-03
is_money wyp_BruttoDuze 6797.93
is_money wyp_ZUSPrac 932.00
is_money wyp_UbezpZdrowotne2 527.93
is_money wyp_ZaliczkaNaPodatek 374.00
is_money wyp_PracownikOtrzymuje 4964.00
run 0 "its components" sql "SELECT wyps_IdSkladnika, sp_Typ, printf('%.2f', wyps_WartoscFin) AS f FROM \
    plb_WyplataSkladnik JOIN plb_Skladnik ON sp_Id = wyps_IdSkladnika WHERE wyps_WartoscFin <> 0 ORDER BY wyps_IdSkladnika"
out_is "wyps_IdSkladnika\tsp_Typ\tf\n1\t0\t6000.00\n4\t17\t579.53\n5\t18\t218.40"
finish "a salaried employee's night shifts and overtime: all checks passed"
fi

if [ "$part" = rates ]; then
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000
rate="Składka na ubezpieczenie wypadkowe"
# refused: an unknown name, a value that does not parse or has more decimals
# than the rate, a day that is not one, no day, no value; nothing written
for bad in "'Składka wypadkowa' --from 2026-03-01 0.93" "'$rate' --from 2026-03-01 0,93" \
           "'$rate' --from 2026-03-01 0.934" "'$rate' --from 2026-03-01 abc" "'$rate' --from 2026-03-32 0.93" \
           "'$rate' 0.93" "'$rate' --from 2026-03-01" "'$rate' --from 2026-03-01 -1"; do
  eval "args=($bad)"
  run 2 "rates set $bad" "$pavento" rates set "${args[@]}" --db "$db"
done
run 0 "the rate unchanged" "$pavento" rates --db "$db" --date 2026-12-31 "$rate"
out_is "1.67"
# February at the statutory 1.67 %: employer 9.76 % 585.60 + 6.5 % 390.00 +
# 1.67 % 100.20 + FP 2.45 % 147.00 + FGŚP 0.10 % 6.00; cost 7228.80
run 0 "February" "$pavento" payout --db "$db" --contract 1 --month 2026-02
is_money wyp_ZusWypFirma 100.20
is_money wyp_ObciazeniePracodawcy 7228.80
# the company's own rate from March (ZUS set it at 0.93 %)
run 0 "rates set" "$pavento" rates set "$rate" --from 2026-03-01 0.93 --db "$db"
has out "0.93"
run 0 "before March" "$pavento" rates --db "$db" --date 2026-02-28 "$rate"
out_is "1.67"
run 0 "from March" "$pavento" rates --db "$db" --date 2026-03-01 "$rate"
out_is "0.93"
# March: 0.93 % of 6000.00 = 55.80; cost 7228.80 - 100.20 + 55.80 = 7184.40;
# the employee's side unchanged
run 0 "March" "$pavento" payout --db "$db" --contract 1 --month 2026-03
is_money wyp_ZusWypFirma 55.80
is_money wyp_ObciazeniePracodawcy 7184.40
is_money wyp_PracownikOtrzymuje 4420.43
# the same day again replaces the value
run 0 "rates set again" "$pavento" rates set "$rate" --from 2026-03-01 1.20 --db "$db"
run 0 "replaced" "$pavento" rates --db "$db" --date 2026-03-01 "$rate"
out_is "1.2"
finish "a company's own accident rate: all checks passed"
fi

if [ "$part" = maternity ]; then
run 0 "employee" "$pavento" employee add --db "$db" --name "Anna Kowal" --born 1990-03-15 --woman
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000
# the company pays the benefits itself
run 0 "benefits paid by the company" sql "UPDATE plb_Parametr SET gp_ZasilkiWyplaca = 0"
run 0 "maternity leave" "$pavento" absence add --db "$db" --employee 1 --from 2026-03-01 --to 2026-03-31 \
    --kind maternity
for m in 01 02; do run 0 "payout $m" "$pavento" payout --db "$db" --contract 1 --month 2026-$m; done
# March on maternity leave: the salary reduced to 0; the benefit at 100 % of
# the base, 6000.00 less 13.71 % = 5177.40, 5177.40 / 30 = 172.58 a day x 31
# = 5349.98 on the seeded maternity component (type 15). No ZUS or health on
# it; the state budget's pension 19.52 % 1044.32 and disability 8 % 428.00
# of it; no costs (nothing paid by the company for work), tax 5350 x 12 % =
# 642.00 - 300 = 342; paid 5349.98 - 342 = 5007.98; the employer's cost 0.
run 0 "March" "$pavento" payout --db "$db" --contract 1 --month 2026-03
is_money wyp_BruttoDuze 5349.98
is_money wyp_ZUSPrac 0.00
is_money wyp_UbezpZdrowotne2 0.00
is_money wyp_BudzetMacEmer 1044.32
is_money wyp_BudzetMacRent 428.00
is_money wyp_KosztUzysk 0.00
is_money wyp_ZaliczkaNaPodatek 342.00
is_money wyp_PracownikOtrzymuje 5007.98
is_money wyp_ObciazeniePracodawcy 0.00
run 0 "its components" sql "SELECT sp_Typ, sp_Nazwa, printf('%.2f', wyps_WartoscFin) AS f FROM plb_WyplataSkladnik \
    JOIN plb_Skladnik ON sp_Id = wyps_IdSkladnika WHERE wyps_IdWyplaty = 3 AND wyps_WartoscFin <> 0"
out_is "sp_Typ\tsp_Nazwa\tf\n15\tZasiłek macierzyński\t5349.98"
finish "a month of maternity leave paid by the company: all checks passed"
fi

if [ "$part" = correction ]; then
# Two employees from May 2025: Jan Nowak at 6000.00, Ewa Lis at 4000.00,
# below the minimum wage (4666.00 in 2025, 4806.00 in 2026), topped up to it
# each month of 2025. Both were sick 25 June to 5 July 2025, entered in
# January 2026 as a correction, which January's payout settles.
run 0 "employee 1" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "contract 1" "$pavento" contract add --db "$db" --employee 1 --from 2025-05-01 --salary 6000
run 0 "employee 2" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 1985-05-10
run 0 "contract 2" "$pavento" contract add --db "$db" --employee 2 --from 2025-05-01 --salary 4000
for m in 05 06 07; do
  for k in 1 2; do run 0 "payout $k 2025-$m" "$pavento" payout --db "$db" --contract $k --month 2025-$m; done
done
for e in 1 2; do
  run 0 "late sickness $e" "$pavento" absence add --db "$db" --employee $e --from 2025-06-25 --to 2025-07-05 \
      --kind sickness --correction
done
# January's own pay is the whole month's salary: the top-up compares it, not
# the salary less June's and July's corrections, with January's minimum.
# Jan Nowak: 6000.00 is above 4806.00, no top-up. The correction takes 11
# days of 200.00 (2200.00) off the salary, 3800.00, and pays sick pay from
# May's base, 6000.00 less 13.71 % = 5177.40: 5177.40 x 80 % / 30 = 138.06 a
# day, 1518.66. Gross 5318.66 (not 6324.66 with a top-up of 1006.00). ZUS on
# 3800.00: 370.88 + 57.00 + 93.10 = 520.98; health 9 % of 4797.68 = 431.79;
# tax 4548 x 12 % = 545.76 - 300 -> 246; paid 4119.89.
run 0 "January of Jan Nowak" "$pavento" payout --db "$db" --contract 1 --month 2026-01
jan=$(head -1 "$work/out" | cut -d' ' -f2)
is_money wyp_BruttoDuze 5318.66
is_money wyp_ZUSPrac 520.98
is_money wyp_UbezpZdrowotne2 431.79
is_money wyp_ZaliczkaNaPodatek 246.00
is_money wyp_PracownikOtrzymuje 4119.89
[ -z "$(component "$jan" 10)" ] || fail "January of Jan Nowak is topped up by $(component "$jan" 10)"
# Ewa Lis: January's own 4000.00 is topped up to 4806.00 by 806.00 (with
# the corrections counted, 4806.00 - 2533.37 = 2272.63 would be paid). The
# correction: 11 days of 4000.00 / 30 = 133.33, 1466.63 off, 2533.37; sick
# pay from May's 4666.00 less 13.71 % (455.40 + 69.99 + 114.32) = 4026.29,
# x 80 % / 30 = 107.37 a day, 1181.07. Gross 2533.37 + 1181.07 + 806.00 =
# 4520.44. ZUS on 3339.37: 325.92 + 50.09 + 81.81 = 457.82; health 9 % of
# 4062.62 = 365.64; tax 3813 x 12 % = 457.56 - 300 -> 158; paid 3538.98.
run 0 "January of Ewa Lis" "$pavento" payout --db "$db" --contract 2 --month 2026-01
ewa=$(head -1 "$work/out" | cut -d' ' -f2)
is_money wyp_BruttoDuze 4520.44
is_money wyp_PodstUbEmerRent 3339.37
is_money wyp_ZUSPrac 457.82
is_money wyp_UbezpZdrowotne2 365.64
is_money wyp_ZaliczkaNaPodatek 158.00
is_money wyp_PracownikOtrzymuje 3538.98
[ "$(component "$ewa" 10)" = 806.0000 ] || fail "the top-up is \"$(component "$ewa" 10)\", expected 806.0000"
[ "$(component "$ewa" 1)" = 2533.3700 ] || fail "the salary is \"$(component "$ewa" 1)\", expected 2533.3700"
finish "the minimum-wage top-up after a correction of earlier months: all checks passed"
fi

if [ "$part" = script ]; then
# A pay-component script runs with Mono installed (tools/install-deps) and
# no PAVENTO_DOTNET set: the bonus of the contract's pay set is a script.
unset PAVENTO_DOTNET
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000
run 0 "the bonus on the pay set" sql "INSERT INTO plb_UmowaSkladnik (ups_Id, ups_IdUmowy, ups_IdSkladnika) VALUES (100, 1, 3)"
run 0 "in the pay set" sql "INSERT INTO plb_UmowaZestawSkladnik (upzs_Id, upzs_IdZestawu, upzs_IdSkladnika) \
    VALUES (100, 1, 100)"
run 0 "its script" sql "INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, \
    spd_IdSkladnikaNaUmowie, spd_Typ, spd_Wartosc, spd_Skrypt) VALUES (100, 3, 1, 100, 2, 0, 'retValue = 61.50M * 2;')"
# 6000.00 and the script's 123.00
run 0 "payout" "$pavento" payout --db "$db" --contract 1 --month 2026-02
is_money wyp_BruttoDuze 6123.00
[ "$(component 1 3)" = 123.0000 ] || fail "the bonus is \"$(component 1 3)\", expected 123.0000"
# switched off, the script's payout fails and says why; nothing is written
counts >"$work/before"
PAVENTO_DOTNET= run 1 "payout without scripts" "$pavento" payout --db "$db" --contract 1 --month 2026-03
has err "PAVENTO_DOTNET"
counts >"$work/after"
cmp -s "$work/before" "$work/after" || fail "the failed payout wrote rows"
finish "a pay-component script with Mono installed: all checks passed"
fi
