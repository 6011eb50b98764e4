#!/usr/bin/env bash
# pavento bank run --mode cash and --mode bank: a cash payout becomes a
# printed cash document in the company's register, a bill's transfer a bank
# operation; the settlement marks, a rerun that finds nothing, and refusals
# writing nothing.
# usage: pavento_bankdocs_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
documents() { sql "SELECT COUNT(*) AS n FROM host_DokumentFinansowy" | tail -n 1; }
marks() { sql "SELECT (SELECT group_concat(wyp_BylKWPrzelewWydruk) FROM plb_Wyplata) AS w, \
  (SELECT group_concat(COALESCE(ru_BylKWPrzelewWydruk, 0)) FROM plb_RachunekDoUmowyCP) AS r" | tail -n 1; }

run 0 "company" "$pavento" company set --db "$db" --name "Firma Sp. z o.o." --street "Rynek 1" --postcode 31-001 \
  --town Kraków --account "PL27 1140 2004 0000 3002 0135 5387"
run 0 "the main register" sql "SELECT ks_Id, ks_Symbol, ks_Waluta FROM vwp_dks_Kasa"
has out "1	KAS	PLN"
run 0 "a category" sql "INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (5, 'Wynagrodzenia')"

# Jan Nowak paid in cash, and his mandate's bill paid to his account.
employee=61109010140000071219812874
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10 \
  --account "$employee" --street "Polna 1" --postcode 00-001 --town Warszawa
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000
run 0 "payout" "$pavento" payout --db "$db" --contract 1 --month 2025-03
cash=$(money wyp_DoReki)
run 0 "mandate" "$pavento" civil-contract add --db "$db" --employee 1 --kind mandate --from 2025-01-01
run 0 "bill" "$pavento" bill add --db "$db" --contract 1 --date 2025-03-31 --amount 1000.00
bill=$(money ru_Przelew)
mkdir -p "$work/kasa"
before=$(marks)

# Bad input: one line, exit 2, nothing written.
run 2 "a bad date" "$pavento" bank run --db "$db" --mode cash --payouts 1 --date 2025-13-01
run 2 "an unknown register" "$pavento" bank run --db "$db" --mode cash --payouts 1 --date 2025-04-10 --register 9
has err "no cash register 9"
run 2 "an unknown category" "$pavento" bank run --db "$db" --mode cash --payouts 1 --date 2025-04-10 --category 9
has err "no category 9"
run 2 "an account in mode cash" "$pavento" bank run --db "$db" --mode cash --payouts 1 --date 2025-04-10 \
  --account "PL27 1140 2004 0000 3002 0135 5387"
run 2 "a receiver in mode bank" "$pavento" bank run --db "$db" --mode bank --bills 1 --date 2025-04-10 \
  --received-by "Anna"
run 2 "an account not the company's" "$pavento" bank run --db "$db" --mode bank --bills 1 --date 2025-04-10 \
  --account "$employee"
[ "$(marks)" = "$before" ] || fail "a refused run wrote marks"
[ "$(documents)" = "0" ] || fail "a refused run wrote documents"
[ -z "$(ls "$work/kasa")" ] || fail "a refused run wrote files"

# The payout's cash document in the operator's register, printed.
run 0 "the cash document" "$pavento" bank run --db "$db" --mode cash --payouts 1 --date 2025-04-10 --category 5 \
  --out "$work/kasa"
has out "document 1"
has out "file $work/kasa/"
has out "Liczba zapisanych pozycji: 1 z 1"
run 0 "its row" sql "SELECT hdf_Numer, hdf_Rodzaj, hdf_IdRejestru, hdf_TypPodmiotu, hdf_IdPodmiotu, hdf_Kwota, \
  hdf_Wystawil, hdf_Przyjal, hdf_IdKategorii, hdf_Data FROM host_DokumentFinansowy"
has out "KW/1	1	1	2	1	${cash}00	Administrator	"
has out "	Nowak Jan	5	2025-04-10"
for pdf in "$work"/kasa/*.pdf; do pdftotext -layout "$pdf" -; done | grep "Otrzymał" | grep -q "Nowak Jan" ||
  fail "the printout names no receiver"
run 0 "the payout is marked" sql "SELECT wyp_BylKWPrzelewWydruk FROM plb_Wyplata WHERE wyp_Id = 1"
has out "1"

# The bill's transfer as a bank operation from the company's account.
run 0 "the bank operation" "$pavento" bank run --db "$db" --mode bank --bills 1 --date 2025-04-11 \
  --issued-by "Księgowa"
has out "document 2"
has out "Liczba zapisanych pozycji: 1 z 1"
run 0 "its row" sql "SELECT hdf_Numer, hdf_Rodzaj, hdf_Kwota, hdf_Wystawil, hdf_IdRachunku FROM host_DokumentFinansowy \
  WHERE hdf_Id = 2"
has out "OB/2	2	${bill}00	Księgowa	2"
run 0 "the bill is marked" sql "SELECT ru_BylKWPrzelewWydruk FROM plb_RachunekDoUmowyCP WHERE ru_Id = 1"
has out "2"

# Run again: both are settled, nothing is chosen, nothing is written.
run 1 "a rerun of the payout" "$pavento" bank run --db "$db" --mode cash --payouts 1 --date 2025-04-12 \
  --out "$work/kasa"
has err "Nie wybrano żadnej pozycji."
run 1 "a rerun of the bill" "$pavento" bank run --db "$db" --mode bank --bills 1 --date 2025-04-12
has err "Nie wybrano żadnej pozycji."
[ "$(documents)" = "2" ] || fail "a rerun made a document"
finish "pavento bank run, cash and bank: all checks passed"
