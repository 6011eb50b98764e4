#!/usr/bin/env bash
# pavento sms connect, send and account against the SMS gateway stand-in:
# a company signed in at the gateway sends a message and shows its account;
# refused input and an unreachable gateway write nothing.
# usage: pavento_sms_connect_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

# The installation's store key and the SMS namespace; its signing mask comes later.
sms_settings
state() {
  sql "SELECT (SELECT COUNT(*) FROM sms_Messages) AS m, (SELECT COUNT(*) FROM sms_TariffHist) AS t, \
       (SELECT COUNT(*) FROM ca_ClientAccountParams) AS c, (SELECT COUNT(*) FROM host_Uzytkownik) AS u" | tail -n 1
}

run 1 "no signing mask" "$pavento" sms connect --db "$db" --gateway http://127.0.0.1:9/
has err "signing mask of the SMS namespace urn:test:sms is not configured"
printf 'key "SOFTWARE" "Nimbex" "SigningKeys"\nvalue "%s" binary %s\n' \
  "$(printf 'urn:test:sms' | sha256sum | cut -d' ' -f1)" "$(key 48)" >>"$settings"
before=$(state)

run 2 "no gateway" "$pavento" sms connect --db "$db"
has err "no --gateway given"
run 2 "not http" "$pavento" sms connect --db "$db" --gateway https://127.0.0.1:9/
has err "is not an http:// address"
run 2 "no database" "$pavento" sms connect --db "$work/none.db" --gateway http://127.0.0.1:9/
run 1 "nobody listening" "$pavento" sms connect --db "$db" --gateway http://127.0.0.1:9/
has err "the SMS gateway cannot be reached"
[ "$(state)" = "$before" ] || fail "a refused connection wrote something"
grep -q '"Address"' "$settings" && fail "a refused connection recorded the address"

echo '<Account balance="7"><Tariff name="PRO" diacritics="-1"/></Account>' >"$work/account.xml"
start_gateway --dir "$work/gw" --account "$work/account.xml"
url="http://127.0.0.1:$gw_port/"

run 0 "connect" "$pavento" sms connect --db "$db" --gateway "$url"
out_is "tariff 2 PRO"
grep -qF "\"Address\" string \"$url\"" "$settings" || fail "the address is not recorded"
[ "$(sql "SELECT sms_CurrentBalance FROM sms_Params" | tail -n 1)" = 7 ] || fail "the account is not stored"

run 0 "send" "$pavento" sms send --db "$db" --to "+48 600 100 200" --text "Zażółć" --diacritics
out_is "sms 1\nstatus 3 Wysłana"
got=$(sql "SELECT smsm_Content, smsm_Diacritics, smsm_Resend, length(smsm_Guid) FROM sms_Messages" | tail -n 1)
[ "$got" = "$(printf 'Zażółć\t1\t1\t36')" ] || fail "the sent row: $got"
grep -q 'SendSingleMessage http=200' "$work/gw/calls.log" || fail "the gateway saw no send"

run 0 "account" "$pavento" sms account --db "$db"
has out "$(printf 'Taryfa:\tPRO')"
has out "$(printf 'Stan pakietu SMS:\t6')"
has out "$(printf 'Nazwa nadawcy:\t(niedostępne)')"

# The balance used up: the service's 1004 answer stores its balance, 0.
sql "INSERT INTO sms_Messages (smsm_Id, smsm_CurrentStatus, smsm_Content, smsm_ClientPhoneNo, smsm_CreatorId, \
     smsm_Created, smsm_Characters, smsm_Parts) VALUES (101, 2, 'a', '600100201', 1, '2026-01-01 10:00:00', 1, 1), \
     (102, 2, 'b', '600100202', 1, '2026-01-01 10:00:00', 1, 1), (103, 2, 'c', '600100203', 1, '2026-01-01 10:00:00', 1, 1), \
     (104, 2, 'd', '600100204', 1, '2026-01-01 10:00:00', 1, 1), (105, 2, 'e', '600100205', 1, '2026-01-01 10:00:00', 1, 1), \
     (106, 2, 'f', '600100206', 1, '2026-01-01 10:00:00', 1, 1)" >/dev/null
run 0 "the rest of the balance" "$pavento" sms round send --db "$db"
[ "$(sql "SELECT sms_CurrentBalance FROM sms_Params" | tail -n 1)" = 0 ] || fail "the balance after the sends"
sql "UPDATE sms_Params SET sms_CurrentBalance = 6" >/dev/null
run 1 "send on a used-up account" "$pavento" sms send --db "$db" --to 600100200 --text "Za dużo"
has err "the SMS message was not sent"
[ "$(sql "SELECT sms_CurrentBalance FROM sms_Params" | tail -n 1)" = 0 ] || fail "1004 did not store the balance"
run 0 "account used up" "$pavento" sms account --db "$db"
has out "$(printf 'Stan pakietu SMS:\t(wyczerpany)')"

# The gateway gone: the message waits with the reason, its UID kept.
kill -TERM "$gw_pid"
wait "$gw_pid"
run 1 "send without the gateway" "$pavento" sms send --db "$db" --to 600100200 --text "Druga"
id=$(sed -n 's/^sms //p' "$work/out")
has out "status 2 Oczekuje na wysyłkę"
has err "the SMS message was not sent"
got=$(sql "SELECT smsm_CurrentStatus, smsm_Resend, length(smsm_Guid), smsm_LastError IS NOT NULL FROM sms_Messages \
  WHERE smsm_Id = $id" | tail -n 1)
[ "$got" = "$(printf '2\t1\t36\t1')" ] || fail "the waiting row: $got"
# The reason is the connection's, in the row and the status.
reason="Błąd połączenia z usługą SMS (connect): Connection refused."
has err "$reason"
lacks err "Wystąpił nieoczekiwany błąd"
[ "$(sql "SELECT smsm_LastError FROM sms_Messages WHERE smsm_Id = $id" | tail -n 1)" = "$reason" ] ||
  fail "the stored reason: $(sql "SELECT smsm_LastError FROM sms_Messages WHERE smsm_Id = $id" | tail -n 1)"
run 0 "its status" "$pavento" sms status --db "$db" "$id"
has out "$reason"
run 1 "account without the gateway" "$pavento" sms account --db "$db"
has err "Connection refused"
finish "pavento sms connect, send and account: every check passed"
