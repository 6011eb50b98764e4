#!/usr/bin/env bash
# pavento basic-list approve|unapprove|print: the payouts window's approval
# and its cancellation with the window's refusals (exit 1), the full and the
# cash list printed, and bad input (exit 2); neither refusals nor bad input
# write anything.
# usage: pavento_basic_list_window_test.sh <pavento> approval|print
set -u
pavento=$1
part=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "employee 1" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "contract 1" "$pavento" basic-contract add --db "$db" --employee 1 --number UP/1 --from 2025-01-01 --component 1=6000
if [ "$part" = print ]; then
  run 0 "employee 2" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 1990-03-03
  run 0 "contract 2" "$pavento" basic-contract add --db "$db" --employee 2 --number UP/2 --from 2025-01-01 --component 1=4666
  # the second is paid in cash
  run 0 "cash" sql "UPDATE pl_UmowaOPrace SET up_PrzelewNaKonto = 0 WHERE up_Id = 2"
fi
run 0 "March" "$pavento" basic-list add --db "$db" --month 2025-03
run 0 "March, additional" "$pavento" basic-list add --db "$db" --month 2025-03 --additional

# the lists' approval and hand-over states, the users, the audit and view configuration rows
state() {
  sql "SELECT (SELECT group_concat(lp_Id || ':' || lp_Zatwierdzona || ':' || lp_StatusImportu || ':' || \
       lp_StatusImportuSkladek, ' ') FROM (SELECT * FROM pl_ListaPlac ORDER BY lp_Id)) AS l, \
       (SELECT COUNT(*) FROM host_Uzytkownik) AS h, (SELECT COUNT(*) FROM bro_Szpieg) AS a, \
       (SELECT COUNT(*) FROM vwcg_Konfiguracja) AS v" >"$work/$1"
}
unchanged() {
  state after
  cmp -s "$work/before" "$work/after" || fail "$1 wrote: $(diff "$work/before" "$work/after")"
}
approved() {
  run 0 "approved?" sql "SELECT lp_Zatwierdzona FROM pl_ListaPlac WHERE lp_Id = $1"
  out_is "lp_Zatwierdzona\n$2"
}

if [ "$part" = approval ]; then
run 0 "help" helps basic-list
has out "approve|unapprove --db FILE --list ID"
has out "print --db FILE --list ID --kind full|cash [--out FILE]"
# approval, then the window's refusal of a second one
run 0 "approve" "$pavento" basic-list approve --db "$db" --list 1
out_is "basic-list 1 approved"
approved 1 1
state before
run 1 "approve again" "$pavento" basic-list approve --db "$db" --list 1
has err "Lista płac jest już zatwierdzona."
unchanged "a second approval"

# the cancellation's refusals, each telling the window's message
run 0 "April" "$pavento" basic-list add --db "$db" --month 2025-04
state before
run 1 "a later list" "$pavento" basic-list unapprove --db "$db" --list 1
has err "Anulowanie zatwierdzenia listy płac jest możliwe tylko dla list płac z ostatniego miesiąca."
unchanged "a refused cancellation"
run 0 "April's payouts go" sql "DELETE FROM pl_Wyplata WHERE wyp_IdListyPlac = 3"
run 0 "April goes" sql "DELETE FROM pl_ListaPlac WHERE lp_Id = 3"
run 0 "posted contributions" sql "UPDATE pl_ListaPlac SET lp_StatusImportuSkladek = 3 WHERE lp_Id = 1"
state before
run 1 "posted" "$pavento" basic-list unapprove --db "$db" --list 1
has err "Lista płac została już zaksięgowana."
unchanged "a posted list's cancellation"
run 1 "not approved" "$pavento" basic-list unapprove --db "$db" --list 2
has err "Lista płac nie jest zatwierdzona."
unchanged "an unapproved list's cancellation"
# handed over for contributions: right 1027, then the "(!)" cancellation
run 0 "handed over" sql "UPDATE pl_ListaPlac SET lp_StatusImportuSkladek = 2 WHERE lp_Id = 1"
run 0 "right 1027 refused" sql "INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) \
    VALUES (0, 1027, 0, 'Brak prawa do list przekazanych.')"
state before
run 1 "handed over, right refused" "$pavento" basic-list unapprove --db "$db" --list 1
has err "Brak prawa do list przekazanych."
unchanged "a refused right"
run 0 "right 1027 given" sql "DELETE FROM host_Uprawnienie"
run 0 "unapprove" "$pavento" basic-list unapprove --db "$db" --list 1
out_is "basic-list 1 not approved"
approved 1 0
run 0 "the hand-over state kept" sql "SELECT lp_StatusImportu, lp_StatusImportuSkladek FROM pl_ListaPlac WHERE lp_Id = 1"
out_is "lp_StatusImportu\tlp_StatusImportuSkladek\n0\t2"
# the approval's right
run 0 "right 4126 refused" sql "INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) \
    VALUES (0, 4126, 0, 'Brak prawa do zatwierdzania.')"
state before
run 1 "approval refused" "$pavento" basic-list approve --db "$db" --list 1
has err "Brak prawa do zatwierdzania."
unchanged "a refused approval"
run 0 "right 4126 given" sql "DELETE FROM host_Uprawnienie"
# approving a list handed over for its wages asks right 1027 too
run 0 "handed over for wages" sql "UPDATE pl_ListaPlac SET lp_StatusImportu = 1, lp_StatusImportuSkladek = 0 \
    WHERE lp_Id = 1"
run 0 "right 1027 refused again" sql "INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) \
    VALUES (0, 1027, 0, 'Brak prawa do list przekazanych.')"
state before
run 1 "approval of a handed-over list refused" "$pavento" basic-list approve --db "$db" --list 1
has err "Brak prawa do list przekazanych."
unchanged "a handed-over list's refused approval"

state before
while IFS='|' read -r bad message; do
  eval "args=($bad)"
  run 2 "$bad" "$pavento" "${args[@]}"
  [ -z "$message" ] || has err "$message"
done <<CASES
basic-list approve --db "$db"|missing --list
basic-list approve --db "$db" --list 99|no basic payroll list 99
basic-list approve --db "$db" --list abc|
basic-list approve --db "$db" --list 1 --kind full|
basic-list unapprove --list 1|missing --db
basic-list unapprove --db "$work/none.db" --list 1|
basic-list approve --db "$db" --list 1 --out x|
CASES
[ ! -e "$work/x" ] || fail "bad input wrote a file"
unchanged "bad input"
fi

if [ "$part" = print ]; then
# the additional list pays nothing: every payout by transfer
run 0 "by transfer" sql "UPDATE pl_Wyplata SET wyp_Przelew = wyp_PracownikOtrzymuje WHERE wyp_IdListyPlac = 2"
# the printouts
state before
# the lines of a printout's PDF, blanks squeezed
pdf_lines() { pdftotext -layout "$1" - | tr -s ' '; }
run 0 "full list" "$pavento" basic-list print --db "$db" --list 1 --kind full --out "$work/full.html"
out_is "print $work/full.html"
pdf_lines "$work/full.pdf" >"$work/full.txt" || fail "the full list has no PDF"
grep -qF "Lista płac" "$work/full.txt" || fail "the full list lacks its title"
grep -qF "marzec 2025" "$work/full.txt" || fail "the full list lacks its month"
# every payout's employee with its gross, net and amount paid, as the database has them
sql "SELECT p.pr_Nazwisko || ' ' || p.pr_Imie, w.wyp_BruttoDuze, w.wyp_Netto, w.wyp_PracownikOtrzymuje, w.wyp_Przelew \
     FROM pl_Wyplata w JOIN pl_UmowaOPrace u ON u.up_Id = w.wyp_IdUmowy JOIN pr_Pracownik p ON p.pr_Id = u.up_IdPracownika \
     WHERE w.wyp_IdListyPlac = 1" | tail -n +2 >"$work/payouts"
[ "$(wc -l <"$work/payouts")" = 2 ] || fail "two payouts expected: $(cat "$work/payouts")"
while IFS=$'\t' read -r name gross net paid transfer; do
  line=$(grep -F "$name" "$work/full.txt") || { fail "the full list lacks $name"; continue; }
  for amount in "$gross" "$net" "$paid" "$transfer"; do
    [[ "$line" == *"$(polish "$amount")"* ]] || fail "the full list's line of $name lacks $(polish "$amount"): $line"
  done
done <"$work/payouts"
total=$(sql "SELECT SUM(wyp_PracownikOtrzymuje) FROM pl_Wyplata WHERE wyp_IdListyPlac = 1" | tail -1)
grep "Razem" "$work/full.txt" | grep -qF "$(polish "$total")" || fail "the full list's total is not $(polish "$total")"
for internal in IdListyPlac "Wydruk 304" "Źródło danych" "wyp_"; do
  grep -qF "$internal" "$work/full.txt" && fail "the full list shows $internal"
done
run 0 "cash list" "$pavento" basic-list print --db "$db" --list 1 --kind cash --out "$work/cash.html"
out_is "print $work/cash.html"
pdf_lines "$work/cash.pdf" >"$work/cash.txt" || fail "the cash list has no PDF"
grep -qF "Kasowa lista płac" "$work/cash.txt" || fail "the cash list lacks its title"
cash=$(sql "SELECT wyp_PracownikOtrzymuje - wyp_Przelew FROM pl_Wyplata WHERE wyp_IdListyPlac = 1 AND \
  wyp_PracownikOtrzymuje - wyp_Przelew > 0" | tail -n +2)
[ "$(printf '%s\n' "$cash" | wc -l)" = 1 ] || fail "one payout in cash expected: $cash"
grep "Lis Ewa" "$work/cash.txt" | grep -qF "$(polish "$cash")" || fail "the cash list lacks Ewa Lis with $(polish "$cash")"
grep -qF "Nowak Jan" "$work/cash.txt" && fail "the cash list names an employee paid by transfer"
# 3510.92 zł in cash: 17 × 200, 100, 10, 50 gr, 2 × 20 gr, 2 gr
for pair in "200 zł 17" "100 zł 1" "10 zł 1" "50 gr 1" "20 gr 2" "2 gr 1"; do
  grep -qx " *$pair *" "$work/cash.txt" || fail "the cash list lacks the count $pair"
done
for none in "50 zł" "1 zł" "1 gr"; do grep -q "^ *$none [0-9]" "$work/cash.txt" && fail "the cash list counts $none"; done
run 0 "cash list paid by transfer" "$pavento" basic-list print --db "$db" --list 2 --kind cash --out "$work/none.html"
pdf_lines "$work/none.pdf" >"$work/none.txt"
grep -qF "Lista nie ma wypłat gotówką." "$work/none.txt" || fail "the list paid by transfer does not say it pays no cash"
grep -qF "Nominały" "$work/none.txt" && fail "the list paid by transfer counts notes"
run 0 "default file" "$pavento" basic-list print --db "$db" --list 1 --kind full
has out "print $PAVENTO_HOME"
file=$(sed 's/^print //' "$work/out")
[ -s "$file" ] || fail "the printout $file was not written"
unchanged "printing"
run 0 "right 4125 refused" sql "INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) \
    VALUES (0, 4125, 0, 'Brak prawa do wydruku.')"
state before
run 1 "print refused" "$pavento" basic-list print --db "$db" --list 1 --kind full --out "$work/refused.html"
has err "Brak prawa do wydruku."
[ ! -e "$work/refused.html" ] && [ ! -e "$work/refused.pdf" ] || fail "a refused print wrote its file"
unchanged "a refused print"
run 0 "right 4125 given" sql "DELETE FROM host_Uprawnienie"
run 2 "a folder that cannot be made" "$pavento" basic-list print --db "$db" --list 1 --kind cash --out /proc/no/such.html
has err "cannot make the folder /proc/no"
unchanged "a failed print"

# bad input
state before
while IFS='|' read -r bad message; do
  eval "args=($bad)"
  run 2 "$bad" "$pavento" "${args[@]}"
  [ -z "$message" ] || has err "$message"
done <<CASES
basic-list print --db "$db" --list 1|missing --kind
basic-list print --db "$db" --list 1 --kind summary|neither full nor cash
basic-list print --db "$db" --list 99 --kind cash|no basic payroll list 99
basic-list print --db "$db" --list -1 --kind full|
basic-list print --db "$db" --kind full --out "$work/x"|missing --list
CASES
[ ! -e "$work/x" ] || fail "bad input wrote a file"
unchanged "bad input"
fi

finish "pavento basic-list approve, unapprove and print ($part): all checks passed"
