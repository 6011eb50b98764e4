#!/usr/bin/env bash
# pavento costcard copy-month: a month of three cards copied into a month that
# holds one of those employees' cards, and each bad input with its exit code
# and the database unchanged.
# usage: pavento_costcard_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

for n in "Jan Kowalski" "Anna Nowak" "Piotr Zieliński"; do
  run 0 "employee $n" "$pavento" employee add --db "$db" --name "$n" --born 1985-05-10
done
# March 2024: one card each (the third with a mid-month date), two positions
# on the first; April: a card of employee 2 already.
sql "INSERT INTO st_MPK (stm_Id, stm_Symbol, stm_Nazwa) VALUES (7, 'PROD', 'Produkcja')" >/dev/null
sql "INSERT INTO kw__Karta (kkw_Id, kkw_IdPracownika, kkw_Miesiac) VALUES (1, 1, '2024-03-01 00:00:00'), \
     (2, 2, '2024-03-01 00:00:00'), (3, 3, '2024-03-15 00:00:00'), (4, 2, '2024-04-01 00:00:00')" >/dev/null
sql "INSERT INTO kw_Pozycja (kkwp_Id, kkwp_IdKarty, kkwp_Opis, kkwp_MPK, kkwp_Wsp1) VALUES \
     (1, 1, 'a', 7, 0.5), (2, 1, 'b', 7, 0.5), (3, 2, 'c', 7, 1), (4, 3, 'd', 7, 1), (5, 4, 'e', 7, 1)" >/dev/null
sql "INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) VALUES ('kw__karta', 10), ('kw_pozycja', 10)" >/dev/null
state() {
  sql "SELECT kkw_Id, kkw_IdPracownika, kkw_Miesiac, (SELECT COUNT(*) FROM kw_Pozycja WHERE kkwp_IdKarty = kkw_Id) \
       FROM kw__Karta ORDER BY kkw_Id" >"$work/state"
  sql "SELECT group_concat(pvn_Tabela || '=' || pvn_NastepnyId) FROM pv_NastepnyId" >>"$work/state"
  sql "SELECT COUNT(*) FROM host_Uzytkownik" >>"$work/state"
}
state
cp "$work/state" "$work/before"
unchanged() { state; cmp -s "$work/before" "$work/state" || fail "$1 changed the database"; }

run 2 "a month not YYYY-MM" "$pavento" costcard copy-month --db "$db" --from 2024-3 --to 2024-04
has err "is not a month from 1900-01 to 2100-12"
unchanged "a bad month"
for month in 2101-01 1899-12 2024-13 2024-00; do
  run 2 "the month $month" "$pavento" costcard copy-month --db "$db" --from 2024-03 --to $month
  has err "the month \"$month\" is not a month from 1900-01 to 2100-12"
done
unchanged "a month out of range"
run 2 "equal months" "$pavento" costcard copy-month --db "$db" --from 2024-03 --to 2024-03
has err "Miesiąc docelowy musi być inny niż źródłowy."
unchanged "equal months"
run 2 "a source month without cards" "$pavento" costcard copy-month --db "$db" --from 2024-02 --to 2024-04
has err "W wybranym miesiącu źródłowym nie istnieją karty kosztów wynagrodzeń."
unchanged "an empty source"
run 2 "an unknown command" "$pavento" costcard copy-card --db "$db"
unchanged "an unknown command"

# the right to copy refused: exit 1 with the host's text, nothing written
sql "INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) \
     VALUES (0, 4185, 0, 'Brak prawa do powielania kart.')" >/dev/null
state
cp "$work/state" "$work/before"
run 1 "a refused right" "$pavento" costcard copy-month --db "$db" --from 2024-03 --to 2024-04
has err "Brak prawa do powielania kart."
has err "Karta kosztów wynagrodzeń Kowalski Jan za 2024-03 nie została powielona"
unchanged "a refused right"
sql "DELETE FROM host_Uprawnienie" >/dev/null

# two made, the employee with an April card left as it was
run 0 "copy-month" "$pavento" costcard copy-month --db "$db" --from 2024-03 --to 2024-04
out_is "1\t1\t10\n2\t2\t-\n3\t3\t11"
sql "SELECT kkw_IdPracownika, kkw_Miesiac FROM kw__Karta WHERE kkw_Id IN (10, 11) ORDER BY kkw_Id" >"$work/made"
grep -qx $'1\t2024-04-01 00:00:00' "$work/made" || fail "card 10 is not employee 1's of April: $(cat "$work/made")"
grep -qx $'3\t2024-04-01 00:00:00' "$work/made" || fail "card 11 is not employee 3's of April: $(cat "$work/made")"
[ "$(sql "SELECT COUNT(*) FROM kw_Pozycja WHERE kkwp_IdKarty = 10" | tail -1)" = 2 ] || fail "card 10 lacks its positions"
[ "$(sql "SELECT COUNT(*) FROM kw_Pozycja WHERE kkwp_IdKarty = 4" | tail -1)" = 1 ] || fail "card 4 was changed"

finish "pavento costcard: copy-month and its bad input pass"
