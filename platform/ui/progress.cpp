/*
 * Keeps the progress position within its range and tells the current driver about each update
 * while the window exists.
 */
#include "platform/ui/progress.h"

#include <algorithm>

#include "platform/ui/driver.h"

namespace ui {

BOOL CProgressWnd::Create(CWnd* parent, std::wstring_view caption, bool canCancel) {
  if (IsWindow()) return FALSE;
  CreateTopLevel(parent, caption, {});
  canCancel_ = canCancel;
  cancelled_ = false;
  Changed();
  return TRUE;
}

void CProgressWnd::SetRange(int lower, int upper) {
  lower_ = lower;
  // An upper bound below the lower one is raised to it: SetRange(10, 5) gives 10 to 10, and the
  // position becomes 10.
  upper_ = std::max(lower, upper);
  pos_ = std::clamp(pos_, lower_, upper_);
  Changed();
}

void CProgressWnd::SetPos(int pos) {
  pos_ = std::clamp(pos, lower_, upper_);
  Changed();
}

void CProgressWnd::StepIt() { SetPos(pos_ + step_); }

void CProgressWnd::SetText(std::wstring_view text) {
  textLine_ = std::wstring(text);
  texts_.push_back(textLine_);
  Changed();
}

void CProgressWnd::Changed() {
  if (IsWindow()) CurrentDriver().ProgressChanged(*this);
}

}  // namespace ui
