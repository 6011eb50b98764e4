/*
 * Checks how connections to one database file behave: transactions, locking between sessions,
 * error codes, cached statements, properties and the life of global temporary tables. The fixture
 * opens a file in a temporary folder and stores one row in a table that refers to itself. Many
 * tests open the same path a second time, so that one connection can watch what the other has
 * written, locked or dropped. Failures are turned into an HRESULT or a message by helpers and then
 * compared.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/db/db_testing.h"

namespace db::testing {
namespace {

// The database is a file, not in memory, because the tests need several connections that share the
// same data.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.file("firma.db");
    com::ComPtr<Connection> c = connect(path_);
    conn_.swap(c);
    // parent must name an existing id or be NULL. Row 1 therefore has NULL, and the rows added
    // later can use it as their parent.
    conn_->Execute(L"CREATE TABLE t (id int PRIMARY KEY, name nvarchar(10) NOT NULL, parent int REFERENCES t(id))");
    conn_->Execute(L"INSERT INTO t VALUES (1, 'one', NULL)");
  }
  // Members are destroyed in reverse order, so conn_ lets go of its connection before the folder
  // object goes.
  TempFolder folder_;
  std::wstring path_;
  com::ComPtr<Connection> conn_;
};

TEST_F(ConnectionTest, TransactionsCommitRollBackAndRefuseNesting) {
  EXPECT_EQ(hr_of([&] { conn_->CommitTrans(); }), XACT_E_NOTRANSACTION);
  EXPECT_EQ(hr_of([&] { conn_->RollbackTrans(); }), XACT_E_NOTRANSACTION);
  EXPECT_EQ(conn_->BeginTrans(), 1);
  // The refused second BeginTrans leaves the first transaction open: the two writes that follow
  // are still undone by the rollback.
  EXPECT_EQ(hr_of([&] { conn_->BeginTrans(); }), XACT_E_XTIONEXISTS);
  conn_->Execute(L"INSERT INTO t VALUES (2, 'two', 1)");
  conn_->Execute(L"UPDATE t SET name = 'uno' WHERE id = 1");
  conn_->RollbackTrans();
  EXPECT_FALSE(conn_->InTransaction());
  // Both writes are gone, the inserted row as well as the changed name.
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM t"), 1);
  EXPECT_EQ(S(open(conn_, L"SELECT name FROM t"), L"name"), L"one");
  conn_->BeginTrans();
  conn_->Execute(L"INSERT INTO t VALUES (2, 'two', 1)");
  conn_->CommitTrans();
  // The count is read through a new connection, so the row must have reached the database and not
  // just the session that wrote it.
  EXPECT_EQ(scalar(connect(path_), L"SELECT COUNT(*) FROM t"), 2);
  conn_->IsolationLevel(adXactSerializable);
  EXPECT_EQ(conn_->IsolationLevel(), adXactSerializable);
}

TEST_F(ConnectionTest, TwoConnectionsSeeEachOthersCommittedRows) {
  auto reader = connect(path_);
  conn_->BeginTrans();
  conn_->Execute(L"INSERT INTO t VALUES (2, 'two', 1)");
  EXPECT_EQ(scalar(reader, L"SELECT COUNT(*) FROM t"), 1);  // not yet committed; the reader is not blocked
  conn_->CommitTrans();
  EXPECT_EQ(scalar(reader, L"SELECT COUNT(*) FROM t"), 2);
  // Now the first reader writes. Its parent, row 2, exists only because the other connection has
  // committed.
  reader->Execute(L"INSERT INTO t VALUES (3, 'three', 2)");
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM t"), 3);
}

TEST_F(ConnectionTest, AWriteLockOfAnotherConnectionTimesOut) {
  // The second argument sets the busy timeout, kept short so that the blocked writes below fail
  // soon.
  auto other = connect(path_, 100);
  EXPECT_EQ(other->BusyTimeout(), 100);
  conn_->BeginTrans();
  conn_->Execute(L"INSERT INTO t VALUES (2, 'two', 1)");
  auto started = std::chrono::steady_clock::now();
  std::wstring message;
  HRESULT hr = hr_of([&] {
    // The insert is tried twice. message_of catches the first failure and keeps its text; the
    // second one reaches hr_of and gives the code. The measured time therefore covers two waits.
    message = message_of([&] { other->Execute(L"INSERT INTO t VALUES (3, 'three', 1)"); });
    other->Execute(L"INSERT INTO t VALUES (3, 'three', 1)");
  });
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(hr, DB_E_TIMEOUT);
  EXPECT_NE(message.find(L"locked"), std::wstring::npos) << com::to_utf8(message);
  EXPECT_LT(waited, std::chrono::seconds(3));
  // Beginning a transaction also needs the lock held by conn_. When it times out, the connection
  // must not be left believing that it is in a transaction.
  EXPECT_EQ(hr_of([&] { other->BeginTrans(); }), DB_E_TIMEOUT);
  EXPECT_FALSE(other->InTransaction());
  conn_->CommitTrans();
  // The same insert works once the lock is released. Had an earlier try stored row 3, the primary
  // key would refuse it now.
  other->Execute(L"INSERT INTO t VALUES (3, 'three', 1)");
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM t"), 3);
}

TEST_F(ConnectionTest, FailuresGiveTheirCodes) {
  // A duplicate key, a NULL in a NOT NULL column and a parent that does not exist share one code,
  // while an unknown table has a different code from an unknown column.
  struct Case {
    const wchar_t* sql;
    HRESULT hr;
  } cases[] = {
      {L"SELECT * FORM t", DB_E_ERRORSINCOMMAND},
      {L"SELECT * FROM t WHERE", DB_E_ERRORSINCOMMAND},
      {L"SELECT nope FROM t", DB_E_ERRORSINCOMMAND},
      {L"SELECT * FROM nothere", DB_E_NOTABLE},
      {L"INSERT INTO t VALUES (1, 'again', NULL)", DB_E_INTEGRITYVIOLATION},
      {L"INSERT INTO t VALUES (5, NULL, NULL)", DB_E_INTEGRITYVIOLATION},
      {L"INSERT INTO t VALUES (6, 'orphan', 99)", DB_E_INTEGRITYVIOLATION},
      {L"SELECT * FROM t WHERE id = ?", DB_E_PARAMNOTOPTIONAL},
  };
  // Each statement runs once for its code and once for its message. This works because a failed
  // insert leaves no row that would change the second result.
  for (const Case& c : cases) {
    EXPECT_EQ(hr_of([&] { conn_->Execute(c.sql); }), c.hr) << com::to_utf8(c.sql);
    EXPECT_GT(message_of([&] { conn_->Execute(c.sql); }).size(), 10u);
  }
  EXPECT_NE(message_of([&] { conn_->Execute(L"SELECT nope FROM t"); }).find(L"nope"), std::wstring::npos);
  auto rs = Recordset::Create();
  EXPECT_EQ(hr_of([&] { rs->Open(L"SELECT * FROM nothere", conn_, adOpenStatic, adLockReadOnly); }), DB_E_NOTABLE);
  // A failed Open leaves the recordset closed, so moving in it reports a closed object and not an
  // empty result.
  EXPECT_EQ(rs->State(), adStateClosed);
  EXPECT_EQ(hr_of([&] { rs->MoveFirst(); }), ADO_E_OBJECTCLOSED);
}

// A statement read again after another connection made its table anew
// gives the new table's columns, types and attributes.
TEST_F(ConnectionTest, ResultColumnsFollowATableMadeAnewByAnotherConnection) {
  conn_->Execute(L"CREATE TABLE u (a int NOT NULL, b nvarchar(5) NULL)");
  conn_->Execute(L"INSERT INTO u VALUES (1, 'x')");
  // The same text runs twice before the table changes, so the read after the change is a true
  // repeat on this connection.
  for (int pass = 0; pass < 2; ++pass) {
    auto rs = conn_->Execute(L"SELECT * FROM u");
    ASSERT_EQ(rs->Fields()->Count(), 2);
    EXPECT_EQ(rs->Fields()->Item(L"a")->Type(), adInteger);
    EXPECT_FALSE(rs->Fields()->Item(L"a")->Attributes() & adFldIsNullable);
  }
  auto other = connect(path_);
  other->Execute(L"DROP TABLE u");
  // Columns a and b trade types and nullability, and c is new, so column data kept from the old
  // table would fail the checks below.
  other->Execute(L"CREATE TABLE u (a nvarchar(5) NULL, b int NOT NULL, c money NULL)");
  other->Execute(L"INSERT INTO u VALUES ('y', 2, 3.5)");
  auto rs = conn_->Execute(L"SELECT * FROM u");
  ASSERT_EQ(rs->Fields()->Count(), 3);
  EXPECT_EQ(rs->Fields()->Item(L"a")->Type(), adVarWChar);
  EXPECT_TRUE(rs->Fields()->Item(L"a")->Attributes() & adFldIsNullable);
  EXPECT_FALSE(rs->Fields()->Item(L"b")->Attributes() & adFldIsNullable);
  EXPECT_EQ(rs->Fields()->Item(L"c")->Type(), adCurrency);
  EXPECT_EQ(S(rs, L"a"), L"y");
  // Currency is scaled by 10000, so 3.5 is held as 35000.
  EXPECT_EQ(rs->Fields()->Item(L"c")->Value().cyVal.int64, 35000);
}

// Statements past what the cache keeps: the ones let go are prepared again
// and give their rows, the one used all along keeps giving its own.
TEST_F(ConnectionTest, ManyDistinctStatementsAllGiveTheirRows) {
  for (int i = 0; i < 600; ++i) {
    // The only id is 1, so statement i must give i + 1. The changing number makes 600 different
    // texts, while the fixed SELECT below runs between them.
    ASSERT_EQ(scalar(conn_, (L"SELECT " + std::to_wstring(i) + L" + id FROM t").c_str()), i + 1);
    ASSERT_EQ(S(open(conn_, L"SELECT name FROM t WHERE id = 1"), L"name"), L"one");
  }
  // This text last ran in round 7, and 592 other new texts have followed it.
  EXPECT_EQ(scalar(conn_, L"SELECT 7 + id FROM t"), 8);
}

TEST_F(ConnectionTest, PropertiesAndSession) {
  auto c = Connection::Create();
  c->Open(L"Provider=Pavento;Data Source=" + path_ + L";User ID=jan;Password=tajne");
  EXPECT_EQ(c->Properties(L"Data Source").to_wstring(), path_);
  // The catalog is the file name without its folder and extension: firma.db gives firma.
  EXPECT_EQ(c->Properties(L"Current Catalog").to_wstring(), L"firma");
  EXPECT_EQ(c->Properties(L"user id").to_wstring(), L"jan");
  EXPECT_EQ(c->Properties(L"Password").to_wstring(), L"");
  // The connection string comes back without its password part; the other parts keep their order.
  EXPECT_EQ(c->ConnectionString(), L"Provider=Pavento;Data Source=" + path_ + L";User ID=jan");
  EXPECT_EQ(hr_of([&] { c->Properties(L"Colour"); }), ADO_E_ITEMNOTFOUND);
  EXPECT_NE(c->SessionId(), conn_->SessionId());
  // The session number seen from SQL must be the one that the object reports.
  EXPECT_EQ(scalar(c, L"SELECT @@SPID"), c->SessionId());
  EXPECT_EQ(scalar(c, L"SELECT COUNT(*) FROM t"), 1);
  // An open connection refuses a second Open, even for the same file. It has to be closed first.
  EXPECT_EQ(hr_of([&] { c->Open(path_); }), ADO_E_ILLEGALOPERATION);
  c->Close();
  EXPECT_EQ(c->State(), adStateClosed);
  EXPECT_EQ(hr_of([&] { c->Execute(L"SELECT 1"); }), ADO_E_OBJECTCLOSED);
  // Opening creates no missing folders, so a path through them fails.
  EXPECT_EQ(hr_of([&] { connect(folder_.file("no/such/folder/x.db")); }), E_FAIL);
}

// Global temporary tables belong to the session that made them: the others
// read them, and they go when that session's connection closes or goes.
TEST_F(ConnectionTest, GlobalTemporaryTablesGoWithTheConnectionThatMadeThem) {
  // Asks through conn_, so the answer is what a session other than the maker sees: 1 if the name
  // resolves, 0 if not.
  auto exists = [&](const wchar_t* name) {
    return scalar(conn_, (std::wstring(L"SELECT CASE WHEN object_id('tempdb..") + name +
                          L"') IS NULL THEN 0 ELSE 1 END").c_str());
  };
  auto maker = connect(path_);
  // The condition 1 = 0 copies the columns but no rows, so the count of 1 checked below is the row
  // inserted by conn_.
  maker->Execute(L"select id, name into ##kopia from t where 1 = 0; ");
  maker->Execute(L"select id into ##druga from t");
  conn_->Execute(L"INSERT INTO ##kopia (id, name) VALUES (5, 'five')");
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM ##kopia"), 1);
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM ##druga"), 1);
  // A table dropped by another session is not missed.
  conn_->Execute(L"if object_id('tempdb..##druga') is not null drop table ##druga");
  // By now one of the maker's two tables has already been dropped by conn_, and closing must cope
  // with that.
  maker->Close();
  EXPECT_EQ(exists(L"##kopia"), 0);
  EXPECT_EQ(exists(L"##druga"), 0);

  // Gone with the connection's last reference, also inside a transaction.
  {
    // The block ends without Close or a commit, so releasing the last reference has to end both
    // the transaction and the temporary table.
    auto other = connect(path_);
    other->Execute(L"select id into ##trzecia from t");
    other->BeginTrans();
    other->Execute(L"INSERT INTO t VALUES (9, 'nine', NULL)");
  }
  EXPECT_EQ(exists(L"##trzecia"), 0);
  // Row 9 was never committed, so only the row from SetUp is left.
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM t"), 1);
  // A table of the session that stays open stays.
  conn_->Execute(L"select id into ##czwarta from t");
  // Another session opens and closes here. Its cleanup may remove only its own tables, not the one
  // made by conn_.
  connect(path_)->Close();
  EXPECT_EQ(exists(L"##czwarta"), 1);
}

}  // namespace
}  // namespace db::testing
