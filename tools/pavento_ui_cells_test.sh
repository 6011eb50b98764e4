#!/usr/bin/env bash
# pavento ui: the cells of every list window the main window offers, on a
# company with payouts, contracts and bills: the basic payroll's windows
# (part vedor), the SMS and synchronisation ones (part nimbex) or all the
# others (part others). Each grid's first row is
# picked (so detail grids fill), then every shown cell is checked: no format
# or picture text in place of a value, amounts in the "1 234,50" form, and a
# few known values in the user's form.
# usage: pavento_ui_cells_test.sh <pavento> vedor|nimbex|others
set -u
pavento=$1
part=$2
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
cd "$work" || exit 1
command -v jq >/dev/null || { echo "jq is missing"; exit 1; }

# The part's payouts, contracts and bills, in this month (the list windows
# show this year's lists).
db=firma.db
month=$(date +%Y-%m)
run 0 "init" "$pavento" init --db firma.db
run 0 "company" "$pavento" company set --db firma.db --name "Łąka Sp. z o.o." --payroll-month "$month"
run 0 "employee" "$pavento" employee add --db firma.db --name "Jan Nowak" --born 1985-05-10
if [ "$part" = vedor ]; then
  run 0 "contract" "$pavento" basic-contract add --db firma.db --employee 1 --number UP/V/1 --from 2025-01-01 \
    --component 1=4806
  run 0 "list" "$pavento" basic-list add --db firma.db --month "$month"
  run 0 "civil-law contract" "$pavento" basic-civil-contract add --db firma.db --employee 1 --from "$month-01" \
    --to "$month-28" --amount 1234.50 --number UZ/V/1
  run 0 "bill" "$pavento" basic-bill add --db firma.db --contract 1 --date "$month-10" --number RV/1
  run 0 "the payout" sql "SELECT wyp_Netto FROM pl_Wyplata WHERE wyp_IdUmowy = 1"
elif [ "$part" = nimbex ]; then
  run 0 "a draft" "$pavento" sms send --db firma.db --to 600100200 --text "Przypomnienie o terminie" --draft
  run 0 "a template" "$pavento" sms template add --db firma.db --name "Przypomnienie" --text "Termin"
elif [ "$part" = others ]; then
  run 0 "contract" "$pavento" contract add --db firma.db --employee 1 --from 2025-01-01 --salary 7000
  run 0 "list" "$pavento" list add --db firma.db --month "$month" --name "Płace" --number "LP/1"
  run 0 "payout" "$pavento" payout --db firma.db --contract 1 --month "$month"
  run 0 "approval" "$pavento" list approve --db firma.db --list 1
  run 0 "civil-law contract" "$pavento" civil-contract add --db firma.db --employee 1 --kind mandate --from 2025-01-01
  run 0 "bill" "$pavento" bill add --db firma.db --contract 1 --date "$month-10" --amount 2500.00
fi
# amount_form 1234.5: "1 234,50"
amount_form() {
  local a
  a=$(LC_NUMERIC=C printf '%.2f' "$1")
  printf '%s,%s' "$(sed ':a;s/\([0-9]\)\([0-9]\{3\}\)\($\| \)/\1 \2\3/;ta' <<<"${a%.*}")" "${a#*.}"
}
[ "$part" = vedor ] && net=$(amount_form "$(sed -n 2p "$work/out")")
[ "$(amount_form 1234567.5)" = "1 234 567,50" ] || fail "amount_form: $(amount_form 1234567.5)"
months=(Styczeń Luty Marzec Kwiecień Maj Czerwiec Lipiec Sierpień Wrzesień Październik Listopad Grudzień)
month_name="${months[$((10#${month#*-} - 1))]} ${month%-*}"

start_ui firma.db
new_clerk

# The list windows: the services, and the implementation-data windows.
jq -r '.main.menu[] | select((.open | contains("#") | not) or (.open | endswith("#Show"))) | .open' "$work/body" |
  case $part in
    vedor) grep -E '^(Lomeo|Vedor)\.' ;;
    nimbex) grep -E '^Nimbex\.' ;;
    *) grep -vE '^(Lomeo|Vedor|Nimbex)\.' ;;
  esac >"$work/open"
[ -s "$work/open" ] || fail "the main window offers no list"

# cells WINDOW NAME: one line per shown cell of the window's grids (summary
# rows included): the name it was opened by, window title, grid control,
# column title, cell text.
cells() {
  jq -r --argjson w "$1" --arg n "$2" '.windows[] | select(.window == $w) | .title as $t | .. | objects
    | select(.kind == "grid" and has("rows")) | . as $g | $g.columns | to_entries[] | select(.value.hidden | not)
    | . as $c | $g.rows[] | [$n, $t, $g.ctl, $c.value.title, (.[$c.key] | if type == "object" then .text else . end)]
    | @tsv' "$work/body"
}

: >"$work/cells"
while read -r name; do
  event "{\"do\":\"open\",\"window\":0,\"name\":\"$name\"}"
  if [ "$status" = 409 ]; then
    # a message box the last window left as it closed
    answer_boxes
    event "{\"do\":\"open\",\"window\":0,\"name\":\"$name\"}"
  fi
  [ "$status" = 200 ] || { fail "opening $name: HTTP $status $(cat "$work/body")"; continue; }
  answer_boxes
  # The new window, whether modal, and its grids that have rows (not their summary rows).
  read -r key modal ctls < <(jq -r '(.windows | max_by(.window)) as $w | [$w.window, ($w.modal == true),
    ([$w | .. | objects | select(.kind == "grid" and .text != "" and (.rows | length) > 0) | .ctl] | unique | join(","))]
    | join(" ")' "$work/body")
  [ -n "$key" ] && [ "$key" != 0 ] || { fail "$name opened no window"; continue; }
  # Picking the first row of each grid fills the grids below it.
  for ctl in ${ctls//,/ }; do event "{\"do\":\"pick\",\"window\":$key,\"ctl\":$ctl,\"row\":0}"; done
  state
  cells "$key" "$name" >>"$work/cells"
  if [ "$modal" = true ]; then event "{\"do\":\"cancel\",\"window\":$key}"; else event "{\"do\":\"close\",\"window\":$key}"; fi
done <"$work/open"

# Columns of money by their titles.
money='Brutto|Netto|Kwota|Zaliczk|Składk|Przych|Koszty|Podstawa|obciążenie|otrzymuje|Wartość|Zdrowotne|Kwot|Suma|Razem'
# (or a whole amount with its currency, as a pay component's value shows)
whole='^-?[0-9][0-9]?[0-9]?( [0-9][0-9][0-9])* zł$'
amount='^-?[0-9][0-9]?[0-9]?( [0-9][0-9][0-9])*,[0-9][0-9]$'
bad=$(awk -F'\t' -v money="$money" -v amount="$amount" -v whole="$whole" '
  { text = $5 }
  text ~ /cx=|cy=|val=|%[A-Za-z]|\\n|\\t/ { print "a format or picture text: " $0; next }
  text ~ /^(brel_|sz)?[A-Z][a-z]+([A-Z][a-z]*)+$/ { print "a table name: " $0; next }
  $4 ~ money && text != "" && text !~ amount && text !~ whole { print "not an amount: " $0; next }
  $4 ~ /^Data/ && text != "" && text !~ /^[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]/ { print "not a date: " $0; next }
  # a column holding an amount holds only amounts
  text ~ amount { amounts[$1 FS $3 FS $4] = 1 }
  text != "" && text !~ amount { others[$1 FS $3 FS $4] = $0 }
  END { for (k in amounts) if (k in others) print "an amount column with other text: " others[k] }
' "$work/cells")
[ -z "$bad" ] || fail "cells not in the user's form:
$bad"

# known WINDOW COLUMN TEXT: some cell of the window's column shows the text.
known() {
  awk -F'\t' -v w="$1" -v c="$2" -v t="$3" '$1 == w && $4 == c && $5 == t { found = 1 } END { exit !found }' \
    "$work/cells" || fail "$1 shows no \"$3\" in \"$2\": $(awk -F'\t' -v w="$1" -v c="$2" '$1 == w && $4 == c { print $5 }' "$work/cells" | tr '\n' '|')"
}
if [ "$part" = vedor ]; then
  # The payout (4806 gross) and its list (main, not approved; short heads).
  known Lomeo.Wyplaty.1 "Brutto duże" "4 806,00"
  known Lomeo.Wyplaty.1 "Netto" "$net"
  known Lomeo.Wyplaty.1 "Główna" "główna"
  known Lomeo.Wyplaty.1 "Zatwierdzona" "niezatwierdzona"
  known Lomeo.Wyplaty.1 "K" "nieprzekazany"
  known Lomeo.Wyplaty.1 "Miesiąc" "$month_name"
  # An open-ended employment contract, the civil-law one (ending on a date) and its bill.
  known Lomeo.UmowyOPrace.1 "Rodzaj umowy" "nieokreślony"
  known Lomeo.UmowyCywilnoPrawne.1 "Kwota na umowie" "1 234,50"
  known Lomeo.UmowyCywilnoPrawne.1 "Rodzaj umowy" "określony"
  known Lomeo.RachunkiDoUmow.1 "Kwota na umowie" "1 234,50"
  known Lomeo.RachunkiDoUmow.1 "Data" "$month-10"
elif [ "$part" = nimbex ]; then
  known Nimbex.CoSMSDraftsSvc.1 "Flash" "nie"
  known Nimbex.CoSMSDraftsSvc.1 "Treść" "Przypomnienie o terminie"
  known Nimbex.CoSMSTemplatesSvc.1 "Polskie znaki" "nie"
elif [ "$part" = others ]; then
  # The extended payroll's approved payout and its bill.
  known Pavento.Wyplaty.1 "Brutto duże" "7 000,00"
  known Pavento.Wyplaty.1 "Z" "zatwierdzona"
  known Dazirizedaror.Rachunki.1 "Wartość" "2 500,00"
fi

http POST "/end?token=$token&clerk=$clerk"
kill -TERM "$ui_pid"
wait "$ui_pid" || fail "pavento ui ended with $?: $(cat "$work/ui.err")"
finish "pavento ui cells"
