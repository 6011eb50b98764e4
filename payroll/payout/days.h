// The day-by-day data of a payout's components: the entries of the dated
// definitions (31 per component), the absence attributes of a component,
// the day records of the settlement month, the per-component comments and
// the time evaluation that spreads the definitions' values over the days.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/com/com.h"

namespace payout {

class CCoWyplataPQV;

inline constexpr LONG kDaysInTable = 31;

// One component on one day of the month.
struct SPD_INFO {
  // 0 none, -1 the component's own general definition is to fill the day,
  // else the spd_Id valid that day
  LONG definitionId = 0;
  CY computed{};  // the definition's value
  CY nominal{};   // the day's nominal amount
  CY hourlyRate{};
  CY rate2{};
  CY nightRate{};
  CY sickReduction{};
  CY leaveReduction{};
  CY valueInc{}, valueDec{};
  CY emReInc{}, emReDec{};
  CY chWyInc{}, chWyDec{};
  CY sickInc{}, sickDec{};
  CY healthInc{}, healthDec{};
  CY night{};
  CY overtime{};
  CY fep{};  // the day's amount on a day with the day flag
  CY fepInc{}, fepDec{};
  LONG extra1 = 0;
  intptr_t extra2 = 0;
};

// A component's absence attributes, set by the time evaluation.
struct SP_ABS_INFO {
  bool keepAmount = false;
  bool keepEmRe = false;
  bool keepFep = false;
  bool keepChWy = false;
  bool keepSick = false;
  bool keepHealth = false;
  bool workedDay = false;
  LONG dayNumber = 0;
};

// A list of components with 31 entries each (entry = position * 31 + day - 1).
struct DefinitionSet {
  std::vector<LONG> ids;
  std::vector<SPD_INFO> entries;

  // The position of the component; -1 when it is not listed.
  LONG IndexOf(LONG id) const;
  // Lists the component with 31 empty entries; its position.
  LONG Append(LONG id);
  // The component's entry of day 1..31; null outside.
  SPD_INFO* Entry(LONG id, LONG day);
  void Clear() {
    ids.clear();
    entries.clear();
  }
};

// Day types of the day records.
inline constexpr LONG kDayNoAbsence = -1;
inline constexpr LONG kDaySickness = 0;
inline constexpr LONG kDayHolidayLeave = 1;
inline constexpr LONG kDayMaternity = 2;
inline constexpr LONG kDayCare = 8;
// The paid-like-leave group: 1, 5, 6, 7, 10, 11, 14.
bool IsPaidLikeLeave(LONG dayType);

// One day of the settlement month.
struct PayoutDay {
  LONG hours = 0;       // the day's absence hours, in minutes
  LONG otherHours = 0;  // the remaining hours, in minutes
  LONG dayType = kDayNoAbsence;
  LONG leaveSubKind = 0;
  std::wstring zusCode;
  LONG benefitMarker = 0;
  CY benefitAmount{};
  LONG secondDayType = kDayNoAbsence;
  LONG dayFlag = 0;  // set for the days a component covers
};
using DayTable = std::array<PayoutDay, kDaysInTable>;

// A comment of a component, written to the tracking document.
struct KOMENTARZ_SP {
  LONG componentId = 0;
  std::wstring title;  // left empty by the passes
  std::wstring text;
  com::Variant value;
};

// Spreads a component's computed definition values over the days of the
// month. The default gives each day that has a definition the definition's
// value as its nominal amount, and as its FEP amount on a day with the day
// flag; the time-based components replace it.
class TimeEvaluation {
 public:
  virtual ~TimeEvaluation() = default;
  virtual HRESULT EvaluateTimeComponent(CCoWyplataPQV& payout, LONG componentId);
  // The payout's overtime and night supplements; without time records
  // there are none.
  virtual HRESULT CalcOvertimeSupplements(CCoWyplataPQV& payout, CY* overtime, CY* night);
};

}  // namespace payout
