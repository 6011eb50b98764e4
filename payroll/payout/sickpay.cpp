#include "payroll/payout/sickpay.h"

#include <cmath>

#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/payroll.h"
#include "payroll/components/probes.h"
#include "payroll/payout/corrections.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/money.h"
#include "varimo/recordset.h"

namespace payout {

using com::Variant;

namespace {

AbsencePayDriver& Driver() {
  static AbsencePayDriver driver;
  return driver;
}

CY Round2(CY v) {
  com::throw_if_failed(BroRound64C(&v, 2));
  return v;
}

CY ValueOf(db::Recordset* rs, const wchar_t* column) {
  const Variant v = rs->Fields()->Item(column)->Value();
  return v.is_empty_or_null() ? CY{0} : v.to_cy();
}

// The working days of the payout month from the contract's work calendar.
HRESULT CountWorkCalendarDays(CCoWyplataPQV& w, LONG* count) {
  *count = 0;
  return com::guard([&]() -> HRESULT {
    com::ComPtr<IPtxItem> item;
    HRESULT hr = CoCreateInstance(CLSID_HostCalendarObject, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void());
    if (FAILED(hr)) return E_FAIL;
    hr = item->Load(w.GetDataConnection().get(), Variant(int32_t{w.RegisterLong(189, kGenRegister)}));
    if (FAILED(hr)) return hr;
    com::ComPtr<IWorkCalendarDays> days;
    if (SUCCEEDED(item->QueryInterface(IID_IWorkCalendarDays, days.put_void())))
      com::throw_if_failed(days->CountWorkingDays(w.PayoutKeys().monthFirst, w.PayoutKeys().monthLast, count));
    return hr;
  });
}

// The comments of a sick-pay or benefit component: the base, the daily
// rate and the days (and the heading and value in a correcting payout).
// The heading of a component's comments in a correcting payout: its own
// month (mode 0) or the corrected payout being calculated.
std::wstring CorrectionHeading(CCoWyplataPQV& w, LONG mode) {
  if (mode == 0) return L"WYPŁATA KORYGUJĄCA:";
  const GenerationState& g = w.Generation();
  return L"WYPŁATA KORYGOWANA " + g.corrected.at(static_cast<size_t>(g.currentCorrected)).name + L":";
}

// The days of a type: the payout's own in mode 0, else those of the
// calculation day table (as paid, by the second day type, in mode 2).
LONG DaysOfMode(CCoWyplataPQV& w, LONG type, LONG mode) {
  return mode == 0 ? w.CountDaysOfType(type) : CountDaysOfKind(w, type, false, mode == 2);
}

void DescribeSickCorrection(CCoWyplataPQV& w, LONG id, LONG dayKind, LONG days, LONG mode, CY value) {
  const bool correcting = w.RegisterBool(slot::kCorrectsEarlierPayouts, kGenRegister) != 0;
  const std::wstring prefix = correcting ? L"- " : L"";
  const LONG r = mode == 0 ? kGenRegister : kCalcRegister;
  if (correcting) w.AddComponentComment(id, CorrectionHeading(w, mode), Variant(L""));
  std::wstring suffix;
  if (w.RegisterBool(slot::kSickBaseFlagTb, r)) suffix = L" (kontynuacja z poprzedniej choroby)";
  else if (w.RegisterCurrency(slot::kSickBaseValueTb, kGenRegister).int64 != 0) suffix = L" (uzupełniona do minimalnej)";
  const CY base = w.RegisterCurrency(slot::kSickBase, r);
  w.AddComponentComment(id, prefix + L"Podstawa do chorobowego" + suffix, Variant(base));
  CY rate{};
  com::throw_if_failed(BroDivRound64C(base, CY{30 * 10000}, &rate, 2));
  w.AddComponentComment(id, prefix + L"Stawka dzienna", Variant(rate));
  const LONG n = dayKind == -1 ? days : DaysOfMode(w, dayKind, mode);
  w.AddComponentComment(id, prefix + L"Liczba dni", Variant(int32_t{n}));
  if (correcting) w.AddComponentComment(id, prefix + L"Wartość", Variant(value));
}

void DescribeAbsenceCorrection(CCoWyplataPQV& w, LONG id, LONG mode, CY value) {
  if (!w.RegisterBool(slot::kCorrectsEarlierPayouts, kGenRegister)) return;
  w.AddComponentComment(id, CorrectionHeading(w, mode), Variant(L""));
  w.AddComponentComment(id, L"- Wartość", Variant(value));
  w.AddComponentComment(id, L"- Liczba dni", Variant(int32_t{DaysOfMode(w, kDayHolidayLeave, mode)}));
}

// The component of the type (the first one the company has).
LONG AbsenceComponentOfType(CCoWyplataPQV& w, LONG type) {
  LONG id = 0;
  const HRESULT hr = payroll::FindPayComponentOfType(w.GetDataConnection().get(), type, &id);
  if (FAILED(hr) || id == 0)
    com::throw_error(FAILED(hr) ? hr : E_FAIL,
                     L"Brak składnika płacowego typu " + std::to_wstring(type) + L" dla wypłat nieobecności.");
  return id;
}

HRESULT AddToDayCount(CCoWyplataPQV& w, const wchar_t* column, LONG add) {
  LONG v = 0;
  HRESULT hr = w.GetFieldLong(column, &v, kSetWyplata);
  if (FAILED(hr)) return hr;
  return w.PutFieldLong(column, v + add, kSetWyplata);
}

CY Scaled(CY value, CY num, CY den, LONG decimals) {
  if (den.int64 == 0) com::throw_error(DISP_E_DIVBYZERO, L"Dzielenie przez zero w podstawie składek z budżetu.");
  CY out{};
  com::throw_if_failed(ScaleCurrency(&out, value, num, den, decimals));
  return out;
}

constexpr CY kHundred{100 * 10000};

// The pension and disability rates the state budget pays on a base: the
// disability rate of both sides from 1 July 2007 where the host says so.
void BudgetRates(CCoWyplataPQV& w, DATE at, bool atValid, LONG r, CY* pension, CY* disability) {
  *pension = w.RegisterBool(slot::kSwitchPension, r) ? w.RegisterCurrency(slot::kPensionRate, r) : CY{0};
  *disability = CY{0};
  if (!w.RegisterBool(slot::kSwitchDisability, r)) return;
  DATE cut = 0;
  com::date_from_parts(2007, 7, 1, 0, 0, 0, &cut);
  if (atValid && std::floor(at) >= cut && QueryOperationAllowed(w.GetInstanceUnknown().get(), 37) >= 0)
    *disability = CY{w.RegisterCurrency(slot::kDisabilityRateEmployee, r).int64 +
                     w.RegisterCurrency(slot::kDisabilityRateEmployer, r).int64};
  else
    *disability = w.RegisterCurrency(slot::kDisabilityRate, r);
}

}  // namespace

HRESULT CalcMaternityBudgetContributions(CCoWyplataPQV& w, CY base, bool addStoredBase, bool forThisPayout) {
  return com::guard([&]() -> HRESULT {
    DATE at = w.PayoutKeys().paymentDate;
    bool valid = w.PayoutKeys().paymentDateValid;
    const LONG r = forThisPayout ? kGenRegister : kCalcRegister;
    if (!forThisPayout) {
      const GenerationState& g = w.Generation();
      const WYPL_KORYGOWANE_INFO& k = g.corrected.at(static_cast<size_t>(g.currentCorrected));
      at = k.paymentDate;
      valid = k.paymentDateValid;
    }
    if (addStoredBase) {
      CY stored{};
      com::throw_if_failed(w.GetFieldCurrency(L"wyp_BudzetMacPodstEmRe", &stored, kSetWyplata));
      base.int64 += stored.int64;
    }
    CY pension{}, disability{};
    BudgetRates(w, at, valid, r, &pension, &disability);
    com::throw_if_failed(w.PutFieldCurrency(L"wyp_BudzetMacPodstEmRe", base, kSetWyplata));
    com::throw_if_failed(w.PutFieldCurrency(L"wyp_BudzetMacEmer", Scaled(base, pension, kHundred, 2), kSetWyplata));
    com::throw_if_failed(w.PutFieldCurrency(L"wyp_BudzetMacRent", Scaled(base, disability, kHundred, 2), kSetWyplata));
    return S_OK;
  });
}

HRESULT CalcChildcareLeaveBudgetContributions(CCoWyplataPQV& w, CY base, CY healthBase, bool withHealth) {
  return com::guard([&]() -> HRESULT {
    CY pension{}, disability{};
    BudgetRates(w, w.PayoutKeys().paymentDate, w.PayoutKeys().paymentDateValid, kGenRegister, &pension, &disability);
    com::throw_if_failed(w.PutFieldCurrency(L"wyp_BudzetWychPodstEmRe", base, kSetWyplata));
    com::throw_if_failed(w.PutFieldCurrency(L"wyp_BudzetWychEmer", Scaled(base, pension, kHundred, 2), kSetWyplata));
    com::throw_if_failed(w.PutFieldCurrency(L"wyp_BudzetWychRent", Scaled(base, disability, kHundred, 2), kSetWyplata));
    if (!withHealth) return S_OK;
    const CY rate = w.RegisterBool(slot::kSwitchHealth, kGenRegister)
                        ? CY{w.RegisterCurrency(slot::kHealthRate, kGenRegister).int64 +
                             w.RegisterCurrency(slot::kHealthRate2, kGenRegister).int64}
                        : CY{0};
    com::throw_if_failed(w.PutFieldCurrency(L"wyp_BudzetWychPodstZdr", healthBase, kSetWyplata));
    com::throw_if_failed(w.PutFieldCurrency(L"wyp_BudzetWychZdr", Scaled(healthBase, rate, kHundred, 2), kSetWyplata));
    return S_OK;
  });
}

HRESULT ChildcareLeaveBase(CCoWyplataPQV& w, LONG mode, LONG days, CY* base) {
  if (!base) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    const auto& k = w.PayoutKeys();
    const LONG r = mode == 0 ? kGenRegister : kCalcRegister;
    const CY monthDays{w.RegisterLong(slot::kCalendarDays, r) * 10000LL};
    const CY q{days * 10000LL};
    DATE from2009 = 0, from2012 = 0;
    com::date_from_parts(2009, 1, 1, 0, 0, 0, &from2009);
    com::date_from_parts(2012, 1, 1, 0, 0, 0, &from2012);
    const DATE P = k.paymentDate;
    if (!k.paymentDateValid) com::throw_error(E_INVALIDARG, L"Wypłata nie ma daty wypłaty.");
    if (P < from2009) {
      *base = Scaled(w.RegisterCurrency(slot::kNursingBenefit, kGenRegister), q, monthDays, 2);
      return S_OK;
    }
    if (P < from2012) {
      *base = Scaled(w.RegisterCurrency(slot::kMinimumWage, kGenRegister), q, monthDays, 2);
      return S_OK;
    }
    DATE first = k.monthFirst, last = k.monthLast;
    std::wstring onlyCorrections;
    if (mode != 0) {
      const GenerationState& g = w.Generation();
      const WYPL_KORYGOWANE_INFO& c = g.corrected.at(static_cast<size_t>(g.currentCorrected));
      first = c.periodStart;
      last = c.periodEnd;
      onlyCorrections = L" AND ecp_Korekta = 1";
    }
    com::ComPtr<db::Recordset> rs;
    com::throw_if_failed(OpenRS(w.GetDataConnection().get(), rs.put(),
                                L"SELECT ecpa_PodstawaUrlWych FROM ecp__Zapis INNER JOIN ecp_Absencja ON ecp_Id = "
                                L"ecpa_IdZapis WHERE ecp_IdPrac = ? AND ecpa_Rodzaj = 3 AND ecp_Data <= ? AND "
                                L"ecp_DataDo >= ?" + onlyCorrections + L" ORDER BY ecp_Data DESC",
                                {Variant(int32_t{k.employeeId}), Variant::from_date(last), Variant::from_date(first)}));
    const Variant stored = rs->EndOfFile() ? Variant::null() : Variant(rs->Fields()->Item(L"ecpa_PodstawaUrlWych")->Value());
    CY x{};
    if (!stored.is_empty_or_null()) {
      x = stored.to_cy();
    } else {
      x = w.RegisterCurrency(slot::kSickBaseValue, r);
      const CY cap = Scaled(w.RegisterCurrency(slot::kAverageWageAtPayment, r), CY{60 * 10000}, kHundred, 2);
      if (x.int64 > cap.int64) {
        x = cap;
      } else {
        const CY minimum = w.RegisterCurrency(slot::kMinimumWage, r);
        const CY share = Scaled(minimum, CY{w.RegisterLong(slot::kFractionNumerator, r) * 10000LL},
                                CY{w.RegisterLong(slot::kFractionDenominator, r) * 10000LL}, 4);
        x.int64 = std::max({x.int64, share.int64, Scaled(minimum, CY{75 * 10000}, kHundred, 4).int64});
      }
    }
    *base = Scaled(x, q, monthDays, 2);
    return S_OK;
  });
}

HRESULT EstimateBenefitTax(CCoWyplataPQV& w, CY amount, CY* tax) {
  *tax = CY{0};
  return com::guard([&]() -> HRESULT {
    if (w.RegisterLong(slot::kWhoPaysBenefits, kGenRegister) == 0) {
      *tax = w.GetAmountField(L"wyp_ZaliczkaNaPodatek");
    } else if (w.RegisterBool(slot::kCalculateTaxAdvance, kGenRegister)) {
      CY t = Scaled(amount, w.RegisterCurrency(slot::kTaxRate1, kGenRegister), kHundred, 4);
      t.int64 -= w.RegisterCurrency(slot::kMonthlyTaxRelief, kGenRegister).int64;
      com::throw_if_failed(BroRound64C(&t, w.RegisterLong(slot::kTaxRounding, kGenRegister)));
      *tax = t;
    }
    return S_OK;
  });
}

HRESULT IncreaseMaternityAllowance(CCoWyplataPQV& w) {
  if (!w.RegisterBool(slot::kSettleTimeRecords, kGenRegister)) return S_FALSE;
  return com::guard([&]() -> HRESULT {
    const auto& k = w.PayoutKeys();
    com::DateParts from;
    if (!k.periodStartValid || !com::parts_from_date(k.periodStart, &from))
      com::throw_error(E_INVALIDARG, L"Wypłata nie ma okresu rozliczenia.");
    const LONG L = CCalendarUtils::GetLastDayOfMonth(from.year, from.month);
    LONG i = 0;
    CY B{};
    bool wholeMonth = true;
    for (LONG d = 1; d <= L && d <= kDaysInTable; ++d) {
      const PayoutDay& day = w.GenerationDays()[static_cast<size_t>(d - 1)];
      if (day.dayType == 2 && day.benefitMarker) {
        ++i;
        B.int64 += day.benefitAmount.int64;
      } else {
        wholeMonth = false;
      }
    }
    if (i == 0) return S_OK;
    const CY R = w.RegisterCurrency(slot::kParentalBenefit, kGenRegister);
    const CY T = Scaled(B, w.RegisterCurrency(slot::kTaxRate1, kGenRegister), kHundred, 2);
    CY M = Scaled(CY{B.int64 - T.int64}, CY{L * 10000LL}, CY{i * 10000LL}, 2);
    if (M.int64 < 0) M = CY{0};
    if (M.int64 >= R.int64) return S_OK;
    CY H{};
    if (wholeMonth) {
      CY tax{};
      com::throw_if_failed(EstimateBenefitTax(w, B, &tax));
      H = CY{R.int64 - (B.int64 - tax.int64)};
    } else {
      H = Scaled(CY{R.int64 - M.int64}, CY{i * 10000LL}, CY{L * 10000LL}, 2);
    }
    const CY F = Round2(H);
    if (F.int64 <= 0) return S_OK;
    if (w.RegisterLong(slot::kWhoPaysBenefits, kGenRegister) != 1)
      com::throw_if_failed(w.PutComponentValue(AbsenceComponentOfType(w, 26), kSetSkladnikiNieopodatkowane, F));
    return CalcMaternityBudgetContributions(w, F, true, true);
  });
}

void SetAbsencePayDriver(AbsencePayDriver driver) { Driver() = std::move(driver); }

HRESULT ReduceForUnexcusedAbsence(CCoWyplataPQV& w, CY* amount) {
  if (!amount) return E_POINTER;
  const LONG n = w.CountDaysOfType(9);
  if (n == 0) return S_OK;  // a ratio of 0.0002 to a month's days rounds to 0.00
  LONG d = 0;
  HRESULT hr = CountWorkCalendarDays(w, &d);
  if (FAILED(hr)) return hr;
  // Without working days the share would be thousands of times the amount.
  if (d <= 0)
    return com::set_error_info(DISP_E_DIVBYZERO,
                               L"Kalendarz pracy nie ma dni roboczych w miesiącu, w którym są nieobecności nieusprawiedliwione.");
  CY ratio{}, part{};
  hr = BroDivRound64C(CY{n * 10000LL + 2}, CY{d * 10000LL + 2}, &ratio, 2);
  if (SUCCEEDED(hr)) hr = BroMulRound64C(*amount, ratio, &part, 2);
  if (FAILED(hr)) return hr;
  amount->int64 -= part.int64;
  return S_OK;
}

HRESULT CalcSickPayBaseAmount(CCoWyplataPQV& w, LONG selector, db::Recordset* correctedRows,
                              db::Recordset* correctedComponents) {
  const bool own = selector == kGenRegister;
  if (!own && (!correctedRows || !correctedComponents)) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    com::ComPtr<db::Recordset> ownRows;
    db::Recordset* rows = correctedRows;
    db::Recordset* components = correctedComponents;
    if (own) {
      com::throw_if_failed(w.TryGetRecordset(kSetSkladnikiOpodatkowane, ownRows));
      rows = ownRows.get();
      components = w.ComponentCache();
    }
    const CY prior{w.RegisterCurrency(slot::kOtherIncomesOfYear, selector).int64 +
                   w.RegisterCurrency(slot::kPensionBaseOfYear, selector).int64};
    const CY limit = w.RegisterCurrency(slot::kAnnualBaseLimit, selector);
    const int64_t U = prior.int64 >= limit.int64 ? 0 : limit.int64 - prior.int64;
    int64_t V = 0, S = 0, Gs = 0;
    if (rows && rows->State() != db::adStateClosed) {
      CBroRsPosKeeper keepRows(rows), keepComponents(components, 0);
      if (!own) rows->Filter(Variant(L"wyps_Opodatkowany=1"));
      if (!(rows->BOF() && rows->EndOfFile())) {
        for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
          const LONG id = ReadRecordsetLong(rows, L"wyps_IdSkladnika");
          com::throw_if_failed(own ? w.FindCachedComponent(id) : FindInRs(components, L"sp_Id", Variant(int32_t{id})));
          if (!IsSetFlag(components, L"sp_DoKwotyChor")) continue;
          CY N = ValueOf(rows, L"wyps_WartoscNom");
          CY E = IsSetFlag(components, L"sp_DoPodstEmRe") ? N : CY{0};
          CY C = IsSetFlag(components, L"sp_DoPodstChWy") ? N : CY{0};
          for (CY* x : {&E, &C, &N}) com::throw_if_failed(ReduceForUnexcusedAbsence(w, x));
          if (V <= U && V + E.int64 > U) {
            const int64_t old = E.int64;
            E.int64 = U - V;
            V += old;
          } else if (V > U) {
            V += E.int64;
            E.int64 = 0;
          } else {
            V += E.int64;
          }
          CY pension{}, disability{}, sickness{};
          com::throw_if_failed(w.SplitComponentBases(E, C, &pension, &disability, &sickness, 0, 4, selector));
          Gs += N.int64;
          S += N.int64 - pension.int64 - disability.int64 - sickness.int64;
        }
      }
    }
    CY small{};
    com::throw_if_failed(w.GetFieldCurrency(L"wyp_BruttoMale", &small, kSetWyplata));
    if (S - small.int64 == 50) S = small.int64;
    const CY base = Round2(CY{S}), gross = Round2(CY{Gs});
    if (own) com::throw_if_failed(w.PutFieldCurrency(L"wyp_KwotaChorobowego", base, kSetWyplata));
    com::throw_if_failed(w.SetRegister(slot::kSickBase, base, selector));
    com::throw_if_failed(w.SetRegister(slot::kSickBaseValue, gross, selector));
    return S_OK;
  });
}

HRESULT AddSicknessAndAbsencePay(CCoWyplataPQV& w, LONG mode) {
  if (!w.RegisterBool(slot::kSettleTimeRecords, kGenRegister)) return S_FALSE;
  if (!Driver()) return com::set_error_info(E_NOTIMPL, L"Wypłata nie ma wyliczenia nieobecności.");
  return com::guard([&]() -> HRESULT {
    AbsencePay r;
    HRESULT hr = Driver()(w, mode, r);
    if (FAILED(hr)) return hr;
    LONG b = mode == 2 ? -1 : 1;
    if (mode != 0) {
      GenerationState& g = w.Generation();
      auto& k = g.corrected.at(static_cast<size_t>(g.currentCorrected));
      (mode == 1 ? k.sickPayDays : k.sickPayDaysAsPaid) = r.sickPayDays;
      (mode == 1 ? k.benefitDays : k.benefitDaysAsPaid) = r.benefitDays;
      com::DateParts a, p;
      if (!com::parts_from_date(k.payoutMonth, &a) || !com::parts_from_date(w.PayoutKeys().payoutMonth, &p) ||
          a.year != p.year)
        b = 0;
    }
    com::throw_if_failed(AddToDayCount(w, L"wyp_LiczbaDniWynChorobowego", b * r.sickPayDays));
    com::throw_if_failed(AddToDayCount(w, L"wyp_LiczbaDniZasChorobowego", b * r.benefitDays));
    const bool institutionPays = w.RegisterLong(slot::kWhoPaysBenefits, kGenRegister) != 0;
    const bool correcting = w.RegisterBool(slot::kCorrectsEarlierPayouts, kGenRegister) != 0;
    auto put = [&](LONG type, CY value) {
      const LONG id = AbsenceComponentOfType(w, type);
      com::throw_if_failed(w.PutComponentValue(id, kSetSkladnikiOpodatkowane, value));
      return id;
    };
    // a benefit: a component when the employer pays it, else only its column
    auto benefit = [&](CY value, LONG type, const wchar_t* column, LONG dayKind, LONG days) {
      if (value.int64 == 0) return;
      if (!institutionPays) {
        const LONG id = put(type, value);
        com::throw_if_failed(w.PutFieldCurrency(column, CY{0}, kSetWyplata));
        DescribeSickCorrection(w, id, dayKind, days, mode, value);
      } else {
        // A correcting payout's column sums what each corrected payout and
        // its own month add, so no amount replaces another.
        CY sum = value;
        if (correcting) {
          CY before{};
          com::throw_if_failed(w.GetFieldCurrency(column, &before, kSetWyplata));
          sum.int64 += before.int64;
        }
        com::throw_if_failed(w.PutFieldCurrency(column, sum, kSetWyplata));
      }
    };
    if (r.sickPay.int64 != 0) DescribeSickCorrection(w, put(12, r.sickPay), -1, r.sickPayDays, mode, r.sickPay);
    benefit(r.rehabilitationBenefit, 23, L"wyp_ZusZasReh", -1, r.sickPayDays);
    benefit(r.sicknessBenefit, 13, L"wyp_ZusZasChor", -1, r.benefitDays);
    if (r.leavePay.int64 != 0) DescribeAbsenceCorrection(w, put(16, r.leavePay), mode, r.leavePay);
    if (r.releasePay.int64 != 0) DescribeAbsenceCorrection(w, put(25, r.releasePay), mode, r.releasePay);
    benefit(r.maternityBenefit, 15, L"wyp_ZusZasMac", 2, 0);
    benefit(r.careBenefit, 14, L"wyp_ZusZasOp", 8, 0);
    if (r.leaveEquivalent.int64 > 0) put(19, r.leaveEquivalent);
    if (r.otherPaidAbsence.int64 > 0) put(25, r.otherPaidAbsence);
    if (mode == 2) return S_OK;
    if (DaysOfMode(w, kDayMaternity, mode) > 0)
      com::throw_if_failed(CalcMaternityBudgetContributions(w, r.maternityBenefit, true, mode == 0));
    const LONG childcare = DaysOfMode(w, 3, mode);
    if (childcare > 0) {
      CY base{};
      com::throw_if_failed(ChildcareLeaveBase(w, mode, childcare, &base));
      com::throw_if_failed(
          CalcChildcareLeaveBudgetContributions(w, base, w.RegisterCurrency(slot::kNursingBenefit, kGenRegister), true));
    }
    return S_OK;
  });
}

void InstallSicknessAndAbsencePay(CalcStages& s, CCoWyplataPQV& w) {
  s.CalcSickPayBaseAmount = [&w] { return CalcSickPayBaseAmount(w, kGenRegister); };
  s.AddSicknessAndAbsencePay = [&w] { return AddSicknessAndAbsencePay(w, 0); };
  s.IncreaseMaternityAllowance = [&w] { return IncreaseMaternityAllowance(w); };
}

}  // namespace payout
