#!/usr/bin/env bash
# The tax exemption of persons under 26 on the standard components and
# capital-plan participation from a given day, through employee add,
# contract add and payout on a fresh company.
# usage: pavento_young_ppk_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "young" "$pavento" employee add --db "$db" --name "Ola Młoda" --born 2000-06-05 --woman
run 0 "young, high pay" "$pavento" employee add --db "$db" --name "Piotr Wysoki" --born 2001-01-01
run 0 "in the plan since the year before" "$pavento" employee add --db "$db" --name "Jan Plan" --born 1985-05-10 \
    --ppk --ppk-from 2024-06-01
run 0 "in the plan after the month" "$pavento" employee add --db "$db" --name "Adam Później" --born 1985-05-10 \
    --ppk --ppk-from 2025-04-01
for k in "1 5000" "2 30000" "3 6000" "4 6000"; do
  set -- $k
  run 0 "contract of $1" "$pavento" contract add --db "$db" --employee "$1" --from 2025-01-01 --salary "$2"
done

# payout <contract> <month> [pay date] then the expected money columns as
# "column=value" pairs
payout() {
  local contract=$1 month=$2 pay=$3
  shift 3
  local args=(--db "$db" --contract "$contract" --month "$month")
  [ -n "$pay" ] && args+=(--pay-date "$pay")
  run 0 "payout of $contract in $month${pay:+ paid $pay}" "$pavento" payout "${args[@]}"
  local pair
  for pair in "$@"; do is_money "${pair%%=*}" "${pair#*=}"; done
}

# 5000.00 at 23 and at 25: ZUS 13.71 % = 685.50, health 9 % of 4314.50 =
# 388.31, no advance: the whole income is exempt
for month in 2025-03 2026-03; do
  payout 1 "$month" "" wyp_BruttoDuze=5000.00 wyp_PrzychodObjetyZwolnieniemZPIT=5000.00 wyp_ZUSPrac=685.50 \
      wyp_UbezpZdrowotne2=388.31 wyp_PodstawaOpodatkowania=0.00 wyp_ZaliczkaNaPodatek=0.00 \
      wyp_PracownikOtrzymuje=3926.19
done
# paid on the 26th birthday: still exempt
payout 1 2026-05 2026-06-05 wyp_PrzychodObjetyZwolnieniemZPIT=5000.00 wyp_ZaliczkaNaPodatek=0.00
# paid the day after: 5000 - 685.50 - 250 = 4064.50 -> 4065 x 12 % - 300 =
# 187.80 -> 188; health settled with the payout paid in the same month:
# 9 % of 8629.00 = 776.61 less 388.31 = 388.30
payout 1 2026-06 2026-06-06 wyp_PrzychodObjetyZwolnieniemZPIT=0.00 wyp_PodstawaOpodatkowania=4065.00 \
    wyp_ZaliczkaNaPodatek=188.00 wyp_UbezpZdrowotne2=388.30 wyp_PracownikOtrzymuje=3738.20

# 30000.00 a month under 26: January and February exempt whole; March only
# up to the yearly limit (85528 - 60000 = 25528), the surplus 4472 taxed:
# 4472 - its ZUS 613.11 - 250 = 3608.89 -> 3609 x 12 % - 300 = 133.08 -> 133
for month in 2025-01 2025-02; do
  payout 2 "$month" "" wyp_PrzychodObjetyZwolnieniemZPIT=30000.00 wyp_ZaliczkaNaPodatek=0.00
done
payout 2 2025-03 "" wyp_PrzychodObjetyZwolnieniemZPIT=25528.00 wyp_PodstawaOpodatkowania=3609.00 \
    wyp_ZaliczkaNaPodatek=133.00 wyp_PracownikOtrzymuje=23424.17

# in the plan since 2024: 2 % = 120.00 deducted, the employer's 1.5 % =
# 90.00 in the tax base: 6000 - 822.60 - 250 + 90 = 5017.40 -> 5017 x 12 %
# - 300 = 302.04 -> 302; paid 6000 - 822.60 - 465.97 - 302 - 120 = 4289.43
payout 3 2025-03 "" wyp_WplataPodstPracownikaPPK=120.00 wyp_WplataPodstPracodawcyPPK=90.00 \
    wyp_PodstawaOpodatkowania=5017.00 wyp_ZaliczkaNaPodatek=302.00 wyp_PracownikOtrzymuje=4289.43
# joining in April: nothing of the plan in March
payout 4 2025-03 "" wyp_WplataPodstPracownikaPPK=0.00 wyp_WplataPodstPracodawcyPPK=0.00 \
    wyp_PodstawaOpodatkowania=4927.00 wyp_ZaliczkaNaPodatek=291.00 wyp_PracownikOtrzymuje=4420.43

# the standard components: employment income (the maternity benefit
# among it) exempt; the sickness, care and rehabilitation benefits, the
# raising of the maternity benefit, the deductions, the exempt pension-scheme
# part and recorded charges not
run 0 "the components' exemption" sql "SELECT group_concat(sp_Id, ' ') AS ids FROM (SELECT sp_Id FROM plb_Skladnik \
    WHERE sp_ZwolnienieZPodatkuDlaMlodych = 0 ORDER BY sp_Id)"
out_is "ids\n7 11 12 14 15 19 20 21 23 50"
finish "the exemption under 26 and the plan from a day: all checks passed"
