#!/usr/bin/env bash
# pavento demo: a demonstration company, the modules registered, the Vedor
# parameter objects opened by ProgID, one changed through its automation face.
# usage: pavento_demo_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
unset PAVENTO_SCHEMA_DIR PAVENTO_MODULE_DIR
cd "$work" || exit 1

run 0 "demo on a day" "$pavento" demo --db "$work/firma.db" --date 2024-06-01
[ -f "$work/firma.db" ] || fail "no database file"
has out "libvedor.so"
for p in Vedor.ParametryPPK Vedor.ParametryPodatekDochodowy Vedor.ParametrySkladkiZus Vedor.ParametryWyplat \
         Vedor.ParametryUmowyCP Vedor.ParametryUmowyOPrace; do
  has out "($p)"
done
has out "stawki ustawowe na 2024-06-01"
grep -qE "Płaca minimalna +4242.00 zł" "$work/out" || fail "the minimal wage of June 2024"
grep -qE "Próg podatku dochodowego - 1 +120000.00 zł" "$work/out" || fail "the threshold of 2024"
has out "LimitWiekuKobiet: 55 -> 57, zapisano"
has out "gp_LimitWiekuFPFGSPKobiet = 57 (zmiana odczytana)"
run 0 "the change is in the file" "$pavento" sql --db "$work/firma.db" "SELECT gp_LimitWiekuFPFGSPKobiet AS n FROM plb_Parametr"
has out "57"

run 0 "another day" "$pavento" demo --db "$work/stara.db" --date 2019-06-01
grep -qE "Próg podatku dochodowego - 1 +85528.00 zł" "$work/out" || fail "the threshold of 2019"

run 2 "an existing file" "$pavento" demo --db "$work/firma.db"
run 2 "a bad day" "$pavento" demo --date 2024-02-30
run 2 "a stray argument" "$pavento" demo extra

finish "all pavento demo checks passed"
