/*
 * Computes the rectangles of two panes with a draggable bar between them, and of a property grid's
 * parts. For the panes, create, resize and move each choose where the bar starts, and place
 * derives the rectangles from that. A drag records pane 2's size in kept_, which later calls of
 * create and resize then follow.
 */
#include "place/splitlayout.h"

#include <algorithm>

namespace vedor {

void SplitGeometry::place(LONG bar_start) {
  bar_ = bar_start;
  const LONG bar_end = std::min(bar_start + kSplitBarSize, end());
  if (stacked()) {
    rects_.pane1 = {area_.left, area_.top, area_.right, bar_start};
    rects_.bar = {area_.left, bar_start, area_.right, bar_end};
    rects_.pane2 = {area_.left, bar_end, area_.right, area_.bottom};
  } else {
    rects_.pane1 = {area_.left, area_.top, bar_start, area_.bottom};
    rects_.bar = {bar_start, area_.top, bar_end, area_.bottom};
    rects_.pane2 = {bar_end, area_.top, area_.right, area_.bottom};
  }
}

LONG SplitGeometry::pane2_size() const {
  return stacked() ? rects_.pane2.Height() : rects_.pane2.Width();
}

const SplitRects& SplitGeometry::create(const RECT& area) {
  area_ = area;
  const LONG room = std::max<LONG>(0, end() - start() - kSplitBarSize);
  // Without a kept size the room is halved and an odd unit goes to pane 2: 101 gives 50 and 51.
  const LONG pane2 = kept_ ? std::min(*kept_, room) : room - room / 2;
  place(start() + room - pane2);
  return rects_;
}

const SplitRects& SplitGeometry::resize(const RECT& area) {
  // Pane 1 absorbs the change of size. Without a kept size the current rectangles count, so a pane
  // 2 squeezed by a small area does not grow back by itself.
  LONG pane2 = kept_ ? *kept_ : pane2_size();
  if (min2_) pane2 = std::max(pane2, *min2_);
  area_ = area;
  place(std::max(start(), end() - kSplitBarSize - pane2));
  return rects_;
}

bool SplitGeometry::on_bar(POINT p) const {
  const RECT& b = rects_.bar;
  return p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom;
}

bool SplitGeometry::press(POINT p) {
  if (!on_bar(p)) return false;
  dragging_ = true;
  last_ = along(p);
  return true;
}

bool SplitGeometry::move(POINT p) {
  if (!dragging_) return false;
  const LONG at = along(p);
  const LONG delta = at - last_;
  const bool inside = at >= start() && at < end();
  const bool coming_back = (at < start() && delta > 0) || (at >= end() && delta < 0);
  // Updated even when the move is ignored, so the bar does not jump once the pointer returns.
  last_ = at;
  if (delta == 0 || !(inside || coming_back)) return false;
  LONG lo = start() + min1_.value_or(0);
  LONG hi = end() - kSplitBarSize - min2_.value_or(0);
  lo = std::min(lo, std::max(start(), hi));  // an area too small for both least sizes keeps pane 1's top
  const LONG bar = std::clamp(bar_ + delta, lo, std::max(lo, hi));
  if (bar == bar_) return false;
  place(bar);
  kept_ = pane2_size();
  return true;
}

PropGridRects layout_prop_grid(const RECT& free_area, LONG dialog_height) {
  PropGridRects r;
  const LONG bottom = free_area.bottom;
  // Too little height drops the dialog and header to zero height at the bottom edge, leaving the
  // rest to the remaining area.
  r.collapsed = free_area.Height() < dialog_height + kPropGridRoomNeeded;
  const LONG dialog = r.collapsed ? 0 : dialog_height;
  const LONG header = r.collapsed ? 0 : kPropGridHeaderHeight;
  r.footer = {free_area.left, bottom, free_area.right, bottom};
  r.dialog = {free_area.left, bottom - dialog, free_area.right, bottom};
  r.header = {free_area.left, r.dialog.top - header, free_area.right, r.dialog.top};
  r.remaining = {free_area.left, free_area.top, free_area.right, std::max(free_area.top, r.header.top - kPropGridGap)};
  return r;
}

}  // namespace vedor
