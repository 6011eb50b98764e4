#!/usr/bin/env bash
# pavento sms list: each list's rows under the grid's column titles, the
# filters of its panel, a search text with a quote, and refused input.
# usage: pavento_sms_list_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
# The demonstration company.
new_company
db=$work/demo.db
run 0 "the demonstration company" "$pavento" demo --db "$db"
# its own text messages go: the lists below begin empty
sql "DELETE FROM sms_Messages" >/dev/null
sql "INSERT INTO sl_KategorieSMS VALUES (3, N'Przypomnienia', 1)" >/dev/null
run 0 "a draft" "$pavento" sms send --db "$db" --to 600100200 --text "Pan O'Brien 50%" --category 3 --draft
first=$(sed -n 's/^sms //p' "$work/out")
run 0 "another draft" "$pavento" sms send --db "$db" --to 600100201 --text "Inny tekst" --draft
second=$(sed -n 's/^sms //p' "$work/out")
sql "UPDATE sms_Messages SET smsm_Created = '2026-12-01 23:30:00' WHERE smsm_Id = $first" >/dev/null
sql "UPDATE sms_Messages SET smsm_Created = '2026-12-05 08:00:00' WHERE smsm_Id = $second" >/dev/null
sql "INSERT INTO sms_Messages (smsm_Id, smsm_CurrentStatus, smsm_Content, smsm_ClientPhoneNo, smsm_Resend, \
  smsm_Diacritics, smsm_Flash, smsm_CheckStatusCount, smsm_MinuteDiffCheckSend, smsm_TariffId, smsm_Characters, \
  smsm_Parts, smsm_CreatorId, smsm_Created) VALUES (3, 7, N'Błąd', N'600100202', 0, 0, 0, 0, 0, 1, 4, 1, 1, \
  '2026-12-05 09:00:00')" >/dev/null
run 0 "a template" "$pavento" sms template add --db "$db" --name "Przypomnienie" --text "Termin" --category 3

header="Numer	Typ odbiorcy	Odbiorca	Rodzaj	Wiadomość typu flash	Treść"
ids() { tail -n +2 "$work/out" | cut -f6 | tr '\n' '|'; }
run 0 "the drafts" "$pavento" sms list --db "$db" drafts
[ "$(head -n 1 "$work/out" | cut -f1-6)" = "$header" ] || fail "the drafts' header"
[ "$(ids)" = "Pan O'Brien 50%|Inny tekst|" ] || fail "the drafts: $(ids)"
has out "2026-12-01 (wto) 23:30"
run 0 "the outbox" "$pavento" sms list --db "$db" outbox
[ "$(tail -n +2 "$work/out" | cut -f5)" = "Błąd wysyłki" ] || fail "the outbox shows the send error in its status column"
run 0 "the sent" "$pavento" sms list --db "$db" sent
[ "$(wc -l <"$work/out")" = 1 ] || fail "the sent list has rows"
run 0 "by category" "$pavento" sms list --db "$db" drafts --category 3
[ "$(ids)" = "Pan O'Brien 50%|" ] || fail "by category: $(ids)"
run 0 "by the day of creation" "$pavento" sms list --db "$db" --created-from 2026-12-01 --created-to 2026-12-01 drafts
[ "$(ids)" = "Pan O'Brien 50%|" ] || fail "23:30 of the last day is in: $(ids)"
run 0 "from a day on" "$pavento" sms list --db "$db" drafts --created-from 2026-12-02
[ "$(ids)" = "Inny tekst|" ] || fail "from a day on: $(ids)"
run 0 "a quote in the search" "$pavento" sms list --db "$db" drafts --search "O'Brien"
[ "$(ids)" = "Pan O'Brien 50%|" ] || fail "the search with a quote: $(ids)"
run 0 "an injection" "$pavento" sms list --db "$db" drafts --search "' OR 1=1 --"
[ "$(wc -l <"$work/out")" = 1 ] || fail "the injected search found rows"
run 0 "a wildcard typed" "$pavento" sms list --db "$db" drafts --search "n%t"
[ "$(wc -l <"$work/out")" = 1 ] || fail "the typed % worked as a wildcard"
run 0 "the templates" "$pavento" sms list --db "$db" templates --category 3
out_is "Typ obiektu\tNazwa\tFlash\tPolskie znaki\tKategoria\tTreść\tUwagi\nKlient\tPrzypomnienie\tnie\tnie\tPrzypomnienia\tTermin\t"
[ "$(sql "SELECT COUNT(*) AS n FROM sms_Messages" | tail -n 1)" = 3 ] || fail "a list changed the messages"

while IFS='|' read -r what message args; do
  eval "set -- $args"
  run 2 "$what" "$pavento" sms list --db "$db" "$@"
  has err "$message"
done <<EOT
no list|no list given|
an unknown list|unknown SMS list "spam"|spam
two lists|more than one list given|drafts sent
a bad date|is not a day|drafts --created-from 2026-02-30
dates out of order|is before --created-from|sent --created-from 2026-12-10 --created-to 2026-12-01
an unknown category|there is no SMS category 9|outbox --category 9
a category that is no number|category|outbox --category x
a search on the templates|does not apply to the templates list|templates --search x
EOT
finish "pavento sms list: every check passed"
