#!/usr/bin/env bash
# pavento civil-contract add: the law's defaults of a mandate and of a
# specific work, the options that change them, and bad input writing nothing.
# usage: pavento_civil_contract_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "help" helps civil-contract
has out "civil-contract add --db FILE --employee ID --kind mandate|work"
run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10

columns="ucp_Id, ucp_RodzajUmowy, ucp_Numer, ucp_DataOd, ucp_DataDo, ucp_Kwota, ucp_OgraniczKwoteRachunkow, \
ucp_SkladkaUbezpEm, ucp_SkladkaUbezpRe, ucp_SkladkaUbezpChor, ucp_SkladkaUbezpWyp, ucp_SkladkaUbezpZdr, ucp_SkladkaFP, \
ucp_SkladkaFGSP, ucp_FPOdMinimalnej, ucp_ZwolnienieMlodych, ucp_KosztyProcent, ucp_KosztyAutorskie, \
ucp_PodatekProcent, ucp_PrzelewProcent"
row() { sql "SELECT $columns FROM plb_UmowaCP WHERE ucp_Id = $1" | tail -n 1; }

run 0 "a mandate" "$pavento" civil-contract add --db "$db" --employee 1 --kind mandate --from 2025-01-01
out_is "contract 1"
run 0 "its terms" row 1
out_is "1\t2\tUCP/1\t2025-01-01 00:00:00\t\t0.0000\t0\t1\t1\t0\t1\t1\t1\t1\t1\t1\t20.0000\t0\t\t100.0000"

run 0 "a specific work" "$pavento" civil-contract add --db "$db" --employee 1 --kind work --from 2025-02-01 \
    --to 2025-03-31 --number "UoD/7/2025" --amount 3000.50 --limit --author-rights --tax 12 --transfer 60.5
out_is "contract 2"
run 0 "its terms" row 2
out_is "2\t1\tUoD/7/2025\t2025-02-01 00:00:00\t2025-03-31 00:00:00\t3000.5000\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t50.0000\t1\t12.0000\t60.5000"

run 0 "a mandate with sickness and without the funds" "$pavento" civil-contract add --db "$db" --employee 1 \
    --kind mandate --from 2025-04-01 --sickness --no-funds
run 0 "its terms" row 3
out_is "3\t2\tUCP/3\t2025-04-01 00:00:00\t\t0.0000\t0\t1\t1\t1\t1\t1\t0\t0\t0\t1\t20.0000\t0\t\t100.0000"

run 0 "a mandate of a student: health only" "$pavento" civil-contract add --db "$db" --employee 1 --kind mandate \
    --from 2025-05-01 --insurance health
run 0 "its terms" row 4
out_is "4\t2\tUCP/4\t2025-05-01 00:00:00\t\t0.0000\t0\t0\t0\t0\t0\t1\t0\t0\t0\t1\t20.0000\t0\t\t100.0000"

contracts() { sql "SELECT COUNT(*), (SELECT group_concat(pvn_Tabela || '=' || pvn_NastepnyId) FROM pv_NastepnyId) FROM plb_UmowaCP"; }
contracts >"$work/before"
for bad in "--employee 9 --kind mandate --from 2025-01-01" "--employee x --kind mandate --from 2025-01-01" \
           "--employee 1 --kind loan --from 2025-01-01" "--employee 1 --from 2025-01-01" \
           "--employee 1 --kind work --from 2025-02-01 --to 2025-01-31" \
           "--employee 1 --kind work --from 2025-13-01" \
           "--employee 1 --kind work --from 2025-01-01 --amount 12,50" \
           "--employee 1 --kind work --from 2025-01-01 --amount 0" \
           "--employee 1 --kind work --from 2025-01-01 --limit" \
           "--employee 1 --kind mandate --from 2025-01-01 --tax 101" \
           "--employee 1 --kind mandate --from 2025-01-01 --tax 12.345" \
           "--employee 1 --kind mandate --from 2025-01-01 --transfer -5" \
           "--employee 1 --kind mandate --from 2025-01-01 --insurance some" \
           "--employee 1 --kind mandate --from 2025-01-01 --insurance none --sickness" \
           "--employee 1 --kind mandate --from 1980-01-01"; do
  eval "args=($bad)"
  run 2 "civil-contract add $bad" "$pavento" civil-contract add --db "$db" "${args[@]}"
done
contracts >"$work/after"
cmp -s "$work/before" "$work/after" || fail "bad civil-contract input wrote rows: $(diff "$work/before" "$work/after")"

finish "all pavento civil-contract checks passed"
