#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/db/db_testing.h"
#include "platform/db/stamped_cache.h"
#include "platform/db/transaction.h"

namespace db::testing {
namespace {

// Each change is made on a fresh database with table r (watched) and o:
// the stamp of r must move exactly when rows of r may have changed.
TEST(TablesStamp, MovesWhenTheTableMayHaveChangedAndOnlyThen) {
  struct Case {
    const char* what;
    std::function<void(Connection& c, Connection& other)> change;
    bool moves;
  };
  const Case cases[] = {
      {"insert", [](Connection& c, Connection&) { c.Execute(L"INSERT INTO r VALUES (3, 'c')"); }, true},
      {"update", [](Connection& c, Connection&) { c.Execute(L"UPDATE R SET v = 'x' WHERE id = 1"); }, true},
      {"delete by key", [](Connection& c, Connection&) { c.Execute(L"DELETE FROM r WHERE id = 1"); }, true},
      {"delete of every row", [](Connection& c, Connection&) { c.Execute(L"DELETE FROM r"); }, true},
      {"rows written by a recordset",
       [](Connection& c, Connection&) {
         auto rs = Recordset::Create();
         rs->CursorLocation(adUseClient);
         rs->Open(L"SELECT * FROM r", &c, adOpenStatic, adLockBatchOptimistic);
         rs->Fields()->Item(L"v")->Value(com::Variant(L"w"));
         rs->UpdateBatch();
       },
       true},
      {"a commit of another connection",
       [](Connection&, Connection& other) { other.Execute(L"INSERT INTO r VALUES (4, 'd')"); }, true},
      {"the table made anew",
       [](Connection& c, Connection&) {
         c.Execute(L"DROP TABLE r");
         c.Execute(L"CREATE TABLE r (id int PRIMARY KEY, v nvarchar(10))");
       },
       true},
      {"a table without rowids emptied",
       [](Connection& c, Connection&) {
         c.Execute(L"DROP TABLE r");
         c.Execute(L"CREATE TABLE r (id int PRIMARY KEY, v nvarchar(10)) WITHOUT ROWID");
         c.Execute(L"INSERT INTO r VALUES (1, 'a')");
       },
       true},
      {"another table written", [](Connection& c, Connection&) { c.Execute(L"INSERT INTO o VALUES (8)"); }, false},
      {"another connection's work not committed",
       [](Connection&, Connection& other) {
         other.BeginTrans();
         other.Execute(L"INSERT INTO r VALUES (5, 'e')");
       },
       false},
      {"a read", [](Connection& c, Connection&) { c.Execute(L"SELECT * FROM r WHERE id = 1"); }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TempFolder folder;
    auto c = connect(folder.file("firma.db"));
    c->Execute(L"CREATE TABLE r (id int PRIMARY KEY, v nvarchar(10))");
    c->Execute(L"CREATE TABLE o (id int PRIMARY KEY)");
    c->Execute(L"INSERT INTO r VALUES (1, 'a'), (2, 'b')");
    auto other = connect(folder.file("firma.db"));
    const Connection::TablesStamp before = c->StampOf({L"r"});
    k.change(*c, *other);
    EXPECT_EQ(c->StampOf({L"R"}) != before, k.moves);
    if (other->InTransaction()) other->RollbackTrans();
  }
}

// Work taken back leaves a stamp unlike the one seen while it was there:
// a rollback, a savepoint's rollback, a failed batch of rows.
TEST(TablesStamp, WorkTakenBackMovesIt) {
  TempFolder folder;
  auto c = connect(folder.file("firma.db"));
  c->Execute(L"CREATE TABLE r (id int PRIMARY KEY, v nvarchar(10))");
  std::vector<Connection::TablesStamp> seen{c->StampOf({L"r"})};
  auto differs = [&] {
    const Connection::TablesStamp now = c->StampOf({L"r"});
    for (const auto& s : seen)
      if (s == now) return false;
    seen.push_back(now);
    return true;
  };
  c->BeginTrans();
  c->Execute(L"INSERT INTO r VALUES (1, 'a')");
  EXPECT_TRUE(differs());
  c->RollbackTrans();
  EXPECT_TRUE(differs()) << "a rollback";

  c->BeginTrans();
  {
    TransactionScope inner(*c);
    c->Execute(L"INSERT INTO r VALUES (2, 'b')");
    EXPECT_TRUE(differs());
    inner.Rollback();
  }
  EXPECT_TRUE(differs()) << "a savepoint's rollback";
  c->CommitTrans();
}

// One database holding the tables named, and two connections to it.
struct TwoConnections {
  TempFolder folder;
  com::ComPtr<Connection> c, other;
  explicit TwoConnections(std::initializer_list<const wchar_t*> tables) : c(connect(folder.file("firma.db"))) {
    for (const wchar_t* t : tables) c->Execute(std::wstring(L"CREATE TABLE ") + t + L" (id int PRIMARY KEY)");
    other = connect(folder.file("firma.db"));
  }
};

// Inside a write transaction no other connection commits; once it ends,
// another's commit is seen by the next transaction's stamp.
TEST(TablesStamp, SeesAnotherCommitBetweenWriteTransactions) {
  TwoConnections db({L"r", L"o"});
  auto& c = db.c;
  auto& other = db.other;
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    c->BeginTrans();
    const Connection::TablesStamp inside = c->StampOf({L"r"});
    EXPECT_EQ(c->StampOf({L"r"}), inside);
    c->Execute(L"INSERT INTO o VALUES (1)");
    EXPECT_EQ(c->StampOf({L"r"}), inside);
    if (commit) c->CommitTrans();
    else c->RollbackTrans();
    other->Execute(L"INSERT INTO r SELECT COUNT(*) FROM r");
    c->BeginTrans();
    EXPECT_NE(c->StampOf({L"r"}), inside);
    c->RollbackTrans();
    c->Execute(L"DELETE FROM o");
  }
}

// The database's version is read anew also once the connection let its
// statements go; names out of ASCII are found as well.
TEST(TablesStamp, SeesAnotherCommitAfterTheStatementsWereLetGo) {
  TwoConnections db({L"r", L"[Źródło]"});
  auto& c = db.c;
  auto& other = db.other;
  const Connection::TablesStamp first = c->StampOf({L"r"});
  for (int i = 0; i < 600; ++i) c->Execute(L"SELECT " + std::to_wstring(i) + L" AS n");  // more texts than are kept
  other->Execute(L"INSERT INTO r VALUES (1)");
  const Connection::TablesStamp second = c->StampOf({L"r"});
  EXPECT_NE(second, first);
  EXPECT_EQ(c->StampOf({L"r"}), second);

  c->BeginTrans();
  const Connection::TablesStamp before = c->StampOf({L"źródło"});
  c->Execute(L"INSERT INTO r VALUES (2)");
  EXPECT_EQ(c->StampOf({L"źródło"}), before);
  c->Execute(L"INSERT INTO [Źródło] VALUES (1)");
  EXPECT_NE(c->StampOf({L"Źródło"}), before);
  c->RollbackTrans();
}

// Stamps of two connections, or of one connection opened again, never match.
TEST(TablesStamp, DiffersBetweenOpenings) {
  TempFolder folder;
  auto a = connect(folder.file("firma.db"));
  a->Execute(L"CREATE TABLE r (id int PRIMARY KEY)");
  auto b = connect(folder.file("firma.db"));
  EXPECT_NE(a->StampOf({L"r"}), b->StampOf({L"r"}));
  const Connection::TablesStamp first = b->StampOf({L"r"});
  b->Close();
  b->Open(folder.file("firma.db"));
  EXPECT_NE(b->StampOf({L"r"}), first);
}

// A kept value is served until its table changes; without a connection the
// value is read each time and nothing is kept.
TEST(StampedCache, ServesAValueUntilItsTableChanges) {
  TempFolder folder;
  auto c = connect(folder.file("firma.db"));
  c->Execute(L"CREATE TABLE r (id int PRIMARY KEY)");
  StampedCache<int, int> kept({L"r"});
  int reads = 0;
  const auto read = [&] { return ++reads; };
  EXPECT_EQ(*kept.get(*c, 0, read), 1);
  EXPECT_EQ(*kept.get(c.get(), 0, read), 1);
  c->Execute(L"INSERT INTO r VALUES (1)");
  EXPECT_EQ(*kept.get(c.get(), 0, read), 2);
  EXPECT_EQ(*kept.get(static_cast<Connection*>(nullptr), 0, read), 3);
  EXPECT_EQ(*kept.get(static_cast<Connection*>(nullptr), 0, read), 4);
  EXPECT_EQ(*kept.get(*c, 0, read), 2);
}

}  // namespace
}  // namespace db::testing
