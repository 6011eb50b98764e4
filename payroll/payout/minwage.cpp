/*
 * Works out how far a payout falls short of the scaled minimum wage and writes the difference, or
 * the take-back of an earlier excess, as one component row. TopUpToMinimumWage reads the
 * registers, the day table and the month figures, then lets IsWholeMonthUnchanged choose between
 * comparing monthly amounts and hourly rates. Both ways take their pay from the sum functions,
 * which walk a data set through ForEachRow and move the shared component cache along with it. The
 * gross must be summed before WriteTopUp runs, since the new row would otherwise count in it.
 */
#include "payroll/payout/minwage.h"

#include <algorithm>
#include <cwctype>

#include "base/object/sqlhelpers.h"
#include "payroll/components/probes.h"
#include "payroll/payout/passes.h"
#include "payroll/payout/queries.h"
#include "payroll/payout/slots.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace payout {

using com::Variant;

namespace {

// The top-up type is looked up through FindPayComponentOfType and the other types are compared
// with sp_Typ; kKindDeduction belongs to a different column, sp_Rodzaj.
constexpr LONG kTypeTopUp = 11;
constexpr LONG kTypeHolidayPay = 16;
constexpr LONG kTypePiecework = 20;
constexpr LONG kTypeCommission = 21;
constexpr LONG kTypePaidAbsence = 25;
constexpr LONG kKindDeduction = 1;

// CY counts ten-thousandths, so 480 minutes become 4,800,000 units, that is 480.0000. This lets
// minutes and hours go through the same scaling as money.
CY Minutes(LONG m) { return CY{int64_t{m} * 10000}; }
CY Add(CY a, CY b) { return CY{a.int64 + b.int64}; }
CY Sub(CY a, CY b) { return CY{a.int64 - b.int64}; }

// Yields value * numerator / denominator rounded to the given decimals: 3,000.00 * 60 / 10,080
// minutes gives the hourly 17.86. A zero denominator throws DISP_E_DIVBYZERO with the name of the
// quantity in the message; other failures are thrown as they come.
CY Scaled(CY value, CY numerator, CY denominator, LONG decimals, const wchar_t* what) {
  CY out{};
  const HRESULT hr = ScaleCurrency(&out, value, numerator, denominator, decimals);
  if (hr == DISP_E_DIVBYZERO)
    com::throw_error(hr, std::wstring(L"Uzupełnienie do minimalnej: dzielenie przez zero (") + what + L").");
  com::throw_if_failed(hr);
  return out;
}

// The parameter set wins over the taxable choice. The returned pointer is borrowed from hold, so
// the caller must keep hold alive while using it.
db::Recordset* DataSet(CCoWyplataPQV& w, bool taxableSet, bool parameterSet, com::ComPtr<db::Recordset>& hold) {
  const LONG n = parameterSet ? kSetSkladnikiTyp2 : taxableSet ? kSetSkladnikiOpodatkowane : kSetSkladnikiNieopodatkowane;
  hold = w.GetRecordset(n);
  return hold.get();
}

// Calls visit(row, cache) for each row of the data set with the cache on
// the row's component; the positions of both are kept.
template <class Visit>
void ForEachRow(CCoWyplataPQV& w, bool taxableSet, bool parameterSet, Visit visit) {
  com::ComPtr<db::Recordset> hold;
  db::Recordset* rs = DataSet(w, taxableSet, parameterSet, hold);
  // MoveFirst fails on an empty recordset, so a null, closed or empty set ends here and counts as
  // having no rows.
  if (!rs || rs->State() == db::adStateClosed || (rs->BOF() && rs->EndOfFile())) return;
  CBroRsPosKeeper keepRows(rs, 0);
  CBroRsPosKeeper keepCache(w.ComponentCache(), 0);
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) visit(rs, w.ComponentCache());
}

// What the settlement of corrected payouts put into the row's column.
CY CorrectionShare(CCoWyplataPQV& w, db::Recordset* row, const wchar_t* column) {
  const auto& shares = w.Generation().correctionShares;
  const auto found = shares.find(ReadRecordsetLong(row, L"wyps_IdSkladnika"));
  if (found == shares.end()) return CY{0};
  const std::wstring_view c(column);
  if (c == L"wyps_WartoscFin") return found->second.first;
  if (c == L"wyps_WartoscNom") return found->second.second;
  return CY{0};
}

// Moves the shared cache to the row's component; callers must do this before reading any sp_
// column, or they would read the component of an earlier row. A failed lookup throws.
void FindComponentOfRow(CCoWyplataPQV& w, db::Recordset* row) {
  com::throw_if_failed(w.FindCachedComponent(ReadRecordsetLong(row, L"wyps_IdSkladnika")));
}

CY Signed(db::Recordset* cache, CY value) {
  return ReadRecordsetLong(cache, L"sp_Rodzaj") == kKindDeduction ? CY{-value.int64} : value;
}

// The month the payout settles: that of the settlement period's end.
struct Month {
  std::wstring first, last;
};
// A period ending on 15 May 2024 gives 1 May and 31 May, both as text ready to be joined into the
// queries.
Month SettlementMonth(CCoWyplataPQV& w) {
  const DATE end = w.PayoutKeys().periodEnd;
  return {SqlOkDateW(GetDateOnly(GDO_MONTH_FIRST, end)), SqlOkDateW(GetDateOnly(GDO_MONTH_LAST, end))};
}

// The contract-id list ("(12, 13)" or "12, 13") as it stands between the
// parentheses of an SQL IN list; empty when it holds anything but integers.
std::wstring ContractIdList(const std::wstring& list) {
  std::wstring ids;
  for (wchar_t c : list)
    if (c != L'(' && c != L')') ids += c;
  // The text goes straight into SQL, so one foreign character rejects the whole list: "(70;71)"
  // becomes empty. The check looks at characters, not at structure: "(70,,71)" passes, and the
  // query that then fails is turned into false by Holds.
  const bool clean = std::all_of(ids.begin(), ids.end(), [](wchar_t c) {
    return std::iswdigit(c) || c == L',' || c == L' ' || c == L'-';
  });
  // Without a digit, as in "()", there would be nothing to put into IN, so the list counts as
  // empty.
  const bool digits = std::any_of(ids.begin(), ids.end(), [](wchar_t c) { return std::iswdigit(c); });
  return clean && digits ? ids : std::wstring();
}

// The first question mark of the SQL receives the result; inputs fill the later ones in order. A
// null or empty result counts as false.
bool Query(CCoWyplataPQV& w, const std::wstring& sql, const std::vector<Variant>& inputs = {}) {
  CSqlScalarQuery q(w.GetReadConnection().get(), VT_BOOL);
  const Variant v = q.Execute(sql, inputs);
  return !v.is_empty_or_null() && v.to_long() != 0;
}

// Looks for a counterexample: a contract of the employee active in the month for which the left
// join finds no time-settling payout on a payroll list of that month. The flag wyp_RozliczaECP
// must stay in the join condition, because in WHERE it would drop the very contracts that are
// sought.
bool EveryActiveContractSettlesTime(CCoWyplataPQV& w, const Month& m) {
  const auto& k = w.PayoutKeys();
  bool settles = false;
  // When this payout itself settles the time, its own contract is taken out of the search,
  // whatever the stored payouts say. That adds a second input, so the parameter list below has to
  // follow the same flag.
  com::throw_if_failed(w.GetFieldBool(L"wyp_RozliczaECP", &settles, kSetWyplata));
  return Query(w,
               L"SELECT ?=(CASE WHEN NOT EXISTS(SELECT up_Id FROM plb_Umowa LEFT JOIN (plb_Wyplata INNER JOIN "
               L"plb_ListaPlac ON (wyp_IdListyPlac=lp_Id) AND (lp_Miesiac>=" + m.first + L") AND (lp_Miesiac<=" +
                   m.last + L")) ON (up_Id=wyp_IdUmowy) AND (wyp_RozliczaECP=1) WHERE (up_DataOd<=" + m.last +
                   L") AND ((up_DataDo IS NULL) OR (up_DataDo>=" + m.first +
                   L")) AND ((up_DataRozwiazania IS NULL) OR (up_DataRozwiazania>=" + m.first +
                   L")) AND (up_IdPracownika=?) AND (wyp_Id IS NULL)" + (settles ? L" AND (up_Id<>?)" : L"") +
                   L") THEN 1 ELSE 0 END)",
               settles ? IdParams({k.employeeId, k.contractId}) : IdParams({k.employeeId}));
}

// Compares the earliest start with the first of the month, and the end of the contract that starts
// last with its last day. A termination date takes precedence over the agreed end, and no date at
// all means open-ended.
bool ContractsCoverMonth(CCoWyplataPQV& w, const Month& m, const std::wstring& ids) {
  const std::wstring end = L"(SELECT CASE WHEN up_DataRozwiazania IS NULL THEN up_DataDo ELSE up_DataRozwiazania END "
                           L"FROM plb_Umowa WHERE up_DataOd=(SELECT MAX(up_DataOd) FROM plb_Umowa WHERE up_Id IN (" +
                           ids + L")) AND up_Id IN (" + ids + L"))";
  return Query(w, L"SELECT ?=(CASE WHEN ((SELECT MIN(up_DataOd) FROM plb_Umowa WHERE (up_Id IN (" + ids + L")))<=" +
                      m.first + L") AND ((" + end + L" IS NULL) OR (" + end + L">=" + m.last +
                      L")) THEN CAST(1 AS BIT) ELSE CAST(0 AS BIT) END)");
}

// Asks the database about the payouts of these contracts in the month; NoCyclicComponentOnPayout
// asks the same of the rows held by the payout being calculated.
bool NoCyclicComponentInMonth(CCoWyplataPQV& w, const Month& m, const std::wstring& ids) {
  return Query(w, L"SELECT ?=(CASE WHEN EXISTS(SELECT wyps_Id FROM plb_WyplataSkladnik LEFT JOIN plb_Skladnik ON "
                  L"wyps_IdSkladnika=sp_Id LEFT JOIN plb_Wyplata ON wyps_IdWyplaty=wyp_Id LEFT JOIN plb_ListaPlac ON "
                  L"wyp_IdListyPlac=lp_Id WHERE wyps_Opodatkowany=1 AND wyps_Typ<>2 AND wyp_IdUmowy IN (" + ids +
                  L") AND lp_Miesiac<=" + m.last + L" AND lp_Miesiac>=" + m.first +
                  L" AND sp_Cykl<>0) THEN CAST(0 AS BIT) ELSE CAST(1 AS BIT) END)");
}

bool NoCyclicComponentOnPayout(CCoWyplataPQV& w) {
  bool none = true;
  ForEachRow(w, true, false, [&](db::Recordset* row, db::Recordset* cache) {
    FindComponentOfRow(w, row);
    if (ReadRecordsetLong(cache, L"sp_Cykl") != 0) none = false;
  });
  return none;
}

// Compares each calendar entry that overlaps the month with the first one. No entry at all means
// no change.
bool FractionUnchanged(CCoWyplataPQV& w, const Month& m, const std::wstring& ids) {
  com::ComPtr<db::Recordset> rs = db::Recordset::Create();
  com::throw_if_failed(OpenRS(w.GetReadConnection().get(), rs.get(),
                              L"SELECT uk_WymiarLicznik, uk_WymiarMianownik FROM plb_UmowaKalendarz LEFT JOIN plb_Umowa "
                              L"ON uk_IdUmowy=up_Id WHERE up_Id IN (" + ids + L") AND uk_DataOd<=" + m.last +
                                  L" AND ((uk_DataDo IS NULL) OR (uk_DataDo>=" + m.first + L"))"));
  if (rs->State() == db::adStateClosed || rs->EndOfFile()) return true;
  const int64_t n0 = ReadRecordsetLong(rs.get(), L"uk_WymiarLicznik");
  const int64_t d0 = ReadRecordsetLong(rs.get(), L"uk_WymiarMianownik");
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    const int64_t n = ReadRecordsetLong(rs.get(), L"uk_WymiarLicznik");
    const int64_t d = ReadRecordsetLong(rs.get(), L"uk_WymiarMianownik");
    // Cross-multiplying compares the fractions without dividing: 1/2 and 2/4 give 1 * 4 and 1 * 4,
    // hence equal. The 64-bit operands keep the product of two LONGs from overflowing.
    if (!(n == n0 && d == d0) && n * d0 != n0 * d) return false;
  }
  return true;
}

// A condition that fails to be read counts as not holding.
template <class Test>
bool Holds(Test test) {
  try {
    return test();
  } catch (const com::com_error&) {
    return false;
  }
}

// Writes P as the type-11 component of data set 1, with the warning, the
// message and the comments.
void WriteTopUp(CCoWyplataPQV& w, CY P, CY G) {
  LONG id = 0;
  // The component is looked up before anything is changed, so a missing one leaves the message and
  // comments untouched.
  com::throw_if_failed(payroll::FindPayComponentOfType(w.GetReadConnection().get(), kTypeTopUp, &id));
  com::throw_if_failed(w.PutComponentValue(id, kSetSkladnikiOpodatkowane, P));
  com::throw_if_failed(w.MarkCalcWarning(1, 1, 1));
  if (!w.m_strCalcMessages.empty()) w.m_strCalcMessages += L"\n";
  w.m_strCalcMessages += L"Uzupełniono do minimalnej.";
  w.AddComponentComment(id, L"Brutto duże (bez uzupełnienia)", Variant(G));
  if (w.RegisterBool(slot::kIndividualMinimumWage, kGenRegister))
    w.AddComponentComment(id, L"Indywidualna wartość dazirizedaror minimalnego",
                          Variant(w.RegisterCurrency(slot::kMinimumWage, kGenRegister)));
}

}  // namespace

// The total is handed over after the last row, so a failure midway leaves zero in sum rather than
// a partial amount.
HRESULT SumComponentColumn(CCoWyplataPQV& w, CY* sum, bool taxableSet, bool parameterSet, const wchar_t* column,
                           LONG type, bool includeExempt, bool checkExempt) {
  if (!sum) return E_POINTER;
  *sum = CY{0};
  return com::guard([&]() -> HRESULT {
    CY total{0};
    ForEachRow(w, taxableSet, parameterSet, [&](db::Recordset* row, db::Recordset* cache) {
      const bool rowExempt = IsSetFlag(row, L"wyps_ZwolnienieZPodatku");
      const bool exempt = checkExempt ? rowExempt : true;
      // With checkExempt off every row is treated as exempt, and then includeExempt lets through
      // those that really are. Rows dropped here need no component in the cache.
      if (exempt && !(includeExempt && rowExempt)) return;
      FindComponentOfRow(w, row);
      if (type != -1 && ReadRecordsetLong(cache, L"sp_Typ") != type) return;
      total = Add(total, Signed(cache, ReadRecordsetCurrency(row, column)));
    });
    *sum = total;
    return S_OK;
  });
}

HRESULT SumMinimumWageComponents(CCoWyplataPQV& w, CY* sum, bool taxableSet, bool parameterSet, bool leaveRule,
                                 const wchar_t* column, CY holidayOffset, CY paidAbsenceOffset) {
  if (!sum) return E_POINTER;
  *sum = CY{0};
  return com::guard([&]() -> HRESULT {
    CY total{0};
    ForEachRow(w, taxableSet, parameterSet, [&](db::Recordset* row, db::Recordset* cache) {
      FindComponentOfRow(w, row);
      const LONG type = ReadRecordsetLong(cache, L"sp_Typ");
      CY value = ReadRecordsetCurrency(row, column);
      // A correction of an earlier month belongs to that month.
      if (taxableSet && !parameterSet) value = Sub(value, CorrectionShare(w, row, column));
      // Without leaveRule, paid absence skips this block and so counts even when its component is
      // marked as left out. Other types still obey the mark.
      if (!(leaveRule == false && type == kTypePaidAbsence)) {
        if (IsSetFlag(cache, L"sp_NieUwzglDoMinimalnej")) return;
        if (leaveRule && (type == kTypeHolidayPay || type == kTypePaidAbsence)) {
          const CY offset = type == kTypeHolidayPay ? holidayOffset : paidAbsenceOffset;
          // Holiday pay of 1,000.00 with an offset of 400.00 counts as 600.00; with an offset of
          // 1,200.00 it counts as zero, not as a negative amount.
          value = value.int64 > offset.int64 ? Sub(value, offset) : CY{0};
        }
      }
      total = Add(total, Signed(cache, value));
    });
    *sum = total;
    return S_OK;
  });
}

bool IsWholeMonthUnchanged(CCoWyplataPQV& w, const MinimumWageFigures& f, LONG leaveMinutes, bool benefitDay) {
  const LONG H = w.RegisterLong(slot::kMinutesToWork, kGenRegister);
  const LONG W = w.RegisterLong(slot::kMinutesWorked, kGenRegister);
  if (benefitDay) return false;
  // Missing hours must be matched exactly by leave: 10,080 minutes to work and 9,600 worked need
  // 480 of leave. These comparisons come before the queries because they cost no database access.
  if (!(H == W || leaveMinutes == H - W)) return false;
  if (!(f.othersMinutesToWork == f.othersMinutesWorked ||
        f.otherContractsPaidLeave == f.othersMinutesToWork - f.othersMinutesWorked))
    return false;
  const std::wstring ids = ContractIdList(w.Generation().contractIds);
  if (ids.empty()) return false;
  const Month m = SettlementMonth(w);
  // Each condition has its own Holds, so a failed read leads to the per-hour way instead of ending
  // the step.
  return Holds([&] { return EveryActiveContractSettlesTime(w, m); }) &&
         Holds([&] { return ContractsCoverMonth(w, m, ids); }) &&
         Holds([&] { return NoCyclicComponentInMonth(w, m, ids); }) && Holds([&] { return NoCyclicComponentOnPayout(w); }) &&
         Holds([&] { return FractionUnchanged(w, m, ids); });
}

HRESULT TopUpToMinimumWage(CCoWyplataPQV& w) {
  return com::guard([&]() -> HRESULT {
    MinimumWageFigures f;
    if (w.Generation().minimumWageFigures) com::throw_if_failed(w.Generation().minimumWageFigures(f));
    const LONG H = w.RegisterLong(slot::kMinutesToWork, kGenRegister);
    const LONG W = w.RegisterLong(slot::kMinutesWorked, kGenRegister);
    // Four decimals are kept here and the result is rounded at the end. A minimum of 3,500.00 at
    // 3/4 gives 2,625.00.
    const CY MW = Scaled(w.RegisterCurrency(slot::kMinimumWage, kGenRegister),
                         Minutes(w.RegisterLong(slot::kFractionNumerator, kGenRegister)),
                         Minutes(w.RegisterLong(slot::kFractionDenominator, kGenRegister)), 4, L"wymiar etatu");

    // Starts from the other contracts' answer, so a benefit day there counts even if this payout's
    // day table has none.
    bool benefitDay = f.otherContractsBenefitDay;
    LONG leave = 0;
    SumDayHours(w, &leave, &benefitDay);
    CY G{};
    com::throw_if_failed(SumComponentColumn(w, &G, true, false, L"wyps_WartoscFin", -1, false, true));

    CY P{0};
    if (IsWholeMonthUnchanged(w, f, leave, benefitDay)) {
      CY Q{};
      com::throw_if_failed(SumMinimumWageComponents(w, &Q, true, false, false, L"wyps_WartoscFin", f.holidayPayOffset,
                                                    f.paidAbsenceOffset));
      // With a minimum of 3,500.00 and pay of 3,000.00 the result is 500.00; it turns negative
      // when the month is already paid above the minimum.
      P = Sub(MW, Add(Q, f.othersFinal));
    } else {
      CY piecework{}, commission{};
      com::throw_if_failed(SumComponentColumn(w, &piecework, true, false, L"wyps_WartoscNom", kTypePiecework, true, true));
      com::throw_if_failed(
          SumComponentColumn(w, &commission, true, false, L"wyps_WartoscNom", kTypeCommission, true, true));
      const CY A = Add(Add(piecework, commission), f.othersPieceworkCommission);
      CY Q{};
      com::throw_if_failed(SumMinimumWageComponents(w, &Q, true, false, true, L"wyps_WartoscNom", f.holidayPayOffset,
                                                    f.paidAbsenceOffset));
      // No piecework or commission needs no extrapolation (W may then be 0).
      const CY A2 = A.int64 == 0 ? CY{0} : Scaled(A, Minutes(H), Minutes(W), 2, L"godziny przepracowane");
      // Replaces piecework and commission by their full-month equivalent and removes earlier
      // top-ups, which are not pay for work. Base 1,000.00 and piecework 1,000.00 for half the
      // hours give 1,000 + 1,000 + 2,000 - 1,000 = 3,000.00.
      const CY Y = Sub(Sub(Add(Add(Q, f.othersNominal), A2), A), f.othersTopUps);
      // Y holds the month's nominal amounts: both rates are per hour of the
      // whole month, the hours outside the contract's period included.
      const LONG outside = w.RegisterLong(slot::kMinutesToWorkOutside, kGenRegister);
      const CY rate =
          Scaled(Y, Minutes(60), Minutes(f.othersMinutesToWork + outside + H), 2, L"godziny do przepracowania");
      const CY minimumRate = Scaled(MW, Minutes(60), Minutes(outside + H), 2, L"godziny do przepracowania");
      // A rate of 17.86 against 20.83 leaves 2.97 an hour, which for 160 hours makes 475.20. If
      // the rate reaches the minimum, P stays zero and the next step turns it into the full
      // take-back.
      if (rate.int64 < minimumRate.int64)
        P = Scaled(Sub(minimumRate, rate),
                   Minutes(f.otherContractsPaidLeave + f.othersMinutesWorked + leave + W), Minutes(60), 2, L"godziny");
      P = Sub(P, f.othersTopUps);
    }
    RoundCurrency(&P, 2);

    if (w.RegisterBool(slot::kTopUpToMinimumWage, kGenRegister) && P.int64 > 0) {
      WriteTopUp(w, P, G);
    } else if (P.int64 < 0 && f.othersTopUps.int64 > 0) {
      // This branch does not need the switch. An excess of 600.00 with earlier top-ups of 300.00
      // and a gross of 100.00 is cut first to -300.00, then to -100.00.
      P.int64 = std::max(P.int64, -f.othersTopUps.int64);
      P.int64 = std::max(P.int64, -G.int64);
      WriteTopUp(w, P, G);
    }
    return S_OK;
  });
}

void InstallMinimumWageTopUp(CalcStages& stages, CCoWyplataPQV& w) {
  // The stage holds the payout by reference, so the payout must outlive any call of it.
  stages.TopUpToMinimumWage = [&w] { return TopUpToMinimumWage(w); };
}

}  // namespace payout
