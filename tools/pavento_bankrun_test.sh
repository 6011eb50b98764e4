#!/usr/bin/env bash
# pavento company set, and pavento bank run over a payout and a bill: the
# transfer file field by field, the settlement marks, a rerun that finds
# nothing, and refusals writing nothing.
# usage: pavento_bankrun_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
marks() { sql "SELECT (SELECT group_concat(wyp_BylKWPrzelewWydruk) FROM plb_Wyplata) AS w, \
  (SELECT group_concat(COALESCE(ru_BylKWPrzelewWydruk, 0)) FROM plb_RachunekDoUmowyCP) AS r" | tail -n 1; }

run 0 "help" helps company bank
has out "company set --db FILE --name TEXT"
has out "bank positions --db FILE --mode cash|bank|transfers"

# The company: its address and two accounts, the first the primary one.
run 2 "a bad account" "$pavento" company set --db "$db" --name "Firma" --account "PL62 1090 1014 0000 0712 1981 2874"
run 2 "a bad postcode" "$pavento" company set --db "$db" --name "Firma" --postcode 31001
run 0 "company" "$pavento" company set --db "$db" --name "Firma Sp. z o.o." --street "Rynek 1" --postcode 31-001 \
  --town Kraków --account "PL27 1140 2004 0000 3002 0135 5387" --account "20 1020 5558 1111 1234 5678 9012"
out_is "account 1\naccount 2"
run 0 "the company's accounts" sql "SELECT rb_Numer, rb_TypObiektu, rb_Podstawowy FROM rb__RachBankowy ORDER BY rb_Id"
has out "27114020040000300201355387	0	1"
has out "20102055581111123456789012	0	0"

# Jan Nowak paid by transfer to his account, and his mandate's bill.
employee=61109010140000071219812874
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10 \
  --account "$employee" --street "Polna 1" --postcode 00-001 --town Warszawa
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
mkdir -p "$work/przelewy"
before=$(marks)

# Bad input: one line, exit 2, nothing written.
run 2 "a bad date" "$pavento" bank run --db "$db" --mode transfers --payouts 1 --date 2025-02-30
run 2 "no date" "$pavento" bank run --db "$db" --mode transfers --payouts 1
run 2 "an account not the company's" "$pavento" bank run --db "$db" --mode transfers --payouts 1 --date 2025-04-10 \
  --account "$employee"
has err "is not the company's"
run 2 "a register outside mode cash" "$pavento" bank run --db "$db" --mode transfers --payouts 1 --date 2025-04-10 \
  --register 1
run 2 "no such payout" "$pavento" bank run --db "$db" --mode transfers --payouts 9 --date 2025-04-10
touch "$work/plain"
run 2 "a folder that cannot be made" "$pavento" bank run --db "$db" --mode transfers --payouts 1 --date 2025-04-10 \
  --out "$work/plain/przelewy"
has err "cannot make the folder"
[ "$(marks)" = "$before" ] || fail "a refused run wrote marks"
[ -z "$(ls "$work/przelewy")" ] || fail "a refused run wrote files"

# The payout's transfer from the primary account.
payer="Firma Sp. z o.o. Rynek 1 31-001 Kraków"
run 0 "the payout's transfer" "$pavento" bank run --db "$db" --mode transfers --payouts 1 --date 2025-04-10 \
  --out "$work/przelewy"
has out "file $work/przelewy/przelewy.html"
has out "file $work/przelewy/przelewy.pli"
has out "Liczba wydrukowanych pozycji: 1 z 1"
pdftotext -layout "$work/przelewy/przelewy.pdf" - | grep -q "Jan Nowak" || fail "the printout's PDF lacks the payee"
# The transfer file in Elixir-O: one order, CR LF, 16 fields, CP852.
pli=$work/przelewy/przelewy.pli
[ "$(tr -cd '\r' <"$pli" | wc -c)" = 1 ] && [ "$(tr -cd '\n' <"$pli" | wc -c)" = 1 ] || fail "not one CR LF line: $(cat -A "$pli")"
mapfile -t f < <(pli_fields "$(cat "$pli")")
[ "${#f[@]}" = 16 ] || fail "${#f[@]} fields: $(cat "$pli")"
want=(110 20250410 "$(grosze "$transfer")" 11402004 0 27114020040000300201355387 "$employee" \
  "$payer" "Jan Nowak, Polna 1, 00-001 Warszawa" 0 10901014 \
  "wynagrodzenie za 3/2025. LP-$list. UM-$contract." "" "" 51 "")
for i in "${!want[@]}"; do
  text=$(iconv -f CP852 -t UTF-8 <<<"${f[$i]}")
  # texts of several lines: at most 4 of 35 characters, broken between words
  [ "$(tr '|' ' ' <<<"$text")" = "${want[$i]}" ] || fail "field $((i + 1)) is \"$text\", expected \"${want[$i]}\""
  tr '|' '\n' <<<"${f[$i]}" | LC_ALL=C awk 'length($0) > 35 { bad = 1 } END { exit bad || NR > 4 }' || fail "field $((i + 1)) has lines too long: $text"
done
run 0 "the payout is marked printed" sql "SELECT wyp_BylKWPrzelewWydruk FROM plb_Wyplata WHERE wyp_Id = 1"
has out "4"

# The bill's from the second account.
run 0 "the bill's transfer" "$pavento" bank run --db "$db" --mode transfers --bills 1 --date 2025-04-11 \
  --account "20 1020 5558 1111 1234 5678 9012" --out "$work/przelewy"
has out "file $work/przelewy/przelewy-2.pli"
mapfile -t f < <(pli_fields "$(cat "$work/przelewy/przelewy-2.pli")")
[ "${f[2]}" = "$(grosze "$bill")" ] && [ "${f[3]}" = 10205558 ] && [ "${f[5]}" = 20102055581111123456789012 ] &&
  [ "${f[6]}" = "$employee" ] && [ "${f[1]}" = 20250411 ] || fail "the bill's transfer file: ${f[*]}"
[ "$(iconv -f CP852 -t UTF-8 <<<"${f[11]}" | tr '|' ' ')" = "Rachunek $billno do umowy $civil" ] ||
  fail "the bill's title: ${f[11]}"
run 0 "the bill is marked printed" sql "SELECT ru_BylKWPrzelewWydruk FROM plb_RachunekDoUmowyCP WHERE ru_Id = 1"
has out "4"

# Run again: both are settled, nothing is chosen, nothing is written.
after=$(marks)
run 1 "a rerun of the payout" "$pavento" bank run --db "$db" --mode transfers --payouts 1 --date 2025-04-12 \
  --out "$work/przelewy"
has err "Nie wybrano żadnej pozycji."
run 1 "a rerun of the bill" "$pavento" bank run --db "$db" --mode transfers --bills 1 --date 2025-04-12 \
  --out "$work/przelewy"
has err "Nie wybrano żadnej pozycji."
[ ! -e "$work/przelewy/przelewy-3.pli" ] || fail "a rerun wrote a file"
[ "$(marks)" = "$after" ] || fail "a rerun changed the marks"
# With the settled ones included the payout is printed again.
run 0 "settled included" "$pavento" bank run --db "$db" --mode transfers --payouts 1 --date 2025-04-12 \
  --include-settled --out "$work/przelewy"
has out "Liczba wydrukowanych pozycji: 1 z 1"

# An account with wrong check digits is refused naming its owner: nothing written, nothing marked.
run 0 "a wrong digit" sql "UPDATE rb__RachBankowy SET rb_Numer = '61109010140000071219812875' WHERE rb_TypObiektu = 1"
ls "$work/przelewy" >"$work/files-before"
before=$(marks)
run 1 "a wrong account" "$pavento" bank run --db "$db" --mode transfers --payouts 1 --date 2025-04-13 \
  --include-settled --out "$work/przelewy"
has err "Jan Nowak"
has err "61109010140000071219812875"
ls "$work/przelewy" | cmp -s - "$work/files-before" || fail "a refused run wrote files: $(ls "$work/przelewy")"
[ "$(marks)" = "$before" ] || fail "a refused run changed the marks"
finish "pavento bank run: all checks passed"
