#!/usr/bin/env bash
# pavento bill add: bills of civil-law contracts with the law's rates,
# hand-checked, the gross-up, and refusals writing nothing.
# usage: pavento_bill_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
bills() { sql "SELECT COUNT(*) FROM plb_RachunekDoUmowyCP" | tail -n 1; }

run 0 "help" helps bill
has out "bill add --db FILE --contract ID --date YYYY-MM-DD --amount AMOUNT"
run 0 "aged 30" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1995-01-10
run 0 "aged 24" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 2001-01-10
run 0 "mandate" "$pavento" civil-contract add --db "$db" --employee 1 --kind mandate --from 2019-01-01 --sickness
run 0 "mandate of the young" "$pavento" civil-contract add --db "$db" --employee 2 --kind mandate --from 2019-01-01 --sickness
run 0 "work 20 %" "$pavento" civil-contract add --db "$db" --employee 1 --kind work --from 2019-01-01
run 0 "work 50 %" "$pavento" civil-contract add --db "$db" --employee 1 --kind work --from 2019-01-01 --author-rights
run 0 "mandate without sickness" "$pavento" civil-contract add --db "$db" --employee 1 --kind mandate --from 2019-01-01

# 1000.00 in 2025: 9.76 + 1.5 + 2.45 % = 137.10 from the contractor; the
# employer's 9.76 + 6.5 + 1.67 % and FGŚP 0.1 %, no FP below the minimum
# wage; costs 172.58, base 690, tax 82.80, advance 83; health 9 % of 862.90.
run 0 "mandate 2025" "$pavento" bill add --db "$db" --contract 1 --date 2025-03-31 --amount 1000.00
has out "bill 1"
is_money ru_ZUSPrac 137.10; is_money ru_ZUSFirma 180.30; is_money ru_FGSP 1.00; is_money ru_FP 0.00
is_money ru_UbezpZdrowotne2 77.66; is_money ru_ZaliczkaNaPodatek 83.00; is_money ru_PracownikOtrzymuje 702.24
is_money ru_ObciazeniePracodawcy 1180.30; is_money ru_ZUSRozliczenie 395.06
# 2021: 17 % tax, 7.75 % of the health deducted: 117.30 - 66.87 = 50.43.
run 0 "mandate 2021" "$pavento" bill add --db "$db" --contract 1 --date 2021-06-30 --amount 1000.00
is_money ru_UbezpZdrowotne 66.87; is_money ru_UbezpZdrowotne2 10.79; is_money ru_ZaliczkaNaPodatek 50.00
is_money ru_PracownikOtrzymuje 735.24
run 0 "aged 24" "$pavento" bill add --db "$db" --contract 2 --date 2025-03-31 --amount 1000.00
is_money ru_PrzychodObjetyZwolnieniemZPIT 1000.00; is_money ru_ZaliczkaNaPodatek 0.00
is_money ru_PracownikOtrzymuje 785.24
run 0 "mandate 5000" "$pavento" bill add --db "$db" --contract 1 --date 2025-04-30 --amount 5000.00
is_money ru_FP 122.50; is_money ru_FGSP 5.00
run 0 "work 20 %" "$pavento" bill add --db "$db" --contract 3 --date 2025-03-31 --amount 1000.00
is_money ru_ZaliczkaNaPodatek 96.00; is_money ru_PracownikOtrzymuje 904.00
run 0 "work 50 %" "$pavento" bill add --db "$db" --contract 4 --date 2025-03-31 --amount 1000.00
is_money ru_ZaliczkaNaPodatek 60.00; is_money ru_PracownikOtrzymuje 940.00
# Flat rate: 12 % of 200 - 22.52 = 177.48, 21 whole; health 15.97.
run 0 "flat rate" "$pavento" bill add --db "$db" --contract 5 --date 2025-03-31 --amount 200.00 --flat-rate
is_money ru_ZUSPrac 22.52; is_money ru_ZaliczkaNaPodatek 21.00; is_money ru_UbezpZdrowotne2 15.97
is_money ru_PracownikOtrzymuje 140.51

# The gross-up: the bill amount that pays what is asked.
run 0 "gross-up of a work" "$pavento" bill add --db "$db" --contract 3 --date 2025-05-31 --amount 904.00 --gross-up
is_money ru_PracownikOtrzymuje 904.00; is_money ru_KwotaRachunku 1000.00
run 0 "gross-up of a mandate" "$pavento" bill add --db "$db" --contract 1 --date 2025-05-31 --amount 702.24 --gross-up
is_money ru_PracownikOtrzymuje 702.24
run 0 "a contract from June" "$pavento" civil-contract add --db "$db" --employee 1 --kind mandate --from 2025-06-01
before=$(bills)

# Refusals: a flat rate above its limit (the question answered No), a date
# before the contract, a used number; bad input.
run 2 "flat rate above its limit" "$pavento" bill add --db "$db" --contract 5 --date 2025-03-31 --amount 300.00 --flat-rate
run 2 "before the contract" "$pavento" bill add --db "$db" --contract 6 --date 2025-05-31 --amount 100.00 --number "R/old"
run 0 "numbered" "$pavento" bill add --db "$db" --contract 1 --date 2025-06-30 --amount 100.00 --number "R/1"
run 2 "a used number" "$pavento" bill add --db "$db" --contract 1 --date 2025-06-30 --amount 100.00 --number "R/1"
run 2 "unknown contract" "$pavento" bill add --db "$db" --contract 99 --date 2025-03-31 --amount 100.00
run 2 "malformed date" "$pavento" bill add --db "$db" --contract 1 --date 2025-02-30 --amount 100.00
run 2 "malformed amount" "$pavento" bill add --db "$db" --contract 1 --date 2025-03-31 --amount 1,00
run 2 "negative amount" "$pavento" bill add --db "$db" --contract 1 --date 2025-03-31 --amount -5
run 2 "unknown option" "$pavento" bill add --db "$db" --contract 1 --date 2025-03-31 --amount 5 --fast
run 2 "no action" "$pavento" bill --db "$db"
run 1 "no rates at the date" "$pavento" bill add --db "$db" --contract 1 --date 2018-12-31 --amount 100.00
has err "2018-12-31"
[ "$(bills)" = "$((before + 1))" ] || fail "a refused bill was written"
run 0 "no number spent" sql "SELECT ru_Numer FROM plb_RachunekDoUmowyCP WHERE ru_Id = $((before + 1))"
has out "R/1"

# print: the saved bill with its text, where asked.
run 0 "print" "$pavento" bill print --db "$db" --bill 1 --out "$work/bill.html"
out_is "file $work/bill.html"
grep -qF "do wypłaty 702,24 zł" "$work/bill.html" || fail "the printout lacks what is received"
grep -qF "kwoty 1000,00 zł brutto" "$work/bill.html" || fail "the printout lacks the bill amount"
run 2 "print of an unknown bill" "$pavento" bill print --db "$db" --bill 99
run 2 "print of no id" "$pavento" bill print --db "$db" --bill x1
run 2 "print without a bill" "$pavento" bill print --db "$db"
sql "UPDATE plb_RachunekDoUmowyCP SET ru_IdTresciRachunku = NULL WHERE ru_Id = 2" > /dev/null
run 1 "print of a bill without a text" "$pavento" bill print --db "$db" --bill 2 --out "$work/none.html"
has err "no text"
[ ! -e "$work/none.html" ] || fail "a bill without a text was printed"

finish "pavento bill: all checks passed"
