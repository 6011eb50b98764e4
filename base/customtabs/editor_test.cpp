// The field editors of a custom tab page over the host's record object: the
// editor chosen for each field, the two-column layout, the change cycle with
// the extension's veto, the keys, the choice lists, the number and the
// search editors.
#include <gtest/gtest.h>

#include "host/itf/service.h"

#include <typeinfo>

#include "base/customtabs/customtabs_testing.h"
#include "base/customtabs/definition.h"
#include "base/customtabs/editors.h"
#include "base/customtabs/grideditors.h"
#include "base/customtabs/page.h"
#include "base/customtabs/navuto_editors.h"
#include "host/customtabs/dictionary.h"
#include "host/customtabs/record.h"
#include "host/dictionaries/dictionaries.h"
#include "host/numbering/numbering.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "platform/ui/driver.h"
#include "varimo/dlg_addbutton.h"
#include "platform/ui/testing.h"

namespace {

using com::Variant;
using host::customtabs::record_state;

// The object window and its page: the editors' parent chain.
class ObjectWindow : public CPtxDialog {
 public:
  ObjectWindow() : CPtxDialog(ui::DialogTemplate{L"Obiekt", RECT{0, 0, 600, 400}, {}}) {}
  // Counts the call before answering, so a refused apply is counted as well; the key test relies
  // on this to tell "asked and refused" from "not asked".
  BOOL HandleApply() override {
    ++applied;
    return apply;
  }
  BOOL HandleCancel() override {
    ++cancelled;
    return TRUE;
  }
  int applied = 0, cancelled = 0;
  // What HandleApply answers. With FALSE the window is asked but stays open, with TRUE Ctrl+Enter
  // ends it with result 1.
  BOOL apply = TRUE;
};

// Constructing a Page makes no window. MakeIn must run before an editor is attached, because the
// editors look for the object window two levels up, through the page's parent.
class Page : public CPtxDialog {
 public:
  explicit Page(LONG width) : CPtxDialog(ui::DialogTemplate{L"Dane", RECT{0, 0, width, 300}, {}}) {}
  void MakeIn(ui::CWnd* window) {
    SetParentWindow(window);
    CreateDialogWindow(window, true);
  }
};

// Every test works on definition 1 with its single tab 10 over the table fo_Dane1. The usual order
// is: insert the fields and, where one is needed, row 7; then load(), make_page(), record() and
// editor(). Fields inserted after load() would not be in the loaded definition. The helpers
// neither save the row nor check this order.
class Editors : public customtabs::testing::Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    numbering_ = host::numbering::register_numbering();
    exec(L"CREATE TABLE fo_Dane1 (d_Id int PRIMARY KEY, fo_ObiektGlownyId int, fo_ObiektGlownyTyp int,"
         L" d_T nvarchar(100), d_A int, d_B int, d_K money, d_S int, d_N nvarchar(50), d_C bit)");
    exec(L"CREATE TABLE tst_Slownik (s_Id int PRIMARY KEY, s_Nazwa nvarchar(50), s_Grupa int)");
    exec(L"INSERT INTO tst_Slownik VALUES (1, N'jeden', 1)");
    exec(L"INSERT INTO tst_Slownik VALUES (2, N'dwa', 2)");
    // The apostrophe in this name is there for the choice list test, where the name returns as a
    // tag's value and has to become a proper SQL literal inside the condition.
    exec(L"INSERT INTO tst_Slownik VALUES (3, N'O''Brien', 1)");
    exec(L"INSERT INTO fo_ObiektDefinicja (fod_Id, fod_Identyfikator, fod_Nazwa, fod_Tabela, fod_KolumnaId)"
         L" VALUES (1, N'DEF1', N'Definicja', N'fo_Dane1', N'd_Id')");
    exec(L"INSERT INTO fo_Zakladka VALUES (10, 1, N'Dane', 1)");
  }
  void TearDown() override {
    // The editors go first, while the page, the field objects they point to and the database are
    // all still there. Leaving them to the member destructors would keep them alive past
    // Database::TearDown.
    editors.clear();
    com::revoke_class(numbering_);
    Database::TearDown();
  }
  // A field of the tab; extra are further "column = value" pairs.
  void field(LONG id, LONG type, const wchar_t* name, const wchar_t* column, std::wstring extraColumns = {},
             std::wstring extraValues = {}) {
    // The id is used twice, as fop_Id and as fop_Kolejnosc, so fields are ordered by their ids.
    // The caption is the name with a colon, "A" giving "A:". Both extra strings have to begin with
    // a comma, and since everything is pasted into the statement unescaped, callers double their
    // own apostrophes. A null column is stored as NULL, which makes a field without a column.
    exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_NazwaOkno, fop_Kolumna" +
         extraColumns + L") VALUES (" + std::to_wstring(id) + L", 10, " + std::to_wstring(id) + L", " +
         std::to_wstring(type) + L", N'" + name + L"', N'" + name + L":', " +
         (column ? L"N'" + std::wstring(column) + L"'" : std::wstring(L"NULL")) + extraValues + L")");
  }
  CFactoryObjectDefinition& load(LONG mode = 3) {
    // The mode is set before the definition is read, and the tests that build a definition of
    // their own keep the same order. Mode 3 is the default here because it is the one in which
    // editors work on a record's data.
    definition.SetMode(mode);
    EXPECT_EQ(definition.Load(1), S_OK);
    return definition;
  }
  // The host's record of definition 1: new, or row 7 loaded.
  com::ComPtr<IUnknown> record(bool fresh) {
    com::ComPtr<IUnknown> r;
    EXPECT_EQ(CoCreateInstance(CLSID_FactoryObjectData, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, r.put_void()),
              S_OK);
    // The record has to know its definition before New or Load, since the definition names the
    // table and key column to use. For a record that is not fresh, the test must already have
    // inserted the row with d_Id 7, or the load check fails.
    EXPECT_EQ(r.query<IFactoryObjectDataDefinition>()->SetDefinitionId(1), S_OK);
    auto item = r.query<IPtxItem>();
    if (fresh) EXPECT_EQ(item->New(CRtInstance::GetDataFactory().get(), Variant()), S_OK);
    else EXPECT_EQ(item->Load(CRtInstance::GetDataFactory().get(), Variant(int32_t{7})), S_OK);
    return r;
  }
  // Reads through the row object's own recordset 0, the one the editors write into, so a test sees
  // a change without saving the record.
  Variant column(IUnknown* row, const wchar_t* name) {
    com::ComPtr<IUnknown> rs;
    com::ComPtr<IUnknown>(row).query<IPtxData>()->GetRecordset(0, rs.put());
    return rs.query<db::Recordset>()->Fields()->Item(name)->Value();
  }
  // Sets the value behind the editor's back: no change notification, no extension event, no
  // recalculation. The control goes on showing its old text until LoadValue, Refresh or
  // RefreshList is called.
  void put(IUnknown* row, const wchar_t* name, const Variant& v) {
    com::ComPtr<IUnknown> rs;
    com::ComPtr<IUnknown>(row).query<IPtxData>()->GetRecordset(0, rs.put());
    rs.query<db::Recordset>()->Fields()->Item(name)->Value(v);
  }
  // The editor of the named field on the page, bound to the row and loaded.
  template <class T = CFactoryObjectFieldBaseDlg>
  T& editor(const wchar_t* name, IUnknown* row, bool readOnly = false, bool loadIt = true) {
    // Takes the editor through the order its class expects: field, row and read-only state first,
    // then the attach, then the load. The editor stores only a plain pointer to the field, which
    // is why the definition must outlive it. With loadIt false the editor stays in the state in
    // which changes are not written.
    auto f = definition.FindFieldByName(name);
    EXPECT_TRUE(f) << ui::Utf8(name);
    auto e = CreateFieldEditor(*f);
    EXPECT_TRUE(e) << ui::Utf8(name);
    e->SetField(f.get());
    e->SetElement(row);
    e->SetReadOnly(readOnly || f->IsReadOnly());
    // The index is the number of editors made so far, so the first gets id 1000 and the fourth
    // 1003. It also equals the editor's position in the vector.
    e->AttachToPage(page.get(), static_cast<int>(editors.size()));
    if (loadIt) e->LoadValue();
    // The vector owns the editor from here on. It moves only the pointers when it grows, so
    // references returned earlier stay valid until editors.clear() or the end of the test.
    editors.push_back(std::move(e));
    auto* typed = dynamic_cast<T*>(editors.back().get());
    EXPECT_TRUE(typed) << ui::Utf8(name);
    return *typed;
  }
  void layout() {
    // One zeroed state serves the whole pass, because each editor continues where the one before
    // it stopped. The order is that of creation by the test, not that of fop_Kolejnosc.
    FieldLayoutState state;
    for (auto& e : editors) e->PlaceInPage(state);
  }
  // The expected numbers in the tests are relative to the parent window. For example, the value
  // control of an editor placed at x 200 is expected to end at 194, not at 394.
  static RECT place(ui::CWnd& w) {
    RECT r{};
    w.GetWindowRect(&r);
    return r;
  }
  void make_page(LONG width = 400) {
    // The object window is created once and kept, while each call replaces the page with a new one
    // as its child. A test may therefore ask for a page again without losing the window's
    // counters.
    if (!window.IsWindow()) window.Create(nullptr);
    page = std::make_unique<Page>(width);
    page->MakeIn(&window);
  }

  // Members are destroyed in reverse order, so editors, page and window go before the definition
  // whose fields the editors point to. Keep the definition first if members are added or moved.
  CFactoryObjectDefinition definition;
  ObjectWindow window;
  std::unique_ptr<Page> page;
  std::vector<std::unique_ptr<CFactoryObjectFieldBaseDlg>> editors;

 private:
  DWORD numbering_ = 0;
};

TEST_F(Editors, EachFieldGetsTheEditorOfItsTypeModeAndLinkKind) {
  struct Case {
    LONG type;
    LONG mode;
    bool button;
    const char* editor;  // null: none
  };
  // The mode matters for three types. Type 3 gets its parameter editor in mode 2 only, and type 9
  // likewise. Type 8 depends on the button flag too: in the table a button gives the parameter
  // link in mode 2 and the button editor in mode 3, and a plain link in mode 1 gives the link
  // editor.
  const Case cases[] = {
      {0, 3, false, typeid(CFactoryObjectFieldEditDlg).name()},
      {1, 3, false, typeid(CFactoryObjectFieldCurrencyDlg).name()},
      {2, 1, false, typeid(CFactoryObjectFieldCurrencyDlg).name()},
      {3, 3, false, typeid(CFactoryObjectFieldDateDlg).name()},
      {3, 1, false, typeid(CFactoryObjectFieldDateDlg).name()},
      {3, 2, false, typeid(CFactoryObjectFieldDateParamDlg).name()},
      {4, 2, false, typeid(CFactoryObjectFieldSelectDlg).name()},
      {5, 3, false, typeid(CFactoryObjectFieldLabelDlg).name()},
      {6, 3, false, typeid(CFactoryObjectFieldLabelDlg).name()},
      {7, 3, false, typeid(CFactoryObjectFieldCheckDlg).name()},
      {8, 2, true, typeid(CFactoryObjectFieldLinkParamDlg).name()},
      {8, 3, true, typeid(CFactoryObjectFieldButtonDlg).name()},
      {8, 1, false, typeid(CFactoryObjectFieldLinkDlg).name()},
      {9, 2, false, typeid(CFactoryObjectFieldNumberParamDlg).name()},
      {9, 3, false, typeid(CFactoryObjectFieldNumberDlg).name()},
      {9, 1, false, typeid(CFactoryObjectFieldNumberDlg).name()},
      {10, 3, false, typeid(CFactoryObjectFieldNavutoKhDlg).name()},
      {11, 3, false, typeid(CFactoryObjectFieldNavutoTwDlg).name()},
      {12, 3, false, typeid(CFactoryObjectFieldNavutoPkDlg).name()},
      {13, 3, false, typeid(CFactoryObjectFieldNavutoPrDlg).name()},
      {18, 3, false, typeid(CFactoryObjectFieldNavutoDokDlg).name()},
      {19, 3, false, typeid(CFactoryObjectFieldSlownikDlg).name()},
      {20, 3, false, typeid(CFactoryObjectFieldPersonelDlg).name()},
      {14, 3, false, typeid(CFactoryObjectFieldGridDlg).name()},
      {15, 2, false, typeid(CFactoryObjectFieldEditGridDlg).name()},
      {16, 3, false, typeid(CFactoryObjectFieldSubtypeGridDlg).name()},
      {17, 1, false, typeid(CFactoryObjectFieldSubtypeEditGridDlg).name()},
  };
  for (const Case& c : cases) {
    CFactoryObjectDefinition d;
    d.SetMode(c.mode);
    auto f = CreateFieldByType(c.type);
    ASSERT_TRUE(f) << c.type;
    f->SetDefinition(&d);
    // FieldAs gives null for a field that is no link, so the button flag of the other rows is
    // simply not applied.
    if (auto* link = FieldAs<IFactoryObjectFieldLink>(f)) link->SetAsButton(c.button);
    auto e = CreateFieldEditor(*f);
    if (!c.editor) {
      EXPECT_FALSE(e) << c.type;
      continue;
    }
    ASSERT_TRUE(e) << c.type << " mode " << c.mode;
    // Through a reference to the polymorphic base, typeid names the object's real class. Comparing
    // names demands exactly that class, whereas a dynamic_cast would also accept one derived from
    // it.
    const CFactoryObjectFieldBaseDlg& made = *e;
    EXPECT_STREQ(typeid(made).name(), c.editor) << c.type << " mode " << c.mode;
  }
  // Codes above 20 make no field, hence no editor.
  EXPECT_FALSE(CreateFieldByType(21));
}

TEST_F(Editors, TheLayoutFlowsInTwoColumnsWithWideFieldsAlone) {
  field(1, 0, L"A", L"d_T");
  // Several fields share the column d_N here. That does no harm, because this test only places the
  // editors and never writes through them.
  field(2, 0, L"B", L"d_N", L", fop_Wiersze", L", 3");
  field(3, 0, L"W", L"d_N", L", fop_Szeroka", L", 1");
  field(4, 0, L"C", L"d_N");
  field(5, 0, L"V", L"d_N", L", fop_Szeroka", L", 1");
  load();
  make_page(400);
  auto row = record(true);
  for (const wchar_t* n : {L"A", L"B", L"W", L"C", L"V"}) editor(n, row.get());
  layout();
  struct Expect {
    LONG x, y, width, height;
  };
  // Mode 3, 400 wide: halves of (400 - 1 - 2) / 2 = 198, the right one at
  // 200; a wide one 398 at 1. B has three lines: 24 + 2 * 16 high.
  const Expect expected[] = {{1, 1, 198, 24}, {200, 1, 198, 56}, {1, 57, 398, 24}, {1, 81, 198, 24}, {1, 105, 398, 24}};
  // The y values follow the tallest editor of each row. A and B share the row at 1, and B's 56
  // puts W at 57; W is 24 high, so C starts at 81. V is wide and does not use the free half beside
  // C: it opens a new row at 81 + 24 = 105.
  for (size_t i = 0; i < editors.size(); ++i) {
    const RECT r = place(*editors[i]);
    EXPECT_EQ(r.left, expected[i].x) << i;
    EXPECT_EQ(r.top, expected[i].y) << i;
    EXPECT_EQ(r.right - r.left, expected[i].width) << i;
    EXPECT_EQ(r.bottom - r.top, expected[i].height) << i;
  }
  // The value control grew with the lines and follows the editor's width.
  const RECT value = place(*editors[1]->GetDlgItem(IDC_FIELD_VALUE));
  // The control is 20 high with one line and gains 16 for each of the two further lines, just as
  // the editor around it grows from 24 to 56. Its right edge keeps a distance of 4 from the
  // editor's.
  EXPECT_EQ(value.bottom - value.top, 20 + 32);
  EXPECT_EQ(value.right, 198 - 4);
  // Ids 1000 + index, each field told its editor's window, the record too.
  EXPECT_EQ(editors[3]->GetDlgCtrlID(), 1003u);
  EXPECT_EQ(FieldAs<IFieldDialogContext>(definition.FindFieldByName(L"C"))->GetWindow(), editors[3]->GetSafeHwnd());
  EXPECT_EQ(record_state(row.get())->field_windows.at(L"C"), editors[3]->GetSafeHwnd());
}

TEST_F(Editors, OutsideObjectDataTheMarginsAndGapsAreWider) {
  field(1, 0, L"A", L"d_T");
  field(2, 0, L"B", L"d_N");
  load(1);
  make_page(400);
  // Without a row object the load inside editor() has nothing to act on, so only the placement is
  // under test here.
  editor(L"A", nullptr);
  editor(L"B", nullptr);
  layout();
  // (400 - 10 - 10) / 2 = 190 at 5, the second at 190 + 10 + 5.
  EXPECT_EQ(place(*editors[0]).left, 5);
  EXPECT_EQ(place(*editors[0]).right - place(*editors[0]).left, 190);
  EXPECT_EQ(place(*editors[1]).left, 205);
  EXPECT_EQ(place(*editors[1]).top, 5);
}

TEST_F(Editors, ARequiredFieldsCaptionIsBoldExceptInAParameterForm) {
  field(1, 0, L"A", L"d_T", L", fop_Wymagane", L", 1");
  field(2, 0, L"B", L"d_N");
  make_page();
  for (LONG mode : {1, 2, 3}) {
    // Each mode gets a definition of its own, loaded after its mode is set. Each editor goes at
    // the end of its pass of the inner loop, so index 0, and with it id 1000, can be used again.
    CFactoryObjectDefinition d;
    d.SetMode(mode);
    ASSERT_EQ(d.Load(1), S_OK);
    for (const wchar_t* name : {L"A", L"B"}) {
      auto f = d.FindFieldByName(name);
      auto e = CreateFieldEditor(*f);
      e->SetField(f.get());
      e->AttachToPage(page.get(), 0);
      EXPECT_EQ(e->GetDlgItemText(IDC_FIELD_CAPTION), std::wstring(name) + L":");
      // Wrapping the literal in a wstring makes this compare the text; comparing two wchar_t
      // pointers would compare addresses. Field A is bold in modes 1 and 3 and plain in mode 2, B
      // is plain in all three.
      EXPECT_EQ(e->IsBold(IDC_FIELD_CAPTION), name == std::wstring(L"A") && mode != 2) << mode;
    }
  }
}

TEST_F(Editors, AChangeIsWrittenAtOnceHeardByTheExtensionAndFollowedByItsDependants) {
  field(1, 1, L"A", L"d_A");
  // B's formula names {A}, and this tag is what makes B a dependant of A: writing 5 to A
  // recalculates B as 5 + 1 = 6.
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna,"
       L" fop_WyliczanieSql) VALUES (2, 10, 2, 1, N'B', N'd_B', N'{A} + 1')");
  exec(L"INSERT INTO fo_Dane1 (d_Id, d_A, d_B) VALUES (7, 1, 2)");
  load();
  make_page();
  auto row = record(false);
  auto* state = record_state(row.get());
  ASSERT_TRUE(state);
  // Only with this flag does the record answer the field events interface. Without it changes are
  // written with nobody asked and no events are recorded.
  state->extensions = true;

  // Typed before the editor was loaded: nothing is written.
  auto& a = editor(L"A", row.get(), false, false);
  ui::user::Type(a, IDC_FIELD_VALUE, L"4");
  EXPECT_EQ(column(row.get(), L"d_A"), Variant(int32_t{1}));
  EXPECT_TRUE(state->events.empty());

  a.LoadValue();
  EXPECT_EQ(a.GetDlgItemText(IDC_FIELD_VALUE), L"1");
  ui::user::Type(a, IDC_FIELD_VALUE, L"5");
  EXPECT_EQ(column(row.get(), L"d_A").to_long(), 5);
  EXPECT_EQ(column(row.get(), L"d_B").to_long(), 6);  // the dependant computed again
  ASSERT_EQ(state->events.size(), 2u);
  EXPECT_EQ(state->events[0].slot, 3);
  EXPECT_EQ(state->events[0].field, L"A");
  // The extension receives the value as the editor's own type, currency, although the column is an
  // int. A currency value counts ten-thousandths, so 5 arrives as 50000. Slot 3 comes before the
  // write and can still refuse, slot 4 comes after it.
  EXPECT_EQ(state->events[0].value.to_cy().int64, 50000);
  EXPECT_EQ(state->events[1].slot, 4);

  // The extension refuses: the row keeps 5, the control shows it again, no slot 4.
  state->events.clear();
  // Lists the slots the extension refuses. A refusal at slot 3 stops the cycle before the write,
  // which is why a single event is expected for the 9 typed below.
  state->veto = {3};
  ui::user::Type(a, IDC_FIELD_VALUE, L"9");
  EXPECT_EQ(column(row.get(), L"d_A").to_long(), 5);
  EXPECT_EQ(a.GetDlgItemText(IDC_FIELD_VALUE), L"5");
  ASSERT_EQ(state->events.size(), 1u);
  EXPECT_EQ(state->events[0].slot, 3);

  // A reload shows the row's value and writes nothing back.
  state->events.clear();
  state->veto.clear();
  put(row.get(), L"d_A", Variant(int32_t{8}));
  EXPECT_EQ(a.Refresh(), 0);
  EXPECT_EQ(a.GetDlgItemText(IDC_FIELD_VALUE), L"8");
  EXPECT_TRUE(state->events.empty());
  // B still holds 5 + 1 from the last accepted change. Had the reload been taken for a change by
  // the user, B would now be 8 + 1 = 9.
  EXPECT_EQ(column(row.get(), L"d_B").to_long(), 6);

  // A text that is no amount is refused at the control; nothing is written.
  EXPECT_FALSE(a.GetDlgItemAs<ui::CEdit>(IDC_FIELD_VALUE)->UserType(L"abc").empty());
  EXPECT_EQ(column(row.get(), L"d_A").to_long(), 8);
}

TEST_F(Editors, WithoutExtensionsTheChangeIsWrittenAndSaveValueStoresTheControl) {
  field(1, 0, L"T", L"d_T", L", fop_Rozmiar", L", 10");
  load();
  make_page();
  auto row = record(true);
  auto& t = editor<CFactoryObjectFieldEditDlg>(L"T", row.get());
  // For a text field fop_Rozmiar is the longest input in characters. The same column sets the
  // number of decimals for the currency field K in a later test.
  EXPECT_EQ(t.GetDlgItemAs<ui::CEdit>(IDC_FIELD_VALUE)->GetLimitText(), 10u);
  ui::user::Type(t, IDC_FIELD_VALUE, L"O'Brien");
  EXPECT_EQ(column(row.get(), L"d_T").to_wstring(), L"O'Brien");
  EXPECT_TRUE(t.IsModified());
  EXPECT_TRUE(record_state(row.get())->events.empty());
  // The value is checked only after SaveValue, so this shows that SaveValue takes whatever the
  // control holds. It does not say whether a text set by code also counts as a change.
  t.SetDlgItemText(IDC_FIELD_VALUE, L"z kodu");
  t.SaveValue();
  EXPECT_EQ(column(row.get(), L"d_T").to_wstring(), L"z kodu");
}

TEST_F(Editors, TheCalculationEventFollowsTheRecordsState) {
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna,"
       L" fop_WyliczanieSql, fop_WyliczanieSqlZdarzenie) VALUES (1, 10, 1, 1, N'L', N'd_A', N'select 32', 32)");
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Kolumna,"
       L" fop_WyliczanieSql, fop_WyliczanieSqlZdarzenie) VALUES (2, 10, 2, 1, N'N', N'd_B', N'select 16', 16)");
  exec(L"INSERT INTO fo_Dane1 (d_Id) VALUES (7)");
  load();
  make_page();
  // L calculates on event 32 only, N on event 16 only. For the loaded row 7 NotifyChanged raises
  // 32, so d_A is filled and d_B stays empty; for the new record it raises 16 and the two change
  // places. Exactly one column is filled in each round, so raising both events would fail as well.
  for (bool fresh : {false, true}) {
    auto row = record(fresh);
    // Drops the editors of the previous round, which still hold the previous record, and lets the
    // indexes start from 0 again.
    editors.clear();
    editor(L"L", row.get()).NotifyChanged();
    editor(L"N", row.get()).NotifyChanged();
    // Loaded and not in edit: event 32; otherwise 16.
    EXPECT_EQ(column(row.get(), L"d_A").is_empty_or_null(), fresh) << fresh;
    EXPECT_EQ(column(row.get(), L"d_B").is_empty_or_null(), !fresh) << fresh;
  }
}

TEST_F(Editors, EnterStaysEscAndCtrlEnterGoToTheObjectWindowUnlessTheHostRoutesKeys) {
  field(1, 0, L"T", L"d_T");
  load();
  make_page();
  auto row = record(true);
  auto& t = editor(L"T", row.get());
  ui::user::Key(t, IDC_FIELD_VALUE, VK_RETURN);
  EXPECT_EQ(window.applied + window.cancelled, 0);
  EXPECT_FALSE(window.IsEnded());

  // The object window is asked and refuses, so the counter rises while the window stays open. Only
  // an accepted apply ends it.
  window.apply = FALSE;
  ui::user::Key(t, IDC_FIELD_VALUE, VK_RETURN, MOD_CONTROL);
  EXPECT_EQ(window.applied, 1);
  EXPECT_FALSE(window.IsEnded());  // the apply refused
  window.apply = TRUE;
  ui::user::Key(t, IDC_FIELD_VALUE, VK_RETURN, MOD_CONTROL);
  EXPECT_TRUE(window.IsEnded());
  EXPECT_EQ(window.GetResult(), 1);

  // Replaces the result 1 left by the accepted apply, so the IDCANCEL checked below can come only
  // from the Esc key.
  window.EndDialog(0);
  ui::user::Key(t, IDC_FIELD_VALUE, VK_ESCAPE);
  EXPECT_EQ(window.cancelled, 1);
  EXPECT_EQ(window.GetResult(), IDCANCEL);

  // Once the host instance routes keys, the editor leaves both keys to it. The counters therefore
  // keep their earlier values, one cancel and two applies, the refused one included.
  instance->offer_key_routing(true);
  ui::user::Key(t, IDC_FIELD_VALUE, VK_ESCAPE);
  ui::user::Key(t, IDC_FIELD_VALUE, VK_RETURN, MOD_CONTROL);
  EXPECT_EQ(window.cancelled, 1);
  EXPECT_EQ(window.applied, 2);
}

TEST_F(Editors, AChoiceListKeepsAFilteredOutValueAsAnEntryOfItsOwn) {
  field(1, 1, L"A", L"d_A");
  field(2, 0, L"T", L"d_T");
  // Tags stand in two places on purpose. {B} is in the query itself and holds even when the filter
  // is lifted; {A} and {T} are in the condition that replaces {filtr}. A stored value missing from
  // the filtered list is looked up with the query alone, so only {B} can keep it out for good.
  field(3, 4, L"S", L"d_S", L", fop_Sql, fop_WarunekSql",
        L", N'SELECT s_Id, s_Nazwa FROM tst_Slownik WHERE s_Id <> {B} AND {filtr} ORDER BY s_Id',"
        L" N's_Grupa = {A} AND s_Nazwa <> {T}'");
  field(4, 1, L"B", L"d_B");
  exec(L"INSERT INTO fo_Dane1 (d_Id, d_A, d_B, d_S, d_T) VALUES (7, 1, 0, 2, N'O''Brien')");
  load();
  make_page();
  auto row = record(false);
  auto items = [](CFactoryObjectFieldBaseDlg& e) {
    std::vector<std::pair<std::wstring, LONG>> out;
    for (const auto& i : e.GetDlgItemAs<ui::CItemListWnd>(IDC_FIELD_VALUE)->Items())
      out.emplace_back(i.text, static_cast<LONG>(i.data));
    return out;
  };
  // Group 1 without "O'Brien" (the value with its apostrophe is a literal),
  // and the stored 2, which the filter leaves out.
  auto& s = editor<CFactoryObjectFieldSelectDlg>(L"S", row.get());
  using Items = std::vector<std::pair<std::wstring, LONG>>;
  // With A = 1 the condition leaves entries 1 and 3, and T = "O'Brien" removes 3, so "jeden" is
  // the filtered list. The stored 2 is in group 2, but the query without the filter still finds
  // it, and it is added after the listed entries, hence the selection at index 1.
  EXPECT_EQ(items(s), (Items{{L"jeden", 1}, {L"dwa", 2}}));
  EXPECT_EQ(s.GetDlgItemAs<ui::CItemListWnd>(IDC_FIELD_VALUE)->GetCurSel(), 1);

  // A listed value gets no second entry; the SQL's own tag is filled too.
  put(row.get(), L"d_S", Variant(int32_t{1}));
  put(row.get(), L"d_B", Variant(int32_t{2}));
  s.RefreshList();
  EXPECT_EQ(items(s), (Items{{L"jeden", 1}}));
  // A value in neither list shows no entry.
  put(row.get(), L"d_S", Variant(int32_t{2}));
  s.RefreshList();
  EXPECT_EQ(items(s), (Items{{L"jeden", 1}}));
  EXPECT_EQ(s.GetDlgItemAs<ui::CItemListWnd>(IDC_FIELD_VALUE)->GetCurSel(), -1);

  // A choice is written at once.
  ui::user::Choose(s, IDC_FIELD_VALUE, L"jeden");
  EXPECT_EQ(column(row.get(), L"d_S").to_long(), 1);
}

TEST_F(Editors, AChoiceListThatWouldChangeDataListsNothing) {
  field(1, 4, L"S", L"d_S", L", fop_Sql", L", N'DELETE FROM tst_Slownik'");
  exec(L"INSERT INTO fo_Dane1 (d_Id, d_S) VALUES (7, 1)");
  load();
  make_page();
  auto row = record(false);
  auto& s = editor(L"S", row.get());
  EXPECT_EQ(s.GetDlgItemAs<ui::CItemListWnd>(IDC_FIELD_VALUE)->GetCount(), 0);
  // An empty list alone would prove little, because a DELETE that ran would return no rows either.
  // The three entries from SetUp still being there shows that the statement was not run.
  EXPECT_EQ(connection->Execute(L"SELECT COUNT(*) FROM tst_Slownik")->Fields()->Item(LONG{0})->Value().to_long(), 3);
}

TEST_F(Editors, APersonnelFieldWithoutAValueOffersTheSignedInUser) {
  // Only Ewa is added here. The test counts on the signed-in user having id 1 and being shown as
  // "Administrator".
  exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (2, N'ewa', N'Ewa')");
  field(1, 20, L"P", L"d_S", L", fop_Sql", L", N'SELECT hus_Id, hus_Nazwa FROM host_Uzytkownik WHERE {filtr}'");
  load();
  make_page();
  auto row = record(true);
  auto& p = editor<CFactoryObjectFieldPersonelDlg>(L"P", row.get());
  EXPECT_EQ(p.GetUserId(), 1);
  EXPECT_EQ(p.GetDlgItemText(IDC_FIELD_VALUE), L"Administrator");
  p.SaveValue();
  EXPECT_EQ(column(row.get(), L"d_S").to_long(), 1);
  put(row.get(), L"d_S", Variant(int32_t{2}));
  p.LoadValue();
  EXPECT_EQ(p.GetDlgItemText(IDC_FIELD_VALUE), L"Ewa");
}

class DictionaryEditor : public Editors {
 protected:
  void SetUp() override {
    Editors::SetUp();
    cookies_ = host::customtabs::register_dictionary_service();
    exec(L"INSERT INTO fo_Slownik VALUES (5, N'Kolory')");
    exec(L"INSERT INTO fo_SlownikPozycja VALUES (101, 5, N'czerwony')");
    // This entry belongs to dictionary 6. The field's query keeps to dictionary 5, so the list
    // shows one entry while entries() counts two.
    exec(L"INSERT INTO fo_SlownikPozycja VALUES (102, 6, N'obcy')");
    field(1, 19, L"D", L"d_S", L", fop_Sql, fop_SlownikId",
          L", N'SELECT fsp_Id, fsp_Nazwa FROM fo_SlownikPozycja WHERE fsp_IdSlownika = 5 AND {filtr} ORDER BY fsp_Nazwa',"
          L" 5");
    load();
    make_page();
  }
  void TearDown() override {
    // The service is registered under several cookies, and each has to be revoked, or the class
    // would stay registered for the tests that follow.
    for (DWORD c : cookies_) com::revoke_class(c);
    Editors::TearDown();
  }
  LONG entries() {
    return connection->Execute(L"SELECT COUNT(*) FROM fo_SlownikPozycja")->Fields()->Item(LONG{0})->Value().to_long();
  }

 private:
  std::vector<DWORD> cookies_;
};

TEST_F(DictionaryEditor, ANewEntryIsMadeInItsWindowAndChosenButWrittenOnlyWithTheSave) {
  auto row = record(true);
  auto& d = editor<CFactoryObjectFieldSlownikDlg>(L"D", row.get());
  EXPECT_EQ(d.GetDlgItemAs<ui::CItemListWnd>(IDC_FIELD_VALUE)->GetCount(), 1);
  {
    // The steps are queued before the button is pressed, because the press opens the entry window
    // and it is the script that fills it in and closes it.
    ui::testing::ScriptedUser user;
    user.Type(host::dictionaries::kNameCtrl, L"zielony").Press(IDOK);
    ui::user::Press(d, IDC_FIELD_ADD_ENTRY);
  }
  EXPECT_EQ(entries(), 3);
  EXPECT_EQ(host::customtabs::dictionary_rules().calls, (std::vector<std::wstring>{L"open 5", L"class 5"}));
  auto* list = d.GetDlgItemAs<ui::CItemListWnd>(IDC_FIELD_VALUE);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetLBText(list->GetCurSel()), L"zielony");
  // The new entry is already in the database and selected in the list, but the row learns of it
  // only through SaveValue. The selection made by the editor does not go through the change cycle,
  // unlike a choice made by the user.
  EXPECT_TRUE(column(row.get(), L"d_S").is_empty_or_null());
  d.SaveValue();
  const LONG id = column(row.get(), L"d_S").to_long();
  // Follows the saved id back to the table: the row must point to the very entry typed in the
  // window, and that entry must belong to dictionary 5, the field's fop_SlownikId.
  auto rs = connection->Execute(L"SELECT fsp_Nazwa, fsp_IdSlownika FROM fo_SlownikPozycja WHERE fsp_Id = ?",
                                {Variant(int32_t{id})});
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_wstring(), L"zielony");
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_long(), 5);
}

// The program registers one class for the dictionary field's service and the
// parameter menus' dictionary window: both faces, one object.
TEST_F(DictionaryEditor, TheServiceIsTheHostsDictionaryWindowToo) {
  com::ComPtr<IErpAppCmd> window;
  ASSERT_EQ(CoCreateInstance(CLSID_DictionaryService, nullptr, CLSCTX_ALL, iid_of<IErpAppCmd>(), window.put_void()),
            S_OK);
  com::ComPtr<IDictionaryService> service = window.query<IDictionaryService>();
  ASSERT_TRUE(service);
  // Going from the window to the service and back has to end at the same pointer. Two separate
  // objects, each with one of the interfaces, would fail here.
  EXPECT_EQ(com::ComPtr<IErpAppCmd>(service.query<IErpAppCmd>()).get(), window.get());
  std::wstring caption;
  {
    ui::testing::ScriptedUser user;
    // The caption is read while the window is open, and then the window is cancelled. Run still
    // answers S_OK, so a cancel is not reported as a failure.
    user.Do(L"the window", [&](ui::CDialog& w) { caption = w.GetWindowText(); }).Press(IDCANCEL);
    EXPECT_EQ(window->Run(1037, nullptr, Variant()), S_OK);
  }
  EXPECT_EQ(caption, L"Treści umów o pracę");
}

TEST_F(DictionaryEditor, WithoutTheRightOrAFailingNewNothingChanges) {
  auto row = record(true);
  auto& d = editor<CFactoryObjectFieldSlownikDlg>(L"D", row.get());
  for (int round = 0; round < 2; ++round) {
    // Both flags are set in both rounds, so the second round clears the refusal left by the first.
    // Round 0 fails for want of the right, round 1 because the new entry cannot be made, and both
    // end in the same message with the table and the list unchanged.
    host::customtabs::dictionary_rules().refuse_permission = round == 0;
    host::customtabs::dictionary_rules().fail_new = round == 1;
    ui::testing::ScriptedUser user;
    user.Answer(IDOK, kNoDictionaryRight);
    ui::user::Press(d, IDC_FIELD_ADD_ENTRY);
    EXPECT_TRUE(user.Check());
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(d.GetDlgItemAs<ui::CItemListWnd>(IDC_FIELD_VALUE)->GetCount(), 1);
  }
}

class NumberEditor : public Editors {
 protected:
  void SetUp() override {
    Editors::SetUp();
    // With this pattern {N} becomes the running number: the first number is NR/1 and the one after
    // it NR/2. A record starts without a format, so a test that wants this one sets
    // numbering_format to 20.
    exec(L"INSERT INTO host_FormatNumeracji (hfn_Id, hfn_Rodzaj, hfn_Nazwa, hfn_Wzorzec) VALUES (20, 0, N'Dok', N'NR/{N}')");
    field(1, 9, L"N", L"d_N");
    load();
    make_page();
  }
  // Gives title and text of the host's messages in order, gathered over the whole test. Comparing
  // the complete list also catches a balloon that should not have appeared.
  std::vector<std::pair<std::wstring, std::wstring>> balloons() {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (const auto& m : instance->sink().messages()) out.emplace_back(m.title, m.text);
    return out;
  }
};

TEST_F(NumberEditor, ANewRecordChoosesHowItsNumberIsGiven) {
  auto row = record(true);
  auto* state = record_state(row.get());
  // The format must be set before editor() loads the value, because loading an empty number
  // already shows the one this format would give.
  state->numbering_format = 20;
  auto& n = editor<CFactoryObjectFieldNumberDlg>(L"N", row.get());
  ui::CWnd* value = n.GetDlgItem(IDC_FIELD_VALUE);
  EXPECT_TRUE(n.GetDlgItem(IDC_FIELD_CAPTION)->IsShown());
  EXPECT_FALSE(n.GetDlgItem(IDC_FIELD_PLAIN_CAPTION)->IsShown());
  EXPECT_EQ(n.GetLabelCtrlId(), IDC_FIELD_CAPTION);
  // No number yet: the one the format would give, locked while new.
  EXPECT_EQ(value->GetWindowText(), L"NR/1");
  EXPECT_FALSE(value->IsWindowEnabled());
  EXPECT_TRUE(column(row.get(), L"d_N").is_empty_or_null());

  // 2: only the balloon with the proposed number; nothing taken or written.
  ui::user::ChooseIndex(n, IDC_FIELD_CAPTION, 2);
  EXPECT_EQ(balloons(), (std::vector<std::pair<std::wstring, std::wstring>>{{L"Przewidywany numer ", L"NR/1"}}));
  EXPECT_EQ(instance->sink().messages().back().owner, value->GetSafeHwnd());
  EXPECT_TRUE(column(row.get(), L"d_N").is_empty_or_null());
  EXPECT_FALSE(value->IsWindowEnabled());
  // 0: the proposed number, editable, written.
  ui::user::ChooseIndex(n, IDC_FIELD_CAPTION, 0);
  EXPECT_EQ(column(row.get(), L"d_N").to_wstring(), L"NR/1");
  EXPECT_TRUE(value->IsWindowEnabled());
  // 1: the number the system gives, taken and written, locked.
  ui::user::ChooseIndex(n, IDC_FIELD_CAPTION, 1);
  // This is NR/1 again although method 0 has just written it: that method only proposes a number,
  // it does not take it. Method 1 takes it, which is why the next proposal is NR/2.
  EXPECT_EQ(column(row.get(), L"d_N").to_wstring(), L"NR/1");
  EXPECT_FALSE(value->IsWindowEnabled());
  // Method 0 is reported to the record as 0 and method 1 as -1. Method 2, chosen first, leaves no
  // entry because it only shows a balloon.
  EXPECT_EQ(state->numbering_methods, (std::vector<LONG>{0, -1}));
  ui::user::ChooseIndex(n, IDC_FIELD_CAPTION, 2);
  EXPECT_EQ(instance->sink().messages().back().text, L"NR/2");  // the first was taken
}

TEST_F(NumberEditor, WithoutAFormatMethodsOneAndTwoTellSoAndChangeNothing) {
  auto row = record(true);
  auto& n = editor<CFactoryObjectFieldNumberDlg>(L"N", row.get());
  // Three choices give only two balloons, since method 0 needs no format and is silent. The
  // balloon's title is the definition's name from fod_Nazwa.
  for (int method : {0, 1, 2}) n.OnMethodChosen(method);
  EXPECT_EQ(balloons(), (std::vector<std::pair<std::wstring, std::wstring>>{{L"Definicja", kNoNumberingFormat},
                                                                             {L"Definicja", kNoNumberingFormat}}));
  EXPECT_TRUE(column(row.get(), L"d_N").is_empty_or_null());
  EXPECT_TRUE(record_state(row.get())->numbering_methods.empty());
}

TEST_F(NumberEditor, AStoredRecordShowsItsNumberUnderAPlainCaption) {
  exec(L"INSERT INTO fo_Dane1 (d_Id, d_N) VALUES (7, N'NR/7')");
  auto row = record(false);
  auto& n = editor<CFactoryObjectFieldNumberDlg>(L"N", row.get());
  // A stored record already has its number, so the caption that offers the methods gives way to
  // the plain one. The number can be edited at once, and typing writes it to the row like any
  // other text.
  EXPECT_FALSE(n.GetDlgItem(IDC_FIELD_CAPTION)->IsShown());
  EXPECT_TRUE(n.GetDlgItem(IDC_FIELD_PLAIN_CAPTION)->IsShown());
  EXPECT_EQ(n.GetDlgItemText(IDC_FIELD_PLAIN_CAPTION), L"N:");
  EXPECT_EQ(n.GetDlgItemText(IDC_FIELD_VALUE), L"NR/7");
  EXPECT_TRUE(n.GetDlgItem(IDC_FIELD_VALUE)->IsWindowEnabled());
  ui::user::Type(n, IDC_FIELD_VALUE, L"NR/8");
  EXPECT_EQ(column(row.get(), L"d_N").to_wstring(), L"NR/8");
}

class SearchEditors : public Editors {
 protected:
  void SetUp() override {
    Editors::SetUp();
    employee_ = com::register_class(CLSID_HostEmployeeSearch, L"Test.PracownikSzukaj.1", L"Test.PracownikSzukaj",
                                    &host::payroll::create_employee_search);
    // The record with id -1 can be found by typing like the others. It serves the rule that an id
    // below 1 is stored as no record.
    exec(L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol) VALUES (5, N'ALFA'), (6, N'BETA'), (-1, N'MINUS')");
    host::payroll::clear_calls();
  }
  void TearDown() override {
    com::revoke_class(employee_);
    Editors::TearDown();
  }

 private:
  DWORD employee_ = 0;
};

TEST_F(SearchEditors, EachRegisterPassesItsLookupParameterAndAnUnfilteredSetUp) {
  struct Case {
    LONG type;
    const CLSID* search;
    const CLSID* lookup;
    const wchar_t* parameter;
  };
  const std::wstring none = com::to_wstring(GUID_NULL);
  for (const Case& c : {Case{10, &CLSID_HostContractorSearch, &CLSID_HostContractorLookup, L"empty"},
                        Case{11, &CLSID_HostGoodsSearch, &CLSID_HostGoodsLookup, L"empty"},
                        Case{12, &CLSID_HostAccountSearch, &CLSID_HostAccountLookup, L"4"},
                        Case{13, &CLSID_HostEmployeeSearch, &CLSID_HostEmployeeSelection, L"3"},
                        Case{18, &CLSID_HostDocumentSearch, &CLSID_HostDocumentLookup, L"-1"}}) {
    // Each case uses field ids 1 and 2 again, so the fields of the case before it have to go
    // first. The definition is then loaded anew.
    exec(L"DELETE FROM fo_Pole");
    field(1, c.type, L"R", L"d_S", L", fop_Sql, fop_WarunekSql", L", N'x = {A} AND {filtr}', N'{A} > 0'");
    field(2, 1, L"A", L"d_A");
    CFactoryObjectDefinition d;
    d.SetMode(3);
    ASSERT_EQ(d.Load(1), S_OK);
    if (!page) make_page();
    host::payroll::clear_calls();
    auto f = d.FindFieldByName(L"R");
    auto e = CreateFieldEditor(*f);
    ASSERT_TRUE(e) << c.type;
    auto row = record(true);
    put(row.get(), L"d_A", Variant(int32_t{4}));
    e->SetField(f.get());
    e->SetElement(row.get());
    // LoadValue is not called in this test, so both calls checked below come from the attach
    // itself. The row has to be set before it, because {A} in the query is filled from the row at
    // that moment.
    e->AttachToPage(page.get(), 0);
    const auto init = host::payroll::calls(*c.search, IID_IPtxSenseSearch, 3);
    ASSERT_EQ(init.size(), 1u) << c.type;
    EXPECT_NE(init[0].arguments.find(L"factory, 20, "), std::wstring::npos) << init[0].arguments;
    // Typing searches without the condition ("{filtr}" is "1=1"), the SQL's own tag filled.
    EXPECT_NE(init[0].arguments.find(L"x = 4 AND 1=1"), std::wstring::npos) << init[0].arguments;
    const auto classes = host::payroll::calls(*c.search, IID_IPtxSenseSearch, 4);
    ASSERT_EQ(classes.size(), 1u);
    // Only the class ids and the lookup parameter differ between the registers: "4" for type 12,
    // "3" for type 13, "-1" for type 18 and empty for types 10 and 11. The other arguments are the
    // same for all five.
    EXPECT_EQ(classes[0].arguments, host::payroll::args({com::to_wstring(*c.search), none, L"empty",
                                                          com::to_wstring(*c.lookup), c.parameter, none, none}))
        << c.type;
  }
}

// An owner with custom fields.
class OwnerFields final : public com::Object<IPtxPolaWlasne> {
 public:
  HRESULT GetCustomField(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT SetCustomField(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT ExpandTags(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT AddSqlPrefix(BSTR*, IUnknown*) override { return E_NOTIMPL; }
};

TEST_F(SearchEditors, TypingFindsOnlyTheQuerysRecordsAndTheOwnersFieldsAreHandedOver) {
  // The condition would let no record through, as none has the symbol "nikt". BETA being found by
  // typing therefore shows that the condition is left out, while ALFA not being found shows that
  // the query's own kh_Id <> 5 still holds.
  field(1, 10, L"R", L"d_S", L", fop_Sql, fop_WarunekSql",
        L", N'SELECT kh_Id FROM kh__Kontrahent WHERE kh_Id <> {B} AND {filtr}', N'kh_Symbol = N''nikt'''");
  field(2, 1, L"B", L"d_B");
  exec(L"INSERT INTO fo_Dane1 (d_Id, d_B) VALUES (7, 5)");
  load();
  make_page();
  auto row = record(false);
  auto owner = com::make<OwnerFields>();
  ASSERT_EQ(row.query<IFactoryObjectData>()->SetOwner(static_cast<IPtxPolaWlasne*>(owner.get())), S_OK);
  // AddRef returns the new count, so one less is the count before the call. It is taken after
  // SetOwner and before the editor exists, which leaves the editor's own references as the
  // difference.
  const ULONG before = row->AddRef() - 1;
  row->Release();
  auto& r = editor<CFactoryObjectFieldNavutoBaseDlg>(L"R", row.get());
  // The query's own part leaves ALFA (5) out; the condition is not applied.
  ui::user::Type(r, IDC_FIELD_VALUE, L"ALFA");
  EXPECT_TRUE(column(row.get(), L"d_S").is_empty_or_null());
  ui::user::Type(r, IDC_FIELD_VALUE, L"BETA");
  EXPECT_EQ(column(row.get(), L"d_S").to_long(), 6);
  // The row's custom fields (its owner's) reach the search control unheld.
  auto fields = row.query<IPtxPolaWlasne>();
  ASSERT_TRUE(fields);
  EXPECT_EQ(r.GetSearchControl().GetCustomFields(), fields.get());
  // The test's own reference is dropped before counting, so that it cannot enter the difference.
  fields = nullptr;
  EXPECT_EQ(row->AddRef() - 1, before + 2) << "the editor and the control's row data; the custom fields add none";
  row->Release();
}

TEST_F(SearchEditors, AChoiceIsWrittenAtOnceAndNoRecordIsNull) {
  field(1, 10, L"R", L"d_S", L", fop_Sql, fop_WarunekSql",
        L", N'SELECT kh_Id FROM kh__Kontrahent WHERE kh_Id <> {B} AND {filtr}', N'kh_Symbol <> {T}'");
  field(2, 1, L"B", L"d_B");
  field(3, 0, L"T", L"d_T");
  exec(L"INSERT INTO fo_Dane1 (d_Id, d_S, d_B, d_T) VALUES (7, 5, 0, N'O''Neil')");
  load();
  make_page();
  auto row = record(false);
  auto& r = editor<CFactoryObjectFieldNavutoBaseDlg>(L"R", row.get());
  EXPECT_EQ(r.GetDlgItemText(IDC_FIELD_VALUE), L"ALFA");
  EXPECT_FALSE(r.IsModified());
  ui::user::Type(r, IDC_FIELD_VALUE, L"BETA");
  EXPECT_EQ(column(row.get(), L"d_S").to_long(), 6);
  EXPECT_TRUE(r.IsModified());
  ui::user::Type(r, IDC_FIELD_VALUE, L"MINUS");  // an id below 1
  EXPECT_TRUE(column(row.get(), L"d_S").is_empty_or_null());
  ui::user::Type(r, IDC_FIELD_VALUE, L"BETA");
  ui::user::Type(r, IDC_FIELD_VALUE, L"");
  // Demands VT_NULL itself, which is stricter than is_empty_or_null: clearing the text writes a
  // null, not an empty variant.
  EXPECT_EQ(column(row.get(), L"d_S").vt, VT_NULL);

  // The list: every tag filled for the row as a literal, the condition in
  // place of "{filtr}"; the host's list offers only what it lets through.
  host::payroll::choose_selection(CLSID_HostContractorLookup, std::vector<LONG>{6});
  EXPECT_TRUE(r.GetSearchControl().ShowDictWnd());
  EXPECT_EQ(r.GetSearchControl().GetLastFilter(),
            L"SELECT kh_Id FROM kh__Kontrahent WHERE kh_Id <> 0 AND kh_Symbol <> 'O''Neil'");
  EXPECT_EQ(host::payroll::offered_selection(CLSID_HostContractorLookup), (std::vector<LONG>{-1, 5, 6}));
  EXPECT_EQ(column(row.get(), L"d_S").to_long(), 6);
  // The row's values change the condition: BETA is no longer offered, the
  // choice of it takes nothing.
  ui::user::Type(r, IDC_FIELD_VALUE, L"ALFA");
  // The condition now reads kh_Symbol <> 'BETA', so record 6 is no longer offered although the
  // script still chooses it. ShowDictWnd answers false and ALFA's 5 stays in the row. The new
  // value has effect because the filter is filled again each time the list opens.
  put(row.get(), L"d_T", Variant(L"BETA"));
  EXPECT_FALSE(r.GetSearchControl().ShowDictWnd());
  EXPECT_EQ(host::payroll::offered_selection(CLSID_HostContractorLookup), (std::vector<LONG>{-1, 5}));
  EXPECT_EQ(column(row.get(), L"d_S").to_long(), 5);
  const auto filters = host::payroll::calls(CLSID_HostContractorLookup, IID_IPtxLookup, 7);
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_NE(filters[1].arguments.find(L"kh_Symbol <> 'BETA'"), std::wstring::npos) << filters[1].arguments;
  const auto inits = host::payroll::calls(CLSID_HostContractorLookup, IID_IPtxLookup, 5);
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_EQ(inits[0].arguments, host::payroll::args({L"instance", L"empty"}));
  // The scripted choice is kept outside the fixture and SetUp does not reset it, so it is taken
  // back here to keep it from other tests.
  host::payroll::choose_selection(CLSID_HostContractorLookup, std::nullopt);
  // Without a row the list takes "1 = 1".
  CNavutoSearchControl loose;
  loose.SetFieldOf(definition.FindFieldByName(L"R").get());
  // With no row there is no value for {B}, so the tag stays in the text as written. Only {filtr}
  // is replaced, by a condition that is true for each record.
  EXPECT_EQ(FillSelectSql(*definition.FindFieldByName(L"R"), nullptr, true),
            L"SELECT kh_Id FROM kh__Kontrahent WHERE kh_Id <> {B} AND 1 = 1");
}

TEST_F(Editors, TheSmallEditorsShowTheirFieldAsThePartsSay) {
  field(1, 2, L"K", L"d_K", L", fop_Rozmiar", L", 3");
  field(2, 7, L"C", L"d_C");
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_Tekst)"
       L" VALUES (3, 10, 3, 5, N'L', N'Uwaga: tekst')");
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_NazwaOkno,"
       L" fop_LinkJakoPrzycisk, fop_Sql) VALUES (4, 10, 4, 8, N'P', N'Przelicz', 1, N'select 1')");
  exec(L"INSERT INTO fo_Dane1 (d_Id, d_K, d_C) VALUES (7, 12.5, 1)");
  load();
  make_page();
  auto row = record(false);
  auto& k = editor(L"K", row.get());
  // The size 3 gives three decimals, so 12.5 is shown as 12,500 with a decimal comma.
  EXPECT_EQ(k.GetDlgItemText(IDC_FIELD_VALUE), L"12,500");  // the size as decimals
  auto& c = editor(L"C", row.get());
  EXPECT_EQ(c.GetDlgItemText(IDC_FIELD_VALUE), L"C:");  // the caption in the check box
  EXPECT_EQ(c.IsDlgButtonChecked(IDC_FIELD_VALUE), 1u);
  ui::user::Tick(c, IDC_FIELD_VALUE, 0);
  EXPECT_EQ(column(row.get(), L"d_C"), Variant(false));
  auto& l = editor(L"L", row.get());
  EXPECT_EQ(l.GetDlgItemText(IDC_FIELD_VALUE), L"Uwaga: tekst");
  auto& p = editor(L"P", row.get());
  const RECT b = place(*p.GetDlgItem(IDC_FIELD_VALUE));
  // The button is sized from its caption: "Przelicz" has 8 letters at 6 each plus 20, so 68 wide,
  // and 13 + 10 = 23 high. The layout pass below may widen the editor but must leave the button at
  // 68.
  EXPECT_EQ(b.right - b.left, 8 * 6 + 20);
  EXPECT_EQ(b.bottom - b.top, 13 + 10);
  layout();
  EXPECT_EQ(place(*p.GetDlgItem(IDC_FIELD_VALUE)).right - place(*p.GetDlgItem(IDC_FIELD_VALUE)).left, 8 * 6 + 20);
}

TEST_F(Editors, ALinkWhoseExtensionRefusesTheClickRunsNothing) {
  exec(L"CREATE TABLE tst_Klik (n int)");
  // The link's statement inserts a row, so counting tst_Klik tells how many times the link has
  // run.
  exec(L"INSERT INTO fo_Pole (fop_Id, fop_IdZakladki, fop_Kolejnosc, fop_Typ, fop_Nazwa, fop_NazwaOkno, fop_Sql)"
       L" VALUES (1, 10, 1, 8, N'L', N'Dalej', N'INSERT INTO tst_Klik VALUES ({A})')");
  field(2, 1, L"A", L"d_A");
  exec(L"INSERT INTO fo_Dane1 (d_Id, d_A) VALUES (7, 4)");
  load();
  make_page();
  auto row = record(false);
  auto* state = record_state(row.get());
  state->extensions = true;
  state->veto = {22};
  auto& l = editor(L"L", row.get());
  auto clicks = [&] {
    return connection->Execute(L"SELECT COUNT(*) FROM tst_Klik")->Fields()->Item(LONG{0})->Value().to_long();
  };
  ui::user::Press(l, IDC_FIELD_VALUE);
  EXPECT_EQ(clicks(), 0);
  // The click is reported at slot 5 first. Slot 22 then carries the statement with {A} already
  // filled in as 4, and refusing there keeps it from running. Slot 23 is heard only after a click
  // that went through, which is why the second press gives three events.
  ASSERT_EQ(state->events.size(), 2u);
  EXPECT_EQ(state->events[0].slot, 5);
  EXPECT_EQ(state->events[1].slot, 22);
  EXPECT_EQ(state->events[1].action, L"INSERT INTO tst_Klik VALUES (4)");
  state->veto.clear();
  state->events.clear();
  ui::user::Press(l, IDC_FIELD_VALUE);
  EXPECT_EQ(clicks(), 1);
  ASSERT_EQ(state->events.size(), 3u);
  EXPECT_EQ(state->events[2].slot, 23);
}

TEST_F(Editors, TheHostRecordKeepsWhatItIsToldAndAnswersEventsOnlyWithExtensions) {
  load();
  auto row = record(true);
  auto data = row.query<IFactoryObjectData>();
  auto* state = record_state(row.get());
  EXPECT_FALSE(row.query<IFactoryObjectFieldEvents>());
  LONG format = 0;
  EXPECT_EQ(data->GetNumberingFormat(&format), S_OK);
  EXPECT_EQ(format, -1);
  auto rows = db::Recordset::Create();
  EXPECT_EQ(data->SetGridRecordset(com::Bstr(L"Pozycje"), static_cast<IUnknown*>(rows.get())), S_OK);
  EXPECT_EQ(state->grid_rows.at(L"Pozycje").get(), static_cast<IUnknown*>(rows.get()));
  EXPECT_EQ(data->SetWindowClosed(VARIANT_FALSE), S_OK);
  EXPECT_EQ(data->SetWindowClosed(VARIANT_TRUE), S_OK);
  EXPECT_EQ(state->window_closed, (std::vector<VARIANT_BOOL>{VARIANT_FALSE, VARIANT_TRUE}));

  state->extensions = true;
  auto events = row.query<IFactoryObjectFieldEvents>();
  ASSERT_TRUE(events);
  EXPECT_EQ(events->TabEntered(10), S_OK);
  EXPECT_EQ(events->TabLoaded(10), S_OK);
  EXPECT_EQ(events->TabLeft(10), S_OK);
  ASSERT_EQ(state->events.size(), 3u);
  // The slot numbers do not follow the order of the calls: entering a tab is 19, loading it 21 and
  // leaving it 20.
  EXPECT_EQ(state->events[0].slot, 19);
  EXPECT_EQ(state->events[1].slot, 21);
  EXPECT_EQ(state->events[2].slot, 20);
  EXPECT_EQ(state->events[2].tab, 10);
  // Another object has no such state.
  EXPECT_EQ(record_state(static_cast<IUnknown*>(static_cast<IPtxInstance*>(instance.get()))), nullptr);
}

TEST_F(Editors, FailuresOfTheRowAndTheNumberingReachTheCallerAndChangeNothing) {
  field(1, 0, L"A", L"d_A");  // a text editor over an integer column
  field(2, 9, L"N", L"d_N");
  load();
  make_page();
  auto row = record(true);
  auto& a = editor(L"A", row.get());
  // The text suits the editor but not the int column, so it is the write that fails, and the error
  // passes out through the change notification. The control keeps "abc", unlike after an
  // extension's refusal, where the row's value is shown again.
  EXPECT_THROW(ui::user::Type(a, IDC_FIELD_VALUE, L"abc"), com::com_error);
  EXPECT_TRUE(column(row.get(), L"d_A").is_empty_or_null());
  EXPECT_EQ(a.GetDlgItemText(IDC_FIELD_VALUE), L"abc");

  // A format the numbering component does not know: the choice ends, the
  // value stays.
  record_state(row.get())->numbering_format = 99;
  auto& n = editor<CFactoryObjectFieldNumberDlg>(L"N", row.get());
  for (int method : {0, 1, 2}) n.OnMethodChosen(method);
  EXPECT_TRUE(column(row.get(), L"d_N").is_empty_or_null());
  EXPECT_EQ(n.GetDlgItemText(IDC_FIELD_VALUE), L"");

  // A row object that refuses its editor's window fails the attach.
  customtabs::testing::RecordingData refusing;
  // The object lives on the stack. This extra reference keeps the count above zero when the editor
  // releases its own, so the object is not destroyed through its reference count.
  refusing.AddRef();
  auto e = CreateFieldEditor(*definition.FindFieldByName(L"A"));
  e->SetField(definition.FindFieldByName(L"A").get());
  e->SetElement(static_cast<IFactoryObjectData*>(&refusing));
  try {
    e->AttachToPage(page.get(), 5);
    ADD_FAILURE() << "attached";
  } catch (const com::com_error& error) {
    // The error carries the row object's own result code, so the caller can see why the attach
    // failed.
    EXPECT_EQ(error.hr(), E_NOTIMPL);
  }
  e.reset();
}

TEST_F(Editors, AReadOnlyEditorDisablesItsValueAndAnswersItsControls) {
  field(1, 0, L"T", L"d_T");
  load();
  make_page();
  auto row = record(true);
  auto& t = editor(L"T", row.get(), true);
  EXPECT_FALSE(t.GetDlgItem(IDC_FIELD_VALUE)->IsWindowEnabled());
  // The pointer stays usable after the editors are gone, because the definition keeps the field.
  // This is what allows the last check to ask the field for its window once its editor no longer
  // exists.
  auto* context = FieldAs<IFieldDialogContext>(definition.FindFieldByName(L"T"));
  EXPECT_EQ(context->GetErrorControlId(), static_cast<LONG>(IDC_FIELD_VALUE));
  EXPECT_EQ(context->GetMainControlId(), static_cast<LONG>(IDC_FIELD_CAPTION));
  editors.clear();
  EXPECT_EQ(context->GetWindow(), nullptr);  // the field forgets a gone editor
}

TEST_F(NumberEditor, AParameterFormChoosesAFormatOfTheDefinitionsKind) {
  // This format has the higher id but the earlier name. The expected order "Adok", "Dok" therefore
  // shows that the list is sorted by name and not by id.
  exec(L"INSERT INTO host_FormatNumeracji (hfn_Id, hfn_Rodzaj, hfn_Nazwa, hfn_Wzorzec) VALUES (21, 0, N'Adok', N'A/{N}')");
  CFactoryObjectDefinition form;
  form.SetMode(2);
  ASSERT_EQ(form.Load(1), S_OK);
  auto f = form.FindFieldByName(L"N");
  auto e = CreateFieldEditor(*f);
  auto* n = dynamic_cast<CFactoryObjectFieldNumberParamDlg*>(e.get());
  ASSERT_TRUE(n);
  e->SetField(f.get());
  e->AttachToPage(page.get(), 0);
  // In a parameter form the value is the id of the chosen format, a number, and not the text of a
  // document number. The caption likewise is a fixed one instead of the field's "N:".
  EXPECT_EQ(n->GetValueType(), VT_I4);
  EXPECT_EQ(n->GetDlgItemText(IDC_FIELD_CAPTION), L"Format numeracji:");
  std::vector<std::wstring> names;
  for (const auto& i : n->GetDlgItemAs<ui::CItemListWnd>(IDC_FIELD_VALUE)->Items()) names.push_back(i.text);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Adok", L"Dok"}));
  auto* add = n->GetDlgItemAs<CBroAddButton>(IDC_FIELD_ADD_FORMAT);
  ASSERT_TRUE(add);
  EXPECT_TRUE(add->IsBound());
  EXPECT_EQ(add->GetClass(), CLSID_NumberingFormatEntry);
  EXPECT_EQ(add->GetCreation().to_long(), 0);
}

TEST_F(Editors, AParameterFormsDateOffersTheDefaultDates) {
  // The field names two columns. In mode 2 the editor works on the parameter column p_D, so the
  // row below needs no d_A.
  field(1, 3, L"D", L"d_A", L", fop_KolumnaParametr", L", N'p_D'");
  CFactoryObjectDefinition form;
  form.SetMode(2);
  ASSERT_EQ(form.Load(1), S_OK);
  make_page();
  auto rs = db::Recordset::Create();
  // This recordset has no table behind it. Its column must be defined before Open, and a row added
  // before a value can be set.
  rs->Fields()->Append(L"p_D", db::adInteger);
  rs->Open();
  rs->AddNew();
  rs->Fields()->Item(L"p_D")->Value(Variant(int32_t{3}));
  customtabs::testing::RecordingData row(rs.get());
  row.AddRef();
  auto f = form.FindFieldByName(L"D");
  auto e = CreateFieldEditor(*f);
  e->SetField(f.get());
  e->SetElement(static_cast<IFactoryObjectData*>(&row));
  e->AttachToPage(page.get(), 0);
  e->LoadValue();
  auto* list = e->GetDlgItemAs<ui::CItemListWnd>(IDC_FIELD_VALUE);
  ASSERT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list->GetItemData(list->GetCurSel()), 3u);
  // No change notification: the choice reaches the row with the save.
  ui::user::ChooseIndex(*e, IDC_FIELD_VALUE, 1);
  EXPECT_EQ(rs->Fields()->Item(L"p_D")->Value().to_long(), 3);
  e->SaveValue();
  EXPECT_EQ(rs->Fields()->Item(L"p_D")->Value().to_long(), static_cast<LONG>(list->GetItemData(1)));
  // The editor goes while the row object on the stack still exists, because it releases its
  // reference to the row when it is destroyed.
  e.reset();
}

}  // namespace
