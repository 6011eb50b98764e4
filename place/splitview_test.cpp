// The split window's panes and the property-grid panel follow their layout.
#include "place/splitview.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/service/filterpanel.h"
#include "base/service/titlewnd.h"
#include "platform/db/ado.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"

namespace {

using vedor::PointParam;

// Supplies two plain child windows as panes. With second set to false, CreatePane2 returns null,
// which lets a test see how CreateView reacts to a missing pane. The windows come from AddControl
// with ids 1 and 2, yet are later looked up under other ids.
class TwoPanes final : public vedor::CPtxSplitView {
 public:
  explicit TwoPanes(bool second = true) : CPtxSplitView(nullptr, nullptr, nullptr), second_(second) {}
  ui::CWnd* CreatePane1() override { return &AddControl<ui::CWnd>(1); }
  ui::CWnd* CreatePane2() override { return second_ ? &AddControl<ui::CWnd>(2) : nullptr; }

 private:
  bool second_;
};

RECT rectOf(const ui::CWnd* w) {
  RECT r;
  w->GetWindowRect(&r);
  return r;
}
// Takes the four edges, not a width and height. The checks are EXPECTs, so one call reports every
// edge that is off.
void expectRect(const RECT& r, LONG l, LONG t, LONG rt, LONG b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rt);
  EXPECT_EQ(r.bottom, b);
}

// One view goes through create, resize, drag and resize again, and each step starts from the sizes
// the step before left, so the steps can't be reordered.
TEST(SplitView, PanesAreChildWindowsThatFollowResizeAndDrag) {
  ui::CDialog host(ui::DialogTemplate{L"Okno", {}, {}});
  host.Create();
  TwoPanes view;
  ASSERT_TRUE(view.CreateView(&host));
  // After creation the panes answer to 0xE900 and 0xE901, not to the ids 1 and 2 they were made
  // with.
  ASSERT_EQ(view.GetDlgItem(0xE900), view.GetPane1());
  ASSERT_EQ(view.GetDlgItem(0xE901), view.GetPane2());
  // 400 x 400: 387 pixels shared half and half round a 13-pixel bar
  expectRect(rectOf(view.GetPane1()), 0, 0, 400, 193);
  expectRect(rectOf(view.GetPane2()), 0, 206, 400, 400);
  // The bar covers y 193 to 206: 200 lies on it and gives 1, 100 lies in pane 1 and gives 0.
  EXPECT_EQ(view.CursorAt({5, 200}), 1);
  EXPECT_EQ(view.CursorAt({5, 100}), 0);

  view.MoveWindow(0, 0, 500, 600);
  // Pane 2 keeps its height and pane 1 takes the difference: 600 - 194 = 406 for pane 2's top, and
  // 406 - 13 = 393 for pane 1's bottom.
  view.SendMessage(vedor::WM_SIZE);
  expectRect(rectOf(view.GetPane1()), 0, 0, 500, 393);  // pane 2 keeps its 194 pixels
  expectRect(rectOf(view.GetPane2()), 0, 406, 500, 600);

  // The press must hit the bar, now at 393 to 406. It lands 7 pixels below the bar's top and the
  // drag keeps that offset, so a move to y 300 puts pane 1's bottom at 293.
  view.SendMessage(vedor::WM_LBUTTONDOWN, 0, PointParam(10, 400));
  ASSERT_TRUE(view.IsCaptured());
  view.SendMessage(vedor::WM_MOUSEMOVE, 0, PointParam(10, 300));
  expectRect(rectOf(view.GetPane1()), 0, 0, 500, 293);
  expectRect(rectOf(view.GetPane2()), 0, 306, 500, 600);
  // The offset would give 0 - 7 = -7, so the bar is held at 0 and pane 2 runs from 13 to 600,
  // which is 587 pixels.
  view.SendMessage(vedor::WM_MOUSEMOVE, 0, PointParam(10, 0));  // beyond pane 1's top: stops there
  EXPECT_EQ(rectOf(view.GetPane1()).bottom, 0);
  view.SendMessage(vedor::WM_LBUTTONUP, 0, PointParam(10, 0));
  EXPECT_FALSE(view.IsCaptured());
  view.SendMessage(vedor::WM_MOUSEMOVE, 0, PointParam(10, 200));
  EXPECT_EQ(rectOf(view.GetPane1()).bottom, 0) << "released: moves do nothing";

  view.MoveWindow(0, 0, 500, 700);
  view.SendMessage(vedor::WM_SIZE);
  // The top is 700 - 587 = 113, so a drag replaces the size that later resizes preserve.
  expectRect(rectOf(view.GetPane2()), 0, 113, 500, 700);  // the dragged size (587) is kept
  view.DestroyWindow();
}

// A null second pane makes CreateView return false, and no window is left behind.
TEST(SplitView, WithoutASecondPaneCreationFails) {
  ui::CDialog host(ui::DialogTemplate{L"Okno", {}, {}});
  host.Create();
  TwoPanes view(false);
  EXPECT_FALSE(view.CreateView(&host));
  EXPECT_FALSE(view.IsWindow());
}

TEST(PropGridDlg, DocksAtTheBottomAndCollapsesWhenThereIsNoRoom) {
  ui::CDialog parent(ui::DialogTemplate{L"Rachunek", {0, 0, 600, 500}, {}});
  parent.Create();
  vedor::CPtxPropGridDlg dlg(ui::DialogTemplate{L"", {0, 0, 600, 120}, {}}, &parent);
  ASSERT_TRUE(dlg.Create(&parent));
  // The template's title is empty, so the panel falls back to its default caption, which the
  // header shows too.
  EXPECT_EQ(dlg.GetCaption(), L"Dodatkowe informacje");
  ASSERT_NE(dlg.GetHeader(), nullptr);
  EXPECT_EQ(parent.GetDlgItem(0xFFFE), dlg.GetHeader());
  EXPECT_EQ(parent.GetDlgItem(0xFFFF), dlg.GetFooter());
  EXPECT_EQ(dlg.GetHeader()->GetWindowText(), L"Dodatkowe informacje");

  // LayoutIn stacks from the bottom up: a footer of no height at 500, the 120-pixel dialog from
  // 380, the 15-pixel header from 365, then a 2-pixel gap. It returns the area left for the rest
  // of the parent, ending at 363.
  RECT left = dlg.LayoutIn(RECT{0, 0, 600, 500});
  expectRect(rectOf(dlg.GetFooter()), 0, 500, 600, 500);
  expectRect(rectOf(&dlg), 0, 380, 600, 500);
  expectRect(rectOf(dlg.GetHeader()), 0, 365, 600, 380);
  expectRect(left, 0, 0, 600, 363);

  // 219 < 120 + 100: the dialog and header go, the 2 pixels stay taken
  left = dlg.LayoutIn(RECT{0, 0, 600, 219});
  EXPECT_EQ(rectOf(&dlg).Height(), 0);
  EXPECT_EQ(rectOf(dlg.GetHeader()).Height(), 0);
  expectRect(left, 0, 0, 600, 217);

  // The limit is inclusive: 220 is exactly 120 + 100, so the panel shows again. Its height must be
  // remembered apart from the window, which was 0 high after the previous layout.
  dlg.LayoutIn(RECT{0, 0, 600, 220});
  EXPECT_EQ(rectOf(&dlg).Height(), 120) << "room again: the first height comes back";
  EXPECT_EQ(rectOf(dlg.GetHeader()).Height(), 15);
}

TEST(PropGridDlg, HeaderClickIsACommandToItsParent) {
  ui::CDialog parent(ui::DialogTemplate{L"Rachunek", {0, 0, 600, 500}, {}});
  int clicks = 0;
  // The command id is the header's own control id, under which the parent finds it.
  parent.MapCommand(0xFFFE, [&] { ++clicks; });
  parent.Create();
  vedor::CPtxPropGridDlg dlg(ui::DialogTemplate{L"Szczegóły", {0, 0, 600, 120}, {}}, &parent);
  ASSERT_TRUE(dlg.Create(&parent));
  EXPECT_EQ(dlg.GetCaption(), L"Szczegóły");
  auto* head = dlg.GetHeader();
  EXPECT_EQ(head->SendMessage(vedor::WM_GETDLGCODE), 0x2010);
  head->SendMessage(vedor::WM_LBUTTONDOWN);
  head->SendMessage(vedor::WM_KEYDOWN, 0x0D);
  head->SendMessage(vedor::WM_KEYDOWN, 0x20);
  head->SendMessage(vedor::WM_KEYDOWN, 0x41);  // another key: nothing
  // One click each for the mouse press, Enter (0x0D) and Space (0x20).
  EXPECT_EQ(clicks, 3);
  EXPECT_TRUE(parent.HasFocus());
}

// Two lists of one table on an in-memory database.
class SplitLists final : public vedor::CPtxSplitGridView {
 public:
  SplitLists() : CPtxSplitGridView(nullptr, nullptr, nullptr) {}
  std::wstring GetViewFilter() override { return viewFilter; }
  std::wstring GetCaptionText() const override { return L"Wypłaty"; }
  std::wstring viewFilter;
};

constexpr COLORREF kDefault = 0xFF000000;

// A width of 0 makes the column both unavailable and hidden. The expression doubles as the
// caption, and only the pointer is stored, so the text must outlive the returned struct; the
// callers pass literals.
CBroColInfo column(LONG id, const wchar_t* expr, LONG width) {
  CBroColInfo c{};
  c.nFlag0 = c.nFlag1 = 1;
  c.bAvailable = width > 0;
  c.bReadOnly = 1;
  c.nKind = bftText;
  c.lpszExpression = c.lpszCaption = expr;
  c.nWidth = width;
  c.nOption17 = 1;
  c.bShown = width > 0;
  c.nColumnId = id;
  for (auto& clr : c.clrColors) clr = kDefault;
  return c;
}

// Reads the ids from the grid's rows in display order, not from the database, so it shows what was
// last loaded. A list without a grid gives an empty result.
std::vector<LONG> rowIds(CBaseCnt& list) {
  std::vector<LONG> out;
  CBaseGrid* g = list.GetGrid();
  for (int r = 0; g && r < g->GetDataRowCount(); ++r) {
    com::Variant v;
    g->GetIdFromRow(r, &v);
    out.push_back(v.to_long());
  }
  return out;
}

// The lists need their connection and configuration before CreateView, because creation reads them
// and fails otherwise. The view is declared last and so destroyed first, while the connection,
// columns and tables it was given still exist.
class SplitGridView : public ::testing::Test {
 protected:
  void SetUp() override {
    con = db::Connection::Create();
    con->Open(L":memory:");
    con->Execute(L"CREATE TABLE plb_Wyplata (wyp_Id int PRIMARY KEY, wyp_Opis nvarchar(50), wyp_Rodzaj int)", nullptr,
                 db::adCmdText);
    for (int i = 1; i <= 5; ++i)
      con->Execute(L"INSERT INTO plb_Wyplata VALUES (?, 'W', ?)", {com::Variant(LONG{i}), com::Variant(LONG{2 - i % 2})});
    for (CBaseCnt* list : {static_cast<CBaseCnt*>(&view.GetList1()), static_cast<CBaseCnt*>(&view.GetList2())}) {
      list->SetConnection(con.get(), 1);
      ASSERT_EQ(list->SetConfig(&kListInfo, cols, 2, tables, 1, nullptr, nullptr), S_OK);
    }
    host.Create();
    ASSERT_TRUE(view.CreateView(&host));
  }
  void TearDown() override { view.DestroyWindow(); }

  static constexpr CBroListInfo kListInfo = {1, 0, 0, 0, 1, 1, 1, 1, 1, 8, 0, 18, 18, 15, L"Wypłaty", kDefault,
                                             kDefault, L"", L"", 1, L"", 3, nullptr, {0, 0, 0, 0, 0}};
  CBroColInfo cols[2] = {column(1, L"wyp_Id", 0), column(2, L"wyp_Opis", 60)};
  CBroTableInfo tables[1] = {{0, 0, 0, L"W", L"plb_Wyplata", L"wyp_Id", nullptr, nullptr, 0, 0, nullptr}};
  com::ComPtr<db::Connection> con;
  ui::CDialog host{ui::DialogTemplate{L"Okno", {}, {}}};
  SplitLists view;
};

// Uses no fixture, since SplitGridView's SetUp would configure the lists.
TEST(SplitGridViewCreation, ListsThatCannotBeReadFailTheCreation) {
  ui::CDialog host(ui::DialogTemplate{L"Okno", {}, {}});
  host.Create();
  SplitLists view;  // neither list is configured
  EXPECT_FALSE(view.CreateView(&host));
  EXPECT_FALSE(view.IsWindow());
}

// Rows 1..5; wyp_Rodzaj is 1 for the odd ids and 2 for the even ones.
TEST_F(SplitGridView, EachListIsReadWithItsOwnConditionAndList1AlsoWithTheViewsFilter) {
  struct Case {
    const wchar_t* first;
    const wchar_t* second;
    const wchar_t* view;
    std::vector<LONG> list1, list2;
  };
  // The fifth case guards the parentheses: joined bare, "wyp_Rodzaj = 1 OR wyp_Rodzaj = 2 AND
  // wyp_Id < 3" binds the AND first and would give 1, 2, 3, 5 instead of 1, 2.
  const Case cases[] = {
      {L"wyp_Rodzaj = 1", L"wyp_Rodzaj = 2", L"", {1, 3, 5}, {2, 4}},
      {L"wyp_Rodzaj = 1", L"wyp_Rodzaj = 2", L"wyp_Id > 1", {3, 5}, {2, 4}},
      {L"", L"", L"wyp_Id > 3", {4, 5}, {1, 2, 3, 4, 5}},
      {L"", L"wyp_Id = 1", L"", {1, 2, 3, 4, 5}, {1}},
      // each side kept whole: an OR must not swallow the view's filter
      {L"wyp_Rodzaj = 1 OR wyp_Rodzaj = 2", L"", L"wyp_Id < 3", {1, 2}, {1, 2, 3, 4, 5}},
      {L"wyp_Rodzaj = 1", L"wyp_Id = 4", L"wyp_Id = 3 OR wyp_Id = 4", {3}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << ", second " << c.second << ", view " << c.view);
    view.viewFilter = c.view;
    view.SetFilterConditions(c.first, c.second);
    ASSERT_EQ(view.RefreshView(), S_OK);
    // The user condition stays as it was set; the view's filter narrows list 1's rows but doesn't
    // show up here.
    EXPECT_EQ(view.GetList1().GetUserWhere(), c.first);
    EXPECT_EQ(view.GetList2().GetUserWhere(), c.second);
    EXPECT_EQ(rowIds(view.GetList1()), c.list1);
    EXPECT_EQ(rowIds(view.GetList2()), c.list2);
  }

  // Setting the filter alone reads nothing again.
  view.viewFilter.clear();
  view.SetFilterConditions(L"wyp_Id = 5", L"wyp_Id = 5");
  view.SetFilter();
  EXPECT_EQ(view.GetList1().GetUserWhere(), L"wyp_Id = 5");
  EXPECT_EQ(view.GetList2().GetUserWhere(), L"wyp_Id = 5");
  // Row 4 is left from the last case: SetFilter has changed the condition, but the rows wait for
  // RefreshView.
  EXPECT_EQ(rowIds(view.GetList2()), std::vector<LONG>({4}));
  ASSERT_EQ(view.RefreshView(), S_OK);
  EXPECT_EQ(rowIds(view.GetList1()), std::vector<LONG>({5}));
  EXPECT_EQ(rowIds(view.GetList2()), std::vector<LONG>({5}));
}

// Both grids get a handler for every id, so a command sent to the wrong list would be counted.
// 20465 and 20466 reach list 1 only, 20469 reaches both, and 20160 and 20161 reach neither
// although SendCommand still reports them handled.
TEST_F(SplitGridView, CommandsGoToTheirListsAndTheFlagCommandsAreDisabled) {
  std::map<UINT, int> hits1, hits2;
  for (UINT id : {20465u, 20466u, 20469u, 20160u, 20161u}) {
    view.GetList1().GetGrid()->MapCommand(id, [&hits1, id] { ++hits1[id]; });
    view.GetList2().GetGrid()->MapCommand(id, [&hits2, id] { ++hits2[id]; });
  }
  struct Case {
    UINT command;
    int list1, list2;
  };
  for (const Case& c : {Case{20465, 1, 0}, Case{20466, 1, 0}, Case{20469, 1, 1}, Case{20160, 0, 0}, Case{20161, 0, 0}}) {
    SCOPED_TRACE(c.command);
    EXPECT_TRUE(view.SendCommand(c.command));
    EXPECT_EQ(hits1[c.command], c.list1);
    EXPECT_EQ(hits2[c.command], c.list2);
  }
  for (UINT id : {20160u, 20161u}) {
    ui::CCmdUI state(id);
    ASSERT_TRUE(view.UpdateCmdUI(state));
    // Comparing with an optional that holds false demands an explicit disable; a state nobody set
    // wouldn't match.
    EXPECT_EQ(state.enabled(), std::optional<bool>(false)) << id;
  }
  EXPECT_FALSE(view.SendCommand(20467)) << "a command none of them handles stays unhandled";
}

TEST_F(SplitGridView, SelectAllSelectsTheRowsOfList1Only) {
  view.SetFilterConditions(L"wyp_Id <> 2", L"");
  ASSERT_EQ(view.RefreshView(), S_OK);
  ui::CCmdUI state(vedor::ID_EDIT_SELECT_ALL);
  ASSERT_TRUE(view.UpdateCmdUI(state));
  EXPECT_EQ(state.enabled(), std::optional<bool>(true));
  EXPECT_TRUE(view.SendCommand(vedor::ID_EDIT_SELECT_ALL));
  // These are row positions, not ids: without id 2 the rows 1, 3, 4, 5 sit at 0 to 3.
  EXPECT_EQ(view.GetList1().GetGrid()->GetSelectedRows(), std::vector<int>({0, 1, 2, 3}));
  EXPECT_TRUE(view.GetList2().GetGrid()->GetSelectedRows().empty());

  // No id exceeds 9, so list 1 is empty and the command is disabled, even though list 2 still has
  // all five rows.
  view.SetFilterConditions(L"wyp_Id > 9", L"");
  ASSERT_EQ(view.RefreshView(), S_OK);
  ui::CCmdUI none(vedor::ID_EDIT_SELECT_ALL);
  view.UpdateCmdUI(none);
  EXPECT_EQ(none.enabled(), std::optional<bool>(false)) << "nothing to select";
}

}  // namespace
