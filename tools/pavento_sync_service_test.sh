#!/usr/bin/env bash
# pavento sync-service: one task of the synchronisation service run on a
# company database, for one round or until SIGTERM.
# usage: pavento_sync_service_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
cd "$work" || exit 1
db=$work/firma.db
sql() { "$pavento" sql --db "$db" "$1" >/dev/null 2>&1 || fail "sql: $1"; }

run 0 "init" "$pavento" init --db "$db"
run 2 "unknown task" "$pavento" sync-service --db "$db" --task everything
has err "--task takes data, read or commands"

# Synchronisation off: the task does not start.
sql "INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')"
run 1 "synchronisation off" "$pavento" sync-service --db "$db" --task read --once
has err "did not start"

sql "UPDATE host_Produkt SET hpd_ERP = 1"
sql "UPDATE sy_SyncParams SET syp_PdmType = 1, syp_Enabled = 1, syp_Logowanie = 1, syp_ReceiveIntervalSec = 1"
run 0 "one round of the reading task" "$pavento" sync-service --db "$db" --task read --once
has out "the read task ended"
# Without the installation's store keys the exchange task cannot prepare;
# it says so and logs it.
run 1 "the data task without keys" "$pavento" sync-service --db "$db" --task data --once --log "$work/data.log"
has err "0x80041808"
grep -q "Przygotowanie zadania nie powiodło się" "$work/data.log" || fail "the failure is not in the log"
# Nor can a branch's account be kept in the session.
run 1 "the account without keys" "$pavento" sync-account --db "$db" --account 102
has err "store key ClientAccountStore is not configured"
run 2 "no account" "$pavento" sync-account --db "$db"

# The log is never the database, a file of its own beside it or a settings
# file (exit 2, nothing written), and one that cannot be written is refused
# (exit 1).
cp "$db" "$work/before.db"
mkdir -p "$work/a-folder"
while IFS='|' read -r code path message; do
  run "$code" "the log $path" "$pavento" sync-service --db "$db" --task read --once --log "$path"
  has err "$message"
done <<CASES
2|$db|is a file of the database
2|$work/./firma.db|is a file of the database
2|$db.locks|is a file of the database
2|$db-journal|is a file of the database
2|$PAVENTO_HOME/machine.settings|is a settings file
2|$work/user.settings|is a settings file
1|$work/a-folder|cannot be written
1|$work/none/x.log|cannot be written
CASES
cmp -s "$db" "$work/before.db" || fail "a refused log changed the database"
[ -e "$work/user.settings" ] && fail "a refused log was made"

# Until SIGTERM: the task runs rounds and ends cleanly on the signal, its
# lock released.
"$pavento" sync-service --db "$db" --task read >"$work/out" 2>"$work/err" &
pid=$!
sleep 1.5
kill -0 "$pid" 2>/dev/null || fail "the task ended before the signal"
start=$(date +%s)
kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" = 0 ] || fail "exit $rc after SIGTERM"
[ $(( $(date +%s) - start )) -le 5 ] || fail "the task took more than 5 seconds to stop"
has out "the read task ended"
finish "pavento sync-service: every check passed"
