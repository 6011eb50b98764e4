#!/usr/bin/env bash
# pavento employee add (part "employee") or pavento absence add (part
# "absence") on one company database.
# usage: pavento_payroll_test.sh <pavento> employee|absence
set -u
pavento=$1
part=${2:-}
case "$part" in employee | absence) ;; *) echo "usage: $0 <pavento> employee|absence" >&2; exit 1 ;; esac
source "$(dirname "${BASH_SOURCE[0]}")/cli_checks.sh"
unset PAVENTO_SCHEMA_DIR
cd "$work" || exit 1

db=$work/firma.db
run 0 "init" "$pavento" init --db "$db"

if [ "$part" = employee ]; then
run 0 "help" helps employee absence
has out "employee add --db FILE"; has out "absence add --db FILE"

run 0 "employee" "$pavento" employee add --db "$db" --name "Anna Maria Nowak" --born 1990-03-15 --woman
out_is "employee 1"
run 0 "employee row" sql "SELECT pr_Imie, pr_Nazwisko, pr_DataUrodzenia, pr_Plec FROM pr_Pracownik WHERE pr_Id = 1"
out_is "pr_Imie\tpr_Nazwisko\tpr_DataUrodzenia\tpr_Plec\nAnna Maria\tNowak\t1990-03-15 00:00:00\t1"
run 0 "its opening balances and address" sql \
  "SELECT (SELECT COUNT(*) FROM pr_BO WHERE pbo_IdPracownika = 1) AS bo, adr_Nazwa FROM adr__Ewid WHERE adr_IdObiektu = 1"
out_is "bo\tadr_Nazwa\n1\tAnna Maria Nowak"
run 0 "no plan without --ppk" sql "SELECT COUNT(*) AS n FROM pr_UczestnictwoPPK"
out_is "n\n0"
run 0 "employee in the plan" "$pavento" employee add --db "$db" --name "Jan Kowalski" --born 1985-07-01 --ppk
out_is "employee 2"
run 0 "plan row" sql "SELECT ppu_IdPracownika, ppu_WplataPodstawowaPracownika FROM pr_UczestnictwoPPK"
out_is "ppu_IdPracownika\tppu_WplataPodstawowaPracownika\n2\t"
run 0 "a man" sql "SELECT pr_Plec FROM pr_Pracownik WHERE pr_Id = 2"
out_is "pr_Plec\n0"
run 0 "in the plan from a given day" "$pavento" employee add --db "$db" --name "Ewa Lis" --born 1995-02-01 --woman \
    --ppk --ppk-from 2024-11-15
out_is "employee 3"
run 0 "its plan row" sql "SELECT ppu_IdPracownika, ppu_DataOd FROM pr_UczestnictwoPPK WHERE ppu_IdPracownika = 3"
out_is "ppu_IdPracownika\tppu_DataOd\n3\t2024-11-15 00:00:00"

for bad in "--name Anna --born 1990-01-01" "--name _Anna_ --born 1990-01-01" \
           "--born 1990-01-01" "--name \"Anna Nowak\"" "--name Anna_Nowak --born 1990-02-30" \
           "--name Anna_Nowak --born 2990-01-01" "--name Anna_Nowak --born 1990-01-01 --extra" \
           "--name Anna_Nowak --born 1990-01-01 --ppk --ppk-from 2025-02-29" \
           "--name Anna_Nowak --born 1990-01-01 --ppk --ppk-from 2025-3-01" \
           "--name Anna_Nowak --born 1990-01-01 --ppk --ppk-from 1989-12-31" \
           "--name Anna_Nowak --born 1990-01-01 --ppk-from 2025-01-01" \
           "--name Anna_Nowak --born 1990-01-01 --ppk --ppk-from"; do
  eval "args=($bad)"
  args=("${args[@]//_/ }")
  run 2 "employee add ${bad}" "$pavento" employee add --db "$db" "${args[@]}"
done
# text within its column and clean: 50 letters fit the first name (a Polish
# letter one character), 51 do not; control characters, bytes that are not
# UTF-8 and a part without a letter are bad input, shown escaped
a50=$(printf 'ą%.0s' {1..50})
run 0 "a first name of 50 letters" "$pavento" employee add --db "$db" --name "$a50 Nowak" --born 1990-01-01
run 0 "its row" sql "SELECT LEN(pr_Imie) AS n FROM pr_Pracownik WHERE pr_Nazwisko = N'Nowak' AND pr_Imie LIKE N'ą%'"
out_is "n\n50"
while IFS='|' read -r what name message; do
  run 2 "$what" "$pavento" employee add --db "$db" --name "$(printf "$name")" --born 1990-01-01
  has err "$message"
done <<'CASES'
51 letters|a%.0sa%.0sa%.0sa%.0sa%.0sa%.0sa%.0sa%.0sa%.0sa%.0saaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa Nowak|the first name is longer than 50 characters
a surname over 80|Anna NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN|the surname is longer than 80 characters
a control character|Anna\001 Nowak|"Anna\x01 Nowak" holds a control character
a new line|Anna\nMaria Nowak|"Anna\nMaria Nowak" holds a control character
not UTF-8|Anna No\377wak|"Anna No\xFFwak" is not UTF-8 text
no letter|Anna 1234|has a part without a letter
CASES
run 2 "an option given twice" "$pavento" employee add --db "$db" --name "Anna Nowak" --born 1990-01-01 --born 1990-01-02
has err "--born given twice"
run 2 "an option without its value" "$pavento" employee add --db "$db" --name "Anna Nowak" --born
has err "--born needs a value"
run 2 "employee without add" "$pavento" employee --db "$db" --name "Anna Nowak" --born 1990-01-01
run 2 "employee in a missing database" "$pavento" employee add --db "$work/none.db" --name "A B" --born 1990-01-01
run 0 "bad input wrote no employee" sql "SELECT (SELECT COUNT(*) FROM pr_Pracownik) AS n, \
    (SELECT COUNT(*) FROM pr_UczestnictwoPPK) AS p"
out_is "n\tp\n4\t2"
finish "pavento employee add: all checks passed"
exit 0
fi

# absence add, for the two employees
run 0 "employee 1" "$pavento" employee add --db "$db" --name "Anna Maria Nowak" --born 1990-03-15 --woman
run 0 "employee 2" "$pavento" employee add --db "$db" --name "Jan Kowalski" --born 1985-07-01 --ppk
run 0 "sickness" "$pavento" absence add --db "$db" --employee 1 --from 2025-01-13 --to 2025-01-17 --kind sickness
has out "absence "
run 0 "sickness record" sql "SELECT ecp_IdPrac, ecp_Data, ecp_DataDo, ecpa_Rodzaj, ecpa_Kod, ecpa_Procent FROM ecp__Zapis \
INNER JOIN ecp_Absencja ON ecpa_IdZapis = ecp_Id"
out_is "ecp_IdPrac\tecp_Data\tecp_DataDo\tecpa_Rodzaj\tecpa_Kod\tecpa_Procent\n1\t2025-01-13 00:00:00\t2025-01-17 00:00:00\t0\t331\t80.0000"
run 0 "holiday right after" "$pavento" absence add --db "$db" --employee 1 --from 2025-01-18 --to 2025-01-24 --kind holiday
run 0 "one-day unpaid leave" "$pavento" absence add --db "$db" --employee 2 --from 2025-01-20 --to 2025-01-20 --kind unpaid
month=4
for k in maternity childcare care; do
  run 0 "kind $k" "$pavento" absence add --db "$db" --employee 2 --from 2025-0$month-01 --to 2025-0$month-02 --kind "$k"
  month=$((month + 1))
done
run 0 "kinds" sql "SELECT ecpa_Rodzaj FROM ecp_Absencja ORDER BY ecpa_Rodzaj"
out_is "ecpa_Rodzaj\n0\n1\n2\n3\n4\n8"

run 2 "unknown employee" "$pavento" absence add --db "$db" --employee 99 --from 2025-02-03 --to 2025-02-04 --kind sickness
has err "no employee 99"
run 2 "dates out of order" "$pavento" absence add --db "$db" --employee 1 --from 2025-02-04 --to 2025-02-03 --kind sickness
has err "ends before it begins"
run 2 "overlapping" "$pavento" absence add --db "$db" --employee 1 --from 2025-01-10 --to 2025-01-13 --kind holiday
has err "meets absence"
run 2 "inside another" "$pavento" absence add --db "$db" --employee 1 --from 2025-01-20 --to 2025-01-21 --kind sickness
run 2 "before the birth" "$pavento" absence add --db "$db" --employee 1 --from 1990-03-14 --to 1990-03-20 --kind care
has err "starts before the employee's birth (1990-03-15)"
run 2 "long before the birth" "$pavento" absence add --db "$db" --employee 2 --from 1900-01-01 --to 1900-01-01 --kind unpaid
run 2 "unknown kind" "$pavento" absence add --db "$db" --employee 1 --from 2025-03-03 --to 2025-03-04 --kind vacation
has err "sickness, holiday, maternity, childcare, unpaid, care"
run 2 "not an id" "$pavento" absence add --db "$db" --employee 1x --from 2025-03-03 --to 2025-03-04 --kind sickness
run 2 "not a day" "$pavento" absence add --db "$db" --employee 1 --from 2025-13-03 --to 2025-03-04 --kind sickness
run 2 "missing --kind" "$pavento" absence add --db "$db" --employee 1 --from 2025-03-03 --to 2025-03-04
run 0 "bad input wrote no absence" sql "SELECT COUNT(*) AS z, (SELECT COUNT(*) FROM ecp_Absencja) AS a FROM ecp__Zapis"
out_is "z\ta\n6\t6"

finish "pavento absence add: all checks passed"
