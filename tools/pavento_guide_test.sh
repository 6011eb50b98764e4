#!/usr/bin/env bash
# The program as a new user meets it: the help (part "help"), the machine
# settings by command and the SMS gateway on a fresh settings folder (part
# "settings"), output folders made (part "folders") and failures that name
# their reason (part "failures").
# usage: pavento_guide_test.sh <pavento> help|settings|folders|failures
set -u
pavento=$1
part=${2:-}
case "$part" in help | settings | folders | failures) ;; *) echo "usage: $0 <pavento> help|settings|folders|failures" >&2; exit 1 ;; esac
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
cd "$work" || exit 1

if [ "$part" = help ]; then
  run 0 "--help" "$pavento" --help
  cp "$work/out" "$work/help"
  awk 'length($0) >= 100 { print "long: " $0; bad = 1 } END { exit bad }' "$work/help" || fail "a line of --help of 100 characters or more"
  for group in "Company and people" "The month's payroll" "Civil-law contracts and bills" "Bank and cash" \
               "Vedor's basic payroll" "SMS" "Synchronisation" "Tools"; do
    grep -qx "$group" "$work/help" || fail "--help has no group $group"
  done
  grep -q "Exit codes: 0 done; 1 the operation failed" "$work/help" || fail "--help does not state the exit codes"
  # One line per command: every command once, by its name.
  commands=$(awk '/^  [a-z]/ && $1 != "help" { print $1 }' "$work/help")
  [ "$(echo "$commands" | sort | uniq -d)" = "" ] || fail "a command listed twice"
  for c in init company employee contract payroll list payslips bill bank basic-list sms sms-gateway sync-service sql settings; do
    echo "$commands" | grep -qx -- "$c" || fail "--help does not list $c"
  done
  # Each command's help: its usage, a line for every option of it, an example; the same both ways.
  for c in $commands; do
    run 0 "help $c" "$pavento" help "$c"
    cp "$work/out" "$work/one"
    grep -q "^usage:     pavento $c" "$work/one" || fail "help $c gives no usage"
    grep -qx "example:" "$work/one" || fail "help $c gives no example"
    # An option's line stands after it from column 28, on its line or the next.
    awk -v c="$c" '/^options:/ { o = 1; next }
      o && /^$/ { if (pend) { print c ": " pl; bad = 1 } o = 0; pend = 0; next }
      o { if (substr($0, 1, 27) ~ /^ *$/ && substr($0, 28, 1) != " ") { pend = 0; next }
          if (pend) { print c ": " pl; bad = 1 }
          pend = substr($0, 28) ~ /^ *$/; pl = $0 }
      END { if (pend) { print c ": " pl; bad = 1 } exit bad }' "$work/one" || fail "help $c: an option without its line"
    run 0 "$c --help" "$pavento" "$c" --help
    cmp -s "$work/out" "$work/one" || fail "$c --help differs from help $c"
  done
  run 0 "bill add --help" "$pavento" bill add --help
  has out "pavento bill add --db FILE --contract ID --date YYYY-MM-DD --amount AMOUNT"
  grep -qE '^  --gross-up +--amount is what the contractor is to receive$' "$work/out" || fail "bill add --help: --gross-up"
  has out "  pavento bill add --db firma.db --contract 1"
  run 0 "--version" "$pavento" --version
  grep -qE '^pavento [0-9]+\.[0-9]+\.[0-9]+ \(company database schema version [0-9]+\)$' "$work/out" || fail "--version"

  # Bad input: the nearest name, exit 2.
  run 2 "a mistyped command" "$pavento" bil add
  has err 'unknown command "bil" (did you mean bill?)'
  run 2 "help of no command" "$pavento" help payrol
  has err "did you mean payroll?"
  run 2 "a mistyped option" "$pavento" payout --db x.db --contrakt 1 --month 2026-01
  has err 'unknown option "--contrakt" (did you mean --contract?)'
  run 2 "a mistyped action" "$pavento" list aprove --db x.db --list 1
  has err 'no such action "aprove" (did you mean approve?); the actions are add, show, approve, unapprove'
  run 2 "a mistyped action of settings" "$pavento" settings gte sms.address
  has err "did you mean get?"
  run 2 "a word far from every command" "$pavento" zzzzzzzzzz
  has err 'unknown command "zzzzzzzzzz"'; lacks err "did you mean"
fi

if [ "$part" = settings ]; then
  # A fresh settings folder: what pavento sms-gateway prints is run as it stands; no file is written here.
  [ ! -e "$PAVENTO_HOME" ] || fail "the settings folder is not fresh"
  run 0 "what the gateway needs" "$pavento" sms-gateway
  has out "pavento settings set sms.namespace"
  grep '^  .*pavento settings set ' "$work/out" | sed "s#pavento settings#\"\$pavento\" settings#" >"$work/setup"
  [ "$(wc -l <"$work/setup")" -ge 3 ] || fail "the gateway printed fewer than three settings"
  ( set -e; source "$work/setup" ) >"$work/setup.out" 2>&1 || fail "the printed settings failed: $(cat "$work/setup.out")"
  run 0 "list" "$pavento" settings list
  has out "$(printf 'sms.namespace\turn:pavento:sms')"
  has out "$(printf 'sms.signing-key\t(set)')"; has out "$(printf 'store.client-account\t(set)')"
  has out "$(printf 'sms.address\t(not set)')"
  # A secret is never printed, nor stored in the clear.
  secret=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
  run 0 "a secret from standard input" bash -c 'printf "%s\n" "$1" | "$0" settings set store.exchange-data' "$pavento" "$secret"
  run 0 "get a secret" "$pavento" settings get store.exchange-data
  out_is "set"
  run 0 "list again" "$pavento" settings list
  lacks out "0123456789abcdef"
  printf '%s' "$secret" >"$work/key.hex"
  run 0 "a secret from a file" "$pavento" settings set store.exchange-data --from-file "$work/key.hex"
  run 2 "a secret on the command line" "$pavento" settings set store.exchange-data "$secret"
  has err "never on the command line"
  run 2 "a key of the wrong size" bash -c 'printf "abc" | "$0" settings set sms.signing-key' "$pavento"
  has err "neither 32 bytes nor 64 hexadecimal digits"
  run 2 "an unknown setting" "$pavento" settings set sms.adress http://127.0.0.1:1/
  has err 'unknown setting "sms.adress" (did you mean sms.address?)'; has err "sms.namespace, sms.signing-key"
  run 2 "not an http address" "$pavento" settings set sms.address https://127.0.0.1:1/
  run 2 "a timeout of no number" "$pavento" settings set sms.timeout soon
  run 0 "a timeout" "$pavento" settings set sms.timeout 5000
  run 0 "get it" "$pavento" settings get sms.timeout
  out_is "5000"
  run 1 "get what is not set" "$pavento" settings get help.folder
  has err "help.folder is not set"
  run 2 "an unknown action" "$pavento" settings lst
  has err "did you mean list?"

  # The gateway and a company connected to it, on the settings the commands set.
  run 0 "init" "$pavento" init --db "$work/firma.db"
  start_gateway --dir "$work/gw"
  run 0 "connect" "$pavento" sms connect --db "$work/firma.db" --gateway "http://127.0.0.1:$gw_port/"
  has out "tariff"
  run 0 "the address recorded" "$pavento" settings get sms.address
  out_is "http://127.0.0.1:$gw_port/"
  run 0 "a message through it" "$pavento" sms send --db "$work/firma.db" --to 600100200 --text "Dzień dobry"
  has out "status 3"
  # The print folder is where printouts go.
  run 0 "the print folder" "$pavento" settings set print.folder "$work/druki"
  run 0 "employee" "$pavento" employee add --db "$work/firma.db" --name "Jan Nowak" --born 1985-05-10
  run 0 "contract" "$pavento" basic-contract add --db "$work/firma.db" --employee 1 --number UP/1 --from 2026-01-01
  run 0 "print" "$pavento" basic-contract print --db "$work/firma.db" --contract 1
  has out "print $work/druki/"
fi

# A company with an employee paid by transfer and his payout of March 2026.
month_company() {
  new_company
  run 0 "company" "$pavento" company set --db "$db" --name "Firma" --street "Rynek 1" --postcode 31-001 --town Kraków \
    --account "PL27 1140 2004 0000 3002 0135 5387" --payroll-month 2026-03
  run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10 \
    --account 61109010140000071219812874 --street "Polna 1" --postcode 00-001 --town Warszawa
  run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000 --transfer 100
  run 0 "payout" "$pavento" payout --db "$db" --contract 1 --month 2026-03
}

if [ "$part" = folders ]; then
  month_company
  run 0 "payslips into new folders" "$pavento" payslips --db "$db" --list 1 --out x/y
  [ -n "$(ls "$work/x/y"/*.html 2>/dev/null)" ] || fail "payslips --out x/y made no payslip there"
  run 0 "a bank run into new folders" "$pavento" bank run --db "$db" --mode transfers --payouts 1 --date 2026-03-31 \
    --out a/b/c
  [ -s "$work/a/b/c/przelewy.pli" ] || fail "bank run --out a/b/c made no transfer file there"
  run 0 "a list printed into a new folder" "$pavento" list print --db "$db" --list 1 --file p/q/lista.html
  [ -s "$work/p/q/lista.html" ] || fail "list print --file p/q/lista.html"
  # A command that fails leaves no folder it made.
  run 1 "a run that finds nothing" "$pavento" bank run --db "$db" --mode transfers --payouts 1 --date 2026-03-31 --out d/e
  [ ! -e "$work/d" ] || fail "a failed run left the folders it made"
  touch "$work/plain"
  run 2 "a file in the way" "$pavento" payslips --db "$db" --list 1 --out plain/z
  has err "cannot make the folder plain/z"
fi

if [ "$part" = failures ]; then
  month_company
  run 0 "a second employee without an account" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 1990-02-01
  run 0 "her Vedor contract" "$pavento" basic-contract add --db "$db" --employee 2 --number UP/2 --from 2025-01-01 \
    --component 1=5000
  run 0 "her Vedor payout" "$pavento" basic-payout add --db "$db" --contract 1 --month 2026-03
  run 0 "approve" "$pavento" list approve --db "$db" --list 1
  run 0 "lock the wages for import" "$pavento" list handover --db "$db" --list 1 --part wages --set lock
  sms_settings
  printf 'key "SOFTWARE" "Nimbex" "SigningKeys"\nvalue "%s" binary %s\n' \
    "$(printf 'urn:test:sms' | sha256sum | cut -d' ' -f1)" "$(key 48)" >>"$settings"
  start_gateway --dir "$work/gw"
  run 0 "connect" "$pavento" sms connect --db "$db" --gateway "http://127.0.0.1:$gw_port/"
  kill -TERM "$gw_pid"
  wait "$gw_pid"
  # Each failure: its exit code and a message naming the reason, never a placeholder or SQL.
  while IFS='|' read -r code reason args; do
    eval "words=($args)"
    run "$code" "${words[*]}" "$pavento" "${words[@]}"
    has err "$reason"
    lacks err "the data layer gave no message"; lacks err "Statement:"; lacks err "SELECT "
  done <<EOF
1|Wybrana lista płac jest zatwierdzona.|payroll generate --db "$db" --list 1
1|Lista płac jest zatwierdzona, nie można usunąć jej wypłat.|list delete --db "$db" --list 1
1|lista nie istnieje albo ma inny status|list handover --db "$db" --list 1 --part wages --set lock
1|Pracownik nie ma dokładnie jednego podstawowego rachunku bankowego.|basic-payout transfer --db "$db" --payout 1
1|the SMS message was not sent: |sms send --db "$db" --to 600100200 --text "Dzień dobry"
1|Błąd połączenia z usługą SMS|sms account --db "$db"
2|no payroll list 9|list approve --db "$db" --list 9
EOF
fi

finish "pavento as a new user meets it ($part): all checks passed"
