/*
 * Checks how recordsets filter, sort, move, edit, save and write back their rows, against a small
 * employee table in a file of its own. The fixture builds that table anew for each test, so
 * expected ids and amounts can be written out as literals. A typical editing test opens a batch
 * recordset, changes fields, calls UpdateBatch, and then reads the table through a fresh recordset
 * or a second connection, since the edited recordset would show its own pending values. The
 * fabricated recordsets near the end have no connection and live in memory only. Failures are
 * compared as HRESULTs taken by hr_of.
 */
#include <gtest/gtest.h>

#include "platform/db/internal.h"

#include <cwctype>

#include "platform/db/db_testing.h"

namespace db::testing {
namespace {

// The test framework constructs a new fixture for each test, so changes to emp in one test never
// reach another. Tests that need a second user connect to path_ again rather than reuse conn_.
class RecordsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.file("company.db");
    com::ComPtr<Connection> c = connect(path_);
    conn_.swap(c);
    fill(conn_);
  }

  // Static and given its connection, so that a test can also fill a second database or refill this
  // one. The table must not exist yet: the concurrency test drops emp before it calls this again.
  static void fill(Connection* conn) {
    conn->Execute(
        L"CREATE TABLE emp (id int PRIMARY KEY, name nvarchar(30) NOT NULL, dept int, salary money, "
        L"active bit, hired datetime, note nvarchar(100))",
        nullptr, adExecuteNoRecords);
    // The rows are picked for their edge cases: ids 1 and 5 have equal salaries, 6 has a NULL
    // salary and a lower-case name, 5 has a NULL hired date and a non-ASCII first letter, 4 has a
    // quote in the name, and the even ids have a NULL note. Changing a value here shifts the
    // expected lists in many tests.
    const wchar_t* rows[] = {
        L"INSERT INTO emp VALUES (1, 'Anna', 1, 100.50, 1, '2019-03-01 00:00:00', 'x')",
        L"INSERT INTO emp VALUES (2, 'Bartek', 1, 45.25, 0, '2020-06-15 00:00:00', NULL)",
        L"INSERT INTO emp VALUES (3, 'Celina', 2, 250.00, 1, '2018-01-10 00:00:00', 'y')",
        L"INSERT INTO emp VALUES (4, 'O''Brien', 2, 99.99, 1, '2021-02-01 00:00:00', NULL)",
        L"INSERT INTO emp VALUES (5, '\u0141ucja', 3, 100.5, 0, NULL, 'z')",
        L"INSERT INTO emp VALUES (6, 'adam', 3, NULL, 1, '2019-12-31 00:00:00', NULL)",
    };
    for (const wchar_t* sql : rows) conn->Execute(sql, nullptr, adExecuteNoRecords);
  }

  // Ordering by id makes position n hold id n until rows are filtered, sorted or deleted, and the
  // position checks count on that. The default lock keeps edits pending until UpdateBatch.
  com::ComPtr<Recordset> emp(LONG lock = adLockBatchOptimistic) {
    return open(conn_, L"SELECT * FROM emp ORDER BY id", lock);
  }
  // Opens a new recordset on each call, so the result is what the database holds and not what
  // another recordset has pending. A null connection means the fixture's own.
  std::vector<int32_t> ids_in_db(Connection* c = nullptr) {
    return column_ints(open(c ? c : conn_.get(), L"SELECT id FROM emp ORDER BY id"), L"id");
  }

  // Declared before the connection, hence destroyed after it: the database is let go before the
  // folder that holds its file.
  TempFolder folder_;
  std::wstring path_;
  com::ComPtr<Connection> conn_;
};

using Ids = std::vector<int32_t>;

// One recordset takes the criteria in turn, each replacing the one before. NULLs need care: id 6
// has no salary and so appears under neither "salary < 100" nor "salary >= 100.5", yet "note =
// NULL" does select the rows without a note, unlike in SQL. Text compares without regard to case,
// so 'A*' finds both Anna and adam, and a true bit matches 1, True and -1 alike.
TEST_F(RecordsetTest, FilterCriteriaSelectTheMatchingRows) {
  // For a mixed criterion, take "dept = 2 OR (dept = 1 AND salary < 50)": the first half gives ids
  // 3 and 4, the second only 2 with 45.25, as id 1 earns 100.50. The result comes in recordset
  // order, so 2, 3, 4.
  struct Case {
    const wchar_t* criteria;
    Ids ids;
  } cases[] = {
      {L"dept = 1", {1, 2}},
      {L"dept=1", {1, 2}},
      {L"dept <> 1", {3, 4, 5, 6}},
      {L"salary > 100.50", {3}},
      {L"salary >= 100.5", {1, 3, 5}},
      {L"salary < 100", {2, 4}},
      {L"name LIKE 'A*'", {1, 6}},
      {L"name LIKE '%a%'", {1, 2, 3, 5, 6}},
      {L"name = 'anna'", {1}},
      {L"name = '\u0142UCJA'", {5}},
      {L"dept = 1 AND active = 1", {1}},
      {L"dept = 2 OR (dept = 1 AND salary < 50)", {2, 3, 4}},
      {L"(dept = 1 OR dept = 3) AND active = True", {1, 6}},
      {L"note = NULL", {2, 4, 6}},
      {L"note <> NULL", {1, 3, 5}},
      {L"salary = NULL", {6}},
      {L"hired < #2019-06-01#", {1, 3}},
      {L"hired >= '2020-01-01'", {2, 4}},
      {L"[name] = 'O''Brien'", {4}},
      {L"active = -1", {1, 3, 4, 6}},
      {L"active = 0", {2, 5}},
      {L"id > 2 AND id < 5", {3, 4}},
      {L"id <= 2 OR id >= 6", {1, 2, 6}},
  };
  auto rs = emp(adLockReadOnly);
  for (const Case& c : cases) {
    rs->Filter(c.criteria);
    EXPECT_EQ(rs->RecordCount(), static_cast<LONG>(c.ids.size())) << c.criteria;
    EXPECT_EQ(column_ints(rs, L"id"), c.ids) << c.criteria;
    // The criterion is handed back exactly as given: "dept=1" does not gain spaces.
    EXPECT_EQ(rs->Filter().to_wstring(), c.criteria);
  }
  // An empty text and adFilterNone both take the filter off, and afterwards the filter reads as an
  // empty text in either case.
  rs->Filter(L"");
  EXPECT_EQ(rs->RecordCount(), 6);
  rs->Filter(L"dept = 1");
  rs->Filter(static_cast<int32_t>(adFilterNone));
  EXPECT_EQ(rs->RecordCount(), 6);
  EXPECT_EQ(rs->Filter().to_wstring(), L"");
}

TEST_F(RecordsetTest, BadFilterCriteriaAreRejectedAndKeepTheOldFilter) {
  auto rs = emp(adLockReadOnly);
  rs->Filter(L"dept = 1");
  // An unknown column has an error code of its own, apart from the one for malformed criteria
  // below, and its message must contain the column's name.
  EXPECT_EQ(hr_of([&] { rs->Filter(L"nope = 1"); }), ADO_E_ITEMNOTFOUND);
  EXPECT_NE(message_of([&] { rs->Filter(L"nope = 1"); }).find(L"nope"), std::wstring::npos);
  // Besides broken syntax, the list has a text that cannot be compared with money and an ordering
  // against NULL, which goes only with = and <>.
  for (const wchar_t* bad : {L"dept =", L"dept = 1 AND", L"(dept = 1", L"dept 1", L"salary > 'abc'", L"dept > NULL",
                             L"name = 'open"}) {
    EXPECT_EQ(hr_of([&] { rs->Filter(bad); }), ADO_E_INVALIDARGUMENT) << bad;
  }
  // The two rows of dept 1 are still selected, so a criterion has to be checked in full before it
  // replaces the current one.
  EXPECT_EQ(rs->RecordCount(), 2);
  EXPECT_EQ(rs->Filter().to_wstring(), L"dept = 1");
}

TEST_F(RecordsetTest, PendingFilterShowsChangedAndNewRows) {
  auto rs = emp();
  rs->Find(L"id = 3");
  // Currency is held as a whole number of ten-thousandths, so 3000000 is 300.0000.
  rs->Fields()->Item(L"salary")->Value(com::Variant::currency(3000000));
  // The search begins at the current row, and that is id 3 by now. The last argument starts it
  // from the first row instead, or id 2 would be missed.
  rs->Find(L"id = 2", 0, adSearchForward, com::Variant(static_cast<int32_t>(1)));
  rs->Delete();
  rs->AddNew();
  rs->Fields()->Item(L"id")->Value(7);
  rs->Fields()->Item(L"name")->Value(L"Nowy");
  rs->Update();
  rs->Filter(static_cast<int32_t>(adFilterPendingRecords));
  // The deletion of id 2 is pending as well, but a deleted row is not listed, so only the changed
  // and the new row show.
  EXPECT_EQ(column_ints(rs, L"id"), (Ids{3, 7}));
  rs->Filter(L"");
  // Six rows less the deleted one plus the new one.
  EXPECT_EQ(rs->RecordCount(), 6);
}

TEST_F(RecordsetTest, FindMovesToTheMatchingRowOrPastTheEnd) {
  auto rs = emp(adLockReadOnly);
  // The current row counts as a candidate. Repeating this search on id 3 would stay there, which
  // is why the next call skips one row to reach id 4.
  rs->Find(L"dept = 2");
  EXPECT_EQ(I(rs, L"id"), 3);
  rs->Find(L"dept = 2", 1);
  EXPECT_EQ(I(rs, L"id"), 4);
  rs->Find(L"name LIKE 'c*'", 0, adSearchForward, com::Variant(static_cast<int32_t>(1)));
  EXPECT_EQ(I(rs, L"id"), 3);
  // A failed forward search leaves the recordset past its last row, a failed backward one before
  // its first. The move that follows each failure puts it on a row again.
  rs->Find(L"dept = 9");
  EXPECT_TRUE(rs->EndOfFile());
  rs->MoveLast();
  rs->Find(L"dept = 1", 0, adSearchBackward);
  EXPECT_EQ(I(rs, L"id"), 2);
  rs->Find(L"dept = 7", 0, adSearchBackward);
  EXPECT_TRUE(rs->BOF());
  rs->MoveFirst();
  rs->MoveNext();
  com::Variant second = rs->Bookmark();
  rs->MoveLast();
  // Starting from a bookmark, the search passes over id 2, which is not active, and stops at id 3,
  // although the recordset stood on the last row.
  rs->Find(L"active = 1", 0, adSearchForward, second);
  EXPECT_EQ(I(rs, L"id"), 3);
  // Find takes a single comparison, while Filter accepts the same text with AND.
  EXPECT_EQ(hr_of([&] { rs->Find(L"dept = 1 AND active = 1"); }), ADO_E_INVALIDARGUMENT);
}

TEST_F(RecordsetTest, SortOrdersByColumnsAndKeepsTheFilter) {
  auto rs = emp(adLockReadOnly);
  // Within dept 3 the NULL of id 6 comes before 100.5, in dept 2 99.99 before 250.00, and in dept
  // 1 45.25 before 100.50, giving 6, 5, 4, 3, 2, 1.
  rs->Sort(L"dept DESC, salary ASC");
  EXPECT_EQ(column_ints(rs, L"id"), (Ids{6, 5, 4, 3, 2, 1}));  // a NULL salary sorts first
  rs->Sort(L"[name]");
  EXPECT_EQ(column_ints(rs, L"id"), (Ids{6, 1, 2, 3, 4, 5}));  // without regard to case
  rs->Filter(L"dept <> 2");
  // Sorting works on the filtered rows 1, 2, 5 and 6. Ids 1 and 5 tie at 100.50 and come in id
  // order, and descending order puts the NULL of id 6 last.
  rs->Sort(L"salary DESC");
  EXPECT_EQ(column_ints(rs, L"id"), (Ids{1, 5, 2, 6}));
  EXPECT_EQ(rs->Sort(), L"salary DESC");
  rs->Find(L"id = 2", 0, adSearchForward, com::Variant(static_cast<int32_t>(1)));
  // A bookmark names the row and the position follows the sort: id 2 is third in 1, 5, 2, 6.
  com::Variant bm = rs->Bookmark();
  rs->MoveFirst();
  rs->Bookmark(bm);
  EXPECT_EQ(rs->AbsolutePosition(), 3);
  EXPECT_EQ(hr_of([&] { rs->Sort(L"nope"); }), ADO_E_ITEMNOTFOUND);
  // An empty sort text brings back the order in which the rows were read, with the filter still
  // on.
  rs->Sort(L"");
  EXPECT_EQ(column_ints(rs, L"id"), (Ids{1, 2, 5, 6}));
}

// A deleted row stays current until the next move, so a loop that always calls MoveNext neither
// skips the row after it nor meets a row twice.
TEST_F(RecordsetTest, DeleteWhileWalkingVisitsEveryRowOnce) {
  auto rs = emp();
  Ids visited;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
    visited.push_back(I(rs, L"id"));
    if (I(rs, L"dept") == 1) {
      rs->Delete();
      EXPECT_EQ(rs->Status(), adRecDeleted);
      // On the deleted row the recordset is at neither end, yet reading a field fails with
      // DB_E_DELETEDROW. Code that needs a value must read it before Delete.
      EXPECT_FALSE(rs->EndOfFile());
      EXPECT_FALSE(rs->BOF());
      EXPECT_EQ(hr_of([&] { V(rs, L"id"); }), DB_E_DELETEDROW);
    }
  }
  EXPECT_EQ(visited, (Ids{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(rs->RecordCount(), 4);
  EXPECT_EQ(column_ints(rs, L"id"), (Ids{3, 4, 5, 6}));

  // Ids 3 to 6 are left. With the last of them deleted, the next move has to arrive at the end and
  // not stay on the deleted row.
  rs->MoveLast();
  rs->Delete();
  rs->MoveNext();
  EXPECT_TRUE(rs->EndOfFile());
  rs->MoveFirst();
  rs->MoveNext();
  rs->Delete();  // id 4
  // Moving back from the deleted id 4 reaches its neighbour id 3, just as moving forward reaches
  // the one after.
  rs->MovePrevious();
  EXPECT_EQ(I(rs, L"id"), 3);
  EXPECT_EQ(ids_in_db(), (Ids{1, 2, 3, 4, 5, 6}));  // nothing written yet
  rs->UpdateBatch();
  EXPECT_EQ(ids_in_db(), (Ids{3, 5}));
}

TEST_F(RecordsetTest, DeletingEveryRowLeavesAnEmptyRecordset) {
  auto rs = emp();
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) rs->Delete();
  EXPECT_EQ(rs->RecordCount(), 0);
  // MoveFirst on an emptied recordset is no error and leaves it at both ends at once.
  rs->MoveFirst();
  EXPECT_TRUE(rs->BOF());
  EXPECT_TRUE(rs->EndOfFile());
  rs->UpdateBatch();
  EXPECT_TRUE(ids_in_db().empty());
}

// Follows all three kinds of pending change through one UpdateBatch, then checks the stored rows
// from another connection and the state the recordset itself is left in.
TEST_F(RecordsetTest, UpdateBatchWritesNewChangedAndDeletedRows) {
  auto rs = emp();
  rs->Find(L"id = 3");
  // The integer is converted to the column's money type: 300 is stored as 3000000 ten-thousandths.
  rs->Fields()->Item(L"salary")->Value(300);
  rs->Fields()->Item(L"note")->Value(com::Variant::null());
  rs->Update();
  EXPECT_EQ(rs->Status(), adRecModified);
  // Update ends the edit but writes nothing under this lock, so the original value is still the
  // 250.00 that was read.
  EXPECT_EQ(rs->Fields()->Item(L"salary")->OriginalValue().to_cy().int64, 2500000);
  rs->MoveFirst();
  rs->Find(L"id = 2");
  rs->Delete();
  rs->AddNew();
  rs->Fields()->Item(L"id")->Value(7);
  rs->Fields()->Item(L"name")->Value(L"Nowy");
  // All four decimals of the text survive the conversion: "12.3456" becomes 123456.
  rs->Fields()->Item(L"salary")->Value(L"12.3456");
  rs->Fields()->Item(L"active")->Value(true);
  rs->Update();
  EXPECT_EQ(rs->Status(), adRecNew);
  rs->UpdateBatch(adAffectAll);

  // A second connection sees only what has been committed, so it proves that the batch left no
  // transaction open.
  auto other = connect(path_);
  auto check = open(other, L"SELECT * FROM emp ORDER BY id");
  EXPECT_EQ(column_ints(check, L"id"), (Ids{1, 3, 4, 5, 6, 7}));
  check->Filter(L"id = 3");
  EXPECT_EQ(V(check, L"salary").to_cy().int64, 3000000);
  EXPECT_TRUE(V(check, L"note").is_null());
  EXPECT_EQ(S(check, L"name"), L"Celina");
  check->Filter(L"id = 7");
  EXPECT_EQ(V(check, L"salary").to_cy().int64, 123456);
  EXPECT_EQ(V(check, L"active").boolVal, VARIANT_TRUE);
  // A column never given a value in the new row, and without a default in the table, is stored as
  // NULL.
  EXPECT_TRUE(V(check, L"dept").is_null());

  // Written rows are no longer pending, and the row added as new now counts as unmodified.
  rs->Filter(static_cast<int32_t>(adFilterPendingRecords));
  EXPECT_EQ(rs->RecordCount(), 0);
  rs->Filter(L"id = 7");
  EXPECT_EQ(rs->Status(), adRecUnmodified);
  rs->Fields()->Item(L"name")->Value(L"Nowak");  // the written row can be changed again
  // Update was not called after the new name: UpdateBatch takes in the edit still in progress.
  rs->UpdateBatch();
  EXPECT_EQ(S(open(other, L"SELECT name FROM emp WHERE id = 7"), L"name"), L"Nowak");
}

// The new row gets no id, so the database assigns one. Without reading it back the recordset could
// not tell which row the second UpdateBatch has to change.
TEST_F(RecordsetTest, KeyLeftToTheDatabaseIsReadBack) {
  conn_->Execute(L"CREATE TABLE note (id INTEGER PRIMARY KEY, text nvarchar(20))");
  auto rs = open(conn_, L"SELECT * FROM note", adLockBatchOptimistic);
  rs->AddNew();
  rs->Fields()->Item(L"text")->Value(L"first");
  rs->UpdateBatch();
  // Asserted, since the statements below are built from this id.
  ASSERT_EQ(V(rs, L"id").vt, VT_I4);
  int32_t id = I(rs, L"id");
  rs->Fields()->Item(L"text")->Value(L"changed");
  rs->UpdateBatch();
  EXPECT_EQ(S(open(conn_, (L"SELECT text FROM note WHERE id = " + std::to_wstring(id)).c_str()), L"text"), L"changed");
}

// The statements UpdateBatch keeps with a table's columns go with any change
// of the columns: rows are written to the columns as they are then.
TEST_F(RecordsetTest, BatchStatementsKeptWithColumnsGoWithTheirChange) {
  conn_->Execute(L"CREATE TABLE t (id int PRIMARY KEY, a int, b money)");
  auto rs = open(conn_, L"SELECT * FROM t", adLockBatchOptimistic);
  // Goes by position, not name, and writes a new row and then a change to it, so that both an
  // insert and an update are made. Id 1 ends with 11 and id 2 with 21 in whatever column stands
  // second.
  auto write = [&](int32_t id) {
    rs->AddNew();
    rs->Fields()->Item(LONG{0})->Value(com::Variant(id));
    rs->Fields()->Item(LONG{1})->Value(com::Variant(int32_t{10 * id}));
    rs->UpdateBatch();
    rs->Fields()->Item(LONG{1})->Value(com::Variant(int32_t{10 * id + 1}));
    rs->UpdateBatch();
  };
  write(1);
  // The second and third columns trade places, with their types.
  std::vector<detail::Column>& cols = rs->state().table->columns.edit();
  std::swap(cols[1], cols[2]);
  rs->state().table->columns.reindex();
  // The second position is now b, so 21 must land there and a stay NULL. An insert or update kept
  // from the first call would still write to a.
  write(2);
  auto back = open(conn_, L"SELECT id, a, b FROM t ORDER BY id");
  EXPECT_EQ(I(back, L"a"), 11);
  EXPECT_TRUE(V(back, L"b").is_null());
  back->MoveNext();
  EXPECT_TRUE(V(back, L"a").is_null());
  EXPECT_EQ(I(back, L"b"), 21);
}

// New rows of one batch bind their texts through the same buffers: long and
// short ones in turn are each stored as given.
TEST_F(RecordsetTest, TextsOfOneBatchAreStoredAsGiven) {
  conn_->Execute(L"CREATE TABLE txt (id int PRIMARY KEY, a ntext, b ntext)");
  const std::wstring texts[] = {std::wstring(5000, L'x') + L"ł", L"", L"zażółć gęślą jaźń", std::wstring(300, L'\u20AC'),
                                L"a", std::wstring(9000, L'y')};
  auto rs = open(conn_, L"SELECT * FROM txt", adLockBatchOptimistic);
  // Column a takes the texts from the front and b from the back, so lengths jump in both: a gets
  // 5001, 0, 17, 300, 1 and 9000 characters. A buffer not resized or ended properly for each row
  // would show leftovers or a cut text.
  for (int i = 0; i < 6; ++i) {
    // No Update between the rows: adding the next one ends the edit of the one before.
    rs->AddNew();
    rs->Fields()->Item(L"id")->Value(com::Variant(int32_t{i}));
    rs->Fields()->Item(L"a")->Value(texts[i]);
    rs->Fields()->Item(L"b")->Value(texts[5 - i]);
  }
  rs->UpdateBatch();
  auto back = open(conn_, L"SELECT * FROM txt ORDER BY id");
  for (int i = 0; i < 6; ++i, back->MoveNext()) {
    // Asserted, so a missing row stops the test here instead of failing on each read past the end.
    ASSERT_FALSE(back->EndOfFile());
    EXPECT_EQ(S(back, L"a"), texts[i]) << i;
    EXPECT_EQ(S(back, L"b"), texts[5 - i]) << i;
  }
}

// Recordsets of one text share their column descriptions; a column typed by
// its values is typed for each recordset by its own rows.
TEST_F(RecordsetTest, ColumnsTypedByValuesAreEachRecordsetsOwn) {
  // The second column is declared without a type, so its type can come only from the values found
  // in it.
  conn_->Execute(L"CREATE TABLE loose (id int PRIMARY KEY, v)");
  conn_->Execute(L"INSERT INTO loose VALUES (1, 7)");
  const wchar_t* sql = L"SELECT id, v FROM loose ORDER BY id";
  auto ints = open(conn_, sql);
  // The same text is opened before and after the value turns from a number into a word. The later
  // recordsets must see text, and the earlier one must keep its integer type and its 7.
  conn_->Execute(L"UPDATE loose SET v = 'siedem'");
  auto texts = open(conn_, sql, adLockBatchOptimistic);
  auto again = open(conn_, sql);
  for (const auto& rs : {texts, again}) {
    EXPECT_EQ(rs->Fields()->Item(L"v")->Type(), adVarWChar);
    EXPECT_EQ(S(rs, L"v"), L"siedem");
  }
  EXPECT_EQ(ints->Fields()->Item(L"v")->Type(), adInteger);
  EXPECT_EQ(V(ints, L"v").vt, VT_I4);
  EXPECT_EQ(I(ints, L"v"), 7);
  EXPECT_EQ(ints->Fields()->Item(L"id")->Attributes() & adFldKeyColumn, adFldKeyColumn);
  // Writing a word back shows that the text type, and not the earlier integer one, governs the
  // update too.
  texts->Fields()->Item(L"v")->Value(L"osiem");
  texts->UpdateBatch();
  EXPECT_EQ(S(open(conn_, sql), L"v"), L"osiem");
}

// New rows of one shape, batch after batch, from recordsets since gone, and
// after the table is made anew with its columns in another order.
TEST_F(RecordsetTest, LaterBatchesOfTheSameShapeWriteTheirOwnValues) {
  conn_->Execute(L"CREATE TABLE pair (id int PRIMARY KEY, a nvarchar(20), b nvarchar(20))");
  // The recordset ends with each call, so whatever is kept from one batch to the next must not
  // depend on it.
  auto add = [&](int id, const wchar_t* a, const wchar_t* b) {
    auto rs = open(conn_, L"SELECT * FROM pair", adLockBatchOptimistic);
    rs->AddNew();
    rs->Fields()->Item(L"id")->Value(id);
    rs->Fields()->Item(L"a")->Value(a);
    rs->Fields()->Item(L"b")->Value(b);
    rs->UpdateBatch();
  };
  auto row = [&](int id) {
    auto rs = open(conn_, (L"SELECT a, b FROM pair WHERE id = " + std::to_wstring(id)).c_str());
    return S(rs, L"a") + L"|" + S(rs, L"b");
  };
  add(1, L"first a", L"first b");
  add(2, L"second", L"b of the second row");
  EXPECT_EQ(row(1), L"first a|first b");
  EXPECT_EQ(row(2), L"second|b of the second row");
  conn_->Execute(L"DROP TABLE pair");
  // The same names now stand in the order b, id, a. Anything kept by position from the old table
  // would put the values in the wrong columns.
  conn_->Execute(L"CREATE TABLE pair (b nvarchar(20), id int PRIMARY KEY, a nvarchar(20))");
  add(3, L"third a", L"third b");
  EXPECT_EQ(row(3), L"third a|third b");
  // Dropping the table took the first two rows along, so only id 3 is counted.
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM pair"), 1);
}

// New rows of one batch whose given columns change from row to row, back
// and forth and in runs: each row is written with its own columns, the
// columns it does not give taking the table's default.
TEST_F(RecordsetTest, NewRowsOfChangingShapesInOneBatchWriteTheirOwnColumns) {
  conn_->Execute(L"CREATE TABLE mix (id int PRIMARY KEY, a nvarchar(20) DEFAULT 'da', b int DEFAULT 7)");
  // The order of the rows matters: both columns given twice running, then b alone, a alone twice,
  // neither, both, and b alone again. So a shape is met both directly after itself and again after
  // others.
  const struct {
    const wchar_t* a;  // null: not given
    int b;             // 0: not given
    const wchar_t* stored;
  } rows[] = {{L"x", 1, L"x|1"}, {L"y", 2, L"y|2"}, {nullptr, 3, L"da|3"}, {L"z", 0, L"z|7"},
              {L"w", 0, L"w|7"}, {nullptr, 0, L"da|7"}, {L"v", 4, L"v|4"}, {nullptr, 5, L"da|5"}};
  auto rs = open(conn_, L"SELECT * FROM mix", adLockBatchOptimistic);
  int id = 0;
  for (const auto& r : rows) {
    rs->AddNew();
    rs->Fields()->Item(L"id")->Value(++id);
    // A field left untouched is different from one set to NULL: only the untouched one gets the
    // default. The fourth row gives a but not b and is stored as z|7.
    if (r.a) rs->Fields()->Item(L"a")->Value(r.a);
    if (r.b) rs->Fields()->Item(L"b")->Value(r.b);
  }
  rs->UpdateBatch();
  auto back = open(conn_, L"SELECT a, b FROM mix ORDER BY id");
  for (const auto& r : rows) {
    ASSERT_FALSE(back->EndOfFile());
    EXPECT_EQ(S(back, L"a") + L"|" + std::to_wstring(I(back, L"b")), r.stored);
    back->MoveNext();
  }
  EXPECT_TRUE(back->EndOfFile());
}

// Places a harmless change before the conflicting row and a new row after it, then makes sure that
// neither reached the database and that nothing of the user's work was lost.
TEST_F(RecordsetTest, ConcurrencyViolationRollsBackTheWholeBatch) {
  struct Case {
    const char* what;
    const wchar_t* other_change;
    int row;
    bool remove;
  } cases[] = {
      {"changed", L"UPDATE emp SET salary = 1 WHERE id = 3", 3, false},
      {"deleted", L"DELETE FROM emp WHERE id = 3", 3, false},
      {"deleted before our delete", L"DELETE FROM emp WHERE id = 3", 3, true},
  };
  for (const Case& c : cases) {
    // Later cases need a fresh table, as the other connection's change from the case before is
    // committed and stays.
    if (&c != &cases[0]) {
      conn_->Execute(L"DROP TABLE emp");
      fill(conn_);
    }
    // The rows must be read before the other connection makes its change, otherwise there would be
    // nothing out of date to detect.
    auto rs = emp();
    auto other = connect(path_);
    other->Execute(c.other_change);
    rs->Find(L"id = 1");
    rs->Fields()->Item(L"name")->Value(L"Anna Nowak");
    rs->Find(L"id = " + std::to_wstring(c.row));
    if (c.remove) rs->Delete();
    else rs->Fields()->Item(L"salary")->Value(5);
    rs->AddNew();
    rs->Fields()->Item(L"id")->Value(8);
    rs->Fields()->Item(L"name")->Value(L"Nowy");
    EXPECT_EQ(hr_of([&] { rs->UpdateBatch(); }), DB_E_CONCURRENCYVIOLATION) << c.what;
    // Only id 1 is found, with its old name: the change made ahead of the conflict was taken back,
    // and id 8 was not added.
    auto check = open(other, L"SELECT * FROM emp WHERE id = 1 OR id = 8");
    EXPECT_EQ(check->RecordCount(), 1) << c.what;
    EXPECT_EQ(S(check, L"name"), L"Anna") << c.what;
    EXPECT_FALSE(conn_->InTransaction());
    // The changes stay pending; CancelBatch gives the rows as read.
    rs->Filter(static_cast<int32_t>(adFilterPendingRecords));
    // Pending are ids 1, 3 and 8. When id 3 was deleted rather than changed it is not listed,
    // which leaves two.
    EXPECT_EQ(rs->RecordCount(), c.remove ? 2 : 3) << c.what;
    rs->CancelBatch();
    rs->Filter(L"");
    // CancelBatch brings the deleted row back and drops the added one, so the six ids are as first
    // read.
    EXPECT_EQ(column_ints(rs, L"id"), (Ids{1, 2, 3, 4, 5, 6}));
    rs->Find(L"id = 1", 0, adSearchForward, com::Variant(static_cast<int32_t>(1)));
    EXPECT_EQ(S(rs, L"name"), L"Anna");
  }
}

// Only the columns changed here are held against the values first read. The other user's note is
// neither a conflict nor overwritten by the salary update, which stores 7 as 70000.
TEST_F(RecordsetTest, ChangeOfAnotherColumnByAnotherUserIsNoConflict) {
  auto rs = emp();
  connect(path_)->Execute(L"UPDATE emp SET note = 'theirs' WHERE id = 3");
  rs->Find(L"id = 3");
  rs->Fields()->Item(L"salary")->Value(7);
  rs->UpdateBatch();
  auto check = open(conn_, L"SELECT salary, note FROM emp WHERE id = 3");
  EXPECT_EQ(V(check, L"salary").to_cy().int64, 70000);
  EXPECT_EQ(S(check, L"note"), L"theirs");
}

// The change to id 4 is valid by itself, but it shares the batch with a new row whose key is
// taken, so it must not be stored either.
TEST_F(RecordsetTest, ConstraintViolationInABatchWritesNothing) {
  auto rs = emp();
  rs->Find(L"id = 4");
  rs->Fields()->Item(L"name")->Value(L"Changed");
  rs->AddNew();
  rs->Fields()->Item(L"id")->Value(1);  // taken
  rs->Fields()->Item(L"name")->Value(L"Twin");
  EXPECT_EQ(hr_of([&] { rs->UpdateBatch(); }), DB_E_INTEGRITYVIOLATION);
  EXPECT_EQ(S(open(conn_, L"SELECT name FROM emp WHERE id = 4"), L"name"), L"O'Brien");
  EXPECT_EQ(ids_in_db().size(), 6u);
}

TEST_F(RecordsetTest, UpdateBatchJoinsTheCallersTransaction) {
  auto rs = emp();
  conn_->BeginTrans();
  rs->Find(L"id = 4");
  rs->Delete();
  rs->UpdateBatch();
  // UpdateBatch must not commit a transaction it did not begin, or the rollback below could not
  // bring id 4 back.
  EXPECT_TRUE(conn_->InTransaction());
  conn_->RollbackTrans();
  EXPECT_EQ(ids_in_db().size(), 6u);

  // A failing batch inside the transaction takes back only its own writes.
  auto rs2 = emp();
  conn_->BeginTrans();
  // Written before the failing batch and kept by the commit, so undoing the batch must not roll
  // back the whole transaction.
  conn_->Execute(L"INSERT INTO emp (id, name) VALUES (10, 'Caller')");
  rs2->Find(L"id = 5");
  rs2->Delete();
  rs2->AddNew();
  rs2->Fields()->Item(L"id")->Value(2);
  rs2->Fields()->Item(L"name")->Value(L"Twin");
  EXPECT_EQ(hr_of([&] { rs2->UpdateBatch(); }), DB_E_INTEGRITYVIOLATION);
  EXPECT_TRUE(conn_->InTransaction());
  conn_->CommitTrans();
  // Id 5 is back although its deletion was part of the batch, and the caller's row 10 is stored.
  EXPECT_EQ(ids_in_db(), (Ids{1, 2, 3, 4, 5, 6, 10}));
}

TEST_F(RecordsetTest, DisconnectedCopyIsWrittenThroughANewConnection) {
  auto rs = emp();
  // Detaching leaves the rows in memory, where they can be searched and edited even after the
  // connection is closed. Only writing needs a connection, which can be a new one.
  rs->ActiveConnection(nullptr);
  conn_->Close();
  EXPECT_EQ(hr_of([&] { rs->UpdateBatch(); }), ADO_E_ILLEGALOPERATION);
  rs->Find(L"id = 6");
  // The double is converted to money without losing decimals: 1234.5678 is stored as 12345678.
  rs->Fields()->Item(L"salary")->Value(com::Variant(1234.5678));
  rs->AddNew();
  rs->Fields()->Item(L"id")->Value(20);
  rs->Fields()->Item(L"name")->Value(L"Zofia");
  auto again = connect(path_);
  rs->ActiveConnection(again);
  rs->UpdateBatch();
  auto check = open(again, L"SELECT * FROM emp WHERE id IN (6, 20) ORDER BY id");
  EXPECT_EQ(V(check, L"salary").to_cy().int64, 12345678);
  check->MoveNext();
  EXPECT_EQ(S(check, L"name"), L"Zofia");
}

// Carries a batch of pending changes through a stream and writes it to a second database with the
// same starting rows, as when work is sent from one place to another.
TEST_F(RecordsetTest, SavedRecordsetKeepsRowsStatusesAndOriginalsAndWritesElsewhere) {
  auto rs = emp();
  rs->Find(L"id = 1");
  rs->Fields()->Item(L"salary")->Value(com::Variant::currency(1111111));
  rs->Find(L"id = 2");
  rs->Delete();
  rs->AddNew();
  rs->Fields()->Item(L"id")->Value(9);
  rs->Fields()->Item(L"name")->Value(L"Paczka \u017c\u00f3\u0142w");
  // The date counts days, with the time of day as a fraction: 43678.5 is noon on 1 August 2019.
  rs->Fields()->Item(L"hired")->Value(com::Variant::from_date(43678.5));
  rs->Update();

  com::ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
  rs->Save(stream, adPersistADTG);
  // Saving leaves the stream at its end, so it has to be rewound before it can be read.
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  auto copy = Recordset::Create();
  copy->Open(stream.get());
  EXPECT_EQ(copy->RecordCount(), 6);
  EXPECT_EQ(copy->LockType(), adLockBatchOptimistic);
  // A copy opened from a stream has no connection, and one must be assigned before UpdateBatch.
  EXPECT_FALSE(copy->ActiveConnection());
  EXPECT_EQ(copy->Fields()->Item(L"salary")->Type(), adCurrency);
  EXPECT_EQ(copy->Fields()->Item(L"name")->DefinedSize(), 30);
  copy->Find(L"id = 1");
  EXPECT_EQ(copy->Status(), adRecModified);
  EXPECT_EQ(V(copy, L"salary").to_cy().int64, 1111111);
  // The 100.50 first read travels along with the changed value. The copy needs it to detect a
  // conflict when it writes.
  EXPECT_EQ(copy->Fields()->Item(L"salary")->OriginalValue().to_cy().int64, 1005000);
  copy->Find(L"id = 9");
  EXPECT_EQ(copy->Status(), adRecNew);
  EXPECT_EQ(S(copy, L"name"), L"Paczka \u017c\u00f3\u0142w");
  EXPECT_EQ(V(copy, L"hired").date, 43678.5);

  TempFolder far;
  std::wstring other_path = far.file("branch.db");
  auto branch = connect(other_path);
  fill(branch);
  copy->ActiveConnection(branch);
  copy->UpdateBatch();
  // Id 2 is gone, so the deletion was saved too although the row could not be seen in the copy.
  // The first database is unchanged, as the source recordset was never written.
  EXPECT_EQ(ids_in_db(branch), (Ids{1, 3, 4, 5, 6, 9}));
  EXPECT_EQ(ids_in_db(), (Ids{1, 2, 3, 4, 5, 6}));

  std::vector<uint8_t> bytes;
  rs->Save(bytes);
  // Cut in half, the data must be refused with an error rather than opened with part of its rows.
  bytes.resize(bytes.size() / 2);
  EXPECT_EQ(hr_of([&] { Recordset::Create()->Open(bytes); }), E_BAD_FORMAT);
}

// Shows which state a clone has for itself and which it shares: position, filter and lock type are
// its own, while rows, edits and deletions are common to both.
TEST_F(RecordsetTest, CloneHasItsOwnPositionAndFilterAndSharesTheRows) {
  auto rs = emp();
  auto c = rs->Clone();
  c->Filter(L"dept = 1");
  EXPECT_EQ(c->RecordCount(), 2);
  EXPECT_EQ(rs->RecordCount(), 6);
  rs->MoveLast();
  c->MoveFirst();
  EXPECT_EQ(I(rs, L"id"), 6);
  EXPECT_EQ(I(c, L"id"), 1);

  rs->Find(L"id = 2", 0, adSearchForward, com::Variant(static_cast<int32_t>(1)));
  // Bookmarks can be exchanged between a recordset and its clone, since both name the same rows.
  com::Variant bm = rs->Bookmark();
  c->MoveFirst();
  c->Bookmark(bm);
  EXPECT_EQ(I(c, L"id"), 2);
  rs->Find(L"id = 5", 0, adSearchForward, com::Variant(static_cast<int32_t>(1)));
  EXPECT_EQ(hr_of([&] { c->Bookmark(rs->Bookmark()); }), DB_E_BADBOOKMARK);  // hidden by the clone's filter

  c->Fields()->Item(L"name")->Value(L"Bartosz");  // on id 2
  c->Update();
  rs->Find(L"id = 2", 0, adSearchBackward);
  EXPECT_EQ(S(rs, L"name"), L"Bartosz");
  // A deletion through the clone changes the count of the other recordset at once, and moves that
  // one off the row. It does not stay on a deleted row as the recordset that called Delete does.
  c->Delete();
  EXPECT_EQ(rs->RecordCount(), 5);
  EXPECT_EQ(I(rs, L"id"), 3);  // its row is gone: it stands on the next one

  // The lock belongs to the clone: this one refuses edits while the recordset it came from can
  // still write.
  auto ro = rs->Clone(adLockReadOnly);
  EXPECT_EQ(hr_of([&] { ro->Fields()->Item(L"name")->Value(L"x"); }), ADO_E_READONLY);
  // The deletion was made through the clone but is written from here, because pending changes are
  // shared.
  rs->UpdateBatch();
  EXPECT_EQ(ids_in_db(), (Ids{1, 3, 4, 5, 6}));
  EXPECT_EQ(c->RecordCount(), 1);
}

TEST_F(RecordsetTest, BookmarkStaysValidAcrossFilterChanges) {
  auto rs = emp(adLockReadOnly);
  rs->Find(L"id = 5");
  com::Variant bm = rs->Bookmark();
  rs->Filter(L"dept = 3");
  rs->Bookmark(bm);
  EXPECT_EQ(I(rs, L"id"), 5);
  // The position counts only the rows the filter lets through: id 5 is first of 5 and 6 here, and
  // fifth again once the filter is gone.
  EXPECT_EQ(rs->AbsolutePosition(), 1);
  rs->Filter(L"");
  rs->Bookmark(bm);
  EXPECT_EQ(I(rs, L"id"), 5);
  EXPECT_EQ(rs->AbsolutePosition(), 5);
  EXPECT_EQ(hr_of([&] { rs->Bookmark(com::Variant(999.0)); }), DB_E_BADBOOKMARK);
}

TEST_F(RecordsetTest, MovesAndPositions) {
  auto rs = emp(adLockReadOnly);
  EXPECT_EQ(rs->AbsolutePosition(), 1);
  EXPECT_FALSE(rs->BOF());
  rs->Move(2);
  EXPECT_EQ(I(rs, L"id"), 3);
  rs->Move(-1);
  EXPECT_EQ(I(rs, L"id"), 2);
  // A move beyond either end stops just outside the rows without an error. Only a further step in
  // the same direction fails, and so does reading a field there.
  rs->Move(-10);
  EXPECT_TRUE(rs->BOF());
  EXPECT_EQ(rs->AbsolutePosition(), adPosBOF);
  EXPECT_EQ(hr_of([&] { rs->MovePrevious(); }), ADO_E_BOFEOF);
  EXPECT_EQ(hr_of([&] { V(rs, L"id"); }), ADO_E_BOFEOF);
  rs->MoveNext();
  EXPECT_EQ(I(rs, L"id"), 1);
  rs->Move(10);
  EXPECT_TRUE(rs->EndOfFile());
  EXPECT_EQ(rs->AbsolutePosition(), adPosEOF);
  EXPECT_EQ(hr_of([&] { rs->MoveNext(); }), ADO_E_BOFEOF);
  rs->MovePrevious();
  EXPECT_EQ(I(rs, L"id"), 6);
  rs->AbsolutePosition(4);
  EXPECT_EQ(I(rs, L"id"), 4);
  // Positions run from 1 to the number of rows, so 7 is out of range for six rows.
  EXPECT_EQ(hr_of([&] { rs->AbsolutePosition(7); }), ADO_E_INVALIDARGUMENT);
  // With a bookmark the move is counted from that row: one on from id 4 is id 5.
  rs->Move(1, rs->Bookmark());
  EXPECT_EQ(I(rs, L"id"), 5);

  auto none = open(conn_, L"SELECT * FROM emp WHERE id < 0");
  EXPECT_TRUE(none->BOF());
  EXPECT_TRUE(none->EndOfFile());
  EXPECT_EQ(none->RecordCount(), 0);
  // With no rows both ends hold at once, so the position can be neither of the two end values and
  // is reported as unknown.
  EXPECT_EQ(none->AbsolutePosition(), adPosUnknown);
  none->MoveFirst();
  EXPECT_TRUE(none->EndOfFile());
}

TEST_F(RecordsetTest, FieldsByNameAndPositionWithTheirAttributes) {
  auto rs = open(conn_, L"SELECT id, name, note, salary * 2 AS twice FROM emp ORDER BY id");
  com::ComPtr<Fields> f = rs->Fields();
  EXPECT_EQ(f->Count(), 4);
  EXPECT_EQ(f->Item(L"NAME")->Value().to_wstring(), L"Anna");
  // Fields count from 0, unlike row positions: with four columns 3 is the last index and 4 is not
  // found.
  EXPECT_EQ(f->Item(1)->Name(), L"name");
  EXPECT_EQ(f->Item(com::Variant(L"Id"))->Value().to_long(), 1);
  EXPECT_EQ(hr_of([&] { f->Item(L"nazwisko"); }), ADO_E_ITEMNOTFOUND);
  EXPECT_NE(message_of([&] { f->Item(L"nazwisko"); }).find(L"nazwisko"), std::wstring::npos);
  EXPECT_EQ(hr_of([&] { f->Item(4); }), ADO_E_ITEMNOTFOUND);
  LONG id = f->Item(L"id")->Attributes(), name = f->Item(L"name")->Attributes();
  LONG note = f->Item(L"note")->Attributes(), twice = f->Item(L"twice")->Attributes();
  EXPECT_TRUE(id & adFldKeyColumn);
  EXPECT_TRUE(id & adFldUpdatable);
  EXPECT_FALSE(name & adFldMayBeNull);
  EXPECT_FALSE(name & adFldKeyColumn);
  EXPECT_TRUE(note & adFldMayBeNull);
  // A computed column has no table column to be written to, so it is not updatable.
  EXPECT_FALSE(twice & adFldUpdatable);
  com::ComPtr<Field> held = f->Item(L"name");
  rs->MoveNext();
  EXPECT_EQ(held->Value().to_wstring(), L"Bartek");  // a field follows the current row
}

// A field once given is the same object for as long as the recordset lives,
// through appended fields and a reopening with more columns.
TEST(FieldsKept, AFieldGivenStaysValidAsColumnsAreAdded) {
  TempFolder folder;
  com::ComPtr<Connection> conn = connect(folder.file("fields.db"));
  conn->Execute(L"CREATE TABLE t (a int, b int, c int, d int)", nullptr, adExecuteNoRecords);
  conn->Execute(L"INSERT INTO t VALUES (1, 2, 3, 4)", nullptr, adExecuteNoRecords);
  auto rs = Recordset::Create();
  // Taken before any column exists and used through each opening and closing below, so the
  // collection must stay attached to its recordset.
  com::ComPtr<Fields> f = rs->Fields();
  f->Append(L"x", adInteger);
  com::ComPtr<Field> x = f->Item(0);
  f->Append(L"y", adInteger);
  EXPECT_EQ(f->Item(0), x.get());
  EXPECT_EQ(f->Item(1)->Name(), L"y");
  rs->Open();
  rs->Close();
  // The field made for x at position 0 now serves column a. Which column an object shows goes by
  // its position, not by the name it was first created with.
  rs->Open(L"SELECT a, b FROM t", conn, adOpenStatic, adLockBatchOptimistic);
  com::ComPtr<Field> b = f->Item(1);
  rs->Close();
  // Going from two columns to four must not replace the first two objects: x and b are still the
  // ones returned and read the new row's 1 and 2.
  rs->Open(L"SELECT a, b, c, d FROM t", conn, adOpenStatic, adLockBatchOptimistic);
  EXPECT_EQ(f->Item(0), x.get());
  EXPECT_EQ(f->Item(1), b.get());
  EXPECT_EQ(x->Value().to_long(), 1);
  EXPECT_EQ(b->Value().to_long(), 2);
  EXPECT_EQ(f->Item(L"d")->Value().to_long(), 4);
  EXPECT_EQ(f->Item(3)->Name(), L"d");
}

// The key UpdateBatch writes by, for texts read again on one connection:
// each shape of columns has its own.
TEST_F(RecordsetTest, EachTextWritesByItsOwnKeyWhenReadAgain) {
  conn_->Execute(L"CREATE TABLE nokey (code nvarchar(5), v int, w int)", nullptr, adExecuteNoRecords);
  conn_->Execute(L"INSERT INTO nokey VALUES ('a', 1, 10)", nullptr, adExecuteNoRecords);
  conn_->Execute(L"INSERT INTO nokey VALUES ('b', 2, 20)", nullptr, adExecuteNoRecords);
  // The first and third case have the same text with another text between them, so a key
  // remembered for the columns v and w must not be used for code and w.
  struct Case {
    const wchar_t* text;
    const wchar_t* change;  // the column changed in the first row
    const wchar_t* after;   // code, v, w of every row
  } cases[] = {
      // the first column of a table with no primary key
      {L"SELECT code, w FROM nokey ORDER BY code", L"w", L"a,1,11;b,2,20;"},
      {L"SELECT v, w FROM nokey ORDER BY code", L"w", L"a,1,12;b,2,20;"},
      {L"SELECT code, w FROM nokey ORDER BY code", L"w", L"a,1,13;b,2,20;"},
      // the primary key wherever it stands
      {L"SELECT name, dept, id FROM emp WHERE id < 3 ORDER BY id", L"dept", nullptr},
  };
  for (const Case& c : cases) {
    // The first pass adds 1 and the second sets the value it has just read, so one case raises the
    // number once: w goes from 10 to 11, 12 and 13 over the three cases.
    for (int again = 0; again < 2; ++again) {
      auto rs = open(conn_, c.text, adLockBatchOptimistic);
      rs->MoveFirst();
      com::Variant v = rs->Fields()->Item(c.change)->Value();
      rs->Fields()->Item(c.change)->Value(com::Variant(int32_t(v.to_long() + (again ? 0 : 1))));
      rs->UpdateBatch();
    }
    // The emp case changes a different table and is checked after the loop, where the dept of id 1
    // has gone from 1 to 2.
    if (!c.after) continue;
    std::wstring got;
    auto all = open(conn_, L"SELECT code, v, w FROM nokey ORDER BY code");
    for (all->MoveFirst(); !all->EndOfFile(); all->MoveNext())
      got += S(all, L"code") + L"," + std::to_wstring(I(all, L"v")) + L"," + std::to_wstring(I(all, L"w")) + L";";
    EXPECT_EQ(got, c.after) << c.text;
  }
  EXPECT_EQ(column_ints(open(conn_, L"SELECT dept FROM emp ORDER BY id"), L"dept"), (Ids{2, 1, 2, 2, 3, 3}));
}

// Star items expand to several columns: the types of the other items still reach their columns.
TEST_F(RecordsetTest, ExpressionColumnsBesideAStarKeepTheirTypes) {
  // In the last query the second star comes after an aggregate, so the types of later items must
  // be shifted by the width of both stars.
  struct Case {
    const wchar_t* sql;
    const wchar_t* flag;  // a typed item before the star, or null
  } cases[] = {
      {L"SELECT *, CAST(NULL AS nvarchar(255)) AS Skladnik FROM emp ORDER BY id", nullptr},
      {L"SELECT emp.*, CAST(NULL AS nvarchar(255)) AS Skladnik FROM emp ORDER BY id", nullptr},
      {L"SELECT CAST(1 AS bit) AS flag, e.*, CAST(NULL AS nvarchar(255)) AS Skladnik FROM emp e ORDER BY id", L"flag"},
      {L"SELECT CAST(0 AS bit) AS flag, a.*, MAX(b.salary) AS top, b.*, CAST(NULL AS nvarchar(255)) AS Skladnik "
       L"FROM emp a JOIN emp b ON b.id = a.id GROUP BY a.id ORDER BY a.id",
       L"flag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.sql)));
    auto rs = open(conn_, c.sql, adLockBatchOptimistic);
    com::ComPtr<Fields> f = rs->Fields();
    // The column holds nothing but NULLs, so its text type can come only from the CAST and not
    // from its values.
    EXPECT_EQ(f->Item(L"Skladnik")->Type(), adVarWChar);
    EXPECT_EQ(f->Item(L"salary")->Type(), adCurrency);
    if (c.flag) {
      EXPECT_EQ(f->Item(c.flag)->Type(), adBoolean);
    }
    // A field can be given a value in memory even though its column is an expression. UpdateBatch
    // is not called, so nothing is written to emp.
    EXPECT_EQ(hr_of([&] { f->Item(L"Skladnik")->Value(L"Wynagrodzenie zasadnicze"); }), S_OK);
    rs->MoveNext();
    EXPECT_EQ(hr_of([&] { f->Item(L"Skladnik")->Value(L"Premia"); }), S_OK);
    rs->MoveFirst();
    com::Variant v = V(rs, L"Skladnik");
    // Going back to the first row shows that the value was kept through the moves, and as text.
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(v.to_wstring(), L"Wynagrodzenie zasadnicze");
    rs->MoveNext();
    EXPECT_EQ(S(rs, L"Skladnik"), L"Premia");
  }
}

TEST_F(RecordsetTest, ReadOnlyRecordsetRefusesEdits) {
  auto rs = emp(adLockReadOnly);
  EXPECT_EQ(hr_of([&] { rs->Fields()->Item(L"name")->Value(L"x"); }), ADO_E_READONLY);
  EXPECT_EQ(hr_of([&] { rs->AddNew(); }), ADO_E_READONLY);
  EXPECT_EQ(hr_of([&] { rs->Delete(); }), ADO_E_READONLY);
  // Refused even with nothing pending: the lock type decides, not the presence of changes.
  EXPECT_EQ(hr_of([&] { rs->UpdateBatch(); }), ADO_E_READONLY);
}

TEST_F(RecordsetTest, CancelUpdateUndoesTheCurrentEdit) {
  auto rs = emp();
  rs->AddNew();
  rs->Fields()->Item(L"id")->Value(30);
  EXPECT_EQ(rs->EditMode(), adEditAdd);
  // Cancelling an added row removes it altogether, whereas cancelling a change brings back the
  // values from before the edit.
  rs->CancelUpdate();
  EXPECT_EQ(rs->RecordCount(), 6);
  rs->MoveFirst();
  rs->Fields()->Item(L"name")->Value(L"Changed");
  EXPECT_EQ(rs->EditMode(), adEditInProgress);
  rs->CancelUpdate();
  EXPECT_EQ(S(rs, L"name"), L"Anna");
  EXPECT_EQ(rs->Status(), adRecUnmodified);
  rs->Fields()->Item(L"name")->Value(L"First");
  rs->Update();
  rs->Fields()->Item(L"name")->Value(L"Second");
  // Goes back only to the last Update, so the name is First and the row still counts as modified.
  // CancelBatch below goes back to the values read from the database.
  rs->CancelUpdate();
  EXPECT_EQ(S(rs, L"name"), L"First");
  EXPECT_EQ(rs->Status(), adRecModified);
  rs->CancelBatch();
  rs->MoveFirst();
  EXPECT_EQ(S(rs, L"name"), L"Anna");
}

// A second edit of a row already added or modified, cancelled: the values
// and changed columns of the first edit stay, and only they are written.
TEST_F(RecordsetTest, CancelUpdateOfALaterEditKeepsTheEarlierOne) {
  auto rs = emp(adLockBatchOptimistic);
  rs->AddNew();
  rs->Fields()->Item(L"id")->Value(30);
  rs->Fields()->Item(L"name")->Value(L"Nowy");
  rs->Update();
  rs->MoveFirst();
  rs->Fields()->Item(L"name")->Value(L"Anka");
  rs->Update();
  for (int id : {30, 1}) {
    // Needed before each search, which runs forward from the current row: id 30 stands at the end,
    // and id 1 would not be found from there.
    rs->MoveFirst();
    rs->Find(L"id = " + std::to_wstring(id));
    ASSERT_FALSE(rs->EndOfFile()) << id;
    rs->Fields()->Item(L"name")->Value(L"x");
    // Two assignments in one edit: the cancel has to return to the state before the first of them,
    // not to x.
    rs->Fields()->Item(L"name")->Value(L"y");
    // The salary was not touched by the earlier edit, so after the cancel it must no longer count
    // as changed. The stored NULL and 100.5 below prove it.
    rs->Fields()->Item(L"salary")->Value(999);
    rs->CancelUpdate();
    EXPECT_EQ(S(rs, L"name"), id == 30 ? L"Nowy" : L"Anka") << id;
    EXPECT_EQ(rs->Status(), id == 30 ? adRecNew : adRecModified) << id;
  }
  rs->UpdateBatch();
  EXPECT_EQ(scalar(conn_, L"SELECT count(*) FROM emp WHERE id = 30 AND name = 'Nowy' AND salary IS NULL"), 1);
  auto first = open(conn_, L"SELECT name, salary FROM emp WHERE id = 1");
  EXPECT_EQ(S(first, L"name"), L"Anka");
  EXPECT_EQ(V(first, L"salary").to_double(), 100.5);
}

TEST_F(RecordsetTest, OptimisticLockWritesEachRowAtUpdate) {
  auto rs = emp(adLockOptimistic);
  rs->Find(L"id = 2");
  rs->Fields()->Item(L"dept")->Value(5);
  rs->MoveNext();  // leaving the row ends its edit
  // No batch call is needed under this lock: the finished edit is already in the table.
  EXPECT_EQ(scalar(conn_, L"SELECT dept FROM emp WHERE id = 2"), 5);
  // The current row is id 3 after the move, and its deletion is written immediately as well.
  rs->Delete();
  EXPECT_EQ(ids_in_db(), (Ids{1, 2, 4, 5, 6}));
}

// Fields appended one by one, short names and long, each found by its name in
// any case after many more were appended.
TEST(FabricatedRecordset, EveryAppendedFieldIsFoundByName) {
  auto rs = Recordset::Create();
  com::ComPtr<Fields> f = rs->Fields();
  // Odd numbers give short names such as f1, even ones long names such as kolumna_dluga_2, so both
  // lengths are mixed throughout.
  auto name = [](int i) { return (i % 2 ? L"f" : L"kolumna_dluga_") + std::to_wstring(i); };
  for (int i = 0; i < 70; ++i) f->Append(name(i), adInteger);
  // Names are unique without regard to case, so F1 is taken by f1.
  EXPECT_EQ(hr_of([&] { f->Append(L"F1", adInteger); }), ADO_E_ILLEGALOPERATION);
  rs->Open();
  for (int i = 0; i < 70; ++i) {
    std::wstring upper = name(i);
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    EXPECT_EQ(f->Item(upper)->Name(), name(i));
  }
}

// Names found in any case, Polish letters too, given as a view or as a text
// ending with a zero; a name given twice is its first column.
TEST_F(RecordsetTest, FieldsAreFoundByNameInAnyCase) {
  // The second and third columns differ only in case, which a query may produce although Append
  // refuses it. Both spellings then lead to column 1, and the salary can be reached only by
  // position.
  auto rs = open(conn_, L"SELECT id AS \"Łączna_Kwota\", name AS x, salary AS X, id AS \"Zażółć\" FROM emp ORDER BY id");
  com::ComPtr<Fields> f = rs->Fields();
  // The names that must fail are near misses: one letter short, one trailing space, and an empty
  // name. Matching ignores case but nothing else.
  struct Case {
    const wchar_t* name;
    LONG column;  // -1: none
  } cases[] = {
      {L"Łączna_Kwota", 0}, {L"łĄCZNA_kWOTA", 0}, {L"ŁĄCZNA_KWOTA", 0}, {L"x", 1},  {L"X", 1},
      {L"ZAŻÓŁĆ", 3},       {L"zażółć", 3},       {L"Łączna_Kwot", -1},  {L"", -1}, {L"Zażółć ", -1},
  };
  for (const Case& c : cases) {
    if (c.column < 0) {
      EXPECT_EQ(hr_of([&] { f->Item(c.name); }), ADO_E_ITEMNOTFOUND) << c.name;
      EXPECT_EQ(hr_of([&] { f->Item(std::wstring_view(c.name)); }), ADO_E_ITEMNOTFOUND) << c.name;
      continue;
    }
    EXPECT_EQ(f->Item(c.name), f->Item(c.column)) << c.name;
    EXPECT_EQ(f->Item(std::wstring_view(c.name)), f->Item(c.column)) << c.name;
  }
}

// Builds a recordset from appended fields, with no database behind it, and takes it through
// editing, filtering, sorting, searching and saving. Fields can be appended only before Open.
TEST(FabricatedRecordset, HoldsRowsInMemory) {
  auto rs = Recordset::Create();
  com::ComPtr<Fields> f = rs->Fields();
  f->Append(L"ID", adInteger, 0, adFldUpdatable | adFldMayBeNull);
  f->Append(L"Nazwa", adVarChar, 256, 0x44);
  f->Append(L"Wybrany", adBoolean, 0, 0x44);
  f->Append(L"Kwota", adCurrency, 0, 0x44);
  f->Append(L"Data", adDate, 0, 0x44);
  f->Append(L"Opis", adLongVarChar, 0, 0x44);
  EXPECT_EQ(hr_of([&] { f->Append(L"id", adInteger); }), ADO_E_ILLEGALOPERATION);
  rs->Open();
  EXPECT_TRUE(rs->BOF() && rs->EndOfFile());
  EXPECT_EQ(hr_of([&] { f->Append(L"Later", adInteger); }), ADO_E_ILLEGALOPERATION);
  // Amounts are in ten-thousandths: 15000 is 1.50, 25 is 0.0025 and 1000000 is 100. The ids are
  // out of order so that sorting has something to do.
  struct Item {
    int32_t id;
    const wchar_t* name;
    bool chosen;
    int64_t amount;
  } items[] = {{3, L"Trzeci", true, 15000}, {1, L"Pierwszy", false, 25}, {2, L"Drugi", true, 1000000}};
  for (const Item& it : items) {
    rs->AddNew();
    f->Item(L"ID")->Value(it.id);
    f->Item(L"Nazwa")->Value(it.name);
    f->Item(L"Wybrany")->Value(it.chosen);
    f->Item(L"Kwota")->Value(com::Variant::currency(it.amount));
    // Given as text, but converted to the column's type at once: it reads back as VT_DATE.
    f->Item(L"Data")->Value(L"2024-05-31");
    rs->Update();
  }
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_EQ(f->Item(L"Nazwa")->Type(), adVarChar);
  EXPECT_EQ(f->Item(L"Nazwa")->DefinedSize(), 256);
  EXPECT_EQ(f->Item(L"Kwota")->Attributes() & 0x44, 0x44);
  EXPECT_EQ(f->Item(L"Data")->Value().vt, VT_DATE);
  // Opis is never given a value, and reads as NULL rather than as an empty text.
  EXPECT_EQ(f->Item(L"Opis")->Value().vt, VT_NULL);
  rs->Filter(L"Wybrany = 1");
  rs->Sort(L"ID");
  EXPECT_EQ(column_ints(rs, L"ID"), (Ids{2, 3}));
  rs->Filter(L"");
  // The criterion is compared at the full four decimals of the currency: 0.0025 matches the stored
  // 25 of ID 1.
  rs->Find(L"Kwota = 0.0025");
  EXPECT_EQ(I(rs, L"ID"), 1);
  // One character over the defined size is an error; the text is not cut to fit.
  EXPECT_EQ(hr_of([&] { f->Item(L"Nazwa")->Value(std::wstring(257, L'x')); }), DB_E_DATAOVERFLOW);
  EXPECT_EQ(hr_of([&] { f->Item(L"ID")->Value(L"abc"); }), DB_E_CANTCONVERTVALUE);
  // There is no connection to write to, so the batch is refused although new rows are pending.
  EXPECT_EQ(hr_of([&] { rs->UpdateBatch(); }), ADO_E_ILLEGALOPERATION);

  std::vector<uint8_t> bytes;
  rs->Save(bytes);
  auto copy = Recordset::Create();
  copy->Open(bytes);
  // The copy is sorted independently: with ID descending its first row is 3, whose name and amount
  // of 15000 came through the saved bytes.
  copy->Sort(L"ID DESC");
  EXPECT_EQ(column_ints(copy, L"ID"), (Ids{3, 2, 1}));
  copy->MoveFirst();
  EXPECT_EQ(S(copy, L"Nazwa"), L"Trzeci");
  EXPECT_EQ(copy->Fields()->Item(L"Kwota")->Value().to_cy().int64, 15000);
}

}  // namespace
}  // namespace db::testing
