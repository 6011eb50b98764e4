#!/usr/bin/env bash
# pavento sync-control: the synchronisation service of a company database,
# its start file, user units and real task processes, with the exit code of
# each outcome.
# usage: pavento_sync_control_test.sh <pavento>
set -u
pavento=$1
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
cd "$work" || exit 1
export XDG_CONFIG_HOME=$work/config
db="$work/firma 1.db"
name="firma 1"
sql() { "$pavento" sql --db "$db" "$1" >/dev/null 2>&1 || fail "sql: $1"; }

run 0 "init" "$pavento" init --db "$db"
sql "INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')"
sql "UPDATE host_Produkt SET hpd_ERP = 1"
sql "UPDATE sy_SyncParams SET syp_PdmType = 1, syp_Enabled = 1, syp_ReceiveIntervalSec = 1"

run 2 "a name with a slash" "$pavento" sync-control start "a/b"
run 60 "start before install" "$pavento" sync-control start "$name"
has out "nie została ona utworzona"
run 2 "install without the start file" "$pavento" sync-control -install "$name"
has out "Nie udało się utworzyć usługi."
run 0 "start file" "$pavento" sync-control start-file --db "$db"
has out "sync_service_firma 1.kzf"
run 0 "install" "$pavento" sync-control -install "$name"
has out "Usługa została utworzona pomyślnie."
unit="$XDG_CONFIG_HOME/systemd/user/pavento-sync-firma\\x201-read.service"
[ -f "$unit" ] || fail "no unit file $unit"
grep -qF -- "--db \"$db\" --task read" "$unit" || fail "the unit does not run the read task on the database"
run 62 "state before start" "$pavento" sync-control state "$name"
has out "stopped"
run 0 "start" "$pavento" sync-control start "$name"
has out "Uruchomiono usługę."
sleep 0.5
run 0 "state after start" "$pavento" sync-control state "$name"
has out "running"
run 56 "start again" "$pavento" sync-control start "$name"
has out "Uruchomiono usługę."
run 0 "stop" "$pavento" sync-control stop "$name"
has out "Zatrzymano usługę."
pgrep -f "sync-service --db $db" >/dev/null && fail "a task process is still running"
run 62 "stop again" "$pavento" sync-control stop "$name"
has out "Zatrzymano usługę."
run 0 "remove" "$pavento" sync-control -remove "$name"
has out "Usługa została usunięta."
[ -f "$unit" ] && fail "the unit file is still there"
run 1 "remove again" "$pavento" sync-control -remove "$name"
has out "Usługa nie istnieje"
finish "pavento sync-control: every check passed"
