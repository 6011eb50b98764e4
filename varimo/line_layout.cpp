/*
 * Packs the shown children of one line side by side: their rectangles are gathered first, sorted
 * by left edge, and only then moved, each to where the one before it ends.
 */
#include "varimo/line_layout.h"

#include <algorithm>
#include <climits>
#include <vector>

int LineTextWidth(std::wstring_view text) {
  // '&' marks the mnemonic and takes no room; "&&" shows one.
  int chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '&' that ends the text has nothing to mark and counts.
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    ++chars;
  }
  return chars * kLineCharWidth + kLinePadding;
}

BOOL VrmLineLayout(ui::CWnd& parent, const RECT& line, int mode) {
  if (mode != 2) return FALSE;
  struct Placed {
    ui::CWnd* wnd;
    RECT rect;
    size_t order;
  };
  std::vector<Placed> row;
  const auto& children = parent.GetChildren();
  for (size_t i = 0; i < children.size(); ++i) {
    ui::CWnd* c = children[i];
    // Hidden children are neither moved nor given room.
    if (!c || !c->IsShown()) continue;
    RECT r{};
    c->GetWindowRect(&r);
    if (r.top <= line.bottom && line.top <= r.bottom) row.push_back({c, r, i});
  }
  if (row.empty()) return FALSE;
  // Stable, so controls with equal left edges keep the order GetChildren gives.
  std::stable_sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) { return a.rect.left < b.rect.left; });
  LONG x = row.front().rect.left;
  for (const Placed& p : row) {
    const int width = LineTextWidth(p.wnd->GetWindowText());
    p.wnd->MoveWindow(x, p.rect.top, width, p.rect.bottom - p.rect.top);
    x += width;
  }
  return TRUE;
}
