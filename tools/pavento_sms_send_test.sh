#!/usr/bin/env bash
# pavento sms send: refused input writes nothing, a draft is kept, and
# without a connected customer account nothing is sent or written;
# pavento sms account names what the installation lacks.
# usage: pavento_sms_send_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
sql "INSERT INTO sl_KategorieSMS VALUES (3, N'Przypomnienia', 1)" >/dev/null
sql "INSERT INTO sl_KategorieSMS VALUES (4, N'Stara', 0)" >/dev/null
rows() { sql "SELECT (SELECT COUNT(*) FROM sms_Messages) AS m, (SELECT COUNT(*) FROM host_Uzytkownik) AS u" | tail -n 1; }
before=$(rows)

# Bad input: exit 2 with the message, nothing written.
long=$(printf 'a%.0s' $(seq 961))
while IFS='|' read -r what message args; do
  eval "set -- $args"
  run 2 "$what" "$pavento" sms send --db "$db" "$@"
  has err "$message"
  [ "$(rows)" = "$before" ] || fail "$what: something was written"
done <<EOT
no phone|no --to given|--text x
a phone of eight digits|Nieprawidłowy numer telefonu.|--to 60010020 --text x
a foreign prefix|Nieprawidłowy numer telefonu.|--to "+44 600 100 200" --text x
00 for the plus|Nieprawidłowy numer telefonu.|--to 0048600100200 --text x
a blank text|Zawartość SMS nie może być pusta.|--to 600100200 --text "   "
a text over the tariff|Maksymalna długość wiadomości w aktualnej taryfie to 960.|--to 600100200 --text $long
a character outside the code page|nie można wysłać: „ж”|--to 600100200 --text "ж"
diacritics on a plain tariff|wyłącznie w ramach taryfy PRO|--to 600100200 --text x --diacritics
an unknown category|Nie ma kategorii SMS 9.|--to 600100200 --text x --category 9
an inactive category|Kategoria SMS 4 jest nieaktywna.|--to 600100200 --text x --category 4
a category that is no id|is not an id|--to 600100200 --text x --category x
EOT
# A tariff that allows no text refuses any.
sql "UPDATE sms_TariffHist SET smst_MaxCharacters = 0" >/dev/null
run 2 "a tariff of no characters" "$pavento" sms send --db "$db" --to 600100200 --text x
has err "Maksymalna długość wiadomości w aktualnej taryfie to 0."
sql "UPDATE sms_TariffHist SET smst_MaxCharacters = 160" >/dev/null
[ "$(rows)" = "$before" ] || fail "a refused message was written"
run 2 "no sms command" "$pavento" sms
run 2 "an unknown command" "$pavento" sms fly --db "$db"

# A draft: saved with Polish letters replaced, the defaults of the parameters.
run 0 "a draft" "$pavento" sms send --db "$db" --to "600-100-200" --text "Zażółć gęślą jaźń" --category 3 --flash --draft
out_is "sms 1\nstatus 1 Robocza"
has err "W wiadomości wyłączono obsługę polskich znaków."
got=$(sql "SELECT smsm_Content, smsm_ClientPhoneNo, smsm_CurrentStatus, smsm_Flash, smsm_Diacritics, smsm_CategoryId, \
  smsm_Characters, smsm_Parts, smsm_TariffId FROM sms_Messages WHERE smsm_Id = 1" | tail -n 1)
[ "$got" = "$(printf 'Zazolc gesla jazn\t600100200\t1\t1\t0\t3\t17\t1\t1')" ] || fail "the draft's row: $got"

# Not connected: the text of the code, nothing written.
before=$(rows)
run 1 "no account" "$pavento" sms send --db "$db" --to 600100200 --text "Dzień dobry"
has err "Brak podłączonego Konta Brontel."
[ "$(rows)" = "$before" ] || fail "a message was written without an account"

# The account state: each missing setting named, nothing written.
run 2 "account without a database" "$pavento" sms account
has err "no --db given"
run 1 "account without the store key" "$pavento" sms account --db "$db"
has err "store key ClientAccountStore is not configured"
mkdir -p "$PAVENTO_HOME"
key() { for ((i = $1; i < $1 + 32; ++i)); do printf '%02x' "$i"; done; }
printf 'pavento-settings 1\nkey "SOFTWARE" "Nimbex" "Keys"\nvalue "ClientAccountStore" binary %s\n' "$(key 16)" \
  >"$PAVENTO_HOME/machine.settings"
run 1 "account without the address" "$pavento" sms account --db "$db"
has err "SOFTWARE\\Nimbex\\SMS, Address"
printf 'key "SOFTWARE" "Nimbex" "SMS"\nvalue "Address" string "http://127.0.0.1:9/"\nvalue "Namespace" string "urn:test:sms"\n' \
  >>"$PAVENTO_HOME/machine.settings"
run 1 "account without the signing mask" "$pavento" sms account --db "$db"
has err "signing mask of the SMS namespace urn:test:sms is not configured"
printf 'key "SOFTWARE" "Nimbex" "SigningKeys"\nvalue "%s" binary %s\n' \
  "$(printf 'urn:test:sms' | sha256sum | cut -d' ' -f1)" "$(key 48)" >>"$PAVENTO_HOME/machine.settings"
run 1 "account of a company not connected" "$pavento" sms account --db "$db"
has err "Brak podłączonego Konta Brontel."
[ "$(rows)" = "$before" ] || fail "the account state wrote something"
finish "pavento sms send and account: every check passed"
