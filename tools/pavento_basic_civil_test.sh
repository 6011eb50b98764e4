#!/usr/bin/env bash
# pavento basic-civil-contract and basic-bill: civil-law contracts and bills
# of the basic payroll made through their objects, the bill calculated to
# the grosz, the refusals as bad input writing nothing, a failed calculation
# as exit 1, and the printouts in files.
# usage: pavento_basic_civil_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "help" helps basic-civil-contract basic-bill
has out "basic-civil-contract add --db FILE --employee ID --from YYYY-MM-DD"
has out "basic-bill add --db FILE --contract ID"
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "young employee" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 2004-06-01

run 0 "contract" "$pavento" basic-civil-contract add --db "$db" --employee 1 --from 2020-01-01 --amount 1000 \
    --number UCP/1 --contributions pension,disability,accident,health,fp,fgsp
out_is "basic-civil-contract 1"
run 0 "exempt mandate" "$pavento" basic-civil-contract add --db "$db" --employee 2 --from 2024-01-01 \
    --to 2024-12-31 --amount 1000 --number UCP/2 --exempt
out_is "basic-civil-contract 2"
run 0 "the contracts" sql "SELECT ucp_Id, ucp_IdPracownika, ucp_Rodzaj, ucp_DataDo, ucp_TytulUbezp, ucp_Kwota, \
    ucp_SkladkaUbezpEm, ucp_SkladkaUbezpChor, ucp_SkladkaUbezpZdr, ucp_ZwolnienieZPodatku FROM pl_UmowaCP ORDER BY ucp_Id"
has out "$(printf '1\t1\t1\t\t0411\t1000.0000\t1\t0\t1\t0')"
# the parameter row's switches: all but sickness
has out "$(printf '2\t2\t2\t2024-12-31 00:00:00\t0411\t1000.0000\t1\t0\t1\t1')"

# the worked bill, every money column
run 0 "worked bill" "$pavento" basic-bill add --db "$db" --contract 1 --date 2020-03-15
has out "basic-bill 1"
while IFS='=' read -r column value; do is_money "$column" "$value"; done <<'COLUMNS'
ru_Kwota=1000.00
ru_PodstUbEmerRent=1000.00
ru_KosztUzyskProcent=20.00
ru_PodatekProcent=17.00
ru_ZUSEmer1Prac=97.60
ru_ZUSRentPrac=15.00
ru_ZUSEmer1Firma=97.60
ru_ZUSRentFirma=65.00
ru_ZUSWypFirma=16.70
ru_FP=24.50
ru_FGSP=1.00
ru_ZUSPrac=112.60
ru_ZUSFirma=204.80
ru_ZUSRazem=317.40
ru_KwotaBrutto=887.40
ru_KosztUzysk=177.48
ru_PodstawaOpodatkowania=710.00
ru_Podatek=120.70
ru_UbezpZdrowotne=68.77
ru_UbezpZdrowotne2=11.10
ru_ZaliczkaNaPodatek=52.00
ru_KwotaZmniejszajaca=0.00
ru_KwotaNetto=766.63
ru_PracownikOtrzymuje=755.53
ru_ObciazeniePracodawcy=1204.80
COLUMNS
[ "$(grep -c $'\t' "$work/out")" = 32 ] || fail "not every money column printed"
run 0 "its row" sql "SELECT ru_Numer, ru_DataWystawienia, ru_DataZUS, ru_RokPrzychodu, ru_IdOsobyWyst FROM pl_RachunekDoUmowyCP"
has out "$(printf 'UCP/1/1\t2020-03-15 00:00:00\t2020-03-15 00:00:00\t2020\t')"
# the next free number; the law of 2024
run 0 "2024 bill" "$pavento" basic-bill add --db "$db" --contract 1 --date 2024-03-15
has out "basic-bill 2"
is_money ru_UbezpZdrowotne 0.00
is_money ru_UbezpZdrowotne2 79.87
is_money ru_PracownikOtrzymuje 722.53
# under 26, on the contract's amount given anew
run 0 "young" "$pavento" basic-bill add --db "$db" --contract 2 --date 2024-05-10 --amount 500 --number Y/1
is_money ru_Kwota 500.00
is_money ru_PrzychodObjetyZwolnieniemZPIT 500.00
is_money ru_ZaliczkaNaPodatek 0.00
# the flat-rate limit: equal saves; above is refused unless answered Yes
run 0 "flat at the limit" "$pavento" basic-bill add --db "$db" --contract 1 --date 2024-03-15 --amount 200 --flat-rate
is_money ru_PodatekProcent 12.00
run 0 "flat above, Yes" "$pavento" basic-bill add --db "$db" --contract 1 --date 2024-03-15 --amount 200.01 \
    --flat-rate --over-limit
run 0 "bill numbers" sql "SELECT ru_Numer FROM pl_RachunekDoUmowyCP ORDER BY ru_Id"
out_is "ru_Numer\nUCP/1/1\nUCP/1/2\nY/1\nUCP/1/3\nUCP/1/4"

basic_counts() {
  sql "SELECT (SELECT COUNT(*) FROM pl_UmowaCP) AS u, (SELECT COUNT(*) FROM pl_RachunekDoUmowyCP) AS r, \
       (SELECT COUNT(*) FROM host_Uzytkownik) AS h, (SELECT group_concat(pvn_Tabela || '=' || pvn_NastepnyId) \
       FROM pv_NastepnyId) AS n"
}
basic_counts >"$work/before"
while IFS='|' read -r bad message; do
  eval "args=($bad)"
  run 2 "basic-civil-contract add $bad" "$pavento" basic-civil-contract add --db "$db" "${args[@]}"
  [ -z "$message" ] || has err "$message"
done <<'CASES'
--employee 9 --from 2024-01-01 --amount 1 --number X|no employee 9
--employee 1 --from 2024-01-01 --amount 12,50 --number X|is not an amount
--employee 1 --from 2024-02-30 --amount 1 --number X|is not a day
--employee 1 --from 2024-01-01 --amount 1|missing --number
--employee 1 --from 2024-01-01 --amount 1 --number X --contributions pension,pillar|no contribution "pillar"
--employee 1 --from 2024-01-01 --amount 1 --number UCP/2|Należy podać unikalny numer umowy.
--employee 1 --from 2024-01-01 --amount 1 --number X --kind 2|Należy podać datę końca umowy.
--employee 1 --from 2024-02-01 --to 2024-01-31 --amount 1 --number X|Data końca umowy musi być późniejsza od daty początku umowy.
CASES
while IFS='|' read -r bad message; do
  eval "args=($bad)"
  run 2 "basic-bill add $bad" "$pavento" basic-bill add --db "$db" "${args[@]}"
  [ -z "$message" ] || has err "$message"
done <<'CASES'
--contract 9|no basic-payroll civil-law contract 9
--contract 1 --amount 1.005|is not an amount
--contract 1 --date 2024-13-01|is not a day
--contract 1 --number UCP/1/1|Proszę wpisać unikalny numer rachunku.
--contract 1 --date 2024-03-15 --amount 200.01 --flat-rate|Kwota brutto (duże) jest wyższa niż limit rachunków ryczałtowych.
CASES
# no rates at the date: the calculation fails, naming the rate
run 1 "no rates in 2018" "$pavento" basic-bill add --db "$db" --contract 1 --date 2018-01-15
has err "na dzień 2018-01-15"
basic_counts >"$work/after"
cmp -s "$work/before" "$work/after" || fail "refused input wrote rows: $(diff "$work/before" "$work/after")"

# printouts
run 0 "contract print" "$pavento" basic-civil-contract print --db "$db" --contract 1 --out "$work/umowa.html"
out_is "print $work/umowa.html"
grep -qF "Umowa cywilnoprawna" "$work/umowa.html" || fail "the contract printout lacks its title"
grep -qF "Nowak Jan" "$work/umowa.html" || fail "the contract printout lacks the person"
run 0 "bill print" "$pavento" basic-bill print --db "$db" --bill 1 --out "$work/rachunek.html"
out_is "print $work/rachunek.html"
grep -qF "UCP/1/1" "$work/rachunek.html" || fail "the bill printout lacks its number"
pdftotext -layout "$work/rachunek.pdf" "$work/rachunek.txt" || fail "the bill printout has no PDF"
grep "Do wypłaty" "$work/rachunek.txt" | grep -qF "755,53" || fail "the bill printout lacks the amount paid"
grep -qF "Nowak Jan" "$work/rachunek.txt" || grep -qF "Jan Nowak" "$work/rachunek.txt" ||
  fail "the bill printout lacks the contractor"
grep -qF "ru_" "$work/rachunek.txt" && fail "the bill printout shows its columns' names"
run 0 "printed once each" sql "SELECT bsz_TypObiektu, COUNT(*) AS n FROM bro_Szpieg WHERE bsz_Operacja = 4 \
    AND bsz_TypObiektu IN (102, 104) GROUP BY bsz_TypObiektu ORDER BY bsz_TypObiektu"
out_is "bsz_TypObiektu\tn\n102\t1\n104\t1"
run 2 "print of no bill" "$pavento" basic-bill print --db "$db" --bill 99
has err "no basic-payroll bill 99"
run 2 "print of no contract" "$pavento" basic-civil-contract print --db "$db" --contract 99
touch "$work/plain"
run 2 "print into a folder that cannot be made" "$pavento" basic-bill print --db "$db" --bill 1 --out "$work/plain/r.html"
has err "cannot make the folder"
run 2 "no action" "$pavento" basic-bill
run 2 "an unknown action" "$pavento" basic-civil-contract remove --db "$db"

finish "pavento basic-civil-contract and basic-bill: all checks passed"
