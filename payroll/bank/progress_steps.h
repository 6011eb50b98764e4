// The host's progress window of a two-step run: opened with the names of
// its steps, each step started with a caption and a range, and closed on
// every way out (the destructor closes what is still open).
#pragma once

#include <string>

#include "host/itf/instance.h"
#include "platform/com/com.h"

namespace payroll::bank {

class ProgressSteps {
 public:
  // E_POINTER from ok() when the instance offers no progress window.
  ProgressSteps(IUnknown* instance, const std::wstring& first, const std::wstring& second);
  ~ProgressSteps() { Close(); }
  ProgressSteps(const ProgressSteps&) = delete;
  ProgressSteps& operator=(const ProgressSteps&) = delete;

  bool ok() const { return progress_ != nullptr; }
  void Start(const wchar_t* caption, LONG maximum);
  void Position(LONG position);
  // Ends the current step; the first ends with slot 7, the second with 9.
  void EndStep();
  void Close();

 private:
  com::ComPtr<IPtxProgress> progress_;
  int ended_ = 0;
  bool closed_ = false;
};

}  // namespace payroll::bank
