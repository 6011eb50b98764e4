#!/usr/bin/env bash
# tools/stress in short: two clerks for a second on one company end with
# every invariant holding; then the company, broken in each way the checks
# name, fails each of them.
# usage: pavento_stress_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
stress=$(dirname "${BASH_SOURCE[0]}")/stress

run 0 "a short stress" "$stress" -p 2 -t 1 -l 15 -k "$pavento"
has out "every invariant held"
has out "commands; exits:"
kept=$(sed -n 's/^tools\/stress: the work folder is //p' "$work/out")
[ -f "$kept/firma.db" ] || { fail "no company kept"; finish ""; }
cp "$kept/firma.db" "$work/broken.db"
rm -rf "$kept"

db=$work/broken.db
while read -r statement; do
  sql "$statement" >/dev/null || fail "cannot break the company: $statement"
done <<'SQL'
UPDATE pv_NastepnyId SET pvn_NastepnyId = 1 WHERE pvn_Tabela = 'pr_pracownik'
INSERT INTO plb_ListaPlac (lp_Id, lp_Numer) VALUES (9001, N'DWA'), (9002, N'DWA')
INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_BruttoDuze) VALUES (9003, 9999, 1, 1), (9004, 9001, 99999, 100)
INSERT INTO bro_blokada (blo_TypObiektu, blo_IdObiektu, blo_Uzytkownik, blo_Stanowisko, blo_IdProcesu, blo_Czas) VALUES (504, 1, N'admin', N'x', 999999, '2026-01-01 00:00:00')
INSERT INTO host_DokumentFinansowy (hdf_Id, hdf_Rodzaj, hdf_Numer, hdf_TypPodmiotu, hdf_IdPodmiotu, hdf_Kwota) VALUES (9005, 2, N'OB/9005', 2, 1, 1000000), (9006, 2, N'OB/9005', 2, 1, 1)
SQL
run 1 "the broken company" "$stress" -c "$work/broken.db" "$pavento"
has out "the counter of pr_Pracownik (1) is not above its highest id"
has out "payouts without their list: 9003"
has out "list 9001: its sums (gross, tax advance, net) 0.00 0.00 0.00, its payouts' 100.00"
has out "lock rows of ended processes in the company file"
has out "plb_ListaPlac: numbered twice: DWA"
has out "host_DokumentFinansowy: numbered twice: 2/OB/9005"
has out "paid more than due: kind 2 employee 1"
finish "the short stress and its checks passed"
