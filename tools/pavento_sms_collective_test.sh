#!/usr/bin/env bash
# pavento sms collective: messages generated for addresses, dues and
# documents from a stored template with the report's log and summary,
# refused input writing nothing, a text trimmed to the tariff, and --send
# delivering each generated message once through the gateway stand-in.
# usage: pavento_sms_collective_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
sql "INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ, kh_Imie) VALUES (10, N'K10', 3, N'Anna'),
     (13, N'K13', 3, N'Maksymilianna-Bożydara')" >/dev/null
sql "INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) VALUES
     (100, 10, 1, 1, N'Anna Kowalska'), (101, 11, 1, 1, N'Jan Nowak'), (102, 12, 1, 1, N'Ewa Zła'),
     (103, 13, 1, 1, N'Maksymilianna Długa')" >/dev/null
sql "INSERT INTO tel__Ewid (tel_Id, tel_IdAdresu, tel_Numer, tel_SMS, tel_Faks, tel_Podstawowy) VALUES
     (1, 100, N'600100201', 1, 0, 0), (2, 100, N'600100202', 1, 0, 0), (3, 100, N'600100203', 0, 0, 1),
     (4, 102, N'12', 1, 0, 0), (5, 103, N'600100205', 1, 0, 0)" >/dev/null
sql "INSERT INTO dok__Dokument (dok_Id, dok_Typ, dok_Podtyp, dok_PlatnikId) VALUES (70, 2, 0, 10)" >/dev/null
sql "INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_TypObiektu, nzf_IdObiektu, nzf_IdAdresu) VALUES (80, 39, 1, 10, 100)" >/dev/null
run 0 "a template" "$pavento" sms template add --db "$db" --name "Przypomnienie" --text "Dzień dobry [Adresat::Imie]"
run 0 "a short template" "$pavento" sms template add --db "$db" --name "Krótki" --text "Hej [Adresat::Imie]!"
run 0 "a long template" "$pavento" sms template add --db "$db" --name "Długi" --text "$(printf 'x%.0s' $(seq 1 2000))"
rows() { sql "SELECT (SELECT COUNT(*) FROM sms_Messages) AS m, (SELECT COUNT(*) FROM host_Uzytkownik) AS u" | tail -n 1; }
before=$(rows)

# Bad input: exit 2 with the message, nothing written.
while IFS='|' read -r what message args; do
  eval "set -- $args"
  run 2 "$what" "$pavento" sms collective --db "$db" "$@"
  has err "$message"
  [ "$(rows)" = "$before" ] || fail "$what: something was written"
done <<EOT
no template|no --template given|--addresses 100 --kind 1
no ids|no ids given|--template 1
an empty id list|is not an id|--template 1 --dues ""
addresses without a kind|needs --kind|--template 1 --addresses 100
a kind of 5|is not one of 1 to 4|--template 1 --addresses 100 --kind 5
a kind of 0|is not one of 1 to 4|--template 1 --addresses 100 --kind 0
two kinds of ids|more than one kind|--template 1 --addresses 100 --kind 1 --dues 80
an unknown template|Nie ma szablonu SMS 9.|--template 9 --addresses 100 --kind 1
an unknown address|Nie ma adresu 999.|--template 1 --addresses 100,999 --kind 1
an unknown due|Nie ma należności 81.|--template 1 --dues 81
an id that is no number|is not an id|--template 1 --documents 7x
a template over the maximum|jest dłuższa niż maksymalna długość|--template 3 --addresses 100 --kind 1
send without the outbox|--send needs --outbox|--template 1 --addresses 100 --kind 1 --send
a bad moment|is not a moment|--template 1 --addresses 100 --kind 1 --at 2026-12-24
EOT

# Drafts for three addresses: the log and the summary as the wizard writes them.
run 0 "drafts" "$pavento" sms collective --db "$db" --template 1 --addresses 102,100,101 --kind 1
out_is "Anna Kowalska, 600100201, ok
Anna Kowalska, 600100202, ok
Jan Nowak, (brak numeru), błąd
Ewa Zła, 12, błąd

---------- Podsumowanie ----------
Wygenerowano poprawnie 2 z 3 wiadomości SMS.
W wiadomościach wyłączono obsługę polskich znaków. Niedozwolone znaki zostały zastąpione.

Nie udało się wygenerować 1 wiadomości SMS:
Ewa Zła, 12, Nieprawidłowy numer telefonu.

Nie określono numeru telefonu dla:
Jan Nowak
Wygenerowanie wiadomości SMS dla tych klientów nie było możliwe."
got=$(sql "SELECT smsm_CurrentStatus, smsm_ClientId, smsm_ClientAddressId, smsm_ClientType, smsm_ObjectId, \
  smsm_ObjectType, smsm_ClientPhoneId, smsm_Content, smsm_ScheduledSend FROM sms_Messages ORDER BY smsm_Id" | tail -n +2)
[ "$got" = "$(printf '1\t10\t1\t1\t100\t1\t1\tDzien dobry Anna\t\n1\t10\t1\t1\t100\t1\t2\tDzien dobry Anna\t')" ] ||
  fail "the drafts: $got"

# None generated: exit 1, nothing written.
before=$(rows)
run 1 "no phone at all" "$pavento" sms collective --db "$db" --template 1 --addresses 101 --kind 1
has out "Wygenerowano poprawnie 0 z 0 wiadomości SMS."
[ "$(rows)" = "$before" ] || fail "no phone: something was written"

# A due and a document into the outbox at a set time.
run 0 "a due" "$pavento" sms collective --db "$db" --template 1 --dues 80 --outbox --at 2026-12-24T09:30
has out "Wygenerowano poprawnie 2 z 2 wiadomości SMS."
run 0 "a document" "$pavento" sms collective --db "$db" --template 1 --documents 70 --outbox
got=$(sql "SELECT smsm_CurrentStatus, smsm_ObjectId, smsm_ObjectType, smsm_ScheduledSend FROM sms_Messages \
  WHERE smsm_CurrentStatus = 2 ORDER BY smsm_Id" | tail -n +2)
[ "$got" = "$(printf '2\t80\t5\t2026-12-24 09:30:00\n2\t80\t5\t2026-12-24 09:30:00\n2\t70\t6\t\n2\t70\t6\t')" ] ||
  fail "the outbox: $got"

# A filled text over the maximum is trimmed and named (a bracket counts twice).
sql "UPDATE sms_TariffHist SET smst_MaxCharacters = 24, smst_MaxCharactersWithDiacritics = 24, smst_MaxParts = 1, \
     smst_MaxPartsWithDiacritics = 1" >/dev/null
sql "DELETE FROM sms_Messages" >/dev/null
run 2 "the long one still refused" "$pavento" sms collective --db "$db" --template 1 --addresses 100 --kind 1
run 0 "trimmed" "$pavento" sms collective --db "$db" --template 2 --addresses 100,103 --kind 1
out_is "Anna Kowalska, 600100201, ok
Anna Kowalska, 600100202, ok
Maksymilianna Długa, 600100205, ok

---------- Podsumowanie ----------
Wygenerowano poprawnie 3 z 3 wiadomości SMS.
W wiadomościach wyłączono obsługę polskich znaków. Niedozwolone znaki zostały zastąpione.

Maksymalna długość wiadomości SMS w aktualnej taryfie to 24.
Treść wiadomości została skrócona, w celu zapewnienia poprawnej wysyłki, dla:
Maksymilianna Długa, 600100205"
got=$(sql "SELECT smsm_Content FROM sms_Messages ORDER BY smsm_Id" | tail -n +2)
[ "$got" = "$(printf 'Hej Anna!\nHej Anna!\nHej Maksymilianna-Bozyda')" ] || fail "the trimmed text: $got"
sql "UPDATE sms_TariffHist SET smst_MaxCharacters = 160, smst_MaxCharactersWithDiacritics = 70, smst_MaxParts = 5, \
     smst_MaxPartsWithDiacritics = 5" >/dev/null
sql "DELETE FROM sms_Messages" >/dev/null

# --send: the generated outbox messages go once each through the gateway.
sms_settings
printf 'key "SOFTWARE" "Nimbex" "SigningKeys"\nvalue "%s" binary %s\n' \
  "$(printf 'urn:test:sms' | sha256sum | cut -d' ' -f1)" "$(key 48)" >>"$settings"
echo '<Account balance="100000"><Tariff name="STANDARD"/></Account>' >"$work/account.xml"
start_gateway --dir "$work/gw" --account "$work/account.xml"
run 0 "connect" "$pavento" sms connect --db "$db" --gateway "http://127.0.0.1:$gw_port/"
run 0 "generated and sent" "$pavento" sms collective --db "$db" --template 1 --addresses 100 --kind 1 --outbox --send
has out "Wygenerowano poprawnie 2 z 2 wiadomości SMS."
has out "Wysłano 2 z 2 wiadomości."
got=$(sql "SELECT COUNT(*) FROM sms_Messages WHERE smsm_CurrentStatus = 3" | tail -n 1)
[ "$got" = 2 ] || fail "sent messages: $got"
n=$(grep -o '<Message [^>]*' "$work/gw/state.xml" | wc -l)
[ "$n" = 2 ] || fail "the gateway holds $n messages, not 2"
twice=$(grep -o '<Message [^>]*' "$work/gw/state.xml" | grep -v 'attempts="1"' | head -n 1)
[ -z "$twice" ] || fail "a message was accepted more than once: $twice"
finish "pavento sms collective: every check passed"
