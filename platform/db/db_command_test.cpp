/*
 * Runs SQL commands and procedures written in C++ on in-memory databases and checks the rows,
 * output values and error codes that come back. The fixture makes a small employee table before
 * each test, and its helper ties a new command to that connection. A typical test then appends
 * parameters in the order of the question marks, executes, and reads either the returned recordset
 * or the output parameters. Output values are read from the command's own parameter list after the
 * run, so they need no recordset.
 */
#include <gtest/gtest.h>

#include "platform/db/db_testing.h"

namespace db::testing {
namespace {

// GoogleTest builds a new fixture object for each test, so rows added or tables dropped by one
// test do not reach the next.
class CommandTest : public ::testing::Test {
 protected:
  // Expected values below rest on these rows: dept 1 has salaries 100.5 and 45.25, together
  // 145.75, and dept 2 has one row whose hired date is NULL.
  void SetUp() override {
    com::ComPtr<Connection> c = connect(L":memory:");
    conn_.swap(c);
    conn_->Execute(L"CREATE TABLE emp (id int PRIMARY KEY, name nvarchar(30), dept int, salary money, hired datetime)");
    conn_->Execute(L"INSERT INTO emp VALUES (1, 'Anna', 1, 100.5, '2019-03-01 00:00:00'), "
                   L"(2, 'Bartek', 1, 45.25, '2020-06-15 00:00:00'), (3, 'Celina', 2, 250, NULL)");
  }
  // Gives a command tied to conn_ but without parameters. A test may still point it at another
  // connection before executing, as the lookup further down does.
  com::ComPtr<Command> command(const wchar_t* text, LONG type = adCmdText) {
    com::ComPtr<Command> cmd = Command::Create();
    cmd->ActiveConnection(conn_);
    cmd->CommandText(text);
    cmd->CommandType(type);
    return cmd;
  }
  com::ComPtr<Connection> conn_;
};

// A text given by reference (VT_BYREF | VT_BSTR, as a lent text is) is
// stored as the same text given as a BSTR: empty, short, long, Polish.
TEST_F(CommandTest, TextsByReferenceAreStoredAsGiven) {
  conn_->Execute(L"CREATE TABLE note (id int PRIMARY KEY, body ntext)");
  // The last text has 40000 + 1 + 9 = 40010 characters, with non-ASCII ones only at the end, so a
  // cut or a length counted in bytes would show.
  const std::wstring texts[] = {L"", L"a", L"zażółć gęślą jaźń", std::wstring(40000, L'x') + L"ł" + std::wstring(9, L'\u20AC')};
  int32_t id = 0;
  for (const std::wstring& text : texts) {
    com::LendableText t;
    t.chars() += text;
    // The variant below holds only the address of this local pointer, so lent and t must both live
    // until Execute has returned.
    BSTR lent = t.lend();
    com::Variant byref;
    byref.vt = VT_BSTR | VT_BYREF;
    byref.pbstrVal = &lent;
    // The id is raised here and used again by the SELECT, so each round reads back the row it has
    // just written.
    conn_->Execute(L"INSERT INTO note VALUES (?, ?)", {com::Variant(++id), byref});
    auto rs = conn_->Execute(L"SELECT body, length(body) FROM note WHERE id = ?", {com::Variant(id)});
    // LONG{0} picks the lookup by position; a bare 0 could also be taken as a null pointer for the
    // lookup by name.
    EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_wstring(), text) << id;
    EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_long(), static_cast<LONG>(text.size())) << id;
  }
}

TEST_F(CommandTest, InputParametersAreBoundInOrder) {
  auto cmd = command(L"SELECT id FROM emp WHERE dept = ? AND salary > ? ORDER BY id");
  cmd->Parameters()->Append(cmd->CreateParameter(L"dept", adInteger, adParamInput, 0, com::Variant(1)));
  // The limit is given as text to a currency parameter. In dept 1 only Anna's 100.5 is above 50;
  // Bartek's 45.25 is not.
  cmd->Parameters()->Append(cmd->CreateParameter(L"min", adCurrency, adParamInput, 0, com::Variant(L"50")));
  auto rs = cmd->Execute();
  EXPECT_EQ(column_ints(rs, L"id"), (std::vector<int32_t>{1}));
  // Names are found without regard to case. The same command then runs with the new limit 0, which
  // lets both rows of dept 1 through.
  cmd->Parameters()->Item(L"MIN")->Value(com::Variant::currency(0));
  EXPECT_EQ(column_ints(cmd->Execute(), L"id"), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(hr_of([&] { cmd->Parameters()->Item(L"max"); }), ADO_E_ITEMNOTFOUND);
  // Positions count from zero, so with two parameters 2 is the first one out of range.
  EXPECT_EQ(hr_of([&] { cmd->Parameters()->Item(2); }), ADO_E_ITEMNOTFOUND);
  // Removing the second parameter leaves two question marks with one value, and the run is refused
  // instead of taking NULL for the other.
  cmd->Parameters()->Delete(1);
  EXPECT_EQ(hr_of([&] { cmd->Execute(); }), DB_E_PARAMNOTOPTIONAL);
}

TEST_F(CommandTest, ValuesNeverBecomeSqlText) {
  // Pasted into the statement, the quote would end the literal and the rest would drop the table.
  // Bound as a value, it has to come back unchanged.
  const std::wstring hostile = L"x'); DROP TABLE emp; --";
  auto cmd = command(L"INSERT INTO emp (id, name) VALUES (?, ?)");
  cmd->Parameters()->Append(cmd->CreateParameter(L"id", adInteger, adParamInput, 0, com::Variant(9)));
  cmd->Parameters()->Append(cmd->CreateParameter(L"name", adVarWChar, adParamInput, 30, com::Variant(hostile)));
  LONG affected = 0;
  // With adExecuteNoRecords the returned pointer is null, and the number of inserted rows arrives
  // through affected.
  EXPECT_FALSE(cmd->Execute(&affected, adExecuteNoRecords));
  EXPECT_EQ(affected, 1);
  EXPECT_EQ(S(open(conn_, L"SELECT name FROM emp WHERE id = 9"), L"name"), hostile);
  // Three rows from SetUp and the new one make 4, which also shows that the table still exists.
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM emp"), 4);
}

TEST_F(CommandTest, OutputAssignmentsSetTheOutputParameters) {
  // Each "?=" marks a column whose value goes to an output parameter. The marks are numbered from
  // left to right, so dept, the only input, must be appended fifth.
  auto cmd = command(L"SELECT ?=COUNT(*), ?=MAX(name), ?=SUM(salary), ?=MIN(hired) FROM emp WHERE dept = ?");
  auto params = cmd->Parameters();
  params->Append(cmd->CreateParameter(L"count", adInteger, adParamOutput));
  params->Append(cmd->CreateParameter(L"name", adVarWChar, adParamOutput, 30));
  params->Append(cmd->CreateParameter(L"sum", adCurrency, adParamOutput));
  params->Append(cmd->CreateParameter(L"first", adDate, adParamOutput));
  params->Append(cmd->CreateParameter(L"dept", adInteger, adParamInput, 0, com::Variant(1)));
  cmd->Execute(nullptr, adExecuteNoRecords);
  EXPECT_EQ(params->Item(L"count")->Value().vt, VT_I4);
  EXPECT_EQ(params->Item(L"count")->Value().lVal, 2);
  EXPECT_EQ(params->Item(L"name")->Value().to_wstring(), L"Bartek");
  EXPECT_EQ(params->Item(L"sum")->Value().vt, VT_CY);
  // Currency is an integer scaled by 10000: 100.5 + 45.25 = 145.75 is held as 1457500.
  EXPECT_EQ(params->Item(L"sum")->Value().cyVal.int64, 1457500);
  EXPECT_EQ(params->Item(L"first")->Value().vt, VT_DATE);
  // A DATE counts days from 30 December 1899, and midnight leaves no fraction.
  EXPECT_DOUBLE_EQ(params->Item(L"first")->Value().date, 43525.0);  // 2019-03-01

  // No row: the outputs become NULL.
  auto none = command(L"SELECT ?=name FROM emp WHERE id = ?");
  // The output starts with a value, so the NULL read afterwards must come from the run and not
  // from a parameter that was never set.
  none->Parameters()->Append(none->CreateParameter(L"Output", adVarWChar, adParamOutput, 30, com::Variant(L"old")));
  none->Parameters()->Append(none->CreateParameter(L"Input", adInteger, adParamInput, 0, com::Variant(77)));
  none->Execute();
  EXPECT_TRUE(none->Parameters()->Item(L"Output")->Value().is_null());
  // An output of the wrong type.
  auto wrong = command(L"SELECT ?=name FROM emp WHERE id = 1");
  // The column holds 'Anna', which has no integer form, so the error comes from Execute and not
  // from appending the parameter.
  wrong->Parameters()->Append(wrong->CreateParameter(L"Output", adInteger, adParamOutput));
  EXPECT_EQ(hr_of([&] { wrong->Execute(); }), DB_E_CANTCONVERTVALUE);
}

// One output statement run again and again, after its table was made anew
// with other types and after a value of no declared type changed its kind.
TEST_F(CommandTest, OutputsTakeTheirTypesAsEachRunFindsThem) {
  conn_->Execute(L"CREATE TABLE loose (id int PRIMARY KEY, v)");
  conn_->Execute(L"INSERT INTO loose VALUES (1, 7)");
  // Each call builds a new command with the same text on the same connection, so only the SQL text
  // and the table link one run to the next.
  auto run = [&] {
    auto cmd = command(L"SELECT ?=v FROM loose WHERE id = 1");
    cmd->Parameters()->Append(cmd->CreateParameter(L"v", adVariant, adParamOutput));
    cmd->Execute(nullptr, adExecuteNoRecords);
    return cmd->Parameters()->Item(L"v")->Value();
  };
  com::Variant v = run();
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 7);
  // The column has no declared type, so the result type follows the stored value: VT_I4 for 7
  // before, text from here on.
  conn_->Execute(L"UPDATE loose SET v = 'siedem'");
  EXPECT_EQ(run().to_wstring(), L"siedem");
  conn_->Execute(L"DROP TABLE loose");
  conn_->Execute(L"CREATE TABLE loose (id int PRIMARY KEY, v money)");
  conn_->Execute(L"INSERT INTO loose VALUES (1, 2.5)");
  // The column is now declared as money, so the unchanged statement must give currency: 2.5 *
  // 10000 = 25000.
  v = run();
  EXPECT_EQ(v.vt, VT_CY);
  EXPECT_EQ(v.cyVal.int64, 25000);
}

TEST_F(CommandTest, StoredProceduresAreCppFunctions) {
  conn_->Execute(L"CREATE TABLE flags (obj int, flag int)");
  // The procedure receives the calling connection and the command's parameters. It reads its
  // inputs by name, writes its result into the output parameter, and returns null because it has
  // no rows to give.
  conn_->RegisterProcedure(L"spFlaguj", [](Connection& c, Parameters& p) -> com::ComPtr<Recordset> {
    std::vector<com::Variant> args{p.Item(L"IdObiektu")->Value(), p.Item(L"IdFlagi")->Value()};
    c.Execute(L"INSERT INTO flags VALUES (?, ?)", args);
    p.Item(L"Wynik")->Value(com::Variant(static_cast<int32_t>(scalar(&c, L"SELECT COUNT(*) FROM flags"))));
    return nullptr;
  });
  auto cmd = command(L"spFlaguj", adCmdStoredProc);
  cmd->Parameters()->Append(cmd->CreateParameter(L"IdObiektu", adInteger, adParamInput, 0, com::Variant(5)));
  cmd->Parameters()->Append(cmd->CreateParameter(L"IdFlagi", adInteger, adParamInput, 0, com::Variant(2)));
  cmd->Parameters()->Append(cmd->CreateParameter(L"Wynik", adInteger, adParamOutput));
  EXPECT_FALSE(cmd->Execute());
  // The second run reuses the same parameters and adds a second row, so the output is the new
  // count 2 and the obj values add up to 5 + 5 = 10.
  cmd->Execute();
  EXPECT_EQ(cmd->Parameters()->Item(L"Wynik")->Value().lVal, 2);
  EXPECT_EQ(scalar(conn_, L"SELECT SUM(obj) FROM flags"), 10);

  // One registered for every connection, giving rows; names are case-insensitive.
  RegisterProcedure(L"spLookup", [](Connection& c, Parameters& p) {
    std::vector<com::Variant> args{p.Item(L"Input")->Value()};
    return c.Execute(L"SELECT name FROM emp WHERE dept = ? ORDER BY id", args);
  });
  // A separate database with its own emp table. Getting Ewa, and not Anna and Bartek, shows that
  // the procedure works on the command's connection.
  auto other = connect(L":memory:");
  other->Execute(L"CREATE TABLE emp (id int, name nvarchar(30), dept int)");
  other->Execute(L"INSERT INTO emp VALUES (1, 'Ewa', 1), (2, 'Igor', 2)");
  // The schema prefix and the brackets do not stop the name from matching the one registered as
  // spLookup.
  auto lookup = command(L"[dbo].[SPLOOKUP]", adCmdStoredProc);
  lookup->ActiveConnection(other);
  lookup->Parameters()->Append(lookup->CreateParameter(L"Input", adInteger, adParamInput, 0, com::Variant(1)));
  auto rs = lookup->Execute();
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(S(rs, L"name"), L"Ewa");

  // An unknown procedure is reported when the command executes, not when its text is set, and the
  // message carries the name.
  auto missing = command(L"spNieMa", adCmdStoredProc);
  EXPECT_EQ(hr_of([&] { missing->Execute(); }), DB_E_ERRORSINCOMMAND);
  EXPECT_NE(message_of([&] { missing->Execute(); }).find(L"spNieMa"), std::wstring::npos);
}

TEST_F(CommandTest, ExecuteNeedsAnOpenConnection) {
  auto cmd = Command::Create();
  cmd->CommandText(L"SELECT 1");
  // Having no connection and having one that was never opened are different errors: the first is
  // an illegal operation, the second a closed object.
  EXPECT_EQ(hr_of([&] { cmd->Execute(); }), ADO_E_ILLEGALOPERATION);
  auto closed = Connection::Create();
  cmd->ActiveConnection(closed);
  EXPECT_EQ(hr_of([&] { cmd->Execute(); }), ADO_E_OBJECTCLOSED);
  // A bad command type is refused by the setter itself, before any execution.
  EXPECT_EQ(hr_of([&] { cmd->CommandType(3); }), ADO_E_INVALIDARGUMENT);
  EXPECT_EQ(cmd->CommandTimeout(), 30);
  cmd->CommandTimeout(5);
  EXPECT_EQ(cmd->CommandTimeout(), 5);
}

}  // namespace
}  // namespace db::testing
