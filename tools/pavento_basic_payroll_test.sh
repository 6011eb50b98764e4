#!/usr/bin/env bash
# pavento basic-list add|transfers and basic-payout add|transfer: a month of
# three employees end to end on contracts made with basic-contract add, the
# refusals as bad input and the failures, neither writing anything, and the
# bank transfers of a list and of one payout.
# usage: pavento_basic_payroll_test.sh <pavento> month|transfers
set -u
pavento=$1
part=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "help" helps basic-list basic-payout
has out "basic-list add --db FILE --month YYYY-MM"
has out "basic-payout add --db FILE --contract ID --month YYYY-MM"
run 0 "employee 1" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "employee 2" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 2001-03-03
run 0 "employee 3" "$pavento" employee add --db "$db" --name "Adam Kos" --born 1960-01-01
run 0 "contract 1" "$pavento" basic-contract add --db "$db" --employee 1 --number UP/1 --from 2025-01-01 --component 1=6000
run 0 "contract 2" "$pavento" basic-contract add --db "$db" --employee 2 --number UP/2 --from 2025-01-01 --component 1=4666
run 0 "contract 3" "$pavento" basic-contract add --db "$db" --employee 3 --number UP/3 --from 2025-01-01 \
    --component 1=5000 --component 2=250
# the third is paid in cash; addresses and primary accounts of the host
run 0 "cash" sql "UPDATE pl_UmowaOPrace SET up_PrzelewNaKonto = 0 WHERE up_Id = 3"
run 0 "addresses" sql "UPDATE adr__Ewid SET adr_TypAdresu = 3, adr_Kod = '00-950', adr_Miejscowosc = 'Warszawa', \
    adr_Adres = 'ul. Polna ' || adr_IdObiektu"
run 0 "company address" sql "INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, \
    adr_NazwaPelna, adr_Kod, adr_Miejscowosc, adr_Adres) VALUES (100, 1, 0, 8, 'Firma', 'Firma Sp. z o.o.', '30-001', \
    'Kraków', 'ul. Długa 1')"
run 0 "accounts" sql "INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy) VALUES \
    (1, 1, 0, '68 1111 0000 0000 0000 0000 0001', 1), (2, 1, 1, '62 2222 0000 0000 0000 0000 0001', 1), \
    (3, 2, 1, '29 3333 0000 0000 0000 0000 0002', 1)"

basic_counts() {
  sql "SELECT (SELECT COUNT(*) FROM pl_ListaPlac) AS l, (SELECT COUNT(*) FROM pl_Wyplata) AS w, \
       (SELECT COUNT(*) FROM pl_WyplataSkladnik) AS s, (SELECT COUNT(*) FROM host_Uzytkownik) AS h, \
       (SELECT group_concat(pvn_Tabela || '=' || pvn_NastepnyId) FROM pv_NastepnyId) AS n"
}

if [ "$part" = month ]; then
# the month: a payout per contract, the amounts received to the grosz (the
# second employee is under 26: no tax advance)
run 0 "main list" "$pavento" basic-list add --db "$db" --month 2025-03
out_is "basic-list 1\n1\tUP/1\tNowak Jan\t4420.43\n2\tUP/2\tLis Ewa\t3663.92\n3\tUP/3\tKos Adam\t3908.50"
run 0 "the list" sql "SELECT lp_Numer, lp_Glowna, lp_Data, lp_DataWyplaty FROM pl_ListaPlac WHERE lp_Id = 1"
has out "$(printf 'LP/2025/03\t1\t2025-03-01 00:00:00\t2025-03-31 00:00:00')"
run 0 "the transfers due" sql "SELECT wyp_Id, wyp_Przelew FROM pl_Wyplata ORDER BY wyp_Id"
out_is "wyp_Id\twyp_Przelew\n1\t4420.4300\n2\t3663.9200\n3\t0.0000"
run 0 "additional list" "$pavento" basic-list add --db "$db" --month 2025-03 --additional --number DOD/1
out_is "basic-list 2\n4\tUP/1\tNowak Jan\t0.00\n5\tUP/2\tLis Ewa\t0.00\n6\tUP/3\tKos Adam\t0.00"
run 0 "a second additional list, numbered" "$pavento" basic-list add --db "$db" --month 2025-03 --additional
has out "basic-list 3"
run 0 "its number" sql "SELECT lp_Numer FROM pl_ListaPlac WHERE lp_Id = 3"
out_is "lp_Numer\nLP/2025/03/2"

# one payout: the list made when the month has none, then joined
run 0 "payout on a new list" "$pavento" basic-payout add --db "$db" --contract 2 --month 2025-04
has out "basic-payout 10"
is_money wyp_BrPodstawa 4666.00
is_money wyp_PracownikOtrzymuje 3663.92
is_money wyp_ZaliczkaNaPodatek 0.00
[ "$(sed -n 2p "$work/out" | cut -f1)" = wyp_BrPodstawa ] || fail "the money columns are not in table order"
run 0 "payout on that list" "$pavento" basic-payout add --db "$db" --contract 1 --month 2025-04
has out "basic-payout 11"
is_money wyp_PracownikOtrzymuje 4420.43
run 0 "one list of April, both payouts on it" sql "SELECT lp_Numer, COUNT(wyp_Id) AS n FROM pl_ListaPlac \
    JOIN pl_Wyplata ON wyp_IdListyPlac = lp_Id WHERE lp_Data >= '2025-04-01' GROUP BY lp_Id"
out_is "lp_Numer\tn\nLP/2025/04\t2"

# bad input and failures write nothing
run 0 "an old contract" "$pavento" employee add --db "$db" --name "Olga Wit" --born 1970-01-01
run 0 "its contract" "$pavento" basic-contract add --db "$db" --employee 4 --number UP/4 --from 2015-01-01 \
    --to 2015-12-31 --kind 2 --component 1=3000
basic_counts >"$work/before"
while IFS='|' read -r bad message; do
  eval "args=($bad)"
  run 2 "$bad" "$pavento" "${args[@]}"
  [ -z "$message" ] || has err "$message"
done <<CASES
basic-list add --db "$db"|missing --month
basic-list add --db "$db" --month 2025-3|the month "2025-3" is not a month like 2025-03
basic-list add --db "$db" --month 2025-13|the month "2025-13" is not a month like 2025-03
basic-list add --db "$db" --month 2025-05 --number ""|the number is empty
basic-list add --db "$db" --month 2025-03|Nie wybrano żadnej umowy.
basic-list add --db "$db" --month 2025-05 --number DOD/1|Proszę wpisać unikalny numer listy płac.
basic-list add --db "$db" --month 2025-05 --colour red|
basic-payout add --db "$db" --contract 1 --month 2025-03|Istnieje już wypłata główna za ten miesiąc dla tego pracownika.
basic-payout add --db "$db" --contract 4 --month 2025-06|Umowa nie obowiązuje w miesiącu listy płac.
basic-payout add --db "$db" --contract 4 --month 2025-03 --additional|Umowa nie obowiązuje w miesiącu listy płac.
basic-payout add --db "$db" --contract 4 --month 2025-04|Umowa nie obowiązuje w miesiącu listy płac.
basic-payout add --db "$db" --contract 99 --month 2025-03|no basic-payroll employment contract 99
basic-payout add --db "$db" --contract x --month 2025-03|
basic-payout add --db "$db" --month 2025-03|missing --contract
basic-payout transfer --db "$db" --payout 99|no basic payout 99
basic-list transfers --db "$db" --list 99|no basic payroll list 99
basic-list|no action
basic-payout remove --db "$db"|no such action
CASES
# a payout whose rates the law of 2015 does not give: the calculation fails
run 1 "calculation failed" "$pavento" basic-list add --db "$db" --month 2015-03
has err "Obliczenie wypłaty nie powiodło się"
run 1 "calculation failed, one payout" "$pavento" basic-payout add --db "$db" --contract 4 --month 2015-04
basic_counts >"$work/after"
cmp -s "$work/before" "$work/after" || fail "bad input wrote rows: $(diff "$work/before" "$work/after")"

fi

if [ "$part" = transfers ]; then
run 0 "main list" "$pavento" basic-list add --db "$db" --month 2025-03
run 0 "additional list" "$pavento" basic-list add --db "$db" --month 2025-03 --additional
run 0 "payout on a new list" "$pavento" basic-payout add --db "$db" --contract 2 --month 2025-04
has out "basic-payout 7"
basic_counts >"$work/before"
# transfers: the cash payout is not counted
run 0 "list transfers" "$pavento" basic-list transfers --db "$db" --list 1 --out "$work/forms"
out_is "transfer $work/forms/przelew.html\ntransfer $work/forms/przelew-2.html\nprinted 2 of 2"
grep -qF "Wynagrodzenie za marzec 2025." "$work/forms/przelew.html" || fail "the form lacks its title"
grep -qF "62 2222 0000 0000 0000 0000 0001" "$work/forms/przelew.html" || fail "the form lacks the payee's account"
grep -qF "Firma Sp. z o.o." "$work/forms/przelew-2.html" || fail "the form lacks the payer"
grep -qF "Lis Ewa" "$work/forms/przelew-2.html" || grep -qF "Ewa Lis" "$work/forms/przelew-2.html" ||
  fail "the second form is not the second employee's"
# each form's transfer file in Elixir-O: its amount in grosze, the accounts and their settlement numbers
sum=0
for form in przelew przelew-2; do
  [ -f "$work/forms/$form.pdf" ] || fail "no PDF of $form"
  mapfile -t f < <(pli_fields "$(cat "$work/forms/$form.pli")")
  [ "${#f[@]}" = 16 ] && [ "${f[0]}" = 110 ] && [ "${f[5]}" = 68111100000000000000000001 ] && [ "${f[3]}" = 11110000 ] &&
    [ "${f[10]}" = "${f[6]:2:8}" ] && [ "${f[14]}" = 51 ] || fail "$form.pli: ${f[*]}"
  sum=$((sum + f[2]))
done
want=$(sql "SELECT CAST(ROUND(SUM(wyp_Przelew) * 100, 0) AS INTEGER) FROM pl_Wyplata WHERE wyp_IdListyPlac = 1" | tail -1)
[ "$sum" = "$want" ] || fail "the transfer files pay $sum grosze, the payouts' transfers $want"
run 0 "nothing due on the additional list" "$pavento" basic-list transfers --db "$db" --list 2 --out "$work/none"
out_is "printed 0 of 0"
run 0 "one payout's transfer" "$pavento" basic-payout transfer --db "$db" --payout 7 --out "$work/one"
out_is "transfer $work/one/przelew.html\nprinted 1 of 1"
grep -qF "Wynagrodzenie za kwiecień 2025." "$work/one/przelew.html" || fail "the April form lacks its title"
run 1 "a cash payout" "$pavento" basic-payout transfer --db "$db" --payout 3 --out "$work/cash"
has err "Brak kwoty do przelewu."
[ ! -e "$work/cash/przelew.html" ] || fail "a cash payout wrote a form"
# a wrong check digit: refused naming the employee, nothing written
run 0 "a wrong digit" sql "UPDATE rb__RachBankowy SET rb_Numer = '62 2222 0000 0000 0000 0000 0002' WHERE rb_Id = 2"
owner=$(sql "SELECT adr_Nazwa FROM adr__Ewid WHERE adr_TypAdresu = 3 AND adr_IdObiektu = 1" | tail -1)
run 1 "a wrong account" "$pavento" basic-payout transfer --db "$db" --payout 1 --out "$work/wrong"
has err "$owner"
has err "62 2222 0000 0000 0000 0000 0002"
[ -z "$(ls "$work/wrong" 2>/dev/null)" ] || fail "a refused transfer wrote $(ls "$work/wrong")"
run 0 "the digit put back" sql "UPDATE rb__RachBankowy SET rb_Numer = '62 2222 0000 0000 0000 0000 0001' WHERE rb_Id = 2"
# the second employee's account removed: not one primary account
run 0 "account removed" sql "UPDATE rb__RachBankowy SET rb_Status = 'U' WHERE rb_Id = 3"
run 1 "no primary account" "$pavento" basic-payout transfer --db "$db" --payout 2 --out "$work/bad"
has err "Pracownik nie ma dokładnie jednego podstawowego rachunku bankowego."
run 1 "a list with a failed transfer" "$pavento" basic-list transfers --db "$db" --list 1 --out "$work/part"
out_is "transfer $work/part/przelew.html\nprinted 1 of 2"
has err "1 transfer(s) not printed"
has err "not printed: Lis Ewa: Pracownik nie ma dokładnie jednego podstawowego rachunku bankowego."
basic_counts >"$work/after"
cmp -s "$work/before" "$work/after" || fail "transfers wrote rows: $(diff "$work/before" "$work/after")"

fi

finish "pavento basic-list and basic-payout ($part): all checks passed"
