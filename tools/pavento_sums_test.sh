#!/usr/bin/env bash
# pavento list sums: a month's payouts made with pavento payout, their list
# sums equal to their columns added up, an amount split by a cost card, and
# bad input.
# usage: pavento_sums_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "employee 1" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "employee 2" "$pavento" employee add --db "$db" --name "Anna Kowalska" --born 1990-01-20
run 0 "contract 1" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000
run 0 "contract 2" "$pavento" contract add --db "$db" --employee 2 --from 2025-01-01 --salary 4333.33
run 0 "payout 1" "$pavento" payout --db "$db" --contract 1 --month 2026-02
run 0 "payout 2" "$pavento" payout --db "$db" --contract 2 --month 2026-02
list=$(sql "SELECT MAX(wyp_IdListyPlac) AS l FROM plb_Wyplata" | tail -1)
[ "$(sql "SELECT COUNT(DISTINCT wyp_IdListyPlac) AS n FROM plb_Wyplata" | tail -1)" = 1 ] || fail "not one list"

# the list sums: the payouts' columns added up
run 0 "list sums" "$pavento" list sums --db "$db" --list "$list"
[ "$(wc -l <"$work/out")" = 2 ] || fail "not a header and one row"
head -1 "$work/out" | tr '\t' '\n' | head -3 | tr '\n' ' ' | grep -qx "PRAC WartBruttoDuze WartBruttoMale " || fail "header"
cp "$work/out" "$work/sums"
expected=$(sql "SELECT MAX(up_IdPracownika), printf('%.2f', SUM(wyp_BruttoDuze)), printf('%.2f', SUM(wyp_Netto)), \
                printf('%.2f', SUM(wyp_ZusEmer1Prac + wyp_ZusEmer2Prac + wyp_ZusRentPrac + wyp_ZusChorPrac)), \
                printf('%.2f', SUM(wyp_UbezpZdrowotne + wyp_UbezpZdrowotne2 + wyp_ZUS)) \
                FROM plb_Wyplata INNER JOIN plb_Umowa ON wyp_IdUmowy = up_Id" | tail -1)
column() { awk -F'\t' -v c="$1" 'NR==1 { for (i = 1; i <= NF; i++) if ($i == c) n = i } NR==2 { print $n }' "$work/sums"; }
got="$(column PRAC)	$(column WartBruttoDuze)	$(column WartNetto)	$(column WartZUSPracownika)	$(column WartZdrowotneZUSRazem)"
[ "$got" = "$expected" ] || fail "the sums $got are not the columns added up: $expected"
run 0 "list sums by employee" "$pavento" list sums --db "$db" --list "$list" --by employee
[ "$(wc -l <"$work/out")" = 3 ] || fail "not a row per employee"
cut -f1,2 "$work/out" | tail -n +2 >"$work/got"
sql "SELECT up_IdPracownika, printf('%.2f', SUM(wyp_BruttoDuze)) FROM plb_Wyplata INNER JOIN plb_Umowa ON wyp_IdUmowy = up_Id \
     GROUP BY up_IdPracownika ORDER BY up_IdPracownika" | tail -n +2 >"$work/want"
cmp -s "$work/got" "$work/want" || fail "by employee: $(cat "$work/got") against $(cat "$work/want")"

# the gross amount of employee 1 split by a card of two cost centres, 1:2
sql "INSERT INTO st_MPK (stm_Id, stm_Symbol) VALUES (1, 'A'), (2, 'B')" >/dev/null
sql "INSERT INTO kw__Karta (kkw_Id, kkw_IdPracownika, kkw_Miesiac) VALUES (1, 1, '2026-02-01 00:00:00')" >/dev/null
sql "INSERT INTO kw_Pozycja (kkwp_Id, kkwp_IdKarty, kkwp_MPK, kkwp_Wsp1) VALUES (1, 1, 1, 1), (2, 1, 2, 2)" >/dev/null
sql "UPDATE kw_Parametr SET kwpr_BruttoDuze = 1" >/dev/null
run 0 "list sums of code 51" "$pavento" list sums --db "$db" --list "$list" --code 51 --by employee,cost-centre
gross2=$(sql "SELECT printf('%.2f', wyp_BruttoDuze) FROM plb_Wyplata WHERE wyp_IdUmowy = 2" | tail -1)
all=$(sql "SELECT printf('%.2f', SUM(wyp_BruttoDuze)) FROM plb_Wyplata" | tail -1)
out_is "PRAC\tMPK\tSUMA\n1\t1\t2000.00\n1\t2\t4000.00\n2\t\t$gross2"
run 0 "list sums of code 51 by order" "$pavento" list sums --db "$db" --list "$list" --code 51 --by order
out_is "ZLECENIE\tSUMA\n\t$all"

# bad input: exit 2
run 2 "no such list" "$pavento" list sums --db "$db" --list 99
has err "no payroll list 99"
run 2 "code 57" "$pavento" list sums --db "$db" --list "$list" --code 57
has err "no amount of code 57"
run 2 "by cost centre without a code" "$pavento" list sums --db "$db" --list "$list" --by cost-centre
run 2 "no such grouping" "$pavento" list sums --db "$db" --list "$list" --code 51 --by month
run 2 "no list" "$pavento" list sums --db "$db"
run 2 "a code not a number" "$pavento" list sums --db "$db" --list "$list" --code x
finish "all pavento list sums checks passed"
