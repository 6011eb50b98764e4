/*
 * Keeps a dialog's controls tied to its lower right corner while the window changes size. Capture
 * records the client size and control rectangles and enters the layout in a process-wide map,
 * where ResizeWindow finds it and calls Resize. Resize works from the recorded rectangles, not the
 * current ones, so repeated resizes do not add up.
 */
#include "platform/ui/flex.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace ui {

namespace {

struct Layouts {
  std::mutex m;
  std::map<const CWnd*, FlexLayout*> by_window;
};

Layouts& layouts() {
  static Layouts l;
  return l;
}

}  // namespace

FlexLayout::~FlexLayout() {
  if (!window_) return;
  Layouts& l = layouts();
  std::lock_guard g(l.m);
  // Another layout may have captured the window since, so the entry goes only if it still points
  // here.
  if (auto it = l.by_window.find(window_); it != l.by_window.end() && it->second == this) l.by_window.erase(it);
}

void FlexLayout::Capture(CWnd& window) {
  window.GetClientRect(&start_);
  minWidth_ = start_.right - start_.left;
  minHeight_ = start_.bottom - start_.top;
  for (Entry& e : entries_)
    if (CWnd* c = window.GetDlgItem(e.id)) c->GetWindowRect(&e.rect);
  Layouts& l = layouts();
  std::lock_guard g(l.m);
  // Capturing a second window gives up the first, which ResizeWindow then treats as having no
  // layout.
  if (window_ && window_ != &window) {
    if (auto it = l.by_window.find(window_); it != l.by_window.end() && it->second == this) l.by_window.erase(it);
  }
  window_ = &window;
  l.by_window[window_] = this;
}

void FlexLayout::Retake(CWnd& window) {
  if (window_ != &window) return;
  window.GetClientRect(&start_);
  for (Entry& e : entries_)
    if (CWnd* c = window.GetDlgItem(e.id)) c->GetWindowRect(&e.rect);
}

void FlexLayout::Resize(CWnd& window, int width, int height) {
  width = std::max(width, minWidth_);
  height = std::max(height, minHeight_);
  // With a 400 by 300 start and minimum, a request for 250 by 450 gives dx 0 and dy 150.
  const int dx = width - (start_.right - start_.left), dy = height - (start_.bottom - start_.top);
  RECT r{};
  window.GetWindowRect(&r);
  window.MoveWindow(r.left, r.top, width, height);
  for (const Entry& e : entries_) {
    CWnd* c = window.GetDlgItem(e.id);
    if (!c) continue;
    RECT n = e.rect;
    if (e.how & kFlexMoveX) n.left += dx, n.right += dx;
    if (e.how & kFlexMoveY) n.top += dy, n.bottom += dy;
    if (e.how & kFlexGrowX) n.right += dx;
    if (e.how & kFlexGrowY) n.bottom += dy;
    c->MoveWindow(n);
  }
}

void ResizeWindow(CWnd& window, int width, int height) {
  FlexLayout* layout = nullptr;
  {
    // The lock ends before Resize runs, so code reached from there can lock the map again.
    Layouts& l = layouts();
    std::lock_guard g(l.m);
    if (auto it = l.by_window.find(&window); it != l.by_window.end()) layout = it->second;
  }
  if (layout) return layout->Resize(window, width, height);
  RECT r{};
  window.GetWindowRect(&r);
  window.MoveWindow(r.left, r.top, width, height);
}

}  // namespace ui
