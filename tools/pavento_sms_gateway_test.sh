#!/usr/bin/env bash
# pavento sms-gateway: the SMS service's stand-in on 127.0.0.1, answering
# until SIGTERM; refused arguments and a port in use.
# usage: pavento_sms_gateway_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
cd "$work" || exit 1

run 2 "no folder" "$pavento" sms-gateway --port 0
has err "--dir DIR is required"
run 2 "bad port" "$pavento" sms-gateway --dir "$work/gw" --port 70000
has err "--port takes a number"
run 2 "port not a number" "$pavento" sms-gateway --dir "$work/gw" --port abc
echo '<Account balance="x"/>' >"$work/bad.xml"
run 2 "bad account" "$pavento" sms-gateway --dir "$work/gw" --account "$work/bad.xml"
touch "$work/file"
run 1 "a file for the folder" "$pavento" sms-gateway --dir "$work/file/gw"

echo '<Account balance="7"><Tariff name="PRO"/></Account>' >"$work/account.xml"
start_gateway --dir "$work/gw" --account "$work/account.xml"
pid=$gw_pid
port=$gw_port

# An unsigned request is answered with a refusal.
if [ -n "$port" ]; then
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'POST /AccountInfo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n' >&3
  timeout 5 cat <&3 >"$work/out"
  exec 3<&-
  has out "HTTP/1.1 401"
  has out "<Fault>"
  run 1 "the port in use" "$pavento" sms-gateway --dir "$work/gw2" --port "$port"
  has err "127.0.0.1:$port"
fi
grep -q 'balance="7"' "$work/gw/state.xml" || fail "the account is not kept in the folder"
grep -q 'AccountInfo http=401' "$work/gw/calls.log" || fail "the call is not logged"

start=$(date +%s)
kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" = 0 ] || fail "exit $rc after SIGTERM"
[ $(( $(date +%s) - start )) -le 5 ] || fail "the gateway took more than 5 seconds to stop"
grep -q "sms-gateway stopped" "$work/gw.out" || fail "no stop message"
finish "pavento sms-gateway: every check passed"
