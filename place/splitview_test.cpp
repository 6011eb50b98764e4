// The split window's panes and the property-grid panel follow their layout.
#include "place/splitview.h"

#include <gtest/gtest.h>

#include "base/service/filterpanel.h"
#include "base/service/titlewnd.h"
#include "platform/ui/dialog.h"

namespace {

using vedor::PointParam;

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
void expectRect(const RECT& r, LONG l, LONG t, LONG rt, LONG b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rt);
  EXPECT_EQ(r.bottom, b);
}

TEST(SplitView, PanesAreChildWindowsThatFollowResizeAndDrag) {
  ui::CDialog host(ui::DialogTemplate{L"Okno", {}, {}});
  host.Create();
  TwoPanes view;
  ASSERT_TRUE(view.CreateView(&host));
  ASSERT_EQ(view.GetDlgItem(0xE900), view.GetPane1());
  ASSERT_EQ(view.GetDlgItem(0xE901), view.GetPane2());
  // 400 x 400: 387 pixels shared half and half round a 13-pixel bar
  expectRect(rectOf(view.GetPane1()), 0, 0, 400, 193);
  expectRect(rectOf(view.GetPane2()), 0, 206, 400, 400);
  EXPECT_EQ(view.CursorAt({5, 200}), 1);
  EXPECT_EQ(view.CursorAt({5, 100}), 0);

  view.MoveWindow(0, 0, 500, 600);
  view.SendMessage(vedor::WM_SIZE);
  expectRect(rectOf(view.GetPane1()), 0, 0, 500, 393);  // pane 2 keeps its 194 pixels
  expectRect(rectOf(view.GetPane2()), 0, 406, 500, 600);

  view.SendMessage(vedor::WM_LBUTTONDOWN, 0, PointParam(10, 400));
  ASSERT_TRUE(view.IsCaptured());
  view.SendMessage(vedor::WM_MOUSEMOVE, 0, PointParam(10, 300));
  expectRect(rectOf(view.GetPane1()), 0, 0, 500, 293);
  expectRect(rectOf(view.GetPane2()), 0, 306, 500, 600);
  view.SendMessage(vedor::WM_MOUSEMOVE, 0, PointParam(10, 0));  // beyond pane 1's top: stops there
  EXPECT_EQ(rectOf(view.GetPane1()).bottom, 0);
  view.SendMessage(vedor::WM_LBUTTONUP, 0, PointParam(10, 0));
  EXPECT_FALSE(view.IsCaptured());
  view.SendMessage(vedor::WM_MOUSEMOVE, 0, PointParam(10, 200));
  EXPECT_EQ(rectOf(view.GetPane1()).bottom, 0) << "released: moves do nothing";

  view.MoveWindow(0, 0, 500, 700);
  view.SendMessage(vedor::WM_SIZE);
  expectRect(rectOf(view.GetPane2()), 0, 113, 500, 700);  // the dragged size (587) is kept
  view.DestroyWindow();
}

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
  EXPECT_EQ(dlg.GetCaption(), L"Dodatkowe informacje");
  ASSERT_NE(dlg.GetHeader(), nullptr);
  EXPECT_EQ(parent.GetDlgItem(0xFFFE), dlg.GetHeader());
  EXPECT_EQ(parent.GetDlgItem(0xFFFF), dlg.GetFooter());
  EXPECT_EQ(dlg.GetHeader()->GetWindowText(), L"Dodatkowe informacje");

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

  dlg.LayoutIn(RECT{0, 0, 600, 220});
  EXPECT_EQ(rectOf(&dlg).Height(), 120) << "room again: the first height comes back";
  EXPECT_EQ(rectOf(dlg.GetHeader()).Height(), 15);
}

TEST(PropGridDlg, HeaderClickIsACommandToItsParent) {
  ui::CDialog parent(ui::DialogTemplate{L"Rachunek", {0, 0, 600, 500}, {}});
  int clicks = 0;
  parent.MapCommand(0xFFFE, [&] { ++clicks; });
  parent.Create();
  vedor::CPtxPropGridDlg dlg(ui::DialogTemplate{L"Szczegóły", {0, 0, 600, 120}, {}}, &parent);
  ASSERT_TRUE(dlg.Create(&parent));
  EXPECT_EQ(dlg.GetCaption(), L"Szczegóły");
  auto* head = dlg.GetHeader();
  EXPECT_EQ(head->SendMessage(vedor::WM_GETDLGCODE), 0x2010);
  head->SendMessage(vedor::WM_LBUTTONDOWN);
  head->SendMessage(vedor::WM_KEYDOWN, 0x0D);
  head->SendMessage(vedor::WM_KEYDOWN, 0x41);  // another key: nothing
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(parent.HasFocus());
}

}  // namespace
