#!/usr/bin/env bash
# pavento basic-contract add and print: contracts of the basic payroll made
# through their object, its refusals as bad input writing nothing, the
# printout in a file; and the two payrolls' contracts kept apart.
# usage: pavento_basic_contract_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "help" helps basic-contract
has out "basic-contract add --db FILE --employee ID --number TEXT"
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "second employee" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 1990-02-01

run 0 "open-ended" "$pavento" basic-contract add --db "$db" --employee 1 --number UP/1/2025 --from 2025-01-01 \
    --component 1=6000 --component 2=500.50
out_is "basic-contract 1"
run 0 "fixed term, half time" "$pavento" basic-contract add --db "$db" --employee 2 --number UP/2/2025 \
    --from 2025-03-01 --to 2025-12-31 --kind 3 --fraction 1/2 --component 1=3000
out_is "basic-contract 2"
run 0 "the contracts" sql "SELECT up_Id, up_IdPracownika, up_Numer, up_Rodzaj, up_DataOd, up_DataDo, up_EtatLicznik, \
    up_EtatMianownik, up_TytulUbezp, up_Rozwiazana FROM pl_UmowaOPrace ORDER BY up_Id"
has out "$(printf '1\t1\tUP/1/2025\t1\t2025-01-01 00:00:00\t\t1\t1\t0110\t0')"
has out "$(printf '2\t2\tUP/2/2025\t3\t2025-03-01 00:00:00\t2025-12-31 00:00:00\t1\t2\t0110\t0')"
run 0 "their components" sql "SELECT ups_IdUmowy, ups_IdWzorca, ups_NazwaSkladnika, ups_Wartosc, ups_Parametr, \
    ups_DataOd, ups_DataDo FROM pl_UmowaOPraceSkladnik ORDER BY ups_IdUmowy, ups_IdWzorca"
out_is "ups_IdUmowy\tups_IdWzorca\tups_NazwaSkladnika\tups_Wartosc\tups_Parametr\tups_DataOd\tups_DataDo
1\t1\tWynagrodzenie zasadnicze\t6000.0000\t1.0000\t2025-01-01 00:00:00\t
1\t2\tPremia uznaniowa\t500.5000\t1.0000\t2025-01-01 00:00:00\t
2\t1\tWynagrodzenie zasadnicze\t3000.0000\t1.0000\t2025-03-01 00:00:00\t2025-12-31 00:00:00"

basic_counts() {
  sql "SELECT (SELECT COUNT(*) FROM pl_UmowaOPrace) AS u, (SELECT COUNT(*) FROM pl_UmowaOPraceSkladnik) AS s, \
       (SELECT COUNT(*) FROM host_Uzytkownik) AS h, (SELECT group_concat(pvn_Tabela || '=' || pvn_NastepnyId) \
       FROM pv_NastepnyId) AS n"
}
basic_counts >"$work/before"
# bad input: refused by the command, or by the object's validation, each
# message on its own line
while IFS='|' read -r bad message; do
  eval "args=($bad)"
  run 2 "basic-contract add $bad" "$pavento" basic-contract add --db "$db" "${args[@]}"
  [ -z "$message" ] || has err "$message"
done <<'CASES'
--employee 9 --number X --from 2025-01-01|no employee 9
--employee 1 --number X --from 2027-01-01 --component 99=100|no pay-component template 99
--employee 1 --number X --from 2027-01-01 --component 1=12,50|is not an amount
--employee 1 --number X --from 2025-13-01|
--employee 1 --from 2025-01-01|missing --number
--employee 2 --number UP/1/2025 --from 2027-01-01|Należy podać unikalny numer umowy.
--employee 2 --number X --from 2026-02-01 --to 2026-01-31 --kind 2|Data końca umowy musi być późniejsza od daty początku umowy.
--employee 2 --number X --from 2027-01-01 --fraction 1000/1|Należy podać wymiar czasu pracy.
--employee 2 --number X --from 2027-01-01 --fraction 1/0|Należy podać wymiar czasu pracy.
--employee 2 --number X --from 2027-01-01 --kind 2|Należy podać datę końca umowy.
--employee 1 --number X --from 2026-01-01|Wybrany pracownik ma już wprowadzoną umowę o pracę na czas nieokreślony.
--employee 2 --number X --from 2025-06-01 --to 2025-08-31 --kind 2|Wprowadzone daty powodują zachodzenie na siebie dwóch umów o pracę.
--employee 2 --number X --from 2027-01-01 --to 2027-12-31 --kind 7|the kind 7 is not one of 1 (nieokreślony
--employee 2 --number X --from 2027-01-01 --kind 0|the kind 0 is not one of
--employee 2 --number X --from 2027-01-01 --to 2027-12-31 --kind 1|Umowa na czas nieokreślony nie ma daty końca.
CASES
# every refusal of one contract, one a line
"$pavento" basic-contract add --db "$db" --employee 2 --number UP/1/2025 --from 2026-02-01 --to 2026-01-31 --kind 2 \
    --fraction 1/0 >"$work/out" 2>"$work/err"
[ $? = 2 ] || fail "several refusals: not exit 2"
sed '/^-----/,$d' "$work/err" >"$work/lines"
cat >"$work/want" <<'LINES'
pavento basic-contract: Należy podać unikalny numer umowy.
Należy podać wymiar czasu pracy.
Data końca umowy musi być późniejsza od daty początku umowy.
LINES
cmp -s "$work/lines" "$work/want" || fail "several refusals: $(diff "$work/want" "$work/lines")"
basic_counts >"$work/after"
cmp -s "$work/before" "$work/after" || fail "bad input wrote rows: $(diff "$work/before" "$work/after")"

# a kind with an end the user may give keeps it, and a later contract of
# the employee after that end is no overlap
run 0 "a replacement contract" "$pavento" basic-contract add --db "$db" --employee 2 --number UP/3/2026 \
    --from 2026-01-01 --to 2026-06-30 --kind 5
out_is "basic-contract 3"
run 0 "its end kept" sql "SELECT up_Rodzaj, up_DataDo FROM pl_UmowaOPrace WHERE up_Id = 3"
has out "$(printf '5\t2026-06-30 00:00:00')"
run 0 "a contract after it" "$pavento" basic-contract add --db "$db" --employee 2 --number UP/4/2026 --from 2026-07-01
out_is "basic-contract 4"

# the two payrolls' contracts are apart: the host's contract object does not
# see this one, and this one does not load the host's
run 0 "host contract" "$pavento" contract add --db "$db" --employee 2 --from 2030-01-01 --salary 4000
out_is "contract 1"
run 0 "host contracts" sql "SELECT COUNT(*) AS n FROM plb_Umowa WHERE up_Numer = 'UP/1/2025'"
has out "$(printf 'n\n0')"
run 2 "a host contract is no basic one" "$pavento" basic-contract print --db "$db" --contract 5
has err "no basic-payroll employment contract 5"

# print
run 0 "print" "$pavento" basic-contract print --db "$db" --contract 1 --out "$work/umowa.html"
out_is "print $work/umowa.html"
grep -qF "UP/1/2025" "$work/umowa.html" || fail "the printout lacks the number"
grep -qF "Nowak Jan" "$work/umowa.html" || fail "the printout lacks the employee"
grep -qF "Premia uznaniowa" "$work/umowa.html" || fail "the printout lacks a component"
run 0 "printed once" sql "SELECT COUNT(*) AS n FROM bro_Szpieg WHERE bsz_TypObiektu = 103 AND bsz_Operacja = 4"
has out "$(printf 'n\n1')"
run 2 "print of no contract" "$pavento" basic-contract print --db "$db" --contract 9
touch "$work/plain"
run 2 "print into a folder that cannot be made" "$pavento" basic-contract print --db "$db" --contract 1 \
  --out "$work/plain/umowa.html"
has err "cannot make the folder"
run 0 "still printed once" sql "SELECT COUNT(*) AS n FROM bro_Szpieg WHERE bsz_TypObiektu = 103 AND bsz_Operacja = 4"
has out "$(printf 'n\n1')"
# the contract's text, from the template of its kind a new company has
run 0 "text" "$pavento" basic-contract text --db "$db" --contract 1 --out "$work/teksty/umowa-1.rtf"
out_is "text $work/teksty/umowa-1.rtf"
for want in 'UMOWA O PRAC' 'UP/1/2025' 'Jan' 'Nowak' 'na czas nieokre' 'Wynagrodzenie zasadnicze' '6 000,00 PLN'; do
  grep -qF "$want" "$work/teksty/umowa-1.rtf" || fail "the text lacks $want"
done
grep -qF '<<' "$work/teksty/umowa-1.rtf" && fail "the text keeps a tag"
run 0 "text of a fixed-term contract" "$pavento" basic-contract text --db "$db" --contract 2 --out "$work/umowa-2.rtf"
grep -qF "31" "$work/umowa-2.rtf" || fail "the fixed-term text lacks its end"
grep -qF "okres pr" "$work/umowa-2.rtf" || fail "the fixed-term text is not of its kind"
run 0 "the text was stored with the contract" sql "SELECT COUNT(*) AS n FROM pl_UmowaOPrace WHERE up_Tresc IS NOT NULL"
has out "$(printf 'n\n4')"
run 2 "text of no contract" "$pavento" basic-contract text --db "$db" --contract 9
has err "no basic-payroll employment contract 9"
run 2 "no action" "$pavento" basic-contract
run 2 "an unknown action" "$pavento" basic-contract remove --db "$db"

finish "pavento basic-contract: all checks passed"
