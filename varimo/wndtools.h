// WndTools::CWindowVerticallyResizer: closes and reopens a band of a dialog.
// The controls of the window from firstId to lastId (in the window's child
// order, both included) move up by the band's height when it closes and back
// when it reopens; the window itself gets shorter and taller by the same.
// It records what it moved and the state of the band, so that a window can
// show no gap where a row is hidden.
#pragma once

#include <vector>

#include "platform/ui/wnd.h"

namespace WndTools {

class PAVENTO_API CWindowVerticallyResizer {
 public:
  explicit CWindowVerticallyResizer(ui::CWnd* wnd = nullptr) : wnd_(wnd) {}
  void SetWindow(ui::CWnd* wnd) { wnd_ = wnd; }
  // The band: the controls that move and its height. The band starts open.
  void Setup(UINT firstId, UINT lastId, int height);
  // open: the band shown (the controls at their places); otherwise closed.
  // A second call with the same state moves nothing.
  void Resize(bool open);
  bool IsOpen() const { return open_; }
  int GetHeight() const { return height_; }
  // The controls that move with the band, in the window's order.
  const std::vector<UINT>& GetMovedIds() const { return moved_; }

 private:
  void Shift(int dy);
  ui::CWnd* wnd_;
  std::vector<UINT> moved_;
  int height_ = 0;
  bool open_ = true;
};

}  // namespace WndTools
