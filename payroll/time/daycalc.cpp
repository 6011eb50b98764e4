/*
 * Supplies the groundwork of the day calculation: reading variants and recordsets, asking the work
 * calendar about days, currency arithmetic, and the lifetime and mode selection of DayCalcState.
 * The calendar and currency helpers in detail throw on a failed HRESULT, while MulDivRoundCurrency
 * returns it. A state attaches itself to its payout when built and detaches when destroyed, so the
 * payout must outlive it. Its modeFlag decides which of the payout's two month calendars the code
 * works on, and the index in the payout's tables decides which corrected payout is current.
 */
#include "payroll/time/daycalc.h"

#include <cmath>
#include <cwctype>

#include "base/object/sqlhelpers.h"
#include "payroll/time/internal.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/money.h"
#include "varimo/recordset.h"

namespace paytime {

namespace detail {

DATE DayOnly(DATE d) { return std::floor(d); }

int DayOfMonth(DATE d) {
  com::DateParts p;
  if (!com::parts_from_date(d, &p)) com::throw_error(E_INVALIDARG, L"invalid date");
  return p.day;
}

com::Variant Column(db::Recordset* rs, const wchar_t* name) {
  if (!rs) com::throw_error(E_POINTER, L"no recordset");
  auto fields = rs->Fields();
  db::Field* f = fields->Item(name);
  return f->Value();
}

// Strict on purpose of type: a null, or an integer 1, counts as false, as nothing is converted.
bool IsTrue(const VARIANT& v) { return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE; }

// Text that is no number gives the fallback just as a null does, so a caller cannot tell a bad
// value from a missing one.
LONG LongOr(const VARIANT& v, LONG fallback) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return fallback;
  com::Variant out;
  if (FAILED(com::Variant(v).change_type(VT_I4, &out))) return fallback;
  return out.lVal;
}

// Callers must test the valid mark, not the date: 0 is itself an OLE date, 30 December 1899.
MarkedDate DateOf(const VARIANT& v) {
  if (v.vt == VT_DATE) return {v.date, true};
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
  com::Variant out;
  if (FAILED(com::Variant(v).change_type(VT_DATE, &out))) return {};
  return {out.date, true};
}

com::ComPtr<IEmployeeTime> OpenEmployeeTime(db::Connection* connection, LONG employee) {
  com::ComPtr<IEmployeeTime> time;
  com::throw_if_failed(CoCreateInstance(CLSID_HostEmployeeTime, nullptr, CLSCTX_ALL, IID_IEmployeeTime, time.put_void()));
  com::throw_if_failed(time->Open(connection, employee));
  return time;
}

ContractChain ChainAt(IEmployeeTime& time, bool gross, DATE day) {
  com::Bstr ids;
  com::Variant from;
  com::throw_if_failed(gross ? time.GrossBaseContractChain(day, ids.put(), &from)
                             : time.BaseContractChain(day, ids.put(), &from));
  ContractChain c;
  c.ids = ids.str();
  c.from = DateOf(from);
  // Without a reference date the month end stays unmarked too. A date of 1 December 2024 gives 31
  // December 2024.
  if (c.from.valid) c.monthLast = {GetDateOnly(GDO_MONTH_LAST, c.from.date), true};
  return c;
}

// Without parameters the recordset is created here and then opened; with them OpenRS hands one
// back through the pointer. Either way the caller gets its own reference.
com::ComPtr<db::Recordset> Query(db::Connection* c, const std::wstring& sql, const std::vector<com::Variant>& params) {
  com::ComPtr<db::Recordset> rs;
  if (params.empty()) {
    rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(c, rs.get(), sql));
  } else {
    com::throw_if_failed(OpenRS(c, rs.put(), sql, params));
  }
  return rs;
}

LONG Norm(IWorkCalendar& cal, DATE day) {
  LONG norm = 0, night = 0;
  com::throw_if_failed(cal.DayNorm(day, &norm, &night));
  return norm;
}

// Reads the day's (first) absence into the day record: its type and, by
// type, the sickness details, the holiday modes or the maternity details.
void ReadDayAbsence(IWorkCalendar& cal, DATE d, MonthDay& day) {
  com::throw_if_failed(cal.DayAbsence(d, &day.absenceType));
  // A type that matches no branch leaves the detail fields as they were, so the day record should
  // come in freshly reset.
  const LONG t = day.absenceType;
  if (t == 0 || t == 8) {
    LONG result = 0;
    com::Bstr code;
    CY pct{}, amount{};
    VARIANT_BOOL occupational = VARIANT_FALSE, flag = VARIANT_FALSE;
    com::throw_if_failed(cal.AbsenceDetails(d, &result, code.put(), nullptr, nullptr, nullptr, &pct, &occupational,
                                            &flag, &amount, nullptr));
    day.absenceCode = code.str();
    day.sicknessPercent = WholePercent(pct);
    day.absenceAmount = amount;
    day.occupational = occupational;
    day.absenceFlag = flag == VARIANT_TRUE ? 1 : 0;
  } else if (t == 1 || t == 14) {
    LONG third = 0;
    com::throw_if_failed(cal.AbsenceHolidayMode(d, &day.holidayFixed, &day.holidayVariable, &third));
  } else if (t == 2) {
    LONG result = 0;
    CY pct{};
    VARIANT_BOOL maternity = VARIANT_FALSE;
    com::throw_if_failed(cal.AbsenceDetails(d, &result, nullptr, nullptr, nullptr, nullptr, &pct, nullptr, nullptr,
                                            nullptr, &maternity));
    day.sicknessPercent = WholePercent(pct);
    day.maternity = maternity != 0 ? 1 : 0;
  }
}

bool HasAbsence(IWorkCalendar& cal, DATE day) {
  VARIANT_BOOL has = VARIANT_FALSE;
  com::throw_if_failed(cal.HasAbsence(day, -1, &has));
  return has == VARIANT_TRUE;
}

void NormOutside(IWorkCalendar& cal, DATE monthFirst, DATE monthLast, DATE periodFirst, DATE periodLast, LONG* before,
                 LONG* beforeDays, LONG* after, LONG* afterDays) {
  *before = *beforeDays = *after = *afterDays = 0;
  // Comparing whole days keeps a time of day from faking a gap, and a period that starts with the
  // month skips the call, which would get a reversed range. For a month from 1 February and a
  // period from the 10th, the range is the 1st to the 9th.
  if (DayOnly(periodFirst) > DayOnly(monthFirst))
    com::throw_if_failed(cal.NormBetween(monthFirst, PreviousDay(periodFirst), periodFirst, before, beforeDays));
  if (DayOnly(periodLast) < DayOnly(monthLast))
    com::throw_if_failed(cal.NormBetween(NextDay(periodLast), monthLast, periodLast, after, afterDays));
}

void AppendDayRanges(IWorkCalendar& cal, DATE d, MonthDay& day) {
  com::Variant ra, fa, rb, fb;
  LONG na = 0, nb = 0;
  com::throw_if_failed(cal.DayRanges(d, &ra, &fa, &na, &rb, &fb, &nb));
  auto append = [](const VARIANT& ranges, const VARIANT& factors, LONG n, std::vector<HourRange>& to) {
    // Leaves before the array check, so a day without ranges may return variants that hold no
    // array.
    if (n <= 0) return;
    if (!(ranges.vt & VT_ARRAY) || !(factors.vt & VT_ARRAY) || !ranges.parray || !factors.parray)
      com::throw_error(E_UNEXPECTED, L"the hour ranges of a day are not arrays");
    for (LONG i = 0; i < n; ++i) {
      HourRange r;
      com::throw_if_failed(SafeArrayGetElement(ranges.parray, &i, &r.word));
      com::throw_if_failed(SafeArrayGetElement(factors.parray, &i, &r.factor));
      // Adds to what the lists already hold: reading a day twice without a reset would double its
      // ranges.
      to.push_back(r);
    }
  };
  append(ra, fa, na, day.rangesA);
  append(rb, fb, nb, day.rangesB);
}

// Type 14 is left out here but included in IsPaidAbsenceType, so the two tests are not
// interchangeable.
bool IsPaidOtherAbsence(LONG t) { return t == 5 || t == 6 || t == 7 || t == 10 || t == 11; }

CY Mul(CY a, CY b, LONG decimals) {
  CY out{};
  com::throw_if_failed(BroMulRound64C(a, b, &out, decimals));
  return out;
}

CY Div(CY a, CY b, LONG decimals, const std::wstring& what) {
  if (b.int64 == 0) {
    // Zero over zero counts as nothing to share out and gives 0; any other amount over zero
    // throws, naming the quantity in the message.
    if (a.int64 == 0) return CY{0};
    com::throw_error(DISP_E_DIVBYZERO, L"Dzielenie przez zero: " + what + L".");
  }
  CY out{};
  com::throw_if_failed(BroDivRound64C(a, b, &out, decimals));
  return out;
}

CY Scale(CY value, CY num, CY den, LONG decimals, const std::wstring& what) {
  if (den.int64 == 0) {
    if (value.int64 == 0 || num.int64 == 0) return CY{0};
    com::throw_error(DISP_E_DIVBYZERO, L"Dzielenie przez zero: " + what + L".");
  }
  CY out{};
  com::throw_if_failed(ScaleCurrency(&out, value, num, den, decimals));
  return out;
}

CY Rounded(CY value, LONG decimals) {
  com::throw_if_failed(BroRound64C(&value, decimals));
  return value;
}

LONG DaysInMonthOf(DATE d) {
  com::DateParts p;
  if (!com::parts_from_date(d, &p)) com::throw_error(E_INVALIDARG, L"invalid date");
  return CCalendarUtils::GetLastDayOfMonth(p.year, p.month);
}

}  // namespace detail

bool IsPaidAbsenceType(uint32_t t) { return t == 5 || t == 6 || t == 7 || t == 10 || t == 11 || t == 14; }

HRESULT MulDivRoundCurrency(CY* out, CY value, CY num, CY den, LONG decimals) {
  if (!out) return E_POINTER;
  if (den.int64 == 0) return DISP_E_DIVBYZERO;
  // Equal factors skip the arithmetic, so a large value cannot overflow in the product. The value
  // is also not rounded: 10.0050 stays 10.0050 even with 2 decimals.
  if (num.int64 == den.int64) {
    *out = value;
    return S_OK;
  }
  if (num.int64 == -den.int64) {
    // The smallest 64-bit value has no positive counterpart, so negating it would overflow.
    if (value.int64 == INT64_MIN) return DISP_E_OVERFLOW;
    *out = CY{-value.int64};
    return S_OK;
  }
  // Multiplies before dividing so that a fraction is not cut short early: 100 × 1 ÷ 3 gives 33.33
  // at 2 decimals. The output is written only if each step succeeds.
  CY product{}, quotient{};
  HRESULT hr = BroMul64C(value, num, &product);
  if (SUCCEEDED(hr)) hr = BroDiv64C(product, den, &quotient);
  if (SUCCEEDED(hr)) hr = BroRound64C(&quotient, decimals);
  if (SUCCEEDED(hr)) *out = quotient;
  return hr;
}

// Absorbs the rounding error of date differences before cutting the fraction: 2.999999 becomes 3
// and -2.999999 becomes -3, while 2.5 still gives 2.
LONG SpanToWholeDays(double span) {
  constexpr double kHalfSecond = 5.787037037037037e-6;
  return static_cast<LONG>(std::trunc(span > 0 ? span + kHalfSecond : span - kHalfSecond));
}

MonthDay& MonthCalendar::Day(int d) {
  // Checks against 31, not the length of the month, so day 30 of a February calendar is reachable
  // and simply keeps its reset values unless written.
  if (d < 1 || d > 31) com::throw_error(E_INVALIDARG, L"day of month outside 1..31");
  return days_[d - 1];
}

// The cast only shares the range check; the other overload changes nothing, so a const calendar
// stays unmodified.
const MonthDay& MonthCalendar::Day(int d) const { return const_cast<MonthCalendar*>(this)->Day(d); }

DayCalcState::DayCalcState(TimePayout& payout) : payout_(payout) {
  com::ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(CLSID_HostWorkCalendar, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
  if (SUCCEEDED(hr)) hr = OleRun(unknown.get());
  if (SUCCEEDED(hr)) hr = unknown->QueryInterface(IID_IWorkCalendar, calendar_.put_void());
  // A missing interface is tolerated here and surfaces later, when Calendar() finds the reference
  // empty and throws.
  if (FAILED(hr) && hr != E_NOINTERFACE) com::throw_error(hr, L"the work calendar component cannot be created");
  rs_a_ = db::Recordset::Create();
  rs_b_ = db::Recordset::Create();
  // Comes last, so a constructor that throws earlier never leaves the payout pointing at a state
  // that does not exist.
  payout_.Attach(this);
}

DayCalcState::~DayCalcState() { payout_.Attach(nullptr); }

IWorkCalendar& DayCalcState::Calendar() {
  if (!calendar_) com::throw_error(E_POINTER, L"no work calendar component");
  return *calendar_;
}

// Chosen anew at each call; a reference kept across a mode switch would still point at the other
// month.
MonthCalendar& DayCalcState::ActiveCalendar() {
  TimeTables& t = payout_.Tables();
  return modeFlag == kCorrectionMode ? t.calculationCalendar : t.generationCalendar;
}

const CorrectedPayout& DayCalcState::CurrentCorrected() {
  TimeTables& t = payout_.Tables();
  // The index is -1 until one is chosen, so this also catches a call made too early. The returned
  // reference lasts only while the corrected list is not changed.
  if (t.currentCorrected < 0 || t.currentCorrected >= static_cast<LONG>(t.corrected.size()))
    com::throw_error(E_INVALIDARG, L"no corrected payout at the current index");
  return t.corrected[t.currentCorrected];
}

std::vector<LONG> ParseContractIds(std::wstring_view ids) {
  std::vector<LONG> out;
  size_t i = 0;
  auto blank = [&] { while (i < ids.size() && std::iswspace(ids[i])) ++i; };
  blank();
  // Blank text is an empty chain, but this holds only at the start: after a comma a number must
  // follow, so "12," throws.
  if (i == ids.size()) return out;
  for (;;) {
    blank();
    const bool negative = i < ids.size() && ids[i] == L'-';
    if (negative) ++i;
    long long v = 0;
    size_t digits = 0;
    // Eleven digits already exceed the 32-bit range and fit easily in v, so the cap prevents
    // overflow; a twelfth digit is left over and fails the comma check.
    while (i < ids.size() && std::iswdigit(ids[i]) && digits < 11) {
      v = v * 10 + (ids[i] - L'0');
      ++i;
      ++digits;
    }
    // The sign goes in before the range check, so that -2147483648 is accepted although its
    // positive form would not be.
    if (negative) v = -v;
    if (!digits || v < INT32_MIN || v > INT32_MAX)
      com::throw_error(E_INVALIDARG, L"the contract chain is not a list of contract ids: " + std::wstring(ids));
    out.push_back(static_cast<LONG>(v));
    blank();
    if (i == ids.size()) return out;
    if (ids[i] != L',')
      com::throw_error(E_INVALIDARG, L"the contract chain is not a list of contract ids: " + std::wstring(ids));
    ++i;
  }
}

}  // namespace paytime
