#!/usr/bin/env bash
# pavento ui: the company's windows served on 127.0.0.1; refused requests;
# every list service and parameter-menu entry the program registers opens
# its window through the server, its title read from the window tree.
# usage: pavento_ui_test.sh <pavento> safety|lists|parameters|dictionaries
# (the list windows, the parameter objects, the host's dictionary windows)
set -u
pavento=$1
part=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
cd "$work" || exit 1

if [ "$part" = safety ]; then
  run 2 "no database" "$pavento" ui --port 0
  has err "missing --db"
  run 2 "bad port" "$pavento" ui --db "$work/none.db" --port 70000
  run 2 "no such database" "$pavento" ui --db "$work/none.db"
fi

run 0 "init" "$pavento" init --db firma.db
run 0 "company" "$pavento" company set --db firma.db --name "Łąka Sp. z o.o." --payroll-month 2026-01

start_ui firma.db

expect() { [ "$status" = "$1" ] || fail "$2: HTTP $status, expected $1: $(cat "$work/body")"; }

if [ "$part" = safety ]; then
http GET "/"
expect 403 "no token"
http GET "/state?token=0$token"
expect 403 "a wrong token"
http GET "/?token=$token" "" "example.com:$port"
expect 403 "another host"
http GET "/?token=$token" "" "" "http://example.com"
expect 403 "another origin"
http GET "/?token=$token"
expect 200 "the page"
grep -q "/assets/page.js?token=$token" "$work/body" || fail "the page names no script"
http GET "/assets/page.js?token=$token"
expect 200 "the script"
grep -q "DOM CONTRACT" "$work/body" || fail "the script has no contract"
http GET "/help/..%2ffirma.db?token=$token"
expect 404 "a path out of the help folder"
fi

new_clerk
grep -qF '"company":"Łąka Sp. z o.o.","period":"Styczeń 2026"' "$work/body" || fail "the main window: $(cat "$work/body")"
grep -o '"open":"[^"]*","text":"[^"]*"' "$work/body" | sed 's/"open":"\([^"]*\)","text":"\([^"]*\)"/\1\t\2/' >"$work/entries"

# The windows the main window must offer (the registered classes of each kind).
for want in Pavento.Wyplaty.1 Pavento.SzablonyLP.1 Pavento.ZestawyPlacowe.1 Pavento.SkladnikiPlacowe.1 \
  Dazirizedaror.KartyKosztowWynagrodzen.1 Dazirizedaror.Rachunki.1 Lomeo.Wyplaty.1 Lomeo.UmowyOPrace.1 \
  Lomeo.UmowyCywilnoPrawne.1 Lomeo.RachunkiDoUmow.1 Nimbex.CoSMSOutboxSvc.1 Nimbex.CoSMSTemplatesSvc.1 \
  Nimbex.CoSMSDraftsSvc.1 Nimbex.CoSMSSentSvc.1 Nimbex.CoReceivedSvc.1 'Vedor.ParametrySkladkiZus.1#1' \
  'Vedor.ParametryPodatekDochodowy.1#1' 'Vedor.ParametryUmowyOPrace.1#1' 'Vedor.ParametryUmowyCP.1#1' \
  'Pavento.Parametry.1#1' 'Nimbex.SMSParams.1#1'; do
  grep -qF "$want	" "$work/entries" || fail "the main window does not offer $want"
done

# The host's stand-ins of these parameter windows show nothing (their window
# is the host product's): opening them is answered and leaves no window.
windowless=" Pavento.HostParametryUmowCP.1#1 Pavento.HostParametryUmowOPrace.1#1 "
case $part in
  lists) grep -v '#' "$work/entries" >"$work/open" ;;
  parameters) grep '#' "$work/entries" | grep -v '^{' >"$work/open" ;;
  dictionaries) grep '^{' "$work/entries" >"$work/open" ;;
  *) : >"$work/open" ;;
esac

# Each entry opens its window (after any message box it shows first, answered
# with its default); the window's title is read from the tree, then it is closed.
opened=0
while IFS=$'\t' read -r name text; do
  event "{\"do\":\"open\",\"window\":0,\"name\":\"$name\"}"
  expect 200 "opening $name"
  answer_boxes
  window=$(grep -o '"window":[0-9]*,"modal":[a-z]*,"kind":"[a-z]*","title":"[^"]*"' "$work/body" | tail -1)
  key=$(sed -n 's/^"window":\([0-9]*\),.*/\1/p' <<<"$window")
  title=$(sed -n 's/.*"title":"\([^"]*\)"$/\1/p' <<<"$window")
  if [[ $windowless == *" $name "* ]]; then
    [ -z "$key" ] || fail "$name opened window $key"
    continue
  fi
  if [ -z "$key" ] || [ -z "$title" ]; then
    fail "$name ($text) opened no window with a title: $(grep -o '"messages":\[[^]]*\]' "$work/body")"
    continue
  fi
  opened=$((opened + 1))
  echo "$name	$title"
  if grep -q '"modal":true' <<<"$window"; then event "{\"do\":\"cancel\",\"window\":$key}"; else event "{\"do\":\"close\",\"window\":$key}"; fi
  expect 200 "closing $name"
  answer_boxes
  grep -q "\"window\":$key," "$work/body" && fail "$name: its window $key stays open"
done <"$work/open"
[ "$part" = safety ] || [ "$opened" -gt 0 ] || fail "no window opened"

if [ "$part" = parameters ]; then
  # The payout-calculation parameters (a register column the host gives no id): row 1 is edited.
  event '{"do":"open","window":0,"name":"Pavento.ParametryNaliczaniaWyplat.1#1"}'
  expect 200 "the payout-calculation parameters"
  state
  key=$(grep -o '"window":[0-9]*,"modal":true,"kind":"dialog","title":"Parametry naliczania wynagrodzeń"' "$work/body" | sed 's/"window":\([0-9]*\),.*/\1/')
  if [ -z "$key" ]; then
    fail "the payout-calculation parameters are not open: $(cat "$work/body")"
  else
    event "{\"do\":\"choose\",\"window\":$key,\"ctl\":2003,\"index\":1}"
    expect 200 "choosing the method"
    event "{\"do\":\"press\",\"window\":$key,\"ctl\":1}"
    expect 200 "OK"
    [ "$(sqlite3 "$work/firma.db" "SELECT gp_Id, gp_SpNalPodstWynUrl FROM plb_ParametrWyplaty")" = "1|1" ] ||
      fail "the method is not stored in row 1: $(sqlite3 "$work/firma.db" "SELECT * FROM plb_ParametrWyplaty")"
  fi
fi

# A gone window: 404, nothing changes.
event '{"do":"press","window":999,"ctl":1}'
expect 404 "a gone window"

if [ "$part" = safety ]; then
  # The payouts window as its tree gives it: toolbar, title links, the grid's columns.
  event '{"do":"open","window":0,"name":"Pavento.Wyplaty.1"}'
  expect 200 "the payouts window"
  state
  for want in '"title":"Wypłaty"' '"kind":"toolbar"' '{"cmd":13328,"text":"Popraw"' '"kind":"link","text":"Popraw wypłatę"' \
    '"kind":"grid","text":"Wypłaty"' '{"title":"Pracownik","width":150' '"text":"Zatwi\u0026erdź listę płac","cmd":16697'; do
    grep -qF "$want" "$work/body" || fail "the payouts window lacks $want"
  done
  # Two tabs are two clerks: the parameters one edits are locked for the other.
  locks() { sqlite3 "$work/firma.db.locks" "SELECT COUNT(*) FROM bro_blokada" 2>/dev/null || echo 0; }
  event '{"do":"open","window":0,"name":"Pavento.Parametry.1#1"}'
  expect 200 "the parameters"
  state
  grep -qF '"modal":true,"kind":"dialog","title":"Parametry Pavento"' "$work/body" || fail "the parameters are not open"
  [ "$(locks)" = 1 ] || fail "the open parameters hold no lock: $(locks)"
  first=$clerk
  new_clerk
  event '{"do":"open","window":0,"name":"Pavento.Parametry.1#1"}'
  state
  grep -qF '"text":"Obiekt jest zablokowany przez użytkownika' "$work/body" || fail "the other clerk is not told of the lock"
  grep -qF '"title":"Parametry Pavento"' "$work/body" && fail "the other clerk edits the locked parameters"
  event '{"do":"answer","answer":1}'
  # The first tab goes away mid-edit: its window is cancelled, its lock gone.
  http POST "/end?token=$token&clerk=$first"
  expect 200 "the first clerk's end"
  [ "$(locks)" = 0 ] || fail "a lock row stays after the tab went away"
  http GET "/state?token=$token&clerk=$first"
  expect 404 "the state of an ended clerk"
fi

# The clerk's end leaves no edit lock of its windows.
http POST "/end?token=$token&clerk=$clerk"
expect 200 "the clerk's end"
kill -TERM "$ui_pid"
wait "$ui_pid" || fail "pavento ui ended with $?: $(cat "$work/ui.err")"
finish "pavento ui"
