#!/usr/bin/env bash
# pavento payout with a bailiff attachment: the payout deducts what the law
# allows and keeps exactly the amount free from deductions, and the
# deduction is recorded as a settlement position of the payout.
# usage: pavento_bailiff_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company

run 0 "employee" "$pavento" employee add --db "$db" --name "Jan Nowak" --born 1985-05-10
run 0 "contract" "$pavento" contract add --db "$db" --employee 1 --from 2025-01-01 --salary 6000
# A bailiff's attachment of 5000.00 on the seeded deduction component 21,
# the contract's pay set switched to settle it; refused input writes nothing.
counts >"$work/before"
for bad in "--contract 2 --kind bailiff --amount 5000" "--contract 1 --kind fine --amount 5000" \
           "--contract 1 --kind bailiff --amount 0" "--contract 1 --kind bailiff --amount 5000.001" \
           "--contract 1 --kind loan --amount 500 --instalment 600" "--contract x --kind bailiff --amount 5" \
           "--contract 1 --kind bailiff"; do
  eval "args=($bad)"
  run 2 "attachment $bad" "$pavento" attachment add --db "$db" "${args[@]}"
done
counts >"$work/after"
cmp -s "$work/before" "$work/after" || fail "a refused attachment wrote rows"
run 0 "attachment" "$pavento" attachment add --db "$db" --contract 1 --kind bailiff --amount 5000 \
    --description "KM 123/25"
out_is "attachment 1"
run 0 "its definition" sql "SELECT kp_IdPracownika, kp_Rodzaj, kp_IdSkladnika, sp_Typ, kp_Kwota, kp_KwotaRaty, kp_Opis, \
    (SELECT upz_RozliczacPotraceniaKomornicze FROM plb_UmowaZestaw WHERE upz_IdUmowy = 1) AS s \
    FROM kp_KomornikPozyczkaDefinicja JOIN plb_Skladnik ON sp_Id = kp_IdSkladnika"
out_is "kp_IdPracownika\tkp_Rodzaj\tkp_IdSkladnika\tsp_Typ\tkp_Kwota\tkp_KwotaRaty\tkp_Opis\ts\n1\t0\t21\t24\t5000.0000\t0.0000\tKM 123/25\t1"

# February 2026, 6000.00 full time: the employee receives 4420.43 before the
# deduction (pavento_payout_test.sh). Free from deductions is the net pay of
# the minimum wage of 2026, 4806.00: ZUS 9.76 % 469.07 + 1.5 % 72.09 +
# 2.45 % 117.75 = 658.91; health 9 % of 4147.09 = 373.24; tax (4147.09 - 250
# = 3897) x 12 % = 467.64 - 300 = 167.64 -> 168; 4806.00 - 658.91 - 373.24 -
# 168 = 3605.85. Half of 4420.43 (2210.21) would be more than 4420.43 -
# 3605.85 = 814.58, so 814.58 is deducted and 3605.85 paid out.
run 0 "payout" "$pavento" payout --db "$db" --contract 1 --month 2026-02
is_money wyp_BruttoDuze 6000.00
is_money wyp_PracownikOtrzymuje 3605.85
run 0 "the deduction row" sql "SELECT wyps_IdSkladnika, wyps_WartoscFin, wyps_WartoscNom, wyps_CzyPotracenieKomornicze \
    FROM plb_WyplataSkladnik WHERE wyps_IdSkladnika = 21"
out_is "wyps_IdSkladnika\twyps_WartoscFin\twyps_WartoscNom\twyps_CzyPotracenieKomornicze\n21\t814.5800\t5000.0000\t1"
run 0 "its settlement position" sql "SELECT kpp_IdDefinicji, kpp_KwotaPotracona, kpp_KwotaWyliczona, \
    kpp_IdDokumentRozliczajacy, kpp_Opis FROM kp_PozycjaDefinicji"
out_is "kpp_IdDefinicji\tkpp_KwotaPotracona\tkpp_KwotaWyliczona\tkpp_IdDokumentRozliczajacy\tkpp_Opis\n1\t814.5800\t5000.0000\t1\tRozliczona przez: LP/2026/02"

finish "pavento bailiff: the free amount kept, the deduction recorded"
