// Geometry of the split view (two panes and a bar between them) and of the
// property-grid panel docked under a list: where each window goes, and how
// the bar follows a drag. Pure computation; the windows place themselves by it.
#pragma once

#include <optional>

#include "platform/ui/types.h"

namespace vedor {

constexpr LONG kSplitBarSize = 13;

enum class SplitOrientation {
  Stacked = 0,     // pane 1 above pane 2, a horizontal bar
  SideBySide = 1,  // pane 1 left of pane 2, a vertical bar
};

struct SplitRects {
  RECT pane1, bar, pane2;
};

class SplitGeometry {
 public:
  explicit SplitGeometry(SplitOrientation orientation = SplitOrientation::Stacked) : orientation_(orientation) {}

  SplitOrientation orientation() const { return orientation_; }
  void set_orientation(SplitOrientation o) { orientation_ = o; }
  // Least sizes of the panes along the split (none at first).
  void set_min_sizes(std::optional<LONG> pane1, std::optional<LONG> pane2) { min1_ = pane1; min2_ = pane2; }
  // The size kept for pane 2 (none at first); a drag sets it.
  std::optional<LONG> kept_size() const { return kept_; }
  void set_kept_size(std::optional<LONG> size) { kept_ = size; }

  // First layout in the area (the client area less the view's border): the
  // panes share it half and half less the bar, or pane 2 takes its kept size.
  const SplitRects& create(const RECT& area);
  // A new area: pane 2 keeps its size (not below its least size), the bar
  // goes above it, but not above the top (left) of the area.
  const SplitRects& resize(const RECT& area);
  const SplitRects& rects() const { return rects_; }

  bool on_bar(POINT p) const;
  // A press on the bar starts a drag (true); elsewhere nothing happens.
  bool press(POINT p);
  // While dragging, the bar moves with the pointer as long as the pointer
  // is over the panes or comes back towards them; it stops at pane 1's top
  // (left) and where a pane would get below its least size. Pane 2's kept
  // size follows. True when the bar moved.
  bool move(POINT p);
  void release() { dragging_ = false; }
  bool dragging() const { return dragging_; }

 private:
  bool stacked() const { return orientation_ == SplitOrientation::Stacked; }
  LONG along(POINT p) const { return stacked() ? p.y : p.x; }
  LONG start() const { return stacked() ? area_.top : area_.left; }
  LONG end() const { return stacked() ? area_.bottom : area_.right; }
  LONG pane2_size() const;
  void place(LONG bar_start);

  SplitOrientation orientation_;
  std::optional<LONG> min1_, min2_, kept_;
  RECT area_{};
  SplitRects rects_{};
  LONG bar_ = 0;  // where the bar starts along the split
  bool dragging_ = false;
  LONG last_ = 0;  // the pointer's last place along the split
};

// The property-grid panel laid out in the free area of its parent, from the
// bottom up: the footer a zero-height strip at the bottom, the dialog its
// first height, the header 15 pixels above it and 2 pixels left free above
// the header. When the area is lower than the dialog's height plus 100, the
// dialog and the header get no height (the 2 pixels stay taken).
constexpr LONG kPropGridHeaderHeight = 15;
constexpr LONG kPropGridGap = 2;
constexpr LONG kPropGridRoomNeeded = 100;

struct PropGridRects {
  RECT footer, dialog, header;
  RECT remaining;  // what is left of the area for the parent's other windows
  bool collapsed = false;
};

PropGridRects layout_prop_grid(const RECT& free_area, LONG dialog_height);

}  // namespace vedor
