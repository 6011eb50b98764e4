#!/usr/bin/env bash
# pavento employee add with an account and an address, and pavento bank
# positions over a payout and a bill: their transfers, a merged month, and
# refusals writing nothing.
# usage: pavento_bank_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
people() { sql "SELECT (SELECT COUNT(*) FROM pr_Pracownik) AS p, (SELECT COUNT(*) FROM rb__RachBankowy) AS r, \
  (SELECT COUNT(*) FROM adr__Ewid) AS a, (SELECT COUNT(*) FROM adr_Historia) AS h" | tail -n 1; }
header="IdPozycji\tIdGrupy\tWybrany\tTyp\tPracownik\tKwota\tTytulem\trb_Numer\tStatus\tScalone"

run 0 "help" helps bank company
has out "bank positions --db FILE --mode cash|bank|transfers"
has out "pavento company set --db FILE --name TEXT [--street TEXT]"

# Bad account numbers and postcodes are refused; nothing is written.
before=$(people)
run 2 "a wrong check" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10 \
  --account "PL62 1090 1014 0000 0712 1981 2874"
has err "the account number"
run 2 "25 digits" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10 --account "6110901014000007121981287"
run 2 "a letter" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10 --account "PL61 1090 1014 0000 0712 1981 287X"
run 2 "a bad postcode" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10 --postcode 00001
has err "NN-NNN"
[ "$(people)" = "$before" ] || fail "a refused employee was written"

run 0 "employee with an account" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10 \
  --account "PL61 1090 1014 0000 0712 1981 2874" --street "Polna 1" --postcode 00-001 --town Warszawa
has out "employee 1"
run 0 "the account" sql "SELECT rb_Numer, rb_TypObiektu, rb_Podstawowy, rb_Status, rb_IdWaluty, \
  (SELECT COUNT(*) FROM rb_RachBankowyHistoria WHERE rbh_IdRachunku = rb_Id) AS h FROM rb__RachBankowy"
has out "61109010140000071219812874	1	1	N	PLN	1"
run 0 "the address" sql "SELECT adr_TypAdresu, adr_Adres, adr_Kod, adr_Miejscowosc, \
  (SELECT COUNT(*) FROM adr_Historia WHERE adrh_IdAdresu = adr_Id) AS h FROM adr__Ewid WHERE adr_IdObiektu = 1"
has out "3	Polna 1	00-001	Warszawa	1"
run 0 "employee without an account" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 1990-02-02

# A payout of March all by transfer, and a mandate's bill of March.
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000
run 0 "by transfer" sql "UPDATE plb_Umowa SET up_PrzelewNaKonto = 1, up_PrzelewProcent = 100 WHERE up_Id = 1"
run 0 "payout" "$pavento" payout --db "$db" --contract 1 --month 2025-03
transfer=$(money wyp_Przelew)
run 0 "mandate" "$pavento" civil-contract add --db "$db" --employee 1 --kind mandate --from 2025-01-01
run 0 "bill" "$pavento" bill add --db "$db" --contract 1 --date 2025-03-31 --amount 1000.00
bill=$(money ru_Przelew)
run 0 "numbers" sql "SELECT lp_Numer, up_Numer, ru_Numer, ucp_Numer FROM plb_ListaPlac, plb_Umowa, \
  plb_RachunekDoUmowyCP, plb_UmowaCP"
IFS=$'\t' read -r list contract billno civil <<<"$(tail -n 1 "$work/out")"
run 0 "a contract of Ewa" "$pavento" contract add --db "$db" --employee 2 --from 2025-01-01 --salary 5000
run 0 "by transfer" sql "UPDATE plb_Umowa SET up_PrzelewNaKonto = 1, up_PrzelewProcent = 100 WHERE up_Id = 2"
run 0 "payout of Ewa" "$pavento" payout --db "$db" --contract 2 --month 2025-03
ewa=$(money wyp_Przelew)
counts_before=$(counts)

account=61109010140000071219812874
run 0 "transfers of the payout" "$pavento" bank positions --db "$db" --mode transfers --payouts 1
out_is "$header\n1\t1\t1\t2\tNowak Jan\t$transfer\twynagrodzenie za 3/2025. LP-$list. UM-$contract.\t$account\tOk\t0"
run 0 "bank operations of the bill" "$pavento" bank positions --db "$db" --mode bank --bills 1
out_is "$header\n1\t1\t1\t2\tNowak Jan, Polna 1 00-001 Warszawa\t$bill\tRachunek $billno do umowy $civil\t$account\tOk\t0"
run 0 "no account" "$pavento" bank positions --db "$db" --mode transfers --payouts 2 --employees-only
out_is "$header\n1\t1\t0\t2\tLis Ewa\t$ewa\twynagrodzenie za 3/2025. LP-$list. UM-$(sql "SELECT up_Numer FROM plb_Umowa WHERE up_Id = 2" | tail -n 1).\t\tBrak rachunku bankowego\t0"
run 0 "no cash part" "$pavento" bank positions --db "$db" --mode cash --payouts 1,2
out_is "$header"
run 0 "institutions only" "$pavento" bank positions --db "$db" --mode transfers --payouts 1 --institutions-only
out_is "$header"
total=$(awk -v a="$transfer" -v b="$bill" 'BEGIN { printf "%.2f", a + b }')
run 0 "the month merged" "$pavento" bank positions --db "$db" --mode bank --from 2025-03-01 --to 2025-03-31 --merge
out_is "$header\n1\t1\t1\t2\tNowak Jan\t$total\tPłatność za: LP-$list Rachunek $billno\t$account\tOk\t1\n3\t3\t0\t2\tLis Ewa\t$ewa\tPłatność za: LP-$list\t\tBrak rachunku bankowego\t0"
run 0 "the month unmerged, bills only" "$pavento" bank positions --db "$db" --mode bank --from 2025-03-01 --to 2025-03-31 --only bills
has out "Rachunek $billno do umowy $civil"
lacks out "wynagrodzenie"
run 0 "another month" "$pavento" bank positions --db "$db" --mode bank --from 2025-04-01 --to 2025-04-30
out_is "$header"

# Bad input: one line, exit 2.
run 2 "unknown mode" "$pavento" bank positions --db "$db" --mode wire --payouts 1
run 2 "not an id" "$pavento" bank positions --db "$db" --mode bank --payouts 1,x
run 2 "a trailing comma" "$pavento" bank positions --db "$db" --mode bank --payouts 1,
run 2 "no such payout" "$pavento" bank positions --db "$db" --mode bank --payouts 1,99
has err "no payout 99"
run 2 "no such bill" "$pavento" bank positions --db "$db" --mode bank --bills 7
run 2 "two sources" "$pavento" bank positions --db "$db" --mode bank --payouts 1 --bills 1
run 2 "no source" "$pavento" bank positions --db "$db" --mode bank
run 2 "a period outside mode bank" "$pavento" bank positions --db "$db" --mode transfers --from 2025-03-01 --to 2025-03-31
run 2 "dates out of order" "$pavento" bank positions --db "$db" --mode bank --from 2025-03-31 --to 2025-03-01
has err "Data końcowa musi być późniejsza niż początkowa."
run 2 "half a period" "$pavento" bank positions --db "$db" --mode bank --from 2025-03-01
run 2 "--only without a period" "$pavento" bank positions --db "$db" --mode bank --payouts 1 --only bills
run 2 "an option outside mode transfers" "$pavento" bank positions --db "$db" --mode bank --payouts 1 --employees-only
run 2 "both options" "$pavento" bank positions --db "$db" --mode transfers --payouts 1 --employees-only --institutions-only
run 2 "no action" "$pavento" bank --db "$db"
[ "$(counts)" = "$counts_before" ] || fail "bank positions wrote to the database"

# A failing query: exit 1 with its message.
run 0 "break the bills' transfer rows" sql "DROP TABLE plb_UmowaCPPrzelewy"
run 1 "a failing query" "$pavento" bank positions --db "$db" --mode bank --bills 1
has err "the positions are not loaded"
finish "pavento bank: all checks passed"
