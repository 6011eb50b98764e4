#!/usr/bin/env bash
# pavento bill list: the bills of a period, kind and category, and bad input
# refused; the database is left as it was.
# usage: pavento_bill_list_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-01-10
run 0 "mandate" "$pavento" civil-contract add --db "$db" --employee 1 --kind mandate --from 2019-01-01
run 0 "specific work" "$pavento" civil-contract add --db "$db" --employee 1 --kind work --from 2019-01-01
run 0 "mandate bill" "$pavento" bill add --db "$db" --contract 1 --date 2025-03-10 --amount 1000.00 --number "M/1"
run 0 "work bill" "$pavento" bill add --db "$db" --contract 2 --date 2025-03-20 --amount 500.00 --number "D/1"
run 0 "April bill" "$pavento" bill add --db "$db" --contract 1 --date 2025-04-05 --amount 100.00 --number "M/2"
before=$(md5sum < "$db")

header="IDENT\tZATWIERDZONY\tPRACOWNIK\tDATA\tNUMER\tWARTOSC\tDO_WYPLATY\tNUMER_UMOWY\tDATA_OD\tDATA_DO\tflg_Numer\tRODZAJ_UMOWY"
# rows: the bill ids listed, in order
rows() { tail -n +2 "$work/out" | cut -f1 | tr '\n' ' '; }
column() { tail -n +2 "$work/out" | awk -F'\t' -v n="$1" '{ print $n }' | tr '\n' ' '; }

run 0 "March" "$pavento" bill list --db "$db" --month 2025-03
[ "$(head -n 1 "$work/out")" = "$(printf "$header")" ] || fail "the header"
[ "$(rows)" = "1 2 " ] || fail "March lists $(rows)"
[ "$(column 4)" = "2025-03-10 2025-03-20 " ] || fail "dates $(column 4)"
[ "$(column 5)" = "M/1 D/1 " ] || fail "numbers $(column 5)"
[ "$(column 6)" = "1000.00 500.00 " ] || fail "amounts $(column 6)"
[ "$(column 12)" = "zlecenie o dzieło " ] || fail "kinds $(column 12)"
has out "Nowak Jan"
run 0 "specific work" "$pavento" bill list --db "$db" --month 2025-03 --kind work
[ "$(rows)" = "2 " ] || fail "--kind work lists $(rows)"
[ "$(column 12)" = "o dzieło " ] || fail "the kind of a specific work reads $(column 12)"
run 0 "mandates" "$pavento" bill list --db "$db" --kind mandate
[ "$(rows)" = "1 3 " ] || fail "--kind mandate lists $(rows)"
run 0 "management" "$pavento" bill list --db "$db" --kind management
[ "$(rows)" = "" ] || fail "--kind management lists $(rows)"
run 0 "a period" "$pavento" bill list --db "$db" --from 2025-03-15 --to 2025-04-05
[ "$(rows)" = "2 3 " ] || fail "the period lists $(rows)"
run 0 "no category" "$pavento" bill list --db "$db" --category none
[ "$(rows)" = "1 2 3 " ] || fail "--category none lists $(rows)"
run 0 "everything" "$pavento" bill list --db "$db"
[ "$(rows)" = "1 2 3 " ] || fail "all lists $(rows)"
[ "$(md5sum < "$db")" = "$before" ] || fail "a list wrote to the database"
sql "INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (7, N'Budowa')" > /dev/null
run 0 "a category" "$pavento" bill list --db "$db" --category 7
[ "$(rows)" = "" ] || fail "--category 7 lists $(rows)"
before=$(md5sum < "$db")

run 2 "malformed month" "$pavento" bill list --db "$db" --month 2025-13
run 2 "malformed month text" "$pavento" bill list --db "$db" --month 2025-3
run 2 "malformed day" "$pavento" bill list --db "$db" --from 2025-02-30 --to 2025-03-31
run 2 "days out of order" "$pavento" bill list --db "$db" --from 2025-04-01 --to 2025-03-01
run 2 "a first day alone" "$pavento" bill list --db "$db" --from 2025-04-01
run 2 "month and days" "$pavento" bill list --db "$db" --month 2025-03 --from 2025-03-01 --to 2025-03-31
run 2 "unknown kind" "$pavento" bill list --db "$db" --kind zlecenie
run 2 "unknown category" "$pavento" bill list --db "$db" --category 99
run 2 "category not a number" "$pavento" bill list --db "$db" --category x7
run 2 "no database" "$pavento" bill list --month 2025-03
run 2 "unknown option" "$pavento" bill list --db "$db" --fast
[ "$(md5sum < "$db")" = "$before" ] || fail "a list wrote to the database"
finish "pavento bill list: all checks passed"
