/*
 * Checks the layout on a dialog with three controls on one line and a fourth below it, after the
 * second one's text has grown.
 */
#include "varimo/line_layout.h"

#include <gtest/gtest.h>

#include "platform/ui/dialog.h"

namespace {

using ui::Kind;

RECT rect_of(ui::CWnd& dlg, UINT id) {
  RECT r{};
  dlg.GetDlgItem(id)->GetWindowRect(&r);
  return r;
}

TEST(VrmLineLayout, Mode2PlacesTheLinesControlsByTheirTextsAndLeavesOtherLines) {
  ui::DialogTemplate t;
  t.controls.emplace_back(Kind::Static, 1, L"Okres: ", 0, RECT{10, 0, 50, 14});
  t.controls.emplace_back(Kind::Hyperlink, 2, L"bieżący rok", 0, RECT{50, 0, 90, 14});
  t.controls.emplace_back(Kind::Static, 3, L", &osoba: ", 0, RECT{90, 0, 130, 14});
  t.controls.emplace_back(Kind::Static, 4, L"inna linia", 0, RECT{10, 20, 60, 34});
  ui::CDialog dlg(t);
  ASSERT_TRUE(dlg.Create());
  dlg.GetDlgItem(2)->SetWindowText(L"Listopad 2024");
  // The call that must do nothing comes first, while the template's positions still stand to
  // compare with.
  EXPECT_FALSE(VrmLineLayout(dlg, rect_of(dlg, 2), 1)) << "only mode 2 lays out";
  EXPECT_EQ(rect_of(dlg, 3).left, 90);
  ASSERT_TRUE(VrmLineLayout(dlg, rect_of(dlg, 2), 2));
  // With 6 per character and 4 of padding the widths are 46, 82 and 58, so the left edges become
  // 10, 56 and 138.
  const int w1 = 7 * kLineCharWidth + kLinePadding, w2 = 13 * kLineCharWidth + kLinePadding,
            w3 = 9 * kLineCharWidth + kLinePadding;  // the '&' takes no room
  struct Want {
    UINT id;
    RECT r;
  } wants[] = {{1, {10, 0, 10 + w1, 14}},
               {2, {10 + w1, 0, 10 + w1 + w2, 14}},
               {3, {10 + w1 + w2, 0, 10 + w1 + w2 + w3, 14}},
               {4, {10, 20, 60, 34}}};
  for (const Want& w : wants) {
    const RECT r = rect_of(dlg, w.id);
    EXPECT_EQ(r.left, w.r.left) << w.id;
    EXPECT_EQ(r.right, w.r.right) << w.id;
    EXPECT_EQ(r.top, w.r.top) << w.id;
    EXPECT_EQ(r.bottom, w.r.bottom) << w.id;
  }
  // The doubled '&' counts once, so three characters give 22.
  EXPECT_EQ(LineTextWidth(L"a&&b"), 3 * kLineCharWidth + kLinePadding);
}

}  // namespace
