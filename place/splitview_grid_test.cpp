// The split grid window over the list-service fixtures: row operations on
// list 1, the row-change hook, notifications, the pre-translate order, the
// filter refresh; and the property-grid panel's pages.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/service/svc_testing.h"
#include "place/splitview.h"
#include "platform/ui/testing.h"

namespace {

using namespace svctest;
using Names_ = std::vector<std::wstring>;
using ui::testing::ScriptedUser;

// A grid that records the keys offered to it and takes the one it is told to.
class KeyGrid : public CListGridEx {
 public:
  // The log is held by reference and shared with the other recorders, so that one list shows the
  // order in which they were asked.
  KeyGrid(std::wstring name, std::vector<std::wstring>& log) : name_(std::move(name)), log_(log) {}
  // Zero matches none of the keys the tests send, so such a grid refuses them.
  UINT take = 0;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_KEYDOWN) return FALSE;
    // Logged before the answer, so a grid that refuses the key shows up too.
    log_.push_back(name_);
    return msg->wParam == take;
  }

 private:
  std::wstring name_;
  std::vector<std::wstring>& log_;
};

// The window the split window lives in; it records the keys that reach it.
class KeyHost : public ui::CDialog {
 public:
  // Records into the same log as the grids. It refuses the key, so that the message still goes on
  // to be dispatched.
  explicit KeyHost(std::vector<std::wstring>& log) : CDialog(ui::DialogTemplate{L"Okno", {}, {}}), log_(log) {}
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN) log_.push_back(L"host");
    return FALSE;
  }

 private:
  std::vector<std::wstring>& log_;
};

// Both lists over tst_Pozycja; the row operations on the fixture's item.
class ItemLists final : public vedor::CPtxSplitGridView {
 public:
  ItemLists(IUnknown* host, int startRow) : CPtxSplitGridView(nullptr, nullptr, host), startRow_(startRow) {
    // Both lists get the same configuration and differ just by their conditions. A failure throws
    // out of the constructor and ends the test.
    for (CBaseCnt* list : {static_cast<CBaseCnt*>(&GetList1()), static_cast<CBaseCnt*>(&GetList2())})
      com::throw_if_failed(list->SetConfig(&kList, kCols, 3, kTables, 1, nullptr, nullptr));
    // The class the row operations create, open and delete objects of.
    SetObjectClass(0, CLSID_TestItem);
  }
  std::wstring GetCaptionText() const override { return L"Pozycje"; }
  std::unique_ptr<CPtxTitleWnd> CreateTitlePane() override { return std::make_unique<TestTitle>(this); }
  std::unique_ptr<CPtxFilterDlg> CreateFilterPane() override {
    auto f = std::make_unique<TestFilter>(this);
    // The window owns the panel; this plain pointer lets a test change the panel's text and is
    // valid as long as the panel is.
    filter = f.get();
    return f;
  }
  // A derived window that puts list 1 on a row of its choice while its pane is made.
  ui::CWnd* CreatePane1() override {
    // Must come before the base call, which reads the panel's text for list 1's first subtitle.
    if (filter) filter->SetWindowText(L"Wszystkie pozycje");
    ui::CWnd* pane = CPtxSplitGridView::CreatePane1();
    // The rows have to be read before one can be made current. With -1 list 1 starts without a
    // current row. CreateView reads the list again afterwards, and the row is expected to stay
    // current.
    if (pane && startRow_ >= 0 && SUCCEEDED(GetList1().Refresh())) GetList1().GetGrid()->SetCurrentRow(startRow_);
    return pane;
  }
  // Records the calls in order, so that a test can check both their content and their number.
  void OnListRowChanged(UINT listId, LONG id) override { told.emplace_back(listId, id); }

  std::vector<std::pair<UINT, LONG>> told;
  TestFilter* filter = nullptr;

 private:
  int startRow_;
};

class SplitGridOps : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    host_.Create();
  }
  void TearDown() override {
    // The window goes before its object, and both go before the fixture's own clean-up.
    if (view && view->IsWindow()) view->DestroyWindow();
    view.reset();
    ServiceFixture::TearDown();
  }
  // Makes the window; list 2 shows the rows of `second`.
  void Open(int startRow, const wchar_t* second = L"tp_Id = 1") {
    view = std::make_unique<ItemLists>(Host(), startRow);
    // The grids must be attached before CreateView, because the lists are set up there.
    if (keyGrids_) {
      view->GetList1().AttachGrid(&keyGrid1_);
      view->GetList2().AttachGrid(&keyGrid2_);
    }
    // Set before CreateView, whose first read already uses the conditions.
    view->SetFilterConditions(L"", second);
    ASSERT_TRUE(view->CreateView(&host_));
  }
  CBaseGrid& Grid1() { return *view->GetList1().GetGrid(); }
  CBaseGrid& Grid2() { return *view->GetList2().GetGrid(); }
  // Finds a row by its name, so the tests do not depend on row positions. A missing name fails the
  // test but returns from this helper alone.
  void Pick(const wchar_t* name) {
    for (int r = 0; r < Grid1().GetDataRowCount(); ++r) {
      com::Variant v;
      Grid1().GetValueFromRow(r, L"tp_Nazwa", &v);
      if (v.to_wstring() == name) {
        Grid1().SetCurrentRow(r);
        return;
      }
    }
    FAIL() << "no row " << ui::Utf8(name);
  }
  std::optional<bool> Enabled(UINT command) {
    ui::CCmdUI state(command);
    view->UpdateCmdUI(state);
    return state.enabled();
  }

  // Declared before the host and the grids, which are constructed with references to it.
  std::vector<std::wstring> keys;
  KeyHost host_{keys};
  bool keyGrids_ = false;
  // Kept here, as attached grids are: they outlive the window's lists.
  KeyGrid keyGrid1_{L"list1", keys}, keyGrid2_{L"list2", keys};
  // Declared last and so destructed first, while the host and the attached grids still exist.
  std::unique_ptr<ItemLists> view;
};

TEST_F(SplitGridOps, RowOperationsTakeList1sCurrentRow) {
  // Starts without a current row in list 1; list 2 shows row 1 by the default condition.
  Open(-1);
  ASSERT_EQ(GridNames(Grid1()), (Names_{L"Pierwsza", L"Druga"}));
  // No current row in list 1: only new is there, even with a current row in list 2.
  Grid2().SetCurrentRow(0);
  EXPECT_EQ(Enabled(ID_PTX_OBJECT_NEW), std::optional<bool>(true));
  EXPECT_EQ(Enabled(ID_PTX_OBJECT_EDIT), std::optional<bool>(false));
  EXPECT_EQ(Enabled(ID_PTX_OBJECT_PRINT), std::optional<bool>(false));
  {
    ScriptedUser user;  // no window may open
    // The command is taken, yet nothing opens: without a current row there is nothing to edit.
    EXPECT_TRUE(view->SendCommand(ID_PTX_OBJECT_EDIT));
    EXPECT_EQ(view->OnEditObject(0), S_FALSE);
  }

  Pick(L"Druga");
  EXPECT_EQ(Enabled(ID_PTX_OBJECT_EDIT), std::optional<bool>(true));
  {
    ScriptedUser user;
    // The check runs in the open dialog before the new name is typed, so it proves which row was
    // loaded.
    user.Do(L"edit shows list 1's row", [](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_NAME), L"Druga"); })
        .Type(IDC_NAME, L"Druga poprawiona")
        .Press(IDOK);
    view->SendCommand(ID_PTX_OBJECT_EDIT);
  }
  // First the stored rows, then the grid: the edit must reach the database and be read back into
  // list 1.
  EXPECT_EQ(Names(*conn), (Names_{L"Pierwsza", L"Druga poprawiona"}));
  EXPECT_EQ(GridNames(Grid1()), (Names_{L"Pierwsza", L"Druga poprawiona"}));
  {
    ScriptedUser user;
    user.Do(L"show", [](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_NAME), L"Druga poprawiona"); }).Cancel();
    view->SendCommand(ID_PTX_OBJECT_SHOW);
  }
  view->SendCommand(ID_PTX_OBJECT_PRINT);
  // The print log names the row as it was saved, not as it was first read.
  EXPECT_EQ(PrintLog(), (Names_{L"Druga poprawiona"}));
  {
    ScriptedUser user;
    user.Do(L"the copy", [](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_NAME), L"Druga poprawiona"); })
        .Type(IDC_NAME, L"Kopia")
        .Press(IDOK);
    view->SendCommand(ID_PTX_OBJECT_DUPLICATE);
  }
  EXPECT_EQ(Names(*conn), (Names_{L"Pierwsza", L"Druga poprawiona", L"Kopia"}));
  // Rows 1 and 2 were there, so the copy is stored as 3. The deletion below relies on it being
  // current.
  EXPECT_EQ(view->GetCurrentId().to_long(), 3) << "the copy is list 1's current row";
  {
    ScriptedUser user;
    // The question names the copy, which shows that the current row is the one to be deleted.
    user.Answer(IDYES, L"Czy na pewno usunąć Kopia?");
    view->SendCommand(ID_PTX_OBJECT_DELETE);
  }
  EXPECT_EQ(Names(*conn), (Names_{L"Pierwsza", L"Druga poprawiona"}));
  EXPECT_EQ(GridNames(Grid1()), (Names_{L"Pierwsza", L"Druga poprawiona"}));
  {
    ScriptedUser user;
    user.Do(L"new starts empty", [](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_NAME), L""); })
        .Type(IDC_NAME, L"Nowa")
        .Press(IDOK);
    view->SendCommand(ID_PTX_OBJECT_NEW);
  }
  EXPECT_EQ(GridNames(Grid1()), (Names_{L"Pierwsza", L"Druga poprawiona", L"Nowa"}));
  // List 2 still shows the old name of row 1, which none of the operations above changed.
  EXPECT_EQ(GridNames(Grid2()), (Names_{L"Pierwsza"})) << "list 2 is not touched";
}

TEST_F(SplitGridOps, TheDerivedWindowIsToldOfList1sRowAfterCreationAndOfRowChanges) {
  struct Case {
    int startRow;
    std::vector<std::pair<UINT, LONG>> told;
  };
  // No start row tells nothing; rows 0 and 1 tell ids 1 and 2. 0xE900 is the control id of list
  // 1's grid.
  for (const Case& c : {Case{-1, {}}, Case{0, {{0xE900, 1}}}, Case{1, {{0xE900, 2}}}}) {
    SCOPED_TRACE(c.startRow);
    Open(c.startRow);
    EXPECT_EQ(view->told, c.told);
    // The host is shared by the cases, so the window is taken down before the next one opens.
    view->DestroyWindow();
  }
  Open(-1);
  // No row 7 exists: the message's two numbers are passed on as they are, without asking the grid.
  view->SendMessage(vedor::WM_PTX_ROWCHANGED, 0xE901, 7);
  EXPECT_EQ(view->told, (std::vector<std::pair<UINT, LONG>>{{0xE901, 7}}));
  // A row picked by the user in either list.
  Grid1().UserPickRow(1);
  Grid2().UserPickRow(0);
  EXPECT_EQ(view->told, (std::vector<std::pair<UINT, LONG>>{{0xE901, 7}, {0xE900, 2}, {0xE901, 1}}));
  // Two is list 1's count; list 2 shows a single row, and picking in it leaves the information
  // alone.
  EXPECT_EQ(view->GetTitlePane()->GetInfoText(), L"Liczba pozycji: 2");
}

TEST_F(SplitGridOps, NotificationsGoToTheBaseViewThenToTheHelper) {
  Open(-1, L"tp_Id = 1");
  ASSERT_EQ(GridNames(Grid1()), (Names_{L"Pierwsza", L"Druga"}));
  const CLSID item = CLSID_TestItem;

  // Row 2 is still stored: the base view's reading shows it, the helper then
  // takes it off list 1 and the row information follows.
  EXPECT_EQ(view->OnObjectNotify(item, PTX_CHANGE_DELETED, com::Variant(int32_t{2}), false), S_OK);
  EXPECT_EQ(GridNames(Grid1()), (Names_{L"Pierwsza"}));
  EXPECT_EQ(view->GetTitlePane()->GetInfoText(), L"Liczba pozycji: 1");

  // A changed row: the base view reads both lists again.
  conn->Execute(L"UPDATE tst_Pozycja SET tp_Nazwa = 'Pierwsza inna' WHERE tp_Id = 1");
  EXPECT_EQ(view->OnObjectNotify(item, PTX_CHANGE_CHANGED, com::Variant(int32_t{1}), false), S_OK);
  // Row 2 is back because it was taken off the grid but not out of the table.
  EXPECT_EQ(GridNames(Grid1()), (Names_{L"Pierwsza inna", L"Druga"}));
  EXPECT_EQ(GridNames(Grid2()), (Names_{L"Pierwsza inna"}));
  EXPECT_EQ(view->GetTitlePane()->GetInfoText(), L"Liczba pozycji: 2");

  // An added row hidden by list 1's condition: the helper's answer.
  view->SetFilterConditions(L"tp_Id < 3", L"tp_Id = 1");
  conn->Execute(L"INSERT INTO tst_Pozycja VALUES (5, 'Piąta', NULL)");
  EXPECT_EQ(view->OnObjectNotify(item, PTX_CHANGE_ADDED, com::Variant(int32_t{5}), false), S_FALSE);
  EXPECT_EQ(GridNames(Grid1()), (Names_{L"Pierwsza inna", L"Druga"}));

  // Another class: the base view still reads the lists.
  view->SetFilterConditions(L"", L"tp_Id = 5");
  // The new conditions show whether a read took place: list 2 can show row 5 only after one.
  EXPECT_EQ(view->OnObjectNotify(CLSID_OtherItem, PTX_CHANGE_REFRESH, com::Variant(), false), S_OK);
  EXPECT_EQ(GridNames(Grid1()), (Names_{L"Pierwsza inna", L"Druga", L"Piąta"}));
  EXPECT_EQ(GridNames(Grid2()), (Names_{L"Piąta"}));
  EXPECT_EQ(view->GetTitlePane()->GetInfoText(), L"Liczba pozycji: 3");
}

TEST_F(SplitGridOps, AKeyIsOfferedToList1ThenList2ThenTheWindow) {
  std::vector<std::wstring>& log = keys;
  KeyGrid& g1 = keyGrid1_;
  KeyGrid& g2 = keyGrid2_;
  // Has to be set before Open, which attaches the recording grids.
  keyGrids_ = true;
  Open(-1);
  ASSERT_EQ(view->GetList1().GetGrid(), &g1);
  int dispatched = 0;
  // Counts the keys that come through to the window itself, which must happen exactly when nobody
  // took them.
  view->MapMessage(WM_KEYDOWN, [&](WPARAM, LPARAM) -> LRESULT { return ++dispatched; });

  struct Case {
    UINT take1, take2;
    std::vector<std::wstring> offered;
    bool taken;
  };
  // With both grids willing, list 1 wins and list 2 is not asked. With neither, the key passes
  // both grids and reaches the host.
  const Case cases[] = {
      {VK_INSERT, 0, {L"list1"}, true},
      {0, VK_INSERT, {L"list1", L"list2"}, true},
      {VK_INSERT, VK_INSERT, {L"list1"}, true},
      {0, 0, {L"list1", L"list2", L"host"}, false},  // the window lets it go on to its parent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.take1 << " " << c.take2);
    log.clear();
    dispatched = 0;
    g1.take = c.take1;
    g2.take = c.take2;
    // Aimed at the window itself, so neither grid lies on the way and both can be offered the key.
    MSG m{view->GetSafeHwnd(), WM_KEYDOWN, VK_INSERT, 0};
    bool translated = false;
    ui::DispatchInput(m, &translated);
    EXPECT_EQ(log, c.offered);
    EXPECT_EQ(translated, c.taken);
    EXPECT_EQ(dispatched, c.taken ? 0 : 1);
  }
  // A key in list 2's grid: the grid has had it first, the window offers it
  // to list 1 and does not offer it to list 2 again.
  log.clear();
  g1.take = g2.take = 0;
  // Here the way up starts at list 2's grid, so OfferedOnTheWay holds for it and not for list 1's
  // grid.
  MSG m{g2.GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0};
  ui::DispatchInput(m);
  EXPECT_EQ(log, (std::vector<std::wstring>{L"list2", L"list1", L"host"}));
}

TEST_F(SplitGridOps, Message8032IsIgnored) {
  Open(-1);
  int mapped = 0;
  view->MapMessage(vedor::WM_PTX_LIST_8032, [&](WPARAM, LPARAM) -> LRESULT { return ++mapped; });
  EXPECT_EQ(view->SendMessage(vedor::WM_PTX_LIST_8032, 0xE900, 1), 0);
  // The window answers the message itself, so a handler mapped for it does not run.
  EXPECT_EQ(mapped, 0);
  EXPECT_TRUE(view->told.empty());
}

TEST_F(SplitGridOps, RefreshDropsTheChosenRowsAndGivesList1TheFilterTextAgain) {
  // An empty condition gives list 2 both rows, so that two can be chosen in it below.
  Open(-1, L"");
  EXPECT_EQ(view->GetList1().GetSubTitle(), L"Wszystkie pozycje") << "made with the filter's text";
  EXPECT_EQ(view->GetList1().GetTitle(), L"Pozycje");
  EXPECT_EQ(view->GetList2().GetTitle(), L"Pozycje");
  view->SendCommand(vedor::ID_EDIT_SELECT_ALL);
  Grid2().SelectRow(0);
  Grid2().SelectRow(1);
  // The counts are list 1's: two rows, both chosen by select-all.
  ASSERT_EQ(view->GetTitlePane()->GetInfoText(), L"Liczba pozycji: 2, zaznaczonych: 2");

  // Without reading: conditions, choices and subtitle, the rows stay.
  view->filter->SetWindowText(L"Tylko pierwsza");
  view->SetFilterConditions(L"tp_Id = 1", L"tp_Id = 2");
  // The conditions change but nothing is read, so list 1 keeps showing row 2 although its
  // condition is now tp_Id = 1.
  view->SetFilter();
  EXPECT_TRUE(Grid1().GetSelectedRows().empty());
  EXPECT_TRUE(Grid2().GetSelectedRows().empty());
  EXPECT_EQ(view->GetList1().GetSubTitle(), L"Tylko pierwsza");
  EXPECT_EQ(view->GetList1().GetUserWhere(), L"tp_Id = 1");
  EXPECT_EQ(view->GetList2().GetUserWhere(), L"tp_Id = 2");
  EXPECT_EQ(GridNames(Grid1()), (Names_{L"Pierwsza", L"Druga"}));
  EXPECT_EQ(view->GetTitlePane()->GetInfoText(), L"Liczba pozycji: 2");

  // With reading; the current row stays current, the other choices go.
  view->SetFilterConditions(L"", L"");
  ASSERT_EQ(view->RefreshView(), S_OK);
  // Row 1 is current and row 0 is chosen besides it. After the refresh row 1 alone is expected
  // among the selected rows.
  Grid1().SetCurrentRow(1);
  Grid1().SelectRow(0);
  view->filter->SetWindowText(L"Znowu wszystkie");
  ASSERT_EQ(view->RefreshView(), S_OK);
  EXPECT_EQ(Grid1().GetSelectedRows(), std::vector<int>({1}));
  EXPECT_EQ(view->GetCurrentId().to_long(), 2);
  EXPECT_EQ(view->GetList1().GetSubTitle(), L"Znowu wszystkie");
  EXPECT_EQ(view->GetList2().GetSubTitle(), L"") << "list 2 has no subtitle";

  // A change in the filter panel reads both lists again.
  view->SetFilterConditions(L"tp_Id = 2", L"tp_Id = 1");
  view->filter->SetWindowText(L"Tylko druga");
  // Clearing the panel sets off its change callback, and so RefreshView. The text and conditions
  // set just before it show that both lists and the subtitle were done again.
  view->filter->Clear();
  EXPECT_EQ(GridNames(Grid1()), (Names_{L"Druga"}));
  EXPECT_EQ(GridNames(Grid2()), (Names_{L"Pierwsza"}));
  EXPECT_EQ(view->GetList1().GetSubTitle(), L"Tylko druga");
}

// ---- the property-grid panel

class CountingPage : public vedor::CPtxPropGridPage {
 public:
  explicit CountingPage(const wchar_t* caption) : CPtxPropGridPage(nullptr, ui::DialogTemplate{caption, {}, {}}) {}
  void RefreshPage() override {
    // Records the object at the moment of the refresh, so the list shows how often the page
    // refreshed and with what.
    seen.push_back(GetShownObject());
    CPtxPropGridPage::RefreshPage();
  }
  std::vector<com::Variant> seen;
};

std::vector<std::wstring> texts(const std::vector<com::Variant>& values) {
  std::vector<std::wstring> out;
  // Text makes objects of different types comparable: the integer 8 becomes "8".
  for (const auto& v : values) out.push_back(v.to_wstring());
  return out;
}

TEST(PropGridPages, EachPageKeepsACopyTheShownOneRefreshesAtOnceTheOthersWhenShown) {
  ui::CDialog parent(ui::DialogTemplate{L"Rachunek", {0, 0, 600, 500}, {}});
  parent.Create();
  vedor::CPtxPropGridDlg dlg(ui::DialogTemplate{L"", {0, 0, 600, 120}, {}}, &parent);
  CountingPage first(L"Pozycje"), second(L"Płatności");
  dlg.AttachPage(&first);
  dlg.AttachPage(&second);
  ASSERT_TRUE(dlg.Create(&parent));
  // The steps below rely on the first page being active and the second hidden.
  ASSERT_EQ(dlg.GetPropertyTab().GetActivePage(), 0);
  ASSERT_TRUE(first.IsWindowVisible());

  {
    com::Variant object(L"Rachunek 7");
    // The panel turns lParam straight back into a VARIANT*, so the cast to that exact type is made
    // before the number.
    dlg.SendMessage(vedor::WM_PTX_ROWCHANGED, 0, reinterpret_cast<LPARAM>(static_cast<VARIANT*>(&object)));
    object.clear();  // the sender's VARIANT goes; the pages keep theirs
  }
  EXPECT_EQ(texts(first.seen), (std::vector<std::wstring>{L"Rachunek 7"}));
  EXPECT_FALSE(first.IsRefreshPending());
  EXPECT_TRUE(second.seen.empty());
  EXPECT_TRUE(second.IsRefreshPending());
  EXPECT_EQ(first.GetShownObject().to_wstring(), L"Rachunek 7");
  EXPECT_EQ(second.GetShownObject().to_wstring(), L"Rachunek 7");

  // Activation is what carries out the waiting refresh, with the copy taken earlier.
  ASSERT_TRUE(dlg.GetPropertyTab().SetActivePage(1));
  EXPECT_EQ(texts(second.seen), (std::vector<std::wstring>{L"Rachunek 7"})) << "shown: refreshed";
  EXPECT_FALSE(second.IsRefreshPending());
  ASSERT_TRUE(dlg.GetPropertyTab().SetActivePage(0));
  EXPECT_EQ(first.seen.size(), 1u) << "nothing new to show: no refresh";
  ASSERT_TRUE(dlg.GetPropertyTab().SetActivePage(1));

  com::Variant next(int32_t{8});
  // The roles are now reversed: the second page is shown and refreshes at once, the first one
  // waits.
  dlg.SendMessage(vedor::WM_PTX_ROWCHANGED, 0, reinterpret_cast<LPARAM>(static_cast<VARIANT*>(&next)));
  EXPECT_EQ(texts(second.seen), (std::vector<std::wstring>{L"Rachunek 7", L"8"}));
  EXPECT_TRUE(first.IsRefreshPending());
  EXPECT_EQ(first.seen.size(), 1u);
  ASSERT_TRUE(dlg.GetPropertyTab().SetActivePage(0));
  EXPECT_EQ(texts(first.seen), (std::vector<std::wstring>{L"Rachunek 7", L"8"}));

  // Without a VARIANT nothing changes.
  dlg.SendMessage(vedor::WM_PTX_ROWCHANGED, 0, 0);
  EXPECT_EQ(first.seen.size(), 2u);
  EXPECT_EQ(first.GetShownObject().to_long(), 8);
  // The pages were declared after the dialog and are destructed before it, so the window is taken
  // down while they still exist.
  dlg.DestroyWindow();
}

}  // namespace
