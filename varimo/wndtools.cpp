/*
 * Shifts a run of child controls and changes the window's height by the same amount. Setup records
 * control ids rather than pointers, and Resize looks them up again, so a control that has gone is
 * skipped.
 */
#include "varimo/wndtools.h"

namespace WndTools {

void CWindowVerticallyResizer::Setup(UINT firstId, UINT lastId, int height) {
  moved_.clear();
  height_ = height;
  open_ = true;
  if (!wnd_) return;
  bool inside = false;
  for (ui::CWnd* child : wnd_->GetChildren()) {
    const UINT id = child->GetDlgCtrlID();
    if (id == firstId) inside = true;
    if (inside) moved_.push_back(id);
    // If lastId never follows, every control from firstId on is taken.
    if (inside && id == lastId) break;
  }
}

void CWindowVerticallyResizer::Resize(bool open) {
  // Shift is relative, so repeating it would move the controls again.
  if (open == open_) return;
  open_ = open;
  Shift(open ? height_ : -height_);
}

void CWindowVerticallyResizer::Shift(int dy) {
  if (!wnd_) return;
  for (UINT id : moved_) {
    ui::CWnd* c = wnd_->GetDlgItem(id);
    if (!c) continue;
    RECT r{};
    c->GetWindowRect(&r);
    c->MoveWindow(r.left, r.top + dy, r.right - r.left, r.bottom - r.top);
  }
  RECT w{};
  wnd_->GetWindowRect(&w);
  wnd_->MoveWindow(w.left, w.top, w.right - w.left, w.bottom - w.top + dy);
}

}  // namespace WndTools
