// Varimo's date edit with its range message: given a range (the first day,
// the last day or both), it refuses a typed day outside it.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/controls.h"

namespace varimo {

// The range message: lParam points to a DateEditRange.
constexpr UINT DEM_SETRANGE = 32777;
inline constexpr LONG kRangeFrom = 1;  // the first day is set
inline constexpr LONG kRangeTo = 2;    // the last day is set

struct DateEditRange {
  LONG flags = 0;
  DATE from = 0;
  DATE to = 0;
};

class PAVENTO_API CRangeDateEdit : public ui::CDateEdit {
 public:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  const DateEditRange& Range() const { return range_; }
  // Whether the day keeps to the range (a day without a range always does).
  bool InRange(DATE day) const;

 protected:
  std::wstring CheckTyped(std::wstring_view text) const override;

 private:
  DateEditRange range_;
};

}  // namespace varimo
