#!/usr/bin/env bash
# pavento payout: a month's payout with its money columns, the month's next
# payout, the calculator, and failures writing nothing.
# Two halves, each its own test: "month" (a month's payout and the next one)
# and "other" (the author's share, the calculator, failures).
# usage: pavento_payout_test.sh <pavento> month|other
set -u
pavento=$1
part=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000

if [ "$part" = month ]; then
# payout: February 2026, 6000.00 (28 days); the list made on the month's last day
run 0 "payout" "$pavento" payout --db "$db" --contract 1 --month 2026-02
head -1 "$work/out" | grep -qx "payout 1" || fail "not payout 1: $(head -1 "$work/out")"
is_money wyp_BruttoDuze 6000.00
is_money wyp_ZUSPrac 822.60
is_money wyp_UbezpZdrowotne2 465.97
is_money wyp_ZaliczkaNaPodatek 291.00
is_money wyp_PracownikOtrzymuje 4420.43
is_money wyp_ZUSFirma 1228.80
is_money wyp_ObciazeniePracodawcy 7228.80
cp "$work/out" "$work/first"
# every money column of the row, in the table's order, and nothing else
sql "SELECT name FROM pragma_table_info('plb_Wyplata') WHERE type = 'money' ORDER BY cid" | tail -n +2 >"$work/columns"
tail -n +2 "$work/first" | cut -f1 >"$work/printed"
cmp -s "$work/columns" "$work/printed" || fail "the printed columns are not the money columns in order"
grep -qvE $'^(payout [0-9]+|[a-zA-Z0-9_]+\t-?[0-9]+\\.[0-9]{2})$' "$work/first" && fail "a line not \"column<TAB>0.00\""

# the month's next payout: the salary again, without the time records, settled
# against the first: no costs left, ZUS as before; health 9 % of both payouts'
# 10354.80 = 931.93 less 465.97 = 465.96; the tax advance of both, 10105 x
# 12 % - 300 = 912.60 -> 913, less the first's 291 = 622
# without --additional the command refuses it, writing nothing
counts >"$work/before-next"
run 2 "a second payout not asked for" "$pavento" payout --db "$db" --contract 1 --month 2026-02
has err "--additional"
counts >"$work/after-next"
cmp -s "$work/before-next" "$work/after-next" || fail "the refused payout wrote rows"
run 0 "the next payout" "$pavento" payout --db "$db" --contract 1 --month 2026-02 --additional
head -1 "$work/out" | grep -qx "payout 2" || fail "not payout 2: $(head -1 "$work/out")"
cp "$work/out" "$work/second"
is_money wyp_BruttoDuze 6000.00
is_money wyp_ZUSPrac 822.60
is_money wyp_KosztUzysk 0.00
is_money wyp_UbezpZdrowotne2 465.96
is_money wyp_ZaliczkaNaPodatek 622.00
# one list of the month (its last day), paid on it; the first settles the time records;
# both tracked
run 0 "two payouts on one list" sql "SELECT COUNT(DISTINCT wyp_IdListyPlac) AS l, COUNT(*) AS n, SUM(wyp_RozliczaECP) AS e, \
    MIN(wyp_SledzWersja) AS v, SUM(instr(wyp_Sledz, '<Sledz') > 0) AS t, \
    (SELECT lp_Miesiac || ' ' || lp_DataWyplaty FROM plb_ListaPlac) AS m FROM plb_Wyplata WHERE wyp_IdUmowy = 1"
out_is "l\tn\te\tv\tt\tm\n1\t2\t1\t1\t2\t2026-02-28 00:00:00 2026-02-28 00:00:00"

fi

if [ "$part" = other ]; then
run 0 "second employee" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 1990-02-01
run 0 "half-time contract" "$pavento" contract add --db "$db" --employee 2 --from 2026-01-01 --to 2026-12-31 \
    --salary 4000.50 --fraction 1/2 --costs raised --no-relief --author-costs 25
# half time 4000.50, a quarter under author's rights, raised costs, no relief,
# paid on the 10th of the next month: ZUS 390.45 + 60.01 + 98.01 = 548.47;
# health 9 % of 3452.03 = 310.68; author's costs 50 % of 1000.13 less its
# share of ZUS (863.01) = 431.51, with 300.00 raised costs 731.51; tax 12 % of
# 2721 = 326.52 -> 327; paid 3452.03 - 327 - 310.68 = 2814.35
run 0 "half-time payout" "$pavento" payout --db "$db" --contract 2 --month 2026-03 --pay-date 2026-04-10
is_money wyp_BruttoDuze 4000.50
is_money wyp_ZUSPrac 548.47
is_money wyp_UbezpZdrowotne2 310.68
is_money wyp_KosztUzysk50 431.51
is_money wyp_KosztUzysk 731.51
is_money wyp_PodstawaOpodatkowania 2721.00
is_money wyp_ZaliczkaNaPodatek 327.00
is_money wyp_PracownikOtrzymuje 2814.35

# the calculator: the month given, nothing stored
counts >"$work/before"
run 0 "calculator" "$pavento" payout --db "$db" --contract 1 --month 2026-03 --calculator
head -1 "$work/out" | grep -qx "calculator 2026-03" || fail "not the calculator: $(head -1 "$work/out")"
is_money wyp_BruttoDuze 6000.00
is_money wyp_PracownikOtrzymuje 4420.43

# failures write nothing (nor does the calculator): the month whose list is
# paid on another day, a contract without such an id, a bad month, no month; a month before
# the contract fails its calculation
for bad in "--contract 1 --month 2026-03 --pay-date 2026-03-31" "--contract 7 --month 2026-02" \
           "--contract 1 --month 2026-13" "--contract 1"; do
  eval "args=($bad)"
  run 2 "payout $bad" "$pavento" payout --db "$db" "${args[@]}"
done
run 1 "a month before the contract" "$pavento" payout --db "$db" --contract 2 --month 2025-06
# its message on one line (the sanitizers' summary, in a checking build, after it)
sed '/^-----/,$d' "$work/err" | wc -l | grep -qx 1 || fail "the failure is not one line"
counts >"$work/after"
cmp -s "$work/before" "$work/after" || fail "the calculator or a failure wrote rows: $(diff "$work/before" "$work/after")"

fi

finish "all pavento payout checks ($part) passed"
