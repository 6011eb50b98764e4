#!/usr/bin/env bash
# pavento list approve|unapprove|delete|print|handover on a list with a payout:
# refusals exit 1 with the message table's text and change nothing.
# usage: pavento_list_approve_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
# a company just made runs the current month
month=$(date +%Y-%m)
run 0 "list add" "$pavento" list add --db "$db" --month "$month" --name "Płace" --number "LP/1/2026"
out_is "list 1"
run 0 "list add" "$pavento" list add --db "$db" --month 2026-04 --name "Premie" --number "LP/2/2026" --pay-date 2026-05-10
out_is "list 2"

# a payout on list 1 (the current month); the list approved, its approval
# cancelled, deleted with its payout; refusals exit 1 with the message
# table's text and change nothing
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000
run 0 "payout" "$pavento" payout --db "$db" --contract 1 --month "$month"
sql "SELECT wyp_IdListyPlac FROM plb_Wyplata" >"$work/out"
out_is "wyp_IdListyPlac\n1"
run 0 "print" "$pavento" list print --db "$db" --list 1 --file "$work/lista.html"
out_is "print $work/lista.html"
grep -q "Jan Nowak" "$work/lista.html" || fail "the print names not the list's payout"
grep -q "LP/1/2026" "$work/lista.html" || fail "the print names not the list"
run 0 "print the cash list" "$pavento" list print --db "$db" --list 1 --file "$work/kasa.html" --kind 514
[ -s "$work/kasa.html" ] || fail "no cash list document"
approved() { sql "SELECT lp_Zatwierdzona AS a FROM plb_ListaPlac WHERE lp_Id = 1" | tail -1; }
sql "INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (0, 4126, 0)" >/dev/null
run 1 "approve without the right" "$pavento" list approve --db "$db" --list 1
[ "$(approved)" = 0 ] || fail "approved without the right"
sql "DELETE FROM host_Uprawnienie WHERE hu_Numer = 4126" >/dev/null
run 0 "approve" "$pavento" list approve --db "$db" --list 1
out_is "list 1"
[ "$(approved)" = 1 ] || fail "not approved"
run 1 "approve again" "$pavento" list approve --db "$db" --list 1
has err "Lista płac jest już zatwierdzona."
run 1 "delete an approved list" "$pavento" list delete --db "$db" --list 1
has err "Lista płac jest zatwierdzona, nie można usunąć jej wypłat."
run 0 "unapprove" "$pavento" list unapprove --db "$db" --list 1
out_is "list 1"
[ "$(approved)" = 0 ] || fail "still approved"
run 1 "unapprove again" "$pavento" list unapprove --db "$db" --list 1
has err "Lista płac nie jest zatwierdzona."
# the accounting side: contributions posted, the list not deletable; back to
# none; an import lock only from none
statuses() { sql "SELECT lp_StatusKsiegowyLP || '/' || lp_StatusKsiegowySkladki || '/' || lp_StatusKsiegowyZaliczki \
                  AS s FROM plb_ListaPlac WHERE lp_Id = 1" | tail -1; }
run 0 "contributions posted" "$pavento" list handover --db "$db" --list 1 --part contributions --set posted
out_is "list 1"
[ "$(statuses)" = 0/3/0 ] || fail "statuses $(statuses), not 0/3/0"
run 1 "delete a posted list" "$pavento" list delete --db "$db" --list 1
has err "Lista płac została zaksięgowana, nie można jej usunąć."
run 0 "contributions back to none" "$pavento" list handover --db "$db" --list 1 --part contributions --set none
run 0 "wages locked for import" "$pavento" list handover --db "$db" --list 1 --part wages --set lock
run 1 "wages locked again" "$pavento" list handover --db "$db" --list 1 --part wages --set lock
[ "$(statuses)" = 5/0/0 ] || fail "statuses $(statuses), not 5/0/0"
run 0 "wages unlocked" "$pavento" list handover --db "$db" --list 1 --part wages --set unlock
for state in transferred sent; do
  run 0 "advances $state" "$pavento" list handover --db "$db" --list 1 --part advances --set $state
done
[ "$(statuses)" = 0/0/4 ] || fail "statuses $(statuses), not 0/0/4"
run 0 "advances back to none" "$pavento" list handover --db "$db" --list 1 --part advances --set none
sql "SELECT (SELECT COUNT(*) FROM plb_Wyplata) AS p, (SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Id = 1) AS l" >"$work/out"
out_is "p\tl\n1\t1"
run 0 "delete" "$pavento" list delete --db "$db" --list 1
out_is "list 1"
sql "SELECT (SELECT COUNT(*) FROM plb_Wyplata) AS p, (SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Id = 1) AS l" >"$work/out"
out_is "p\tl\n0\t0"
run 2 "show the deleted list" "$pavento" list show --db "$db" --list 1
for bad in "approve" "approve --list x" "delete --list 9" "unapprove --list 2 --file x" "print --list 2" \
           "print --list 2 --file x --kind 516" "print --list 2 --file x --kind y" \
           "handover --list 2 --part bills --set posted" "handover --list 2 --part wages --set done" \
           "handover --list 9 --part wages --set posted" "handover --list 2 --set posted"; do
  eval "args=($bad)"
  run 2 "list $bad" "$pavento" list "${args[0]}" --db "$db" "${args[@]:1}"
done

finish "all pavento list approve, delete, print and handover checks passed"
