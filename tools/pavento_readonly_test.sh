#!/usr/bin/env bash
# A company database this process cannot write: the commands that only read
# work on it, one that writes fails with one line and changes nothing.
# Run by root, the commands run as the user "nobody" (setpriv), for whom the
# file and its folder are read-only; exit 77 (skipped) when that user cannot
# reach the program.
# usage: pavento_readonly_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
new_company_with_contract
cp "$db" "$work/nouser.db"
run 0 "a user" sql "INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')"
run 0 "the calculator on the writable file" "$pavento" payout --db "$db" --contract 1 --month 2026-03 --calculator
cp "$work/out" "$work/calculated"

reader=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "no setpriv to run as another user"; exit 77; }
  reader=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 755 "$work"
mkdir -p "$work/ro" "$work/reader-home"
cp "$db" "$work/ro/firma.db"
cp "$db" "$work/original.db"
ro=$work/ro/firma.db
chmod 444 "$ro"
chmod 555 "$work/ro"
chmod 777 "$work/reader-home"
as_reader() { "${reader[@]}" env PAVENTO_HOME="$work/reader-home" "$@"; }
as_reader "$pavento" --help >/dev/null 2>&1 || { echo "the user of the check cannot run $pavento"; exit 77; }
as_reader test -w "$ro" && { echo "the file is writable for the user of the check"; exit 77; }

# reading
run 0 "rates" as_reader "$pavento" rates --db "$ro" --date 2026-01-01 "Płaca minimalna"
out_is "4806.00"
run 0 "a query" as_reader "$pavento" sql --db "$ro" "SELECT COUNT(*) AS n FROM plb_Umowa"
out_is "n\n1"
run 0 "the calculator" as_reader "$pavento" payout --db "$ro" --contract 1 --month 2026-03 --calculator
cmp -s "$work/out" "$work/calculated" || fail "the calculator on the read-only file gave other figures"

# writing: one line naming the file, nothing changed
refused() {
  local what=$1
  shift
  run 2 "$what on the read-only file" as_reader "$pavento" "$@"
  has err "$ro is read-only"
  lacks err "Statement"
}
refused "sql" sql --db "$ro" "DELETE FROM plb_Umowa"
refused "employee add" employee add --db "$ro" --name "Ewa Lis" --born 1990-02-01
refused "a payout" payout --db "$ro" --contract 1 --month 2026-03
refused "rates update" rates update --db "$ro"
cmp -s "$ro" "$work/original.db" || fail "the read-only file changed"
[ "$(ls -A "$work/ro")" = "firma.db" ] || fail "files appeared beside the read-only file: $(ls -A "$work/ro")"

# a read-only file in a folder that can be written
chmod 755 "$work/ro"
chmod 777 "$work/ro"
run 0 "rates, the file alone read-only" as_reader "$pavento" rates --db "$ro" --date 2026-01-01 "Płaca minimalna"
out_is "4806.00"
run 2 "employee add, the file alone read-only" as_reader "$pavento" employee add --db "$ro" --name "Ewa Lis" --born 1990-02-01
has err "is read-only"
cmp -s "$ro" "$work/original.db" || fail "the read-only file changed"
chmod 755 "$work/ro"

# a company without a user cannot be given one when read-only
mkdir "$work/ro2"
mv "$work/nouser.db" "$work/ro2/"
chmod 444 "$work/ro2/nouser.db"
chmod 555 "$work/ro2"
run 2 "the calculator without a user" as_reader "$pavento" payout --db "$work/ro2/nouser.db" --contract 1 --month 2026-03 --calculator
has err "has no user"
chmod 755 "$work/ro2"
finish "the read-only database checks passed"
