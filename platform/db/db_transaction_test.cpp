#include <gtest/gtest.h>

#include "platform/db/db_testing.h"
#include "platform/db/transaction.h"

namespace db::testing {
namespace {

LONG count(Connection* c) {
  return c->Execute(L"SELECT COUNT(*) FROM t")->Fields()->Item(LONG{0})->Value().to_long();
}

// A scope opens a transaction of its own, or a savepoint in the caller's:
// committed it keeps its work, left or failed it takes back only its own.
TEST(TransactionScope, OwnOrSavepointAndOnlyItsOwnWorkGoesBack) {
  TempFolder folder;
  auto c = connect(folder.file("firma.db"));
  c->Execute(L"CREATE TABLE t (id int PRIMARY KEY)");
  {
    TransactionScope own(*c);
    EXPECT_TRUE(own.Own());
    c->Execute(L"INSERT INTO t VALUES (1)");
  }  // left without Commit
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(count(c), 0);
  InTransactionScope(*c, [&] { c->Execute(L"INSERT INTO t VALUES (1)"); });
  EXPECT_EQ(count(c), 1);

  c->BeginTrans();
  c->Execute(L"INSERT INTO t VALUES (2)");  // the caller's work
  EXPECT_THROW(InTransactionScope(*c, [&] {
                 c->Execute(L"INSERT INTO t VALUES (3)");
                 c->Execute(L"INSERT INTO t VALUES (3)");  // a key violation
               }),
               com::com_error);
  EXPECT_TRUE(c->InTransaction());
  EXPECT_EQ(count(c), 2);  // 3 went back, 2 stayed
  {
    TransactionScope inner(*c);
    EXPECT_FALSE(inner.Own());
    c->Execute(L"INSERT INTO t VALUES (4)");
    TransactionScope deeper(*c);
    c->Execute(L"INSERT INTO t VALUES (5)");
    deeper.Rollback();
    inner.Commit();
  }
  EXPECT_EQ(count(c), 3);
  {
    TransactionScope inner(*c);
    c->Execute(L"INSERT INTO t VALUES (6)");
    {
      TransactionScope deeper(*c);
      c->Execute(L"INSERT INTO t VALUES (7)");
      deeper.Commit();
    }
    EXPECT_EQ(count(c), 5);
  }  // left without Commit: its own work and the deeper one's go back
  EXPECT_TRUE(c->InTransaction());
  EXPECT_EQ(count(c), 3);
  c->RollbackTrans();  // the caller's rollback takes the released savepoint too
  EXPECT_EQ(count(c), 1);
}

// A statement failing inside a transaction takes back only its own rows,
// also when they changed more pages than a statement journal keeps small.
TEST(TransactionScope, FailedStatementGoesBackAloneWhateverItsSize) {
  TempFolder folder;
  auto c = connect(folder.file("firma.db"));
  c->Execute(L"CREATE TABLE big (id int PRIMARY KEY, text ntext)");
  c->Execute(L"INSERT INTO big VALUES (1, 'kept')");
  const std::wstring large(30000, L'x');
  c->BeginTrans();
  c->Execute(L"UPDATE big SET text = ? WHERE id = 1", {com::Variant(large)});
  for (int id = 2; id <= 40; ++id) c->Execute(L"INSERT INTO big VALUES (?, ?)", {com::Variant(id), com::Variant(large)});
  // Every row changed, then a key taken twice: the whole statement goes back.
  EXPECT_EQ(hr_of([&] { c->Execute(L"INSERT INTO big SELECT id + 100, text || text FROM big UNION ALL SELECT 1, 'twice'"); }),
            DB_E_INTEGRITYVIOLATION);
  EXPECT_TRUE(c->InTransaction());
  c->CommitTrans();
  auto other = connect(folder.file("firma.db"));
  EXPECT_EQ(scalar(other, L"SELECT COUNT(*) FROM big"), 40);
  EXPECT_EQ(scalar(other, L"SELECT COUNT(*) FROM big WHERE length(text) = 30000"), 40);
}

// Recordsets put back as they were: pending rows, original values, filter
// and position.
TEST(RecordsetSnapshot, RestoresPendingRowsAndPosition) {
  TempFolder folder;
  auto c = connect(folder.file("firma.db"));
  c->Execute(L"CREATE TABLE t (id int PRIMARY KEY, name nvarchar(10))");
  c->Execute(L"INSERT INTO t VALUES (1, 'a'), (2, 'b')");
  auto rs = Recordset::Create();
  rs->CursorLocation(adUseClient);
  rs->Open(L"SELECT * FROM t ORDER BY id", c, adOpenStatic, adLockBatchOptimistic, adCmdText);
  rs->MoveLast();
  rs->Fields()->Item(L"name")->Value(com::Variant(L"B"));
  rs->Update();
  rs->AddNew();
  rs->Fields()->Item(L"id")->Value(com::Variant(int32_t{-2}));
  rs->Update();
  rs->MoveFirst();
  RecordsetSnapshot before({rs});
  c->BeginTrans();
  rs->Clone()->UpdateBatch();  // written: nothing pending any more
  c->RollbackTrans();          // and taken back
  before.Restore();
  EXPECT_EQ(rs->Fields()->Item(L"id")->Value().to_long(), 1);
  EXPECT_EQ(rs->RecordCount(), 3);
  rs->MoveNext();
  EXPECT_EQ(rs->Fields()->Item(L"name")->OriginalValue().to_wstring(), L"b");
  rs->UpdateBatch();  // the pending rows are written again
  EXPECT_EQ(c->Execute(L"SELECT COUNT(*) FROM t WHERE id = -2 OR name = 'B'")->Fields()->Item(LONG{0})->Value().to_long(),
            2);
}

// Put back, a recordset holds what it held: the same rows of every state,
// values, original values, filter and position, with or without an edit
// under way when it was kept.
TEST(RecordsetSnapshot, RestoresTheRowsExactlyAsTheyWere) {
  TempFolder folder;
  auto c = connect(folder.file("firma.db"));
  c->Execute(L"CREATE TABLE t (id int PRIMARY KEY, name nvarchar(10), flag bit, amount money, at datetime, "
             L"ratio float, note ntext)");
  c->Execute(L"INSERT INTO t VALUES (1, 'a', 1, 1.25, '2026-02-10', 0.5, NULL), (2, '', 0, NULL, NULL, NULL, 'x'), "
             L"(3, 'c', NULL, 3, '2026-02-11 10:00:00', -1, ''), (4, 'd', 1, 4, NULL, 2, 'y')");
  const std::wstring long_text(50000, L'\u0105');
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "an edit under way" : "no edit under way");
    auto rs = Recordset::Create();
    rs->CursorLocation(adUseClient);
    rs->Open(L"SELECT * FROM t ORDER BY id", c, adOpenStatic, adLockBatchOptimistic, adCmdText);
    rs->MoveFirst();
    rs->Fields()->Item(L"note")->Value(com::Variant(long_text));  // modified: originals kept
    rs->Fields()->Item(L"flag")->Value(com::Variant(false));
    rs->Update();
    rs->MoveNext();
    rs->Delete();  // deleted
    rs->AddNew();  // discarded
    rs->Fields()->Item(L"id")->Value(com::Variant(int32_t{-1}));
    rs->Update();
    rs->Delete();
    rs->AddNew();  // added
    rs->Fields()->Item(L"id")->Value(com::Variant(int32_t{-2}));
    rs->Fields()->Item(L"amount")->Value(com::Variant::currency(12345));
    rs->Update();
    if (editing) {
      rs->Filter(com::Variant(L"id = 3"));
      rs->MoveFirst();
      rs->Fields()->Item(L"name")->Value(com::Variant(L"e"));
    } else {
      rs->Filter(static_cast<int32_t>(adFilterPendingRecords));
      rs->MoveLast();
    }
    const com::Variant filter = rs->Filter();
    const LONG id = rs->Fields()->Item(L"id")->Value().to_long();

    auto copy = rs->Clone();  // the saved form the recordset has when kept
    std::vector<uint8_t> kept;
    RecordsetSnapshot before({rs});
    copy->Save(kept);
    c->BeginTrans();
    rs->Filter(static_cast<int32_t>(adFilterNone));
    rs->MoveFirst();
    rs->Fields()->Item(L"name")->Value(com::Variant(L"z"));
    rs->UpdateBatch();
    c->RollbackTrans();
    before.Restore();

    std::vector<uint8_t> now;
    rs->Save(now);
    EXPECT_EQ(now, kept);
    EXPECT_EQ(rs->Filter().vt, filter.vt);
    EXPECT_EQ(rs->Filter().to_wstring(), filter.to_wstring());
    EXPECT_EQ(rs->Fields()->Item(L"id")->Value().to_long(), id);
    if (editing) EXPECT_EQ(rs->Fields()->Item(L"name")->Value().to_wstring(), L"e");
    EXPECT_EQ(rs->ActiveConnection().get(), c.get());
    rs->Filter(static_cast<int32_t>(adFilterNone));
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields()->Item(L"note")->Value().to_wstring(), long_text);
    EXPECT_EQ(rs->Fields()->Item(L"note")->OriginalValue().vt, VT_NULL);
  }
}

}  // namespace
}  // namespace db::testing
