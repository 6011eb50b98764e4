#!/usr/bin/env bash
# pavento sms template: a template saved through the object with its
# defaults, refused input writing nothing, and the selection list's rows
# for an object type.
# usage: pavento_sms_template_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
sql "INSERT INTO sl_KategorieSMS VALUES (3, N'Przypomnienia', 1)" >/dev/null
sql "INSERT INTO sl_KategorieSMS VALUES (4, N'Stara', 0)" >/dev/null
sql "UPDATE sms_Params SET sms_FlashMessages = 1, sms_CategoryId = 3" >/dev/null
rows() { sql "SELECT (SELECT COUNT(*) FROM sms_Templates) AS t, (SELECT COUNT(*) FROM host_Uzytkownik) AS u" | tail -n 1; }
before=$(rows)

# Bad input: exit 2 with the message, nothing written.
while IFS='|' read -r what message args; do
  eval "set -- $args"
  run 2 "$what" "$pavento" sms template add --db "$db" "$@"
  has err "$message"
  [ "$(rows)" = "$before" ] || fail "$what: something was written"
done <<EOT
no name|no --name given|--text x
a blank name|Pole nazwa jest wymagane.|--name "   " --text x
a blank text|Pole treść jest wymagane.|--name A --text " "
both blank|Należy podać treść szablonu SMS.|--name " " --text " "
a type above 6|is not one of 0 to 6|--name A --text x --type 7
a negative type|is not one of 0 to 6|--name A --text x --type -1
an unknown category|Nie ma kategorii SMS 9.|--name A --text x --category 9
a category that is no id|is not an id|--name A --text x --category x
EOT
run 2 "both blank names the name too" "$pavento" sms template add --db "$db" --name " " --text " "
has err "Należy podać nazwę szablonu SMS."
run 2 "no template command" "$pavento" sms template
run 2 "an unknown template command" "$pavento" sms template drop --db "$db"
run 2 "a list type outside 0 to 6" "$pavento" sms template list --db "$db" --type 8

# Saved: the defaults of the parameters (type 1, flash, category 3) unless given.
run 0 "a template with the defaults" "$pavento" sms template add --db "$db" --name "Powitanie" --text "Dzień dobry [Adresat::Imie]"
out_is "template 1"
got=$(sql "SELECT smstt_Name, smstt_Type, smstt_Flash, smstt_Diacritics, smstt_CategoryId FROM sms_Templates \
  WHERE smstt_Id = 1" | tail -n 1)
[ "$got" = "$(printf 'Powitanie\t1\t1\t0\t3')" ] || fail "the defaults: $got"
run 0 "any object" "$pavento" sms template add --db "$db" --name "Ogólny" --text "Tekst" --type 0 --diacritics
out_is "template 2"
run 0 "a due" "$pavento" sms template add --db "$db" --name "Zaległość" --text "Zapłać" --type 5 --category 4
out_is "template 3"
got=$(sql "SELECT smstt_Diacritics FROM sms_Templates WHERE smstt_Id = 2" | tail -n 1)
[ "$got" = "1" ] || fail "the Polish-letters flag: $got"

# The list for a type: its own and type 0; all without a type.
run 0 "the list for dues" "$pavento" sms template list --db "$db" --type 5
out_is "2\tDowolny\tOgólny\ttak\tPrzypomnienia\tTekst\n3\tNależność\tZaległość\ttak\tStara\tZapłać"
run 0 "the list for clients" "$pavento" sms template list --db "$db" --type 1
out_is "1\tKlient\tPowitanie\ttak\tPrzypomnienia\tDzień dobry [Adresat::Imie]\n2\tDowolny\tOgólny\ttak\tPrzypomnienia\tTekst"
run 0 "the whole list" "$pavento" sms template list --db "$db"
[ "$(wc -l <"$work/out")" = 3 ] || fail "the whole list"
# An empty value is an empty cell.
sql "UPDATE sl_KategorieSMS SET slks_CategoryName = '' WHERE slks_Id = 4" >/dev/null
run 0 "an empty category name" "$pavento" sms template list --db "$db" --type 5
has out "$(printf '3\tNależność\tZaległość\ttak\t\tZapłać')"
finish "pavento sms template: every check passed"
