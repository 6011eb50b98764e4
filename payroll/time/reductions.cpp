// Absence reductions of a corrected payout's component over the calculation
// month calendar: the month value after the period's absences, the day
// shares by cycle, the decreases and increases the absence attributes name,
// and the amounts earlier corrections recorded in the stored tracking
// document.
#include <algorithm>

#include "base/object/sqlhelpers.h"
#include "payroll/payout/wyplata.h"
#include "payroll/time/daycalc.h"
#include "payroll/time/internal.h"
#include "platform/com/api.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/xml/dom.h"
#include "varimo/dates.h"
#include "varimo/money.h"
#include "varimo/recordset.h"

namespace paytime {

using namespace detail;
using payout::kCalcRegister;
using payout::kGenRegister;
using payout::SPD_INFO;

namespace {

// Absence types fall into two groups here: 0, 2 and 8 are measured by the calendar day, the rest
// by the day's norm. ReducedMonthValue uses the split to choose which divisor an absent day counts
// against. ApplyAbsenceReductions uses it to decide whether a day whose second absence is of type
// 0 still gets a decrease. Types 2 and 8 accordingly take share2 in AccumulateAbsenceDay, while
// type 0 is handled by ApplyAbsenceReductions itself, which also uses share2.
bool IsCalendarDayAbsence(LONG t) { return t == 0 || t == 2 || t == 8; }

// Positions the attribute rows on the component's row of the absence type;
// the search's failure otherwise.
HRESULT FindAbsenceRow(db::Recordset* attributes, LONG type, LONG componentId) {
  // The filter replaces whatever the caller had set and stays on after the return, so callers
  // scope a CBroRsPosKeeper around the call.
  attributes->Filter(com::Variant(L"spa_TypAbsencji = " + std::to_wstring(type)));
  return FindInRs(attributes, L"spa_IdSkladnika", com::Variant(int32_t{componentId}));
}

// Reads the row FindAbsenceRow left current, so a successful search must come first; after another
// search the answer belongs to that other absence type.
bool Attribute(db::Recordset* attributes, const wchar_t* column) { return IsTrue(Column(attributes, column)); }

// An amount of the stored document: "-1234.5" (an optional minus, digits,
// and up to four decimals after "."), whatever the user's locale. An empty
// text is nothing; anything else is an error naming the text.
CY StoredAmount(const std::wstring& text) {
  // CY counts ten-thousandths. "-1234.5" gives units 1234 and fraction 5 with one decimal; the
  // fraction is padded to 5000, the value becomes 12345000 and the sign is applied last.
  if (text.empty()) return CY{0};
  size_t i = 0;
  const bool negative = text[0] == L'-';
  if (negative) ++i;
  int64_t units = 0, fraction = 0;
  size_t digits = 0, decimals = 0;
  bool bad = false;
  for (; i < text.size() && text[i] != L'.'; ++i, ++digits) {
    // A bad character only sets the flag and the scan goes on, so the error below can quote the
    // whole text. A digit past the limit is not added to the number.
    if (text[i] < L'0' || text[i] > L'9' || digits >= 15) bad = true;
    else units = units * 10 + (text[i] - L'0');
  }
  if (i < text.size()) {
    for (++i; i < text.size(); ++i, ++decimals) {
      if (text[i] < L'0' || text[i] > L'9' || decimals >= 4) bad = true;
      else fraction = fraction * 10 + (text[i] - L'0');
    }
    // A point needs digits on both sides: "5." fails here, and ".5" fails on the digit count
    // below.
    if (decimals == 0) bad = true;
  }
  if (bad || digits == 0) com::throw_error(DISP_E_TYPEMISMATCH, L"Kwota \"" + text + L"\" w dokumencie śledzenia wypłaty nie jest liczbą.");
  // Pads to four decimals so that the fraction is in ten-thousandths: "7.05" has fraction 5 after
  // two decimals and becomes 500.
  for (size_t d = decimals; d < 4; ++d) fraction *= 10;
  const int64_t value = units * 10000 + fraction;
  return CY{negative ? -value : value};
}

// Throws on a failed read instead of returning a code, so it has to run under com::guard, as it
// does through SumCorrectionCommentAmounts.
std::wstring Text(IXMLDOMNode* node) {
  com::Bstr text;
  com::throw_if_failed(node->get_text(text.put()));
  return text.str();
}

// The text of the attribute at the position of the element; missing is an
// error of the stored document.
std::wstring AttributeText(IXMLDOMNode* element, LONG index) {
  com::ComPtr<IXMLDOMNamedNodeMap> attributes;
  com::ComPtr<IXMLDOMNode> attribute;
  // The comparison is with S_OK and not with FAILED, because the DOM answers S_FALSE and a null
  // pointer for a node without attributes or an index past the end. The message counts attributes
  // from 1, the index from 0.
  if (element->get_attributes(attributes.put()) != S_OK || !attributes ||
      attributes->get_item(index, attribute.put()) != S_OK || !attribute)
    com::throw_error(E_FAIL, L"Komentarz korekty w dokumencie śledzenia wypłaty nie ma atrybutu " +
                                 std::to_wstring(index + 1) + L".");
  return Text(attribute.get());
}

}  // namespace

// Books one day's absence of a type other than 0 into acc, from the shares the caller has already
// put there. The attribute rows must stand on the row of the type t. The caller resets acc for
// each day, while the two running totals are members outside it and keep growing from day to day.
void DayCalcState::AccumulateAbsenceDay(LONG t, db::Recordset* attributes, LONG dayType, LONG variableFlag,
                                        LONG registerSelector) {
  const LONG m = payout_.Registers().Long(85, registerSelector);
  const bool paid = t >= 0 && IsPaidAbsenceType(static_cast<uint32_t>(t));
  // Setting 1 in register 85 keeps holiday leave (type 1) and the paid types from reducing
  // anything; setting 2 does so for components whose variableFlag is 0. ApplyAbsenceReductions
  // passes 0, so there both settings end here.
  if ((t == 1 || paid) && (m == 1 || (m == 2 && variableFlag == 0))) return;
  const CY paidShare = paid ? acc.share4 : CY{0};
  const CY holidayShare = t == 1 ? acc.share4 : CY{0};
  // Types 2 and 8 take the calendar-day share, other types from 1 to 14 the norm share, and
  // anything else nothing.
  const CY share = (t == 2 || t == 8) ? acc.share2 : (t >= 1 && t <= 14) ? acc.share4 : CY{0};
  // On a day whose dayType is not 0, type 3 and types outside 1 to 14 stop here; the others go on
  // with the share chosen above.
  if (dayType != 0 && (t == 3 || t < 1 || t > 14)) return;
  // The running totals follow the value decrease alone: an absence that lowers just the bases
  // below leaves them and reducedMark untouched.
  if (Attribute(attributes, L"spa_Pomniejszaj")) {
    AddTo(acc.valueDec, share);
    AddTo(runningPaidAbsence, paidShare);
    AddTo(runningHolidayLeave, holidayShare);
    reducedMark = 1;
  }
  if (Attribute(attributes, L"spa_UwzglPodstEmRe")) AddTo(acc.emReDec, share), AddTo(acc.fepDec, share);
  if (Attribute(attributes, L"spa_UwzglPodstChWy")) AddTo(acc.chWyDec, share);
  if (Attribute(attributes, L"spa_UwzglKwotaChor")) AddTo(acc.sickDec, share);
  if (Attribute(attributes, L"spa_UwzglPodstZdr")) AddTo(acc.healthDec, share);
}

// Counts the days of the month on which the component has a definition. An unknown component, or a
// table too short to hold its whole block of days, gives 0 instead of an error.
LONG DayCalcState::CountComponentDays(LONG componentId) {
  const payout::DefinitionSet& table = payout_.ComponentDays(false);
  const LONG k = table.IndexOf(componentId);
  if (k < 0 || table.entries.size() < static_cast<size_t>(k + 1) * payout::kDaysInTable) return 0;
  LONG n = 0;
  for (LONG d = 0; d < payout::kDaysInTable; ++d)
    if (table.entries[static_cast<size_t>(k) * payout::kDaysInTable + d].definitionId != 0) ++n;
  return n;
}

// Adds up the norm minutes of the days on which the component has a definition; a negative norm
// counts as 0. It answers 0 for an unknown component, like CountComponentDays.
LONG DayCalcState::ComponentNormMinutes(LONG componentId) {
  const payout::DefinitionSet& table = payout_.ComponentDays(false);
  const LONG k = table.IndexOf(componentId);
  if (k < 0 || table.entries.size() < static_cast<size_t>(k + 1) * payout::kDaysInTable) return 0;
  const MonthCalendar& month = payout_.Tables().calculationCalendar;
  LONG n = 0;
  for (LONG d = 1; d <= payout::kDaysInTable; ++d)
    if (table.entries[static_cast<size_t>(k) * payout::kDaysInTable + d - 1].definitionId != 0)
      n += std::max(LONG{0}, month.Day(d).norm);
  return n;
}

// Takes the period's absences off a month value as a proportion. The components recordset must
// already stand on the component's row, since the cycle, date flag and name are read from the
// current row; componentId serves the attribute search and the day table. The result is set to the
// given value first, so a failure later on leaves that value there.
HRESULT DayCalcState::ReducedMonthValue(LONG componentId, CY value, db::Recordset* components,
                                        db::Recordset* attributes, CY* result, DATE periodFirst, DATE periodLast) {
  if (!result || !components || !attributes) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    // The original is kept because a partial month rescales value further down, and the fallback
    // at the end must return the amount as it came in.
    const CY given = value;
    *result = given;
    if (value.int64 == 0) return S_OK;
    payout::ValueRegisters& reg = payout_.Registers();
    const auto slot = [&](LONG s) { return reg.Long(s, kCalcRegister); };
    const LONG cycle = LongOr(Column(components, L"sp_Cykl"), -1);
    const bool ignoreDates = payout::IsSetFlag(components, L"sp_IgnorujDzienDatUmowy");
    const std::wstring name = ReadRecordsetText(components, L"sp_Nazwa");
    const LONG m = slot(85);
    const MonthCalendar& month = payout_.Tables().calculationCalendar;
    CY calendarDays{}, absenceHours{};
    {
      CBroRsPosKeeper keep(attributes, 1);
      for (DATE d = DayOnly(periodFirst); d <= DayOnly(periodLast); d += 1.0) {
        const MonthDay& day = month.Day(DayOfMonth(d));
        // The day's second absence type wins over the fallback type; absenceType is not consulted,
        // so an absence held only there does not lower the month value, just the day decreases.
        const LONG t = day.secondAbsenceType != -1 ? day.secondAbsenceType : day.fallbackAbsenceType;
        if (t == -1 || (m == 1 && (t == 1 || (t >= 0 && IsPaidAbsenceType(static_cast<uint32_t>(t)))))) continue;
        HRESULT hr = FindAbsenceRow(attributes, t, componentId);
        if (FAILED(hr)) return hr;
        // Type 14 and above do not lower the month value here, although AccumulateAbsenceDay
        // accepts type 14 for the day decreases.
        if (!Attribute(attributes, L"spa_Pomniejszaj") || t < 0 || t > 13) continue;
        const bool calendarClass = IsCalendarDayAbsence(t);
        const CY hours = Div(Cy(day.norm), Cy(60), 2, L"");
        // The measure has to match the divisor it is set against: hours in cycle 2, and in cycle 0
        // hours for norm absences but one day for calendar ones. Cycle 1 counts days throughout.
        const CY measure = cycle == 2 || (cycle == 0 && !calendarClass) ? hours : Cy(1);
        // Type 0 counts on free days too, except in cycle 1, where the divisor is made of working
        // days. Types 2 and 8 count on every day, the remaining types on days of dayType 0.
        if (t == 0) {
          if (cycle != 1 || day.dayType == 0) AddTo(calendarDays, measure);
        } else if (day.dayType == 0 || t == 2 || t == 8) {
          AddTo(calendarClass ? calendarDays : absenceHours, measure);
        }
      }
    }
    // N is the divisor for calendar days and H the one for absence hours. A cycle other than 0, 1
    // or 2 leaves both at zero, which makes D zero and returns the given value without a division.
    CY N{}, H{};
    switch (cycle) {
      case 1:
        N = H = Cy(slot(83) + slot(87));
        break;
      case 2:
        N = H = Div(Cy(slot(82) + slot(86)), Cy(60), 4, L"");
        break;
      case 0: {
        N = payout_.Registers().Long(178, kGenRegister) != 0 ? Cy(30) : Cy(DaysInMonthOf(periodFirst));
        H = Div(Cy(slot(82) + (ignoreDates ? 0 : slot(86))), Cy(60), 2, L"");
        const bool wholeMonth = DayOnly(periodFirst) == GetDateOnly(GDO_MONTH_FIRST, periodFirst) &&
                                DayOnly(periodLast) == GetDateOnly(GDO_MONTH_LAST, periodLast);
        // A partial month is first brought up to the norm of slots 82 and 86 together. With 4800
        // minutes in each and A at 4800, a value of 1500 becomes 3000. A is slot 82 when the
        // component is defined on as many days as the period has, otherwise the norm of its own
        // days.
        if (!wholeMonth && !ignoreDates) {
          const LONG periodDays = static_cast<LONG>(DayOnly(periodLast) - DayOnly(periodFirst)) + 1;
          const LONG A = CountComponentDays(componentId) == periodDays ? slot(82) : ComponentNormMinutes(componentId);
          value = Scale(value, Cy(slot(82) + slot(86)), Cy(A), 4, L"norma dni składnika " + name);
        }
        break;
      }
      default:
        break;
    }
    // D / whole equals 1 - calendarDays / N - absenceHours / H over one common denominator, so a
    // single rounding is enough. In cycle 0 with N = 31, H = 160, three calendar days and 8 hours:
    // 4960 - 480 - 248 = 4232, and 3100 becomes 3100 x 4232 / 4960 = 2645.
    const CY whole = Mul(N, H, 2);
    const CY D = Minus(Minus(whole, Mul(H, calendarDays, 2)), Mul(N, absenceHours, 2));
    // Absences over the whole norm leave the value as it is; the day
    // decreases carry the absent days.
    *result = D.int64 > 0 ? Scale(value, D, whole, 4, L"") : given;
    return S_OK;
  });
}

// Adds up the amounts that follow a marker comment in the payout's document. Without a row, or
// with a null or empty document, the sum is left as the caller set it, so the caller must
// initialise it; once a document has been parsed it starts from zero.
HRESULT DayCalcState::SumCorrectionCommentAmounts(LONG payoutId, const std::wstring& componentName, CY* sum) {
  if (!sum) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    auto rs = Query(payout_.Connection(), L"SELECT wyp_Sledz AS Sledz FROM plb_Wyplata WHERE wyp_Id = ?",
                    {com::Variant(int32_t{payoutId})});
    if (rs->EndOfFile()) return S_OK;
    const com::Variant stored = Column(rs.get(), L"Sledz");
    if (stored.is_empty_or_null()) return S_OK;
    const std::wstring text = stored.to_wstring();
    if (text.empty()) return S_OK;
    com::ComPtr<IXMLDOMDocument2> doc;
    com::throw_if_failed(xml::CreateDocument(doc.put()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT loaded = doc->loadXML(com::Bstr(text).get(), &ok);
    // loadXML reports malformed text as S_FALSE with a false flag, which FAILED alone would let
    // through, so both are tested.
    if (FAILED(loaded) || ok != VARIANT_TRUE)
      com::throw_error(FAILED(loaded) ? loaded : E_FAIL,
                       L"Dokument śledzenia wypłaty " + std::to_wstring(payoutId) + L" nie daje się odczytać.");
    // The component is matched by name, and a name may hold an apostrophe, hence the quoting
    // helper instead of plain quotes.
    const std::wstring path = L"//Sledz/SkladnikiWWyplacie/SkladnikWWyplacie[@Nazwa=" +
                              xml::xpath_literal(componentName) + L"]/KomentarzeSW";
    com::ComPtr<IXMLDOMNode> node;
    com::throw_if_failed(doc->selectSingleNode(com::Bstr(path).get(), node.put()));
    *sum = CY{0};
    // A document without this component is a normal case: the search then succeeds with a null
    // node and the sum is zero.
    if (!node) return S_OK;
    com::ComPtr<IXMLDOMNodeList> children;
    com::throw_if_failed(node->get_childNodes(children.put()));
    LONG count = 0;
    com::throw_if_failed(children->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
      com::ComPtr<IXMLDOMNode> child;
      com::throw_if_failed(children->get_item(i, child.put()));
      // Children come in pairs: a marker, recognised by its first attribute, then the amount in
      // the second attribute of the next sibling. Attributes are taken by position, so their order
      // in the document matters.
      if (AttributeText(child.get(), 0).find(L"WYPŁATA KORYGOWANA") == std::wstring::npos) continue;
      // Steps onto the amount, which the loop will then not test as a marker. A marker that is the
      // last child has no amount and adds nothing.
      if (++i >= count) break;
      com::ComPtr<IXMLDOMNode> amount;
      com::throw_if_failed(children->get_item(i, amount.put()));
      AddTo(*sum, StoredAmount(AttributeText(amount.get(), 1)));
    }
    return S_OK;
  });
}

// Fills the component's day records for the period. The calculation calendar and the computed
// values of the day table must be in place beforehand. On a failure inside the day loop, the days
// already done keep their new fields.
HRESULT DayCalcState::ApplyAbsenceReductions(LONG correctedPayoutId, LONG componentId, db::Recordset* components,
                                             db::Recordset* absenceAttributes, DATE periodFirst, DATE periodLast,
                                             DATE yearDate, DATE monthDate, const CY* monthAmount) {
  if (!components || !absenceAttributes) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    payout::DefinitionSet& table = payout_.ComponentDays(false);
    const LONG k = table.IndexOf(componentId);
    if (k < 0 || table.entries.size() < static_cast<size_t>(k + 1) * payout::kDaysInTable)
      return com::set_error_info(E_FAIL, L"Składnik " + std::to_wstring(componentId) +
                                             L" nie należy do składników korygowanej wypłaty.");
    // The table has one block of days per component, indexed by the day of the month, so a period
    // crossing into another month would overwrite days of the first.
    if (DayOnly(periodLast) < DayOnly(periodFirst) ||
        GetDateOnly(GDO_MONTH_FIRST, periodFirst) != GetDateOnly(GDO_MONTH_FIRST, periodLast))
      return com::set_error_info(E_INVALIDARG, L"Okres korygowanej wypłaty nie leży w jednym miesiącu.");
    CBroRsPosKeeper keepComponents(components, 1);
    // Positions the row that the flags below and ReducedMonthValue both read.
    HRESULT hr = FindInRs(components, L"sp_Id", com::Variant(int32_t{componentId}));
    if (FAILED(hr)) return hr;
    const bool attributes = payout::IsSetFlag(components, L"sp_UwzgledniajAtrybutyDniGodzin");
    const bool ignoreDates = payout::IsSetFlag(components, L"sp_IgnorujDzienDatUmowy");
    const bool emRe = payout::IsSetFlag(components, L"sp_DoPodstEmRe");
    const bool chWy = payout::IsSetFlag(components, L"sp_DoPodstChWy");
    const bool sick = payout::IsSetFlag(components, L"sp_DoKwotyChor");
    const bool health = payout::IsSetFlag(components, L"sp_DoPodstZdr");
    const LONG cycle = LongOr(Column(components, L"sp_Cykl"), -1);
    const std::wstring name = ReadRecordsetText(components, L"sp_Nazwa");
    payout::ValueRegisters& reg = payout_.Registers();
    const auto slot = [&](LONG s) { return reg.Long(s, kCalcRegister); };
    const CY normHours = Div(Cy(slot(82) + (ignoreDates ? 0 : slot(86))), Cy(60), 4, L"");

    // What earlier corrections recorded: an unreadable document fails the
    // correction rather than pay those amounts again.
    CY corrections{};
    hr = SumCorrectionCommentAmounts(correctedPayoutId, name, &corrections);
    if (FAILED(hr)) return hr;

    com::DateParts year{}, monthOf{};
    if (!com::parts_from_date(yearDate, &year) || !com::parts_from_date(monthDate, &monthOf))
      return com::set_error_info(E_INVALIDARG, L"Nieprawidłowy miesiąc korygowanej wypłaty.");
    const LONG monthDays = reg.Long(178, kGenRegister) != 0 ? 30 : CCalendarUtils::GetLastDayOfMonth(year.year, monthOf.month);
    MonthCalendar& month = payout_.Tables().calculationCalendar;

    for (DATE date = DayOnly(periodFirst); date <= DayOnly(periodLast); date += 1.0) {
      // Clears the shares as well as the sums. Cycle 1 sets no share2 on a day without norm and
      // relies on the zero from here; otherwise the previous day's share would be used.
      acc = DayAccumulators{};
      const LONG d = DayOfMonth(date);
      SPD_INFO& r = table.entries[static_cast<size_t>(k) * payout::kDaysInTable + d - 1];
      const MonthDay& day = month.Day(d);
      // Each entry carries the month's value and not a day's part of it, so the full sum of
      // corrections comes off every day: 3100 less 100 gives 3000 on each.
      const CY value = Minus(r.computed, corrections);
      CY nominal{};
      hr = ReducedMonthValue(componentId, value, components, absenceAttributes, &nominal, periodFirst, periodLast);
      if (FAILED(hr)) return hr;
      r.nominal = nominal;
      const LONG minutes = day.norm;
      switch (cycle) {
        case 0: {
          // The caller's month amount replaces the reduced value as the base of the shares in
          // cycle 0 only; nominal is stored either way.
          const CY base = monthAmount ? *monthAmount : nominal;
          // For 3100 over a norm of 160 hours, an 8-hour day has share4 = 155, and with 31 month
          // days share2 = 100. A day without norm has share4 = 0 but still a full share2.
          acc.share4 = Scale(base, Div(Cy(minutes), Cy(60), 4, L""), normHours, 4, L"norma składnika " + name);
          acc.share2 = Div(base, Cy(monthDays), 2, L"");
          break;
        }
        case 1: {
          const LONG workDays = slot(83) + (ignoreDates ? slot(87) : 0);
          acc.share4 = Div(nominal, Cy(workDays), 4, L"dni robocze składnika " + name);
          if (minutes > 0) {
            // The attribute factor is a percentage and affects share2 alone: a share of 10 with
            // factor 150 becomes 15, while share4 stays 10.
            CY x = acc.share4;
            if (attributes && !day.attributeFactor.is_empty_or_null())
              com::throw_if_failed(MulDivRoundCurrency(&x, x, day.attributeFactor.to_cy(), Cy(100), 2));
            acc.share2 = Rounded(x, 2);
          }
          break;
        }
        case 2: {
          // The hourly rate is spread over the day's minutes: 4000 over 160 hours is 25, so 480
          // minutes give 200.
          const CY rate = Div(nominal, normHours, 4, L"norma składnika " + name);
          acc.share4 = Scale(rate, Cy(minutes), Cy(60), 4, L"");
          acc.share2 = Scale(rate, Cy(minutes), Cy(60), 2, L"");
          break;
        }
        default:
          break;
      }

      const LONG t = day.absenceType, s = day.secondAbsenceType;
      if (t >= 0) {
        CBroRsPosKeeper keep(absenceAttributes, 1);
        hr = FindAbsenceRow(absenceAttributes, t, componentId);
        if (FAILED(hr)) return hr;
        // A second type of 2 or 8 suppresses the decrease for any first type, a second type of 0
        // just for types 0, 2 and 8. The row search above runs regardless, so a missing attribute
        // row fails even a skipped day.
        const bool skip = (IsCalendarDayAbsence(t) && s == 0) || s == 2 || s == 8;
        if (!skip && t != 0) {
          AccumulateAbsenceDay(t, absenceAttributes, day.dayType, 0, kGenRegister);
        } else if (!skip) {
          const CY S = acc.share2;
          // In cycle 1 a type 0 absence on a free day lowers neither the value nor the health
          // amount. The other three bases have no such test, yet share2 is zero there if the day
          // has no norm.
          const bool counts = cycle != 1 || day.dayType == 0;
          if (Attribute(absenceAttributes, L"spa_Pomniejszaj") && counts) AddTo(acc.valueDec, S);
          if (Attribute(absenceAttributes, L"spa_UwzglPodstEmRe")) AddTo(acc.emReDec, S), AddTo(acc.fepDec, S);
          if (Attribute(absenceAttributes, L"spa_UwzglPodstChWy")) AddTo(acc.chWyDec, S);
          if (Attribute(absenceAttributes, L"spa_UwzglKwotaChor")) AddTo(acc.sickDec, S);
          if (Attribute(absenceAttributes, L"spa_UwzglPodstZdr") && counts) AddTo(acc.healthDec, S);
        }
      }
      // Gives back holiday leave held as the second type. When the first type is also 1 and was
      // deducted, the same share4 lands in both the increase and the decrease, and the day nets to
      // zero.
      if (s == 1 && slot(85) != 1 && day.dayType == 0) {
        CBroRsPosKeeper keep(absenceAttributes, 1);
        hr = FindAbsenceRow(absenceAttributes, 1, componentId);
        if (FAILED(hr)) return hr;
        const CY S = acc.share4;
        if (Attribute(absenceAttributes, L"spa_Pomniejszaj")) AddTo(acc.valueInc, S);
        if (Attribute(absenceAttributes, L"spa_UwzglPodstEmRe")) AddTo(acc.emReInc, S), AddTo(acc.fepInc, S);
        if (Attribute(absenceAttributes, L"spa_UwzglPodstChWy")) AddTo(acc.chWyInc, S);
        if (Attribute(absenceAttributes, L"spa_UwzglKwotaChor")) AddTo(acc.sickInc, S);
        if (Attribute(absenceAttributes, L"spa_UwzglPodstZdr")) AddTo(acc.healthInc, S);
      }

      // Both shares are stored for every day of the period, absent or not.
      r.sickReduction = acc.share2;
      r.leaveReduction = acc.share4;
      r.valueInc = acc.valueInc;
      r.valueDec = acc.valueDec;
      // Base fields are written only if the component enters that base; otherwise the record keeps
      // what it had.
      if (emRe) {
        r.emReInc = acc.emReInc;
        r.emReDec = acc.emReDec;
        if (day.extraBase) {
          r.fep = CY{0};
          r.fepInc = acc.fepInc;
          r.fepDec = acc.fepDec;
        }
      }
      if (chWy) r.chWyInc = acc.chWyInc, r.chWyDec = acc.chWyDec;
      if (sick) r.sickInc = acc.sickInc, r.sickDec = acc.sickDec;
      if (health) r.healthInc = acc.healthInc, r.healthDec = acc.healthDec;
    }
    return S_OK;
  });
}

}  // namespace paytime
