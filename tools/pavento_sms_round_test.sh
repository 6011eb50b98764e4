#!/usr/bin/env bash
# pavento sms round and pavento sms status against the SMS gateway stand-in:
# the unattended rounds, checks of chosen messages, refused input, a round
# killed at each of its crash points and then run again (every message
# delivered once, no lock row left), and two rounds in two processes against
# a slow gateway. PART is "rounds" (the first and third), "status" (the
# second) or "kill" (the last two).
# usage: pavento_sms_round_test.sh <pavento> PART
set -u
pavento=$1
part=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

sms_settings
printf 'key "SOFTWARE" "Nimbex" "SigningKeys"\nvalue "%s" binary %s\n' \
  "$(printf 'urn:test:sms' | sha256sum | cut -d' ' -f1)" "$(key 48)" >>"$settings"

if [ "$part" = rounds ]; then
  run 1 "no account" "$pavento" sms round send --db "$db"
  has err "Brak podłączonego Konta"
  run 2 "no round" "$pavento" sms round --db "$db"
  run 2 "unknown round" "$pavento" sms round resend --db "$db"
  run 2 "no database" "$pavento" sms round send
fi

echo '<Account balance="100000"><Tariff name="STANDARD"/></Account>' >"$work/account.xml"
start_gateway --dir "$work/gw" --account "$work/account.xml"
run 0 "connect" "$pavento" sms connect --db "$db" --gateway "http://127.0.0.1:$gw_port/"

next_id=1
# outbox N: N waiting messages; their ids in $ids
outbox() {
  local rows=""
  ids=""
  for ((k = 0; k < $1; ++k)); do
    rows="$rows${rows:+, }($next_id, 2, 'Tekst $next_id', '6001$(printf '%05d' $next_id)', 1, '2026-01-01 10:00:00', 8, 1)"
    ids="$ids $next_id"
    next_id=$((next_id + 1))
  done
  sql "INSERT INTO sms_Messages (smsm_Id, smsm_CurrentStatus, smsm_Content, smsm_ClientPhoneNo, smsm_CreatorId, \
       smsm_Created, smsm_Characters, smsm_Parts) VALUES $rows" >/dev/null || fail "cannot add the messages$ids"
}
locks() { sqlite3 "$db.locks" "SELECT COUNT(*) FROM bro_blokada"; }
# delivered_once: every UID of the gateway's state was accepted once
delivered_once() {
  local n twice
  n=$(grep -o '<Message [^>]*' "$work/gw/state.xml" | wc -l)
  [ "$n" = "$1" ] || fail "the gateway holds $n messages, not $1"
  twice=$(grep -o '<Message [^>]*' "$work/gw/state.xml" | grep -v 'attempts="1"' | head -n 1)
  [ -z "$twice" ] || fail "a message was accepted more than once: $twice"
}

if [ "$part" = rounds ]; then
outbox 3
run 0 "send round" "$pavento" sms round send --db "$db"
for id in $ids; do has out "$(printf '%s\t3\tWysłana' "$id")"; done
[ "$(wc -l <"$work/out")" = 3 ] || fail "the round printed $(wc -l <"$work/out") rows"
run 0 "nothing to send" "$pavento" sms round send --db "$db"
out_is ""
run 0 "status round too early" "$pavento" sms round status --db "$db"
out_is ""
finish "pavento sms round: every check passed"
exit 0
fi

# Chosen checks: one through the message, several through the manager.
if [ "$part" = status ]; then
outbox 3
run 0 "send round" "$pavento" sms round send --db "$db"
run 2 "bad id" "$pavento" sms status --db "$db" 1 x2
has err "is not a whole number"
run 2 "no such message" "$pavento" sms status --db "$db" 1 999
has err "there is no SMS message 999"
run 2 "no id" "$pavento" sms status --db "$db"
# Sent a moment ago: too recent to check, which is not "not sent".
run 0 "status too recent" "$pavento" sms status --db "$db" 1 2
has out "Wiadomość 1 wysłano lub sprawdzono mniej niż 5 minut temu; jej status można sprawdzić od "
has out "Wiadomość 2 wysłano lub sprawdzono mniej niż 5 minut temu"
has out "Uaktualniono 0 z 2 wiadomości."
lacks out "Odświeżanie statusu jest dostępne tylko dla wiadomości wysłanych."
run 0 "one too recent" "$pavento" sms status --db "$db" 3
has out "Wiadomość 3 wysłano lub sprawdzono mniej niż 5 minut temu"
sql "UPDATE sms_Messages SET smsm_Sent = '2020-01-01 10:00:00'" >/dev/null
run 0 "status of one" "$pavento" sms status --db "$db" 1
has out "$(printf '1\t')"
[ "$(sql "SELECT smsm_CheckStatusCount FROM sms_Messages WHERE smsm_Id = 1" | tail -n 1)" = 1 ] ||
  fail "the message was not checked"
run 0 "status of several" "$pavento" sms status --db "$db" 1 2 3
has out "Uaktualniono 2 z 3 wiadomości."
has out "Wiadomość 1 wysłano lub sprawdzono mniej niż 5 minut temu"
lacks out "Wiadomość 2 wysłano"
lacks out "Odświeżanie statusu jest dostępne tylko dla wiadomości wysłanych."
[ "$(sql "SELECT COUNT(*) FROM sms_Messages WHERE smsm_CheckStatusCount = 1" | tail -n 1)" = 3 ] ||
  fail "the chosen messages were not checked once each"

finish "pavento sms status: every check passed"
exit 0
fi

[ "$part" = kill ] || { echo "unknown part $part"; exit 1; }

# A package size of 2; each crash point kills the round, a fresh one finishes it.
sql "UPDATE sms_Params SET sms_PackageSize = 2" >/dev/null
sent=0
for point in saved answered applied; do
  outbox 5
  PAVENTO_SMS_CRASH_POINT=$point "$pavento" sms round send --db "$db" >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" = 137 ] || fail "the round with the crash point $point ended with $rc, not killed"
  run 0 "the round after $point" "$pavento" sms round send --db "$db"
  sent=$((sent + 5))
  [ "$(sql "SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 3" | tail -n 1)" = "$sent" ] ||
    fail "after $point not every message is sent: $(sql "SELECT smsm_Id, smsm_CurrentStatus FROM sms_Messages")"
  delivered_once "$sent"
  [ "$(locks)" = 0 ] || fail "lock rows left after $point: $(locks)"
done

# Two rounds in two processes against a slow gateway.
kill -TERM "$gw_pid"
wait "$gw_pid"
start_gateway --dir "$work/gw" --port "$gw_port" --latency 300
outbox 10
"$pavento" sms round send --db "$db" >"$work/a.out" 2>"$work/a.err" &
first=$!
"$pavento" sms round send --db "$db" >"$work/b.out" 2>"$work/b.err" &
second=$!
wait "$first"
ra=$?
wait "$second"
rb=$?
[ "$ra$rb" = 01 ] || [ "$ra$rb" = 10 ] || fail "two rounds ended with $ra and $rb, not one refused: $(cat "$work/a.err" "$work/b.err")"
grep -q "jest już wykonywane" "$work/a.err" "$work/b.err" || fail "the refused round did not say why"
sent=$((sent + 10))
[ "$(sql "SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 3" | tail -n 1)" = "$sent" ] ||
  fail "not every message was sent by the two rounds"
delivered_once "$sent"
[ "$(locks)" = 0 ] || fail "lock rows left after two rounds"
finish "pavento sms round killed and run twice at once: every check passed"
