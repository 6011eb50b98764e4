// The work calendar component: an employee's days (calendar.h) and the
// settling of the time records by payouts.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "host/payroll/calendar.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/payroll/records.h"
#include "host/payroll/sql.h"
#include "platform/com/object.h"
#include "schema/ids.h"

namespace host::payroll {

namespace {

// Writes an out-parameter, or skips it when the caller passed null, so callers of the component
// may ask for only the results they need.
template <class T, class U>
void put(T* out, U v) {
  if (out) *out = static_cast<T>(v);
}
void put_bool(VARIANT_BOOL* out, bool v) { put(out, v ? VARIANT_TRUE : VARIANT_FALSE); }
// detach() hands the new string to the caller, who must free it. The string that *out held before
// is overwritten, not freed; BenefitDay, which does free it, therefore doesn't use this helper.
void put_text(BSTR* out, const std::wstring& v) {
  if (out) *out = com::Bstr(v).detach();
}

// The position in the table is the absence kind, 0 to 14. The kind lists in the methods below use
// the same numbers, so the order must not change; a new name also needs the bound in the return
// line raised. Other kinds, such as -1 for no absence, give an empty text.
const wchar_t* kind_name(LONG kind) {
  static const wchar_t* names[] = {L"choroba", L"urlop wypoczynkowy", L"urlop macierzyński", L"urlop wychowawczy",
                                   L"urlop bezpłatny", L"zwolnienie okolicznościowe płatne", L"zwolnienie płatne",
                                   L"opieka nad dzieckiem", L"opieka (zasiłek)", L"nieobecność nieusprawiedliwiona",
                                   L"poszukiwanie pracy", L"nieobecność usprawiedliwiona płatna",
                                   L"nieobecność usprawiedliwiona niepłatna", L"służba", L"zwolnienie ze świadectwa pracy"};
  return kind >= 0 && kind < 15 ? names[kind] : L"";
}

bool in(LONG kind, std::initializer_list<LONG> kinds) {
  for (LONG k : kinds)
    if (k == kind) return true;
  return false;
}

// The day-time mark of a packed range.
constexpr unsigned long kDayTime = 0x80000000UL;

// Cuts a range at 06:00 and 22:00 and packs each piece.
void pack(const Range& r, std::vector<LONG>* words, std::vector<CY>* factors) {
  // Minutes from midnight: 360 is 06:00 and 1320 is 22:00. The last piece runs to 2880, so a range
  // may go on past midnight. A range of 300 to 1380 becomes 300-360, 360-1320 and 1320-1380, and
  // only the middle one, i == 1, gets the day-time mark.
  const LONG cuts[] = {0, 360, 1320, 1440 * 2};
  for (int i = 0; i + 1 < 4; ++i) {
    const LONG a = std::max(r.start, cuts[i]), b = std::min(r.end, cuts[i + 1]);
    if (a >= b) continue;
    // The start goes in the high half and the end in the low half. The start stays below 2880, so
    // it never reaches the top bit, which is free for the mark. For 480 to 960 the word is
    // 0x01E003C0, and 0x81E003C0 with the mark.
    unsigned long w = (static_cast<unsigned long>(a) << 16) | static_cast<unsigned long>(b);
    if (i == 1) w |= kDayTime;
    words->push_back(static_cast<LONG>(static_cast<uint32_t>(w)));
    // One factor per piece keeps the two vectors parallel: a range cut in three repeats its factor
    // three times.
    factors->push_back(r.factor);
  }
}

// T must be the C type that vt stands for, as SafeArrayPutElement reads the element through a bare
// pointer: LONG goes with VT_I4 and CY with VT_CY. An empty vector still gives an array, with no
// elements, rather than an empty variant.
template <class T>
void put_array(VARIANT* out, VARTYPE vt, const std::vector<T>& items) {
  if (!out) return;
  VariantInit(out);
  SAFEARRAY* sa = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(items.size()));
  if (!sa) com::throw_error(E_OUTOFMEMORY);
  for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i)
    com::throw_if_failed(SafeArrayPutElement(sa, &i, &items[i]));
  // The type is set only once the array is filled, so a throw above leaves the caller's variant as
  // VT_EMPTY.
  out->vt = static_cast<VARTYPE>(VT_ARRAY | vt);
  out->parray = sa;
}

// Both interfaces work on one state: the connection, the employee and the calendar built from
// them. OpenMonth or Open must come first, and an opening through either interface serves both.
// Day questions go through day_call, period questions mostly through range_call, and both read
// DayRecords from cal(). The settling methods write to the database and then drop the calendar, so
// that later day questions see the new marks.
class WorkCalendar : public com::Object<IWorkCalendar, ITimeRecordsSettlement,
                                        com::SupportErrorInfo<IWorkCalendar, ITimeRecordsSettlement>> {
 public:
  HRESULT OpenMonth(IUnknown* source, LONG employee, DATE first, DATE last) override {
    return cal_call(3, args({arg(employee), arg(first), arg(last)}), [&](std::wstring&) -> HRESULT {
      auto c = connection_of(source);
      // The calendar is built before the fields are set. If the source has no connection or the
      // constructor throws, the component keeps the employee and period it had.
      cal_ = std::make_unique<EmployeeCalendar>(c, employee);
      connection_ = c;
      employee_ = employee;
      first_ = first;
      last_ = last;
      return S_OK;
    });
  }
  HRESULT DayNorm(DATE day, LONG* norm, LONG* nightNorm) override {
    return day_call(4, day, [&](const DayRecord& r, std::wstring& a) {
      put(norm, r.norm);
      put(nightNorm, r.night_norm);
      answer(a, [&] { return args({arg(r.norm), arg(r.night_norm)}); });
    });
  }
  HRESULT DayType(DATE day, LONG* type) override {
    return day_call(5, day, [&](const DayRecord& r, std::wstring& a) {
      put(type, r.type);
      answer(a, [&] { return arg(r.type); });
    });
  }
  HRESULT DayWork(DATE day, LONG* worked, LONG* nightWorked, LONG* paidOvertime, LONG* paidNightOvertime,
                  LONG* overtimeToSettle, LONG* absenceToDeduct, LONG* absenceToSettle, VARIANT_BOOL* changed,
                  VARIANT* attribute, VARIANT_BOOL* halving) override {
    return day_call(6, day, [&](const DayRecord& r, std::wstring& a) {
      put(worked, r.worked);
      put(nightWorked, r.night_worked);
      put(paidOvertime, r.paid_overtime);
      put(paidNightOvertime, r.paid_night_overtime);
      put(overtimeToSettle, r.overtime_to_settle);
      put(absenceToDeduct, r.absence_to_deduct);
      put(absenceToSettle, r.absence_to_settle);
      put_bool(changed, r.changed);
      if (attribute) {
        // VariantInit doesn't release old content, so the variant must hold nothing that needs
        // freeing when it comes in. A day without an attribute answers VT_NULL, which the caller
        // can tell from an attribute of 0.
        VariantInit(attribute);
        if (r.attribute) {
          attribute->vt = VT_I4;
          attribute->lVal = *r.attribute;
        } else {
          attribute->vt = VT_NULL;
        }
      }
      put_bool(halving, r.halving);
      answer(a, [&] {
        return args({arg(r.worked), arg(r.night_worked), arg(r.paid_overtime), arg(r.paid_night_overtime),
                     arg(r.overtime_to_settle), arg(r.absence_to_deduct), arg(r.absence_to_settle),
                     r.changed ? L"true" : L"false"});
      });
    });
  }
  HRESULT DayRanges(DATE day, VARIANT* rangesA, VARIANT* factorsA, LONG* countA, VARIANT* rangesB, VARIANT* factorsB,
                    LONG* countB) override {
    return day_call(7, day, [&](const DayRecord& r, std::wstring& a) {
      // List A holds the worked ranges and list B the planned ones. The counts are of packed
      // pieces, not of ranges: one worked range from 05:00 to 23:00 gives a countA of 3. Element i
      // of a factors array belongs to element i of its ranges array.
      std::vector<LONG> wa, wb;
      std::vector<CY> fa, fb;
      for (const Range& x : r.worked_ranges) pack(x, &wa, &fa);
      for (const Range& x : r.planned_ranges) pack(x, &wb, &fb);
      put_array(rangesA, VT_I4, wa);
      put_array(factorsA, VT_CY, fa);
      put(countA, static_cast<LONG>(wa.size()));
      put_array(rangesB, VT_I4, wb);
      put_array(factorsB, VT_CY, fb);
      put(countB, static_cast<LONG>(wb.size()));
      answer(a, [&] { return args({arg(static_cast<LONG>(wa.size())), arg(static_cast<LONG>(wb.size()))}); });
    });
  }
  HRESULT HasAbsence(DATE day, LONG kind, VARIANT_BOOL* has) override {
    return day_call(8, day, [&](const DayRecord& r, std::wstring& a) {
      // A kind of -1 asks for an absence of whatever kind. The day's second absence counts as much
      // as the first, while DayAbsence looks only at the first.
      const bool yes = (r.absence && (kind == -1 || r.absence->kind == kind)) ||
                       (r.second_absence && (kind == -1 || r.second_absence->kind == kind));
      put_bool(has, yes);
      answer(a, [&] { return yes ? L"true" : L"false"; });
    }, kind);
  }
  HRESULT DayAbsence(DATE day, LONG* kind) override {
    return day_call(9, day, [&](const DayRecord& r, std::wstring& a) {
      put(kind, r.absence ? r.absence->kind : -1);
      answer(a, [&] { return arg(r.absence ? r.absence->kind : -1); });
    });
  }
  HRESULT AbsenceHolidayMode(DATE day, LONG* fixedPart, LONG* variablePart, LONG* third) override {
    return day_call(10, day, [&](const DayRecord& r, std::wstring& a) { holiday_mode(r.absence, fixedPart, variablePart, third, a); });
  }
  HRESULT DayStatus(DATE day, LONG* s1, LONG* s2) override {
    return day_call(11, day, [&](const DayRecord& r, std::wstring& a) {
      put(s1, r.contract ? LONG{1} : LONG{0});
      put(s2, r.changed ? LONG{1} : LONG{0});
      answer(a, [&] { return args({arg(r.contract ? LONG{1} : LONG{0}), arg(r.changed ? LONG{1} : LONG{0})}); });
    });
  }
  HRESULT SecondAbsence(DATE day, LONG* kind) override {
    return day_call(12, day, [&](const DayRecord& r, std::wstring& a) {
      put(kind, r.second_absence ? r.second_absence->kind : -1);
      answer(a, [&] { return arg(r.second_absence ? r.second_absence->kind : -1); });
    });
  }
  HRESULT SecondAbsenceDetails(DATE day, LONG* result, BSTR* code, CY* percentage) override {
    return day_call(13, day, [&](const DayRecord& r, std::wstring& a) {
      // 0 means that the day has a second absence and 1 that it has none, so the value reads like
      // a status code, not like a boolean. AbsenceDetails answers the same way.
      put(result, r.second_absence ? LONG{0} : LONG{1});
      put_text(code, r.second_absence ? r.second_absence->code : L"");
      put(percentage, r.second_absence ? r.second_absence->percentage : CY{0});
      answer(a, [&] { return r.second_absence ? args({L"0", arg(r.second_absence->percentage)}) : L"1"; });
    });
  }
  HRESULT SecondAbsenceHolidayMode(DATE day, LONG* fixedPart, LONG* variablePart, LONG* third) override {
    return day_call(14, day, [&](const DayRecord& r, std::wstring& a) { holiday_mode(r.second_absence, fixedPart, variablePart, third, a); });
  }
  HRESULT NormOfRange(DATE first, DATE last, LONG* workingDays, LONG* minutes) override {
    return range_call(15, first, last, [&](Day f, Day l, std::wstring& a) {
      // Both ends belong to the period. A working day is one with a norm above 0: norms of 480,
      // 480 and 0 give 960 minutes and 2 working days.
      LONG m = 0, n = 0;
      for (Day d = f; d <= l; ++d) {
        const LONG norm = cal().day(d).norm;
        m += norm;
        if (norm > 0) ++n;
      }
      put(workingDays, n);
      put(minutes, m);
      answer(a, [&] { return args({arg(n), arg(m)}); });
    });
  }
  HRESULT DayFlag(DATE day, LONG* flag) override {
    return day_call(16, day, [&](const DayRecord& r, std::wstring& a) {
      put(flag, r.settled ? LONG{1} : LONG{0});
      answer(a, [&] { return arg(r.settled ? LONG{1} : LONG{0}); });
    });
  }
  HRESULT NeedsHolidayBases1(DATE first, DATE last, LONG, LONG, LONG, VARIANT_BOOL* found) override {
    // Kinds 1 and 14 are holiday leave and the release known from an employment certificate, by
    // the table in kind_name. NeedsHolidayBases1Reversal applies the same test and must be changed
    // together with this one.
    return any_absence(47, first, last, found, [](const Absence& x) { return in(x.kind, {1, 14}); });
  }
  HRESULT NeedsHolidayBases3(DATE first, DATE last, LONG, LONG, VARIANT_BOOL* found) override {
    // The paid releases, child care, job seeking and paid excused absence of kind_name.
    // NeedsHolidayBases3Reversal repeats this list, so a kind added here belongs there as well.
    return any_absence(48, first, last, found, [](const Absence& x) { return in(x.kind, {5, 6, 7, 10, 11}); });
  }
  HRESULT NeedsHolidayBases2(DATE first, DATE last, VARIANT_BOOL* found) override {
    // Narrower than NeedsHolidayBases1: the same two kinds, but only when the absence has a
    // non-zero holiday_fixed.
    return any_absence(49, first, last, found, [](const Absence& x) { return in(x.kind, {1, 14}) && x.holiday_fixed != 0; });
  }
  HRESULT NeedsHolidayBases2Reversal(DATE first, DATE last, VARIANT_BOOL* found) override {
    return any_absence(50, first, last, found, [](const Absence& x) { return in(x.kind, {1, 14}) && x.holiday_fixed != 0; });
  }
  HRESULT CoveringAbsenceLength(DATE day, LONG* days, LONG* other) override {
    return day_call(55, day, [&](const DayRecord& r, std::wstring& a) {
      LONG n = 0;
      if (r.absence) {
        const LONG kind = r.absence->kind;
        // Counts backwards from the asked day, that day included, while the first absence of each
        // day has the same kind. With one kind on the 3rd, 4th and 5th, the 5th gives 3 and the
        // 4th gives 2: days after the asked one don't count. A day without an absence, or with
        // another kind, ends the run.
        for (Day d = day_of(day); cal().day(d).absence && cal().day(d).absence->kind == kind; --d) ++n;
      }
      put(days, n);
      put(other, r.absence ? r.absence->kind : LONG{-1});
      answer(a, [&] { return arg(n); });
    });
  }
  HRESULT AbsenceDetails(DATE day, LONG* result, BSTR* code, BSTR* text1, BSTR* text2, BSTR* text3, CY* percentage,
                         VARIANT_BOOL* occupational, VARIANT_BOOL* flag, CY* amount, VARIANT_BOOL* maternity) override {
    return day_call(58, day, [&](const DayRecord& r, std::wstring& a) {
      const auto& x = r.absence;
      // 0 when the day has an absence, 1 when it has none. In the second case the other results
      // are still written, as empty texts, zeros and false, so the caller must look at this value
      // first.
      put(result, x ? LONG{0} : LONG{1});
      put_text(code, x ? x->code : L"");
      put_text(text1, x ? kind_name(x->kind) : L"");
      put_text(text2, x ? arg(date_of(x->from)) + L" - " + arg(date_of(x->to)) : L"");
      put_text(text3, L"");
      put(percentage, x ? x->percentage : CY{0});
      put_bool(occupational, x && x->occupational);
      put_bool(flag, x && x->flag);
      put(amount, x ? x->amount : CY{0});
      put_bool(maternity, x && x->maternity);
      answer(a, [&] { return x ? args({L"0", L"\"" + x->code + L"\"", arg(x->percentage)}) : L"1"; });
    });
  }
  HRESULT AnyAbsenceInPeriod(VARIANT_BOOL* found) override {
    // Uses the period given to OpenMonth. The other period methods take their own dates and leave
    // first_ and last_ alone.
    return any_absence(61, first_, last_, found, [](const Absence&) { return true; });
  }
  // On a day without an absence no out-parameter is written, so the caller's own values stay.
  // Otherwise the percentage, a CY counted in ten-thousandths, is rounded to a whole number with
  // halves going away from zero: 80.5 is 805000, plus 5000 is 810000, and the division gives 81.
  HRESULT BenefitDay(DATE day, LONG* kind, LONG* percent, VARIANT_BOOL* flagged, BSTR* code, CY* factor) override {
    return day_call(62, day, [&](const DayRecord& r, std::wstring& a) {
      const auto& x = r.absence;
      if (!x) {
        answer(a, [] { return L"none"; });
        return;
      }
      // a whole percent, as the time records hold it
      const LONG whole = static_cast<LONG>((x->percentage.int64 + (x->percentage.int64 < 0 ? -5000 : 5000)) / 10000);
      // The amount applies only when the absence carries the flag; otherwise the factor is a plain
      // 100, written in CY units of 1/10000.
      const CY rehabilitation = x->flag ? x->amount : CY{100 * 10000LL};
      put(kind, x->kind);
      put(percent, whole);
      put_bool(flagged, x->occupational);
      if (code) {
        // The parameter is both read and written: it must come in as null or as a valid BSTR,
        // because the old string is freed before the new one takes its place.
        SysFreeString(*code);
        *code = com::Bstr(x->code).detach();
      }
      put(factor, rehabilitation);
      answer(a, [&] {
        return args({arg(x->kind), arg(whole), x->occupational ? L"true" : L"false", L"\"" + x->code + L"\"",
                     arg(rehabilitation)});
      });
    });
  }
  HRESULT SicknessInPeriod(DATE first, DATE last, VARIANT_BOOL* found) override {
    // Sickness, maternity leave and care paid as a benefit, by the numbers of kind_name.
    // SicknessInPeriodReversal holds the same list.
    return any_absence(63, first, last, found, [](const Absence& x) { return in(x.kind, {0, 2, 8}); });
  }
  HRESULT SicknessInPeriodReversal(DATE first, DATE last, VARIANT_BOOL* found) override {
    return any_absence(64, first, last, found, [](const Absence& x) { return in(x.kind, {0, 2, 8}); });
  }
  HRESULT SettlementPeriodMinutes(DATE first, DATE last, LONG* overtime, LONG* absence, LONG* timeOff) override {
    return range_call(65, first, last, [&](Day f, Day l, std::wstring& a) {
      // Each total is a plain sum over the days of the period, both ends included, so overtime on
      // one day isn't set off against absence on another.
      LONG o = 0, ab = 0, t = 0;
      for (Day d = f; d <= l; ++d) {
        const DayRecord& r = cal().day(d);
        o += r.overtime_to_settle;
        ab += r.absence_to_settle;
        t += r.time_off;
      }
      put(overtime, o);
      put(absence, ab);
      put(timeOff, t);
      answer(a, [&] { return args({arg(o), arg(ab), arg(t)}); });
    });
  }
  HRESULT NormBetween(DATE first, DATE last, DATE contractDate, LONG* minutes, LONG* workingDays) override {
    return cal_call(66, args({arg(first), arg(last), arg(contractDate)}), [&](std::wstring& a) -> HRESULT {
      // The same check as in range_call, repeated because this method has a third date to log and
      // so goes straight to cal_call.
      if (day_of(last) < day_of(first)) com::throw_error(E_INVALIDARG, L"the period ends before it begins");
      LONG m = 0, n = 0;
      cal().norm_between(day_of(first), day_of(last), day_of(contractDate), &m, &n);
      put(minutes, m);
      put(workingDays, n);
      answer(a, [&] { return args({arg(m), arg(n)}); });
      return S_OK;
    });
  }
  HRESULT ContinuousAbsenceDays(DATE from, DATE day, LONG* days, LONG* other) override {
    return range_call(68, from, day, [&](Day f, Day l, std::wstring& a) {
      // Counts forward from the first date and stops at the first day without an absence; the kind
      // may change on the way. With absences on days 1, 2, 3 and 5 the answer is 3, and it is 0
      // when the first day has none.
      LONG n = 0;
      for (Day d = f; d <= l && cal().day(d).absence; ++d) ++n;
      put(days, n);
      put(other, LONG{0});
      answer(a, [&] { return arg(n); });
    });
  }
  HRESULT NeedsHolidayBases1Reversal(DATE first, DATE last, LONG, LONG, LONG, VARIANT_BOOL* found) override {
    return any_absence(73, first, last, found, [](const Absence& x) { return in(x.kind, {1, 14}); });
  }
  HRESULT NeedsHolidayBases3Reversal(DATE first, DATE last, LONG, LONG, VARIANT_BOOL* found) override {
    return any_absence(74, first, last, found, [](const Absence& x) { return in(x.kind, {5, 6, 7, 10, 11}); });
  }

  // ITimeRecordsSettlement
  HRESULT Open(IUnknown* provider, LONG employee) override {
    return settle_call(3, arg(employee), [&]() -> HRESULT {
      auto c = connection_of(provider);
      cal_ = std::make_unique<EmployeeCalendar>(c, employee);  // checks the employee
      connection_ = c;
      employee_ = employee;
      return S_OK;
    });
  }
  // Records that a document other than a payout covers the period. It only writes the lock row in
  // ecp_Blokada and leaves the time records in ecp__Zapis unmarked, which matches Unsettle, where
  // a kind other than 0 clears no marks.
  HRESULT SettleByDocument(DATE first, DATE last, LONG kind, LONG document, LONG a, LONG b, BSTR text, LONG c, VARIANT,
                           VARIANT, VARIANT, VARIANT) override {
    return settle_call(4, args({arg(first), arg(last), arg(kind), arg(document), arg(a), arg(b), arg(text), arg(c)}),
                       [&]() -> HRESULT {
      db::Connection& db_ = db();
      const Day f = day_of(first), l = day_of(last);
      if (l < f) com::throw_error(E_INVALIDARG, L"the period ends before it begins");
      if (kind == 0) com::throw_error(E_INVALIDARG, L"a payout settles its time records through slot 5");
      const std::vector<com::Variant> key{com::Variant(int32_t{employee_}), com::Variant(int32_t{document}),
                                          com::Variant(int32_t{kind})};
      // Deleting before inserting leaves one lock per employee, document and kind, so a repeated
      // call replaces the period. The transaction keeps the old lock if the insert fails.
      in_transaction(db_, [&] {
        db_.Execute(L"DELETE FROM ecp_Blokada WHERE ecpb_IdPrac = ? AND ecpb_IdObiektu = ? AND ecpb_RodzajObiektu = ?",
                    key, nullptr, db::adExecuteNoRecords);
        db_.Execute(L"INSERT INTO ecp_Blokada (ecpb_Id, ecpb_IdPrac, ecpb_IdObiektu, ecpb_RodzajObiektu, ecpb_Od, ecpb_Do) "
                    L"VALUES (?, ?, ?, ?, ?, ?)",
                    {com::Variant(int32_t{next_id(db_, L"ecp_Blokada")}), key[0], key[1], key[2],
                     com::Variant::from_date(date_of(f)), com::Variant::from_date(date_of(l))},
                    nullptr, db::adExecuteNoRecords);
      });
      cal_.reset();
      return S_OK;
    });
  }
  // Settles a period by a payout in three steps: it refuses a period that another payout of the
  // same kind has locked, replaces this payout's own lock, and marks the time records with the
  // payout's id. The benefit days, the sickness base and the document text only go to the call
  // log.
  HRESULT Settle(DATE first, DATE last, LONG kind, LONG payout, LONG benefitDays, LONG firstBenefitDay, LONG sickBaseValue,
                 BSTR document, VARIANT_BOOL corrects, IUnknown*) override {
    return settle_call(5, args({arg(first), arg(last), arg(kind), arg(payout), arg(benefitDays), arg(firstBenefitDay),
                                arg(sickBaseValue), arg(document), corrects ? L"true" : L"false"}),
                       [&]() -> HRESULT {
      db::Connection& c = db();
      const Day f = day_of(first), l = day_of(last);
      if (l < f) com::throw_error(E_INVALIDARG, L"the period ends before it begins");
      const std::wstring e = std::to_wstring(employee_);
      auto locks = open_rows(c, L"SELECT ecpb_IdObiektu, ecpb_Od, ecpb_Do FROM ecp_Blokada WHERE ecpb_IdPrac = " + e +
                                    L" AND ecpb_RodzajObiektu = " + std::to_wstring(kind));
      for (; !locks->EndOfFile(); locks->MoveNext()) {
        const LONG other = integer(locks, L"ecpb_IdObiektu");
        // Two periods overlap when each begins no later than the other ends, and one shared day is
        // enough. Against a lock from the 10th to the 20th, a period from the 20th to the 25th is
        // refused and one from the 21st passes. The payout's own lock is left out, so it can be
        // settled again.
        if (other != payout && day_of(date(locks, L"ecpb_Od")) <= l && f <= day_of(date(locks, L"ecpb_Do")))
          com::throw_error(E_INVALIDARG, L"the time records of the period are settled by payout " + std::to_wstring(other));
      }
      // The lock and the marks are written together: a failure in one statement undoes the others,
      // so no lock stays without its marks.
      in_transaction(c, [&] {
        const std::vector<com::Variant> key{com::Variant(int32_t{employee_}), com::Variant(int32_t{payout}),
                                            com::Variant(int32_t{kind})};
        c.Execute(L"DELETE FROM ecp_Blokada WHERE ecpb_IdPrac = ? AND ecpb_IdObiektu = ? AND ecpb_RodzajObiektu = ?", key,
                  nullptr, db::adExecuteNoRecords);
        c.Execute(L"INSERT INTO ecp_Blokada (ecpb_Id, ecpb_IdPrac, ecpb_IdObiektu, ecpb_RodzajObiektu, ecpb_Od, ecpb_Do) "
                  L"VALUES (?, ?, ?, ?, ?, ?)",
                  {com::Variant(int32_t{next_id(c, L"ecp_Blokada")}), key[0], key[1], key[2],
                   com::Variant::from_date(date_of(f)), com::Variant::from_date(date_of(l))},
                  nullptr, db::adExecuteNoRecords);
        // The values follow the order of the question marks, so the payout, key[1], comes before
        // the employee, key[0]. Records that already carry a payout are left as they are. A record
        // that only partly overlaps the period is marked as a whole.
        c.Execute(L"UPDATE ecp__Zapis SET ecp_IdWyplaty = ? WHERE ecp_IdPrac = ? AND ecp_IdWyplaty IS NULL "
                  L"AND ecp_Data <= ? AND ecp_DataDo >= ?",
                  {key[1], key[0], com::Variant::from_date(date_of(l)), com::Variant::from_date(date_of(f))}, nullptr,
                  db::adExecuteNoRecords);
        // the corrections of months before the period, which the payout settled
        if (corrects)
          c.Execute(L"UPDATE ecp__Zapis SET ecp_KorektaIdRozliczajacejWyplaty = ? WHERE ecp_IdPrac = ? AND ecp_Korekta = 1 "
                    L"AND ecp_KorektaRozliczWyplata = 1 AND ecp_KorektaIdRozliczajacejWyplaty IS NULL AND ecp_DataDo < ?",
                    {key[1], key[0], com::Variant::from_date(date_of(f))}, nullptr, db::adExecuteNoRecords);
      });
      cal_.reset();  // the days are read again when next asked
      return S_OK;
    });
  }
  // Takes back what Settle and SettleByDocument wrote. Ids of payouts and of other documents may
  // coincide, so the kind decides which lock goes and whether the time records are touched at all.
  // When nothing matches, the statements change no rows and the call still succeeds.
  HRESULT Unsettle(LONG kind, LONG payout) override {
    return settle_call(6, args({arg(kind), arg(payout)}), [&]() -> HRESULT {
      db::Connection& c = db();
      const std::vector<com::Variant> key{com::Variant(int32_t{employee_}), com::Variant(int32_t{payout})};
      in_transaction(c, [&] {
        c.Execute(L"DELETE FROM ecp_Blokada WHERE ecpb_IdPrac = ? AND ecpb_IdObiektu = ? AND ecpb_RodzajObiektu = ?",
                  {key[0], key[1], com::Variant(int32_t{kind})}, nullptr, db::adExecuteNoRecords);
        // another kind's document (a bill) marks no time record: a payout
        // of the same id keeps its own
        if (kind != 0) return;
        // Here key holds just the employee and the payout, in the order that both updates expect.
        c.Execute(L"UPDATE ecp__Zapis SET ecp_IdWyplaty = NULL WHERE ecp_IdPrac = ? AND ecp_IdWyplaty = ?", key, nullptr,
                  db::adExecuteNoRecords);
        // Also frees the earlier corrections that Settle marked when corrects was set; they lie
        // before the period and carry the payout in a column of their own.
        c.Execute(L"UPDATE ecp__Zapis SET ecp_KorektaIdRozliczajacejWyplaty = NULL WHERE ecp_IdPrac = ? "
                  L"AND ecp_KorektaIdRozliczajacejWyplaty = ?",
                  key, nullptr, db::adExecuteNoRecords);
      });
      cal_.reset();  // the days are read again when next asked
      return S_OK;
    });
  }

 private:
  // Builds the calendar again from the kept connection and employee after a settling method has
  // dropped it, so the caller needn't open the component anew. The reference is valid only until
  // the next opening or cal_.reset(), so it must not be stored.
  EmployeeCalendar& cal() {
    if (!cal_ && connection_) cal_ = std::make_unique<EmployeeCalendar>(connection_, employee_);
    if (!cal_) com::throw_error(E_UNEXPECTED, L"the work calendar is not opened");
    return *cal_;
  }
  db::Connection& db() {
    if (!connection_) com::throw_error(E_UNEXPECTED, L"the time records are not opened");
    return *connection_;
  }
  // Reserves a single id. Its callers ask for it inside their transaction, right before the insert
  // that uses it.
  static LONG next_id(db::Connection& c, const wchar_t* table) { return db::reserve_ids(c, table, 1); }

  // The slot numbers of the two interfaces overlap, as both begin at 3, so the interface id passed
  // here and in settle_call is what tells their calls apart.
  HRESULT cal_call(int slot, std::wstring a, FunctionRef<HRESULT(std::wstring&)> body) {
    return run_call(CLSID_HostWorkCalendar, IID_IWorkCalendar, slot, std::move(a), body);
  }
  HRESULT settle_call(int slot, std::wstring a, FunctionRef<HRESULT()> body) {
    return run_call(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, slot, std::move(a),
                    [&](std::wstring&) { return body(); });
  }
  // extra: a second argument for the log, when the call has one.
  HRESULT day_call(int slot, DATE day, FunctionRef<void(const DayRecord&, std::wstring&)> body,
                   std::optional<LONG> extra = std::nullopt) {
    // The argument text is built only while calls are being recorded, which spares the formatting
    // on questions asked for day after day.
    std::wstring text = recording_calls() ? (extra ? args({arg(day), arg(*extra)}) : arg(day)) : std::wstring();
    return cal_call(slot, std::move(text), [&](std::wstring& a) -> HRESULT {
      // The day is looked up inside the body, so the error for a calendar that isn't opened is
      // raised within run_call, as errors from the body are.
      body(cal().day(day_of(day)), a);
      return S_OK;
    });
  }
  HRESULT range_call(int slot, DATE first, DATE last, FunctionRef<void(Day, Day, std::wstring&)> body) {
    std::wstring text = recording_calls() ? args({arg(first), arg(last)}) : std::wstring();
    return cal_call(slot, std::move(text), [&](std::wstring& a) -> HRESULT {
      // Equal dates are a valid period of one day. Bodies may rely on the first day not being
      // after the last.
      if (day_of(last) < day_of(first)) com::throw_error(E_INVALIDARG, L"the period ends before it begins");
      body(day_of(first), day_of(last), a);
      return S_OK;
    });
  }
  // match is a plain function pointer, so the lambdas passed in can't capture anything; a test
  // that needs a value from the call would need another parameter type.
  HRESULT any_absence(int slot, DATE first, DATE last, VARIANT_BOOL* found, bool (*match)(const Absence&)) {
    return range_call(slot, first, last, [&](Day f, Day l, std::wstring& a) {
      bool yes = false;
      // Stops at the first day that matches, so later days aren't read. Both absences of a day are
      // tested.
      for (Day d = f; d <= l && !yes; ++d) {
        const DayRecord& r = cal().day(d);
        yes = (r.absence && match(*r.absence)) || (r.second_absence && match(*r.second_absence));
      }
      put_bool(found, yes);
      answer(a, [&] { return yes ? L"true" : L"false"; });
    });
  }
  // Shared by the first and the second absence. Without an absence the parts are written as 0, so
  // the caller can't tell that case from an absence whose parts are 0.
  static void holiday_mode(const std::optional<Absence>& x, LONG* fixedPart, LONG* variablePart, LONG* third,
                           std::wstring& a) {
    put(fixedPart, x ? x->holiday_fixed : LONG{0});
    put(variablePart, x ? x->holiday_variable : LONG{0});
    put(third, LONG{0});
    answer(a, [&] { return x ? args({arg(x->holiday_fixed), arg(x->holiday_variable)}) : L"0, 0"; });
  }

  // Only a cache of what the database holds: it may be dropped at will as long as connection_ and
  // employee_ stay, since cal() needs both to build it again.
  std::unique_ptr<EmployeeCalendar> cal_;
  com::ComPtr<db::Connection> connection_;
  LONG employee_ = 0;
  DATE first_ = 0, last_ = 0;  // the period of slot 3
};

}  // namespace

// The new component has no employee yet: until OpenMonth or Open succeeds, its other methods end
// in the errors of cal() or db().
HRESULT create_work_calendar(REFIID riid, void** ppv) { return com::create_instance<WorkCalendar>(nullptr, riid, ppv); }

}  // namespace host::payroll
