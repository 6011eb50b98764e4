// The day calculation of an extended payout: the month calendar of the
// payout's contract period with its work-time statistics, the earlier payouts
// that time-record corrections reopen and the switch to and from their
// period, and the holiday-pay amounts and time counts.
//
// DayCalcState works over TimePayout, the few services of its payout it
// uses: the value registers, the payout's dates and connection, its row and
// component rows, and the tables it fills (two month calendars, the
// corrected payouts, the other-contracts fields). A test fills one of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/itf/payroll.h"
#include "payroll/payout/days.h"
#include "payroll/payout/genstate.h"
#include "payroll/payout/registers.h"
#include "payroll/payout/sickpay.h"
#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace paytime {

// An hour range: bits 0-15 end minute, 16-30 start minute, bit 31 day-time
// mark; its factor in percent.
struct HourRange {
  LONG word = 0;
  CY factor{};
};

// One day of a month calendar; every field starts at its reset value.
struct MonthDay {
  LONG norm = 0;
  LONG nightNorm = 0;
  LONG dayType = -1;  // 0 working day, 1 free day, 2 holiday
  LONG worked = 0;
  LONG nightWorked = 0;
  LONG paidOvertime = 0;
  LONG paidNightOvertime = 0;
  LONG overtimeToSettle = 0;
  LONG absenceToDeduct = 0;
  LONG absenceToSettle = 0;
  LONG changed = 0;
  LONG absenceType = -1;
  LONG sicknessPercent = 0;
  std::wstring absenceCode;
  CY absenceAmount{};
  LONG occupational = 0;
  LONG absenceFlag = 0;
  LONG maternity = 0;
  com::Variant attributeId;
  com::Variant attributeName{L""};
  com::Variant attributeFactor{com::Variant::currency(100 * 10000LL)};
  LONG holidayFixed = 0;
  LONG holidayVariable = 0;
  LONG absenceComponentType = 0;
  CY absenceValue{};
  CY overtimeValue{};
  CY nightValue{};
  LONG secondAbsenceType = -1;
  std::wstring secondAbsenceCode;
  LONG secondHolidayFixed = 0;
  LONG secondHolidayVariable = 0;
  LONG fallbackAbsenceType = -1;
  LONG secondAbsencePercent = 0;
  LONG extraBase = 0;
  // the first and second hour-range lists of the day
  std::vector<HourRange> rangesA;
  std::vector<HourRange> rangesB;
};

// 31 day records, day d of the month in Day(d).
class MonthCalendar {
 public:
  // E_INVALIDARG as a com_error outside 1..31.
  MonthDay& Day(int d);
  const MonthDay& Day(int d) const;
  void Reset() { days_.fill(MonthDay{}); }

 private:
  std::array<MonthDay, 31> days_{};
};

// An OLE date with its validity mark.
struct MarkedDate {
  DATE date = 0;
  bool valid = false;
};

// A contract chain: the contract ids as the employee time component gives
// them, its reference date and the last day of that date's month.
struct ContractChain {
  std::wstring ids;
  MarkedDate from;
  MarkedDate monthLast;
};

// An earlier payout that the time-record corrections reopen.
struct CorrectedPayout {
  LONG payoutId = 0;
  LONG contractId = 0;
  LONG paySetId = 0;
  LONG sickPayDays = 0, benefitDays = 0;                // first pass
  LONG sickPayDaysReversal = 0, benefitDaysReversal = 0;  // reversal pass
  LONG firstBenefitDay = 0;
  LONG workedDays = 0;
  LONG workedMinutes = 0;
  MarkedDate periodFirst, periodLast;
  MarkedDate payDate, payrollMonth;
  MarkedDate monthFirst, monthLast;
  LONG pensionBaseExceeded = 0;
  std::array<CY, 5> holidayBases{};  // St0, St3, St12, Zm3, Zm12
  std::wstring listNumber;
};

// The payout's dates and keys the day calculation reads.
struct PayoutPeriod {
  LONG employeeId = 0;
  LONG contractId = 0;
  DATE contractStart = 0;  // up_DataOd
  DATE month = 0;          // lp_Miesiac
  DATE monthFirst = 0, monthLast = 0;
  DATE periodFirst = 0, periodLast = 0;  // the contract period within the month
};

// The tables of the payout the day calculation fills.
struct TimeTables {
  MonthCalendar generationCalendar;
  MonthCalendar calculationCalendar;
  LONG otherContractsPaidAbsenceMinutes = 0;
  uint8_t otherContractsSickness = 0;
  std::vector<CorrectedPayout> corrected;
  LONG currentCorrected = -1;
  // the running holiday-leave and paid-absence amounts after the last
  // time-based component (the minimum-wage top-up reads them)
  CY holidayLeaveTotal{};
  CY paidAbsenceTotal{};
};

class DayCalcState;

// What the day calculation uses of its payout.
class TimePayout {
 public:
  virtual payout::ValueRegisters& Registers() = 0;
  virtual db::Connection* Connection() = 0;
  virtual const PayoutPeriod& Period() = 0;
  virtual TimeTables& Tables() = 0;
  // The payout's row (data set 0), its pay-component rows (data set 1) and
  // the plb_Skladnik rows of its components.
  virtual HRESULT PayoutRow(com::ComPtr<db::Recordset>& rs) = 0;
  virtual HRESULT ComponentRows(com::ComPtr<db::Recordset>& rs) = 0;
  virtual HRESULT Components(com::ComPtr<db::Recordset>& rs) = 0;
  // The plb_SkladnikAbsencja rows of the payout's components.
  virtual HRESULT AbsenceAttributes(com::ComPtr<db::Recordset>& rs) = 0;
  // The generation (own month) component-day table or the corrected
  // payout's (definition set A), and the flags of the generation table's
  // components.
  virtual payout::DefinitionSet& ComponentDays(bool generation) = 0;
  virtual std::vector<payout::SP_ABS_INFO>& ComponentFlags() = 0;
  // The holiday-pay rates of the month into slots 76 to 81 of the register
  // of the mode (argument 1: the hourly bases of the overtime pay).
  virtual HRESULT RunHolidayPayDriver(LONG argument) = 0;
  // The employee's pension/disability and sickness contributions on the two
  // bases, rounded to the decimals, in the register of the selector.
  virtual HRESULT ContributionSum(CY emRe, CY chWy, CY* sum, LONG decimals, LONG selector) = 0;
  // The opening balances, the first-payout month and the base-month lists.
  virtual payout::GenerationState& Generation() = 0;
  // Told by the state made over it.
  virtual void Attach(DayCalcState*) {}

 protected:
  ~TimePayout() = default;
};

// The amounts and day counts of the absences of one month.
using AbsencePayResults = payout::AbsencePay;

// The day accumulators: the day's shares, the changes of the component's
// value and of its bases, and the day's overtime and night supplements.
struct DayAccumulators {
  CY share4{}, share2{};
  CY valueInc{}, valueDec{};
  CY sickInc{}, sickDec{};
  CY emReInc{}, emReDec{};
  CY chWyInc{}, chWyDec{};
  CY fepInc{}, fepDec{};
  CY healthInc{}, healthDec{};
  CY overtime{}, night{};
};

// The absence-attribute marks, one per column of kAbsenceAttributeColumns.
enum AbsenceMark { kMarkReduce, kMarkEmRe, kMarkChWy, kMarkSick, kMarkHealth, kAbsenceMarks };

// Mode flag values; each is also the selector of its register.
constexpr LONG kOwnMonthMode = 1;
constexpr LONG kCorrectionMode = 0;

class DayCalcState {
 public:
  // Creates the work calendar component and the two empty recordsets; a
  // failure other than E_NOINTERFACE is thrown as a com_error, E_NOINTERFACE
  // leaves the reference empty.
  explicit DayCalcState(TimePayout& payout);
  ~DayCalcState();
  DayCalcState(const DayCalcState&) = delete;
  DayCalcState& operator=(const DayCalcState&) = delete;

  // ---- month calendar and statistics ----
  HRESULT CollectContractPeriods();
  HRESULT LoadSettlementBalance();
  bool MonthBeforeContractCovered();
  // The day's attribute name and factor from its attribute id; throws a
  // com_error when they cannot be read.
  void ResolveDayAttribute(MonthDay& day);

  // ---- corrections ----
  HRESULT CollectTimeRecordCorrections();
  HRESULT PrepareCorrectionPass(LONG flag, db::Recordset* a, db::Recordset* b);
  HRESULT FillCorrectionCalendar(DATE periodFirst, DATE periodLast, DATE monthFirst, DATE monthLast);

  // ---- holiday-pay amounts and time counts ----
  HRESULT SumHolidayRelevantComponents(CY* fixedAmount, CY* variableAmount);
  // mode 0 the payout's own month, 1 and 2 the runs of the correction pass
  HRESULT CountHolidayBaseTime(DATE first, DATE last, LONG mode, LONG* minutes, LONG* days);
  HRESULT CountHolidayBaseTimeOfPayout(LONG* minutes, LONG* days);
  HRESULT CountHolidayBaseTimeOfCorrection(LONG* minutes, LONG* days, LONG mode);
  HRESULT CountAbsenceDays(LONG type, LONG* count);

  // ---- day-by-day evaluation of a time-based component ----
  // Fills the component's day records of the payout period in the
  // generation table, its flags, the running totals and slot 88.
  HRESULT EvaluateTimeComponent(LONG componentId);
  // Sets the mark of each absence-attribute column of the current row that
  // is not VARIANT_TRUE; an unreadable row leaves the marks as they are.
  void ReadAbsenceAttributeFlags(db::Recordset* absenceRows);
  // The supplement percent of the register slot, 0 for a component that
  // takes no overtime supplement (components on its row).
  CY OvertimeSupplementPercent(db::Recordset* components, LONG slot);
  // The working days of the payout month.
  LONG MonthWorkingDays();

  // ---- absence reductions of a corrected payout's component ----
  // monthAmount, when given, is the month amount of a month-cycle component
  // before the paid month's absences; the day shares are of it, as in the
  // payout's own month, not of the paid value reduced once more.
  HRESULT ApplyAbsenceReductions(LONG correctedPayoutId, LONG componentId, db::Recordset* components,
                                 db::Recordset* absenceAttributes, DATE periodFirst, DATE periodLast, DATE yearDate,
                                 DATE monthDate, const CY* monthAmount = nullptr);
  // The month value after the period's absences (components on the
  // component's row).
  HRESULT ReducedMonthValue(LONG componentId, CY value, db::Recordset* components, db::Recordset* attributes,
                            CY* result, DATE periodFirst, DATE periodLast);
  // Adds the day's share to the decreases the absence's attributes name
  // (attributes on the component's row of the absence type).
  void AccumulateAbsenceDay(LONG absenceType, db::Recordset* attributes, LONG dayType, LONG variableFlag,
                            LONG registerSelector);
  // Over the component's records of the calculation table: the days it
  // applies and the positive norm minutes of those days; 0 when not listed.
  LONG CountComponentDays(LONG componentId);
  LONG ComponentNormMinutes(LONG componentId);
  // The amounts earlier corrections recorded against the component in the
  // stored tracking document of the payout.
  HRESULT SumCorrectionCommentAmounts(LONG payoutId, const std::wstring& componentName, CY* sum);

  // ---- the sick-pay base ----
  // The net monthly base into slot 75 (own month: also the base-month list
  // and wyp_McPodstChorOd, wyp_McPodstChorDo, wyp_PodstChorob30).
  HRESULT CalcSickBaseFromPayouts(CY* base, uint8_t* windowMoved = nullptr);
  // The gross monthly base into slot 219; E_FAIL when a rate is missing.
  HRESULT CalcSickBase12Months(CY* base);
  // The first day of the month the incapacity chain began in.
  DATE FindIncapacityChainStart(bool gross);
  CY SickBaseFromStartMonth(DATE month, bool gross);
  // The floor of the monthly base; 0 when it does not apply.
  CY MinimumSickBase();

  // ---- the holiday-pay base ----
  HRESULT CalcHolidayPayDriver(LONG restore);
  HRESULT CalcHolidayBases();
  HRESULT CalcCurrentFixedRates(CY* rate, CY* equivalentRate);
  HRESULT CalcCurrentVariableRate(CY* rate);
  // St3, St12, Zm3, Zm12 and the four equivalent rates; S_FALSE (1) when no
  // earlier month has minutes.
  HRESULT CalcHolidayBase(LONG method, LONG pass, std::array<CY, 8>& out);
  HRESULT ComponentFullMonthValue(LONG componentId, CY* value);
  // A base month's days to work (the row's wyp_StatDniDoPrzepr), counted
  // again from the host's calendars in the month the contract began on a
  // day other than the first; the stored count when a calendar fails.
  LONG CountDaysToWork(db::Recordset* row);
  HRESULT LoadPreviousHolidayBases();
  // 1 when the leave continues from the previous month.
  LONG CheckLeaveContinuation(uint8_t* correction);
  HRESULT CalcLeaveEquivalent(CY* amount);
  // The eight hourly rates from the five bases (fixed 0, 3, 12, variable 3, 12).
  void BuildHolidayRates(const std::array<CY, 5>& bases);

  // ---- the absence pay of the month ----
  // The results accumulate into what is passed in (its equivalent and day
  // counts are zeroed first). A failing step fails the calculation.
  HRESULT CalcSickBaseDriver(AbsencePayResults& r);
  HRESULT CountSickPayDaysInYear(LONG* days);
  HRESULT CheckPreviousYearContinuity(LONG* fromDecember, LONG* fromOpeningBalance);
  LONG CountCorrectionSickPayDays();
  bool HasUnsettledLeaveEquivalents();
  HRESULT BalanceFullMonthLeave(CY* leave, CY* other, CY* release);
  void SetDayAbsenceResult(int day, LONG componentType, CY amount);

  // ---- overtime and night supplements of the payout ----
  HRESULT CalcOvertimeSupplements(CY* overtime, CY* night);

  // The dates and keys of the mode: the payout's own month or the current
  // corrected payout's.
  struct ModeContext {
    bool own = true;
    LONG selector = payout::kGenRegister;
    DATE month = 0, monthFirst = 0, monthLast = 0, periodFirst = 0, periodLast = 0;
    LONG excludedPayout = 0;
    const ContractChain* chain = nullptr;
    const ContractChain* grossChain = nullptr;
  };
  ModeContext Mode();

  // The calendar of the current mode.
  MonthCalendar& ActiveCalendar();
  IWorkCalendar* WorkCalendar() const { return calendar_.get(); }
  db::Recordset* RecordsetA() const { return rs_a_.get(); }
  db::Recordset* RecordsetB() const { return rs_b_.get(); }

  // own-month chains (CollectContractPeriods)
  ContractChain baseChain, grossBaseChain;
  // the settlement balance
  LONG overtimeToSettle = 0;
  LONG absenceToSettle = 0;
  LONG modeFlag = kOwnMonthMode;
  LONG reversalPass = 0;
  // correction-mode chains (PrepareCorrectionPass)
  ContractChain correctionBaseChain, correctionGrossBaseChain;
  LONG monthsListSwitch = 0;
  uint8_t runOnce = 1;
  // the holiday time count
  LONG countDays = 0;
  LONG countMinutes = 0;
  // the day evaluation
  DayAccumulators acc;
  CY hourRate{}, nightRate{};
  LONG reducedMark = 0, workedMark = 0;
  std::array<uint8_t, kAbsenceMarks> absenceMarks{};
  // the settlement period's minutes from the work calendar
  LONG periodOvertime = 0, periodAbsence = 0, periodTimeOff = 0;
  // not cleared per day or component
  CY runningHolidayLeave{}, runningPaidAbsence{};
  // the bases of the absence pay
  CY sickBase{};
  // fixed f (0, 3, 12) with variable v (3, 12), then variable 3 and 12 alone
  std::array<CY, 8> holidayRates{};
  std::array<CY, 5> continuedBases{};  // St0, St3, St12, Zm3, Zm12
  LONG leaveContinues = 0;

 private:
  IWorkCalendar& Calendar();
  const CorrectedPayout& CurrentCorrected();

  TimePayout& payout_;
  com::ComPtr<IWorkCalendar> calendar_;
  com::ComPtr<db::Recordset> rs_a_, rs_b_;
};

// 5, 6, 7, 10, 11 and 14: the paid absences other than holiday leave.
bool IsPaidAbsenceType(uint32_t type);
// value × num ÷ den rounded to the decimals; the value itself when num is
// den and its negation when num is -den. DISP_E_DIVBYZERO for den 0.
HRESULT MulDivRoundCurrency(CY* out, CY value, CY num, CY den, LONG decimals);
// A date span in whole days, half a second toward the far side first.
LONG SpanToWholeDays(double span);

// The ids of a contract chain ("12, 13") as integers; E_INVALIDARG as a
// com_error for a part that is not one. An empty text gives none.
std::vector<LONG> ParseContractIds(std::wstring_view ids);

}  // namespace paytime
