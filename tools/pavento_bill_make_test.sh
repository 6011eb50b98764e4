#!/usr/bin/env bash
# pavento bill add making bills: settlements of piece-work, commission,
# time records and working hours, a bill of a schedule row, and the cap at
# the contract amount; refusals writing nothing.
# usage: pavento_bill_make_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
bills() { sql "SELECT COUNT(*) FROM plb_RachunekDoUmowyCP" | tail -n 1; }

run 0 "a contractor" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1995-01-10
run 0 "mandate" "$pavento" civil-contract add --db "$db" --employee 1 --kind mandate --from 2019-01-01 --sickness
run 0 "work" "$pavento" civil-contract add --db "$db" --employee 1 --kind work --from 2019-01-01

# Settlements: the piece-work and commission of the contractor up to the
# bill's date, taken once; the months of the working hours.
sql "INSERT INTO kp_NaliczeniePotracenie (nalp_Id, nalp_IdPracownika, nalp_Rodzaj, nalp_Data, nalp_Kwota)
     VALUES (1, 1, 1, '2025-08-05', 150), (2, 1, 2, '2025-08-06', 50), (3, 1, 1, '2025-09-02', 70)" > /dev/null
run 0 "settled" "$pavento" bill add --db "$db" --contract 1 --date 2025-08-31 --amount 1000.00 \
  --settle piecework,commission
is_money ru_Akord 150.00; is_money ru_Prowizja 50.00; is_money ru_BruttoDuze 1200.00
settled_bill=$(sed -n 's/^bill //p' "$work/out")
run 0 "settled once" "$pavento" bill add --db "$db" --contract 1 --date 2025-08-31 --amount 1000.00 \
  --settle piecework,commission
is_money ru_Akord 0.00; is_money ru_Prowizja 0.00
run 0 "the records settled" sql "SELECT nalr_IdNaliczenia, nalr_IdRachunku FROM kp_NaliczenieRachunek ORDER BY 1"
has out "$(printf '1\t%s' "$settled_bill")"; has out "$(printf '2\t%s' "$settled_bill")"; lacks out "$(printf '3\t')"
run 0 "hours of the month before" "$pavento" bill add --db "$db" --contract 1 --date 2025-03-15 --amount 100.00 \
  --settle hours --months-back 1
hours_bill=$(sed -n 's/^bill //p' "$work/out")
run 0 "its month" sql "SELECT ru_GodzinyPracyMiesiac, ru_RozliczaEwGodz FROM plb_RachunekDoUmowyCP WHERE ru_Id = $hours_bill"
has out "2025-02-01"
before=$(bills)
run 2 "an unknown settlement" "$pavento" bill add --db "$db" --contract 1 --date 2025-08-31 --amount 1.00 --settle overtime
run 2 "months back out of range" "$pavento" bill add --db "$db" --contract 1 --date 2025-08-31 --amount 1.00 \
  --settle hours --months-back 3
[ "$(bills)" = "$before" ] || fail "a refused settlement wrote a bill"

# A bill of a schedule row: the row's amount, deductions and text over the
# contract's (a specific work of 500.00: costs 100.00, tax 48.00).
sql "INSERT INTO plb_UmowaCPHarmonogram (uch_Id, uch_IdUmowy, uch_DataPlanowana, uch_KwotaRachunku, uch_KwotaPotracen)
     VALUES (1, 2, '2025-09-10', 500, 20)" > /dev/null
run 0 "from the schedule" "$pavento" bill add --db "$db" --contract 2 --date 2025-09-15 --schedule 1
is_money ru_KwotaRachunku 500.00; is_money ru_ZaliczkaNaPodatek 48.00; is_money ru_PotraceniaNetto 20.00
is_money ru_PracownikOtrzymuje 432.00
schedule_bill=$(sed -n 's/^bill //p' "$work/out")
run 0 "its row" sql "SELECT ru_IdHarmonogramu, ru_DataHarm FROM plb_RachunekDoUmowyCP WHERE ru_Id = $schedule_bill"
has out "$(printf '1\t2025-09-10')"
before=$(bills)
run 2 "a row of another contract" "$pavento" bill add --db "$db" --contract 1 --date 2025-09-15 --schedule 1
has err "schedule row 1 is of contract 2, not 1"
run 2 "no such row" "$pavento" bill add --db "$db" --contract 2 --date 2025-09-15 --schedule 9
run 2 "a row with an amount" "$pavento" bill add --db "$db" --contract 2 --date 2025-09-15 --schedule 1 --amount 5
[ "$(bills)" = "$before" ] || fail "a refused schedule bill was written"

# A contract limited to its amount: a bill passing it is refused, or lowered
# to what remains with --cap.
run 0 "a limited contract" "$pavento" civil-contract add --db "$db" --employee 1 --kind work --from 2025-01-01 \
  --amount 1000.00 --limit
limited=$(sed -n 's/^contract //p' "$work/out")
run 0 "within the limit" "$pavento" bill add --db "$db" --contract "$limited" --date 2025-07-31 --amount 700.00
before=$(bills)
run 2 "past the limit" "$pavento" bill add --db "$db" --contract "$limited" --date 2025-07-31 --amount 400.00
has err "the bills' total 1100.00 passes the contract amount 1000.00"
[ "$(bills)" = "$before" ] || fail "a bill past the limit was written"
run 0 "capped" "$pavento" bill add --db "$db" --contract "$limited" --date 2025-07-31 --amount 400.00 --cap
is_money ru_KwotaRachunku 300.00; is_money ru_ZaliczkaNaPodatek 29.00; is_money ru_PracownikOtrzymuje 271.00
run 0 "capped to nothing" "$pavento" bill add --db "$db" --contract "$limited" --date 2025-07-31 --amount 50.00 --cap
is_money ru_KwotaRachunku 0.00; is_money ru_PracownikOtrzymuje 0.00
run 0 "a cap without a limit passes" "$pavento" bill add --db "$db" --contract 2 --date 2025-07-31 --amount 5000.00 --cap
is_money ru_KwotaRachunku 5000.00

# A contractor with voluntary sickness insurance, sick for ten days of the
# month before the bill (5-14 February 2024), the month settled into a
# mandate bill of 15 March with --months-back 1.
#
# By hand, after the law on cash benefits of social insurance in sickness
# and maternity (25.06.1999):
# - the right: voluntary sickness insurance gives it after 90 days without a
#   break (art. 4 sec. 1 item 2); insured from 1 October 2023, the first day
#   paid is 30 December 2023, so all ten days are paid;
# - the base: insured less than twelve months, the average monthly income
#   of the full calendar months of insurance, October to January; the
#   income of a contractor is the contribution base less the contributions
#   of pension 9.76 %, disability 1.5 % and sickness 2.45 % he pays:
#     6000.00 - (585.60 + 90.00 + 147.00) = 5177.40 (October, November)
#     3000.00 - (292.80 + 45.00 + 73.50) = 2588.70 (December, January)
#     (2 x 5177.40 + 2 x 2588.70) / 4 = 15532.20 / 4 = 3883.05
# - the benefit: 80 % of the base (art. 11 sec. 1) a month, a thirtieth of
#   it a day: 3883.05 x 80 % / 30 = 103.548, 103.55 a day, 1035.50 for ten.
# The bill reckons a thirtieth of the base first (15532.20 / 120 = 129.44)
# and 80 % of it a day (103.55): the same to the grosz.
run 0 "a contractor" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 1990-04-04
sick=$(sed -n 's/^employee //p' "$work/out")
run 0 "her mandate" "$pavento" civil-contract add --db "$db" --employee "$sick" --kind mandate --from 2023-10-01 \
  --sickness
mandate=$(sed -n 's/^contract //p' "$work/out")
sql "UPDATE plb_UmowaCP SET ucp_DniOczekiwania = 90 WHERE ucp_Id = $mandate" > /dev/null
for bill in 2023-10-31:6000.00 2023-11-30:6000.00 2023-12-29:3000.00 2024-01-31:3000.00; do
  run 0 "the bill of ${bill%%:*}" "$pavento" bill add --db "$db" --contract "$mandate" --date "${bill%%:*}" \
    --amount "${bill##*:}"
done
run 0 "sick in February" "$pavento" absence add --db "$db" --employee "$sick" --from 2024-02-05 --to 2024-02-14 \
  --kind sickness
run 0 "the sick month settled" "$pavento" bill add --db "$db" --contract "$mandate" --date 2024-03-15 \
  --amount 2000.00 --settle time-records --months-back 1
is_money ru_ZasilekChorobowy 1035.50; is_money ru_ZasilekMacierzynski 0.00; is_money ru_ZasilekOpiekunczy 0.00
is_money ru_SwiadczenieRehab 0.00
# The benefit pays no contributions: the sickness contribution is 2.45 % of 2000.00.
is_money ru_ZUSChorPrac 49.00
sick_bill=$(sed -n 's/^bill //p' "$work/out")
run 0 "its month" sql "SELECT ru_ECPMiesiac, ru_RozliczaECP FROM plb_RachunekDoUmowyCP WHERE ru_Id = $sick_bill"
has out "2024-02-01"
run 0 "the month marked" sql "SELECT ecpb_Od, ecpb_Do FROM ecp_Blokada WHERE ecpb_RodzajObiektu = 1 AND ecpb_IdObiektu = $sick_bill"
has out "2024-02-29"
run 0 "settled once" "$pavento" bill add --db "$db" --contract "$mandate" --date 2024-03-20 --amount 100.00 \
  --settle time-records --months-back 1
is_money ru_ZasilekChorobowy 0.00
finish "pavento bill making: all checks passed"
