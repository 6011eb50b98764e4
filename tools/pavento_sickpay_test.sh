#!/usr/bin/env bash
# pavento payout over a year of payouts: sick pay from the average of the
# last twelve months, the days past the yearly limit as sickness benefit, and
# a week of holiday at the holiday base of three months' variable pay.
# Steps, each its own test, in three chains; a step keeps its database in
# the folder given and the next step of its chain goes on from it:
#   jan-feb, mar-apr, may-jun, jul-aug, sep-oct, nov-dec (2025), year (January);
#   before-sickness (two months), november (a sickness), limit (December);
#   bonus (a month with a bonus), bonus-months (two more), holiday (December).
# usage: pavento_sickpay_test.sh <pavento> STEP FOLDER
set -u
pavento=$1
step=$2
kept=$3
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
unset PAVENTO_SCHEMA_DIR PAVENTO_MODULE_DIR
cd "$work" || exit 1

db=$work/firma.db
payout() { run 0 "payout of $2" "$pavento" payout --db "$db" --contract "$1" --month "$2"; }

# the database as the step before left it, and kept for the next
keep() { mkdir -p "$kept" && cp "$db" "$kept/firma.db" || fail "the database is not kept in $kept"; }
case $step in
  mar-apr | may-jun | jul-aug | sep-oct | nov-dec | year | november | limit | bonus-months | holiday) cp "$kept/firma.db" "$db" || exit 1 ;;
  *)
  run 0 "init" "$pavento" init --db "$db"
  run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
  ;;
esac

if [ "$step" = jan-feb ]; then
# 6000.00 from January to June, then 7200.00 on the next contract, which
# continues the first. Each month's sick-pay base amount is the pay less
# the employee's 9.76 % + 1.5 % + 2.45 %:
#   6000.00 - 585.60 - 90.00 - 147.00 = 5177.40
#   7200.00 - 702.72 - 108.00 - 176.40 = 6212.88
run 0 "first contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --to 2025-06-30 --salary 6000
run 0 "second contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-07-01 --salary 7200
for m in 01 02; do payout 1 2025-$m; done
keep
finish "pavento_sickpay_test.sh jan-feb: January and February"
exit 0
fi

months() { # <contract> <month> <month>: that contract's payouts of the two months
  for m in "$2" "$3"; do payout "$1" "2025-$m"; done
  keep
  finish "pavento_sickpay_test.sh $step: the payouts of 2025-$2 and 2025-$3"
  exit 0
}
case $step in
  mar-apr) months 1 03 04 ;;
  may-jun) months 1 05 06 ;;
  jul-aug) months 2 07 08 ;;
  sep-oct) months 2 09 10 ;;
  nov-dec) months 2 11 12 ;;
esac

if [ "$step" = year ]; then
# Sick from 5 to 9 January 2026, the thirteenth month. The base is the
# average of the twelve months, (6 x 5177.40 + 6 x 6212.88) / 12 = 68341.68
# / 12 = 5695.14; 80 % of a thirtieth of it, 5695.14 x 80 / 3000 = 151.8704,
# is 151.87 a day: five days 759.35 of sick pay.
run 0 "sickness" "$pavento" absence add --db "$db" --employee 1 --from 2026-01-05 --to 2026-01-09 --kind sickness
payout 2 2026-01
is_money wyp_PodstChorob30 5695.14
is_money wyp_PodstChorob 189.84
id=$(head -1 "$work/out" | cut -d' ' -f2)
[ "$(component "$id" 6)" = 759.3500 ] || fail "the sick pay is \"$(component "$id" 6)\", expected 759.3500"
run 0 "the month's days and base window" sql "SELECT wyp_LiczbaDniWynChorobowego, wyp_LiczbaDniZasChorobowego, \
    wyp_McPodstChorOd, wyp_McPodstChorDo FROM plb_Wyplata WHERE wyp_Id = $id"
out_is "wyp_LiczbaDniWynChorobowego\twyp_LiczbaDniZasChorobowego\twyp_McPodstChorOd\twyp_McPodstChorDo\n5\t0\t2025-01-01 00:00:00\t2025-12-01 00:00:00"
finish "pavento_sickpay_test.sh year: sick pay from the average of the year's twelve months"
exit 0
fi

if [ "$step" = before-sickness ]; then
# 6000.00 from September: a base of 5177.40 (as above) from September and
# October, 5177.40 x 80 / 3000 = 138.064, 138.06 a day.
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-09-01 --salary 6000
for m in 09 10; do payout 1 2025-$m; done
keep
finish "pavento_sickpay_test.sh before-sickness: September and October"
exit 0
fi

if [ "$step" = november ]; then
# Sick 40 days, 3 November to 12 December 2025. November: 28 days of sick
# pay, 28 x 138.06 = 3865.68.
run 0 "sickness" "$pavento" absence add --db "$db" --employee 1 --from 2025-11-03 --to 2025-12-12 --kind sickness
payout 1 2025-11
id=$(head -1 "$work/out" | cut -d' ' -f2)
[ "$(component "$id" 6)" = 3865.6800 ] || fail "November's sick pay is \"$(component "$id" 6)\", expected 3865.6800"
keep
finish "pavento_sickpay_test.sh november: 28 days of sick pay"
exit 0
fi

if [ "$step" = limit ]; then
# December: the incapacity began in November, so the base stays. Days 29 to
# 33 of the year (1 to 5 December) are sick pay, 5 x 138.06 = 690.30; from 6
# December sickness benefit, which the social insurer pays: 7 x 138.06 =
# 966.42 in wyp_ZusZasChor, no benefit row.
payout 1 2025-12
is_money wyp_PodstChorob30 5177.40
is_money wyp_ZusZasChor 966.42
id=$(head -1 "$work/out" | cut -d' ' -f2)
[ "$(component "$id" 6)" = 690.3000 ] || fail "December's sick pay is \"$(component "$id" 6)\", expected 690.3000"
[ -z "$(component "$id" 7)" ] || fail "December has a benefit row"
run 0 "December's days" sql "SELECT wyp_LiczbaDniWynChorobowego, wyp_LiczbaDniZasChorobowego, wyp_PierwDzienZasChor \
    FROM plb_Wyplata WHERE wyp_Id = $id"
out_is "wyp_LiczbaDniWynChorobowego\twyp_LiczbaDniZasChorobowego\twyp_PierwDzienZasChor\n5\t7\t6"
finish "pavento_sickpay_test.sh limit: the days past 33 in the year are sickness benefit"
exit 0
fi

if [ "$step" = bonus ]; then
# 7200.00 a month and a bonus of 1200.00 (the variable component "Premia")
# from September; holiday leave 8 to 12 December 2025.
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-09-01 --salary 7200
run 0 "bonus" sql "INSERT INTO plb_UmowaSkladnik (ups_Id, ups_IdUmowy, ups_IdSkladnika) VALUES (9001, 1, 3)"
run 0 "bonus in the pay set" sql "INSERT INTO plb_UmowaZestawSkladnik (upzs_Id, upzs_IdZestawu, upzs_IdSkladnika) \
    SELECT 9001, upz_Id, 9001 FROM plb_UmowaZestaw WHERE upz_IdUmowy = 1"
run 0 "bonus amount" sql "INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, \
    spd_IdSkladnikaNaUmowie, spd_Typ, spd_Wartosc, spd_DataOd) VALUES (9001, 3, 1, 9001, 0, 1200, '20250901')"
run 0 "holiday" "$pavento" absence add --db "$db" --employee 1 --from 2025-12-08 --to 2025-12-12 --kind holiday
payout 1 2025-09
keep
finish "pavento_sickpay_test.sh bonus: September with a bonus"
exit 0
fi

if [ "$step" = bonus-months ]; then
for m in 10 11; do payout 1 2025-$m; done
# the months' holiday-base time: 22, 23 and 18 working days of 8 hours
run 0 "the base months" sql "SELECT wyp_KwotaUrlopowegoZmienne, wyp_LiczbaGodzinUrlopowego FROM plb_Wyplata \
    ORDER BY wyp_Id"
out_is "wyp_KwotaUrlopowegoZmienne\twyp_LiczbaGodzinUrlopowego\n1200.0000\t10560\n1200.0000\t11040\n1200.0000\t8640"
keep
finish "pavento_sickpay_test.sh bonus-months: three months of variable pay"
exit 0
fi

if [ "$step" = holiday ]; then
# December (20 working days, 9600 minutes): the fixed part 7200.00 x 60 /
# 9600 = 45.0000 an hour; the variable part of three months 3600.00 x 60 /
# 30240 minutes = 7.1429 an hour; 52.1429 rounds to 52.14, and a day of 480
# minutes pays 417.12: five days 2085.60.
payout 1 2025-12
id=$(head -1 "$work/out" | cut -d' ' -f2)
[ "$(component "$id" 8)" = 2085.6000 ] || fail "the holiday pay is \"$(component "$id" 8)\", expected 2085.6000"
run 0 "December's bases" sql "SELECT wyp_PodstUrlopSt0, wyp_PodstUrlopZm3, wyp_PodstUrlopZm12 FROM plb_Wyplata \
    WHERE wyp_Id = $id"
out_is "wyp_PodstUrlopSt0\twyp_PodstUrlopZm3\twyp_PodstUrlopZm12\n45.0000\t7.1429\t7.1429"
finish "pavento_sickpay_test.sh holiday: a week of holiday at three months' variable pay"
exit 0
fi

echo "pavento_sickpay_test.sh: there is no step \"$step\"" >&2
exit 2
