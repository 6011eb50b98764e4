/*
 * Sets a line's controls edge to edge by the length of their texts; all rectangles are read before
 * the first move, so the order and the start come from the old layout.
 */
#include "varimo/linelayout.h"

#include <algorithm>
#include <vector>

namespace varimo {

int LineTextWidth(const ui::CWnd& ctrl) {
  return static_cast<int>(ctrl.GetWindowText().size()) * kLineCharWidth + kLinePadding;
}

}  // namespace varimo

BOOL VrmLineLayout(ui::CWnd* wnd, const RECT& line, int mode) {
  if (!wnd || mode != 2) return FALSE;
  std::vector<std::pair<RECT, ui::CWnd*>> row;
  for (ui::CWnd* child : wnd->GetChildren()) {
    RECT r{};
    child->GetWindowRect(&r);
    // Both comparisons are strict: a control that only touches the band's edge stays out.
    if (r.bottom > line.top && r.top < line.bottom) row.emplace_back(r, child);
  }
  if (row.empty()) return FALSE;
  std::stable_sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first.left < b.first.left; });
  LONG x = row.front().first.left;
  for (auto& [r, child] : row) {
    const LONG width = varimo::LineTextWidth(*child);
    child->MoveWindow(RECT{x, r.top, x + width, r.bottom});
    x += width;
  }
  return TRUE;
}
