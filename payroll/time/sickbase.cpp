// The sick-pay base: the monthly base of sick pay and the sickness-insurance
// benefits (net, from the payouts' sick-pay base amounts) and its gross
// twin, both averaged over up to twelve months before the incapacity began,
// with the opening balances, the start month and the statutory floor.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "payroll/stages/stages.h"
#include "payroll/time/daycalc.h"
#include "payroll/time/internal.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/recordset.h"

namespace paytime {

using namespace detail;
using payout::kGenRegister;

namespace {

constexpr const wchar_t* kPensionRate = L"Składka na ubezpieczenie emerytalne";
constexpr const wchar_t* kDisabilityRate = L"Składka na ubezpieczenie rentowe - pracownik";
constexpr const wchar_t* kSicknessRate = L"Składka na ubezpieczenie chorobowe";

// The gross-up of an opening-balance amount: 115.8883 / 100.
constexpr CY kOpeningGrossUp{1158883};

// The opening balances describe the months before the first-payout month
// within the contract chain.
bool OpeningMonth(const payout::GenerationState& g, const ContractChain& chain, DATE month) {
  return g.firstPayoutMonthValid && month < GetDateOnly(GDO_MONTH_FIRST, g.firstPayoutMonth) &&
         (!chain.from.valid || month >= GetDateOnly(GDO_MONTH_FIRST, chain.from.date));
}

// The condition on the chain's payouts of the months before `before`, the
// payout `excluded` left out; its parameters are added to `params`.
std::wstring ChainPayoutsBefore(const ContractChain& chain, DATE before, LONG excluded,
                                std::vector<com::Variant>& params) {
  std::wstring where = L"wyp_IdUmowy IN " + IdList(chain.ids) + L" AND lp_Miesiac < ? AND wyp_Id <> ?";
  params.push_back(com::Variant::from_date(before));
  params.push_back(com::Variant(int32_t{excluded}));
  if (chain.from.valid) {
    where += L" AND lp_Miesiac >= ?";
    params.push_back(com::Variant::from_date(GetDateOnly(GDO_MONTH_FIRST, chain.from.date)));
  }
  return where;
}

// Goes back month by month from `month` over the opening balances, while
// fewer than twelve months are visited; `take(balance, month, visited)`
// sees each one.
template <class Take>
void VisitOpeningMonths(const payout::GenerationState& g, const ContractChain& chain, DATE month, LONG visited,
                        Take take) {
  for (int n = 12; n >= 1 && visited < 12 && OpeningMonth(g, chain, month); --n) {
    take(g.openingMonths[static_cast<size_t>(n - 1)], month, visited);
    ++visited;
    month = AddMonths(month, -1);
  }
}

}  // namespace

namespace detail {

DATE MonthFirst(DATE d) { return GetDateOnly(GDO_MONTH_FIRST, d); }
DATE MonthLast(DATE d) { return GetDateOnly(GDO_MONTH_LAST, d); }

DATE AddMonths(DATE d, int n) {
  com::DateParts p;
  if (!com::parts_from_date(d, &p)) com::throw_error(E_INVALIDARG, L"invalid date");
  int index = p.year * 12 + (p.month - 1) + n;
  DATE out = 0;
  if (!com::date_from_parts(index / 12, index % 12 + 1, 1, 0, 0, 0, &out))
    com::throw_error(E_INVALIDARG, L"invalid date");
  return out;
}

std::wstring IdList(const std::wstring& ids) {
  std::wstring out;
  for (LONG id : ParseContractIds(ids)) out += (out.empty() ? L"" : L",") + std::to_wstring(id);
  return L"(" + (out.empty() ? std::wstring(L"-98765") : out) + L")";
}

}  // namespace detail

DayCalcState::ModeContext DayCalcState::Mode() {
  ModeContext m;
  m.own = modeFlag != kCorrectionMode;
  m.selector = m.own ? kGenRegister : payout::kCalcRegister;
  if (m.own) {
    const PayoutPeriod& p = payout_.Period();
    m.month = MonthFirst(p.month);
    m.monthFirst = p.monthFirst;
    m.monthLast = p.monthLast;
    m.periodFirst = p.periodFirst;
    m.periodLast = p.periodLast;
    com::ComPtr<db::Recordset> row;
    com::throw_if_failed(payout_.PayoutRow(row));
    if (!row) com::throw_error(E_POINTER, L"the payout has no row");
    m.excludedPayout = LongOr(Column(row.get(), L"wyp_Id"), 0);
    m.chain = &baseChain;
    m.grossChain = &grossBaseChain;
  } else {
    const CorrectedPayout& k = CurrentCorrected();
    if (!k.payrollMonth.valid || !k.periodFirst.valid || !k.periodLast.valid)
      com::throw_error(E_INVALIDARG, L"the corrected payout has no month or period");
    m.month = MonthFirst(k.payrollMonth.date);
    m.monthFirst = m.month;
    m.monthLast = MonthLast(m.month);
    m.periodFirst = DayOnly(k.periodFirst.date);
    m.periodLast = DayOnly(k.periodLast.date);
    m.excludedPayout = k.payoutId;
    m.chain = &correctionBaseChain;
    m.grossChain = &correctionGrossBaseChain;
  }
  return m;
}

DATE DayCalcState::FindIncapacityChainStart(bool gross) {
  const ModeContext m = Mode();
  const ContractChain& chain = gross ? *m.grossChain : *m.chain;
  const payout::GenerationState& g = payout_.Generation();
  // The lower limit: the later of the chain's start and the first-payout month.
  bool limited = g.firstPayoutMonthValid;
  DATE lower = limited ? MonthFirst(g.firstPayoutMonth) : 0;
  if (chain.from.valid && (!limited || chain.from.date > lower)) lower = DayOnly(chain.from.date), limited = true;
  const bool hasR = chain.from.valid;
  const DATE R = hasR ? MonthLast(chain.from.date) : 0;
  const DATE beforeMonth = m.month - 1.0;  // the last day of the month before

  std::wstring sql =
      L"SELECT ecp_Data, ecp_DataDo FROM ecp__Zapis INNER JOIN ecp_Absencja ON ecp_Id = ecpa_IdZapis "
      L"WHERE ecp_IdPrac = ? AND ecpa_Rodzaj IN " +
      std::wstring(gross ? L"(0, 8, 2, 3)" : L"(0, 8, 2)") + L" AND ecp_Data <= ?";
  std::vector<com::Variant> params{com::Variant(int32_t{payout_.Period().employeeId}),
                                   com::Variant::from_date(beforeMonth)};
  if (limited) {
    sql += L" AND ecp_Data >= ?";
    params.push_back(com::Variant::from_date(lower));
  }
  auto rs = Query(payout_.Connection(), sql, params);
  // month of the start -> the latest end (cut at the month before)
  std::map<DATE, DATE> groups;
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    const MarkedDate from = DateOf(Column(rs.get(), L"ecp_Data"));
    MarkedDate to = DateOf(Column(rs.get(), L"ecp_DataDo"));
    if (!from.valid) continue;
    const DATE end = std::min(to.valid ? DayOnly(to.date) : DayOnly(from.date), beforeMonth);
    DATE& latest = groups[MonthFirst(from.date)];
    latest = std::max(latest, end);
  }
  DATE C = m.month;
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    const DATE E = MonthLast(it->second);
    if (E < AddMonths(MonthFirst(C), -3)) break;
    if (hasR && E < R) break;
    C = it->first;  // the first day of the month the earlier absence began in
  }
  return C;
}

HRESULT DayCalcState::CalcSickBaseFromPayouts(CY* base, uint8_t* windowMoved) {
  if (!base) return E_POINTER;
  *base = CY{0};
  return com::guard([&]() -> HRESULT {
    const ModeContext m = Mode();
    payout::ValueRegisters& reg = payout_.Registers();
    payout::GenerationState& g = payout_.Generation();
    const ContractChain& chain = *m.chain;
    const DATE X = FindIncapacityChainStart(false);
    const DATE P = m.month;
    if (windowMoved) *windowMoved = P != X ? 1 : 0;

    std::wstring sql =
        L"SELECT SUM(wyp_KwotaChorobowego) AS Chorobowe, lp_Miesiac, MAX(CASE WHEN wyp_CzyWchodziDoWyznaczaniaChor = 1 "
        L"THEN 1 ELSE 0 END) AS CzyWchodzi FROM plb_Wyplata INNER JOIN plb_ListaPlac ON lp_Id = wyp_IdListyPlac "
        L"WHERE ";
    std::vector<com::Variant> params;
    sql += ChainPayoutsBefore(chain, X, m.excludedPayout, params);
    sql += L" GROUP BY lp_Miesiac ORDER BY lp_Miesiac DESC";
    auto rs = Query(payout_.Connection(), sql, params);

    if (m.own) g.sickMonths.fill(CY{0});
    CY sum{};
    LONG counted = 0, read = 0;
    DATE first = X, last = X, lastCounted = 0;
    for (; read < 12 && !rs->EndOfFile(); rs->MoveNext(), ++read) {
      if (LongOr(Column(rs.get(), L"CzyWchodzi"), 0) != 1) continue;
      const com::Variant amount = Column(rs.get(), L"Chorobowe");
      const CY a = amount.is_empty_or_null() ? CY{0} : amount.to_cy();
      AddTo(sum, a);
      if (m.own) g.sickMonths[static_cast<size_t>(read)] = a;
      const MarkedDate month = DateOf(Column(rs.get(), L"lp_Miesiac"));
      first = lastCounted = month.valid ? MonthFirst(month.date) : first;
      if (counted == 0) last = first;
      ++counted;
    }
    const bool all = read == 12;
    const LONG obMonths = std::abs(reg.Long(94, kGenRegister));
    if (!all && reg.Bool(93, kGenRegister) && obMonths + counted <= 3 && g.firstPayoutMonthValid) {
      sum = reg.Currency(95, kGenRegister);
      counted = 1;
      first = last = AddMonths(MonthFirst(g.firstPayoutMonth), -obMonths);
    } else if (!all) {
      VisitOpeningMonths(g, chain, AddMonths(counted > 0 ? lastCounted : MonthFirst(P), -1), read,
                         [&](const payout::OpeningBalanceMonth& ob, DATE D, LONG visited) {
                           if (ob.sickCounts) {
                             AddTo(sum, ob.sickAmount);
                             if (m.own) g.sickMonths[static_cast<size_t>(visited)] = ob.sickAmount;
                             if (counted == 0) last = D;
                             ++counted;
                           }
                           first = D;
                         });
    }
    CY result{};
    if (counted > 0) {
      result = Div(sum, Cy(counted), 2, L"podstawa wynagrodzenia chorobowego");
      reg.Set(75, result, m.selector);
    } else if (P == X) {
      result = reg.Currency(75, m.selector);
      first = last = X;
    } else {
      result = SickBaseFromStartMonth(X, false);
      reg.Set(75, result, m.selector);
      first = last = X;
    }
    *base = result;
    if (m.own) {
      com::ComPtr<db::Recordset> row;
      com::throw_if_failed(payout_.PayoutRow(row));
      row->Fields()->Item(L"wyp_McPodstChorOd")->Value(com::Variant::from_date(first));
      row->Fields()->Item(L"wyp_McPodstChorDo")->Value(com::Variant::from_date(last));
      row->Fields()->Item(L"wyp_PodstChorob30")->Value(com::Variant(result));
    }
    return S_OK;
  });
}

HRESULT DayCalcState::CalcSickBase12Months(CY* base) {
  if (!base) return E_POINTER;
  *base = CY{0};
  return com::guard([&]() -> HRESULT {
    const ModeContext m = Mode();
    payout::ValueRegisters& reg = payout_.Registers();
    payout::GenerationState& g = payout_.Generation();
    const ContractChain& chain = *m.grossChain;
    const DATE X = FindIncapacityChainStart(true);

    std::wstring sql =
        L"SELECT wyps_KwotaDoChor, lp_DataWyplaty, lp_Miesiac, wyp_CzyWchodziDoWyznaczaniaChor, sp_DoPodstEmRe, "
        L"sp_DoPodstChWy, sp_DoKwotyChor FROM plb_WyplataSkladnik LEFT JOIN plb_Wyplata ON wyp_Id = wyps_IdWyplaty "
        L"LEFT JOIN plb_ListaPlac ON lp_Id = wyp_IdListyPlac LEFT JOIN plb_Skladnik ON sp_Id = wyps_IdSkladnika "
        L"WHERE ";
    std::vector<com::Variant> params;
    sql += ChainPayoutsBefore(chain, X, m.excludedPayout, params);
    sql += L" ORDER BY lp_Miesiac DESC";
    auto rs = Query(payout_.Connection(), sql, params);

    // the rates at each pay date, asked once
    std::map<DATE, std::array<CY, 3>> rates;
    auto ratesAt = [&](DATE at) -> const std::array<CY, 3>& {
      auto it = rates.find(at);
      if (it != rates.end()) return it->second;
      std::array<CY, 3> r{};
      const wchar_t* names[] = {kPensionRate, kDisabilityRate, kSicknessRate};
      for (int i = 0; i < 3; ++i) {
        const HRESULT hr = stages::ReadStatutoryRate(payout_.Connection(), names[i], at, &r[static_cast<size_t>(i)]);
        if (hr != S_OK)
          com::throw_error(E_FAIL, std::wstring(L"Brak stawki \"") + names[i] + L"\" na dzień wypłaty.");
      }
      return rates.emplace(at, r).first->second;
    };

    CY total{};
    LONG counted = 0, months = 0;
    DATE first = X, current = -1;
    CY monthSum{};
    bool monthCounts = false;
    auto closeMonth = [&] {
      if (current < 0) return;
      if (monthCounts) {
        AddTo(total, monthSum);
        first = current;
        ++counted;
      }
    };
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      const MarkedDate month = DateOf(Column(rs.get(), L"lp_Miesiac"));
      const DATE mf = month.valid ? MonthFirst(month.date) : 0;
      if (mf != current) {
        closeMonth();
        if (months == 12) {
          current = -1;
          break;
        }
        current = mf;
        ++months;
        monthSum = CY{0};
        monthCounts = false;
      }
      if (!IsTrue(Column(rs.get(), L"sp_DoKwotyChor"))) continue;
      if (IsTrue(Column(rs.get(), L"wyp_CzyWchodziDoWyznaczaniaChor"))) monthCounts = true;
      const MarkedDate paid = DateOf(Column(rs.get(), L"lp_DataWyplaty"));
      if (!paid.valid) com::throw_error(E_FAIL, L"Wypłata podstawy chorobowej nie ma daty wypłaty.");
      const std::array<CY, 3>& r = ratesAt(DayOnly(paid.date));
      CY E{}, S{};
      if (IsTrue(Column(rs.get(), L"sp_DoPodstEmRe"))) E = Plus(Div(r[0], Cy(2), 4, L"składka"), r[1]);
      if (IsTrue(Column(rs.get(), L"sp_DoPodstChWy"))) S = r[2];
      const CY rest = Minus(Cy(100), Plus(E, S));
      if (rest.int64 == 0) continue;
      const CY amount = com::Variant(Column(rs.get(), L"wyps_KwotaDoChor")).to_cy();
      AddTo(monthSum, Scale(amount, Cy(100), rest, 2, L"podstawa chorobowa brutto"));
    }
    closeMonth();

    const bool all = months == 12;
    const LONG obMonths = std::abs(reg.Long(94, kGenRegister));
    if (!all && reg.Bool(93, kGenRegister) && obMonths + counted <= 3 && g.firstPayoutMonthValid) {
      total = Scale(reg.Currency(95, kGenRegister), kOpeningGrossUp, Cy(100), 2, L"podstawa z bilansu otwarcia");
      counted = 1;
    } else if (!all) {
      VisitOpeningMonths(g, chain, AddMonths(counted > 0 ? first : m.month, -1), months,
                         [&](const payout::OpeningBalanceMonth& ob, DATE, LONG) {
                           if (!ob.sickCounts) return;
                           AddTo(total,
                                 Scale(ob.sickAmount, kOpeningGrossUp, Cy(100), 2, L"podstawa z bilansu otwarcia"));
                           ++counted;
                         });
    }
    CY result{};
    if (counted > 0) {
      result = Div(total, Cy(counted), 2, L"podstawa chorobowa brutto");
      reg.Set(219, result, m.selector);
    } else if (m.month == X) {
      result = reg.Currency(219, m.selector);
    } else {
      result = SickBaseFromStartMonth(X, true);
      reg.Set(219, result, m.selector);
    }
    *base = result;
    return S_OK;
  });
}

CY DayCalcState::SickBaseFromStartMonth(DATE month, bool gross) {
  const ModeContext m = Mode();
  const ContractChain& chain = gross ? *m.grossChain : *m.chain;
  db::Connection* c = payout_.Connection();
  const DATE first = MonthFirst(month), last = MonthLast(month);
  auto rs = Query(c,
                  L"SELECT wyp_Id, wyp_PodstChorob30, up_DataOd, up_DataDo, up_DataRozwiazania, wyp_IdUmowy, "
                  L"wyp_StatGodzDoPrzepr FROM plb_Wyplata INNER JOIN plb_ListaPlac ON lp_Id = wyp_IdListyPlac "
                  L"INNER JOIN plb_Umowa ON up_Id = wyp_IdUmowy WHERE wyp_RozliczaECP = 1 AND lp_Miesiac >= ? "
                  L"AND lp_Miesiac <= ? AND wyp_IdUmowy IN " +
                      IdList(chain.ids) + L" ORDER BY up_DataOd",
                  {com::Variant::from_date(first), com::Variant::from_date(last)});
  if (rs->EndOfFile()) return CY{0};
  if (!gross) {
    const com::Variant stored = Column(rs.get(), L"wyp_PodstChorob30");
    if (stored.vt == VT_CY && stored.cyVal.int64 > 0) return stored.cyVal;
  }
  IWorkCalendar& cal = Calendar();
  const PayoutPeriod& own = payout_.Period();
  com::throw_if_failed(cal.OpenMonth(c, own.employeeId, first, last));
  CY sum{};
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    const MarkedDate from = DateOf(Column(rs.get(), L"up_DataOd"));
    MarkedDate to = DateOf(Column(rs.get(), L"up_DataRozwiazania"));
    if (!to.valid) to = DateOf(Column(rs.get(), L"up_DataDo"));
    const DATE pf = from.valid ? std::max(DayOnly(from.date), first) : first;
    const DATE pl = to.valid ? std::min(DayOnly(to.date), last) : last;
    if (pl < pf) continue;
    VARIANT_BOOL sick = VARIANT_FALSE;
    com::throw_if_failed(cal.SicknessInPeriod(pf, pl, &sick));
    if (sick != VARIANT_TRUE) continue;
    LONG outside = 0;
    if (gross) {
      LONG b = 0, bd = 0, a = 0, ad = 0;
      NormOutside(cal, first, last, pf, pl, &b, &bd, &a, &ad);
      outside = b + a;
    }
    const LONG hours = LongOr(Column(rs.get(), L"wyp_StatGodzDoPrzepr"), 0);
    auto parts = Query(c,
                       L"SELECT wyps_WartoscNom, sp_DoKwotyChor, sp_DoPodstEmRe, sp_DoPodstChWy, sp_IgnorujDzienDatUmowy "
                       L"FROM plb_WyplataSkladnik INNER JOIN plb_Skladnik ON sp_Id = wyps_IdSkladnika "
                       L"WHERE wyps_IdWyplaty = ?",
                       {com::Variant(int32_t{LongOr(Column(rs.get(), L"wyp_Id"), 0)})});
    for (; !parts->EndOfFile(); parts->MoveNext()) {
      if (!IsTrue(Column(parts.get(), L"sp_DoKwotyChor"))) continue;
      CY v = com::Variant(Column(parts.get(), L"wyps_WartoscNom")).to_cy();
      if (gross) {
        if (outside > 0 && hours > 0 && !IsTrue(Column(parts.get(), L"sp_IgnorujDzienDatUmowy")))
          v = Mul(Div(v, Cy(hours), 4, L"godziny do przepracowania"), Cy(outside + hours), 4);
        AddTo(sum, v);
        continue;
      }
      const CY emRe = IsTrue(Column(parts.get(), L"sp_DoPodstEmRe")) ? v : CY{0};
      const CY chWy = IsTrue(Column(parts.get(), L"sp_DoPodstChWy")) ? v : CY{0};
      CY contributions{};
      com::throw_if_failed(payout_.ContributionSum(emRe, chWy, &contributions, 4, m.selector));
      AddTo(sum, Minus(v, contributions));
    }
  }
  // the calendar back on the evaluated month
  com::throw_if_failed(cal.OpenMonth(c, own.employeeId, m.monthFirst, m.monthLast));
  return Rounded(sum, 2);
}

CY DayCalcState::MinimumSickBase() {
  payout::ValueRegisters& reg = payout_.Registers();
  if (reg.Long(231, kGenRegister) != 0 && reg.Bool(233, kGenRegister)) return CY{0};
  const ModeContext m = Mode();
  const CY W = Div(Mul(reg.Currency(14, m.selector), Cy(reg.Long(10, m.selector)), 4),
                   Cy(reg.Long(11, m.selector)), 4, L"wymiar etatu");
  CY contributions{};
  com::throw_if_failed(payout_.ContributionSum(W, W, &contributions, 2, m.selector));
  return Minus(W, contributions);
}

}  // namespace paytime
