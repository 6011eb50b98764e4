/*
 * Tests the data provider on a real database file in a temporary directory, with an invented
 * business object of up to three levels: a main row, child rows and grandchild rows. A typical
 * test fills a FixtureObject through PrepareNew and add_child, passes it to SaveData, OpenData or
 * DeleteData, then checks the tables with plain SQL and the object through its recordsets and
 * event log. New rows carry negative provisional ids until a save succeeds, and much of the
 * checking is about how these turn into real ids or survive a failure. The final test makes the
 * same calls through a host instance instead of a provider created directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/data/provider.h"
#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "schema/database.h"

namespace host::data {
namespace {

using com::ComPtr;
using com::Variant;

// Owns a fresh directory for one database file. The file itself is made by whoever opens path(),
// and it goes away with the directory when this object is destroyed.
class TempDb {
 public:
  TempDb() {
    // mkdtemp writes the unique name over the trailing XXXXXX in place, so the template has to be
    // a mutable string and not a literal.
    std::string tmpl = (std::filesystem::temp_directory_path() / "pavento_hostdata_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
  }
  ~TempDb() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::wstring path() const { return (dir_ / "company.db").wstring(); }

 private:
  std::filesystem::path dir_;
};

ComPtr<db::Connection> connect(const std::wstring& path) {
  auto c = db::Connection::Create();
  c->BusyTimeout(500);
  c->Open(path);
  return c;
}

// For statements without a result: adExecuteNoRecords asks for no recordset to be built.
void exec(db::Connection* c, const wchar_t* sql) { c->Execute(sql, nullptr, db::adExecuteNoRecords); }

// Reads the first column of the first row. The query must yield a row, since the end of the
// recordset is not checked; COUNT(*) always does.
LONG scalar(db::Connection* c, const std::wstring& sql) {
  auto rs = c->Execute(sql);
  return rs->Fields()->Item(LONG{0})->Value().to_long();
}

// A business object as the provider sees it: a main row, child rows and
// grandchild rows, and a log of the events raised on it.
class FixtureObject final : public com::Object<IPtxDataSetup, IPtxDataCallback, IPersist> {
 public:
  // Descriptor n belongs to recordset n, and its third value is the index of the parent set, -1
  // for the main one. Without the grandchild level count_ is 2, so GetDescriptor and
  // GetWriteRecordset refuse index 2 and rs_[2] stays null.
  explicit FixtureObject(bool grandchild = true) {
    d_[0] = {0, PTX_DATASET_MAIN, -1, L"Glowna", L"tst_Glowna", L"tg_Id", nullptr, L"*", nullptr};
    // The ORDER BY fixes the order of reopened child rows, on which the open test relies when it
    // reads and deletes the first one.
    d_[1] = {1, PTX_DATASET_CHILD, 0, L"Pozycje", L"tst_Pozycja", L"tp_Id", L"tp_IdGlowna", L"*", L"ORDER BY tp_Id"};
    d_[2] = {2, PTX_DATASET_GRANDCHILD, 1, L"Uwagi", L"tst_Uwaga", L"tu_Id", L"tu_IdPozycji", L"*", nullptr};
    count_ = grandchild ? 3 : 2;
    for (LONG i = 0; i < count_; ++i) rs_[i] = db::Recordset::Create();
  }

  db::Recordset* rs(int n) { return rs_[n].get(); }
  std::vector<int> events;
  // No logged event has the number 0, so 0 lets them all succeed.
  int fail_at = 0;         // the event that fails
  // Left at 0, the main row takes its id from the table's counter; 777 here makes the row 777.
  LONG preset = 0;
  // Starts at -2 because PrepareNew gives the main row -1.
  LONG next_provisional = -2;

  // Adds a row to set n linked to the parent's current row, with a provisional id.
  LONG add_child(int n, const wchar_t* text_column, const wchar_t* text) {
    // The link is read from the row on which the parent set stands now, so the order of calls
    // decides who the parent is. n must be 1 or 2, as the main set has no parent to index.
    LONG parent_key = rs_[d_[n].parent]->Fields()->Item(d_[d_[n].parent].key)->Value().to_long();
    LONG id = next_provisional--;
    // AddNew makes the new row current, so an add_child on the next level links to it.
    rs_[n]->AddNew();
    rs_[n]->Fields()->Item(d_[n].key)->Value(Variant(int32_t{id}));
    rs_[n]->Fields()->Item(d_[n].link)->Value(Variant(int32_t{parent_key}));
    rs_[n]->Fields()->Item(text_column)->Value(Variant(text));
    rs_[n]->Update();
    return id;
  }

  // IPtxDataSetup
  HRESULT Slot3Reserved() override { return E_NOTIMPL; }
  HRESULT Slot4Reserved() override { return E_NOTIMPL; }
  HRESULT Slot5Reserved() override { return E_NOTIMPL; }
  HRESULT Slot6Reserved() override { return E_NOTIMPL; }
  HRESULT Slot7Reserved() override { return E_NOTIMPL; }
  // Hands out a pointer into this object, not a copy: it is valid while the object lives, and a
  // change made through it alters what the next caller reads.
  HRESULT GetDescriptor(LONG n, PTX_TABLE_DESCRIPTOR** d) override {
    if (n < 0 || n >= count_) return E_INVALIDARG;
    *d = &d_[n];
    return S_OK;
  }
  HRESULT Slot9Reserved() override { return E_NOTIMPL; }
  HRESULT Slot10Reserved() override { return E_NOTIMPL; }
  HRESULT Slot11Reserved() override { return E_NOTIMPL; }
  // QueryInterface adds a reference, which the caller has to release.
  HRESULT GetWriteRecordset(LONG n, IUnknown** rs) override {
    if (n < 0 || n >= count_) return E_INVALIDARG;
    return rs_[n]->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(rs));
  }
  HRESULT SetPresetId(LONG id) override { preset = id; return S_OK; }
  HRESULT GetPresetId(LONG* id) override { *id = preset; return S_OK; }

  // IPtxDataCallback
  HRESULT DataEvent7() override { return log(7); }
  // The number logged continues the slot numbering seen in DataEvent7 and Slot12Reserved. A
  // successful save logs 8, 9, 10, 11 and a delete 13, 14.
  HRESULT OnBeforeWrite() override { return log(8); }
  HRESULT OnDataWritten() override { return log(9); }
  HRESULT OnAfterWrite() override { return log(10); }
  HRESULT OnAfterCommit() override { return log(11); }
  HRESULT Slot12Reserved() override { return E_NOTIMPL; }
  HRESULT OnDataDeleted() override { return log(13); }
  HRESULT OnAfterDelete() override { return log(14); }
  HRESULT DataEvent15() override { return log(15); }
  HRESULT DataEvent16() override { return log(16); }

  // IPersist
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = make_guid("{0D6F3A52-7C61-4E0B-9B8E-1F2A3C4D5E6F}");
    return S_OK;
  }

 private:
  // The event is recorded before the result is chosen, so a failing event appears in the log too.
  HRESULT log(int event) {
    events.push_back(event);
    return event == fail_at ? E_ABORT : S_OK;
  }
  PTX_TABLE_DESCRIPTOR d_[3];
  ComPtr<db::Recordset> rs_[3];
  LONG count_;
};

// Gives each test its own database with three empty tables, and a provider made without a separate
// read connection.
class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = connect(db_.path());
    schema::create_database(*conn_);
    exec(conn_, L"CREATE TABLE tst_Glowna (tg_Id int PRIMARY KEY, tg_Nazwa nvarchar(50), tg_Kwota money)");
    exec(conn_, L"CREATE TABLE tst_Pozycja (tp_Id int PRIMARY KEY, tp_IdGlowna int NOT NULL, tp_Opis nvarchar(50))");
    exec(conn_, L"CREATE TABLE tst_Uwaga (tu_Id int PRIMARY KEY, tu_IdPozycji int NOT NULL, tu_Tekst nvarchar(50))");
    // A fatal failure in SetUp keeps the test body from running, so tests may use inner_ and sets_
    // without checking them.
    ASSERT_EQ(create_data_provider(conn_, nullptr, nullptr, inner_.put()), S_OK);
    sets_ = inner_.query<IHostDataSets>();
    ASSERT_TRUE(sets_);
  }

  // A new object with two child rows, the first with one grandchild row.
  ComPtr<FixtureObject> new_object() {
    auto o = com::make<FixtureObject>();
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this method
    // returns one.
    EXPECT_EQ(sets_->PrepareNew(o->unknown()), S_OK);
    o->rs(0)->Fields()->Item(L"tg_Nazwa")->Value(Variant(L"Zażółć"));
    o->add_child(1, L"tp_Opis", L"pierwsza");
    // Must come before the second child is added, while "pierwsza" is the current child row. The
    // provisional ids run -2 for that child, -3 for its note (linked to -2) and -4 for "druga".
    o->add_child(2, L"tu_Tekst", L"uwaga");
    o->add_child(1, L"tp_Opis", L"druga");
    return o;
  }

  // The name is pasted into the SQL as it stands, so it must be a plain table name.
  LONG count(const wchar_t* table) { return scalar(conn_, std::wstring(L"SELECT COUNT(*) FROM ") + table); }

  // Declared first so that it is destroyed last: the interfaces and the connection are released
  // before the directory is removed.
  TempDb db_;
  ComPtr<db::Connection> conn_;
  ComPtr<IUnknown> inner_;
  ComPtr<IHostDataSets> sets_;
};

TEST_F(ProviderTest, SaveGivesConsecutiveIdsAndRemapsLinksAtEveryDepth) {
  // Sets the next child id to 40. The counter's name is in lower case although the table is
  // tst_Pozycja. The other two tables have no counter row set here.
  exec(conn_, L"INSERT INTO pv_NastepnyId VALUES ('tst_pozycja', 40)");
  auto o = new_object();
  EXPECT_EQ(o->rs(0)->Fields()->Item(L"tg_Id")->Value().to_long(), -1);
  ASSERT_EQ(sets_->SaveData(o->unknown(), 0), S_OK);
  EXPECT_EQ(o->events, (std::vector<int>{8, 9, 10, 11}));

  EXPECT_EQ(scalar(conn_, L"SELECT tg_Id FROM tst_Glowna"), 1);
  // The two children take 40 and 41, and their links change from the provisional -1 to the main
  // row's real id 1.
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM tst_Pozycja WHERE tp_IdGlowna = 1 AND tp_Id IN (40, 41)"), 2);
  // The grandchild was linked to the provisional id of the first child row.
  EXPECT_EQ(scalar(conn_, L"SELECT tu_IdPozycji FROM tst_Uwaga"), 40);
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM tst_Pozycja WHERE tp_Id < 0 OR tp_IdGlowna < 0"), 0);
  // The object's recordsets hold the real ids too.
  EXPECT_EQ(o->rs(0)->Fields()->Item(L"tg_Id")->Value().to_long(), 1);
  // Two ids were taken from 40 on, so the next free one is 42.
  EXPECT_EQ(scalar(conn_, L"SELECT pvn_NastepnyId FROM pv_NastepnyId WHERE pvn_Tabela = 'tst_pozycja'"), 42);
}

TEST_F(ProviderTest, OpenReadsTheRowsOfOneObjectAndWritesItsChanges) {
  auto a = new_object();
  ASSERT_EQ(sets_->SaveData(a->unknown(), 0), S_OK);
  // Each save takes ids after the previous one: the first object has main row 1 with children 1
  // and 2, the second has main row 2 with children 3 and 4.
  auto b = new_object();
  ASSERT_EQ(sets_->SaveData(b->unknown(), 0), S_OK);

  auto o = com::make<FixtureObject>();
  ASSERT_EQ(sets_->OpenData(o->unknown(), Variant(int32_t{2})), S_OK);
  // The tables hold four child rows and two notes by now, so these counts show that only the rows
  // below main row 2 were read.
  ASSERT_EQ(o->rs(1)->RecordCount(), 2);
  ASSERT_EQ(o->rs(2)->RecordCount(), 1);
  EXPECT_EQ(o->rs(0)->Fields()->Item(L"tg_Nazwa")->Value().to_wstring(), L"Zażółć");
  EXPECT_EQ(o->rs(1)->Fields()->Item(L"tp_Opis")->Value().to_wstring(), L"pierwsza");  // ordered by the filter

  // Change the main row, delete the first child (and its note), add a child.
  o->rs(0)->Fields()->Item(L"tg_Kwota")->Value(Variant::currency(125000));
  // The note is deleted before the child it belongs to. Both sets still stand on their first row
  // after opening.
  o->rs(2)->Delete();
  o->rs(1)->Delete();
  // After Delete the deleted row is still the current one, so the set is moved to a remaining row
  // before another is added.
  o->rs(1)->MoveFirst();
  o->add_child(1, L"tp_Opis", L"trzecia");
  // The main row was changed without a call to Update, so the save also has to pick up an edit
  // that is still pending. The amount check below proves it.
  ASSERT_EQ(sets_->SaveData(o->unknown(), 0), S_OK);
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM tst_Pozycja WHERE tp_IdGlowna = 2"), 2);
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM tst_Uwaga"), 1);  // only object 1's note is left
  // A currency value is an integer scaled by 10,000, so the 125000 set above is 12.5 in the table.
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM tst_Glowna WHERE tg_Kwota = 12.5"), 1);
  // Two rows of the first object, plus two, less one, plus one of the second.
  EXPECT_EQ(count(L"tst_Pozycja"), 4);

  auto missing = com::make<FixtureObject>();
  // An id that no row has and an empty id give different errors.
  EXPECT_EQ(sets_->OpenData(missing->unknown(), Variant(int32_t{99})), db::ADO_E_BOFEOF);
  EXPECT_EQ(sets_->OpenData(missing->unknown(), Variant()), E_INVALIDARG);
}

TEST_F(ProviderTest, FailingEventWritesNothingAndKeepsTheProvisionalRows) {
  // Each of the three events before the last one of a save must be able to stop it.
  for (int event : {8, 9, 10}) {
    // Adds the event number to failure messages, as the same checks run three times.
    SCOPED_TRACE(event);
    auto o = new_object();
    o->fail_at = event;
    EXPECT_EQ(sets_->SaveData(o->unknown(), 0), E_ABORT);
    // Counts cannot be negative, so a sum of 0 means that each table is empty.
    EXPECT_EQ(count(L"tst_Glowna") + count(L"tst_Pozycja") + count(L"tst_Uwaga"), 0);
    EXPECT_FALSE(conn_->InTransaction());
    // The rows wait for the next attempt with their provisional ids.
    EXPECT_EQ(o->rs(0)->Fields()->Item(L"tg_Id")->Value().to_long(), -1);
    EXPECT_EQ(o->rs(1)->RecordCount(), 2);
    o->fail_at = 0;
    o->events.clear();
    // The same object is saved again. This works only if the failed attempt left its rows still
    // marked as new and its links still matching the provisional ids.
    ASSERT_EQ(sets_->SaveData(o->unknown(), 0), S_OK);
    EXPECT_EQ(count(L"tst_Pozycja"), 2);
    // A child row joins only if its link equals the id its main row was saved with, whatever
    // number the counter gave in this round.
    EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM tst_Pozycja p JOIN tst_Glowna g ON g.tg_Id = p.tp_IdGlowna"), 2);
    // The next round expects empty tables again. The ids may go on from where they are, since no
    // check here names one.
    exec(conn_, L"DELETE FROM tst_Glowna");
    exec(conn_, L"DELETE FROM tst_Pozycja");
    exec(conn_, L"DELETE FROM tst_Uwaga");
  }
}

TEST_F(ProviderTest, InsideTheCallersTransactionTheCallersRollbackTakesItAllBack) {
  conn_->BeginTrans();
  // A row of the caller's own in the same transaction, so that the last count covers the caller's
  // work as well as the provider's.
  exec(conn_, L"INSERT INTO tst_Glowna (tg_Id, tg_Nazwa) VALUES (500, 'caller')");
  auto good = new_object();
  ASSERT_EQ(sets_->SaveData(good->unknown(), 0), S_OK);
  // The save must not commit a transaction that it did not begin.
  EXPECT_TRUE(conn_->InTransaction());
  EXPECT_EQ(count(L"tst_Pozycja"), 2);
  auto bad = new_object();
  bad->fail_at = 8;
  EXPECT_EQ(sets_->SaveData(bad->unknown(), 0), E_ABORT);
  ASSERT_TRUE(conn_->InTransaction());  // the transaction stays the caller's to end
  // The failed save puts the provisional id back even though it ends no transaction.
  EXPECT_EQ(bad->rs(0)->Fields()->Item(L"tg_Id")->Value().to_long(), -1);
  conn_->RollbackTrans();
  EXPECT_EQ(count(L"tst_Glowna") + count(L"tst_Pozycja") + count(L"tst_Uwaga"), 0);
}

TEST_F(ProviderTest, DeleteRemovesEveryDepthAndRaisesItsEvents) {
  auto a = new_object();
  ASSERT_EQ(sets_->SaveData(a->unknown(), 0), S_OK);
  auto b = new_object();
  ASSERT_EQ(sets_->SaveData(b->unknown(), 0), S_OK);
  auto o = com::make<FixtureObject>();
  ASSERT_EQ(sets_->OpenData(o->unknown(), Variant(int32_t{1})), S_OK);
  // 14 is the last event of a delete. Failing there must still bring all the rows back, as the
  // count of 2 shows.
  o->fail_at = 14;
  EXPECT_EQ(sets_->DeleteData(o->unknown(), Variant(int32_t{1}), 0), E_ABORT);
  EXPECT_EQ(count(L"tst_Glowna"), 2);
  o->fail_at = 0;
  // Drops the 13 and 14 logged by the failed attempt, so the next comparison sees the second
  // attempt alone.
  o->events.clear();
  ASSERT_EQ(sets_->DeleteData(o->unknown(), Variant(int32_t{1}), 0), S_OK);
  EXPECT_EQ(o->events, (std::vector<int>{13, 14}));
  EXPECT_EQ(count(L"tst_Glowna"), 1);
  // Each object had two children and one note, so what is left belongs to the second object.
  EXPECT_EQ(count(L"tst_Pozycja"), 2);
  EXPECT_EQ(count(L"tst_Uwaga"), 1);
  EXPECT_EQ(scalar(conn_, L"SELECT tg_Id FROM tst_Glowna"), 2);
}

TEST_F(ProviderTest, PresetIdIsTheNewMainRowsId) {
  auto o = new_object();
  o->preset = 777;
  ASSERT_EQ(sets_->SaveData(o->unknown(), 0), S_OK);
  EXPECT_EQ(scalar(conn_, L"SELECT tg_Id FROM tst_Glowna"), 777);
  // The children's links follow the preset id just as they follow one from the counter.
  EXPECT_EQ(scalar(conn_, L"SELECT COUNT(*) FROM tst_Pozycja WHERE tp_IdGlowna = 777"), 2);
}

TEST_F(ProviderTest, FactoryGivesTheConnectionsAndReservesIds) {
  auto f = inner_.query<IPtxDataFactory>();
  ASSERT_TRUE(f);
  ComPtr<IUnknown> c;
  ASSERT_EQ(f->GetConnection(c.put()), S_OK);
  EXPECT_TRUE(com::same_object(c, conn_.get()));
  ASSERT_EQ(f->GetQueryConnection(c.put()), S_OK);
  EXPECT_TRUE(com::same_object(c, conn_.get()));  // no read connection: the write one
  LONG first = 0;
  // Spelled with a capital T, unlike the table, so that a lookup of the counter has to cope with a
  // different case.
  com::Bstr table(L"Tst_Glowna");
  ASSERT_EQ(f->ReserveIds(table, 5, &first), S_OK);
  // Five ids from 1 are 1 to 5, so the next call starts at 6. No row is inserted for them.
  EXPECT_EQ(first, 1);
  ASSERT_EQ(f->ReserveIds(table, 1, &first), S_OK);
  EXPECT_EQ(first, 6);
  EXPECT_EQ(f->ReserveIds(table, 0, &first), E_INVALIDARG);
}

TEST(SelectList, ColumnListsAndAddedColumns) {
  EXPECT_EQ(select_list(L""), L"*");
  EXPECT_EQ(select_list(L"*"), L"*");
  EXPECT_EQ(select_list(L"a, b"), L"a, b");
  // A part in braces is name#type#size and becomes a typed NULL column. The size is used for the
  // text type; money and int below drop theirs.
  EXPECT_EQ(select_list(L"*,{Skladnik#adVarChar#255}"), L"*,CAST(NULL AS nvarchar(255)) AS Skladnik");
  EXPECT_EQ(select_list(L"*,{K#adCurrency#0},{N#adInteger#4}"),
            L"*,CAST(NULL AS money) AS K,CAST(NULL AS int) AS N");
  // In turn: no type or size, an unknown type, a space in the name, no closing brace, and a size
  // that is not a number.
  for (const wchar_t* bad : {L"*,{x}", L"*,{a#adFoo#1}", L"*,{a b#adInteger#4}", L"*,{a#adInteger#4", L"{a#adInteger#x}"})
    EXPECT_THROW(select_list(bad), com::com_error) << com::to_utf8(bad);
}

}  // namespace
}  // namespace host::data

#include "host/data/instance_part.h"
#include "host/instance_testdb.h"

namespace host::data {
namespace {

// The provider as a part of the host's running instance: one COM object.
TEST(InstancePart, TheInstanceAnswersTheProvidersInterfaces) {
  host::testing::TestDatabase db;
  db.connect()->Execute(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (3, 'a', 'Anna')", nullptr,
                        db::adExecuteNoRecords);
  db.connect()->Execute(L"CREATE TABLE tst_Glowna (tg_Id int PRIMARY KEY, tg_Nazwa nvarchar(50), tg_Kwota money)",
                        nullptr, db::adExecuteNoRecords);
  // Has to come before Open, so that the instance is opened with the provider available.
  install();
  auto instance = host::HostInstance::Open(db.path(), 3);
  // The maker is emptied once the instance is open; the queries below must still find the
  // provider.
  host::set_data_provider_maker({});
  ComPtr<IPtxDataFactory> factory;
  ASSERT_EQ(instance->QueryInterface(IID_IPtxDataFactory, factory.put_void()), S_OK);
  // Both pointers must lead to the same IUnknown, which is how COM defines one object.
  EXPECT_TRUE(com::same_object(factory.get(), instance->unknown()));
  ComPtr<IUnknown> c;
  ASSERT_EQ(factory->GetConnection(c.put()), S_OK);
  EXPECT_TRUE(com::same_object(c.get(), &instance->connection()));
  ASSERT_EQ(factory->GetQueryConnection(c.put()), S_OK);
  EXPECT_TRUE(com::same_object(c.get(), &instance->connection_select()));

  ComPtr<IHostDataSets> sets;
  ASSERT_EQ(factory->QueryInterface(IID_IHostDataSets, sets.put_void()), S_OK);
  auto o = com::make<FixtureObject>(false);
  PTX_TABLE_DESCRIPTOR* d = nullptr;
  // The descriptor is changed in place through the pointer. This database has no tst_Pozycja, so
  // the child set must name another table.
  o->GetDescriptor(1, &d);
  d->table = L"tst_Glowna";  // one table is enough here: the child set reads main rows by tg_Id
  d->key = L"tg_Id";
  d->link = L"tg_Id";
  // The old filter sorts by tp_Id, a column that tst_Glowna does not have.
  d->filter = nullptr;
  ASSERT_EQ(sets->PrepareNew(o->unknown()), S_OK);
  o->rs(0)->Fields()->Item(L"tg_Nazwa")->Value(Variant(L"z instancji"));
  ASSERT_EQ(sets->SaveData(o->unknown(), 0), S_OK);
  // The instance was told of the new object of the object's class.
  ASSERT_EQ(instance->notices().size(), 1u);
  EXPECT_EQ(instance->notices()[0].kind, PTX_CHANGE_ADDED);
  EXPECT_EQ(instance->notices()[0].id.to_long(), 1);
}

}  // namespace
}  // namespace host::data
