#include "place/splitlayout.h"

#include <gtest/gtest.h>

namespace {

using vedor::kSplitBarSize;
using vedor::SplitGeometry;
using vedor::SplitOrientation;

RECT R(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

TEST(SplitGeometry, PanesShareTheAreaHalfAndHalfLessTheBar) {
  struct Case {
    SplitOrientation o;
    RECT area;
    RECT pane1, bar, pane2;
  } cases[] = {
      {SplitOrientation::Stacked, R(0, 0, 400, 313), R(0, 0, 400, 150), R(0, 150, 400, 163), R(0, 163, 400, 313)},
      // An odd remainder goes to pane 2.
      {SplitOrientation::Stacked, R(0, 0, 400, 314), R(0, 0, 400, 150), R(0, 150, 400, 163), R(0, 163, 400, 314)},
      {SplitOrientation::Stacked, R(2, 30, 402, 343), R(2, 30, 402, 180), R(2, 180, 402, 193), R(2, 193, 402, 343)},
      {SplitOrientation::SideBySide, R(0, 0, 213, 90), R(0, 0, 100, 90), R(100, 0, 113, 90), R(113, 0, 213, 90)},
      // Too small for the bar: nothing but the bar's stub.
      {SplitOrientation::Stacked, R(0, 0, 50, 10), R(0, 0, 50, 0), R(0, 0, 50, 10), R(0, 10, 50, 10)},
  };
  for (const Case& c : cases) {
    SplitGeometry g(c.o);
    const auto& r = g.create(c.area);
    EXPECT_EQ(r.pane1, c.pane1) << c.area.bottom;
    EXPECT_EQ(r.bar, c.bar) << c.area.bottom;
    EXPECT_EQ(r.pane2, c.pane2) << c.area.bottom;
  }
}

TEST(SplitGeometry, KeptSizeOfPaneTwoHoldsAtCreationAndOnResize) {
  SplitGeometry g;
  g.set_kept_size(80);
  EXPECT_EQ(g.create(R(0, 0, 400, 313)).pane2, R(0, 233, 400, 313));
  EXPECT_EQ(g.rects().bar, R(0, 220, 400, 233));

  // Without a kept size, pane 2 keeps the size it has.
  SplitGeometry h;
  h.create(R(0, 0, 400, 313));
  const auto& r = h.resize(R(0, 0, 400, 513));
  EXPECT_EQ(r.pane2.Height(), 150);
  EXPECT_EQ(r.bar, R(0, 350, 400, 363));
  EXPECT_EQ(r.pane1, R(0, 0, 400, 350));

  // Smaller than pane 2 and the bar: the bar stops at the top of the area.
  const auto& small = h.resize(R(0, 0, 400, 100));
  EXPECT_EQ(small.bar, R(0, 0, 400, 13));
  EXPECT_EQ(small.pane1.Height(), 0);
  EXPECT_EQ(small.pane2, R(0, 13, 400, 100));
}

TEST(SplitGeometry, ResizeGivesPaneTwoAtLeastItsLeastSize) {
  SplitGeometry g(SplitOrientation::SideBySide);
  g.create(R(0, 0, 313, 50));  // pane 2 is 150 wide
  g.set_min_sizes(std::nullopt, 200);
  const auto& r = g.resize(R(0, 0, 613, 50));
  EXPECT_EQ(r.pane2, R(413, 0, 613, 50));
  EXPECT_EQ(r.bar, R(400, 0, 413, 50));
}

TEST(SplitGeometry, DragMovesTheBarWithThePointerAndPaneTwoKeepsTheNewSize) {
  SplitGeometry g;
  g.create(R(0, 0, 400, 313));  // bar 150..163
  EXPECT_FALSE(g.press({10, 100}));  // not on the bar
  EXPECT_FALSE(g.move({10, 50}));
  ASSERT_TRUE(g.press({10, 155}));
  EXPECT_TRUE(g.move({10, 100}));
  EXPECT_EQ(g.rects().bar, R(0, 95, 400, 108));
  EXPECT_EQ(g.kept_size(), 205);
  // A resize now keeps the dragged size.
  g.release();
  EXPECT_FALSE(g.move({10, 120}));
  EXPECT_EQ(g.resize(R(0, 0, 400, 413)).pane2.Height(), 205);
}

TEST(SplitGeometry, DragStopsAtPaneOnesTopAndAtTheLeastSizes) {
  SplitGeometry g;
  g.create(R(0, 20, 400, 333));  // bar 170..183
  ASSERT_TRUE(g.press({10, 175}));
  // The shift would carry the bar beyond pane 1's top: it stops there.
  EXPECT_TRUE(g.move({10, 22}));
  EXPECT_EQ(g.rects().bar, R(0, 20, 400, 33));
  EXPECT_EQ(g.rects().pane1.Height(), 0);
  // The pointer leaves the panes upwards: nothing moves; coming back does.
  EXPECT_FALSE(g.move({10, 5}));
  EXPECT_TRUE(g.move({10, 15}));
  EXPECT_EQ(g.rects().bar.top, 30);

  SplitGeometry m;
  m.set_min_sizes(40, 100);
  m.create(R(0, 0, 400, 313));
  ASSERT_TRUE(m.press({0, 150}));
  EXPECT_TRUE(m.move({0, 300}));
  EXPECT_EQ(m.rects().pane2.Height(), 100);
  EXPECT_TRUE(m.move({0, 0}));
  EXPECT_EQ(m.rects().pane1.Height(), 40);
  EXPECT_EQ(m.kept_size(), 313 - 40 - kSplitBarSize);
}

TEST(PropGridLayout, FooterDialogHeaderAndGapFromTheBottomUp) {
  const auto r = vedor::layout_prop_grid(R(0, 0, 500, 600), 200);
  EXPECT_FALSE(r.collapsed);
  EXPECT_EQ(r.footer, R(0, 600, 500, 600));
  EXPECT_EQ(r.dialog, R(0, 400, 500, 600));
  EXPECT_EQ(r.header, R(0, 385, 500, 400));
  EXPECT_EQ(r.remaining, R(0, 0, 500, 383));
}

TEST(PropGridLayout, BelowTheDialogHeightPlusAHundredItDisappearsAndComesBack) {
  const auto low = vedor::layout_prop_grid(R(0, 10, 500, 309), 200);  // 299 high
  EXPECT_TRUE(low.collapsed);
  EXPECT_EQ(low.dialog.Height(), 0);
  EXPECT_EQ(low.header.Height(), 0);
  EXPECT_EQ(low.remaining, R(0, 10, 500, 307));

  const auto enough = vedor::layout_prop_grid(R(0, 10, 500, 310), 200);  // 300 high
  EXPECT_FALSE(enough.collapsed);
  EXPECT_EQ(enough.dialog, R(0, 110, 500, 310));
  EXPECT_EQ(enough.header, R(0, 95, 500, 110));
}

}  // namespace
