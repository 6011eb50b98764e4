/*
 * Checks that ResizeWindow moves and stretches controls by their rules, holds the window to its
 * minimum, and changes only the window when no layout is registered. Each case opens a fresh modal
 * dialog and does its checks in a scripted step, because the layout is captured in OnInitDialog
 * and the controls are looked up in the open dialog. The script then cancels the dialog so that
 * DoModal returns.
 */
#include <gtest/gtest.h>

#include "platform/ui/flex.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

using namespace ui;
using ui::testing::ScriptedUser;

namespace flex_test {

constexpr UINT kList = 1001, kFilter = 1002, kNote = 1003;

// A list with a filter along the top, a note under the list and the buttons
// in the lower right corner; a minimum given or the template's size.
class ListDlg : public CDialog {
 public:
  // The default of -1 keeps the size taken by Capture as the minimum.
  explicit ListDlg(int minW = -1, int minH = -1) : CDialog(Template()), minW_(minW), minH_(minH) {}
  static DialogTemplate Template() {
    DialogTemplate t;
    t.caption = L"Lista";
    t.rect = {0, 0, 400, 300};
    t.controls = {{Kind::Grid, kList, L"", 0, {10, 40, 390, 240}},
                  {Kind::Edit, kFilter, L"", 0, {300, 10, 390, 30}},
                  {Kind::Static, kNote, L"", 0, {10, 245, 200, 260}},
                  {Kind::Button, IDOK, L"OK", 0, {230, 265, 300, 290}},
                  {Kind::Button, IDCANCEL, L"Anuluj", 0, {310, 265, 390, 290}}};
    return t;
  }
  BOOL OnInitDialog() override {
    flex.Add(kList, kFlexGrowX | kFlexGrowY);
    flex.Add(kFilter, kFlexMoveX);
    flex.Add(kNote, kFlexMoveY | kFlexGrowX);
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)}) flex.Add(id, kFlexMoveX | kFlexMoveY);
    flex.Capture(*this);
    // This must follow Capture, which overwrites the minimum with the present client size.
    if (minW_ >= 0) flex.SetMinSize(minW_, minH_);
    return TRUE;
  }
  FlexLayout flex;

 private:
  int minW_, minH_;
};

// The id must exist in the dialog, since the result of GetDlgItem is used directly.
RECT RectOf(CWnd& d, UINT id) {
  RECT r{};
  d.GetDlgItem(id)->GetWindowRect(&r);
  return r;
}
struct Size {
  int cx, cy;
};
Size ClientOf(CWnd& d) {
  RECT r{};
  d.GetClientRect(&r);
  return {r.right - r.left, r.bottom - r.top};
}

// Width and height are held to the minimum separately: 250 by 450 against the template's 400 by
// 300 ends as 400 by 450.
TEST(FlexLayout, ControlsFollowTheCornerAndTheWindowKeepsItsMinimum) {
  struct Case {
    const char* what;
    int minW, minH;  // -1: the template's size
    int width, height;
    int expectW, expectH;
  } cases[] = {
      {"larger", -1, -1, 600, 450, 600, 450},
      {"narrower than the template", -1, -1, 250, 450, 400, 450},
      {"lower and narrower than the template", -1, -1, 100, 50, 400, 300},
      {"below a given minimum", 300, 200, 100, 150, 300, 200},
      {"between a given minimum and the template", 300, 200, 350, 250, 350, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListDlg dlg(c.minW, c.minH);
    ScriptedUser user;
    user.Do(L"resize",
            [&](CDialog& d) {
              ResizeWindow(d, c.width, c.height);
              const Size s = ClientOf(d);
              EXPECT_EQ(s.cx, c.expectW);
              EXPECT_EQ(s.cy, c.expectH);
              // The shift comes from the size the window ends up with, not the one requested. For
              // 350 by 250 with a 300 by 200 minimum both are -50, so the list's right edge goes
              // from 390 to 340.
              const int dx = c.expectW - 400, dy = c.expectH - 300;
              const RECT list = RectOf(d, kList), filter = RectOf(d, kFilter), note = RectOf(d, kNote),
                         ok = RectOf(d, IDOK);
              EXPECT_EQ(list.left, 10);
              EXPECT_EQ(list.top, 40);
              EXPECT_EQ(list.right, 390 + dx);
              EXPECT_EQ(list.bottom, 240 + dy);
              EXPECT_EQ(filter.left, 300 + dx);
              EXPECT_EQ(filter.right, 390 + dx);
              EXPECT_EQ(filter.top, 10);
              EXPECT_EQ(note.left, 10);
              EXPECT_EQ(note.right, 200 + dx);
              EXPECT_EQ(note.top, 245 + dy);
              EXPECT_EQ(ok.left, 230 + dx);
              EXPECT_EQ(ok.top, 265 + dy);
              // An unchanged width of 70 (300 - 230) shows that the button moved without
              // stretching.
              EXPECT_EQ(ok.right - ok.left, 70);
              // Back to the template's size: every control is where it started.
              ResizeWindow(d, 400, 300);
              EXPECT_EQ(RectOf(d, kList).right, 390);
              EXPECT_EQ(RectOf(d, IDOK).top, 265);
            })
        .Cancel();
    dlg.DoModal();
  }
}

TEST(FlexLayout, AWindowWithoutALayoutIsResizedAlone) {
  struct Case {
    const char* what;
    bool layoutGone;
  } cases[] = {{"never had one", false}, {"its layout was destroyed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A plain CDialog shares the template but not ListDlg's OnInitDialog, so nothing captures a
    // layout for it.
    CDialog plain(ListDlg::Template());
    ScriptedUser user;
    user.Do(L"resize",
            [&](CDialog& d) {
              if (c.layoutGone) {
                // The layout's destructor runs at the end of this block and takes its map entry
                // away before ResizeWindow looks. Were the layout still followed, 100 by 50 would
                // be raised to 400 by 300.
                FlexLayout gone;
                gone.Add(IDOK, kFlexMoveX | kFlexMoveY);
                gone.Capture(d);
              }
              ResizeWindow(d, 100, 50);
              const Size s = ClientOf(d);
              EXPECT_EQ(s.cx, 100);
              EXPECT_EQ(s.cy, 50);
              // The button stays at its template place even though that now lies outside the 100
              // by 50 client area.
              EXPECT_EQ(RectOf(d, IDOK).left, 230);
              EXPECT_EQ(RectOf(d, IDOK).top, 265);
            })
        .Cancel();
    plain.DoModal();
  }
}

}  // namespace flex_test
