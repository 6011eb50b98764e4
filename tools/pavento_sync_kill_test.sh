#!/usr/bin/env bash
# pavento sync-service killed and started again: a head office and its
# branch, each its own database, exchange contractors through the cloud
# store while their task processes are SIGKILLed at set points of a round
# (the head office sending: "send"; the branch reading an item and
# confirming: "receive") or at random moments ("random"); at the end nothing is lost: equal contractors, every change
# sent and confirmed, no received rows, no items left in the store, no lock
# rows, no temporary files.
# usage: pavento_sync_kill_test.sh <pavento> send|receive|random
set -u
pavento=$1
part=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
cd "$work" || exit 1
export XDG_CONFIG_HOME=$work/config
ho=$work/centrala.db
br=$work/oddzial.db
store=$PAVENTO_HOME/cloudstore
# A query's rows (without the header); leaks are not looked for in these
# many short readers.
q() { ASAN_OPTIONS=detect_leaks=0 "$pavento" sql --db "$1" "$2" 2>"$work/err" | tail -n +2; }
# The lock rows of a database (its lock database beside it is no company
# database, so SQLite's own tool reads it).
locks() { sqlite3 "$1.locks" "SELECT COUNT(*) FROM bro_blokada"; }
# set_up FILE TEXT: each statement of the text (ending with ";" at a line's
# end) on its own
set_up() {
  local statement
  while IFS= read -r -d ';' statement; do
    [ -n "${statement//[[:space:]]/}" ] || continue
    "$pavento" sql --db "$1" "$statement" >/dev/null 2>&1 || fail "sql: $statement"
  done <<<"$2;"
}

# The installation's two store keys.
mkdir -p "$PAVENTO_HOME"
key() { for ((i = $1; i < $1 + 32; ++i)); do printf '%02x' "$i"; done; }
printf 'pavento-settings 1\nkey "SOFTWARE" "Nimbex" "Keys"\nvalue "ClientAccountStore" binary %s\nvalue "ExchangeDataStore" binary %s\n' \
  "$(key 16)" "$(key 64)" >"$PAVENTO_HOME/machine.settings"

# The branch starts as a copy of the head office's new database. The head
# office has 20 contractors of its own: its data task registers them.
run 0 "init" "$pavento" init --db "$ho"
set_up "$ho" "INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator');
  UPDATE host_Produkt SET hpd_ERP = 1;
  UPDATE sy_SyncParams SET syp_PdmType = 1, syp_Enabled = 1, syp_SendIntervalSec = 1, syp_ReceiveIntervalSec = 1"
cp "$ho" "$br"
values=""
for ((i = 1; i <= 20; ++i)); do values+="($i, N'K-$i', N'Kontrahent $i'),"; done
set_up "$ho" "INSERT INTO sl_Oddzialy VALUES (2, N'B2', N'Oddział 2', 102, 1);
  INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Nazwa) VALUES ${values%,}"
set_up "$br" "UPDATE sy_SyncParams SET syp_PdmType = 2"

[ "$part" = random ] && run 2 "an account id that is no number" "$pavento" sync-account --db "$br" --account 10x
run 0 "the branch's account" "$pavento" sync-account --db "$br" --account 102
has out "the Sync account id is 102"

# The four task processes, by name; a task started with a crash point dies
# there.
names=(hodata horead brdata brread)
declare -A pid db=([hodata]=$ho [horead]=$ho [brdata]=$br [brread]=$br) \
  task=([hodata]=data [horead]=read [brdata]=data [brread]=read)
start() {  # start <name> [crash point]
  PAVENTO_SYNC_CRASH_POINT=${2:-} "$pavento" sync-service --db "${db[$1]}" --task "${task[$1]}" >"$work/$1.out" 2>&1 &
  pid[$1]=$!
}
# ends <name> <expected exit> <what>: waits (at most 10 s) for the task to end.
ends() {
  local p=${pid[$1]} rc
  for ((i = 0; i < 100; ++i)); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$p" 2>/dev/null && { fail "$3: $1 still runs"; kill -KILL "$p"; }
  { wait "$p"; } 2>/dev/null
  rc=$?
  [ "$rc" = "$2" ] || fail "$3: $1 exit $rc, expected $2"
}
items() { find "$store" -name '*.item' -not -path '*/static/*' | wc -l; }

# The state of a database: changes not yet sent and confirmed, received
# rows, and its contractors.
state() {
  q "$1" "SELECT (SELECT COUNT(*) FROM sy_SyncObjectChangeStatus JOIN sy_SyncObjectChange ON syc_Id = sycs_ChangeId \
    WHERE NOT (sycs_SyncStatus = 1 AND ((syc_ChangeOwner = sycs_DivisionId AND sycs_ConfirmationStatus = 1) OR \
    (syc_ChangeOwner <> sycs_DivisionId AND sycs_ConfirmationStatus = 2)))) AS moving, \
    (SELECT COUNT(*) FROM sy_SyncReceived) AS received, \
    (SELECT group_concat(kh_Symbol || '=' || kh_Nazwa, ',') FROM (SELECT kh_Symbol, kh_Nazwa FROM kh__Kontrahent \
    ORDER BY kh_Id)) AS objects, (SELECT COUNT(*) FROM sy_SyncObjectChange) AS changes"
}
# settled <count> <what>: waits (at most 12 s) until both hold the count of
# contractors, nothing moves and the store is empty.
settled() {
  local h b want until=$((SECONDS + 12))
  want=$(for ((i = 1; i <= $1; ++i)); do printf 'K-%d=Kontrahent %d,' "$i" "$i"; done)
  want="0	0	${want%,}	$1"
  while [ "$SECONDS" -le "$until" ]; do
    h=$(state "$ho")
    b=$(state "$br")
    [ "$h" = "$want" ] && [ "$b" = "$want" ] && [ "$(items)" = 0 ] && return 0
    sleep 0.2
  done
  fail "$2: not settled: head office \"$h\", branch \"$b\", $(items) items in the store"
}
# The head office killed writing its first batch to the store.
if [ "$part" = send ]; then
  for name in horead brdata brread; do start "$name"; done
  start hodata append-written
  ends hodata 137 "the head office killed sending"
  [ "$(items)" = 0 ] || fail "a killed send left $(items) items in the store"
  [ "$(q "$ho" "SELECT COUNT(*) FROM sy_SyncObjectChangeStatus WHERE sycs_SyncStatus <> 0")" = 0 ] ||
    fail "a killed send marked changes sent"
  [ "$(locks "$ho")" != 0 ] || fail "the killed task left no lock rows"
  start hodata
fi

# The branch killed holding the first item it read, then writing its first
# confirmation.
if [ "$part" = receive ]; then
  start hodata
  start horead
  start brdata append-written
  start brread deliver
  ends brread 137 "the branch killed reading"
  [ "$(q "$br" "SELECT COUNT(*) FROM sy_SyncReceived")" = 0 ] || fail "a killed read kept received rows"
  [ "$(items)" = 20 ] || fail "the store holds $(items) items after the killed read, expected 20"
  start brread
  ends brdata 137 "the branch killed confirming"
  # The read task keeps the items one by one, so the killed round may have
  # applied only some: those stay, and the others wait as received rows once
  # the store is empty.
  for ((i = 0; i < 120; ++i)); do [ "$(items)" = 0 ] && break; sleep 0.1; done
  kept=$(q "$br" "SELECT COUNT(*) FROM kh__Kontrahent")
  waiting=$(q "$br" "SELECT COUNT(*) FROM sy_SyncReceived")
  [ "${kept:-0}" -ge 1 ] && [ "$((kept + waiting))" = 20 ] ||
    fail "the applies before the kill are not kept: $kept contractors, $waiting received rows"
  start brdata
fi

# Three times a task killed at a random moment and started again.
if [ "$part" = random ]; then
  # One whole round of the head office's data task registers its contractors.
  run 0 "one round" "$pavento" sync-service --db "$ho" --task data --once
  [ "$(q "$ho" "SELECT COUNT(*) FROM sy_SyncObjectChange")" = 20 ] || fail "one round did not register the contractors"
  for name in "${names[@]}"; do start "$name"; done
  for round in 1 2 3; do
    sleep "0.$((RANDOM % 8 + 2))"
    name=${names[RANDOM % 4]}
    kill -KILL "${pid[$name]}"
    { wait "${pid[$name]}"; } 2>/dev/null
    start "$name"
  done
fi
settled 20 "after the kills"
# A send killed after writing an item's temporary file left it in its
# channel folder: the next round's reader removed it.
temps=$(find "$store" -name '.*.tmp' | wc -l)
[ "$temps" = 0 ] || fail "$temps temporary files left in the store"
[ "$(find "$store" -path '*/dead/*' -type f | wc -l)" = 0 ] || fail "items were put aside as dead"

# Each task process holds its task's lock row before it is stopped (waits at
# most 10 s): a task started again last takes over the row of the one killed.
for name in "${names[@]}"; do
  for ((i = 0; i < 100; ++i)); do
    held=$(sqlite3 "${db[$name]}.locks" "SELECT COUNT(*) FROM bro_blokada WHERE blo_IdProcesu = ${pid[$name]}" 2>/dev/null)
    [ "${held:-0}" -ge 1 ] && break
    sleep 0.1
  done
  [ "$i" -lt 100 ] || fail "$name holds no lock row of its own"
done
for name in "${names[@]}"; do kill -TERM "${pid[$name]}"; done
for name in "${names[@]}"; do ends "$name" 0 "stopped by SIGTERM"; done
for file in "$ho" "$br"; do
  [ "$(locks "$file")" = 0 ] || fail "lock rows left in $file"
done
finish "pavento sync-service killed and started again: every check passed"
