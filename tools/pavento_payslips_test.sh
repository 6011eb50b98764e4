#!/usr/bin/env bash
# pavento payslips: a generated list of three payouts, one employee without
# an address, printed and e-mailed; unknown lists, lists without payouts and
# folders that cannot be written refused, and a failing send, each leaving
# nothing in the folder; employee addresses checked.
# usage: pavento_payslips_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
run 0 "template" "$pavento" template add --db "$db" --name "Etat" --name-format 6 --number-format 5 --pay-day 10
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10 --email jan.nowak@firma.pl
run 0 "employee" "$pavento" employee add --db "$db" --name "Anna Kowal" --born 1980-01-01 --email anna@firma.pl
run 0 "employee" "$pavento" employee add --db "$db" --name "Ewa Mazur" --born 1990-02-02
run 2 "not an address" "$pavento" employee add --db "$db" --name "Olga Lis" --born 1990-02-02 --email "olga at firma"
has err "is not a mail address"
[ "$(sql "SELECT COUNT(*) AS n FROM pr_Pracownik" | tail -1)" = 3 ] || fail "a refused employee was written"
[ "$(sql "SELECT pr_EMail FROM pr_Pracownik WHERE pr_Id = 1" | tail -1)" = "jan.nowak@firma.pl" ] ||
  fail "the address was not kept"
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000 --template 1
run 0 "contract" "$pavento" contract add --db "$db" --employee 2 --from 2025-01-01 --salary 7000 --template 1
run 0 "contract" "$pavento" contract add --db "$db" --employee 3 --from 2025-01-01 --salary 5000 --template 1
sql "UPDATE host_OkresPlacowy SET hop_Rok = 2026, hop_Miesiac = 3, hop_PrzelacznikA = 1, hop_PrzelacznikB = 0" >/dev/null
run 0 "generate" "$pavento" payroll generate --db "$db" --month 2026-03
has out "list 1"
ids=$(sql "SELECT group_concat(wyp_Id) AS w FROM (SELECT wyp_Id FROM plb_Wyplata ORDER BY wyp_Id)" | tail -1)

# Printed: one file per payout with its own employee and pay.
run 0 "print" "$pavento" payslips --db "$db" --list 1 --out "$work/slips"
[ "$(wc -l <"$work/out")" = 3 ] || fail "three payslips expected"
[ "$(cut -f1 "$work/out" | paste -sd,)" = "$ids" ] || fail "the payouts printed: $(cut -f1 "$work/out" | paste -sd,)"
while IFS=$'\t' read -r payout file; do
  [ -f "$file" ] || fail "no file $file"
  contract=$(sql "SELECT wyp_IdUmowy FROM plb_Wyplata WHERE wyp_Id = $payout" | tail -1)
  case $contract in 1) who="Jan Nowak" pay="6 000,00" ;; 2) who="Anna Kowal" pay="7 000,00" ;; *) who="Ewa Mazur" pay="5 000,00" ;; esac
  grep -qF "$who" "$file" || fail "$file lacks $who"
  grep -qF "$pay" "$file" || fail "$file lacks $pay"
  grep -qF "LP/1/03/2026" "$file" || fail "$file lacks the list number"
  for other in "Jan Nowak" "Anna Kowal" "Ewa Mazur"; do
    [ "$other" = "$who" ] || ! grep -qF "$other" "$file" || fail "$file has $other"
  done
done <"$work/out"
[ -z "$(find "$work/slips" -name '.payslips-*')" ] || fail "the staging folder stayed"

# E-mailed: two messages to their employees, "-" for the one without.
run 0 "mail" "$pavento" payslips --db "$db" --list 1 --out "$work/mail" --email
has out "jan.nowak@firma.pl"
has out "anna@firma.pl"
[ "$(grep -c $'\t-$' "$work/out")" = 1 ] || fail "one payout without an address expected"
[ "$(find "$work/mail/outbox" -name '*.eml' | wc -l)" = 2 ] || fail "two messages expected"
grep -l "^To: jan.nowak@firma.pl" "$work"/mail/outbox/*.eml >/dev/null || fail "no message to Jan"
grep -l "^To: anna@firma.pl" "$work"/mail/outbox/*.eml >/dev/null || fail "no message to Anna"
# The subjects: the default, the name and the list's number (UTF-8, Base64).
for f in "$work"/mail/outbox/*.eml; do
  subject=$(sed -n 's/^Subject: =?UTF-8?B?\(.*\)?=\r\?$/\1/p' "$f" | base64 -d)
  to=$(sed -n 's/^To: \(.*\)\r\?$/\1/p' "$f" | tr -d '\r')
  case $to in
    jan.nowak@firma.pl) [ "$subject" = "Odcinek z wypłaty Jan Nowak LP/1/03/2026" ] || fail "subject to Jan: $subject" ;;
    anna@firma.pl) [ "$subject" = "Odcinek z wypłaty Anna Kowal LP/1/03/2026" ] || fail "subject to Anna: $subject" ;;
    *) fail "a message to $to" ;;
  esac
done

# Refused: an unknown list, a list without payouts, a folder that cannot be written.
sql "INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Miesiac, lp_DataWyplaty) VALUES (7, 'LP/7', '2026-03-31', '2026-04-10')" >/dev/null
run 2 "unknown list" "$pavento" payslips --db "$db" --list 99 --out "$work/none"
has err "no payroll list 99"
run 2 "list without payouts" "$pavento" payslips --db "$db" --list 7 --out "$work/none"
has err "has no payouts"
run 2 "bad list" "$pavento" payslips --db "$db" --list x --out "$work/none"
[ -z "$(ls -A "$work/none" 2>/dev/null)" ] || fail "a refused run left files"
touch "$work/plain"
run 2 "folder that is a file" "$pavento" payslips --db "$db" --list 1 --out "$work/plain/sub"
has err "cannot make the folder"

# A send that fails: exit 1 naming the payout, nothing left.
bad=$(sql "SELECT wyp_Id FROM plb_Wyplata WHERE wyp_IdUmowy = 2" | tail -1)
sql "UPDATE pr_Pracownik SET pr_EMail = 'anna(at)firma' WHERE pr_Id = 2" >/dev/null
run 1 "failing send" "$pavento" payslips --db "$db" --list 1 --out "$work/fail" --email
has err "wypłata $bad"
has err "Wysłano 1 z 2"
[ -z "$(ls -A "$work/fail")" ] || fail "a failed send left files: $(ls -A "$work/fail")"
# Nobody with an address.
sql "UPDATE pr_Pracownik SET pr_EMail = NULL" >/dev/null
run 1 "no addresses" "$pavento" payslips --db "$db" --list 1 --out "$work/fail" --email
has err "nie posiadają adresu email"
[ -z "$(ls -A "$work/fail")" ] || fail "a run without addresses left files"
finish "pavento payslips: the checks passed"
