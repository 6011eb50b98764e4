// A dialog's flexible layout: the controls that move or grow with the
// window's lower right corner. Capture takes the window's size and the
// controls' places as the starting point; that size is also the window's
// minimum unless SetMinSize gives another. While captured, the layout is the
// one ResizeWindow follows for that window.
#pragma once

#include <vector>

#include "platform/ui/wnd.h"

namespace ui {

inline constexpr unsigned kFlexMoveX = 1, kFlexMoveY = 2, kFlexGrowX = 4, kFlexGrowY = 8;

class PAVENTO_API FlexLayout {
 public:
  FlexLayout() = default;
  FlexLayout(const FlexLayout&) = delete;
  FlexLayout& operator=(const FlexLayout&) = delete;
  ~FlexLayout();

  void Clear() { entries_.clear(); }
  void Add(UINT id, unsigned how) { entries_.push_back({id, how, {}}); }
  void Capture(CWnd& window);
  // Takes the controls' places anew at the window's present size (after the
  // window moved some itself), keeping the minimum; nothing before Capture.
  void Retake(CWnd& window);
  // The smallest client size a resize gives the window.
  void SetMinSize(int width, int height) { minWidth_ = width, minHeight_ = height; }
  int MinWidth() const { return minWidth_; }
  int MinHeight() const { return minHeight_; }
  // Gives the window a new client size, no smaller than the minimum, and lays
  // the controls out for it.
  void Resize(CWnd& window, int width, int height);
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    UINT id;
    unsigned how;
    RECT rect;
  };
  std::vector<Entry> entries_;
  RECT start_{};
  int minWidth_ = 0, minHeight_ = 0;
  CWnd* window_ = nullptr;
};

// Resizes a window as the user drags its corner: by its captured layout when
// it has one, else the window alone.
PAVENTO_API void ResizeWindow(CWnd& window, int width, int height);

}  // namespace ui
