// The extension-aware object base over a real business object on a running
// host instance and its data provider: the extension hears the load and the
// save, and its answers cancel the save before anything is written or roll
// it back from inside.
#include <gtest/gtest.h>

#include "base/object/object.h"
#include "base/service/ox2_testing.h"
#include "base/service/ox2impl.h"
#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"

using namespace ox2test;
using com::ComPtr;
using com::Variant;

namespace {

// Used both by the object and by the handler registration; if the two differed, no event would
// reach the extension.
constexpr LONG kKind = 105;
const PTX_TABLE_DESCRIPTOR kSets[] = {
    {0, PTX_DATASET_MAIN, -1, L"Dokument", L"tst_Dok", L"td_Id", nullptr, L"*", nullptr},
};

// A business object of one main row; its hooks go to the extension log.
class Doc : public CComPtxObject {
 public:
  Doc() { SetTableDescriptors(kSets, 1); }
  LONG GetObjectKind() const override { return kKind; }
  // The hooks log their name and accept, without calling the base class versions, so the log shows
  // where the events fall among the steps of the real object.
  HRESULT ReadData() override { return step(L"base:ReadData"); }
  HRESULT OnBeforeWrite() override { return step(L"base:BeforeWrite"); }
  HRESULT OnAfterWrite() override { return step(L"base:AfterWrite"); }
  HRESULT OnAfterCommit() override { return step(L"base:AfterCommit"); }

 private:
  static HRESULT step(const wchar_t* what) {
    log().calls.push_back(what);
    return S_OK;
  }
};

using ExtDoc = _Ox2PtxImpl<Doc>;

// The tables, the user and the extension are written through a separate connection before the
// instance opens; the tests then read through the connection of the instance.
class RealObjectEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = db.connect();
    c->Execute(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (3, N'płace', N'Jan Płacowy')",
               nullptr, db::adExecuteNoRecords);
    c->Execute(L"CREATE TABLE tst_Dok (td_Id int PRIMARY KEY, td_Numer nvarchar(50))", nullptr,
               db::adExecuteNoRecords);
    c->Execute(L"INSERT INTO tst_Dok (td_Id, td_Numer) VALUES (7, N'L/7')", nullptr, db::adExecuteNoRecords);
    Ox2ExtensionDef d{L"Kontrola", OX2_KIND_COMPONENT, ext.progid(), {}, true, {}, {}};
    for (const wchar_t* e :
         {kOx2PrzedOdczytemObiektu, kOx2PoOdczycieObiektu, kOx2PrzedZapisemObiektu, kOx2PoZapisieObiektu})
      d.handlers.emplace_back(e, kKind);
    RegisterExtension(*c, d);
    // Comes before the instance is opened, and TearDown clears the maker again so that it does not
    // reach into other tests.
    host::data::install();
    // The 3 is the hus_Id of the user inserted above.
    instance = host::HostInstance::Open(db.path(), 3);
    log() = Log{};
  }
  void TearDown() override {
    host::set_data_provider_maker({});
    EXPECT_EQ(log().live, 0);
  }

  // Counts over the connection of the instance, so a handler called during a save sees the row
  // that is not yet committed. The condition is pasted into the statement as it stands and must be
  // valid SQL.
  LONG rows(const wchar_t* where) {
    auto rs = instance->connection().Execute(std::wstring(L"SELECT COUNT(*) AS n FROM tst_Dok WHERE ") + where);
    return rs->Fields()->Item(L"n")->Value().to_long();
  }
  LONG audit_rows() {
    return instance->connection().Execute(L"SELECT COUNT(*) AS n FROM bro_Szpieg")->Fields()->Item(L"n")->Value().to_long();
  }
  // A new document with its number, its log cleared.
  ComPtr<ExtDoc> new_doc(const wchar_t* number) {
    ComPtr<ExtDoc> o(new ExtDoc);
    EXPECT_EQ(o->GetItem()->New(instance->unknown(), Variant()), S_OK);
    EXPECT_EQ(o->PutFieldString(L"td_Numer", number), S_OK);
    // Drops whatever New and the field change logged, so the counts in a test concern the save
    // alone.
    log().calls.clear();
    return o;
  }

  host::testing::TestDatabase db;
  Registered ext{L"Ext", CLSID_ExtA};
  ComPtr<host::HostInstance> instance;
};

// The after-save event lies between base:AfterWrite and base:AfterCommit, that is, after the write
// but still inside the transaction. This is what lets an answer undo the save.
TEST_F(RealObjectEvents, LoadAndSaveEventsComeInOrderAroundTheBase) {
  {
    ComPtr<ExtDoc> o(new ExtDoc);
    ASSERT_EQ(o->GetItem()->Load(instance->unknown(), Variant(int32_t{7})), S_OK);
    ASSERT_EQ(o->GetItem()->Edit(), S_OK);
    ASSERT_EQ(o->PutFieldString(L"td_Numer", L"L/7a"), S_OK);
    ASSERT_EQ(o->GetItem()->Save(), S_OK);
    EXPECT_EQ(rows(L"td_Id = 7 AND td_Numer = 'L/7a'"), 1);
    EXPECT_EQ(log().created, 1) << "one component for the object's events";
  }
  EXPECT_EQ(log().calls,
            (std::vector<std::wstring>{L"Ext:PrzedOdczytemObiektu:1:object", L"base:ReadData",
                                       L"Ext:PoOdczycieObiektu:1:object", L"Ext:PrzedZapisemObiektu:1:object",
                                       L"base:BeforeWrite", L"base:AfterWrite", L"Ext:PoZapisieObiektu:1:object",
                                       L"base:AfterCommit"}));
}

// 2 before the save: nothing is written; 2 after it (the row is there while
// the handler runs): the save is rolled back. The object stays new and a
// later save goes through.
TEST_F(RealObjectEvents, AnswerTwoCancelsTheSave) {
  for (const wchar_t* event : {kOx2PrzedZapisemObiektu, kOx2PoZapisieObiektu}) {
    SCOPED_TRACE(com::to_utf8(event));
    ext.behaviour = {};
    ext.behaviour.answers[event] = OX2_ANSWER_CANCEL;
    // Stays -1 if the after-save handler never runs. A cancel before the save therefore leaves -1,
    // while a cancel after it finds 1, the uncommitted row.
    LONG seen_inside = -1;
    ext.behaviour.actions[kOx2PoZapisieObiektu] = [&] { seen_inside = rows(L"td_Numer = 'N/1'"); };
    const LONG audit_before = audit_rows();
    auto o = new_doc(L"N/1");
    // Discards any older error text, so the text checked below comes from this save.
    com::take_error_description();

    EXPECT_EQ(o->GetItem()->Save(), OX2_E_SAVECANCELLED);
    std::wstring text = com::take_error_description();
    EXPECT_NE(text.find(event), std::wstring::npos) << com::to_utf8(text);
    EXPECT_EQ(rows(L"td_Numer = 'N/1'"), 0);
    // The audit entries must disappear together with the row, and no transaction may stay open.
    EXPECT_EQ(audit_rows(), audit_before);
    EXPECT_FALSE(instance->connection().InTransaction());
    const bool after = std::wstring_view(event) == kOx2PoZapisieObiektu;
    EXPECT_EQ(seen_inside, after ? 1 : -1);
    EXPECT_EQ(std::count(log().calls.begin(), log().calls.end(), L"base:AfterWrite"), after ? 1 : 0);
    EXPECT_EQ(std::count(log().calls.begin(), log().calls.end(), L"base:AfterCommit"), 0);
    EXPECT_EQ(o->GetState(), PTX_STATE_NEW);
    EXPECT_FALSE(o->IsStored());

    // The same object is saved again without the cancelling answer, which shows that the rollback
    // left it usable as a new document.
    ext.behaviour.answers.clear();
    ASSERT_EQ(o->GetItem()->Save(), S_OK);
    EXPECT_EQ(rows(L"td_Numer = 'N/1'"), 1);
    ASSERT_TRUE(o->IsStored());
    // The second round expects a count of 0 for the same number after its cancelled save.
    instance->connection().Execute(L"DELETE FROM tst_Dok WHERE td_Numer = 'N/1'", nullptr, db::adExecuteNoRecords);
  }
}

}  // namespace
