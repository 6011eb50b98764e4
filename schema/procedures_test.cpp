// The employment contracts' procedures over a small company: payouts a month
// before the start and after the end, overlapping contracts, a second
// open-ended one and a NULL contract id.
#include <gtest/gtest.h>

#include <optional>

#include "platform/com/datetime.h"
#include "platform/db/db_testing.h"
#include "schema/database.h"
#include "schema/procedures.h"

namespace {

using com::ComPtr;
using com::Variant;

DATE d(int y, int m, int day) {
  DATE out = 0;
  com::date_from_parts(y, m, day, 0, 0, 0, &out);
  return out;
}
// An absent optional becomes SQL NULL, which the procedures read as "no end" for dataDo.
Variant date_or_null(std::optional<DATE> v) { return v ? Variant::from_date(*v) : Variant::null(); }
Variant id_or_null(std::optional<LONG> v) { return v ? Variant(int32_t{*v}) : Variant::null(); }

// GoogleTest builds a new fixture for each test, so conn is connected anew and rows inserted by
// one test do not come from another's connection. The helpers insert rows directly, and run calls
// a procedure by name as a client would.
class ContractProcedures : public ::testing::Test {
 protected:
  // The tables must exist before a test inserts its rows. Registration is repeated for each test,
  // which its once-flag turns into a no-op after the first.
  void SetUp() override {
    schema::apply(*conn, schema::builtin_files());
    schema::register_procedures();
  }
  // Passing ended sets both up_Rozwiazana to 1 and the termination date; leaving it out gives 0
  // and NULL, so the two columns agree in these tests.
  void contract(LONG id, LONG employee, LONG kind, DATE from, std::optional<DATE> to = {},
                std::optional<DATE> ended = {}) {
    conn->Execute(L"INSERT INTO pl_UmowaOPrace (up_Id, up_IdPracownika, up_Numer, up_Rodzaj, up_DataOd, up_DataDo, "
                  L"up_Rozwiazana, up_DataRozwiazania) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {Variant(int32_t{id}), Variant(int32_t{employee}), Variant(L"U" + std::to_wstring(id)),
                   Variant(int32_t{kind}), Variant::from_date(from), date_or_null(to),
                   Variant(int32_t{ended ? 1 : 0}), date_or_null(ended)});
  }
  // Creates a list of its own for the payout and uses id for both rows, so an id can be used once
  // per test. The month is stored on the list, since lp_Data is what the procedure compares.
  void payout(LONG id, LONG contractId, DATE month) {
    conn->Execute(L"INSERT INTO pl_ListaPlac (lp_Id, lp_Numer, lp_Data) VALUES (?, ?, ?)",
                  {Variant(int32_t{id}), Variant(L"LP" + std::to_wstring(id)), Variant::from_date(month)});
    conn->Execute(L"INSERT INTO pl_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (?, ?, ?)",
                  {Variant(int32_t{id}), Variant(int32_t{id}), Variant(int32_t{contractId})});
  }
  // Runs a procedure with its inputs; the command, to read the outputs.
  ComPtr<db::Command> run(const wchar_t* name, std::vector<std::pair<const wchar_t*, Variant>> inputs,
                          std::vector<std::pair<const wchar_t*, LONG>> outputs) {
    auto cmd = db::Command::Create();
    cmd->ActiveConnection(conn.get());
    cmd->CommandText(name);
    cmd->CommandType(db::adCmdStoredProc);
    for (auto& [n, v] : inputs) {
      // Everything that is not a date is declared an integer, including a NULL standing for a
      // missing date. The procedures test for NULL before they convert, so the declared type does
      // not matter there.
      const LONG type = v.vt == VT_DATE ? db::adDate : db::adInteger;
      cmd->Parameters()->Append(cmd->CreateParameter(n, type, db::adParamInput, 1, v).get());
    }
    // Outputs are appended without a value and filled by the procedure. Each one it writes has to
    // be listed, or the call throws.
    for (auto& [n, t] : outputs) cmd->Parameters()->Append(cmd->CreateParameter(n, t, db::adParamOutput, 1).get());
    cmd->Execute(nullptr, db::adCmdStoredProc);
    return cmd;
  }
  static bool flag(const ComPtr<db::Command>& c, const wchar_t* n) {
    const Variant& v = c->Parameters()->Item(n)->Value();
    // boolVal is a member of a union and means something only for VT_BOOL, so the type is checked
    // before it is read.
    EXPECT_EQ(v.vt, VT_BOOL) << com::to_utf8(n);
    return v.boolVal != VARIANT_FALSE;
  }
  ComPtr<db::Connection> conn = db::testing::connect(L":memory:");
};

// The procedure reads payouts and their lists, not the contract's own dates, so the cases vary
// only the dates passed in.
TEST_F(ContractProcedures, PayoutDatesCompareTheListsMonths) {
  contract(1, 1, 2, d(2024, 3, 15), d(2024, 8, 10));
  payout(1, 1, d(2024, 2, 1));  // the month before the start
  payout(2, 1, d(2024, 9, 1));  // the month after the end
  payout(3, 1, d(2024, 3, 1));  // the start's and the end's months are inside
  payout(4, 1, d(2024, 8, 1));
  struct Case {
    const char* name;
    std::optional<LONG> id;
    DATE from;
    std::optional<DATE> to;
    bool before, after;
  };
  // In "both", the start gives the boundary 2024-04-01, with the February and March lists before
  // it, and the end gives 2024-08-01, with the August and September lists on or after it. A start
  // of 2024-02-28 goes back to 2024-02-01, so the list of that day is not before. The NULL id case
  // uses dates that would report contract 1's payouts as before, so its false comes from the
  // missing id.
  const Case cases[] = {
      {"the contract's own period", 1, d(2024, 2, 1), d(2024, 9, 30), false, false},
      {"a start in the month of a payout", 1, d(2024, 2, 28), d(2024, 9, 1), false, false},
      {"a start a month later", 1, d(2024, 3, 1), d(2024, 9, 30), true, false},
      {"an end a month earlier", 1, d(2024, 2, 1), d(2024, 8, 31), false, true},
      {"both", 1, d(2024, 4, 1), d(2024, 7, 31), true, true},
      {"no end", 1, d(2024, 2, 1), {}, false, false},
      {"a NULL id", {}, d(2025, 1, 1), d(2025, 1, 31), false, false},
      {"another contract", 2, d(2025, 1, 1), d(2025, 1, 31), false, false},
  };
  for (const Case& c : cases) {
    auto cmd = run(L"spWzt_SprawdzDatyWyplat",
                   {{L"idUmowy", id_or_null(c.id)}, {L"dataOd", Variant::from_date(c.from)}, {L"dataDo", date_or_null(c.to)}},
                   {{L"saWyplatyPrzed", db::adBoolean}, {L"saWyplatyPo", db::adBoolean}});
    EXPECT_EQ(flag(cmd, L"saWyplatyPrzed"), c.before) << c.name;
    EXPECT_EQ(flag(cmd, L"saWyplatyPo"), c.after) << c.name;
  }
}

TEST_F(ContractProcedures, FixedTermOverlapUsesTheEarlierOfEndAndTermination) {
  contract(1, 1, 2, d(2024, 1, 1), d(2024, 6, 30));
  contract(2, 1, 2, d(2024, 7, 1), d(2024, 12, 31), d(2024, 9, 30));  // terminated early
  // Open-ended since 2020, it would meet every period below if the query did not filter by
  // employee.
  contract(3, 2, 1, d(2020, 1, 1));                                     // another employee's
  struct Case {
    const char* name;
    std::optional<LONG> id;
    LONG employee;
    DATE from;
    std::optional<DATE> to;
    bool overlaps;
  };
  // Contract 2 counts only to its termination on 2024-09-30: a start on that day meets it, one on
  // 2024-10-01 does not, although its planned end is 2024-12-31. Excluding contract 1 leaves
  // contract 2, which starts on 2024-07-01, a day after the period asked about.
  const Case cases[] = {
      {"inside the first", {}, 1, d(2024, 2, 1), d(2024, 3, 1), true},
      {"ending on the first's start", {}, 1, d(2023, 1, 1), d(2024, 1, 1), true},
      {"ending the day before", {}, 1, d(2023, 1, 1), d(2023, 12, 31), false},
      {"after the termination", {}, 1, d(2024, 10, 1), d(2024, 12, 31), false},
      {"on the termination day", {}, 1, d(2024, 9, 30), d(2024, 12, 31), true},
      {"without end after both", {}, 1, d(2025, 1, 1), {}, false},
      {"without end over both", {}, 1, d(2023, 1, 1), {}, true},
      {"the first itself excluded", 1, 1, d(2024, 1, 1), d(2024, 6, 30), false},
      {"another employee", {}, 3, d(2024, 1, 1), d(2024, 6, 30), false},
  };
  for (const Case& c : cases) {
    auto cmd = run(L"spWzt_SprawdzInneUmowyOkr",
                   {{L"idUmowy", id_or_null(c.id)}, {L"dataOd", Variant::from_date(c.from)}, {L"dataDo", date_or_null(c.to)},
                    {L"idPracownika", Variant(int32_t{c.employee})}},
                   {{L"saUmowy", db::adBoolean}});
    EXPECT_EQ(flag(cmd, L"saUmowy"), c.overlaps) << c.name;
  }
}

TEST_F(ContractProcedures, OpenEndedCheckTellsASecondOpenEndedContractFirst) {
  contract(1, 1, 1, d(2020, 1, 1));                                     // open-ended, in force
  // Its kind is 1, but the termination keeps it out of the first query, so it can only lead to
  // answer 2, through its end on 2023-06-30.
  contract(2, 2, 1, d(2020, 1, 1), {}, d(2023, 6, 30));                 // open-ended, terminated
  contract(3, 2, 2, d(2024, 1, 1), d(2024, 12, 31));                    // fixed term
  struct Case {
    const char* name;
    std::optional<LONG> id;
    LONG employee;
    DATE from;
    LONG answer;
  };
  // For employee 2, a start on 2024-06-01 is reached by the fixed term ending 2024-12-31, giving
  // 2; a start on 2025-01-01 is past both ends, giving 0. Employee 1 gets 1 even for 2010, since
  // that answer does not depend on the start.
  const Case cases[] = {
      {"a second open-ended", {}, 1, d(2025, 1, 1), 1},
      {"even before it", {}, 1, d(2010, 1, 1), 1},
      {"the contract itself", 1, 1, d(2020, 1, 1), 0},
      {"a start before the fixed term's end", {}, 2, d(2024, 6, 1), 2},
      {"a start before the termination", {}, 2, d(2023, 1, 1), 2},
      {"a start after every end", {}, 2, d(2025, 1, 1), 0},
      {"an employee without contracts", {}, 9, d(2024, 1, 1), 0},
  };
  for (const Case& c : cases) {
    auto cmd = run(L"spWzt_SprawdzInneUmowyNieokr",
                   {{L"idUmowy", id_or_null(c.id)}, {L"dataOd", Variant::from_date(c.from)},
                    {L"idPracownika", Variant(int32_t{c.employee})}},
                   {{L"saUmowy", db::adInteger}});
    // The answer is one of three numbers, not a flag, so it is read as an integer.
    EXPECT_EQ(cmd->Parameters()->Item(L"saUmowy")->Value().to_long(), c.answer) << c.name;
  }
}

TEST_F(ContractProcedures, AMissingStartIsRefused) {
  // dataOd is appended with a NULL value, so the error is the one for an invalid date and not the
  // one for a parameter that was not supplied.
  EXPECT_EQ(db::testing::hr_of([&] {
              run(L"spWzt_SprawdzInneUmowyNieokr",
                  {{L"idUmowy", Variant::null()}, {L"dataOd", Variant::null()}, {L"idPracownika", Variant(int32_t{1})}},
                  {{L"saUmowy", db::adInteger}});
            }),
            E_INVALIDARG);
}

}  // namespace
