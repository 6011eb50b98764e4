#!/usr/bin/env bash
# pavento demo: a demonstration company, the modules registered, the Vedor
# parameter objects opened by ProgID, one changed through its automation face.
# usage: pavento_demo_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
unset PAVENTO_SCHEMA_DIR PAVENTO_MODULE_DIR
cd "$work" || exit 1

# the making of a process that ended is cleared away
touch "$work/firma.db.new-999999999"
run 0 "demo on a day" "$pavento" demo --db "$work/firma.db" --date 2024-06-01
[ -f "$work/firma.db" ] || fail "no database file"
[ -z "$(ls "$work" | grep -F firma.db.new-)" ] || fail "a making of the file is left: $(ls "$work")"
has out "libvedor.so"
for p in Vedor.ParametryPPK Vedor.ParametryPodatekDochodowy Vedor.ParametrySkladkiZus Vedor.ParametryWyplat \
         Vedor.ParametryUmowyCP Vedor.ParametryUmowyOPrace; do
  has out "($p)"
done
has out "stawki ustawowe na 2024-06-01"
grep -qE "Płaca minimalna +4242.00 zł" "$work/out" || fail "the minimal wage of June 2024"
grep -qE "Próg podatku dochodowego - 1 +120000.00 zł" "$work/out" || fail "the threshold of 2024"
has out "LimitWiekuKobiet: 55 -> 57, zapisano"
has out "gp_LimitWiekuFPFGSPKobiet = 57 (zmiana odczytana)"
# the month's payroll: five payouts saved on one list, each payslip and the
# totals. The minimum wage of June 2024, 4242.00: ZUS 414.02 + 63.63 + 103.93
# = 581.58; health 9 % of 3660.42 = 329.44; tax 3410 x 12 % - 300 = 109.20 ->
# 109; net 3221.98; employer 4242.00 + 414.02 + 275.73 + 70.84 + 103.93 + 4.24.
# Above the threshold (opening balances 150000.00 of pay so far): 30000.00,
# tax (25887 - 250) x 32 % - 300 = 7903.84 -> 7904. Under 26: no tax. The
# capital plan: 2 % of 7000.00 = 140.00.
has out "== Lista płac 2024-06 (wypłata 2024-06-30)"
sed -n '/Anna Kowalska/,/koszt pracodawcy/p' "$work/out" >"$work/anna"
for line in "brutto +4242.00" "składki ZUS pracownika +581.58" "ubezpieczenie zdrowotne +329.44" \
            "zaliczka na podatek +109.00" "netto do wypłaty +3221.98" "gotówka +3221.98" "koszt pracodawcy +5110.76"; do
  grep -qE "$line" "$work/anna" || fail "the minimum-wage payslip lacks $line"
done
sed -n '/Piotr Zieliński/,/koszt pracodawcy/p' "$work/out" | grep -qE "zaliczka na podatek +7904.00" || fail "the tax above the threshold"
sed -n '/Kacper Wiśniewski/,/koszt pracodawcy/p' "$work/out" | grep -qE "zaliczka na podatek +0.00" || fail "the tax under 26"
sed -n '/Ewa Mazur/,/koszt pracodawcy/p' "$work/out" | grep -qE "PPK pracownika +140.00" || fail "the capital plan"
sed -n '/Tomasz Lewandowski/,/koszt pracodawcy/p' "$work/out" | grep -qE "brutto +3500.00" || fail "the half-time pay"
lacks out "NIE POLICZONA"
has out "Razem (5 wypłat)"
# the detailed payslips printed and e-mailed beside the database
[ "$(find "$work/odcinki" -maxdepth 1 -name 'wydruk-515-*.html' | wc -l)" = 5 ] || fail "five printed payslips"
[ "$(find "$work/odcinki/outbox" -name '*.eml' | wc -l)" = 5 ] || fail "five e-mailed payslips"
has out "wysłano do anna.kowalska@firma.example"
grep -l "^To: anna.kowalska@firma.example" "$work"/odcinki/outbox/*.eml >/dev/null || fail "no message to Anna"
grep -lF "Anna Kowalska" "$work"/odcinki/wydruk-515-*.html >/dev/null || fail "no payslip of Anna"
# each total is the sum of the five payslips' lines
awk '/^== Rachunki/ { exit } /^  Razem/ { t = 1; next } /^    / { n = $NF; $NF = ""; if (t) total[$0] = n; else sum[$0] += n }
     END { for (k in total) if (sprintf("%.2f", sum[k]) != total[k]) { print k; exit 1 } }' "$work/out" \
  || fail "a total is not the sum of the payslips"
# the month's bills through the bill object: a mandate of 3000.00 (13.71 %
# = 411.30 from the contractor; 17.93 % + FGŚP 0.1 % = 540.90, no FP below
# the minimum wage; health 9 % of 2588.70 = 232.98; costs 517.74, base 2071,
# tax 248.52 -> 249) and a specific work of 2500.00 with 50 % author costs
# (base 1250, tax 150), each saved, numbered and printed.
has out "== Rachunki do umów cywilnoprawnych 2024-06 (z dnia 2024-06-30)"
sed -n '/Marek Nowicki/,/wydruk/p' "$work/out" >"$work/mandate"
for line in "rachunek 1 nr RACH/1/06/2024 z dnia 2024-06-30" "składki ZUS zleceniobiorcy +411.30" \
            "składki ZUS zleceniodawcy +540.90" "ubezpieczenie zdrowotne +232.98" "zaliczka na podatek +249.00" \
            "do wypłaty +2106.72" "koszt zleceniodawcy +3540.90"; do
  grep -qE "$line" "$work/mandate" || fail "the mandate bill lacks $line"
done
sed -n '/Joanna Wójcik/,/wydruk/p' "$work/out" >"$work/work"
for line in "koszty uzyskania +1250.00" "zaliczka na podatek +150.00" "do wypłaty +2350.00"; do
  grep -qE "$line" "$work/work" || fail "the specific-work bill lacks $line"
done
lacks out "RACHUNEK NIE POWSTAŁ"
for id in 1 2; do
  grep -qF "RACH/$id/06/2024" "$work/rachunek-$id.html" || fail "bill $id is not printed with its number"
done
grep -qF "do wypłaty 2106,72 zł" "$work/rachunek-1.html" || fail "the mandate's printout lacks what is received"
run 0 "the payouts are in the file" "$pavento" sql --db "$work/firma.db" \
  "SELECT COUNT(*) AS n, COUNT(DISTINCT wyp_IdListyPlac) AS l, SUM(wyp_BruttoDuze) AS b FROM plb_Wyplata"
out_is "n\tl\tb\n5\t1\t49942.0000"
run 0 "the bills are in the file" "$pavento" sql --db "$work/firma.db" \
  "SELECT COUNT(*) AS n, SUM(ru_PracownikOtrzymuje) AS r FROM plb_RachunekDoUmowyCP"
out_is "n\tr\n2\t4456.7200"
run 0 "the change is in the file" "$pavento" sql --db "$work/firma.db" "SELECT gp_LimitWiekuFPFGSPKobiet AS n FROM plb_Parametr"
has out "57"

run 0 "another day" "$pavento" demo --db "$work/stara.db" --date 2019-06-01
grep -qE "Próg podatku dochodowego - 1 +85528.00 zł" "$work/out" || fail "the threshold of 2019"

run 2 "an existing file" "$pavento" demo --db "$work/firma.db"
run 2 "a bad day" "$pavento" demo --date 2024-02-30
# only the years of the statutory rates
for d in 2018-12-31 2027-01-01; do
  run 2 "the day $d" "$pavento" demo --db "$work/$d.db" --date $d
  has err "the statutory rates cover 2019-2026"
  [ ! -e "$work/$d.db" ] || fail "a company made for $d"
done
# a schema that cannot be made: the message names the file, nothing is left
mkdir "$work/bad-schema"
echo "CREATE TABLE x (" >"$work/bad-schema/000_version.sql"
PAVENTO_SCHEMA_DIR=$work/bad-schema run 1 "a bad schema" "$pavento" demo --db "$work/bad.db"
has err "cannot make $work/bad.db"
[ -z "$(ls "$work" | grep -F bad.db)" ] || fail "files of a failed making are left: $(ls "$work")"
run 2 "a stray argument" "$pavento" demo extra

finish "all pavento demo checks passed"
