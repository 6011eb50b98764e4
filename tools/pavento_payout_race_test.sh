#!/usr/bin/env bash
# pavento payout under concurrency and kills, each part its own test:
#  race N:     N rounds of two processes making the first payout of one
#              contract and month at once, each round on a new copy of a
#              company without a user, in a new settings folder (the modules
#              not registered): both end as the month's payouts 1 and 2 (or
#              one fails saying so), user 1 made once, no counter behind the
#              highest id of its table, and a payout of a new month works.
#  kill:       payouts SIGKILLed at random moments leave nothing (no list, no
#              user, counters as before), and the next payout works.
#  calculator: --calculator, a failed payout and a refused list leave the
#              database file as it was.
# usage: pavento_payout_race_test.sh <pavento> race N|kill|calculator
set -u
pavento=$1
part=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company_with_contract
cp "$db" "$work/company.db"
q() { ASAN_OPTIONS=detect_leaks=0 "$pavento" sql --db "$db" "$1" 2>/dev/null | tail -n +2; }
# No counter of pv_NastepnyId behind the highest id of the tables paid:
# prints the tables whose counter is.
behind() {
  local t sql=""
  for t in plb_ListaPlac:lp_Id plb_Wyplata:wyp_Id plb_WyplataSkladnik:wyps_Id; do
    sql+="${sql:+ UNION ALL }SELECT '${t%%:*}' AS t WHERE (SELECT COALESCE(MAX(${t#*:}), 0) FROM ${t%%:*}) >= \
COALESCE((SELECT pvn_NastepnyId FROM pv_NastepnyId WHERE pvn_Tabela = lower('${t%%:*}')), 1)"
  done
  q "$sql"
}

if [ "$part" = race ]; then
  rounds=$3
  for ((r = 1; r <= rounds; ++r)); do
    cp "$work/company.db" "$db"
    export PAVENTO_HOME=$work/home-$r
    "$pavento" payout --db "$db" --contract 1 --month 2026-02 --additional >"$work/out1" 2>"$work/err1" &
    p1=$!
    "$pavento" payout --db "$db" --contract 1 --month 2026-02 --additional >"$work/out2" 2>"$work/err2" &
    p2=$!
    wait $p1; e1=$?
    wait $p2; e2=$?
    got=$(printf '%s %s' "$(head -1 "$work/out1")" "$(head -1 "$work/out2")")
    if [ "$e1$e2" = 00 ]; then
      [ "$got" = "payout 1 payout 2" ] || [ "$got" = "payout 2 payout 1" ] ||
        fail "round $r: not the month's payouts 1 and 2: $got"
    else
      fail "round $r: exits $e1 $e2: $(cat "$work/err1" "$work/err2" | head -4)"
    fi
    # one list, two payouts on it (the first settling the time records), user 1 alone
    state=$(q "SELECT (SELECT COUNT(*) FROM plb_ListaPlac) || ' ' || COUNT(*) || ' ' || SUM(wyp_RozliczaECP) || ' ' || \
(SELECT COUNT(*) || ' ' || MIN(hus_Id) FROM host_Uzytkownik) AS s FROM plb_Wyplata")
    [ "$state" = "1 2 1 1 1" ] || fail "round $r: lists, payouts, settling, users, user: $state"
    [ -z "$(behind)" ] || fail "round $r: a counter behind its table: $(behind)"
    run 0 "round $r: a payout of a new month" "$pavento" payout --db "$db" --contract 1 --month 2026-03
    has out "payout 3"
  done
  finish "the concurrent first payouts: $rounds rounds passed"
fi

if [ "$part" = kill ]; then
  # (no leak report from a killed process)
  export ASAN_OPTIONS=detect_leaks=0
  run 0 "a payout alone" "$pavento" payout --db "$db" --contract 1 --month 2026-02
  cp "$db" "$work/company.db"
  # how long a payout takes here: the kills fall within it
  start=$(date +%s%N)
  "$pavento" payout --db "$db" --contract 1 --month 2026-03 >/dev/null 2>&1
  took=$((($(date +%s%N) - start) / 1000000))
  # A payout of March on $db SIGKILLed at a random moment within that time;
  # the payroll rows before and after in $work/before and $work/after.
  kill_payout() {
    counts >"$work/before"
    "$pavento" payout --db "$db" --contract 1 --month 2026-03 >/dev/null 2>&1 &
    local p=$!
    sleep "$(awk -v t="$took" -v r="$RANDOM" 'BEGIN { printf "%.3f", t * (r % 100) / 100000 }')"
    kill -KILL $p 2>/dev/null
    wait $p 2>/dev/null
    counts >"$work/after"
  }
  for ((k = 1; k <= 6; ++k)); do
    cp "$work/company.db" "$db"
    rm -f "$db-journal" "$db-wal"
    kill_payout
    if ! cmp -s "$work/before" "$work/after"; then
      # killed after its commit: the whole payout is there
      [ "$(q "SELECT COUNT(*) AS n FROM plb_Wyplata WHERE wyp_IdListyPlac = (SELECT lp_Id FROM plb_ListaPlac WHERE \
Month(lp_Miesiac) = 3)")" = 1 ] || fail "kill $k: a part of the payout was left: $(diff "$work/before" "$work/after")"
    fi
    [ "$(q "SELECT COUNT(*) AS n FROM plb_ListaPlac l WHERE NOT EXISTS (SELECT 1 FROM plb_Wyplata WHERE \
wyp_IdListyPlac = l.lp_Id)")" = 0 ] || fail "kill $k: an empty payroll list was left"
    [ -z "$(behind)" ] || fail "kill $k: a counter behind its table: $(behind)"
    run 0 "kill $k: the next payout" "$pavento" payout --db "$db" --contract 1 --month 2026-04
  done
  # a company without a user: a killed payout leaves no user either
  for ((k = 1; k <= 3; ++k)); do
    cp "$work/company.db" "$db"
    q "DELETE FROM host_Uzytkownik" >/dev/null
    kill_payout
    if ! cmp -s "$work/before" "$work/after"; then
      [ "$(q "SELECT COUNT(*) AS n FROM host_Uzytkownik")" = 1 ] && [ "$(q "SELECT COUNT(*) AS n FROM plb_Wyplata")" = 2 ] ||
        fail "kill $k without a user: a part of the payout was left: $(diff "$work/before" "$work/after")"
    fi
  done
  finish "killed payouts: all checks passed"
fi

if [ "$part" = calculator ]; then
  # a company without a user, and one with the month's list: the calculator
  # writes nothing to either
  cp "$db" "$work/before.db"
  run 0 "calculator without a user" "$pavento" payout --db "$db" --contract 1 --month 2026-02 --calculator
  has out "calculator 2026-02"
  cmp -s "$db" "$work/before.db" || fail "the calculator changed the database of a company without a user"
  [ "$(q "SELECT COUNT(*) AS n FROM host_Uzytkownik")" = 0 ] || fail "the calculator made a user"
  # nor does a payroll list refused (its pay date outside the month's window)
  run 2 "a list paid out of its window" "$pavento" list add --db "$db" --month 2026-05 --name X --number X \
      --pay-date 2027-01-01
  cmp -s "$db" "$work/before.db" || fail "a refused list changed the database of a company without a user"
  run 0 "payout" "$pavento" payout --db "$db" --contract 1 --month 2026-02
  cp "$db" "$work/before.db"
  for month in 2026-02 2026-03; do
    run 0 "calculator $month" "$pavento" payout --db "$db" --contract 1 --month $month --calculator
    cmp -s "$db" "$work/before.db" || fail "the calculator of $month changed the database"
  done
  # a failed payout (a month before the contract) leaves the file as it was
  run 1 "a month before the contract" "$pavento" payout --db "$db" --contract 1 --month 2024-06
  cmp -s "$db" "$work/before.db" || fail "a failed payout changed the database"
  finish "the calculator: all checks passed"
fi
