#!/usr/bin/env bash
# The SMS tags in the program: a due's message names its amount, date and
# company through the host objects the program registers; a tag of no value
# is left out, the others of the text still filled.
# usage: pavento_sms_tags_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company
sql "INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol, kh_Typ, kh_Imie) VALUES (10, N'K10', 3, N'Anna')" >/dev/null
sql "INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) VALUES
     (100, 10, 1, 1, N'Anna Kowalska')" >/dev/null
sql "INSERT INTO tel__Ewid (tel_Id, tel_IdAdresu, tel_Numer, tel_SMS, tel_Faks, tel_Podstawowy) VALUES
     (1, 100, N'600100201', 1, 0, 0)" >/dev/null
sql "INSERT INTO nz__Finanse (nzf_Id, nzf_Typ, nzf_TypObiektu, nzf_IdObiektu, nzf_IdAdresu, nzf_NumerPelny, nzf_Wartosc,
     nzf_TerminPlatnosci) VALUES (80, 39, 1, 10, 100, N'FS 7/2026', 123.45, '2026-12-31')" >/dev/null
run 0 "the company" "$pavento" company set --db "$db" --name "Firma Testowa"
run 0 "a due template" "$pavento" sms template add --db "$db" --type 5 --name "Należność" \
  --text "[Firma::Nazwa]: [Naleznosc::Numer] na [Naleznosc::Wartosc] zl do [Naleznosc::TerminPlatnosci], [Adresat::Imie]. [Naleznosc::DataOstatniejSplaty]"
template=$(sed -n 's/^template //p' "$work/out")
run 0 "a due's message" "$pavento" sms collective --db "$db" --template "$template" --dues 80
has out "Anna Kowalska, 600100201, ok"
has out "część autotekstów ma wartość pustą"
got=$(sql "SELECT smsm_Content FROM sms_Messages WHERE smsm_ObjectId = 80" | tail -n 1)
[ "$got" = "Firma Testowa: FS 7/2026 na 123.45 zl do 31.12.2026, Anna. " ] || fail "the due's message: $got"
finish "pavento sms tags: every check passed"
