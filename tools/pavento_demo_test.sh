#!/usr/bin/env bash
# pavento demo: a demonstration company's month as its payroll clerk runs it.
# month: June 2024 end to end with PDF payslips (read with pdftotext) and
# text messages through the gateway it starts; days: the law of 2019 and of
# 2026; input: bad input refused.
# usage: pavento_demo_test.sh <pavento> month|days|input
set -u
pavento=$1
part=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
unset PAVENTO_SCHEMA_DIR PAVENTO_MODULE_DIR
cd "$work" || exit 1
db=$work/firma.db
docs=$work/firma-dokumenty
# the payout of an employee by surname: "id<TAB>net<TAB>transfer" of the list
payout() {
  sql "SELECT wyp_Id, wyp_PracownikOtrzymuje, wyp_Przelew FROM plb_Wyplata JOIN plb_Umowa ON up_Id = wyp_IdUmowy \
       JOIN pr_Pracownik ON pr_Id = up_IdPracownika WHERE pr_Nazwisko = '$1'" | tail -n 1
}
cents() { printf '%s' "$1" | sed 's/\.\([0-9][0-9]\)[0-9]*$/.\1/'; }

if [ "$part" = month ]; then
if ! command -v pdftotext >/dev/null; then
  echo "FAIL: pdftotext is needed (tools/install-deps)"
  exit 1
fi
# the making of a process that ended is cleared away
touch "$work/firma.db.new-999999999"
run 0 "demo on a day" "$pavento" demo --db "$db" --date 2024-06-01
[ -f "$db" ] || fail "no database file"
[ -z "$(ls "$work" | grep -F firma.db.new-)" ] || fail "a making of the file is left: $(ls "$work")"
cp "$work/out" "$work/demo"
has demo "libvedor.so"
for p in Vedor.ParametryPPK Vedor.ParametryPodatekDochodowy Vedor.ParametrySkladkiZus Vedor.ParametryWyplat \
         Vedor.ParametryUmowyCP Vedor.ParametryUmowyOPrace; do
  has demo "($p)"
done
has demo "stawki ustawowe na 2024-06-01"
grep -qE "Płaca minimalna +4242.00 zł" "$work/demo" || fail "the minimal wage of June 2024"
grep -qE "Próg podatku dochodowego - 1 +120000.00 zł" "$work/demo" || fail "the threshold of 2024"
has demo "LimitWiekuKobiet: 55 -> 57, zapisano"
has demo "gp_LimitWiekuFPFGSPKobiet = 57 (zmiana odczytana)"
# every step's heading, in the clerk's order
steps=("== Firma: adres, rachunki bankowe, okres płacowy 2024-06" "== Pracownicy" "== Szablon listy płac i umowy o pracę"
       "== Lista płac 2024-06 (wypłata 2024-06-30)" "== Zatwierdzenie listy płac 1" "== Odcinki wypłat: $docs/odcinki"
       "== Przelewy wynagrodzeń: $docs/przelewy" "== Rachunki do umów cywilnoprawnych 2024-06 (z dnia 2024-06-30)"
       "== Płace Vedor (płace podstawowe)" "== SMS do pracowników" "== Pliki demonstracji: $docs (firma: $db)")
at=0
for s in "${steps[@]}"; do
  n=$(grep -nF -- "$s" "$work/demo" | head -n 1 | cut -d: -f1)
  if [ -z "$n" ] || [ "$n" -le "$at" ]; then fail "the step \"$s\" is missing or out of order"; else at=$n; fi
done
# the company and its people through the commands
run 0 "the company" sql "SELECT adr_Ulica, adr_Kod, adr_Miejscowosc, (SELECT COUNT(*) FROM rb__RachBankowy WHERE \
  rb_TypObiektu = 0) AS a, (SELECT hop_Rok || '-' || hop_Miesiac FROM host_OkresPlacowy) AS p, \
  (SELECT strftime('%Y-%m', gp_McPierwszejWyplaty) FROM plb_Parametr) AS f FROM adr__Ewid WHERE adr_TypAdresu = 8"
has out "$(printf 'Rynek Główny 1\t31-042\tKraków\t2\t2024-6\t2024-06')"
run 0 "the employees' accounts, addresses and phones" sql "SELECT COUNT(DISTINCT rb_IdObiektu) AS a, \
  (SELECT COUNT(*) FROM adr__Ewid WHERE adr_TypAdresu = 3 AND adr_Kod IS NOT NULL) AS d, \
  (SELECT COUNT(*) FROM tel__Ewid WHERE tel_SMS = 1) AS t FROM rb__RachBankowy WHERE rb_TypObiektu = 1"
has out "$(printf '8\t8\t4')"
run 0 "the opening balances" sql "SELECT pbo_PrzychodW FROM pr_BO JOIN pr_Pracownik ON pr_Id = pbo_IdPracownika \
  WHERE pr_Nazwisko = 'Zieliński'"
has out "150000.0000"
# the generation report's rows
has demo "$(printf 'Lista płac:  LP/1/06/2024 (Czerwiec 2024)\tOK')"
[ "$(grep -cP '^      - Wypłata:  .*\tOK$' "$work/demo")" = 5 ] || fail "five payouts in the report, each OK"
# The minimum wage of June 2024, 4242.00: ZUS 414.02 + 63.63 + 103.93 =
# 581.58; health 9 % of 3660.42 = 329.44; tax 3410 x 12 % - 300 = 109.20 ->
# 109; net 3221.98; employer 4242.00 + 414.02 + 275.73 + 70.84 + 103.93 + 4.24.
# Above the threshold (opening balances 150000.00 of pay so far): 30000.00,
# tax (25887 - 250) x 32 % - 300 = 7903.84 -> 7904. Under 26: no tax. The
# capital plan: 2 % of 7000.00 = 140.00.
sed -n '/^  Anna Kowalska/,/koszt pracodawcy/p' "$work/demo" >"$work/anna"
for line in "brutto +4242.00" "składki ZUS pracownika +581.58" "ubezpieczenie zdrowotne +329.44" \
            "zaliczka na podatek +109.00" "netto do wypłaty +3221.98" "gotówka +3221.98" "koszt pracodawcy +5110.76"; do
  grep -qE "$line" "$work/anna" || fail "the minimum-wage payslip lacks $line"
done
sed -n '/^  Piotr Zieliński/,/koszt pracodawcy/p' "$work/demo" | grep -qE "zaliczka na podatek +7904.00" || fail "the tax above the threshold"
sed -n '/^  Kacper Wiśniewski/,/koszt pracodawcy/p' "$work/demo" | grep -qE "zaliczka na podatek +0.00" || fail "the tax under 26"
sed -n '/^  Ewa Mazur/,/koszt pracodawcy/p' "$work/demo" | grep -qE "PPK pracownika +140.00" || fail "the capital plan"
sed -n '/^  Tomasz Lewandowski/,/koszt pracodawcy/p' "$work/demo" | grep -qE "brutto +3500.00" || fail "the half-time pay"
has demo "Razem (5 wypłat)"
# each total is the sum of the five payslips' lines
awk '/^== Zatwierdzenie/ { exit } /^  Razem/ { t = 1; next } /^    [^ ]/ && !/\t/ { n = $NF; $NF = ""; if (t) total[$0] = n; else sum[$0] += n }
     END { for (k in total) if (sprintf("%.2f", sum[k]) != total[k]) { print k; exit 1 } }' "$work/demo" \
  || fail "a total is not the sum of the payslips"
# approved
has demo "lista LP/1/06/2024: zatwierdzona"
[ "$(sql "SELECT lp_Zatwierdzona FROM plb_ListaPlac WHERE lp_Id = 1" | tail -n 1)" != 0 ] || fail "the list is not approved"
# Each employee: the summary's net is the payout's; the PDF payslip names
# the employee and that amount; one message to the address with the payslip.
declare -A surname=([Anna Kowalska]=Kowalska [Piotr Zieliński]=Zieliński [Kacper Wiśniewski]=Wiśniewski
                    [Ewa Mazur]=Mazur [Tomasz Lewandowski]=Lewandowski)
declare -A email=([Anna Kowalska]=anna.kowalska [Piotr Zieliński]=piotr.zielinski [Kacper Wiśniewski]=kacper.wisniewski
                  [Ewa Mazur]=ewa.mazur [Tomasz Lewandowski]=tomasz.lewandowski)
for name in "${!surname[@]}"; do
  IFS=$'\t' read -r id net transfer <<<"$(payout "${surname[$name]}")"
  net=$(cents "$net")
  sed -n "/^  $name (/,/koszt pracodawcy/p" "$work/demo" | grep -qE "netto do wypłaty +$net$" ||
    fail "$name: the summary's net is not the payout's $net"
  pdf=$docs/odcinki/wydruk-515-$id.pdf
  [ -f "$pdf" ] || { fail "$name: no PDF payslip $pdf"; continue; }
  text=$(pdftotext -layout "$pdf" -)
  grep -qF "$name" <<<"$text" || fail "$name: the PDF payslip does not name the employee"
  grep "Do wypłaty" <<<"$text" | grep -qF "$(polish "$net")" || fail "$name: the PDF payslip lacks the net $(polish "$net")"
  mail=$docs/odcinki/outbox/wydruk-515-$id.eml
  grep -q "^To: ${email[$name]}@firma.example.$" "$mail" || fail "$name: no message to ${email[$name]}"
  grep -qF "filename=\"wydruk-515-$id.pdf\"" "$mail" || fail "$name: the message lacks the payslip"
done
[ "$(ls "$docs/odcinki/outbox" | grep -c '\.eml$')" = 5 ] || fail "one message per employee with an address"
# five payslips, and the five as one PDF of the series
[ "$(ls "$docs/odcinki" | grep -c '^wydruk-515-[0-9]*\.pdf$')" = 5 ] || fail "five PDF payslips"
series=$(pdftotext -layout "$docs/odcinki/wydruk-515-seria.pdf" - 2>/dev/null)
[ "$(grep -c "Odcinek z wypłaty" <<<"$series")" = 5 ] || fail "the series' PDF is not the five payslips"
# the transfer file in Elixir-O: an order per payout paid by transfer, summing to the list's
pli=$docs/przelewy/przelewy.pli
[ -f "$pli" ] && [ -f "$docs/przelewy/przelewy.pdf" ] || fail "no transfer file and its printout's PDF"
want=$(sql "SELECT COUNT(*) AS n, CAST(ROUND(SUM(wyp_Przelew) * 100, 0) AS INTEGER) AS s FROM plb_Wyplata WHERE \
  wyp_IdListyPlac = 1 AND wyp_Przelew > 0" | tail -n 1)
primary=$(sql "SELECT rb_Numer FROM rb__RachBankowy WHERE rb_TypObiektu = 0 AND rb_Podstawowy = 1" | tail -n 1)
n=0 sum=0 payees=""
while IFS= read -r -d $'\n' line; do
  mapfile -t f < <(pli_fields "${line%$'\r'}")
  [ "${#f[@]}" = 16 ] || fail "an order of ${#f[@]} fields: $line"
  [ "${f[5]}" = "$(tr -cd 0-9 <<<"$primary")" ] || fail "an order not from the company's primary account: ${f[5]}"
  n=$((n + 1)) sum=$((sum + f[2]))
  payees+=$(iconv -f CP852 -t UTF-8 <<<"${f[8]}" | tr '|' ' ')$'\n'
done <"$pli"
[ "$n	$sum" = "$want" ] || fail "the transfer file's orders ($n, $sum grosze) are not the list's transfers ($want)"
grep -qF "Tomasz Lewandowski, Wielicka 44, 30-552 Kraków" <<<"$payees" || fail "the transfer file lacks a payee's address"
# The bills: a mandate of 3000.00 (13.71 % = 411.30 from the contractor;
# 17.93 % + FGŚP 0.1 % = 540.90, no FP below the minimum wage; health 9 % of
# 2588.70 = 232.98; costs 517.74, base 2071, tax 248.52 -> 249) and a specific
# work of 2500.00 with 50 % author costs (base 1250, tax 150).
sed -n '/^  Marek Nowicki/,/wydruk/p' "$work/demo" >"$work/mandate"
for line in "rachunek 1 nr RACH/1/06/2024 z dnia 2024-06-30" "kwota rachunku +3000.00" "składki ZUS zleceniobiorcy +411.30" \
            "składki ZUS zleceniodawcy +540.90" "ubezpieczenie zdrowotne +232.98" "zaliczka na podatek +249.00" \
            "do wypłaty +2106.72" "koszt zleceniodawcy +3540.90"; do
  grep -qE "$line" "$work/mandate" || fail "the mandate bill lacks $line"
done
sed -n '/^  Joanna Wójcik/,/wydruk/p' "$work/demo" >"$work/work"
for line in "kwota rachunku +2500.00" "koszty uzyskania +1250.00" "zaliczka na podatek +150.00" "do wypłaty +2350.00"; do
  grep -qE "$line" "$work/work" || fail "the specific-work bill lacks $line"
done
for id in 1 2; do
  grep -qF "RACH/$id/06/2024" "$docs/rachunki/rachunek-$id.html" || fail "bill $id is not printed with its number"
  pdftotext "$docs/rachunki/rachunek-$id.pdf" - 2>/dev/null | grep -qF "RACH/$id/06/2024" || fail "bill $id has no PDF"
done
run 0 "the bills are in the file" sql "SELECT COUNT(*) AS n, SUM(ru_KwotaRachunku) AS k, SUM(ru_PracownikOtrzymuje) AS r \
  FROM plb_RachunekDoUmowyCP"
out_is "n\tk\tr\n2\t5500.0000\t4456.7200"
# Vedor's payout of the minimum wage agrees with the extended one's
has demo "składki, podatek i netto zgodne"
cols="wyp_BruttoDuze, wyp_ZUSPrac, wyp_ZUSFirma, wyp_UbezpZdrowotne2, wyp_ZaliczkaNaPodatek, wyp_PracownikOtrzymuje"
basic=$(sql "SELECT $cols FROM pl_Wyplata" | tail -n +2)
extended=$(sql "SELECT $cols FROM plb_Wyplata WHERE wyp_IdUmowy = 1" | tail -n +2)
[ -n "$basic" ] && [ "$basic" = "$extended" ] || fail "the Vedor payout ($basic) is not the extended one's ($extended)"
# one delivered message per employee with a phone, each to that phone
run 0 "the messages" sql "SELECT smsm_ClientPhoneNo, smsm_CurrentStatus FROM sms_Messages ORDER BY smsm_ClientPhoneNo"
out_is "smsm_ClientPhoneNo\tsmsm_CurrentStatus\n600100201\t4\n600100202\t4\n600100203\t4\n600100204\t4"
[ "$(grep -c 'SendSingleMessage http=200' "$docs/bramka-sms/calls.log")" = 4 ] || fail "the gateway took four sends"
[ "$(grep -c ': Doręczona$' "$work/demo")" = 4 ] || fail "four messages shown delivered"
# nothing left running: the gateway's port is closed
port=$(sed -n 's|^  bramka http://127.0.0.1:\([0-9]*\)/ uruchomiona$|\1|p' "$work/demo")
[ -n "$port" ] || fail "no gateway address shown"
if [ -n "$port" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then fail "the gateway still listens on $port"; fi
has demo "bramka SMS zatrzymana"
# the machine's SMS address is put back: none before, none after
grep -q '"Address"' "$PAVENTO_HOME/machine.settings" && fail "the gateway's address is left in the settings"
# last, every file it made
for f in odcinki/wydruk-515-1.pdf odcinki/outbox/wydruk-515-5.eml przelewy/przelewy.pli rachunki/rachunek-2.pdf \
         bramka-sms/state.xml; do
  grep -qx "  $f" "$work/demo" || fail "the list of files lacks $f"
done
[ "$(sed -n '/^== Pliki demonstracji/,/^$/p' "$work/demo" | grep -c '^  ')" = "$(find "$docs" -type f | wc -l)" ] ||
  fail "the list of files is not every file made"
# its last lines: where the company is and what to open first
tail -n 7 "$work/demo" >"$work/last"
has last "== Gdzie jest firma i co otworzyć najpierw"
has last "firma:            $db"
has last "odcinek wypłaty:  $docs/odcinki/wydruk-515-1.pdf"
has last "plik przelewów:   $docs/przelewy/przelewy.pli"
[ -s "$docs/odcinki/wydruk-515-1.pdf" ] && [ -s "$docs/przelewy/przelewy.pli" ] || fail "what to open first is not there"
run 2 "an existing file" "$pavento" demo --db "$db"
fi

if [ "$part" = days ]; then
# the month of the day given, by the law of that month
run 0 "2019" "$pavento" demo --db "$work/stara.db" --date 2019-06-15
grep -qE "Próg podatku dochodowego - 1 +85528.00 zł" "$work/out" || fail "the threshold of 2019"
has out "== Lista płac 2019-06 (wypłata 2019-06-30)"
grep -qE "^  Anna Kowalska \(płaca minimalna\), umowa 1$" "$work/out" || fail "no payslip of 2019"
sed -n '/^  Anna Kowalska (/,/koszt pracodawcy/p' "$work/out" | grep -qE "brutto +2250.00" || fail "the minimum wage of 2019"
has out "składki, podatek i netto zgodne"
[ "$(grep -c ': Doręczona$' "$work/out")" = 4 ] || fail "four messages delivered in 2019"
lacks err "failed"
run 0 "2026" "$pavento" demo --db "$work/nowa.db" --date 2026-01-31
has out "== Lista płac 2026-01 (wypłata 2026-01-31)"
has out "składki, podatek i netto zgodne"
# January: no opening balances of the year before
lacks out "bilans otwarcia"
pdftotext "$work/stara-dokumenty/odcinki/wydruk-515-1.pdf" - | grep -qF "czerwiec 2019" || fail "no payslip of June 2019"
fi

if [ "$part" = input ]; then
run 2 "a bad day" "$pavento" demo --date 2024-02-30
# only the years of the statutory rates
for d in 2018-12-31 2027-01-01; do
  run 2 "the day $d" "$pavento" demo --db "$work/$d.db" --date $d
  has err "the statutory rates cover 2019-2026"
  [ ! -e "$work/$d.db" ] || fail "a company made for $d"
done
run 2 "a stray argument" "$pavento" demo extra
mkdir "$work/zajete-dokumenty"
run 2 "a documents folder that exists" "$pavento" demo --db "$work/zajete.db"
has err "zajete-dokumenty exists"
# a schema that cannot be made: the message names the file, nothing is left
mkdir "$work/bad-schema"
echo "CREATE TABLE x (" >"$work/bad-schema/000_version.sql"
PAVENTO_SCHEMA_DIR=$work/bad-schema run 1 "a bad schema" "$pavento" demo --db "$work/bad.db"
has err "cannot make $work/bad.db"
[ -z "$(ls "$work" | grep -F bad.db)" ] || fail "files of a failed making are left: $(ls "$work")"
fi

finish "pavento demo $part: all checks passed"
