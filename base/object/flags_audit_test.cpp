#include <gtest/gtest.h>

#include "base/object/audit.h"
#include "base/object/flags.h"
#include "base/object/object_testing.h"
#include "base/object/sync.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"

namespace pavento::testing {
namespace {

class ObjectData : public CompanyFixture {
 protected:
  db::Connection* c() { return host_->write(); }

  ComPtr<FixtureDoc> saved(const wchar_t* numer, const wchar_t* opis = L"") {
    auto doc = make_doc();
    EXPECT_EQ(doc->GetItem()->New(host_->unknown(), Variant()), S_OK);
    doc->PutFieldString(L"td_Numer", numer);
    doc->PutFieldString(L"td_Opis", opis);
    EXPECT_EQ(doc->GetItem()->Save(), S_OK);
    return doc;
  }
};

TEST_F(ObjectData, FlagsAreSetAndRemovedThroughTheProcedures) {
  c()->Execute(L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES "
               L"(1, 7, 1, 'Pilne'), (2, 7, 2, '50%'), (3, 7, 3, '50x'), (4, 8, 1, 'Pilne w innej grupie')",
               nullptr, db::adExecuteNoRecords);
  auto doc = make_doc();
  ASSERT_EQ(doc->GetItem()->New(host_->unknown(), Variant()), S_OK);
  com::Bstr pilne(L"Pilne");
  EXPECT_EQ(doc->SetFlagByName(pilne), PTX_E_NOTSAVED);
  doc->PutFieldString(L"td_Numer", L"F/1");
  ASSERT_EQ(doc->GetItem()->Save(), S_OK);
  const Variant id = doc->GetId();

  // A flag is found by its exact name: "50x" is not "50%".
  com::Bstr wildcard(L"50_"), x(L"50x"), none(L"");
  EXPECT_EQ(doc->SetFlagByName(wildcard), PTX_E_FLAGEXCHANGE);
  ASSERT_EQ(doc->SetFlagByName(x), S_OK);
  com::Bstr comment(L"do sprawdzenia");
  ASSERT_EQ(doc->SetFlagComment(comment), S_OK);
  ASSERT_EQ(doc->GetItem()->Edit(), S_OK);
  ASSERT_EQ(doc->GetItem()->Save(), S_OK);
  ASSERT_EQ(doc->GetItem()->CancelEdit(), S_OK);  // releases the edit lock
  EXPECT_EQ(scalar(c(), L"SELECT flw_IdFlagi FROM fl_Wartosc WHERE flw_IdGrupyFlag = 7 AND flw_TypObiektu = ? AND "
                        L"flw_IdObiektu = ?",
                   {Variant(int32_t{kDocType}), id}),
            3);
  EXPECT_EQ(scalar(c(), L"SELECT flw_IdUzytkownika FROM fl_Wartosc"), 5);
  auto reread = make_doc();
  ASSERT_EQ(reread->GetItem()->Load(host_->unknown(), id), S_OK);
  com::Bstr name, text;
  ASSERT_EQ(reread->GetFlagName(name.put()), S_OK);
  EXPECT_EQ(name.str(), L"50x");
  ASSERT_EQ(reread->GetFlagComment(text.put()), S_OK);
  EXPECT_EQ(text.str(), L"do sprawdzenia");

  // Changing the flag rewrites the object's one row; an empty name removes it.
  ASSERT_EQ(reread->SetFlagByName(pilne), S_OK);
  ASSERT_EQ(reread->StoreFlag(), S_OK);
  EXPECT_EQ(scalar(c(), L"SELECT COUNT(*) FROM fl_Wartosc"), 1);
  EXPECT_EQ(scalar(c(), L"SELECT flw_IdFlagi FROM fl_Wartosc"), 1);
  ASSERT_EQ(reread->SetFlagByName(none), S_OK);
  ASSERT_EQ(reread->StoreFlag(), S_OK);
  EXPECT_EQ(scalar(c(), L"SELECT COUNT(*) FROM fl_Wartosc"), 0);
  EXPECT_EQ(reread->SetFlagComment(comment), PTX_E_NOFLAG);

  // The procedures refuse a flag of another group.
  EXPECT_THROW(flags::set_flag(*c(), 7, kDocType, id.lVal, 4, 5, L""), com::com_error);
  // Deleting the object deletes its flag values.
  flags::set_flag(*c(), 7, kDocType, id.lVal, 2, 5, L"");
  ASSERT_EQ(reread->GetItem()->Delete(host_->unknown(), id), S_OK);
  EXPECT_EQ(scalar(c(), L"SELECT COUNT(*) FROM fl_Wartosc"), 0);

  auto plain = make_doc();
  plain->SetFlagSupport(false, 0);
  EXPECT_EQ(plain->SetFlagByName(pilne), PTX_E_NOFLAGS);
}

TEST_F(ObjectData, AuditSnapshotReadsBackEveryValue) {
  const std::wstring tricky = L"Zażółć gęślą jaźń <b> & 'cytat' \"x\" ]]> _x0041_";
  auto doc = saved(L"A/1", tricky.c_str());
  doc->GetItem()->CancelEdit();
  auto rs = c()->Execute(L"SELECT bsz_Operacja, bsz_TypObiektu, bsz_IdObiektu, bsz_Dane FROM bro_Szpieg");
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), audit::kAdded);
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_long(), -kDocType);
  audit::Snapshot s = audit::read_snapshot(rs->Fields()->Item(LONG{3})->Value().to_wstring());
  EXPECT_EQ(s.type, -kDocType);
  EXPECT_EQ(s.id, doc->GetId().lVal);
  EXPECT_EQ(s.version, audit::kSnapshotVersion);
  ASSERT_EQ(s.tables.size(), 1u);  // no child rows: no table of them
  EXPECT_EQ(s.tables[0].name, L"tst_Dok");
  ASSERT_EQ(s.tables[0].rows.size(), 1u);
  const auto& row = s.tables[0].rows[0];
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0], (std::pair<std::wstring, std::wstring>{L"td_Id", std::to_wstring(doc->GetId().lVal)}));
  EXPECT_EQ(row[1].second, L"A/1");
  EXPECT_EQ(row[2], (std::pair<std::wstring, std::wstring>{L"td_Kwota", L""}));  // NULL
  EXPECT_EQ(row[3].second, tricky);
}

// Each entry names the user as the users' table has them at its save:
// renamed on this connection or on another, removed, added again.
TEST_F(ObjectData, AuditEntriesNameTheUserAsTheTableHasHimNow) {
  auto other = connect(path_);
  const struct {
    const wchar_t* change;
    bool elsewhere;
    const wchar_t* name;
  } steps[] = {
      {nullptr, false, L"#5"},
      {L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (5, 'anna', 'Anna Kadrowa')", false,
       L"Anna Kadrowa"},
      {nullptr, false, L"Anna Kadrowa"},
      {L"UPDATE host_Uzytkownik SET hus_Nazwa = 'Anna Płacowa' WHERE hus_Id = 5", false, L"Anna Płacowa"},
      {L"UPDATE host_Uzytkownik SET hus_Nazwa = 'Anna Nowak' WHERE hus_Id = 5", true, L"Anna Nowak"},
      {L"UPDATE host_Uzytkownik SET hus_Nazwa = '' WHERE hus_Id = 5", true, L"#5"},
      {L"DELETE FROM host_Uzytkownik", false, L"#5"},
      {L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (5, 'anna', 'Anna')", true, L"Anna"},
  };
  int n = 0;
  for (const auto& step : steps) {
    if (step.change) (step.elsewhere ? other.get() : c())->Execute(step.change, nullptr, db::adExecuteNoRecords);
    const std::wstring numer = L"U/" + std::to_wstring(++n);
    saved(numer.c_str())->GetItem()->CancelEdit();
    auto rs = c()->Execute(L"SELECT bsz_Uzytkownik, bsz_IdUzytkownika FROM bro_Szpieg ORDER BY bsz_Id DESC");
    ASSERT_FALSE(rs->EndOfFile());
    EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_wstring(), step.name) << n;
    EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_long(), 5) << n;
  }
}

TEST_F(ObjectData, TablesAndColumnsThatAreNoXmlNamesReadBack) {
  c()->Execute(L"CREATE TABLE [#tab 1] ([#id] int PRIMARY KEY, [x y] nvarchar(20), [xmlKol] int, [_x0020_] int, "
               L"[Wartość] nvarchar(20))",
               nullptr, db::adExecuteNoRecords);
  c()->Execute(L"INSERT INTO [#tab 1] VALUES (1, 'a<b', 2, 3, 'zł & gr'), (2, NULL, NULL, NULL, '')", nullptr,
               db::adExecuteNoRecords);
  auto rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  rs->Open(L"SELECT * FROM [#tab 1] ORDER BY [#id]", c(), db::adOpenStatic, db::adLockReadOnly);
  rs->MoveLast();  // the table is written from its first row, and the position kept
  std::wstring xml = audit::snapshot(5, 6, {{L"#tab 1", rs.get()}});
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 2);
  audit::Snapshot s = audit::read_snapshot(xml);
  ASSERT_EQ(s.tables.size(), 1u);
  EXPECT_EQ(s.tables[0].name, L"#tab 1");
  ASSERT_EQ(s.tables[0].rows.size(), 2u);
  std::vector<std::wstring> names;
  for (const auto& [name, value] : s.tables[0].rows[0]) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"#id", L"x y", L"xmlKol", L"_x0020_", L"Wartość"}));
  EXPECT_EQ(s.tables[0].rows[0][1].second, L"a<b");
  EXPECT_EQ(s.tables[0].rows[0][4].second, L"zł & gr");
  for (const wchar_t* name : {L"a", L"#id", L"1x", L"x y", L"_x0041_", L"xmlns", L"a:b", L"Żółw", L""})
    EXPECT_EQ(audit::decode_name(audit::encode_name(name)), name) << com::to_utf8(name);
}

// Names as they are written: those that are XML names as they stand, the
// others with each character that may not stand there as _xHHHH_.
TEST(AuditNames, EncodedExactly) {
  struct Case {
    const wchar_t* name;
    const wchar_t* encoded;
  } cases[] = {
      {L"wyp_Sledz", L"wyp_Sledz"},     {L"_", L"_"},                   {L"a1_2", L"a1_2"},
      {L"xm", L"xm"},                   {L"xmz", L"xmz"},               {L"XmL1", L"_x0058_mL1"},
      {L"xml", L"_x0078_ml"},           {L"9a", L"_x0039_a"},           {L"", L"_x0000_"},
      {L"_x0041_", L"_x005F_x0041_"},   {L"a_x00e1_b", L"a_x005F_x00e1_b"}, {L"_x004", L"_x004"},
      {L"_x004G_", L"_x004G_"},         {L"a-b.c", L"a-b.c"},           {L"-a", L"_x002D_a"},
      {L"a b", L"a_x0020_b"},           {L"a:b", L"a_x003A_b"},         {L"Żółw", L"Żółw"},
      {L"kwota×2", L"kwota_x00D7_2"},
  };
  for (const Case& c : cases) EXPECT_EQ(audit::encode_name(c.name), c.encoded) << com::to_utf8(c.name);
}

// The stored form, byte for byte: values as text, markup escaped, NULL an
// empty element, characters XML cannot hold as U+FFFD.
TEST_F(ObjectData, SnapshotTextIsExact) {
  c()->Execute(L"CREATE TABLE t (id int PRIMARY KEY, v nvarchar(20), k money, d datetime)", nullptr,
               db::adExecuteNoRecords);
  c()->Execute(L"INSERT INTO t VALUES (1, ?, 12.5, '2026-02-28 00:00:00'), (2, ?, NULL, NULL), (3, ?, 0, NULL)",
               {com::Variant(L"a<b & \"c\"\r"), com::Variant(std::wstring(L"x\x01y\x1f")), com::Variant(L"")},
               nullptr, db::adExecuteNoRecords);
  auto rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  rs->Open(L"SELECT * FROM t ORDER BY id", c(), db::adOpenStatic, db::adLockReadOnly);
  EXPECT_EQ(audit::snapshot(5, 6, {{L"t", rs.get()}}),
            L"<obiekt typ=\"5\" id=\"6\" wersja=\"1\"><t>"
            L"<wiersz><id>1</id><v>a&lt;b &amp; \"c\"&#13;</v><k>12.5</k><d>2026-02-28</d></wiersz>"
            L"<wiersz><id>2</id><v>x\uFFFDy\uFFFD</v><k/><d/></wiersz>"
            L"<wiersz><id>3</id><v/><k>0</k><d/></wiersz></t></obiekt>");
}

// A filtered recordset gives only the rows its filter lets through; one it
// leaves empty gives no table. The recordset keeps its filter and position.
TEST_F(ObjectData, SnapshotHonoursTheRecordsetsFilter) {
  c()->Execute(L"CREATE TABLE t (id int PRIMARY KEY, v nvarchar(20))", nullptr, db::adExecuteNoRecords);
  c()->Execute(L"INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')", nullptr, db::adExecuteNoRecords);
  auto rs = db::Recordset::Create();
  rs->CursorLocation(db::adUseClient);
  rs->Open(L"SELECT * FROM t ORDER BY id", c(), db::adOpenStatic, db::adLockReadOnly);
  const struct {
    const wchar_t* filter;
    const wchar_t* tables;
  } cases[] = {
      {L"", L"<t><wiersz><id>1</id><v>a</v></wiersz><wiersz><id>2</id><v>b</v></wiersz>"
            L"<wiersz><id>3</id><v>c</v></wiersz></t>"},
      {L"id <> 2", L"<t><wiersz><id>1</id><v>a</v></wiersz><wiersz><id>3</id><v>c</v></wiersz></t>"},
      {L"v = 'b'", L"<t><wiersz><id>2</id><v>b</v></wiersz></t>"},
      {L"id > 5", nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << "filter #" << (&k - cases));
    rs->Filter(com::Variant(k.filter));
    if (!rs->EndOfFile()) rs->MoveLast();
    const LONG at = rs->AbsolutePosition();
    const std::wstring head = L"<obiekt typ=\"5\" id=\"6\" wersja=\"1\"";
    EXPECT_EQ(audit::snapshot(5, 6, {{L"t", rs.get()}}),
              k.tables ? head + L">" + k.tables + L"</obiekt>" : head + L"/>");
    EXPECT_EQ(rs->Filter().to_wstring(), k.filter);
    EXPECT_EQ(rs->AbsolutePosition(), at);
  }
}

// Each kind of column's text as stored, and several tables in their order.
TEST_F(ObjectData, SnapshotTextOfEachColumnKind) {
  c()->Execute(L"CREATE TABLE k (id int PRIMARY KEY, b bit, s smallint, g bigint, f float, m money, "
               L"d datetime, t nvarchar(40))",
               nullptr, db::adExecuteNoRecords);
  c()->Execute(L"INSERT INTO k VALUES (-7, 1, -32768, 9007199254740993, 0.1, ?, '2026-02-28 13:05:09', ?), "
               L"(2147483647, 0, 5, -1, -2.5e-7, ?, '1899-12-30 07:08:09', ?), "
               L"(0, NULL, 0, 0, 1e300, ?, '2024-02-29 00:00:00', ?)",
               {com::Variant::currency(-987654321234), com::Variant(L"tab\tline\nend]]>'"),
                com::Variant::currency(123456789012345), com::Variant(L"\U0001F600 \u00a0\ufffe"),
                com::Variant::currency(-1), com::Variant(L"_x0041_")},
               nullptr, db::adExecuteNoRecords);
  c()->Execute(L"CREATE TABLE [x y] (a int)", nullptr, db::adExecuteNoRecords);
  c()->Execute(L"INSERT INTO [x y] VALUES (1)", nullptr, db::adExecuteNoRecords);
  auto open = [&](const wchar_t* sql) {
    auto rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    rs->Open(sql, c(), db::adOpenStatic, db::adLockReadOnly);
    return rs;
  };
  auto k = open(L"SELECT * FROM k ORDER BY id");
  auto xy = open(L"SELECT a AS [1a], a AS [xmlA], a AS [b_x0020_] FROM [x y]");
  auto none = open(L"SELECT * FROM [x y] WHERE a = 2");
  EXPECT_EQ(audit::snapshot(-3, 0, {{L"k", k.get()}, {L"pusta", none.get()}, {L"x y", xy.get()}, {L"n", nullptr}}),
            L"<obiekt typ=\"-3\" id=\"0\" wersja=\"1\"><k>"
            L"<wiersz><id>-7</id><b>-1</b><s>-32768</s><g>9007199254740993</g><f>0.1</f><m>-98765432.1234</m>"
            L"<d>2026-02-28 13:05:09</d><t>tab\tline\nend]]&gt;'</t></wiersz>"
            L"<wiersz><id>0</id><b/><s>0</s><g>0</g><f>1E+300</f><m>-0.0001</m><d>2024-02-29</d>"
            L"<t>_x0041_</t></wiersz>"
            L"<wiersz><id>2147483647</id><b>0</b><s>5</s><g>-1</g><f>-2.5E-07</f><m>12345678901.2345</m>"
            L"<d>07:08:09</d><t>\U0001F600 \u00a0\ufffd</t></wiersz></k>"
            L"<x_x0020_y><wiersz><_x0031_a>1</_x0031_a><_x0078_mlA>1</_x0078_mlA><b_x005F_x0020_>1</b_x005F_x0020_>"
            L"</wiersz></x_x0020_y></obiekt>");
}

// Values of every kind, their extremes among them, as VariantChangeType
// writes them.
TEST_F(ObjectData, SnapshotValuesAreTheirTextsAsConverted) {
  auto make = [](VARTYPE vt, auto set) {
    Variant v;
    v.vt = vt;
    set(v);
    return v;
  };
  const Variant values[] = {
      make(VT_I2, [](Variant& v) { v.iVal = -32768; }),
      make(VT_I4, [](Variant& v) { v.lVal = INT32_MIN; }),
      make(VT_I4, [](Variant& v) { v.lVal = 0; }),
      make(VT_INT, [](Variant& v) { v.intVal = INT32_MAX; }),
      make(VT_I8, [](Variant& v) { v.llVal = INT64_MIN; }),
      make(VT_I8, [](Variant& v) { v.llVal = INT64_MAX; }),
      make(VT_UI1, [](Variant& v) { v.bVal = 255; }),
      make(VT_UI4, [](Variant& v) { v.ulVal = 4000000000u; }),
      make(VT_BOOL, [](Variant& v) { v.boolVal = VARIANT_TRUE; }),
      make(VT_BOOL, [](Variant& v) { v.boolVal = VARIANT_FALSE; }),
      make(VT_CY, [](Variant& v) { v.cyVal.int64 = INT64_MIN; }),
      make(VT_CY, [](Variant& v) { v.cyVal.int64 = 10001; }),
      make(VT_R8, [](Variant& v) { v.dblVal = -0.125; }),
      make(VT_DATE, [](Variant& v) { v.date = 46081.5; }),
      Variant(L"a<b"),
  };
  auto rs = db::Recordset::Create();
  rs->Fields()->Append(L"v", db::adVariant);
  rs->Open();
  std::wstring expected = L"<obiekt typ=\"1\" id=\"2\" wersja=\"1\"><t>";
  for (const Variant& v : values) {
    rs->AddNew();
    rs->Fields()->Item(L"v")->Value(v);
    rs->Update();
    Variant text;
    ASSERT_EQ(VariantChangeType(&text, &v, VARIANT_NOVALUEPROP, VT_BSTR), S_OK);
    std::wstring t = text.to_wstring();
    if (t == L"a<b") t = L"a&lt;b";
    expected += L"<wiersz><v>" + t + L"</v></wiersz>";
  }
  expected += L"</t></obiekt>";
  EXPECT_EQ(audit::snapshot(1, 2, {{L"t", rs.get()}}), expected);
}

// A change manager of the synchronisation module, registered by its CLSID.
class FakeChangeManager final : public com::Object<ISyncObjectChangeManager> {
 public:
  struct Call {
    LONG type, typeEx, id;
    SyncObjectChangeType change;
    VARIANT_BOOL block;
  };
  static std::vector<Call>& calls() {
    static std::vector<Call> c;
    return c;
  }
  static HRESULT& answer() {
    static HRESULT hr = S_OK;
    return hr;
  }
  // The connection whose transaction must be open while a change is told.
  static db::Connection*& connection() {
    static db::Connection* c = nullptr;
    return c;
  }
  static std::vector<bool>& in_transaction() {
    static std::vector<bool> v;
    return v;
  }
  HRESULT PutLocalChange(LONG type, LONG typeEx, LONG id, SyncObjectChangeType change, VARIANT_BOOL block) override {
    calls().push_back({type, typeEx, id, change, block});
    if (connection()) in_transaction().push_back(connection()->InTransaction());
    return answer();
  }
  HRESULT PutLocalChangeEx(LONG, LONG, BSTR, SyncObjectChangeType, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT GetLocalChange(LONG, LONG, LONG, ISyncObjectChange**) override { return E_NOTIMPL; }
};

TEST_F(ObjectData, ChangesOfSynchronisedTypesAreToldToTheChangeManager) {
  sync::SetErpEdition(true);
  sync::SetSyncTypePredicate([](LONG type) { return type == -kDocType; });
  host_->pdm_type = 1;
  // The manager's class is not registered: the save goes on without it.
  auto first = saved(L"S/1");
  EXPECT_EQ(first->GetState(), PTX_STATE_LOADED);

  DWORD cookie = com::register_class(CLSID_CoSyncObjectChangeManager, L"", L"", [](REFIID riid, void** ppv) {
    return com::create_instance<FakeChangeManager>(nullptr, riid, ppv);
  });
  FakeChangeManager::calls().clear();
  FakeChangeManager::connection() = c();
  FakeChangeManager::in_transaction().clear();
  auto doc = saved(L"S/2");
  doc->SetBlockSync(true);
  ASSERT_EQ(FakeChangeManager::calls().size(), 1u);
  EXPECT_EQ(FakeChangeManager::calls()[0].type, -kDocType);
  EXPECT_EQ(FakeChangeManager::calls()[0].id, doc->GetId().lVal);
  EXPECT_EQ(FakeChangeManager::calls()[0].change, socUpdate);
  // A change record locked elsewhere fails the save with the system's code.
  FakeChangeManager::answer() = varimo::BRO_E_LOCKED;
  ASSERT_EQ(doc->GetItem()->Edit(), S_OK);
  doc->PutFieldString(L"td_Opis", L"zmiana");
  EXPECT_EQ(doc->GetItem()->Save(), PTX_E_SYNCLOCKED);
  EXPECT_EQ(scalar(c(), L"SELECT COUNT(*) FROM tst_Dok WHERE td_Opis = 'zmiana'"), 0);
  // The same without the object's own transaction and none of the caller's:
  // the change is told inside the save's transaction, and its failure takes
  // the save back.
  doc->GetItem()->SetOwnTransaction(0);
  EXPECT_EQ(doc->GetItem()->Save(), PTX_E_SYNCLOCKED);
  EXPECT_EQ(scalar(c(), L"SELECT COUNT(*) FROM tst_Dok WHERE td_Opis = 'zmiana'"), 0);
  doc->GetItem()->SetOwnTransaction(1);
  EXPECT_EQ(FakeChangeManager::in_transaction(), std::vector<bool>(3, true));
  FakeChangeManager::connection() = nullptr;
  FakeChangeManager::answer() = S_OK;
  // No change record in access mode 2, nor outside a synchronising company.
  doc->SetAccessMode(2);
  ASSERT_EQ(doc->GetItem()->Save(), S_OK);
  doc->SetAccessMode(0);
  host_->pdm_type = 0;
  ASSERT_EQ(doc->GetItem()->Edit(), S_OK);
  ASSERT_EQ(doc->GetItem()->Save(), S_OK);
  host_->pdm_type = 1;
  ASSERT_EQ(doc->GetItem()->Delete(host_->unknown(), doc->GetId()), S_OK);
  ASSERT_EQ(FakeChangeManager::calls().size(), 4u);
  EXPECT_EQ(FakeChangeManager::calls()[3].change, socDelete);
  EXPECT_EQ(FakeChangeManager::calls()[3].block, VARIANT_TRUE);
  com::revoke_class(cookie);
  sync::SetSyncTypePredicate(nullptr);
  sync::SetErpEdition(false);
}

TEST_F(ObjectData, FieldHelpersConvertAndReportFailures) {
  c()->Execute(L"INSERT INTO tst_Dok (td_Id, td_Numer, td_Kwota, td_Opis) VALUES (1, '12', NULL, 'abc')", nullptr,
               db::adExecuteNoRecords);
  auto doc = make_doc();
  ASSERT_EQ(doc->GetItem()->Load(host_->unknown(), Variant(int32_t{1})), S_OK);
  LONG l = -1;
  SHORT s = -1;
  CY cy{-1};
  com::Bstr b;
  EXPECT_EQ(doc->GetFieldLong(L"td_Numer", &l), S_OK);  // "12" reads as 12
  EXPECT_EQ(l, 12);
  EXPECT_EQ(doc->GetFieldLong(L"td_Kwota", &l), S_OK);  // NULL reads as 0
  EXPECT_EQ(l, 0);
  EXPECT_EQ(doc->GetFieldCurrency(L"td_Kwota", &cy), S_OK);
  EXPECT_EQ(cy.int64, 0);
  EXPECT_EQ(doc->GetFieldBSTR(L"td_Kwota", b.put()), S_OK);
  ASSERT_NE(b.get(), nullptr);  // an empty text, not a null one
  EXPECT_EQ(b.length(), 0u);
  EXPECT_EQ(doc->GetFieldBSTR(L"td_Opis", b.put()), S_OK);
  EXPECT_EQ(b.view(), L"abc");
  EXPECT_EQ(doc->GetFieldBSTR(L"td_Id", b.put()), S_OK);  // a number as its text
  EXPECT_EQ(b.view(), L"1");
  EXPECT_EQ(doc->PutFieldString(L"td_Opis", L"zażółć"), S_OK);
  EXPECT_EQ(doc->GetFieldBSTR(L"td_Opis", b.put()), S_OK);
  EXPECT_EQ(b.view(), L"zażółć");
  EXPECT_EQ(doc->GetFieldLong(L"td_Opis", &l), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(doc->GetFieldShort(L"td_Opis", &s), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(doc->GetFieldLong(L"td_Brak", &l), db::ADO_E_ITEMNOTFOUND);
  EXPECT_EQ(doc->PutFieldLong(L"td_Brak", 1), db::ADO_E_ITEMNOTFOUND);
  EXPECT_EQ(doc->GetFieldLong(L"td_Id", nullptr), E_INVALIDARG);
  EXPECT_EQ(doc->GetFieldBSTR(L"td_Id", nullptr), E_INVALIDARG);
  EXPECT_EQ(doc->GetFieldLong(L"td_Id", &l, 5), E_INVALIDARG);  // no such data set
  EXPECT_EQ(doc->GetFieldLong(L"td_Id", &l, -1), E_INVALIDARG);
  EXPECT_EQ(doc->GetFieldLong(L"tdp_Kwota", &l, 1), db::ADO_E_BOFEOF);  // no current row
  EXPECT_EQ(make_doc()->GetFieldLong(L"td_Numer", &l), E_FAIL);  // nothing loaded: no set open
  doc->GetRecordset(0)->Close();
  l = -1;
  EXPECT_EQ(doc->GetFieldLong(L"td_Numer", &l), S_OK);  // a closed set is read again
  EXPECT_EQ(l, 12);
  EXPECT_EQ(doc->PutFieldLong(L"td_Numer", 70000), S_OK);
  EXPECT_EQ(doc->GetFieldShort(L"td_Numer", &s), DISP_E_OVERFLOW);
  EXPECT_EQ(doc->PutFieldBool(L"td_Opis", TRUE), S_OK);
  EXPECT_EQ(doc->GetFieldBSTR(L"td_Opis", b.put()), S_OK);
  // Rows of a child set: out of range, not a child, a key no row has.
  EXPECT_EQ(doc->AddChildRow(0), E_FAIL);
  EXPECT_EQ(doc->AddChildRow(2), E_INVALIDARG);
  EXPECT_EQ(doc->DeleteRow(1, Variant(int32_t{42})), E_FAIL);
  VARIANT key;
  VariantInit(&key);
  ASSERT_EQ(doc->AddChildRowWithId(1, &key), S_OK);
  EXPECT_EQ(key.lVal, -2);
  ASSERT_EQ(doc->AddChildRowWithId(1, &key), S_OK);
  EXPECT_EQ(key.lVal, -3);  // provisional ids count down
  EXPECT_EQ(doc->DeleteRow(1, key), S_OK);
  EXPECT_EQ(doc->GetRecordset(1)->RecordCount(), 1);
}

}  // namespace
}  // namespace pavento::testing
