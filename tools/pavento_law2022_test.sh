#!/usr/bin/env bash
# The law of 2022 and 2023 through the command line, the same facts in both
# payrolls giving the same amounts: the middle-class relief and the advance
# no higher than by the rules of 2021 (January to June 2022), the reducing
# amount in parts (from 2023), the contractor's statement (PIT-2) on bills,
# and the statements' bad input writing nothing. Two halves, each its own
# test: "payouts" and "bills" (with the bad input).
# usage: pavento_law2022_test.sh <pavento> payouts|bills
set -u
pavento=$1
part=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "help" "$pavento" help contract
has out "--relief 1/12|1/24|1/36|none"; has out "--no-middle-class-relief"; has out "--no-advance-limit"
for e in 1 2 3 4 5 6 7 8; do
  run 0 "employee $e" "$pavento" employee add --db "$db" --name "Jan Nowak$e" --born 1985-05-10
done

if [ "$part" = payouts ]; then

# Rates of January to June 2022: ZUS 9.76 + 1.5 + 2.45 %, health 9 % (none
# deducted), costs 250.00, 17 %, relief 425.00; the advance rounded.
# 10000.00 in February 2022 (PIT act art. 32 sec. 2b): ZUS 1371.00, the
# middle-class relief (10000 x -7.35 % + 819.08) / 0.17 = 494.59; 8629 - 250
# - 494.59 -> 7884 x 17 % = 1340.28 - 425 -> 915; by the rules of 2021 (the
# Minister of Finance's regulations of 7 and 19 January 2022) 8379 x 17 % =
# 1424.43 - 43.76 - 7.75 % of 8629 (668.75) -> 712, lower: 712; health
# 776.61; paid 10000 - 1371 - 776.61 - 712 = 7140.39.
run 0 "contract 10000" "$pavento" contract add --db "$db" --employee 1 --from 2022-01-01 --salary 10000
run 0 "payout February 2022" "$pavento" payout --db "$db" --contract 1 --month 2022-02
is_money wyp_PodstawaOpodatkowania 7884.00; is_money wyp_ZaliczkaNaPodatek 712.00
is_money wyp_PracownikOtrzymuje 7140.39
run 0 "basic contract 10000" "$pavento" basic-contract add --db "$db" --employee 1 --number UP/1 --from 2022-01-01 \
    --component 1=10000
run 0 "basic payout February 2022" "$pavento" basic-payout add --db "$db" --contract 1 --month 2022-02
is_money wyp_PodstawaOpodatkowania 7884.00; is_money wyp_ZaliczkaNaPodatek 712.00
is_money wyp_PracownikOtrzymuje 7140.39

# The employee asked not to apply the limit: 915; paid 6937.39.
run 0 "contract without the limit" "$pavento" contract add --db "$db" --employee 2 --from 2022-01-01 --salary 10000 \
    --no-advance-limit
run 0 "payout without the limit" "$pavento" payout --db "$db" --contract 2 --month 2022-02
is_money wyp_ZaliczkaNaPodatek 915.00; is_money wyp_PracownikOtrzymuje 6937.39

# 7000.00 in January 2022 without the relief and without the limit: ZUS
# 959.70; 5790 x 17 % = 984.30 - 425 -> 559; with both 5278 -> 472.
run 0 "contract without the relief" "$pavento" contract add --db "$db" --employee 3 --from 2022-01-01 --salary 7000 \
    --no-middle-class-relief --no-advance-limit
run 0 "its payout" "$pavento" payout --db "$db" --contract 3 --month 2022-01
is_money wyp_PodstawaOpodatkowania 5790.00; is_money wyp_ZaliczkaNaPodatek 559.00
run 0 "the statements" sql "SELECT up_UlgaKlasySredniej, up_BezLimituZaliczki2021, up_KwotaZmniejszajacaCzesc, \
    up_CzyOdliczacUlge FROM plb_Umowa WHERE up_Id = 3"
out_is "up_UlgaKlasySredniej\tup_BezLimituZaliczki2021\tup_KwotaZmniejszajacaCzesc\tup_CzyOdliczacUlge\n0\t1\t12\t1"
# July 2022: neither rule; 5790 x 12 % = 694.80 - 300 -> 395.
run 0 "July 2022" "$pavento" payout --db "$db" --contract 3 --month 2022-07
is_money wyp_ZaliczkaNaPodatek 395.00

# From 2023 (PIT act art. 32 sec. 3 as amended): 6000.00 in May 2023 with
# 1/24: ZUS 822.60, 4927 x 12 % = 591.24 - 150 -> 441; health 465.97; paid
# 4270.43. The same in the basic payroll.
run 0 "contract 1/24" "$pavento" contract add --db "$db" --employee 4 --from 2023-01-01 --salary 6000 --relief 1/24
run 0 "payout 1/24" "$pavento" payout --db "$db" --contract 4 --month 2023-05
is_money wyp_Odliczenia 150.00; is_money wyp_ZaliczkaNaPodatek 441.00; is_money wyp_PracownikOtrzymuje 4270.43
run 0 "basic contract 1/24" "$pavento" basic-contract add --db "$db" --employee 4 --number UP/4 --from 2023-01-01 \
    --component 1=6000 --relief 1/24
run 0 "basic payout 1/24" "$pavento" basic-payout add --db "$db" --contract 2 --month 2023-05
is_money wyp_Odliczenia 150.00; is_money wyp_ZaliczkaNaPodatek 441.00; is_money wyp_PracownikOtrzymuje 4270.43
# 4806.00 in March 2026 with 1/36: 3897 x 12 % = 467.64 - 100 -> 368; paid
# 4806 - 658.91 - 373.24 - 368 = 3405.85. --relief none is no relief.
run 0 "contract 1/36" "$pavento" contract add --db "$db" --employee 5 --from 2026-01-01 --salary 4806 --relief 1/36
run 0 "payout 1/36" "$pavento" payout --db "$db" --contract 5 --month 2026-03
is_money wyp_ZaliczkaNaPodatek 368.00; is_money wyp_PracownikOtrzymuje 3405.85
run 0 "basic contract none" "$pavento" basic-contract add --db "$db" --employee 5 --number UP/5 --from 2026-01-01 \
    --component 1=4806 --relief none
run 0 "basic payout none" "$pavento" basic-payout add --db "$db" --contract 3 --month 2026-03
is_money wyp_Odliczenia 0.00; is_money wyp_ZaliczkaNaPodatek 468.00

fi

if [ "$part" = bills ]; then
# Bills (PIT act art. 41 sec. 1 as amended): a mandate of 5000.00 with 1/24
# in 2025: ZUS 488 + 75 = 563; 4437 - 887.40 -> 3550 x 12 % = 426.00 - 150
# -> 276; health 399.33; paid 3761.67, in both payrolls.
run 0 "mandate 1/24" "$pavento" civil-contract add --db "$db" --employee 6 --kind mandate --from 2025-01-01 \
    --relief 1/24
run 0 "its bill" "$pavento" bill add --db "$db" --contract 1 --date 2025-03-31 --amount 5000.00
is_money ru_KwotaZmniejszajaca 150.00; is_money ru_ZaliczkaNaPodatek 276.00; is_money ru_PracownikOtrzymuje 3761.67
run 0 "basic mandate 1/24" "$pavento" basic-civil-contract add --db "$db" --employee 6 --from 2025-01-01 \
    --amount 5000 --number UZ/6 --relief 1/24
run 0 "its basic bill" "$pavento" basic-bill add --db "$db" --contract 1 --date 2025-03-31
is_money ru_KwotaZmniejszajaca 150.00; is_money ru_ZaliczkaNaPodatek 276.00; is_money ru_PracownikOtrzymuje 3761.67
# 1000.00 with 1/12 in 2023: 710 x 12 % = 85.20, less 300 below 0: no
# advance; paid 887.40 - 79.87 = 807.53.
run 0 "mandate 1/12" "$pavento" civil-contract add --db "$db" --employee 7 --kind mandate --from 2023-01-01 \
    --relief 1/12
run 0 "its bill" "$pavento" bill add --db "$db" --contract 2 --date 2023-03-31 --amount 1000.00
is_money ru_ZaliczkaNaPodatek 0.00; is_money ru_PracownikOtrzymuje 807.53

# Bad input: another form of the statement, --no-relief against a part, a
# statement on a contract taxed at a flat --tax; nothing written.
counts >"$work/before"
while IFS='|' read -r bad message; do
  eval "args=($bad)"
  run 2 "$bad" "$pavento" "${args[@]}" --db "$db"
  has err "$message"
done <<'CASES'
contract add --employee 8 --from 2025-01-01 --salary 5000 --relief 1/6|the relief is 1/12, 1/24, 1/36 or none
contract add --employee 8 --from 2025-01-01 --salary 5000 --relief 1/24 --no-relief|--no-relief is --relief none
civil-contract add --employee 8 --kind work --from 2025-01-01 --tax 12 --relief 1/12|a contract taxed by the scale
civil-contract add --employee 8 --kind mandate --from 2025-01-01 --relief half|the relief is 1/12, 1/24, 1/36 or none
basic-contract add --employee 8 --number UP/8 --from 2025-01-01 --relief 12|the relief is 1/12, 1/24, 1/36 or none
basic-civil-contract add --employee 8 --from 2025-01-01 --amount 100 --number UZ/8 --relief 1/48|the relief is 1/12, 1/24, 1/36 or none
CASES
counts >"$work/after"
cmp -s "$work/before" "$work/after" || fail "bad input wrote rows: $(diff "$work/before" "$work/after")"
run 0 "no contract of employee 8" sql "SELECT (SELECT COUNT(*) FROM plb_UmowaCP WHERE ucp_IdPracownika = 8) + \
    (SELECT COUNT(*) FROM pl_UmowaOPrace WHERE up_IdPracownika = 8) + \
    (SELECT COUNT(*) FROM pl_UmowaCP WHERE ucp_IdPracownika = 8) AS n"
out_is "n\n0"
fi

finish "the law of 2022 and 2023 through the command line"
