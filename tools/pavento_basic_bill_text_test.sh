#!/usr/bin/env bash
# pavento basic-bill text and basic-bill transfer: a bill's text from the
# company's first bill template, read back as Windows-1250 bytes; its
# transfer form; their bad input and failures writing nothing.
# usage: pavento_basic_bill_text_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "help" helps basic-bill
has out "text --db FILE --bill ID [--out FILE]"
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Żak" --born 1985-05-10 --street "Łąkowa 5" \
    --postcode 90-001 --town "Łódź" --account "61 1090 1014 0000 0712 1981 2874"
run 0 "company" sql "UPDATE pd__Podmiot SET pd_Nazwa = 'Firma Wąs' WHERE pd_Typ = 0"
run 0 "company address" sql "INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, \
    adr_NazwaPelna, adr_Ulica, adr_NrDomu, adr_Kod, adr_Miejscowosc, adr_Adres) VALUES (100, 1, 0, 8, 'Firma', \
    'Firma Wąs Sp. z o.o.', 'Długa', '1', '30-001', 'Kraków', 'ul. Długa 1')"
run 0 "company account" sql "INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy) \
    VALUES (50, 1, 0, '68111100000000000000000001', 1)"
run 0 "contract" "$pavento" basic-civil-contract add --db "$db" --employee 1 --from 2024-01-01 --amount 1000 \
    --number UCP/1 --contributions pension,disability,accident,health
run 0 "paid by transfer" sql "UPDATE pl_UmowaCP SET ucp_PrzelewNaKonto = 1"
run 0 "bill" "$pavento" basic-bill add --db "$db" --contract 1 --date 2024-03-15
has out "basic-bill 1"
received=$(money ru_PracownikOtrzymuje)

counts_of() {
  sql "SELECT (SELECT COUNT(*) FROM pl_RachunekDoUmowyCP) AS r, (SELECT SUM(ru_StatusImportu) FROM \
       pl_RachunekDoUmowyCP) AS s, (SELECT COUNT(*) FROM host_Uzytkownik) AS h, (SELECT COUNT(*) FROM bro_Szpieg) AS b"
}
counts_of >"$work/before"

# the text: Windows-1250 bytes of the seeded template, filled
run 0 "text" "$pavento" basic-bill text --db "$db" --bill 1 --out "$work/rachunek.rtf"
out_is "text $work/rachunek.rtf"
iconv -f WINDOWS-1250 -t UTF-8 "$work/rachunek.rtf" >"$work/rachunek.txt" || fail "the text is not Windows-1250"
for part in '{\rtf1\ansi\ansicpg1250' 'RACHUNEK nr UCP/1/1' 'Zleceniodawca: Firma Wąs, Długa 1, 30-001 Kraków' \
    'Zleceniobiorca: Jan Żak' 'Łąkowa 5' '90-001 Łódź' 'Rachunek do umowy nr UCP/1' \
    '1 000,00 PLN\par' '(słownie: tysiąc złotych zero groszy)' "Do wypłaty: ${received/./,} PLN" \
    'Składka na ubezpieczenie zdrowotne: 0,00 PLN odliczana od podatku, 79,87 PLN nieodliczana' \
    'Przelewem na rachunek 61109010140000071219812874' 'Płatne z rachunku 68111100000000000000000001'; do
  grep -qF -- "$part" "$work/rachunek.txt" || fail "the text lacks: $part"
done
grep -qF '<<' "$work/rachunek.txt" && fail "a tag was left in the text"
# a Polish letter is one byte: "ł" of "Płatne" is 0xB3
grep -q $'P\xb3atne' "$work/rachunek.rtf" || fail "\"ł\" is not the byte 0xB3"
# the default file name, in the current folder
run 0 "text here" "$pavento" basic-bill text --db "$db" --bill 1
out_is "text $work/rachunek-1.rtf"
cmp -s "$work/rachunek.rtf" "$work/rachunek-1.rtf" || fail "the two texts differ"

# the transfer: a form a person can open
run 0 "transfer" "$pavento" basic-bill transfer --db "$db" --bill 1 --out "$work/forms"
out_is "transfer $work/forms/przelew.html"
pdftotext -layout "$work/forms/przelew.pdf" "$work/forms/przelew.txt" || fail "the form has no PDF"
for part in 'Rachunek do umowy nr UCP/1.' '61 1090 1014 0000 0712 1981 2874' '68 1111 0000 0000 0000 0000 0001' '2024-03-15' \
    'Jan Żak'; do
  grep -qF -- "$part" "$work/forms/przelew.txt" || fail "the form lacks: $part"
done
grep -qiF '<html' "$work/forms/przelew.html" || fail "the form is no HTML page"
# its transfer file: one Elixir-O order, CR LF, 16 fields
[ "$(tr -cd '\r' <"$work/forms/przelew.pli" | wc -c)" = 1 ] || fail "the transfer file is not one CR LF line"
IFS=, read -r -a f <"$work/forms/przelew.pli"
[ "${f[0]}" = 110 ] && [ "${f[1]}" = 20240315 ] && [ "${f[5]}" = '"68111100000000000000000001"' ] &&
  [ "${f[6]}" = '"61109010140000071219812874"' ] && [ "${f[3]}" = 11110000 ] && [ "${f[10]}" = 10901014 ] ||
  fail "the transfer file's fields: ${f[*]}"

# bad input: exit 2, nothing written
while IFS='|' read -r bad message; do
  eval "args=($bad)"
  run 2 "basic-bill $bad" "$pavento" basic-bill "${args[@]}"
  [ -z "$message" ] || has err "$message"
done <<CASES
text --db "$db" --bill 99 --out "$work/bad.rtf"|no basic-payroll bill 99
transfer --db "$db" --bill 99 --out "$work/bad"|no basic-payroll bill 99
text --db "$db" --bill x|is not
text --db "$db"|missing --bill
transfer --db "$db" --bill 1 --color red|
CASES
[ -e "$work/bad.rtf" ] && fail "bad input wrote a text"
[ -e "$work/bad" ] && fail "bad input wrote a form"

# failures: exit 1 with the message, nothing written
run 0 "no templates" sql "DELETE FROM sl_SzablonRachunku"
run 1 "no template" "$pavento" basic-bill text --db "$db" --bill 1 --out "$work/none.rtf"
has err "no bill template"
[ -e "$work/none.rtf" ] && fail "a text without a template was written"
run 0 "nothing to transfer" sql "UPDATE pl_RachunekDoUmowyCP SET ru_Przelew = 0"
run 1 "no transfer amount" "$pavento" basic-bill transfer --db "$db" --bill 1 --out "$work/zero"
has err "Brak kwoty do przelewu."
run 0 "transfer again" sql "UPDATE pl_RachunekDoUmowyCP SET ru_Przelew = 100"
run 0 "account removed" sql "UPDATE rb__RachBankowy SET rb_Status = 'U' WHERE rb_TypObiektu = 1"
run 1 "no account" "$pavento" basic-bill transfer --db "$db" --bill 1 --out "$work/noaccount"
has err "Pracownik nie ma dokładnie jednego podstawowego rachunku bankowego."
for dir in zero noaccount; do [ -e "$work/$dir/przelew.html" ] && fail "a failed transfer wrote a form ($dir)"; done
run 0 "company account removed" sql "UPDATE rb__RachBankowy SET rb_Status = CASE rb_TypObiektu WHEN 1 THEN 'N' ELSE 'U' END"
run 1 "no company account" "$pavento" basic-bill transfer --db "$db" --bill 1 --out "$work/nocompany"
has err "Firma nie ma dokładnie jednego podstawowego rachunku bankowego."

counts_of >"$work/after"
cmp -s "$work/before" "$work/after" || fail "the commands wrote rows: $(diff "$work/before" "$work/after")"

finish "pavento basic-bill text and transfer: all checks passed"
