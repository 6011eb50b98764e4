// What generation keeps in a payout besides its registers: the earlier
// payouts it corrects, the amount comments and leave-equivalent records of
// the tracking document, the opening-balance months and the sick and holiday
// month tables of the time-based components.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace payout {

class CorrectionTime;

// An earlier payout that this payout corrects.
struct WYPL_KORYGOWANE_INFO {
  LONG payoutId = 0;
  LONG contractId = 0;
  LONG paySetId = 0;
  DATE periodStart = 0, periodEnd = 0;  // also the validity window of definitions
  bool periodStartValid = false, periodEndValid = false;
  DATE paymentDate = 0, payoutMonth = 0;
  bool paymentDateValid = false, payoutMonthValid = false;
  DATE firstCountedDay = 0, lastCountedDay = 0;
  bool firstCountedDayValid = false, lastCountedDayValid = false;
  bool pensionLimitExceeded = false;
  bool fepLimitExceeded = false;
  // the sick-pay and benefit days of its month recomputed and as paid, the
  // day of the month its sickness benefit began on when recomputed (0
  // none), and its benefit days continuing from the year before
  LONG sickPayDays = 0, sickPayDaysAsPaid = 0;
  LONG benefitDays = 0, benefitDaysAsPaid = 0;
  LONG firstBenefitDay = 0;
  LONG continuationDays = 0;
  // what the settlement of the correction stores: the change of the work
  // days and work time (minutes), the recomputed day count of each day type
  // 0 to 14
  LONG workDayChange = 0, workTimeChange = 0;
  std::array<LONG, 15> dayCounts{};
  std::wstring name;  // lp_Numer of its payroll list
};

// The four read-only record sets of a corrected payout.
struct CalcContextSets {
  com::ComPtr<db::Recordset> rows;         // its plb_WyplataSkladnik rows
  com::ComPtr<db::Recordset> components;   // the plb_Skladnik rows they use
  com::ComPtr<db::Recordset> absences;     // their plb_SkladnikAbsencja rows
  com::ComPtr<db::Recordset> definitions;  // their definitions valid in its period (a copy)
};

// A comment on one amount column of the payout.
struct KOMENTARZ_KWOTA {
  std::wstring column;  // the entry name, without "wyp_"
  std::wstring text;
  com::Variant value;
};

// A leave-equivalent record of the time records.
struct ECP_EKWIWALENT {
  LONG minutes = 0;
  LONG fixedWay = 0, variableWay = 0;
  CY fixedBase{}, variableBase{}, value{};
};

// One month of the employee's opening balances (k = 1..12).
struct OpeningBalanceMonth {
  CY sickAmount{};
  bool sickCounts = false;
  CY holidayFixed{}, holidayVariable{};
  LONG holidayMinutes = 0;
};

// One month back of the holiday-pay base.
struct HolidayBaseMonth {
  LONG minutes = 0;
  CY fixedAmount{}, variableAmount{};
};

// One day of the time records as the tracking document shows it.
struct EcpDay {
  LONG dayType = -1;  // 0 working day, 1 free day, 2 holiday
  LONG norm = 0, nightNorm = 0, worked = 0, nightWorked = 0;
  LONG overtime = 0, nightOvertime = 0, overtimeToSettle = 0;
  LONG absenceToDeduct = 0, absenceToSettle = 0;
  LONG absenceType = -1, sicknessPercent = 0;
  bool occupational = false;
  LONG holidayFixed = 0, holidayVariable = 0, absenceComponentType = 0;
  CY absenceValue{}, overtimeValue{}, nightValue{};
  bool changed = false;
  com::Variant attribute, attributeFactor;
};

// What the minimum-wage top-up compares the payout with besides its own rows
// and registers. Hours are in minutes.
struct MinimumWageFigures {
  // the employee's other payouts of the month: their taxable rows other than
  // type 2 of components that count towards the minimum
  CY othersNominal{}, othersFinal{}, othersPieceworkCommission{}, othersTopUps{};
  // hours to work and worked on payouts of the employee's other contracts
  LONG othersMinutesToWork = 0, othersMinutesWorked = 0;
  // the employee's other contracts in the month: the hours of their
  // paid-like-leave days, and whether a benefit day falls in them
  LONG otherContractsPaidLeave = 0;
  bool otherContractsBenefitDay = false;
  // the holiday pay and paid absence the time-based components left
  CY holidayPayOffset{}, paidAbsenceOffset{};
};

struct GenerationState {
  std::array<EcpDay, 31> ecpDays{};
  std::vector<WYPL_KORYGOWANE_INFO> corrected;
  LONG currentCorrected = 0;
  std::vector<KOMENTARZ_KWOTA> amountComments;
  std::vector<ECP_EKWIWALENT> leaveEquivalents;
  std::array<OpeningBalanceMonth, 12> openingMonths{};
  std::array<CY, 12> sickMonths{};               // entry m - 1: m months back
  std::array<HolidayBaseMonth, 12> holidayMonths{};
  DATE firstPayoutMonth = 0;
  bool firstPayoutMonthValid = false;
  std::wstring listText;     // lp_Numer
  std::wstring contractIds;  // the employee's contracts, for SQL IN
  LONG recalcMode = 1;
  LONG paySetId = 0;
  CY pitExemptBefore{};
  // The minimum-wage figures of the payout, from whoever keeps the month
  // sums and the day calculation; empty: no other payouts and no time data.
  std::function<HRESULT(MinimumWageFigures&)> minimumWageFigures;
  // What the settlement of corrected payouts asks of the time-based
  // evaluation; empty: corrections cannot be settled.
  std::shared_ptr<CorrectionTime> correctionTime;
  // What the settlement of corrected payouts added to the taxable rows, by
  // component: final and nominal value. The rest is the month's own pay.
  std::map<LONG, std::pair<CY, CY>> correctionShares;
  // The payroll calculator's "now"; 0 takes the clock.
  DATE calculatorNow = 0;
};

}  // namespace payout
