#include <gtest/gtest.h>

#include <functional>

#include "platform/db/dialect.h"
#include "platform/db/db_testing.h"

namespace db::testing {
namespace {

class LiftTest : public ::testing::Test {
 protected:
  void SetUp() override { conn_ = with_emp(); }
  static com::ComPtr<Connection> with_emp() {
    com::ComPtr<Connection> c = connect(L":memory:");
    c->Execute(L"CREATE TABLE emp (id int PRIMARY KEY, name nvarchar(30), dept int, salary money)");
    c->Execute(L"INSERT INTO emp VALUES (1, 'Anna', 1, 100.5), (2, 'Bartek', 1, 45.25), (3, 'Celina', 2, 250), "
               L"(4, 'a = 5', -1, 3000000000)");
    return c;
  }
  std::vector<int32_t> ids(const std::wstring& sql) { return column_ints(open(conn_, sql.c_str()), L"id"); }
  // A text and the ids of its rows.
  struct Rows {
    const wchar_t* sql;
    std::vector<int32_t> ids;
  };
  // Every text run in turn, the whole list as many times as rounds.
  void expect_rows(const std::vector<Rows>& cases, int rounds) {
    for (int round = 0; round < rounds; ++round)
      for (const Rows& c : cases) EXPECT_EQ(ids(c.sql), c.ids) << round << ": " << com::to_utf8(c.sql);
  }
  com::ComPtr<Connection> conn_;
};

// Texts that differ only in literals, run one after another on one
// connection, each giving its own rows.
TEST_F(LiftTest, EachLiteralGivesItsOwnRows) {
  expect_rows({
      {L"SELECT id FROM emp WHERE id = 1", {1}},
      {L"SELECT id FROM emp WHERE id = 3", {3}},
      {L"SELECT id FROM emp WHERE id=2", {2}},
      {L"SELECT id FROM emp WHERE id >= 2 AND dept = 1 ORDER BY id", {2}},
      {L"SELECT id FROM emp WHERE id >= 1 AND dept = 1 ORDER BY id", {1, 2}},
      {L"SELECT id FROM emp WHERE dept <> -1 AND id <= 2 ORDER BY id", {1, 2}},
      {L"SELECT id FROM emp WHERE dept = -1", {4}},
      {L"SELECT id FROM emp WHERE dept = - 1", {4}},
      {L"SELECT id FROM emp WHERE dept != 1 ORDER BY id", {3, 4}},
      {L"SELECT id FROM emp WHERE name = 'a = 5'", {4}},           // inside a string: text
      {L"SELECT id FROM emp WHERE name = N'a = 5'", {4}},
      {L"SELECT id FROM emp WHERE salary = 3000000000", {4}},      // past int: as written
      {L"SELECT id FROM emp WHERE salary = 250.0", {3}},
      {L"SELECT id FROM emp WHERE salary > 100.5", {3, 4}},
      {L"SELECT id FROM emp WHERE id = 0x02", {2}},
      {L"SELECT id FROM emp WHERE id = 1 -- = 3\n OR id = 2 ORDER BY id", {1, 2}},
      {L"SELECT id FROM emp WHERE id = 1 /* = 3 /* = 4 */ */ OR id = 3 ORDER BY id", {1, 3}},
      {L"SELECT id FROM emp WHERE 1 = 0", {}},
      {L"SELECT id FROM emp WHERE 1 = 1 ORDER BY 1 DESC", {4, 3, 2, 1}},
      {L"SELECT id FROM emp WHERE id IN (2, 3) AND dept = 2", {3}},
      {L"SELECT id FROM emp WHERE id IN (1, 3) ORDER BY id", {1, 3}},
      {L"SELECT id FROM emp WHERE id IN (4,2) ORDER BY id", {2, 4}},
      {L"SELECT id FROM emp WHERE dept IN (-1, 2) ORDER BY id", {3, 4}},
      {L"SELECT id FROM emp WHERE id NOT IN (1, 2, 3)", {4}},
      {L"SELECT id FROM emp WHERE id IN (3, dept) ORDER BY id", {1, 3}},
      {L"SELECT id FROM emp WHERE id IN (SELECT id FROM emp WHERE dept = 2)", {3}},
      {L"SELECT id FROM emp WHERE name IN ('1', 'Anna')", {1}},
      {L"SELECT q.id FROM (SELECT id FROM emp WHERE dept = 1) AS q WHERE q.id <> 1", {2}},
      {L"SELECT q.id FROM (SELECT id FROM emp WHERE dept = 2) AS q WHERE q.id <> 1", {3}},
      {L"SELECT e.id FROM emp e INNER JOIN emp f ON f.id = e.id AND f.dept = 2", {3}},
      {L"SELECT e.id FROM emp e INNER JOIN emp f ON f.id = e.id AND f.dept = -1", {4}},
      {L"SELECT id FROM emp WHERE (SELECT COUNT(*) FROM emp WHERE dept = 1) = 2 AND id = 4", {4}},
      {L"SELECT id FROM emp WHERE id = 2 UNION ALL SELECT id FROM emp WHERE id = 3", {2, 3}},
      {L"SELECT TOP 1 id FROM emp WHERE dept = 1 ORDER BY id DESC", {2}},
      {L"SELECT id FROM emp WHERE CASE WHEN dept = 2 THEN 1 ELSE 0 END = 1", {3}},
      {L"SELECT id FROM emp WHERE dept * 2 = 5 / 2", {1, 2}},      // integer division kept
      {L"SELECT id FROM emp WHERE 2 = 5 / 2 AND id < 3 ORDER BY id", {1, 2}},
  }, 2);
}

// Literals between the text's own parameters: each value reaches its place,
// outputs too.
TEST_F(LiftTest, ParametersAroundLiteralsKeepTheirPlaces) {
  for (int dept : {1, 2}) {
    com::ComPtr<Command> cmd = Command::Create();
    cmd->ActiveConnection(conn_);
    cmd->CommandText(L"SELECT ?=COUNT(*), ?=MAX(name) FROM emp WHERE id >= 2 AND dept = ? AND id <> 9 AND name <> ?");
    auto params = cmd->Parameters();
    params->Append(cmd->CreateParameter(L"count", adInteger, adParamOutput));
    params->Append(cmd->CreateParameter(L"name", adVarWChar, adParamOutput, 30));
    params->Append(cmd->CreateParameter(L"dept", adInteger, adParamInput, 0, com::Variant(dept)));
    params->Append(cmd->CreateParameter(L"not", adVarWChar, adParamInput, 30, com::Variant(L"Anna")));
    cmd->Execute(nullptr, adExecuteNoRecords);
    EXPECT_EQ(params->Item(L"count")->Value().lVal, 1) << dept;
    EXPECT_EQ(params->Item(L"name")->Value().to_wstring(), dept == 1 ? L"Bartek" : L"Celina");
  }
  auto rs = conn_->Execute(L"SELECT id FROM emp WHERE dept = ? AND id > 1 AND name <> ? ORDER BY id",
                           {com::Variant(1), com::Variant(L"x")});
  EXPECT_EQ(column_ints(rs, L"id"), (std::vector<int32_t>{2}));
  // Too few values: counted without the literals.
  EXPECT_EQ(hr_of([&] { conn_->Execute(L"SELECT id FROM emp WHERE id = 1 AND dept = ?"); }), DB_E_PARAMNOTOPTIONAL);
}

// The literals of a written text are bound only where the translation is
// the same with them; one whose translation depends on them keeps its own.
TEST_F(LiftTest, TranslationsAreSharedOnlyWhereTheyAgree) {
  const struct {
    const wchar_t* sql;
    std::vector<int32_t> values;  // empty: translated as it stands
  } cases[] = {
      {L"SELECT id FROM emp WHERE id = 12 AND dept <> -3", {12, 3}},
      {L"SELECT id FROM emp WHERE id = ? AND dept=7", {7}},
      {L"SELECT id FROM emp WHERE id IN (1, -2)", {1, 2}},
      {L"SELECT id FROM emp WHERE id IN (1, dept)", {}},
      {L"SELECT id FROM emp WHERE id IN (1, 2.5)", {}},
      {L"SELECT q.id FROM (SELECT id FROM emp WHERE dept = 1) AS q", {1}},
      {L"SELECT id FROM emp WHERE name = 'x = 5'", {}},
      {L"SELECT id FROM emp WHERE salary = 1.5", {}},
      {L"SELECT id FROM emp WHERE salary = 3000000000", {}},
      {L"SELECT id FROM emp WHERE dept * 2 = 5 / 2", {}},
      {L"CREATE TABLE k (a int CHECK (a > 0))", {}},
  };
  for (const auto& c : cases) {
    dialect::translate_lifted(c.sql);  // a lifted text is checked when it comes again
    dialect::Lifted l = dialect::translate_lifted(c.sql);
    EXPECT_EQ(l.values, c.values) << com::to_utf8(c.sql);
    EXPECT_EQ(l.translation != nullptr, !c.values.empty()) << com::to_utf8(c.sql);
  }
  // Texts differing in a literal share one translation from the second on.
  EXPECT_FALSE(dialect::translate_lifted(L"SELECT dept AS first_sight FROM emp WHERE id = 40").translation);
  auto second = dialect::translate_lifted(L"SELECT dept AS first_sight FROM emp WHERE id = 41").translation;
  ASSERT_TRUE(second);
  EXPECT_EQ(second, dialect::translate_lifted(L"SELECT dept AS first_sight FROM emp WHERE id = 42").translation);
}

}  // namespace
}  // namespace db::testing

namespace db::testing {
namespace {

// A kept translation or prepared statement serves only the texts it was made
// for: one lifted text reached with its parameters in other places, texts
// differing in a literal that is not lifted, the same text after the schema
// changed or after its statements were let go.
TEST_F(LiftTest, KeptTranslationsServeOnlyTheirOwnTexts) {
  // "? / 2" divides as a decimal, "5 / 2" as integers: the two texts lift to one text, which
  // is the first's own translation and not the second's. The second comes when the first
  // was lifted, on this connection and on one that never saw the first.
  com::ComPtr<Connection> other = with_emp();
  const struct {
    Connection* conn;
    const wchar_t* sql;
    int param;
    std::vector<int32_t> ids;
  } runs[] = {
      {conn_.get(), L"SELECT id FROM emp WHERE dept * 2 = ? / 2 AND id = 1", 5, {}},
      {conn_.get(), L"SELECT id FROM emp WHERE dept * 2 = 5 / 2 AND id = ?", 2, {2}},
      {conn_.get(), L"SELECT id FROM emp WHERE dept * 4 = ? / 2 AND id = 1", 5, {}},
      {other.get(), L"SELECT id FROM emp WHERE dept * 4 = 9 / 2 AND id = ?", 2, {2}},
  };
  for (const auto& r : runs)
    for (int round = 0; round < 3; ++round)
      EXPECT_EQ(column_ints(r.conn->Execute(r.sql, {com::Variant(r.param)}), L"id"), r.ids)
          << round << ": " << com::to_utf8(r.sql);
  expect_rows({
      {L"SELECT id FROM emp WHERE name = 'Anna'", {1}},
      {L"SELECT id FROM emp WHERE name = 'Celina'", {3}},
      {L"SELECT id FROM emp WHERE salary = 100.5", {1}},
      {L"SELECT id FROM emp WHERE salary = 45.25", {2}},
      {L"SELECT id FROM emp WHERE dept * 2 = 5 / 2 AND id = 2", {2}},
      {L"SELECT id FROM emp WHERE dept * 2 = 4 / 2 AND id = 2", {2}},
      {L"SELECT id FROM emp WHERE dept * 2 = 3 / 2 AND id = 2", {}},
  }, 3);
}

TEST(KeptStatements, AreLetGoWithTheirStatementsAndTheSchema) {
  TempFolder folder;
  const std::wstring file = folder.file("kept.db");
  com::ComPtr<Connection> conn = connect(file);
  conn->Execute(L"CREATE TABLE t (id int PRIMARY KEY, a int, b int)");
  conn->Execute(L"INSERT INTO t VALUES (1, 7, 2), (2, 9, 2), (3, 11, 2)");
  // Division between the columns: integers while they are int.
  auto quotients = [&] {
    std::vector<double> r;
    for (int id = 1; id <= 3; ++id) {
      auto rs = conn->Execute(L"SELECT a / b AS q FROM t WHERE id = " + std::to_wstring(id));
      r.push_back(rs->Fields()->Item(L"q")->Value().to_double());
    }
    return r;
  };
  const std::vector<double> whole{3, 4, 5}, decimal{3.5, 4.5, 5.5};
  const struct {
    const char* step;
    std::function<void()> act;
    std::vector<double> expected;
  } steps[] = {
      {"first", [] {}, whole},
      {"other statements pushed them out",
       [&] {
         for (int i = 0; i < 700; ++i) conn->Execute(L"SELECT 'text " + std::to_wstring(i) + L"' AS x");
       },
       whole},
      {"the columns became decimal",
       [&] {
         conn->Execute(L"DROP TABLE t");
         conn->Execute(L"CREATE TABLE t (id int PRIMARY KEY, a decimal(10, 2), b decimal(10, 2))");
         conn->Execute(L"INSERT INTO t VALUES (1, 7, 2), (2, 9, 2), (3, 11, 2)");
       },
       decimal},
      {"reopened",
       [&] {
         conn->Close();
         conn->Open(file);
       },
       decimal},
  };
  for (const auto& s : steps) {
    s.act();
    for (int round = 0; round < 2; ++round) EXPECT_EQ(quotients(), s.expected) << s.step << ", round " << round;
  }
}

}  // namespace
}  // namespace db::testing
