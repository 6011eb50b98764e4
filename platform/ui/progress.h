// The progress window that long runs show: steps (range, position, text) and
// a Cancel button whose flag the run polls.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/wnd.h"

namespace ui {

class PAVENTO_API CProgressWnd : public CWnd {
 public:
  std::wstring KindName() const override { return L"progress window"; }
  // Shows the window (modeless) for parent.
  BOOL Create(CWnd* parent, std::wstring_view caption, bool canCancel = true);
  void SetRange(int lower, int upper);
  void SetPos(int pos);
  void SetStep(int step) { step_ = step; }
  void StepIt();
  void SetText(std::wstring_view text);
  int GetPos() const { return pos_; }
  int GetLower() const { return lower_; }
  int GetUpper() const { return upper_; }
  const std::wstring& GetText() const { return textLine_; }
  // Every text the window showed, in order.
  const std::vector<std::wstring>& Texts() const { return texts_; }
  bool CanCancel() const { return canCancel_; }
  // The user pressed Cancel; may be called from any thread.
  void Cancel() { cancelled_ = true; }
  bool IsCancelled() const { return cancelled_; }

 private:
  void Changed();
  int lower_ = 0, upper_ = 100, pos_ = 0, step_ = 1;
  std::wstring textLine_;
  std::vector<std::wstring> texts_;
  bool canCancel_ = true;
  std::atomic<bool> cancelled_{false};
};

}  // namespace ui
