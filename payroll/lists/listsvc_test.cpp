/*
 * These tests drive the two template list services against a scratch database and scripted
 * windows: command names, toolbar, marker interface, opening rights, module operations, flag
 * filtering, saved filter state, duplication, context menus and row preview. Most of them build a
 * service through the fixture's Make, read its list view through List, and check what the grid,
 * the host window or the tables then hold. Many run the same body twice, once per service, and
 * must drop the service and view between passes because the fixture keeps both in shared members.
 * Rights are stored before the host instance is opened again, and the service is made after that.
 */
#include "payroll/lists/listsvc.h"

#include <gtest/gtest.h>

#include "payroll/lists/lists_testing.h"
#include "payroll/lists/szablonzp.h"
#include "platform/com/api.h"
#include "platform/ui/testing.h"

namespace payroll::lists {
namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;
using ::ui::testing::ScriptedUser;

// The fixture holds one service at a time. The erp and view members own references, while service
// is a plain pointer into the same object and must not be used once both have been released.
class TemplateLists : public testing::ListFixture {
 protected:
  // The two module rows carry the ids that Make hands to SetModuleId: 1 for the payroll-list
  // templates, 2 for the pay sets. Both start with a NULL template id, which the module operations
  // test replaces.
  void SetUp() override {
    ListFixture::SetUp();
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) "
         L"VALUES (1, NULL, N'Szablony list płac', N'Pavento.SzablonyLP.1'), "
         L"(2, NULL, N'Zestawy płacowe', N'Pavento.ZestawyPlacowe.1')");
  }
  // The window is closed while the database and host instance of the base fixture still exist, so
  // the base TearDown has to come last. A test that has already reset view skips the close.
  void TearDown() override {
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    ListFixture::TearDown();
  }
  // The service made as the host makes it; with open, its window too.
  HRESULT Make(bool paySets, bool open = true) {
    // Both factories are asked for IErpService, so the rest of the method is the same for either
    // service. The module id is set before Init, and the window is created last.
    const HRESULT made = paySets ? ZestawyPlacoweSvcFactory::create(nullptr, IID_IErpService, erp.put_void())
                                 : SzablonyLPSvcFactory::create(nullptr, IID_IErpService, erp.put_void());
    // EXPECT is used because the ASSERT macros return without a value and so can't stand in a
    // function that returns an HRESULT. The result to test is that of CreateView, or S_OK when no
    // window is wanted.
    EXPECT_EQ(made, S_OK);
    service = dynamic_cast<CComPtxService*>(erp.get());
    EXPECT_EQ(erp->SetModuleId(paySets ? 2 : 1), S_OK);
    EXPECT_EQ(erp.query<IPtxService>()->Init(provider(), Variant()), S_OK);
    view = erp.query<IPtxServiceView>();
    if (!open) return S_OK;
    return view->CreateView(static_cast<IPtxWnd*>(&instance->window()), provider());
  }
  CSzablonyListView* List() const { return dynamic_cast<CSzablonyListView*>(service->GetView()); }
  int Rows() const { return List()->GetGrid()->GetDataRowCount(); }
  // Makes the row with this object id current, since the row commands work on the current row. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  void Pick(LONG id) {
    CBaseGrid* grid = List()->GetGrid();
    const int row = grid->FindRow(Variant(int32_t{id}));
    ASSERT_GE(row, 0) << "no row " << id;
    grid->SetCurrentRow(row);
  }
  LONG count(const std::wstring& table) { return scalar(L"SELECT COUNT(*) FROM " + table).to_long(); }
  // Saves a pay-set template through its real object, not by an INSERT, and returns the id it was
  // given. The second argument of UstawNazwe is left empty.
  LONG stored_pay_set(const wchar_t* name) {
    auto t = ComPtr<CCoSzablonZP>(new CPtxComObject<CCoSzablonZP>());
    EXPECT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
    EXPECT_EQ(t->UstawNazwe(Bstr(name).get(), Bstr(L"").get()), S_OK);
    EXPECT_EQ(t->GetItem()->Save(), S_OK) << t->Errors().Text();
    return t->GetObjectIdLong();
  }
  // The counter is static, so flw_Id stays unique over all flags set in the process. The group and
  // the object type are both passed because row ids alone can coincide between the two lists.
  void flag(LONG row, LONG group, LONG flagId, LONG objectType) {
    static LONG next = 0;
    exec(L"INSERT INTO fl_Wartosc (flw_Id, flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, "
         L"flw_IdUzytkownika, flw_CzasOstatniejZmiany) VALUES (?, ?, ?, ?, ?, 1, GETDATE())",
         {Variant(int32_t{++next}), Variant(int32_t{group}), Variant(int32_t{objectType}), Variant(int32_t{row}),
          Variant(int32_t{flagId})});
  }

  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  CComPtxService* service = nullptr;
};

// No window is opened, so names, numbers and buttons must resolve from the service alone.
TEST_F(TemplateLists, CommandsResolveByNameInAnyCaseOrByNumber) {
  struct Case {
    bool paySets;
    const wchar_t* text;
    UINT expected;  // 0: unresolved
  };
  // The text "#13376" is a command number in decimal: 13376 is 0x3440, the same command as the
  // third toolbar button. The add command has a different name in each list, so the templates'
  // name must fail on the pay sets, and "Drukuj obiekt" resolves only where the list prints.
  const Case cases[] = {
      {false, L"dodaj definicję lp", 0x3400}, {false, L"DODAJ DEFINICJĘ LP", 0x3400},
      {false, L"#13376", 13376},              {false, L"Drukuj obiekt", 0},
      {false, L"Powiel OBIEKT", 0x3450},      {false, L"usuń flagę", 20161},
      {true, L"Drukuj obiekt", 0x3430},       {true, L"DODAJ ZESTAW PŁACOWY", 0x3400},
      {true, L"dodaj definicję LP", 0},       {true, L"ustaw FLAGĘ", 20160},
  };
  for (bool paySets : {false, true}) {
    Make(paySets, false);
    for (const Case& c : cases) {
      if (c.paySets != paySets) continue;
      SCOPED_TRACE(::ui::Utf8(c.text));
      UINT id = 0;
      EXPECT_EQ(service->ResolveCommand(1, c.text, &id), c.expected != 0);
      if (c.expected) EXPECT_EQ(id, c.expected);
    }
    // The extra name of the pay-set list is its print command.
    EXPECT_EQ(service->GetNamedCommands().size(), paySets ? 8u : 7u);
    // Three toolbar buttons, pictures 9 to 11, none with a drop-down.
    const auto buttons = service->GetToolbarButtons();
    ASSERT_EQ(buttons.size(), 3u);
    const UINT commands[] = {0x3400, 0x3410, 0x3440};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(buttons[i].nCmdId, commands[i]);
      EXPECT_EQ(buttons[i].nImage, LONG(9 + i));
      EXPECT_EQ(buttons[i].nFlags, 0);
    }
    erp.reset();
    view.reset();
  }
}

// Runs both services, because the refusal by the templates list matters as much as the answer of
// the pay sets.
TEST_F(TemplateLists, OnlyThePaySetListAnswersItsMarker) {
  for (bool paySets : {false, true}) {
    Make(paySets, false);
    ComPtr<IUnknown> marker;
    EXPECT_EQ(erp->QueryInterface(iid_of<IZestawyPlacoweSvc>(), marker.put_void()), paySets ? S_OK : E_NOINTERFACE);
    if (paySets) {
      // The marker is the service itself.
      ComPtr<IUnknown> a, b;
      // COM identity is compared through IUnknown: other interface pointers of one object may
      // differ in value, but this one must be the same each time.
      ASSERT_EQ(marker->QueryInterface(IID_IUnknown, a.put_void()), S_OK);
      ASSERT_EQ(erp->QueryInterface(IID_IUnknown, b.put_void()), S_OK);
      EXPECT_EQ(a.get(), b.get());
      EXPECT_TRUE(marker.query<IPtxService>());
    }
    erp.reset();
    view.reset();
  }
}

// Each window has its own opening operation, and refusing it must stop CreateView before a view
// object exists.
TEST_F(TemplateLists, OpeningWithoutTheHostOperationMakesNoWindow) {
  for (bool paySets : {false, true}) {
    SCOPED_TRACE(paySets ? "pay sets" : "templates");
    // Clearing the rights leaves the second pass with the refusal of its own operation only, not
    // that of the first pass.
    exec(L"DELETE FROM host_Uprawnienie");
    refuse(0, paySets ? tlist::kOpenPaySets : tlist::kOpenTemplates);
    instance = host::HostInstance::Open(db.path(), 1);
    EXPECT_LT(Make(paySets), 0);
    EXPECT_EQ(service->GetView(), nullptr);
    erp.reset();
    view.reset();
  }
}

// Four operations cover the rule. 999 has no row and is unknown; 301 is of kind 11 but assigned to
// template 8 while the modules have 7, so it is refused. 300 is of kind 2 and runs without an
// assignment, and 302 is of kind 1 and assigned to 7, so it runs too.
TEST_F(TemplateLists, ModuleOperationsAreCheckedForKindsOneAndElevenOnlyThenRunByTheHost) {
  exec(L"UPDATE ui_Modul SET uim_IdWzorca = 7 WHERE uim_Id IN (1, 2)");
  exec(L"INSERT INTO ui_Operacja (uio_Id, uio_StrId, uio_Typ) VALUES (300, N'Raport.LP', 2), "
       L"(301, N'Obca', 11), (302, N'#13376', 1)");
  exec(L"INSERT INTO ui_OperacjaModul (uiom_IdOperacji, uiom_IdWzorcaModulu) VALUES (301, 8), (302, 7)");
  for (bool paySets : {false, true}) {
    SCOPED_TRACE(paySets ? "pay sets" : "templates");
    ASSERT_EQ(Make(paySets), S_OK);
    ComPtr<IUnknown> automation;
    ASSERT_EQ(erp.query<IPtxService>()->GetAutomationObject(automation.put()), S_OK);
    auto modul = automation.query<QVA::_Modul>();
    ASSERT_TRUE(modul);
    // The host window is shared by both passes, so its record already holds earlier runs. Counting
    // from here shows that just two of the four calls reached the runner.
    const size_t before = instance->window().operations_run().size();
    struct Case {
      LONG operation;
      HRESULT hr;
    };
    const Case cases[] = {{999, PAVENTO_HR(0x80041530)}, {301, PAVENTO_HR(0x80041531)}, {300, S_OK}, {302, S_OK}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.operation);
      EXPECT_EQ(modul->RunModuleOperation(c.operation), c.hr);
    }
    const auto& runs = instance->window().operations_run();
    ASSERT_EQ(runs.size(), before + 2);
    EXPECT_EQ(runs[before].kind, 2);
    EXPECT_EQ(runs[before].id, 300);
    EXPECT_EQ(runs[before].key, L"Raport.LP");
    EXPECT_EQ(runs[before].reserved, 0);
    EXPECT_EQ(runs[before + 1].kind, 1);
    // The host's own failure comes back unchanged.
    instance->window().set_operation_result(E_ACCESSDENIED);
    EXPECT_EQ(modul->RunModuleOperation(300), E_ACCESSDENIED);
    // Put back so that the second pass doesn't inherit the failure for operations 300 and 302.
    instance->window().set_operation_result(S_OK);
    // The grids by their 1-based index: only the first exists.
    for (LONG index : {0, 2}) {
      ComPtr<IDispatch> grid;
      EXPECT_EQ(modul->GridObject(Variant(int32_t{index}), grid.put()), E_INVALIDARG) << index;
    }
    ComPtr<IDispatch> grid;
    ASSERT_EQ(modul->GridObject(Variant(int32_t{1}), grid.put()), S_OK);
    EXPECT_TRUE(grid);
    view->CloseView();
    view.reset();
    erp.reset();
  }
}

// One template has no flag of group 42 and two have one each, so each choice of the filter gives a
// different set of rows.
TEST_F(TemplateLists, TheFlagChoiceFiltersOnTheListsOwnGroup) {
  const LONG none = stored_template(L"Bez flagi"), red = stored_template(L"Czerwona"),
             blue = stored_template(L"Niebieska");
  exec(L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (1, 42, 1, N'Czerwona'), "
       L"(2, 42, 2, N'Niebieska'), (3, 41, 1, N'Zestawowa')");
  flag(red, 42, 1, tlist::kTemplateObjectType);
  flag(blue, 42, 2, tlist::kTemplateObjectType);
  // A pay-set flag on a pay set with the same id as a template counts for neither.
  flag(none, 41, 3, tlist::kPaySetObjectType);
  ASSERT_EQ(Make(false), S_OK);
  struct Case {
    LONG choice;
    std::vector<LONG> rows;
  };
  // The value 0x80000000 selects rows without a flag. It must still find the first template, whose
  // only flag row belongs to group 41 and the pay-set object type.
  const Case cases[] = {{PTX_FLAG_ALL, {none, red, blue}}, {static_cast<LONG>(0x80000000u), {none}}, {2, {blue}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    List()->Filter()->Flag().SetValue(c.choice);
    List()->Filter()->LoadData();
    ASSERT_EQ(List()->RefreshView(), S_OK);
    // The equal count together with each expected id being found proves the exact set, with no
    // other row listed.
    EXPECT_EQ(Rows(), static_cast<int>(c.rows.size()));
    for (LONG id : c.rows) EXPECT_NE(List()->GetGrid()->FindRow(Variant(int32_t{id})), -1) << id;
  }
}

// Each list keeps its filter under its own view-configuration name (not the
// grid configuration's) and comes back with it; both in view mode 3.
TEST_F(TemplateLists, TheFilterIsKeptUnderTheViewConfigurationName) {
  exec(L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (2, 42, 1, N'Czerwona'), "
       L"(4, 41, 1, N'Zestawowa')");
  for (const bool paySets : {false, true}) {
    SCOPED_TRACE(paySets);
    const wchar_t* name = paySets ? L"Pavento.SzablonZestawyPlacowe" : L"Pavento.SzablonyLP";
    // Flag 2 belongs to group 42 and flag 4 to group 41. As the values differ, a list that read
    // the other's saved state would show the wrong one.
    const LONG flag = paySets ? 4 : 2;
    ASSERT_EQ(Make(paySets), S_OK);
    EXPECT_EQ(List()->GetConfigName(), name);
    EXPECT_EQ(List()->GetViewMode(), 3);
    List()->Filter()->Flag().SetValue(flag);
    List()->Filter()->LoadData();
    // The state has to be in the table once the view is closed, which is why the count comes after
    // this call. The service is then made anew, so the value read back can only come from storage.
    view->CloseView();
    EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM vwcg_Konfiguracja WHERE vwcg_Section = N'" + std::wstring(name) + L"'")
                  .to_long(),
              1);
    view.reset();
    erp.reset();
    ASSERT_EQ(Make(paySets), S_OK);
    EXPECT_EQ(List()->Filter()->Flag().GetValue(), flag);
    view->CloseView();
    view.reset();
    erp.reset();
  }
}

// The stream is written the same way for both versions, and only the number given to
// LoadFilterState differs. Version 1 leaves the choice at all rows and gives an empty condition;
// version 2 restores 7 and gives "flw_IdFlagi = 7".
TEST_F(TemplateLists, TheFlagChoiceIsRestoredOnlyFromStateVersionTwo) {
  for (LONG version : {1, 2}) {
    SCOPED_TRACE(version);
    CSzablonyFilterWnd saved(nullptr), restored(nullptr);
    saved.Flag().SetValue(7);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    saved.SaveFilterState(stream.get());
    // Writing leaves the stream position at the end, so without this the load would find nothing
    // to read.
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    restored.LoadFilterState(stream.get(), version);
    EXPECT_EQ(restored.Flag().GetValue(), version >= 2 ? 7 : PTX_FLAG_ALL);
    EXPECT_EQ(restored.BuildFilterSql(), version >= 2 ? L"flw_IdFlagi = 7" : L"");
  }
}

TEST_F(TemplateLists, DuplicatingATemplateNeedsHostOperation39) {
  const LONG id = stored_template(L"Miesięczna");
  // Asked as the host's function 39, as printing rights are.
  refuse(1, tlist::kDuplicateRight);
  instance = host::HostInstance::Open(db.path(), 1);
  ASSERT_EQ(Make(false), S_OK);
  Pick(id);
  ScriptedUser user;
  // Answers the message that the refusal puts up.
  user.Answer(IDOK);
  EXPECT_LT(List()->OnDuplicateObject(0), 0);
  // The one row is the original template.
  EXPECT_EQ(count(L"plb_SzablonLP"), 1);
}

// A right click on either list's grid opens its context menu (2055, 2054):
// on a row its commands, without one only "Dodaj" (and the pay sets' print
// needs a row too); the chosen command runs on the clicked row.
TEST_F(TemplateLists, ARightClickOnTheGridOpensTheContextMenuOfTheList) {
  const LONG id = stored_template(L"Miesięczna");
  stored_pay_set(L"Etat");
  // Duplication is refused so that choosing it from the menu has a visible result, a message,
  // without adding a template.
  refuse(1, tlist::kDuplicateRight);
  instance = host::HostInstance::Open(db.path(), 1);
  const LONG before = count(L"plb_SzablonLP");
  const std::vector<UINT> rowCommands = {ID_PTX_OBJECT_DUPLICATE, ID_PTX_OBJECT_EDIT, ID_PTX_OBJECT_DELETE,
                                         ID_PTX_OBJECT_SHOW, tlist::kFlagSet, tlist::kFlagRemove};
  for (bool paySets : {false, true}) {
    SCOPED_TRACE(paySets);
    ASSERT_EQ(Make(paySets), S_OK);
    CBaseGrid* grid = List()->GetGrid();
    ASSERT_EQ(Rows(), 1);
    grid->SetCurrentRow(-1);
    ::ui::testing::MenuWatchingUser user;
    // The answers are queued in the order the menus open. The first menu, opened off any row, is
    // dismissed with 0; the second is dismissed for the pay sets, while for the templates it picks
    // the duplicate command and then confirms the refusal message.
    user.ChooseMenuItem(0);
    if (paySets) user.ChooseMenuItem(0);
    else user.ChooseMenuItem(ID_PTX_OBJECT_DUPLICATE).Answer(IDOK);
    EXPECT_EQ(grid->UserRightClick(-1), L"");
    EXPECT_EQ(grid->UserRightClick(paySets ? 0 : grid->FindRow(Variant(int32_t{id}))), L"");
    ASSERT_EQ(user.shown.size(), 2u);
    std::vector<UINT> needRow = rowCommands;
    if (paySets) needRow.push_back(ID_PTX_OBJECT_PRINT);
    else EXPECT_EQ(user.shown[0].count(ID_PTX_OBJECT_PRINT), 0u);
    for (UINT c : needRow) {
      // The map gives the enabled state by command id. Using at() also makes the test fail when
      // the command is absent from the menu altogether.
      EXPECT_FALSE(user.shown[0].at(c)) << c;
      EXPECT_TRUE(user.shown[1].at(c)) << c;
    }
    EXPECT_TRUE(user.shown[0].at(ID_PTX_OBJECT_NEW));
    view->CloseView();
    view.reset();
  }
  // The refused duplicate made nothing.
  EXPECT_EQ(count(L"plb_SzablonLP"), before);
}

// The callback is called with no grid and no document, so its answer may depend only on the type
// of the variant passed in. A string is replaced by an integer 22, while a boolean can't hold 22
// and becomes VARIANT_TRUE.
TEST(TemplateListPreview, AnswersKind22KeepingIntegerAndErrorTypesAndTrueForABoolean) {
  CSzablonyLPSvcView::XCB preview;
  struct Case {
    VARTYPE given, expected;
  };
  for (const Case& c : {Case{VT_I4, VT_I4}, Case{VT_ERROR, VT_ERROR}, Case{VT_BOOL, VT_BOOL}, Case{VT_BSTR, VT_I4}}) {
    SCOPED_TRACE(c.given);
    Variant kind;
    // The scalar types own nothing, so setting the tag is enough. The string case gets a real
    // string, which the answer must replace.
    if (c.given == VT_BSTR) kind = Variant(L"x");
    else kind.vt = c.given;
    EXPECT_TRUE(preview.GetPreview(nullptr, nullptr, &kind));
    EXPECT_EQ(kind.vt, c.expected);
    if (c.expected == VT_I4) EXPECT_EQ(kind.lVal, 22);
    if (c.expected == VT_ERROR) EXPECT_EQ(kind.scode, 22);
    if (c.expected == VT_BOOL) EXPECT_EQ(kind.boolVal, VARIANT_TRUE);
  }
}

// The pay set is stored first so that the second window has exactly one row to show.
TEST_F(TemplateLists, OnlyTheTemplatesWindowHasARowPreview) {
  stored_pay_set(L"Etat");
  ASSERT_EQ(Make(false), S_OK);
  EXPECT_NE(List()->GetHtmlPreviewCallback(), nullptr);
  EXPECT_EQ(List()->GetCaptionText(), L"Szablony list płac");
  view->CloseView();
  view.reset();
  erp.reset();
  ASSERT_EQ(Make(true), S_OK);
  EXPECT_EQ(List()->GetHtmlPreviewCallback(), nullptr);
  EXPECT_EQ(List()->GetCaptionText(), L"Szablony zestawów płacowych");
  EXPECT_EQ(Rows(), 1);
}

}  // namespace
}  // namespace payroll::lists
