/*
 * Closes and reopens a band in a real window and checks which controls move, how far, and the
 * window's height.
 */
#include "varimo/wndtools.h"

#include <gtest/gtest.h>

#include "platform/ui/controls.h"

namespace {

struct Window : ui::CWnd {
  Window() { CreateTopLevel(nullptr, L"okno", RECT{0, 0, 200, 100}); }
};

TEST(CWindowVerticallyResizer, ClosingMovesTheBandUpOnceAndReopeningPutsItBack) {
  Window wnd;
  // Each control's top equals its id, so its starting place can be read from the id.
  for (UINT id : {10u, 20u, 30u, 40u}) wnd.AddControl<ui::CStatic>(id).MoveWindow(5, static_cast<int>(id), 50, 8);
  WndTools::CWindowVerticallyResizer resizer(&wnd);
  resizer.Setup(20, 30, 12);
  EXPECT_EQ(resizer.GetMovedIds(), (std::vector<UINT>{20, 30}));
  auto top = [&](UINT id) {
    RECT r{};
    wnd.GetDlgItem(id)->GetWindowRect(&r);
    return r.top;
  };
  auto height = [&] {
    RECT r{};
    wnd.GetWindowRect(&r);
    return r.bottom - r.top;
  };
  resizer.Resize(false);
  // The repeated close must change nothing: control 20 stays at 20 - 12 = 8 and does not go on to
  // -4.
  resizer.Resize(false);
  EXPECT_FALSE(resizer.IsOpen());
  EXPECT_EQ(top(10), 10);
  EXPECT_EQ(top(20), 8);
  EXPECT_EQ(top(30), 18);
  EXPECT_EQ(top(40), 40);
  EXPECT_EQ(height(), 88);
  resizer.Resize(true);
  EXPECT_EQ(top(20), 20);
  EXPECT_EQ(top(30), 30);
  EXPECT_EQ(height(), 100);
}

}  // namespace
