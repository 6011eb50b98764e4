// The host's progress window (IPtxProgress of the instance) over the UI
// model's progress window. Slot 3 opens it; 8 sets its caption, 5 its label
// and range, 6 its position, 10 the text of the step; 7, 9 and 4 close it,
// in this order, and the window goes with the last one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/itf/constants.h"
#include "platform/ui/progress.h"

namespace host {

class Progress {
 public:
  explicit Progress(ui::CWnd* parent = nullptr) : parent_(parent) {}
  ~Progress();
  void set_parent(ui::CWnd* parent) { parent_ = parent; }

  HRESULT open();
  HRESULT set_caption(std::wstring_view caption, LONG flag);
  HRESULT set_range(std::wstring_view label, LONG minimum, LONG maximum);
  HRESULT set_position(LONG position);
  HRESULT set_step_text(std::wstring_view text);
  // The closing calls: 1 (slot 7), 2 (slot 9), 3 (slot 4, which closes the
  // window whatever came before).
  HRESULT end(int step);

  // The open window; null when closed.
  ui::CProgressWnd* window() const { return window_.get(); }
  // Each call, as "open", "caption Generowanie wypłat", "range  0 5",
  // "position 3", "end 1", ... for tests.
  const std::vector<std::wstring>& calls() const { return calls_; }

 private:
  HRESULT not_open(const wchar_t* what);
  ui::CWnd* parent_;
  std::unique_ptr<ui::CProgressWnd> window_;
  std::vector<std::wstring> calls_;
};

}  // namespace host
