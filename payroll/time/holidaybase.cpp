// The holiday-pay base: the hourly rates of holiday leave and other paid
// absences (fixed part of the current month or 3 or 12 months, variable part
// of 3 or 12 months), the leave-equivalent rates, a leave continued from the
// month before, and the leave equivalent of the month.
#include <algorithm>

#include "payroll/time/daycalc.h"
#include "payroll/time/internal.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/recordset.h"

namespace paytime {

using namespace detail;
using payout::kGenRegister;

namespace {

struct YearMonth {
  int year = 0, month = 0;
  friend bool operator==(const YearMonth&, const YearMonth&) = default;
};

YearMonth YearMonthOf(const MarkedDate& d) {
  com::DateParts p;
  if (!d.valid || !com::parts_from_date(d.date, &p)) return {};
  return {p.year, p.month};
}

CY CyOf(const VARIANT& v) {
  const com::Variant x(v);
  return x.is_empty_or_null() ? CY{0} : x.to_cy();
}

}  // namespace

void DayCalcState::BuildHolidayRates(const std::array<CY, 5>& b) {
  const CY fixed[3] = {b[0], b[1], b[2]}, variable[2] = {b[3], b[4]};
  for (int f = 0; f < 3; ++f)
    for (int v = 0; v < 2; ++v) holidayRates[static_cast<size_t>(f * 2 + v)] = Plus(fixed[f], variable[v]);
  holidayRates[6] = b[3];
  holidayRates[7] = b[4];
}

HRESULT DayCalcState::CalcHolidayPayDriver(LONG restore) {
  return com::guard([&]() -> HRESULT {
    HRESULT hr = CalcHolidayBases();
    if (FAILED(hr)) return hr;
    const ModeContext m = Mode();
    payout::ValueRegisters& reg = payout_.Registers();
    auto slotBases = [&] {
      std::array<CY, 5> b{};
      for (int i = 0; i < 5; ++i) b[static_cast<size_t>(i)] = reg.Currency(76 + i, m.selector);
      return b;
    };
    leaveContinues = 0;
    uint8_t correction = 0;
    const LONG continues = CheckLeaveContinuation(&correction);
    if (continues && !correction) {
      leaveContinues = 1;
      com::throw_if_failed(LoadPreviousHolidayBases());
    } else if (continues) {
      leaveContinues = 1;
      const DATE before = m.monthFirst - 1.0;
      const CorrectedPayout* found = nullptr;
      for (const CorrectedPayout& k : payout_.Tables().corrected)
        if (k.periodFirst.valid && k.periodLast.valid && DayOnly(k.periodFirst.date) <= before &&
            DayOnly(k.periodLast.date) >= before)
          found = &k;
      if (found) {
        continuedBases = found->holidayBases;
        BuildHolidayRates(continuedBases);
      } else {
        leaveContinues = 0;
        BuildHolidayRates(slotBases());
      }
    } else {
      BuildHolidayRates(slotBases());
    }
    if (!m.own && !reversalPass) {
      TimeTables& t = payout_.Tables();
      t.corrected.at(static_cast<size_t>(t.currentCorrected)).holidayBases = slotBases();
    }
    if (restore == 1 && leaveContinues) {
      const MonthCalendar& month = ActiveCalendar();
      bool allLeave = true;
      for (DATE d = m.periodFirst; d <= m.periodLast; d += 1.0) {
        const MonthDay& day = month.Day(DayOfMonth(d));
        if ((reversalPass ? day.secondAbsenceType : day.absenceType) != 1) allLeave = false;
      }
      if (allLeave) {
        for (int i = 0; i < 5; ++i) reg.Set(76 + i, continuedBases[static_cast<size_t>(i)], m.selector);
      } else {
        leaveContinues = 0;
      }
    }
    return S_OK;
  });
}

HRESULT DayCalcState::CalcHolidayBases() {
  return com::guard([&]() -> HRESULT {
    const ModeContext m = Mode();
    payout::ValueRegisters& reg = payout_.Registers();
    CY A{}, B{}, C{};
    HRESULT hr = CalcCurrentFixedRates(&A, &B);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = CalcCurrentVariableRate(&C))) return hr;
    std::array<CY, 8> v{};  // St3, St12, Zm3, Zm12, equivalent fixed 3, 12, variable 3, 12
    const LONG method = reg.Long(72, kGenRegister);
    if (method == 0) {
      hr = CalcHolidayBase(0, 0, v);
    } else {
      hr = CalcHolidayBase(method, 1, v);
      if (SUCCEEDED(hr) && m.own) {
        std::array<CY, 8> second{};
        const HRESULT hr2 = CalcHolidayBase(method, 2, second);
        if (FAILED(hr2)) return hr2;
        std::copy(second.begin() + 4, second.end(), v.begin() + 4);
      }
    }
    if (FAILED(hr)) return hr;
    const bool paidHere = reg.Long(85, m.selector) != 2;
    const LONG s = m.selector;
    if (hr == S_OK) {
      reg.Set(66, B, s);
      for (int i = 0; i < 4; ++i) reg.Set(67 + i, v[static_cast<size_t>(4 + i)], s);
      if (paidHere) {
        reg.Set(76, A, s);
        reg.Set(77, v[0], s);
        reg.Set(78, v[1], s);
      }
      reg.Set(81, C, s);
      reg.Set(79, v[2], s);
      reg.Set(80, v[3], s);
    } else {
      for (LONG slot : {66, 67, 68}) reg.Set(slot, B, s);
      for (LONG slot : {69, 70}) reg.Set(slot, CY{0}, s);
      if (paidHere)
        for (LONG slot : {76, 77, 78}) reg.Set(slot, A, s);
      for (LONG slot : {79, 80, 81}) reg.Set(slot, C, s);
    }
    monthsListSwitch = 1;
    return S_OK;
  });
}

namespace {

// The rows and definitions of the mode.
void RowsOfMode(TimePayout& payout, bool own, db::Recordset* a, db::Recordset* b, com::ComPtr<db::Recordset>& rows,
                com::ComPtr<db::Recordset>& components) {
  if (own) {
    com::throw_if_failed(payout.ComponentRows(rows));
    com::throw_if_failed(payout.Components(components));
  } else {
    rows = a;
    components = b;
  }
}

bool HasRows(db::Recordset* rs) { return rs && rs->State() != db::adStateClosed && rs->RecordCount() > 0; }

}  // namespace

HRESULT DayCalcState::CalcCurrentFixedRates(CY* rate, CY* equivalentRate) {
  if (!rate || !equivalentRate) return E_POINTER;
  *rate = *equivalentRate = CY{0};
  return com::guard([&]() -> HRESULT {
    const ModeContext m = Mode();
    payout::ValueRegisters& reg = payout_.Registers();
    com::ComPtr<db::Recordset> rows, components;
    RowsOfMode(payout_, m.own, rs_a_.get(), rs_b_.get(), rows, components);
    if (!HasRows(rows.get())) return S_OK;
    if (!components) return com::set_error_info(E_POINTER, L"no pay components of the payout");
    const CY S = Scale(reg.Currency(58, m.selector), Cy(reg.Long(10, m.selector)), Cy(reg.Long(11, m.selector)), 4,
                       L"wymiar etatu");
    const bool whole = m.periodFirst == m.monthFirst && m.periodLast == m.monthLast;
    CBroRsPosKeeper keepRows(rows.get()), keepComponents(components.get());
    for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
      const com::Variant id = Column(rows.get(), L"wyps_IdSkladnika");
      HRESULT hr = FindInRs(components.get(), L"sp_Id", id);
      if (FAILED(hr)) return hr;
      if (!IsTrue(Column(components.get(), L"sp_DoKwotyUrl")) ||
          LongOr(Column(components.get(), L"sp_Zmiennosc"), 0) != 0)
        continue;
      CY V = CyOf(Column(rows.get(), L"wyps_WartoscNom"));
      LONG minutes = reg.Long(82, m.selector);
      if (m.own && !whole && !IsTrue(Column(components.get(), L"sp_IgnorujDzienDatUmowy"))) {
        CY full{};
        if (FAILED(hr = ComponentFullMonthValue(id.to_long(), &full))) return hr;
        V = full;
        minutes += reg.Long(86, m.selector);
      }
      AddTo(*rate, Scale(V, Cy(60), Cy(minutes), 4, L"minuty do przepracowania"));
      if (m.own && S.int64 != 0) AddTo(*equivalentRate, Div(Div(V, S, 4, L"współczynnik"), Cy(8), 4, L"godziny"));
    }
    return S_OK;
  });
}

HRESULT DayCalcState::CalcCurrentVariableRate(CY* rate) {
  if (!rate) return E_POINTER;
  *rate = CY{0};
  return com::guard([&]() -> HRESULT {
    const ModeContext m = Mode();
    payout::ValueRegisters& reg = payout_.Registers();
    const LONG minutes = reg.Long(195, kGenRegister) + reg.Long(183, kGenRegister);
    if (minutes <= 0) return S_OK;
    com::ComPtr<db::Recordset> rows, components;
    RowsOfMode(payout_, m.own, rs_a_.get(), rs_b_.get(), rows, components);
    if (!HasRows(rows.get())) return S_OK;
    CBroRsPosKeeper keepRows(rows.get()), keepComponents(components.get());
    for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
      HRESULT hr = FindInRs(components.get(), L"sp_Id", Column(rows.get(), L"wyps_IdSkladnika"));
      if (FAILED(hr)) return hr;
      if (!IsTrue(Column(components.get(), L"sp_DoKwotyUrl")) ||
          LongOr(Column(components.get(), L"sp_Zmiennosc"), 0) != 1)
        continue;
      AddTo(*rate, Scale(CyOf(Column(rows.get(), L"wyps_WartoscFin")), Cy(60), Cy(minutes), 4, L"minuty"));
    }
    return S_OK;
  });
}

HRESULT DayCalcState::ComponentFullMonthValue(LONG componentId, CY* value) {
  if (!value) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const ModeContext m = Mode();
    payout::ValueRegisters& reg = payout_.Registers();
    com::ComPtr<db::Recordset> components;
    com::throw_if_failed(payout_.Components(components));
    CBroRsPosKeeper keep(components.get());
    HRESULT hr = FindInRs(components.get(), L"sp_Id", com::Variant(int32_t{componentId}));
    if (FAILED(hr)) return hr;
    payout::DefinitionSet& table = payout_.ComponentDays(true);
    if (table.IndexOf(componentId) < 0)
      com::throw_error(E_INVALIDARG, L"the component " + std::to_wstring(componentId) + L" has no day records");
    CY v{};
    for (int d = 1; d <= payout::kDaysInTable; ++d) AddTo(v, table.Entry(componentId, d)->nominal);
    v = Rounded(v, 2);
    const int firstDay = DayOfMonth(m.periodFirst), lastDay = DayOfMonth(m.periodLast);
    const CY atFirst = table.Entry(componentId, firstDay)->computed;
    const CY atLast = table.Entry(componentId, lastDay)->computed;
    const bool lateStart = m.periodFirst > m.monthFirst, earlyEnd = m.periodLast < m.monthLast;
    switch (LongOr(Column(components.get(), L"sp_Cykl"), -1)) {
      case 0: {
        const LONG days = DaysInMonthOf(m.monthFirst);
        for (int d = 1; d < firstDay; ++d) AddTo(v, atFirst);
        for (int d = lastDay + 1; d <= days; ++d) AddTo(v, atLast);
        v = Div(v, Cy(days), 2, L"dni miesiąca");
        break;
      }
      case 1: {
        const LONG n = reg.Long(87, kGenRegister);
        if (lateStart) AddTo(v, Mul(atFirst, Cy(n), 4));
        else if (earlyEnd) AddTo(v, Mul(atLast, Cy(n), 4));
        break;
      }
      case 2: {
        const LONG minutes = reg.Long(86, kGenRegister);
        if (lateStart) AddTo(v, Scale(atFirst, Cy(minutes), Cy(60), 4, L"minuty"));
        else if (earlyEnd) AddTo(v, Scale(atLast, Cy(minutes), Cy(60), 4, L"minuty"));
        break;
      }
      default:
        break;
    }
    *value = v;
    return S_OK;
  });
}

HRESULT DayCalcState::CalcHolidayBase(LONG method, LONG pass, std::array<CY, 8>& out) {
  out.fill(CY{0});
  return com::guard([&]() -> HRESULT {
    const ModeContext m = Mode();
    payout::ValueRegisters& reg = payout_.Registers();
    payout::GenerationState& g = payout_.Generation();
    const ContractChain& chain = *m.chain;
    const CY S = Scale(reg.Currency(58, m.selector), Cy(reg.Long(10, m.selector)), Cy(reg.Long(11, m.selector)), 4,
                       L"wymiar etatu");
    const wchar_t* monthColumn = method == 0 ? L"lp_Miesiac" : L"lp_DataWyplaty";
    auto rs = Query(payout_.Connection(),
                    std::wstring(L"SELECT wyp_KwotaUrlopowegoStale, wyp_KwotaUrlopowegoZmienne, wyp_LiczbaGodzinUrlopowego, "
                                 L"wyp_LiczbaDniUrlopowego, wyp_StatDniDoPrzepr, ") +
                        monthColumn + L" AS Miesiac, wyp_RozliczaECP FROM plb_Wyplata INNER JOIN plb_ListaPlac ON "
                                      L"lp_Id = wyp_IdListyPlac WHERE wyp_IdUmowy IN " +
                        IdList(chain.ids) + L" AND wyp_Id <> ? AND " + monthColumn +
                        L" < ? ORDER BY YEAR(" + monthColumn + L") DESC, MONTH(" + monthColumn + L") DESC, wyp_RozliczaECP",
                    {com::Variant(int32_t{m.excludedPayout}), com::Variant::from_date(m.month)});
    const bool fillList = m.own && pass != 2 && !monthsListSwitch;
    if (fillList) g.holidayMonths.fill(payout::HolidayBaseMonth{});
    CY O{}, P{}, Q{}, R{};
    LONG U = 0, V = 0, W = 0;
    int i = -1, monthsLeft = 12;
    CY St3{}, Zm3{}, eqF3{}, eqV3{};
    auto supplemented = [&](CY amount) { return V == 0 ? amount : Scale(amount, Cy(W), Cy(V), 4, L"dni"); };
    // without the leave-equivalent coefficient there are no equivalent rates
    const bool equivalents = S.int64 != 0;
    YearMonth current;
    if (!rs->EndOfFile()) {
      current = YearMonthOf(DateOf(Column(rs.get(), L"Miesiac")));
      i = 0;
      monthsLeft = 11;
    }
    while (!rs->EndOfFile() && i <= 11) {
      const YearMonth ym = YearMonthOf(DateOf(Column(rs.get(), L"Miesiac")));
      if (!(ym == current)) {
        ++i;
        --monthsLeft;
        current = ym;
        continue;
      }
      const CY fixed = CyOf(Column(rs.get(), L"wyp_KwotaUrlopowegoStale"));
      const CY variable = CyOf(Column(rs.get(), L"wyp_KwotaUrlopowegoZmienne"));
      AddTo(O, fixed);
      AddTo(P, variable);
      LONG minutes = 0;
      if (IsTrue(Column(rs.get(), L"wyp_RozliczaECP"))) {
        minutes = LongOr(Column(rs.get(), L"wyp_LiczbaGodzinUrlopowego"), 0);
        U += minutes;
        V += LongOr(Column(rs.get(), L"wyp_LiczbaDniUrlopowego"), 0);
        W += CountDaysToWork(rs.get());
      }
      if (fillList) {
        payout::HolidayBaseMonth& e = g.holidayMonths[static_cast<size_t>(i)];
        AddTo(e.fixedAmount, fixed);
        AddTo(e.variableAmount, variable);
        e.minutes += minutes;
      }
      rs->MoveNext();
      if (i == 2) {
        St3 = Scale(O, Cy(60), Cy(U), 4, L"minuty podstawy urlopowej");
        Zm3 = Scale(P, Cy(60), Cy(U), 4, L"minuty podstawy urlopowej");
        const CY K = Mul(Mul(Mul(Cy(3), S, 4), Cy(8), 4), Cy(V), 4);
        if (equivalents && K.int64 != 0) {
          eqF3 = Scale(O, Cy(W), K, 4, L"współczynnik ekwiwalentu");
          eqV3 = Scale(P, Cy(W), K, 4, L"współczynnik ekwiwalentu");
        }
      }
    }
    if (i > 11) i = 11;
    // the opening balances describe the months before the first-payout month
    if (g.firstPayoutMonthValid) {
      DATE D = AddMonths(MonthFirst(g.firstPayoutMonth), -1);
      for (int n = 12; monthsLeft > 0 && n >= 1 && (!chain.from.valid || D >= MonthFirst(chain.from.date)); --n) {
        ++i;
        const payout::OpeningBalanceMonth& ob = g.openingMonths[static_cast<size_t>(n - 1)];
        AddTo(Q, ob.holidayFixed);
        AddTo(R, ob.holidayVariable);
        U += ob.holidayMinutes;
        if (fillList) g.holidayMonths[static_cast<size_t>(i)] = {ob.holidayMinutes, ob.holidayFixed, ob.holidayVariable};
        if (i == 2) {
          St3 = Scale(Plus(O, Q), Cy(60), Cy(U), 4, L"minuty podstawy urlopowej");
          Zm3 = Scale(Plus(P, R), Cy(60), Cy(U), 4, L"minuty podstawy urlopowej");
          const CY K = Rounded(Mul(Mul(Cy(3), S, 2), Cy(8), 2), 2);
          if (equivalents) {
            eqF3 = Div(Plus(supplemented(O), Q), K, 2, L"współczynnik ekwiwalentu");
            eqV3 = Div(Plus(supplemented(P), R), K, 2, L"współczynnik ekwiwalentu");
          }
        }
        --monthsLeft;
        D = AddMonths(D, -1);
      }
    }
    if (U < 1) return S_FALSE;
    const CY St12 = Scale(Plus(O, Q), Cy(60), Cy(U), 4, L"minuty podstawy urlopowej");
    const CY Zm12 = Scale(Plus(P, R), Cy(60), Cy(U), 4, L"minuty podstawy urlopowej");
    const CY K = Mul(Mul(Cy(i + 1), S, 2), Cy(8), 2);
    const CY eqF12 = equivalents ? Div(Plus(supplemented(O), Q), K, 2, L"współczynnik ekwiwalentu") : CY{0};
    const CY eqV12 = equivalents ? Div(Plus(supplemented(P), R), K, 2, L"współczynnik ekwiwalentu") : CY{0};
    if (i < 2) St3 = St12, Zm3 = Zm12, eqF3 = eqF12, eqV3 = eqV12;
    out = {St3, St12, Zm3, Zm12, eqF3, eqF12, eqV3, eqV12};
    return S_OK;
  });
}

LONG DayCalcState::CountDaysToWork(db::Recordset* row) {
  const LONG stored = LongOr(Column(row, L"wyp_StatDniDoPrzepr"), 0);
  const PayoutPeriod& p = payout_.Period();
  const MarkedDate month = DateOf(Column(row, L"Miesiac"));
  com::DateParts start;
  if (!month.valid || !com::parts_from_date(p.contractStart, &start) || start.day == 1 ||
      MonthFirst(month.date) != MonthFirst(p.contractStart))
    return stored;
  try {
    auto time = OpenEmployeeTime(payout_.Connection(), p.employeeId);
    com::ComPtr<IPtxItem> status;
    com::throw_if_failed(CoCreateInstance(CLSID_HostCalendarObject, nullptr, CLSCTX_ALL, IID_IPtxItem,
                                          status.put_void()));
    com::ComPtr<IWorkCalendarDays> days;
    com::Variant loaded;
    LONG n = 0;
    for (DATE d = MonthLast(p.contractStart); d >= DayOnly(p.contractStart); d -= 1.0) {
      com::Variant code;
      com::throw_if_failed(time->RegisterCode(d, &code));
      if (code.vt != VT_NULL && (loaded.vt == VT_EMPTY || LongOr(code, 0) != LongOr(loaded, 0))) {
        if (FAILED(status->Load(payout_.Connection(), code))) return stored;
        days.reset();
        com::throw_if_failed(status->QueryInterface(IID_IWorkCalendarDays, days.put_void()));
        loaded = code;
      }
      if (!days) return stored;
      LONG flag = 0;
      com::throw_if_failed(days->DayCovered(d, &flag));
      if (flag == 0) ++n;
    }
    return n;
  } catch (const com::com_error&) {
    return stored;
  }
}

HRESULT DayCalcState::LoadPreviousHolidayBases() {
  return com::guard([&]() -> HRESULT {
    const ModeContext m = Mode();
    auto rs = Query(payout_.Connection(),
                    L"SELECT wyp_PodstUrlopSt0, wyp_PodstUrlopSt3, wyp_PodstUrlopSt12, wyp_PodstUrlopZm3, "
                    L"wyp_PodstUrlopZm12 FROM plb_Wyplata INNER JOIN plb_ListaPlac ON lp_Id = wyp_IdListyPlac "
                    L"WHERE wyp_IdUmowy IN " +
                        IdList(m.chain->ids) +
                        L" AND lp_Miesiac < ? AND wyp_Id <> ? AND wyp_RozliczaECP = 1 ORDER BY lp_Miesiac DESC",
                    {com::Variant::from_date(m.month), com::Variant(int32_t{m.excludedPayout})});
    if (rs->EndOfFile()) {
      std::array<CY, 5> b{};
      for (int i = 0; i < 5; ++i) b[static_cast<size_t>(i)] = payout_.Registers().Currency(76 + i, m.selector);
      BuildHolidayRates(b);
      leaveContinues = 0;
      return S_OK;
    }
    const wchar_t* columns[] = {L"wyp_PodstUrlopSt0", L"wyp_PodstUrlopSt3", L"wyp_PodstUrlopSt12", L"wyp_PodstUrlopZm3",
                                L"wyp_PodstUrlopZm12"};
    for (int i = 0; i < 5; ++i) continuedBases[static_cast<size_t>(i)] = CyOf(Column(rs.get(), columns[i]));
    BuildHolidayRates(continuedBases);
    return S_OK;
  });
}

LONG DayCalcState::CheckLeaveContinuation(uint8_t* correction) {
  if (correction) *correction = 0;
  const ModeContext m = Mode();
  const MonthDay& day = ActiveCalendar().Day(DayOfMonth(m.periodFirst));
  const LONG kind = reversalPass ? day.secondAbsenceType : day.absenceType;
  const LONG fixed = reversalPass ? day.secondHolidayFixed : day.holidayFixed;
  const LONG variable = reversalPass ? day.secondHolidayVariable : day.holidayVariable;
  if (kind != 1 || fixed == 0) return 0;
  const DATE before = m.monthFirst - 1.0;
  auto rs = Query(payout_.Connection(),
                  L"SELECT ecpa_MiesSkladStale, ecpa_MiesSkladZmienne, ecp_Korekta, ecp_KorektaRozliczWyplata "
                  L"FROM ecp__Zapis INNER JOIN ecp_Absencja ON ecp_Id = ecpa_IdZapis WHERE ecp_IdPrac = ? "
                  L"AND ecp_RodzajZapisu = 1 AND ecpa_Rodzaj = 1 AND ecp_Data <= ? AND ecp_DataDo >= ?",
                  {com::Variant(int32_t{payout_.Period().employeeId}), com::Variant::from_date(before),
                   com::Variant::from_date(before)});
  if (rs->EndOfFile()) return 0;
  const bool isCorrection = IsTrue(Column(rs.get(), L"ecp_Korekta"));
  if (correction) *correction = isCorrection ? 1 : 0;
  const LONG f = static_cast<LONG>(CyOf(Column(rs.get(), L"ecpa_MiesSkladStale")).int64 / 10000);
  const LONG v = static_cast<LONG>(CyOf(Column(rs.get(), L"ecpa_MiesSkladZmienne")).int64 / 10000);
  if (f != fixed || v != variable) return 0;
  if (isCorrection && !IsTrue(Column(rs.get(), L"ecp_KorektaRozliczWyplata"))) return 0;
  return 1;
}

HRESULT DayCalcState::CalcLeaveEquivalent(CY* amount) {
  if (!amount) return E_POINTER;
  *amount = CY{0};
  return com::guard([&]() -> HRESULT {
    const PayoutPeriod& p = payout_.Period();
    payout::ValueRegisters& reg = payout_.Registers();
    auto rs = Query(payout_.Connection(),
                    L"SELECT SUM(ekw_Godziny) AS Godziny, ekw_SkladnStale, ekw_SkladnZmienne, ekw_Wymiar FROM "
                    L"ecp_Ekwiwalent WHERE ekw_IdPrac = ? AND ekw_MiesRozl >= ? AND ekw_MiesRozl <= ? "
                    L"GROUP BY ekw_SkladnStale, ekw_SkladnZmienne, ekw_Wymiar",
                    {com::Variant(int32_t{p.employeeId}), com::Variant::from_date(p.monthFirst),
                     com::Variant::from_date(p.monthLast + 0.99999)});
    if (!rs->EndOfFile() && reg.Currency(58, kGenRegister).int64 == 0)
      return com::set_error_info(E_FAIL, L"Brak współczynnika ekwiwalentu za urlop na miesiąc wypłaty.");
    for (; !rs->EndOfFile(); rs->MoveNext()) {
      const LONG fixed = static_cast<LONG>(CyOf(Column(rs.get(), L"ekw_SkladnStale")).int64 / 10000);
      const LONG variable = static_cast<LONG>(CyOf(Column(rs.get(), L"ekw_SkladnZmienne")).int64 / 10000);
      const int f = fixed == 0 ? 66 : fixed == 3 ? 67 : fixed == 12 ? 68 : 0;
      const int v = variable == 3 ? 69 : variable == 12 ? 70 : 0;
      if (!f || !v) continue;
      const LONG minutes = LongOr(Column(rs.get(), L"Godziny"), 0);
      const LONG dimension = LongOr(Column(rs.get(), L"ekw_Wymiar"), 0);
      const CY rate = Plus(reg.Currency(f, kGenRegister), reg.Currency(v, kGenRegister));
      const CY x = Scale(rate, Cy(minutes), Cy(60), 2, L"godziny ekwiwalentu");
      const CY value = Scale(x, Cy(480), Cy(dimension), 2, L"wymiar ekwiwalentu");
      AddTo(*amount, value);
      payout::ECP_EKWIWALENT row;
      row.minutes = minutes;
      row.fixedWay = fixed;
      row.variableWay = variable;
      row.value = value;
      payout_.Generation().leaveEquivalents.push_back(row);
    }
    return S_OK;
  });
}

}  // namespace paytime
