// A dialog's flexible layout: the controls that move or grow with the
// window's lower right corner.
#pragma once

#include <vector>

#include "platform/ui/wnd.h"

namespace payroll::bank {

inline constexpr unsigned kFlexMoveX = 1, kFlexMoveY = 2, kFlexGrowX = 4, kFlexGrowY = 8;

class FlexLayout {
 public:
  void Clear() { entries_.clear(); }
  void Add(UINT id, unsigned how) { entries_.push_back({id, how, {}}); }
  // Takes the window's and the controls' rectangles as the starting point.
  void Capture(ui::CWnd& window) {
    window.GetClientRect(&start_);
    for (Entry& e : entries_)
      if (ui::CWnd* c = window.GetDlgItem(e.id)) c->GetWindowRect(&e.rect);
  }
  // Gives the window a new client size and lays the controls out for it.
  void Resize(ui::CWnd& window, int width, int height) {
    const int dx = width - (start_.right - start_.left), dy = height - (start_.bottom - start_.top);
    RECT r{};
    window.GetWindowRect(&r);
    window.MoveWindow(r.left, r.top, width, height);
    for (const Entry& e : entries_) {
      ui::CWnd* c = window.GetDlgItem(e.id);
      if (!c) continue;
      RECT n = e.rect;
      if (e.how & kFlexMoveX) n.left += dx, n.right += dx;
      if (e.how & kFlexMoveY) n.top += dy, n.bottom += dy;
      if (e.how & kFlexGrowX) n.right += dx;
      if (e.how & kFlexGrowY) n.bottom += dy;
      c->MoveWindow(n);
    }
  }
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    UINT id;
    unsigned how;
    RECT rect;
  };
  std::vector<Entry> entries_;
  RECT start_{};
};

}  // namespace payroll::bank
