#include "payroll/generation/install.h"

#include "payroll/payout/passes.h"
#include "payroll/stages/stages.h"
#include "payroll/time/correction_time.h"
#include "payroll/time/daycalc.h"
#include "payroll/time/wyplata_adapter.h"

namespace payroll::generation {

namespace {

// The day calculation the payout's time evaluation runs on; null before
// the payout's time data were collected.
paytime::DayCalcTimeEvaluation* TimeOf(payout::CCoWyplataPQV& w) {
  return dynamic_cast<paytime::DayCalcTimeEvaluation*>(&w.Time());
}

// The month calendar into the payout's day table and its tracking days: a
// day with minutes to work counts for the components' day shares.
void CopyCalendar(payout::CCoWyplataPQV& w, const paytime::MonthCalendar& month) {
  for (int d = 1; d <= payout::kDaysInTable; ++d) {
    const paytime::MonthDay& m = month.Day(d);
    payout::PayoutDay& p = w.GenerationDays()[static_cast<size_t>(d - 1)];
    p = payout::PayoutDay{};
    p.hours = m.norm;
    p.dayType = m.absenceType;
    p.zusCode = m.absenceCode;
    payout::EcpDay& e = w.Generation().ecpDays[static_cast<size_t>(d - 1)];
    e.dayType = m.dayType;
    e.norm = m.norm;
    e.nightNorm = m.nightNorm;
    e.worked = m.worked;
    e.nightWorked = m.nightWorked;
    e.overtime = m.paidOvertime;
    e.nightOvertime = m.paidNightOvertime;
    e.overtimeToSettle = m.overtimeToSettle;
    e.absenceToDeduct = m.absenceToDeduct;
    e.absenceToSettle = m.absenceToSettle;
    e.absenceType = m.absenceType;
    e.sicknessPercent = m.sicknessPercent;
    e.occupational = m.occupational != 0;
    e.holidayFixed = m.holidayFixed;
    e.holidayVariable = m.holidayVariable;
    e.absenceComponentType = m.absenceComponentType;
    e.absenceValue = m.absenceValue;
    e.overtimeValue = m.overtimeValue;
    e.nightValue = m.nightValue;
    e.changed = m.changed != 0;
    e.attribute = m.attributeName;
    e.attributeFactor = m.attributeFactor;
  }
}

// The minimum-wage figures of the payout: the month sums of the employee's
// other payouts and what the day calculation found.
HRESULT ReadMinimumWageFigures(payout::CCoWyplataPQV& w, payout::MinimumWageFigures& f) {
  paytime::DayCalcTimeEvaluation* t = TimeOf(w);
  if (!t) return com::set_error_info(E_POINTER, L"Wypłata nie ma danych czasu pracy.");
  const stages::SumSet& m = stages::State(w).month;
  if (!m.loaded) {
    const auto& k = w.PayoutKeys();
    const HRESULT hr = stages::CalcYearToDateSums(w, k.paymentDate, k.paymentDateValid, false);
    if (FAILED(hr)) return hr;
  }
  f.othersNominal = m[L"WartoscNom"];
  f.othersFinal = m[L"WartoscFin"];
  f.othersPieceworkCommission = m[L"WartoscFinAkordProwizja"];
  f.othersTopUps = m[L"WartoscNomUzupMin"];
  f.othersMinutesToWork = static_cast<LONG>(m[L"GodzDoPrzeprNaWyplPozaUmowa"].int64 / 10000);
  f.othersMinutesWorked = static_cast<LONG>(m[L"GodzPrzeprNaWyplPozaUmowa"].int64 / 10000);
  const paytime::TimeTables& tables = t->View().Tables();
  f.otherContractsPaidLeave = tables.otherContractsPaidAbsenceMinutes;
  f.otherContractsBenefitDay = tables.otherContractsSickness != 0;
  f.holidayPayOffset = tables.holidayLeaveTotal;
  f.paidAbsenceOffset = tables.paidAbsenceTotal;
  return S_OK;
}

HRESULT CollectTimeData(payout::CCoWyplataPQV& w) {
  return com::guard([&]() -> HRESULT {
    // The payout's time-based components are evaluated day by day over the
    // month calendar collected here.
    paytime::DayCalcTimeEvaluation& time = paytime::AttachDayCalculation(w);
    HRESULT hr = time.State().CollectContractPeriods();
    if (SUCCEEDED(hr)) hr = time.State().CollectTimeRecordCorrections();
    if (FAILED(hr)) {
      w.SetTimeEvaluation(nullptr);
      w.Generation().correctionTime.reset();
      return hr;
    }
    // the earlier payouts the corrections reopen, settled over this day calculation
    paytime::CopyCorrectedPayouts(time.View().Tables(), w.Generation());
    w.Generation().correctionTime = std::make_shared<paytime::DayCalcCorrectionTime>(w);
    CopyCalendar(w, time.View().Tables().generationCalendar);
    w.Generation().minimumWageFigures = [&w](payout::MinimumWageFigures& f) { return ReadMinimumWageFigures(w, f); };
    return S_OK;
  });
}

HRESULT CalcHolidayPayAmounts(payout::CCoWyplataPQV& w) {
  paytime::DayCalcTimeEvaluation* t = TimeOf(w);
  if (!t) return com::set_error_info(E_POINTER, L"Wypłata nie ma danych czasu pracy.");
  return com::guard([&]() -> HRESULT {
    CY fixed{}, variable{};
    com::throw_if_failed(t->State().SumHolidayRelevantComponents(&fixed, &variable));
    com::throw_if_failed(w.PutFieldCurrency(L"wyp_KwotaUrlopowegoZmienne", variable, payout::kSetWyplata));
    com::throw_if_failed(w.PutFieldCurrency(L"wyp_KwotaUrlopowegoStale", fixed, payout::kSetWyplata));
    com::throw_if_failed(w.SetAmountFieldUnlessFixed(L"wyp_KwotaUrlopowegoStale", CY{0}, TRUE));
    com::throw_if_failed(w.SetAmountFieldUnlessFixed(L"wyp_KwotaUrlopowegoZmienne", CY{0}, TRUE));
    if (w.GetState() != PTX_STATE_NEW) return S_OK;
    // the days and minutes of work that the amounts are for
    LONG days = 0, minutes = 0;
    com::throw_if_failed(t->State().CountHolidayBaseTimeOfPayout(&minutes, &days));
    com::throw_if_failed(w.PutFieldLong(L"wyp_LiczbaDniUrlopowego", days, payout::kSetWyplata));
    com::throw_if_failed(w.PutFieldLong(L"wyp_LiczbaGodzinUrlopowego", minutes, payout::kSetWyplata));
    for (auto [column, slot] : {std::pair{L"wyp_PodstUrlopSt0", 76}, {L"wyp_PodstUrlopSt3", 77},
                                {L"wyp_PodstUrlopSt12", 78}, {L"wyp_PodstUrlopZm3", 79}, {L"wyp_PodstUrlopZm12", 80}})
      com::throw_if_failed(
          w.PutFieldCurrency(column, w.RegisterCurrency(slot, payout::kGenRegister), payout::kSetWyplata));
    return S_OK;
  });
}

// The absence pay from the payout's day calculation: of its own month (mode
// 0), or of the corrected payout being settled (modes 1 and 2, in
// correction mode; mode 2 after the negation switch).
HRESULT CalcAbsencePay(payout::CCoWyplataPQV& w, LONG mode, payout::AbsencePay& r) {
  paytime::DayCalcTimeEvaluation* t = TimeOf(w);
  if (!t) return com::set_error_info(E_POINTER, L"Wypłata nie ma danych czasu pracy.");
  if (mode != 0) {
    if (t->State().modeFlag != paytime::kCorrectionMode)
      return com::set_error_info(E_UNEXPECTED, L"Korygowana wypłata nie jest wyliczana.");
    return t->State().CalcSickBaseDriver(r);
  }
  t->State().modeFlag = paytime::kOwnMonthMode;
  const HRESULT hr = t->State().CalcSickBaseDriver(r);
  if (FAILED(hr)) return hr;
  // the maternity days with their benefit, for the maternity increase
  const paytime::MonthCalendar& month = t->View().Tables().generationCalendar;
  for (int d = 1; d <= payout::kDaysInTable; ++d) {
    payout::PayoutDay& day = w.GenerationDays()[static_cast<size_t>(d - 1)];
    day.benefitMarker = month.Day(d).absenceComponentType == 15 ? 1 : 0;
    day.benefitAmount = day.benefitMarker ? month.Day(d).absenceValue : CY{0};
  }
  return hr;
}

}  // namespace

void Install(payout::PayoutHooks& h) {
  payout::InstallGeneration(h);
  stages::Install(h);
  auto before = h.stages;
  h.stages = [before](payout::CCoWyplataPQV& w) {
    payout::CalcStages s = before(w);
    s.CalcHolidayPayAmounts = [&w] { return CalcHolidayPayAmounts(w); };
    s.SettleRecordedComponents = [&w] {
      return payout::SettleRecordedComponents(
          w, [&w](CY amount) { return stages::AddMaternityBudgetBase(w, stages::MakeHostEnv(w), amount); });
    };
    return s;
  };
  h.time_data = &CollectTimeData;
  payout::SetAbsencePayDriver(&CalcAbsencePay);
  h.month_sums = [](payout::CCoWyplataPQV& w) {
    const auto& k = w.PayoutKeys();
    return stages::CalcYearToDateSums(w, k.paymentDate, k.paymentDateValid, false);
  };
  h.clear_month_sums = &stages::ClearYearToDateSums;
}

}  // namespace payroll::generation
