#!/usr/bin/env bash
# pavento sms params: the SMS defaults set through their window and saved by
# its OK, every column printed; refused input exits 2 and writes nothing.
# usage: pavento_sms_params_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
sql "INSERT INTO sl_KategorieSMS VALUES (3, N'Przypomnienia', 1)" >/dev/null
sql "INSERT INTO sl_KategorieSMS VALUES (4, N'Stara', 0)" >/dev/null
rows() {
  sql "SELECT (SELECT group_concat(sms_FlashMessages || ',' || sms_Diacriticts || ',' || \
       COALESCE(sms_CategoryId, '-') || ',' || sms_SendIntervalSec) FROM sms_Params) AS p, \
       (SELECT COUNT(*) FROM host_Uzytkownik) AS u" | tail -n 1
}
# value COLUMN: what the last command printed for the column
value() { awk -F'\t' -v c="$1" '$1 == c { print $2 }' "$work/out"; }

# Nothing asked: the row as it is, every column.
run 0 "as it is" "$pavento" sms params --db "$db"
[ "$(wc -l <"$work/out")" = 21 ] || fail "not every column of sms_Params"
has out "$(printf 'sms_TariffName\tSTANDARD')"
has out "$(printf 'sms_CategoryId\t')"
[ "$(value sms_SendIntervalSec)" = 0 ] || fail "the interval: $(value sms_SendIntervalSec)"

# An inactive service: the window offers no defaults to change.
before=$(rows)
run 2 "inactive" "$pavento" sms params --db "$db" --flash yes
has err "Usługa SMS jest nieaktywna"
[ "$(rows)" = "$before" ] || fail "inactive: something was written"

sql "UPDATE sms_Params SET sms_Active = 1, sms_CurrentBalance = 10, sms_ExpirationDate = '2099-01-01 12:30:00'" \
  >/dev/null
run 0 "defaults" "$pavento" sms params --db "$db" --flash yes --category 3 --interval 90
[ "$(value sms_FlashMessages)" = 1 ] || fail "flash: $(value sms_FlashMessages)"
[ "$(value sms_CategoryId)" = 3 ] || fail "category: $(value sms_CategoryId)"
[ "$(value sms_SendIntervalSec)" = 5400 ] || fail "interval: $(value sms_SendIntervalSec)"
# The account part is not written back from the window's texts.
[ "$(value sms_ExpirationDate)" = "2099-01-01 12:30:00" ] || fail "expiry: $(value sms_ExpirationDate)"
[ "$(rows)" = "$(printf '1,0,3,5400\t1')" ] || fail "the stored row: $(rows)"

# Bad input: exit 2 with the message, nothing written.
before=$(rows)
while IFS='|' read -r what message args; do
  eval "set -- $args"
  run 2 "$what" "$pavento" sms params --db "$db" "$@"
  has err "$message"
  [ "$(rows)" = "$before" ] || fail "$what: something was written"
done <<EOT
an interval of 0|Podaj liczbę minut od 1 do 35791394.|--interval 0
an interval past 32-bit seconds|Podaj liczbę minut od 1 do 35791394.|--interval 35791395
an interval that is no number|Podaj liczbę minut od 1 do 35791394.|--flash no --interval abc
a negative interval|Podaj liczbę minut od 1 do 35791394.|--interval -1
an unknown category|there is no SMS category 9|--category 9
an inactive category|Kategoria SMS 4 jest nieaktywna.|--category 4
a category that is no id|is neither an id nor none|--category x
Polish letters on the standard tariff|dostępne wyłącznie w ramach taryfy PRO.|--diacritics yes
flash neither yes nor no|--flash takes yes or no|--flash 1
EOT
run 2 "no database" "$pavento" sms params --flash yes
has err "no --db given"

# The largest interval; then off, no category and Polish letters where the tariff has them.
run 0 "largest" "$pavento" sms params --db "$db" --interval 35791394
[ "$(value sms_SendIntervalSec)" = 2147483640 ] || fail "largest: $(value sms_SendIntervalSec)"
sql "UPDATE sms_Params SET sms_DiacriticsAllowed = 1" >/dev/null
run 0 "off" "$pavento" sms params --db "$db" --interval off --category none --flash no --diacritics yes
[ "$(rows)" = "$(printf '0,1,-,0\t1')" ] || fail "the stored row: $(rows)"
finish "pavento sms params: every check passed"
