// Tests of windows' layout rules: the window at hand resized by (+200, +150),
// back, and below its first size; each named control moves or grows as its
// rule says and returns.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/ui/flex.h"

namespace ui::testing {

struct LayoutRule {
  UINT id;
  unsigned how;  // kFlexMoveX | kFlexMoveY | kFlexGrowX | kFlexGrowY; 0: fixed
};

inline void ExpectLayoutRules(CWnd& window, const std::vector<LayoutRule>& rules) {
  RECT client{};
  window.GetClientRect(&client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  auto rect = [&](UINT id) {
    RECT r{};
    CWnd* c = window.GetDlgItem(id);
    EXPECT_TRUE(c) << "no control " << id;
    if (c) c->GetWindowRect(&r);
    return r;
  };
  std::vector<RECT> before;
  for (const LayoutRule& r : rules) before.push_back(rect(r.id));
  ResizeWindow(window, w + 200, h + 150);
  for (size_t i = 0; i < rules.size(); ++i) {
    const unsigned how = rules[i].how;
    const RECT a = before[i], b = rect(rules[i].id);
    SCOPED_TRACE(::testing::Message() << "control " << rules[i].id);
    const int dx = how & kFlexMoveX ? 200 : 0, dy = how & kFlexMoveY ? 150 : 0;
    EXPECT_EQ(b.left - a.left, dx);
    EXPECT_EQ(b.top - a.top, dy);
    EXPECT_EQ(b.right - a.right, dx + (how & kFlexGrowX ? 200 : 0));
    EXPECT_EQ(b.bottom - a.bottom, dy + (how & kFlexGrowY ? 150 : 0));
  }
  for (auto [width, height] : {std::pair{w, h}, std::pair{w - 120, h - 90}}) {
    ResizeWindow(window, width, height);
    RECT now{};
    window.GetClientRect(&now);
    EXPECT_EQ(now.right - now.left, w);
    EXPECT_EQ(now.bottom - now.top, h);
    for (size_t i = 0; i < rules.size(); ++i) {
      const RECT a = before[i], b = rect(rules[i].id);
      EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
          << "control " << rules[i].id << " is not back";
    }
  }
}

}  // namespace ui::testing
