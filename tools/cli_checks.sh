# Checks of the pavento program, sourced by the *_test.sh scripts: a
# temporary work folder with PAVENTO_HOME in it, and the helpers below.
# Each command's output lands in $work/out and $work/err.
work=$(mktemp -d)
# Gateways a script started and did not stop are stopped when it ends.
gw_pids=()
stop_gateways() {
  local p
  for p in "${gw_pids[@]}"; do kill -TERM "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  return 0
}
trap 'stop_gateways; rm -rf "$work"' EXIT
export PAVENTO_HOME=$work/home
fails=0

fail() {
  echo "FAIL: $*"
  echo "--- stdout"; cat "$work/out"
  echo "--- stderr"; cat "$work/err"
  fails=$((fails + 1))
}
# run <expected exit code> <what> <command...>
run() {
  local want=$1 what=$2
  shift 2
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" = "$want" ] || fail "$what: exit $got, expected $want"
  # (the sanitizers' summary, in a checking build, after the message)
  if [ "$want" = 2 ] && [ "$(sed '/^-----/,$d' "$work/err" | wc -l)" != 1 ]; then fail "$what: not a one-line message"; fi
}
has() { grep -qF -- "$2" "$work/$1" || fail "$1 lacks: $2"; }
lacks() { ! grep -qF -- "$2" "$work/$1" || fail "$1 has: $2"; }
# out_is <text>: stdout is exactly the text (printf escapes allowed)
out_is() {
  local want
  want=$(printf "$1")
  [ "$(cat "$work/out")" = "$want" ] || fail "stdout is not: $1"
}
# money <column>: the value of a money column in a printed payout (stdout)
money() { awk -F'\t' -v c="$1" '$1 == c { print $2 }' "$work/out"; }
# is_money <column> <value>: the printed payout has that value in the column
is_money() {
  local got
  got=$(money "$1")
  [ "$got" = "$2" ] || fail "$1 is \"$got\", expected $2"
}
# finish <message>: exits 1 when a check failed, else prints the message.
finish() {
  if [ "$fails" != 0 ]; then
    echo "$fails check(s) failed"
    exit 1
  fi
  echo "$1"
}

# new_company: the modules and schema of the build the program finds beside
# itself, the work folder as the current one, and a new company database $db
new_company() {
  unset PAVENTO_SCHEMA_DIR PAVENTO_MODULE_DIR
  cd "$work" || exit 1
  db=$work/firma.db
  run 0 "init" "$pavento" init --db "$db"
}
# new_company_with_contract: new_company with employee 1 (Jan Nowak, born
# 1985-05-10) and contract 1, from 2025-01-01 at 6000.00 a month
new_company_with_contract() {
  new_company
  run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
  run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000
}
# helps COMMAND...: pavento help of each command, one after the other
helps() {
  local c
  for c in "$@"; do "$pavento" help "$c" || return; done
}
# sql TEXT [--param VALUE]...: pavento sql on the script's database ($db)
sql() { "$pavento" sql --db "$db" "$@"; }
# counts: the payroll rows a failed command must leave as they were
counts() {
  sql "SELECT (SELECT COUNT(*) FROM plb_Umowa) AS u, (SELECT COUNT(*) FROM plb_UmowaZestaw) AS z, \
       (SELECT COUNT(*) FROM plb_SkladnikDefinicja) AS d, (SELECT COUNT(*) FROM plb_ListaPlac) AS l, \
       (SELECT COUNT(*) FROM plb_Wyplata) AS w, (SELECT COUNT(*) FROM plb_WyplataSkladnik) AS s, \
       (SELECT COUNT(*) FROM host_Uzytkownik) AS h, (SELECT COUNT(*) FROM plb_Skladnik) AS k, \
       (SELECT group_concat(pvn_Tabela || '=' || pvn_NastepnyId) FROM pv_NastepnyId) AS n"
}
# component PAYOUT COMPONENT: the final value of a component on a payout,
# empty when it has no row
component() {
  sql "SELECT wyps_WartoscFin FROM plb_WyplataSkladnik WHERE wyps_IdWyplaty = $1 AND wyps_IdSkladnika = $2" |
    tail -n +2
}
# start_gateway ARGS...: pavento sms-gateway with the arguments in the
# background, its output in $work/gw.out and gw.err; its process in $gw_pid
# and its port in $gw_port (empty, with a failure, when it printed none)
start_gateway() {
  "$pavento" sms-gateway "$@" >"$work/gw.out" 2>"$work/gw.err" &
  gw_pid=$!
  gw_pids+=("$gw_pid")
  gw_port=""
  for _ in $(seq 50); do
    gw_port=$(sed -n 's|^sms-gateway http://127.0.0.1:\([0-9]*\)/$|\1|p' "$work/gw.out")
    [ -n "$gw_port" ] && break
    sleep 0.1
  done
  [ -n "$gw_port" ] || fail "the gateway printed no address: $(cat "$work/gw.out" "$work/gw.err")"
}

# sms_settings: the machine settings the SMS commands need ($settings): the
# installation's store keys and the SMS namespace urn:test:sms (its signing
# mask is left to the caller); key N prints 32 bytes from N in hexadecimal
key() { for ((i = $1; i < $1 + 32; ++i)); do printf '%02x' "$i"; done; }
sms_settings() {
  mkdir -p "$PAVENTO_HOME"
  settings=$PAVENTO_HOME/machine.settings
  [ -s "$settings" ] || printf 'pavento-settings 1\n' >"$settings"
  printf 'key "SOFTWARE" "Nimbex" "Keys"\nvalue "ClientAccountStore" binary %s\nvalue "ExchangeDataStore" binary %s\n' \
    "$(key 16)" "$(key 64)" >>"$settings"
  printf 'key "SOFTWARE" "Nimbex" "SMS"\nvalue "Namespace" string "urn:test:sms"\n' >>"$settings"
}
# pli_fields <line>: the fields of an Elixir-O order, one a line, the quotes
# of the texts taken off (the bytes as they are, CP852)
pli_fields() {
  LC_ALL=C awk 'NR == 1 {
    sub(/\r$/, ""); f = ""; q = 0
    for (i = 1; i <= length($0); i++) {
      c = substr($0, i, 1)
      if (c == "\"") q = !q
      else if (c == "," && !q) { print f; f = "" }
      else f = f c
    }
    print f
  }' <<<"$1"
}
# polish <amount>: 3510.92 as the printouts write it, "3 510,92"
polish() { printf '%.2f' "$1" | sed -e 's/\./,/' -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\([ ,]\)/\1 \2\3/' -e 'ta'; }
# grosze <amount>: 4300.00 as 430000
grosze() { printf '%.2f' "$1" | tr -d '.' | sed 's/^0*\([0-9]\)/\1/'; }

# start_ui DB: pavento ui on the database in the background (its output in
# $work/ui.out and ui.err, its process in $ui_pid); the address it prints in
# $address, its port in $port and its token in $token; ends the script with a
# failure when it prints none.
start_ui() {
  "$pavento" ui --db "$1" --port 0 >"$work/ui.out" 2>"$work/ui.err" &
  ui_pid=$!
  gw_pids+=("$ui_pid")
  address=""
  for _ in $(seq 100); do
    address=$(sed -n 's|^pavento ui: .* at \(http://127.0.0.1:[0-9]*/?token=[0-9a-f]*\)$|\1|p' "$work/ui.out")
    [ -n "$address" ] && break
    sleep 0.1
  done
  [ -n "$address" ] || { fail "no address printed: $(cat "$work/ui.out" "$work/ui.err")"; finish "pavento ui"; }
  port=${address#http://127.0.0.1:}
  port=${port%%/*}
  token=${address##*token=}
}

# http METHOD TARGET [BODY [HOST [ORIGIN]]]: a request to pavento ui's port;
# the answer's status in $status, its body in $work/body.
http() {
  local method=$1 target=$2 body=${3:-} host=${4:-127.0.0.1:$port} origin=${5:-}
  exec 3<>"/dev/tcp/127.0.0.1/$port" || { status=none; return; }
  {
    printf '%s %s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\nContent-Length: %d\r\n' "$method" "$target" "$host" "${#body}"
    [ -n "$origin" ] && printf 'Origin: %s\r\n' "$origin"
    printf '\r\n%s' "$body"
  } >&3
  timeout 20 cat <&3 >"$work/answer"
  exec 3<&-
  status=$(head -1 "$work/answer" | cut -d' ' -f2)
  sed '1,/^\r$/d' "$work/answer" >"$work/body"
}

# new_clerk: a clerk (a browser tab) of pavento ui in $clerk, once its main
# window is there (its state in $work/body); state and event send to it.
state() { http GET "/state?token=$token&clerk=$clerk"; }
event() { http POST "/event?token=$token&clerk=$clerk" "$1"; }
new_clerk() {
  http POST "/clerk?token=$token"
  [ "$status" = 200 ] || fail "a clerk: HTTP $status: $(cat "$work/body")"
  clerk=$(sed -n 's/.*"clerk":\([0-9]*\).*/\1/p' "$work/body")
  for _ in $(seq 100); do
    state
    grep -q '"company"' "$work/body" && break
    sleep 0.1
  done
}

# answer_boxes: the clerk's state in $work/body, read after any message box
# it shows (up to three) is answered with its default button.
answer_boxes() {
  local answer
  for _ in 1 2 3; do
    state
    answer=$(grep -o '"messageBox":{[^}]*"default":[0-9]*' "$work/body" | sed 's/.*"default"://')
    [ -z "$answer" ] && break
    event "{\"do\":\"answer\",\"answer\":$answer}"
  done
}
