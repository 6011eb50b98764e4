// The custom tab page at run time: one editor per visible field by type and
// mode, read-only editors on a read-only page, the load and save passes, the
// tab events, the layout on resize, and QueryLongFromSql.
#include <gtest/gtest.h>

#include <typeinfo>

#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/definition.h"
#include "base/customtabs/editors.h"
#include "base/customtabs/grideditors.h"
#include "base/customtabs/navuto_editors.h"
#include "base/customtabs/page.h"
#include "host/customtabs/record.h"
#include "host/numbering/numbering.h"
#include "host/payroll/components.h"
#include "host/itf/payroll.h"

namespace {

using com::Variant;
using host::customtabs::record_state;

// Fixture with one definition (id 1), its one tab (id 10) and one saved row (d_Id 7). A test adds
// its fields with field(), makes the row object with record() and shows it with open(). The fields
// must be in fo_Pole before open(), because that is where the definition is loaded.
class TabPage : public customtabs::testing::Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    // The registration tokens are kept so that TearDown can revoke exactly these classes and none
    // stays registered for the next test.
    numbering_ = host::numbering::register_numbering();
    employee_ = com::register_class(CLSID_HostEmployeeSearch, L"Test.PracownikSzukaj.1", L"Test.PracownikSzukaj",
                                    &host::payroll::create_employee_search);
    employee_list_ = com::register_class(CLSID_HostEmployeeSelection, L"Test.PracownikWybor.1",
                                         L"Test.PracownikWybor", &host::payroll::create_employee_selection);
    // The definition's data table: d_A and d_B take the text fields, d_W and d_Z the values
    // computed by SQL.
    exec(L"CREATE TABLE fo_Dane1 (d_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int,"
         L" d_A nvarchar(100), d_B nvarchar(100), d_W int, d_Z int)");
    // Stays empty except in the QueryLongFromSql test; it also gives the SQL of each field a table
    // to select from.
    exec(L"CREATE TABLE tst_Wiersz (w_Id int PRIMARY KEY, w_Nazwa nvarchar(20))");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Nazwa, fod_Tabela, fod_KolumnaId)"
         L" VALUES (1, N'DEF1', N'Definicja', N'fo_Dane1', N'd_Id')");
    // Tab 10 belongs to definition 1, and field() puts its fields on this tab.
    exec(L"INSERT INTO fo_Zakladka VALUES (10, 1, N'Dane', 1)");
    exec(L"INSERT INTO fo_Dane1 (d_Id, fo_ObiektGlownyId, fo_ObiektGlownyTyp, d_A) VALUES (7, 1, 1, N'zapisane')");
    // The window must exist before open() makes the page its child.
    window.Create(nullptr);
  }
  void TearDown() override {
    // The page goes first, while the database and the registered classes its editors may use are
    // still there.
    page.reset();
    com::revoke_class(numbering_);
    com::revoke_class(employee_);
    com::revoke_class(employee_list_);
    Database::TearDown();
  }
  // A field of the tab, visible on it and as a parameter unless said.
  void field(LONG id, LONG type, const wchar_t* name, const wchar_t* column, std::wstring extraColumns = {},
             std::wstring extraValues = {}) {
    // The id also serves as fop_Kolejnosc, so fields appear in the order of their ids. A null
    // column is written as NULL, which leaves the field unbound. The extra columns and values are
    // pasted in as they are, so both must begin with a comma and match in number: ", fop_Szeroka"
    // goes with ", 1".
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_NazwaOkno, fop_Kolumna,"
         L" fop_WidocznoscZakladka, fop_WidocznoscParametr, fop_Sql" + extraColumns + L") VALUES (" +
         std::to_wstring(id) + L", 10, " + std::to_wstring(id) + L", " + std::to_wstring(type) + L", N'" + name +
         L"', N'" + name + L":', " + (column ? L"N'" + std::wstring(column) + L"'" : std::wstring(L"NULL")) +
         L", 1, 1, N'select w_Id, w_Nazwa from tst_Wiersz where {filtr}'" + extraValues + L")");
  }
  // A row object of definition 1: a new record when fresh, otherwise the saved row with key 7. The
  // definition is set first, so that the record is made or loaded under it.
  com::ComPtr<IUnknown> record(bool fresh) {
    com::ComPtr<IUnknown> r;
    EXPECT_EQ(CoCreateInstance(CLSID_FactoryObjectData, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, r.put_void()),
              S_OK);
    EXPECT_EQ(r.query<IFactoryObjectDataDefinition>()->SetDefinitionId(1), S_OK);
    auto item = r.query<IPtxItem>();
    if (fresh) EXPECT_EQ(item->New(CRtInstance::GetDataFactory().get(), Variant()), S_OK);
    else EXPECT_EQ(item->Load(CRtInstance::GetDataFactory().get(), Variant(int32_t{7})), S_OK);
    return r;
  }
  // Reads from the row object's own data set 0, not from the table, so a test sees what an editor
  // has written before anything is stored in the database.
  Variant column(IUnknown* row, const wchar_t* name) {
    com::ComPtr<IUnknown> rs;
    com::ComPtr<IUnknown>(row).query<IPtxData>()->GetRecordset(0, rs.put());
    return rs.query<db::Recordset>()->Fields()->Item(name)->Value();
  }
  // The page of the definition's first tab over the row, opened in the window.
  CFactoryObjectPageBase& open(IUnknown* row, LONG mode = 3, bool readOnly = false) {
    // The order matters: the mode is set before the definition is loaded, and the tab and the
    // read-only flag are given before CreatePage, because the editors are made together with the
    // page's window. Mode 3 is the tab form, mode 2 the parameter form.
    definition.SetMode(mode);
    EXPECT_EQ(definition.Load(1), S_OK);
    page = std::make_unique<CFactoryObjectCustomPage>(com::ComPtr<IUnknown>(row).query<IPtxItem>().get());
    // The page keeps only a plain pointer to the tab, which the definition owns. Tests therefore
    // reset the page before they replace the definition.
    page->SetCustomTab(definition.GetTabs().at(0).get());
    page->SetReadOnly(readOnly ? TRUE : FALSE);
    page->CreatePage(&window);
    return *page;
  }
  // Dereferencing the pointer makes typeid give the class of the actual editor and not the
  // declared base; the names come in the page's order.
  static std::vector<std::string> classes(const CFactoryObjectPageBase& p) {
    std::vector<std::string> out;
    for (const auto& e : p.GetEditors()) out.push_back(typeid(*e).name());
    return out;
  }

  // Members are destroyed in reverse order, so the page goes before the definition that owns its
  // tab and before its parent window. Keep them declared in this order.
  CPtxDialog window{ui::DialogTemplate{L"Obiekt", RECT{0, 0, 600, 400}, {}}};
  CFactoryObjectDefinition definition;
  std::unique_ptr<CFactoryObjectPageBase> page;

 private:
  DWORD numbering_ = 0, employee_ = 0, employee_list_ = 0;
};

// Compares the whole list of editor classes in both modes, so a missing, extra or misplaced editor
// fails the test.
TEST_F(TabPage, EachVisibleFieldGetsTheEditorOfItsTypeAndModeInTheTabsOrder) {
  for (LONG type = 0; type <= 20; ++type) {
    if (type >= 16 && type <= 17) continue;  // sub-row grids need a sub-type
    // Ids are the type plus one, so type 0 is field 1 and type 20 is field 21, and the expected
    // lists below follow the type codes.
    field(type + 1, type, (L"P" + std::to_wstring(type)).c_str(), nullptr);
  }
  // A second field of type 8, marked to be shown as a button; id 30 puts it after all the plain
  // types.
  field(30, 8, L"Przycisk", nullptr, L", fop_LinkJakoPrzycisk", L", 1");
  field(31, 0, L"Ukryte", L"d_B");
  // Both visibility flags are cleared, so the field is missing from the tab form as well as from
  // the parameter form.
  exec(L"UPDATE fo_Pole SET fop_WidocznoscZakladka = 0, fop_WidocznoscParametr = 0 WHERE fop_Id = 31");
  // Type 21 lies outside 0 to 20 and gets no editor, so the expected lists end with the button
  // field.
  field(32, 21, L"Nieznane", nullptr);
  // The editors of types 0, 1 and 2, which are the same in both modes.
  const std::vector<std::string> common = {
      typeid(CFactoryObjectFieldEditDlg).name(),       typeid(CFactoryObjectFieldCurrencyDlg).name(),
      typeid(CFactoryObjectFieldCurrencyDlg).name()};
  struct Case {
    LONG mode;
    const char *date, *link, *number, *button;
  };
  // The classes that depend on the mode. On the parameter form the button field gets the same
  // editor as an ordinary link, so its button mark makes no difference there.
  const Case cases[] = {
      {3, typeid(CFactoryObjectFieldDateDlg).name(), typeid(CFactoryObjectFieldLinkDlg).name(),
       typeid(CFactoryObjectFieldNumberDlg).name(), typeid(CFactoryObjectFieldButtonDlg).name()},
      {2, typeid(CFactoryObjectFieldDateParamDlg).name(), typeid(CFactoryObjectFieldLinkParamDlg).name(),
       typeid(CFactoryObjectFieldNumberParamDlg).name(), typeid(CFactoryObjectFieldLinkParamDlg).name()},
  };
  for (const Case& c : cases) {
    // An empty definition makes open() load the fields anew under the mode of this case.
    definition = CFactoryObjectDefinition();
    auto row = record(false);
    auto& p = open(row.get(), c.mode);
    std::vector<std::string> want = common;
    want.insert(want.end(), {c.date, typeid(CFactoryObjectFieldSelectDlg).name()});
    // A parameter form shows no labels.
    if (c.mode == 3)
      want.insert(want.end(), {typeid(CFactoryObjectFieldLabelDlg).name(), typeid(CFactoryObjectFieldLabelDlg).name()});
    // Types 7 to 13. With the grids and the rest, mode 3 gives 20 editors (19 plain types and the
    // button field); mode 2 lacks two labels and two grids and gives 16.
    want.insert(want.end(), {typeid(CFactoryObjectFieldCheckDlg).name(), c.link, c.number,
                             typeid(CFactoryObjectFieldNavutoKhDlg).name(), typeid(CFactoryObjectFieldNavutoTwDlg).name(),
                             typeid(CFactoryObjectFieldNavutoPkDlg).name(), typeid(CFactoryObjectFieldNavutoPrDlg).name()});
    // Nor grids.
    if (c.mode == 3)
      want.insert(want.end(), {typeid(CFactoryObjectFieldGridDlg).name(), typeid(CFactoryObjectFieldEditGridDlg).name()});
    want.insert(want.end(), {typeid(CFactoryObjectFieldNavutoDokDlg).name(), typeid(CFactoryObjectFieldSlownikDlg).name(),
                             typeid(CFactoryObjectFieldPersonelDlg).name(), c.button});
    EXPECT_EQ(classes(p), want) << "mode " << c.mode;
    // Each editor is the page's child with its index, bound to its field.
    for (size_t i = 0; i < p.GetEditors().size(); ++i) {
      const auto& e = p.GetEditors()[i];
      EXPECT_EQ(e->GetParent(), &p);
      // Control ids count from 1000 by position in the editor list, not by field id, so fields
      // without an editor leave no gap.
      EXPECT_EQ(e->GetDlgCtrlID(), 1000 + i);
      // The editors work on the same row object that the page holds.
      EXPECT_EQ(e->GetElement(), p.GetHeldObject());
      EXPECT_NE(e->GetField()->GetName(), L"Ukryte");
    }
    page.reset();
  }
}

TEST_F(TabPage, AReadOnlyPageMakesEveryEditorReadOnlyAndOtherwiseTheFieldDecides) {
  field(1, 0, L"A", L"d_A");
  // Marked read-only by its own definition, so it stays so in both passes, while fields 1 and 3
  // follow the page.
  field(2, 0, L"B", L"d_B", L", fop_TylkoDoOdczytu", L", 1");
  field(3, 15, L"Siatka", nullptr, L", fop_GridCfg", L", N'siatka'");
  for (bool readOnly : {false, true}) {
    definition = CFactoryObjectDefinition();
    auto row = record(false);
    auto& p = open(row.get(), 3, readOnly);
    ASSERT_EQ(p.GetEditors().size(), 3u);
    EXPECT_EQ(p.GetEditors()[0]->GetReadOnly() != FALSE, readOnly);
    EXPECT_TRUE(p.GetEditors()[1]->GetReadOnly());
    EXPECT_EQ(p.GetEditors()[2]->GetReadOnly() != FALSE, readOnly);
    // The flag must reach the input control too: on a read-only page it is disabled.
    EXPECT_EQ(p.GetEditors()[0]->GetDlgItem(IDC_FIELD_VALUE)->IsWindowEnabled(), !readOnly);
    // The cast to a reference throws if field 3 got another editor, which ends the test instead of
    // using a wrong type.
    auto& grid = dynamic_cast<CFactoryObjectFieldEditGridDlg&>(*p.GetEditors()[2]);
    EXPECT_EQ(grid.GetEditGrid().IsGridReadOnly(), readOnly) << "the edit grid refuses editing";
    page.reset();
  }
}

TEST_F(TabPage, TheLoadAndSavePassesGoToTheEditorsAndAnEmptyTabDoesNothing) {
  field(1, 0, L"A", L"d_A");
  field(2, 0, L"B", L"d_B");
  auto row = record(false);
  auto& p = open(row.get());
  // This pointer belongs to the editor and is dead once the page is reset below.
  ui::CWnd* a = p.GetEditors()[0]->GetDlgItem(IDC_FIELD_VALUE);
  EXPECT_EQ(a->GetWindowText(), L"zapisane") << "the load pass when the page opened";
  // Typed without its notification: only the save pass writes it.
  a->SetWindowText(L"nowe");
  EXPECT_EQ(column(row.get(), L"d_A").to_wstring(), L"zapisane");
  EXPECT_TRUE(p.SaveData());
  EXPECT_EQ(column(row.get(), L"d_A").to_wstring(), L"nowe");
  page.reset();

  // Clearing the tab flag is enough here, because open() uses mode 3; the parameter flag stays
  // set.
  exec(L"UPDATE fo_Pole SET fop_WidocznoscZakladka = 0");
  definition = CFactoryObjectDefinition();
  // Loaded again from the table. The save pass above changed only the first row object's data set,
  // so this one still reads the old text.
  auto other = record(false);
  auto& empty = open(other.get());
  EXPECT_TRUE(empty.GetEditors().empty());
  EXPECT_TRUE(empty.LoadData());
  EXPECT_TRUE(empty.SaveData());
  EXPECT_EQ(column(other.get(), L"d_A").to_wstring(), L"zapisane");
}

// Runs a new and a loaded record through opening, entering and leaving, and checks the event noted
// at each step.
TEST_F(TabPage, TheTabIsToldWhenItLoadsAndIsEnteredAndLeftAndItsFieldsByTheRecordsState) {
  // Computed on entering a new record's tab (16) or a loaded one's (32).
  field(1, 1, L"Nowy", L"d_W", L", fop_WyliczanieSql, fop_WyliczanieSqlZdarzenie", L", N'select 16', 16");
  field(2, 1, L"Wczytany", L"d_Z", L", fop_WyliczanieSql, fop_WyliczanieSqlZdarzenie", L", N'select 32', 32");
  struct Case {
    bool fresh;
    const wchar_t *w, *z;
  };
  // The new record must fill d_W with 16 and leave d_Z empty; the loaded one must do the reverse.
  for (const Case& c : {Case{true, L"16", nullptr}, Case{false, nullptr, L"32"}}) {
    definition = CFactoryObjectDefinition();
    auto row = record(c.fresh);
    auto* state = record_state(row.get());
    // Switched on before the page opens, because the first event already comes during open().
    state->extensions = true;
    auto& p = open(row.get());
    EXPECT_EQ(p.GetTabId(), 10);
    ASSERT_EQ(state->events.size(), 1u);
    // Slot 21 comes from the load pass, before the tab has been entered.
    EXPECT_EQ(state->events[0].slot, 21);
    EXPECT_EQ(state->events[0].tab, 10);
    EXPECT_TRUE(p.OnSetActive());
    ASSERT_EQ(state->events.size(), 2u);
    EXPECT_EQ(state->events[1].slot, 19);
    EXPECT_EQ(state->events[1].tab, 10);
    // Read after OnSetActive, since entering the tab is what triggers the computed fields.
    const Variant w = column(row.get(), L"d_W"), z = column(row.get(), L"d_Z");
    if (c.w) EXPECT_EQ(w.to_wstring(), c.w);
    else EXPECT_TRUE(w.is_empty_or_null()) << w.to_wstring();
    if (c.z) EXPECT_EQ(z.to_wstring(), c.z);
    else EXPECT_TRUE(z.is_empty_or_null()) << z.to_wstring();
    EXPECT_TRUE(p.OnKillActive());
    ASSERT_EQ(state->events.size(), 3u);
    EXPECT_EQ(state->events[2].slot, 20);
    page.reset();
  }
  // Without extension events the page tells nothing and still turns.
  definition = CFactoryObjectDefinition();
  // This record's extensions flag is left as it was made, so no event may be noted.
  auto row = record(false);
  auto& p = open(row.get());
  EXPECT_TRUE(p.OnSetActive());
  EXPECT_TRUE(p.OnKillActive());
  EXPECT_TRUE(record_state(row.get())->events.empty());
}

TEST_F(TabPage, TheEditorsFlowInTwoColumnsAgainWhenThePageIsResized) {
  field(1, 0, L"A", L"d_A");
  field(2, 0, L"B", L"d_B");
  field(3, 0, L"W", L"d_A", L", fop_Szeroka", L", 1");
  auto row = record(false);
  auto& p = open(row.get());
  auto place = [&](size_t i) {
    RECT r{};
    p.GetEditors()[i]->GetWindowRect(&r);
    return std::vector<LONG>{r.left, r.top, r.right - r.left};
  };
  // The figures fit a page 400 wide: each column takes 200, less a margin of 1 on both sides,
  // giving 198. The wide field spans both columns, 400 - 2 = 398, and so starts a new row at 25.
  EXPECT_EQ(place(0), (std::vector<LONG>{1, 1, 198}));
  EXPECT_EQ(place(1), (std::vector<LONG>{200, 1, 198}));
  EXPECT_EQ(place(2), (std::vector<LONG>{1, 25, 398}));
  p.MoveWindow(0, 0, 600, 300);
  // At width 600 a column is 300, so the editors are 298 wide and the second starts at 300. The
  // tops are unchanged, which shows that the flow restarts at the top instead of continuing below
  // the last editor.
  p.OnSize();
  EXPECT_EQ(place(0), (std::vector<LONG>{1, 1, 298}));
  EXPECT_EQ(place(1), (std::vector<LONG>{300, 1, 298}));
  EXPECT_EQ(place(2), (std::vector<LONG>{1, 25, 598}));
}

// A row object whose editor window of field "B" cannot be kept.
class FailingRow final : public com::Object<IFactoryObjectData, IPtxItem> {
 public:
  // The only call that fails on purpose, and only for field B.
  HRESULT SetFieldWindow(BSTR field, HWND) override {
    return std::wstring(field) == L"B" ? E_FAIL : S_OK;
  }
  HRESULT SetMainObject(LONG, LONG) override { return S_OK; }
  HRESULT GetErrorColumn(BSTR*) override { return E_NOTIMPL; }
  HRESULT SetOwner(IUnknown*) override { return S_OK; }
  // Success with a null object means that there is none, so a caller has to test the pointer as
  // well as the result.
  HRESULT GetMainObject(IUnknown** o) override {
    *o = nullptr;
    return S_OK;
  }
  HRESULT IsUntouched(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetParentData(IFactoryObjectData** p) override {
    *p = nullptr;
    return S_OK;
  }
  HRESULT GetSubtypeRowData(BSTR, LONG, IFactoryObjectData** r) override {
    *r = nullptr;
    return S_OK;
  }
  HRESULT GetFieldValueAsSql(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT FieldChanged(BSTR) override { return S_OK; }
  HRESULT MainObjectFieldChanged(BSTR, BSTR) override { return S_OK; }
  HRESULT ComputedValueChanged(BSTR) override { return S_OK; }
  HRESULT IsSubtypeAffected(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT PrepareFieldChange() override { return S_OK; }
  HRESULT Reset() override { return S_OK; }
  // The record operations are stubs; the class has IPtxItem because the page's constructor takes
  // its data object through it.
  HRESULT New(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Load(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Edit() override { return E_NOTIMPL; }
  HRESULT CancelEdit() override { return E_NOTIMPL; }
  HRESULT Save() override { return E_NOTIMPL; }
  HRESULT Validate() override { return E_NOTIMPL; }
  HRESULT Delete(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CanEdit() override { return E_NOTIMPL; }
  HRESULT CanDelete() override { return E_NOTIMPL; }
  HRESULT SetOwnTransaction(LONG) override { return E_NOTIMPL; }
  HRESULT SetFollowUpUpdates(LONG) override { return E_NOTIMPL; }
  HRESULT SetLoadOption(LONG) override { return E_NOTIMPL; }
  HRESULT GetState(LONG*) override { return E_NOTIMPL; }
  HRESULT GetKeptText(BSTR*) override { return E_NOTIMPL; }
};

// Field C would be fine by itself, so its absence shows that the pass ends at the error and does
// not merely skip B.
TEST_F(TabPage, AComErrorWhileTheEditorsAreMadeKeepsThoseMadeSoFar) {
  field(1, 0, L"A", L"d_A");
  field(2, 0, L"B", L"d_B");
  field(3, 0, L"C", L"d_A");
  auto row = com::make<FailingRow>();
  // The class inherits IUnknown through both of its interfaces, so one must be named for the
  // conversion to be unambiguous.
  auto& p = open(static_cast<IPtxItem*>(row.get()));
  ASSERT_EQ(p.GetEditors().size(), 1u);
  EXPECT_EQ(p.GetEditors()[0]->GetField()->GetName(), L"A");
  // The error ends only the making of editors; the page's window still opens.
  EXPECT_TRUE(p.IsCreated());
}

TEST_F(TabPage, QueryLongFromSqlGivesTheFirstIntegerOrTheMarker) {
  exec(L"INSERT INTO tst_Wiersz VALUES (5, N'pięć')");
  // The smallest LONG, so a query that really yields -2147483648 cannot be told from one without a
  // result.
  constexpr LONG kNone = static_cast<LONG>(0x80000000);
  struct Case {
    const wchar_t* sql;
    LONG want;
  };
  const Case cases[] = {
      {L"select w_Id, w_Nazwa from tst_Wiersz", 5},
      {L"select fod_Id from fo_ObiektDefinicja where fod_Identyfikator = N'DEF1'", 1},
      {L"select w_Nazwa from tst_Wiersz", kNone},                 // a text
      {L"select w_Id from tst_Wiersz where 1 = 0", kNone},        // no row
      {L"select nic from nigdzie", kNone},                        // cannot be opened
      {L"delete from tst_Wiersz", kNone},                         // would change data
  };
  for (const Case& c : cases) EXPECT_EQ(CFactoryObjectPageBase::QueryLongFromSql(c.sql), c.want) << ui::Utf8(c.sql);
  // The marker alone would not show that the delete had no effect, so the row inserted above is
  // counted.
  auto rs = connection->Execute(L"select count(*) from tst_Wiersz");
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_wstring(), L"1") << "nothing deleted";
}

}  // namespace
