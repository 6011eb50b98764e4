#!/usr/bin/env bash
# pavento bill add making bills: settlements of piece-work, commission and
# working hours, a bill of a schedule row, and the cap at the contract
# amount; refusals writing nothing.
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

# A schedule bill capped at its contract: no question, the cap's note kept
# with the bill, shown and printed with it.
sql "INSERT INTO plb_UmowaCPHarmonogram (uch_Id, uch_IdUmowy, uch_DataPlanowana, uch_KwotaRachunku, uch_KwotaPotracen,
     uch_IdSzablonuWydruku) SELECT 2, $limited, '2025-08-10', 500, 0, MIN(ru_IdTresciRachunku) FROM plb_RachunekDoUmowyCP" > /dev/null
run 0 "a capped schedule bill" "$pavento" bill add --db "$db" --contract "$limited" --date 2025-08-15 --schedule 2 --cap
is_money ru_KwotaRachunku 0.00
has out "comment Ograniczono kwotę rachunku z 500,00 do kwoty 0,00"
capped_bill=$(sed -n 's/^bill //p' "$work/out")
run 0 "its printout" "$pavento" bill print --db "$db" --bill "$capped_bill" --out "$work/rachunek.html"
grep -qF "Ograniczono kwotę rachunku z 500,00 do kwoty 0,00" "$work/rachunek.html" || fail "the printout lacks the cap's note"

finish "pavento bill making: all checks passed"
