#!/usr/bin/env bash
# pavento payout of pay below the minimum wage: the top-up to the minimum of
# the month (4806.00 in 2026) as its own component, scaled by the working-time
# fraction, and none for pay above it.
# usage: pavento_minwage_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

# the final values of the payout's component rows, "component=value" by id
rows() {
  sql "SELECT group_concat(wyps_IdSkladnika || '=' || printf('%.2f', wyps_WartoscFin), ' ') AS r FROM \
       (SELECT * FROM plb_WyplataSkladnik WHERE wyps_IdWyplaty = $1 ORDER BY wyps_IdSkladnika)" | tail -1
}

run 0 "employee" "$pavento" employee add --db "$db" --name "Anna Lis" --born 1990-03-01
run 0 "second employee" "$pavento" employee add --db "$db" --name "Jan Kos" --born 1988-11-20
run 0 "full time" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 4000
run 0 "half time" "$pavento" contract add --db "$db" --employee 2 --from 2025-01-01 --salary 2000 --fraction 1/2

# July 2026, the whole month worked: 4000.00 tops up by 806.00 to 4806.00;
# ZUS 469.07 + 72.09 + 117.75 = 658.91; health 9 % of 4147.09 = 373.24; tax
# 12 % of 3897 = 467.64 - 300 = 167.64 -> 168; paid 4147.09 - 373.24 - 168
run 0 "payout below the minimum" "$pavento" payout --db "$db" --contract 1 --month 2026-07
is_money wyp_BruttoDuze 4806.00
is_money wyp_ZUSPrac 658.91
is_money wyp_UbezpZdrowotne2 373.24
is_money wyp_ZaliczkaNaPodatek 168.00
is_money wyp_PracownikOtrzymuje 3605.85
[ "$(rows 1)" = "1=4000.00 10=806.00" ] || fail "the rows of payout 1 are $(rows 1)"
# the top-up row carries the gross before it in the tracking document
sql "SELECT wyp_Sledz FROM plb_Wyplata WHERE wyp_Id = 1" >"$work/sledz"
grep -qF 'Tresc="Brutto duże (bez uzupełnienia)" Wartosc="4000"' "$work/sledz" ||
  fail "no comment of the gross before the top-up"

# half time: the minimum halves to 2403.00, a top-up of 403.00
run 0 "half-time payout" "$pavento" payout --db "$db" --contract 2 --month 2026-07
is_money wyp_BruttoDuze 2403.00
[ "$(rows 2)" = "1=2000.00 10=403.00" ] || fail "the rows of payout 2 are $(rows 2)"

# a contract from Thursday 2 July 2026 is compared per hour: 176 of the
# month's 184 hours; its 4000.00 a month is 21.74 an hour against 26.12 of
# the minimum, 4.38 x 176 = 770.88 on the 3826.08 paid for its days
run 0 "employee from the 2nd" "$pavento" employee add --db "$db" --name "Ewa Sowa" --born 1995-06-30
run 0 "contract from the 2nd" "$pavento" contract add --db "$db" --employee 3 --from 2026-07-02 --salary 4000
run 0 "payout per hour" "$pavento" payout --db "$db" --contract 3 --month 2026-07
is_money wyp_BruttoDuze 4596.96
[ "$(rows 3)" = "1=3826.08 10=770.88" ] || fail "the rows of payout 3 are $(rows 3)"

# above the minimum nothing is added
run 0 "raise" sql "UPDATE plb_SkladnikDefinicja SET spd_Wartosc = 5000 WHERE spd_Wartosc = 4000"
run 0 "payout above the minimum" "$pavento" payout --db "$db" --contract 1 --month 2026-08
is_money wyp_BruttoDuze 5000.00
[ "$(rows 4)" = "1=5000.00" ] || fail "the rows of payout 4 are $(rows 4)"

finish "all pavento minimum-wage checks passed"
