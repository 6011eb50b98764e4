/*
 * Drives one progress window, owned by window_, and answers each step with an HRESULT. The steps
 * first append themselves to calls_ and only then look at window_, so the log also holds refused
 * calls. open has to come first, and after end(3) it may be called again.
 */
#include "host/progress.h"

#include "host/itf/instance.h"
#include "platform/com/error.h"

namespace host {

Progress::~Progress() {
  // The window may be gone already while the object still holds it, so only a living one is
  // destroyed.
  if (window_ && window_->IsWindow()) window_->DestroyWindow();
}

HRESULT Progress::not_open(const wchar_t* what) {
  return com::set_error_info(E_UNEXPECTED, std::wstring(L"the progress window is not open (") + what + L")",
                             IID_IPtxProgress);
}

HRESULT Progress::open() {
  calls_.push_back(L"open");
  if (window_) return com::set_error_info(E_UNEXPECTED, L"the progress window is already open", IID_IPtxProgress);
  window_ = std::make_unique<ui::CProgressWnd>();
  window_->Create(parent_, L"", false);
  return S_OK;
}

HRESULT Progress::set_caption(std::wstring_view caption, LONG flag) {
  calls_.push_back(L"caption " + std::wstring(caption) + L" " + std::to_wstring(flag));
  if (!window_) return not_open(L"caption");
  window_->SetWindowText(caption);
  return S_OK;
}

HRESULT Progress::set_range(std::wstring_view label, LONG minimum, LONG maximum) {
  calls_.push_back(L"range " + std::wstring(label) + L" " + std::to_wstring(minimum) + L" " + std::to_wstring(maximum));
  if (!window_) return not_open(L"range");
  // Equal bounds pass, 5 to 0 does not; a refused range leaves the label, range and position as
  // they were.
  if (maximum < minimum)
    return com::set_error_info(E_INVALIDARG, L"the progress range ends before it starts", IID_IPtxProgress);
  window_->SetText(label);
  window_->SetRange(minimum, maximum);
  window_->SetPos(minimum);
  return S_OK;
}

HRESULT Progress::set_position(LONG position) {
  calls_.push_back(L"position " + std::to_wstring(position));
  if (!window_) return not_open(L"position");
  window_->SetPos(position);
  return S_OK;
}

HRESULT Progress::set_step_text(std::wstring_view text) {
  calls_.push_back(L"text " + std::wstring(text));
  if (!window_) return not_open(L"text");
  window_->SetText(text);
  return S_OK;
}

HRESULT Progress::end(int step) {
  calls_.push_back(L"end " + std::to_wstring(step));
  if (!window_) return not_open(L"end");
  // Steps 1 and 2 are only recorded, though they too need an open window. The reset makes later
  // steps answer E_UNEXPECTED until the next open.
  if (step == 3) {
    window_->DestroyWindow();
    window_.reset();
  }
  return S_OK;
}

}  // namespace host
