#include "payroll/stages/calc.h"

#include <algorithm>
#include <vector>

#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "payroll/payout/queries.h"
#include "payroll/payout/slots.h"
#include "platform/com/error.h"
#include "platform/db/stamped_cache.h"
#include "varimo/dates.h"
#include "varimo/recordset.h"
#include "varimo/rs_sql.h"
#include "varimo/sqltext.h"

namespace stages::detail {

namespace slot = payout::slot;
using com::Variant;

namespace {

// Lists of a month before this day have the annual base limit.
DATE LimitCutOff() { return Date(3018, 1, 1); }
DATE SplitDisabilityDay() { return Date(2007, 7, 1); }
DATE Scale2017Day() { return Date(2017, 1, 1); }

constexpr LONG kPaidByInsurer = 0x01, kPaidByEmployer = 0x02, kTaxableRows = 0x04, kNonTaxableRows = 0x08,
               kAdditions = 0x10, kDeductions = 0x20, kHealthOnly = 0x40;

}  // namespace

Calc::Calc(payout::CCoWyplataPQV& w, std::shared_ptr<StageEnv> env)
    : w_(w), env_(std::move(env)), st_(State(w)) {}

bool Calc::HostSwitch(LONG op) {
  bool on = false;
  com::throw_if_failed(env_->HostSwitch(op, &on));
  return on;
}

bool Calc::NewDisabilityRegime(DATE at) { return at >= SplitDisabilityDay() && HostSwitch(37); }

bool Calc::Scale2017() {
  const auto& k = w_.Keys();
  return k.paymentDateValid && k.paymentDate >= Scale2017Day() && HostSwitch(184);
}

void Calc::Raise0(const wchar_t* column) { w_.object().RaiseAmountField(column, Cy(0), false, false); }

void Calc::CheckNegative(const wchar_t* column) {
  com::throw_if_failed(w_.object().SetAmountFieldUnlessFixed(column, Cy(0), TRUE));
}

bool Calc::IsAmountFieldAbove(const wchar_t* column, Money bound) {
  Variant v;
  com::throw_if_failed(w_.object().GetFieldVariant(column, &v, payout::kSetWyplata));
  if (v.vt != VT_CY || v.cyVal.int64 <= bound) return false;
  w_.Put(column, bound);
  return true;
}

Money Calc::RowEmployeeContributions(Money emre, Money chwy, LONG decimals) {
  Money pension = w_.RB(slot::kSwitchPension) ? Scale(emre, w_.R(slot::kPensionRate), kTwoHundred, decimals) : 0;
  Money disability = 0;
  if (w_.RB(slot::kSwitchDisability))
    disability = NewDisabilityRegime(w_.Keys().paymentDate)
                     ? Scale(emre, w_.R(slot::kDisabilityRateEmployee), kHundred, decimals)
                     : Scale(emre, w_.R(slot::kDisabilityRate), kTwoHundred, decimals);
  Money sickness = w_.RB(slot::kSwitchSickness) ? Scale(chwy, w_.R(slot::kSicknessRate), kHundred, decimals) : 0;
  return pension + disability + sickness;
}

// ---- budget-financed contributions ----

HRESULT Calc::CalcMaternityBudgetContributions(Money base) {
  const DATE at = w_.Keys().paymentDate;
  Money pensionRate = w_.RB(slot::kSwitchPension) ? w_.R(slot::kPensionRate) : 0;
  Money disabilityRate = w_.RB(slot::kSwitchDisability) ? w_.R(slot::kDisabilityRate) : 0;
  if (NewDisabilityRegime(at))
    disabilityRate = w_.RB(slot::kSwitchDisability)
                         ? w_.R(slot::kDisabilityRateEmployee) + w_.R(slot::kDisabilityRateEmployer)
                         : 0;
  w_.Put(L"wyp_BudzetMacPodstEmRe", base);
  w_.Put(L"wyp_BudzetMacEmer", Scale(base, pensionRate, kHundred));
  w_.Put(L"wyp_BudzetMacRent", Scale(base, disabilityRate, kHundred));
  return S_OK;
}

HRESULT Calc::CalcChildcareLeaveBudgetContributions(Money base) {
  const DATE at = w_.Keys().paymentDate;
  Money pensionRate = w_.RB(slot::kSwitchPension) ? w_.R(slot::kPensionRate) : 0;
  Money disabilityRate = w_.RB(slot::kSwitchDisability) ? w_.R(slot::kDisabilityRate) : 0;
  if (NewDisabilityRegime(at))
    disabilityRate = w_.RB(slot::kSwitchDisability)
                         ? w_.R(slot::kDisabilityRateEmployee) + w_.R(slot::kDisabilityRateEmployer)
                         : 0;
  w_.Put(L"wyp_BudzetWychPodstEmRe", base);
  w_.Put(L"wyp_BudzetWychEmer", Scale(base, pensionRate, kHundred));
  w_.Put(L"wyp_BudzetWychRent", Scale(base, disabilityRate, kHundred));
  return S_OK;
}

// ---- author's costs of the year ----

Money Calc::SumAuthorsCostsOfYear() {
  const auto& k = w_.Keys();
  const int year = k.paymentDateValid ? YearOf(k.paymentDate) : -1;
  db::Connection* c = w_.Connection();
  Money sum = 0;
  auto add = [&](const Variant& v) {
    if (v.vt == VT_CY) sum += v.cyVal.int64;
  };
  // The company's start year, kept while plb_Parametr stands.
  static db::StampedCache<int, Variant> kept({L"plb_Parametr"}, 4);
  const auto startYear = kept.get(c, 0, [&] {
    CSqlScalarQuery start(c, VT_I4);
    return start.Execute(L"SELECT ?=gp_RokStartu FROM plb_Parametr");
  });
  if (!startYear->is_empty_or_null() && startYear->to_long() == year) {
    CSqlScalarQuery q(c, VT_CY);
    add(q.ExecuteFormat(L"SELECT ?=pbo_KosztyPrawAutor FROM pr_BO WHERE pbo_IdPracownika=%ld", k.employeeId));
  }
  CSqlScalarQuery q1(c, VT_CY);
  add(q1.ExecuteFormat(
      L"SELECT ?=SUM(pka_Kwota) FROM pr_KosztyZPrawAutorskich WHERE (pka_IdPracownika = %ld) AND (pka_Rok = %d)",
      k.employeeId, year));
  if (payout::HasBills(c, k.employeeId)) {
    CSqlScalarQuery q2(c, VT_CY);
    add(q2.ExecuteFormat(L"SELECT ?=SUM(ru_KosztUzysk) FROM plb_RachunekDoUmowyCP LEFT JOIN plb_UmowaCP ON ucp_Id = "
                         L"ru_IdUmowy WHERE ucp_IdPracownika = %ld AND datepart(year,ru_DataWystawienia) = %ld AND "
                         L"ru_KosztyAutorskie = 1",
                         k.employeeId, year));
  }
  CSqlScalarQuery q3(c, VT_CY);
  add(q3.ExecuteFormat(L"SELECT ?=SUM(wyp_KosztUzysk50) FROM plb_Wyplata LEFT JOIN plb_ListaPlac ON wyp_IdListyPlac = "
                       L"lp_Id LEFT JOIN plb_Umowa ON wyp_IdUmowy = up_Id WHERE up_IdPracownika = %ld AND "
                       L"datepart(year,lp_DataWyplaty) = %ld AND wyp_Id != %ld",
                       k.employeeId, year, w_.Id()));
  return sum;
}

// ---- stage 2: gross pay and bases ----

HRESULT Calc::CalcGross() {
  auto& p = w_.object();
  com::throw_if_failed(p.SetStatusBits(0xFFFF, FALSE));
  const std::vector<Row> rows = w_.Rows(payout::kSetSkladnikiOpodatkowane);

  Money gross = 0, grossExempt = 0;
  for (const Row& r : rows) {
    const Money v = w_.Definition(r.id).kind == 1 ? -r.fin : r.fin;
    (r.exempt ? grossExempt : gross) += v;
  }
  w_.Put(L"wyp_BruttoDuze", gross);
  CheckNegative(L"wyp_BruttoDuze");
  w_.Put(L"wyp_BruttoDuzeOdl", grossExempt);

  const auto& k = w_.Keys();
  com::throw_if_failed(env_->IsYoungExempt(k.paymentDate, &st_.young));

  Money emreAll = 0, chwyAll = 0, emreTax = 0, chwyTax = 0, emreFreeUnl = 0, chwyFreeUnl = 0, emreFreeLim = 0,
        fepAll = 0;
  bool anyExempt = false, anyUnlimited = false;
  for (const Row& r : rows) {
    emreAll += r.emre;
    chwyAll += r.chwy;
    fepAll += r.fep;
    if (!r.exempt) {
      emreTax += r.emre;
      chwyTax += r.chwy;
    } else if (r.unlimited) {
      emreFreeUnl += r.emre;
      chwyFreeUnl += r.chwy;
      anyUnlimited = true;
    } else {
      emreFreeLim += r.emre;
    }
    anyExempt = anyExempt || r.exempt;
  }
  w_.SetRB(slot::kGrossStageFlag224, anyExempt);
  w_.SetRB(slot::kGrossStageFlag230, anyUnlimited);

  // The exemption for the young, capped by its yearly limit and by the
  // first tax threshold less the year's author's costs.
  Money x = 0, yEmRe = 0, yChWy = 0, yZdr = 0;
  st_.pitExemptSet = true;
  st_.pitExempt = p.PitExemptIncomeOfYear().int64;
  if (!rows.empty() && st_.young) {
    com::ComPtr<db::Recordset> rs = p.GetRecordset(payout::kSetSkladnikiOpodatkowane);
    com::ComPtr<db::Recordset> walk = rs->Clone();
    auto f = walk->Fields();
    size_t i = 0;
    for (walk->MoveFirst(); !walk->EndOfFile() && i < rows.size(); walk->MoveNext(), ++i) {
      const Row& r = rows[i];
      if (!w_.Definition(r.id).young) continue;
      x += r.fin;
      yEmRe += r.emre;
      yChWy += r.chwy;
      yZdr += r.zdr;
      f->Item(L"wyps_ZwolnienieZPodatkuDlaMlodych")->Value(Variant(true));
    }
    const Money limit = w_.R(slot::kYoungPitLimit), threshold = w_.R(slot::kTaxThreshold1);
    Money& y = st_.pitExempt;
    const Money authors = SumAuthorsCostsOfYear();
    if (y + x > limit) {
      x -= y + x - limit;
      y = limit;
    }
    if (y + authors + x > threshold) x -= y + authors + x - threshold;
    // A cut below 0 leaves no exempt base, not a negative one.
    yEmRe = std::min(yEmRe, Max0(x));
    yChWy = std::min(yChWy, Max0(x));
    yZdr = std::min(yZdr, Max0(x));
  }
  st_.youngEmRe = Cy(yEmRe);
  st_.youngChWy = Cy(yChWy);
  st_.youngZdr = Cy(yZdr);
  w_.Put(L"wyp_PrzychodObjetyZwolnieniemZPIT", Max0(x));
  w_.Put(L"wyp_PodstUbEmReZeZwolnionych", yEmRe);
  w_.Put(L"wyp_PodstUbChWyZeZwolnionych", yChWy);
  w_.Put(L"wyp_PodstUbEmerRentOryg", emreAll);

  // The yearly pension/disability limit; the budget-financed bases of the
  // month count towards it first.
  Money mac = w_.Get(L"wyp_BudzetMacPodstEmRe"), wych = w_.Get(L"wyp_BudzetWychPodstEmRe");
  Money year = w_.R(slot::kPensionBaseOfYear) + w_.R(slot::kOtherIncomesOfYear) + mac + wych;
  const Money limit = w_.R(slot::kAnnualBaseLimit);
  Money a = emreAll;
  bool exceeded = false;
  const bool limited = k.payoutMonthValid && k.payoutMonth < LimitCutOff();
  if (limited && year + a > limit) {
    exceeded = true;
    auto cut = [&](Money& part) {
      const Money before = part;
      if (year + a - part > limit) {
        year -= part;
        part = 0;
      } else {
        part += limit - year - a;
        year += part - before;
      }
    };
    cut(mac);
    CalcMaternityBudgetContributions(mac);
    if (year + a > limit) {
      cut(wych);
      CalcChildcareLeaveBudgetContributions(wych);
    }
    if (year + a > limit) {
      a = year > limit ? 0 : limit - year;
      if (year + emreFreeUnl > limit) {
        emreFreeUnl = year > limit ? 0 : limit - year;
        emreFreeLim = 0;
        emreTax = 0;
      } else {
        year += emreFreeUnl;
        if (year + emreFreeLim > limit) {
          emreFreeLim = limit - year;
          emreTax = 0;
        } else {
          year += emreFreeLim;
          if (year + emreTax > limit) emreTax = limit - year;
        }
      }
    }
  }
  w_.PutBool(L"wyp_PodstUbEmerRentPrzekroczona", exceeded);
  w_.SetRB(slot::kPensionLimitExceeded, exceeded);
  if (limited && year + emreTax > limit) emreTax = year > limit ? 0 : limit - year;

  w_.Put(L"wyp_PodstUbEmerRent", a);
  w_.Put(L"wyp_PodstUbEmReOdl", emreTax);
  w_.Put(L"wyp_PodstUbEmReNieodlNieogr", emreFreeUnl);
  w_.Put(L"wyp_PodstUbChorWyp", chwyAll);
  w_.Put(L"wyp_PodstUbChWyOdl", chwyTax);
  w_.Put(L"wyp_PodstUbChWyNieodlNieogr", chwyFreeUnl);
  // The capital plan takes the pension base without the yearly limit.
  w_.Put(L"wyp_PodstPPK", emreAll);
  CheckNegative(L"wyp_PodstUbEmerRentOryg");
  CheckNegative(L"wyp_PodstUbEmerRent");
  CheckNegative(L"wyp_PodstUbChorWyp");
  for (const wchar_t* c : {L"wyp_PodstUbEmReOdl", L"wyp_PodstUbEmReNieodlNieogr", L"wyp_PodstUbChWyOdl",
                           L"wyp_PodstUbChWyNieodlNieogr"})
    Raise0(c);

  // FEP base and its limit; the budget-financed bases do not count here.
  Money fep = w_.RB(slot::kSwitchFep) && w_.RB(slot::kFepPosition) ? fepAll : 0;
  w_.Put(L"wyp_PodstUbFEPOryg", fep);
  CheckNegative(L"wyp_PodstUbFEPOryg");
  const Money fepYear = w_.R(slot::kFepBaseOfYear) + w_.R(slot::kOtherIncomesOfYear);
  bool fepExceeded = false;
  if (limited && fepYear + w_.Get(L"wyp_PodstUbFEPOryg") > limit) {
    fep = fepYear > limit ? 0 : limit - fepYear;
    fepExceeded = true;
  }
  w_.PutBool(L"wyp_PodstUbFEPPrzekroczona", fepExceeded);
  w_.SetRB(slot::kFepLimitExceeded, fepExceeded);
  w_.Put(L"wyp_PodstUbFEP", fep);
  CheckNegative(L"wyp_PodstUbFEP");
  return S_OK;
}

// ---- stage 2: contributions ----

bool Calc::IsLabourFundDue() {
  const Money minimum = w_.R(slot::kMinimumWage);
  const Money own = w_.Get(L"wyp_PodstUbEmerRentOryg");
  if (minimum <= m(L"PodstUbEmerRentOrygRach") + own) return true;
  const auto& k = w_.Keys();
  CSqlScalarQuery count(w_.Connection(), VT_I4);
  const std::wstring first = MonthFirstSql(k.payoutMonth), last = MonthLastSql(k.payoutMonth);
  const LONG contracts =
      count
          .ExecuteFormat(L"SELECT ?=COUNT(*) FROM plb_Umowa  WHERE (up_DataOd BETWEEN %ls AND %ls OR up_DataDo "
                         L"BETWEEN %ls AND %ls) AND up_IdPracownika =%ld",
                         first, last, first, last, k.employeeId)
          .to_long();
  if (contracts >= 2) return false;
  Money nominal = 0;
  for (const Row& r : w_.Rows(payout::kSetSkladnikiOpodatkowane))
    if (r.emre > 0) nominal += r.nom;
  if (w_.RB(slot::kTopUpToMinimumWage)) {
    const Money scaled = Scale(minimum, Money(w_.RL(slot::kFractionNumerator)) * kZl,
                               Money(w_.RL(slot::kFractionDenominator)) * kZl, 4);
    nominal = std::max(nominal, scaled);
  }
  return minimum <= nominal;
}

HRESULT Calc::CalcContributions() {
  const DATE at = w_.Keys().paymentDate;
  const bool split = NewDisabilityRegime(at);
  const Money own = m(L"PodstUbEmerRent"), ownChWy = m(L"PodstUbChorWyp");
  const Money er = own + w_.Get(L"wyp_PodstUbEmerRent");
  const Money erOdl = own + w_.Get(L"wyp_PodstUbEmReOdl");
  const Money erNN = own + w_.Get(L"wyp_PodstUbEmReNieodlNieogr");
  const Money cw = ownChWy + w_.Get(L"wyp_PodstUbChorWyp");
  const Money cwOdl = ownChWy + w_.Get(L"wyp_PodstUbChWyOdl");
  const Money cwNN = ownChWy + w_.Get(L"wyp_PodstUbChWyNieodlNieogr");
  const Money orig = m(L"PodstUbEmerRentOryg") + w_.Get(L"wyp_PodstUbEmerRentOryg");
  const Money origFp = m(L"PodstUbEmerRentOrygRach") + w_.Get(L"wyp_PodstUbEmerRentOryg");
  const Money fepBase = m(L"PodstUbFEP") + w_.Get(L"wyp_PodstUbFEP");
  const bool pension = w_.RB(slot::kSwitchPension), disability = w_.RB(slot::kSwitchDisability),
             sickness = w_.RB(slot::kSwitchSickness);
  const bool secondPillarApart = w_.RL(slot::kInsuranceKind) == 3;

  // The employee's parts on a pension/disability and a sickness base, less
  // what the month's other payouts carry.
  struct Parts {
    Money e1 = 0, e2 = 0, rent = 0, chor = 0;
    Money Sum() const { return e1 + e2 + rent + chor; }
  };
  auto employee = [&](Money erBase, Money cwBase) {
    Parts p;
    if (pension) {
      p.e2 = Scale(erBase, w_.R(slot::kSecondPillarRate), kHundred);
      p.e1 = Scale(erBase, w_.R(slot::kPensionRate), kTwoHundred) - p.e2 - m(L"ZusEmer1Prac");
      p.e2 -= m(L"ZusEmer2Prac");
      if (!secondPillarApart) {
        p.e1 += p.e2;
        p.e2 = 0;
      }
    }
    if (disability)
      p.rent = (split ? Scale(erBase, w_.R(slot::kDisabilityRateEmployee), kHundred)
                      : Scale(erBase, w_.R(slot::kDisabilityRate), kTwoHundred)) -
               m(L"ZusRentPrac");
    if (sickness) p.chor = Scale(cwBase, w_.R(slot::kSicknessRate), kHundred) - m(L"ZusChorPrac");
    return p;
  };

  const Parts all = employee(er, cw);
  w_.Put(L"wyp_ZusEmer2Prac", all.e2);
  w_.Put(L"wyp_ZusEmer1Prac", all.e1);
  w_.Put(L"wyp_ZusEmer1Firma", pension ? Scale(er, w_.R(slot::kPensionRate), kTwoHundred) - m(L"ZusEmer1Firma") : 0);
  const Money youngBase = st_.youngEmRe.int64 + m(L"PodstUbEmReZeZwolnionych");
  Money youngEr = pension ? Scale(youngBase, w_.R(slot::kPensionRate), kTwoHundred) : 0;
  if (disability) {
    if (split) {
      w_.Put(L"wyp_ZusRentPrac", all.rent);
      w_.Put(L"wyp_ZusRentFirma", Scale(er, w_.R(slot::kDisabilityRateEmployer), kHundred) - m(L"ZusRentFirma"));
      youngEr += Scale(youngBase, w_.R(slot::kDisabilityRateEmployee), kHundred);
    } else {
      w_.Put(L"wyp_ZusRentPrac", all.rent);
      w_.Put(L"wyp_ZusRentFirma", Scale(er, w_.R(slot::kDisabilityRate), kTwoHundred) - m(L"ZusRentFirma"));
      youngEr += Scale(youngBase, w_.R(slot::kDisabilityRate), kTwoHundred);
    }
  } else {
    w_.Put(L"wyp_ZusRentPrac", 0);
    w_.Put(L"wyp_ZusRentFirma", 0);
  }
  st_.youngEmReContribution = Cy(youngEr - m(L"ZusPracEmReZeZwolnionych"));
  w_.Put(L"wyp_ZusChorPrac", all.chor);
  st_.youngChWyContribution =
      Cy(sickness ? Scale(st_.youngChWy.int64 + m(L"PodstUbChWyZeZwolnionych"), w_.R(slot::kSicknessRate), kHundred) -
                        m(L"ZusPracChWyZeZwolnionych")
                  : 0);

  if (w_.RB(slot::kGrossStageFlag224)) {
    w_.Put(L"wyp_ZUSPracNieodlNieogr", w_.RB(slot::kGrossStageFlag230) ? Round(employee(erNN, cwNN).Sum(), 2) : 0);
    w_.Put(L"wyp_ZUSPracOdl", Round(employee(erOdl, cwOdl).Sum(), 2));
  } else {
    w_.Put(L"wyp_ZUSPracOdl", all.Sum());
    w_.Put(L"wyp_ZUSPracNieodlNieogr", 0);
  }

  w_.Put(L"wyp_ZusWypFirma",
         w_.RB(slot::kSwitchAccident) ? Scale(cw, w_.R(slot::kAccidentRate), kHundred) - m(L"ZusWypFirma") : 0);
  const bool fundsExempt = w_.RB(slot::kFpFgspExemptionCovers);
  Money fp = 0;
  if (w_.RB(slot::kFpDue) && !fundsExempt && (!w_.RB(slot::kAutoFp) || IsLabourFundDue()))
    fp = Scale(origFp, w_.R(slot::kFpRate) + w_.R(slot::kSfwonRate), kHundred) - m(L"FP");
  w_.Put(L"wyp_FP", fp);
  w_.Put(L"wyp_FGSP", w_.RB(slot::kFgspDue) && !fundsExempt
                          ? Scale(orig, w_.R(slot::kFgspRate), kHundred) - m(L"FGSP")
                          : 0);
  w_.Put(L"wyp_FEP", w_.RB(slot::kSwitchFep) && w_.RB(slot::kFepPosition)
                         ? Scale(fepBase, w_.R(slot::kFepRate), kHundred) - m(L"FEP")
                         : 0);

  const Money youngHealthBase =
      st_.youngZdr.int64 - (st_.youngEmReContribution.int64 + st_.youngChWyContribution.int64);
  const Money youngHealth =
      Scale(youngHealthBase, w_.R(slot::kHealthRate) + w_.R(slot::kHealthRate2), kHundred);
  st_.youngZdrBase = Cy(youngHealthBase);
  st_.youngZdrContribution = Cy(youngHealth);
  w_.Put(L"wyp_ZusPracZdrZeZwolnionych", Max0(youngHealth));
  w_.Put(L"wyp_PodstUbZdrZeZwolnionych", youngHealthBase);
  return S_OK;
}

// ---- stage 3: employee capital plan ----

HRESULT Calc::CalcPPK() {
  const Money base = w_.Get(L"wyp_PodstPPK");
  const DATE month = w_.Keys().payoutMonth;
  bool takesPart = false;
  HRESULT hr = env_->IsPpkParticipant(month, &takesPart);
  if (FAILED(hr)) return hr;
  const wchar_t* const columns[] = {L"wyp_WplataPodstPracodawcyPPK", L"wyp_WplataDodatkPracodawcyPPK",
                                    L"wyp_WplataPodstPracownikaPPK", L"wyp_WplataDodatkPracownikaPPK"};
  if (!takesPart) {
    for (const wchar_t* c : columns) w_.Put(c, 0);
    return S_OK;
  }
  CY rates[4]{};
  com::throw_if_failed(env_->EmployerPpkBasicRate(month, &rates[0]));
  w_.Put(columns[0], Scale(base, rates[0].int64, kHundred));
  com::throw_if_failed(env_->EmployeePpkRates(month, &rates[1], &rates[2], &rates[3]));
  for (int i = 1; i < 4; ++i) w_.Put(columns[i], Scale(base, rates[i].int64, kHundred));
  return S_OK;
}

// ---- stage 5: totals, health bases, monthly and author's costs ----

Money Calc::SumComponentsByPayer(LONG flags) {
  Money sum = 0;
  for (LONG set : {payout::kSetSkladnikiOpodatkowane, payout::kSetSkladnikiNieopodatkowane}) {
    if (!(flags & (set == payout::kSetSkladnikiOpodatkowane ? kTaxableRows : kNonTaxableRows))) continue;
    for (const Row& r : w_.Rows(set)) {
      const Def& d = w_.Definition(r.id);
      if ((flags & kHealthOnly) && !d.health) continue;
      if (!((d.payer == 1 && (flags & kPaidByInsurer)) || (d.payer == 0 && (flags & kPaidByEmployer)))) continue;
      if (d.kind == 0 && (flags & kAdditions)) sum += r.fin;
      if (d.kind == 1 && (flags & kDeductions)) sum -= r.fin;
    }
  }
  return sum;
}

bool Calc::ContractInForceInPaymentMonth() {
  const auto& k = w_.Keys();
  const std::wstring first = MonthFirstSql(k.paymentDate), last = MonthLastSql(k.paymentDate);
  bool exists = false;
  com::throw_if_failed(exeExistSql(
      w_.Connection(),
      Sql(L"SELECT up_Id FROM plb_Umowa WHERE (up_IdPracownika=%ld) AND (up_DataOd<=%ls) AND "
                             L"((up_DataDo IS NULL) OR (up_DataDo>=%ls)) AND ((up_DataRozwiazania IS NULL) OR "
                             L"(up_DataRozwiazania>=%ls))", k.employeeId, last, first, first),
      &exists));
  return exists;
}

// The employee's contributions of an author's-rights row: the pension and
// disability part scaled down when the yearly limit cut the base.
Money Calc::AuthorRowContributions(const Row& r, bool cut, Money base, Money orig) {
  if (!cut) return RowEmployeeContributions(r.emre, r.chwy, 2);
  return Scale(RowEmployeeContributions(r.emre, 0, 2), base, orig) + RowEmployeeContributions(0, r.chwy, 2);
}

HRESULT Calc::CalcAuthorsRightsGross(CY* gross, CY* small, CY* contributions) {
  const Money base = w_.Get(L"wyp_PodstUbEmerRent"), orig = w_.Get(L"wyp_PodstUbEmerRentOryg");
  const bool cut = base != orig && base > 0;
  Money bd = 0, bm = 0, zus = 0;
  for (const Row& r : w_.Rows(payout::kSetSkladnikiOpodatkowane)) {
    if (!w_.Definition(r.id).author) continue;
    const Money c = AuthorRowContributions(r, cut, base, orig);
    bd += r.fin;
    zus += c;
    bm += r.fin - c;
  }
  gross->int64 = bd;
  small->int64 = bm;
  contributions->int64 = zus;
  return S_OK;
}

Money Calc::AuthorsRightsCosts() {
  const Money base = w_.Get(L"wyp_PodstUbEmerRent"), orig = w_.Get(L"wyp_PodstUbEmerRentOryg");
  const bool cut = base != orig && base > 0;
  const auto& k = w_.Keys();
  const int year = k.paymentDateValid ? YearOf(k.paymentDate) : -1;
  const bool limited = !w_.RB(slot::kUnlimitedAuthorCosts) && k.paymentDateValid && year >= 2013;
  Money limit = 0, yearSoFar = 0;
  if (limited) {
    limit = k.paymentDate >= Date(2018, 1, 1) ? w_.R(slot::kTaxThreshold1_2017)
                                              : DivRound(w_.R(slot::kTaxThreshold1_2017), 2 * kZl, 2);
    yearSoFar = SumAuthorsCostsOfYear();
  }
  const Money exemptYear = PitExempt(), exemptHere = w_.Get(L"wyp_PrzychodObjetyZwolnieniemZPIT");
  Money granted = 0;
  for (const Row& r : w_.Rows(payout::kSetSkladnikiOpodatkowane)) {
    if (!w_.Definition(r.id).author) continue;
    const Money contributions = AuthorRowContributions(r, cut, base, orig);
    Money cost = DivRound(r.fin - contributions, 2 * kZl, 2);
    if (limited && yearSoFar + granted + cost + exemptYear + exemptHere > limit)
      cost = Max0(limit - yearSoFar - granted - exemptYear - exemptHere);
    granted += cost;
  }
  return granted;
}

HRESULT Calc::CalcZusTotals() {
  const Money zusPrac =
      w_.Get(L"wyp_ZusEmer1Prac") + w_.Get(L"wyp_ZusEmer2Prac") + w_.Get(L"wyp_ZusRentPrac") + w_.Get(L"wyp_ZusChorPrac");
  const Money zusFirma = w_.Get(L"wyp_ZusEmer1Firma") + w_.Get(L"wyp_ZusRentFirma") + w_.Get(L"wyp_ZusWypFirma") +
                         w_.Get(L"wyp_FP") + w_.Get(L"wyp_FGSP") + w_.Get(L"wyp_FEP");
  w_.Put(L"wyp_ZUSPrac", zusPrac);
  w_.Put(L"wyp_ZUSFirma", zusFirma);
  w_.Put(L"wyp_ZUS", zusPrac + zusFirma);
  w_.Put(L"wyp_ZusPracEmReZeZwolnionych", st_.youngEmReContribution.int64);
  w_.Put(L"wyp_ZusPracChWyZeZwolnionych", st_.youngChWyContribution.int64);
  w_.Put(L"wyp_ZusPracZdrZeZwolnionych", st_.youngZdrContribution.int64);
  if (!w_.RB(slot::kGrossStageFlag224)) w_.Put(L"wyp_ZUSPracOdl", zusPrac);

  w_.Put(L"wyp_BruttoMale", w_.Get(L"wyp_BruttoDuze") - w_.Get(L"wyp_ZUSPracOdl") -
                                w_.Get(L"wyp_PrzychodObjetyZwolnieniemZPIT") + w_.Get(L"wyp_ZusPracEmReZeZwolnionych") +
                                w_.Get(L"wyp_ZusPracChWyZeZwolnionych"));
  CheckNegative(L"wyp_BruttoMale");

  Money zAll = 0, zTax = 0, zFree = 0;
  for (const Row& r : w_.Rows(payout::kSetSkladnikiOpodatkowane)) {
    zAll += r.zdr;
    if (!r.exempt) zTax += r.zdr;
    else if (r.unlimited) zFree += r.zdr;
  }
  w_.Put(L"wyp_PodstUbZdr", zAll - w_.Get(L"wyp_ZUSPrac"));
  w_.Put(L"wyp_PodstUbZdrOdl", zTax - w_.Get(L"wyp_ZUSPracOdl"));
  w_.Put(L"wyp_PodstUbZdrNieodlNieogr", zFree - w_.Get(L"wyp_ZUSPracNieodlNieogr"));
  for (const wchar_t* c : {L"wyp_PodstUbZdr", L"wyp_PodstUbZdrOdl", L"wyp_PodstUbZdrNieodlNieogr"}) Raise0(c);
  if (zAll >= 0) w_.object().IsPrecedingAmountNegative(L"wyp_PodstUbZdr");
  CheckNegative(L"wyp_PodstUbZdr");

  w_.Put(L"wyp_KosztUzyskMc", 0);
  w_.Put(L"wyp_KosztUzyskDeklRoczne", 0);
  Money costs = 0;
  if (!w_.RB(slot::kSettleTimeRecords) && w_.RB(slot::kIncludeCostsAndRelief) && !w_.object().PaidByOthers()) {
    costs = 0;
  } else if (w_.RB(slot::kIndividualTaxScale)) {
    costs = w_.R(slot::kIndividualCosts);
  } else {
    switch (w_.RL(slot::kCostsWay)) {
      case 1: costs = w_.R(slot::kMonthlyCosts); break;
      case 2:
        costs = ContractInForceInPaymentMonth() ? w_.R(slot::kMonthlyCostsRaised) : w_.R(slot::kMonthlyCosts);
        break;
      default: costs = 0;
    }
  }
  Money monthCosts = Max0(costs - m(L"KosztUzysk")), declared = Max0(costs - m(L"KosztUzyskDeklRoczne"));
  const Money employerPaid = SumComponentsByPayer(kAdditions | kTaxableRows | kPaidByEmployer);
  SumComponentsByPayer(kAdditions | kTaxableRows | kPaidByInsurer);
  if (employerPaid == 0) monthCosts = declared = 0;
  else if (employerPaid > 0 && monthCosts > employerPaid) monthCosts = employerPaid;
  w_.Put(L"wyp_KosztUzyskMc", monthCosts);
  w_.Put(L"wyp_KosztUzyskDeklRoczne", declared);
  w_.Put(L"wyp_KosztUzysk50", AuthorsRightsCosts());
  return S_OK;
}

// ---- stages 6 to 9: costs, relief, health and tax ----

Money Calc::EmployerPpkTaxablePart() {
  const Money ppk = w_.Get(L"wyp_WplataPodstPracodawcyPPK") + w_.Get(L"wyp_WplataDodatkPracodawcyPPK");
  const Money exempt = PitExempt(), limit = w_.R(slot::kYoungPitLimit);
  if (!st_.young) return ppk;
  if (exempt + ppk <= limit) return 0;
  return Max0(exempt + ppk - limit);
}

Money Calc::TaxRateForIncome(Money income) {
  if (Scale2017())
    return income <= w_.R(slot::kTaxThreshold1_2017) ? w_.R(slot::kTaxRate1_2017) : w_.R(slot::kTaxRate2_2017);
  if (income <= w_.R(slot::kTaxThreshold1)) return w_.R(slot::kTaxRate1);
  if (income <= w_.R(slot::kTaxThreshold2)) return w_.R(slot::kTaxRate2);
  return w_.RL(slot::kTaxScaleSteps) == 2 ? w_.R(slot::kTaxRate2) : w_.R(slot::kTaxRate3);
}

Money Calc::TaxOfIncome(Money yearBefore, Money income) {
  // Each step of the scale taxes the part of the income that falls into it:
  // in the month the year's income passes a threshold, the excess takes the
  // next rate.
  struct Step {
    Money upTo, rate;
  };
  constexpr Money kOpen = INT64_MAX;
  std::vector<Step> steps;
  if (Scale2017())
    steps = {{w_.R(slot::kTaxThreshold1_2017), w_.R(slot::kTaxRate1_2017)}, {kOpen, w_.R(slot::kTaxRate2_2017)}};
  else if (w_.RL(slot::kTaxScaleSteps) == 2)
    steps = {{w_.R(slot::kTaxThreshold1), w_.R(slot::kTaxRate1)}, {kOpen, w_.R(slot::kTaxRate2)}};
  else
    steps = {{w_.R(slot::kTaxThreshold1), w_.R(slot::kTaxRate1)},
             {w_.R(slot::kTaxThreshold2), w_.R(slot::kTaxRate2)},
             {kOpen, w_.R(slot::kTaxRate3)}};
  Money tax = 0, from = yearBefore, left = income;
  for (const Step& s : steps) {
    if (left <= 0) break;
    if (from >= s.upTo) continue;
    const Money part = s.upTo == kOpen ? left : std::min(left, s.upTo - from);
    tax += Scale(part, s.rate, kHundred);
    from += part;
    left -= part;
  }
  return tax;
}

Money Calc::SumTaxBaseOfOtherPayouts() {
  const auto& k = w_.Keys();
  if (!k.paymentDateValid) com::throw_error(E_FAIL, L"the payout has no payment date");
  const DATE yearStart = Date(YearOf(k.paymentDate), 1, 1);
  const std::wstring sql =
      Sql(L"SELECT SUM(wyp_PodstawaOpodatkowania) AS SUMA FROM plb_Wyplata INNER JOIN plb_Umowa ON "
          L"wyp_IdUmowy=up_Id INNER JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id WHERE up_IdPracownika=%ld AND "
          L"wyp_Id<>%ld AND lp_DataWyplaty>=%ls AND lp_DataWyplaty<%ls",
          k.employeeId, w_.Id(), SqlOkDateW(yearStart), MonthFirstSql(k.paymentDate));
  // Asked by each tax step of a calculation: read once while the tables stand.
  static db::StampedCache<std::wstring, Money> kept({L"plb_Wyplata", L"plb_Umowa", L"plb_ListaPlac"}, 64);
  Money sum = *kept.get(*w_.Connection(), sql, [&] {
    com::ComPtr<db::Recordset> rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(w_.Connection(), rs.get(), sql));
    return rs->EndOfFile() ? Money{0} : MoneyValue(rs->Fields()->Item(LONG{0})->Value());
  });
  if (w_.RB(slot::kOpeningBalancesApply))
    sum += w_.R(slot::kObIncome) - w_.R(slot::kObCosts) - w_.R(slot::kObSocialContributions);
  return sum;
}

Money Calc::MonthlyTax(Money income) {
  if (!w_.RB(slot::kCalculateTax)) return 0;
  const Money t = MonthTaxBase(income, true);
  if (t <= 0) return 0;
  return TaxOfIncome(SumTaxBaseOfOtherPayouts(), t) - m(L"Podatek");
}

Money Calc::MonthTaxBase(Money income, bool middleClass) {
  Money t = income - w_.Get(L"wyp_KosztUzysk") - w_.Get(L"wyp_ZUSPracOdl") -
            w_.Get(L"wyp_PrzychodObjetyZwolnieniemZPIT") + w_.Get(L"wyp_ZusPracEmReZeZwolnionych") +
            w_.Get(L"wyp_ZusPracChWyZeZwolnionych");
  t += m(L"BruttoDuze") - m(L"KosztUzysk") - m(L"ZusPracOdl") - m(L"PrzychodObjetyZwolnieniemZPIT") +
       m(L"ZusPracEmReZeZwolnionych") + m(L"ZusPracChWyZeZwolnionych");
  t += EmployerPpkTaxablePart();
  // PIT act art. 26 sec. 1 item 2aa and art. 32 sec. 2b (January to June
  // 2022): the middle-class relief lowers the month's income.
  if (middleClass) t -= MiddleClassReliefOf(MonthRevenue(true));
  return Round(t, w_.RL(slot::kIncomeRounding));
}

// ---- the law of 2022 and 2023 ----

void Calc::ReadStatements() {
  if (st_.statementsRead) return;
  com::ComPtr<db::Recordset> rs = db::Recordset::Create();
  com::throw_if_failed(OpenRS(w_.Connection(), rs.get(),
                              Sql(L"SELECT up_KwotaZmniejszajacaCzesc, up_UlgaKlasySredniej, up_BezLimituZaliczki2021 "
                                  L"FROM plb_Umowa WHERE up_Id = %ld",
                                  w_.Keys().contractId)));
  if (!rs->EndOfFile()) {
    auto f = rs->Fields();
    st_.reliefPart = Variant(f->Item(L"up_KwotaZmniejszajacaCzesc")->Value()).to_long();
    st_.middleClassStatement = TrueValue(f->Item(L"up_UlgaKlasySredniej")->Value());
    st_.noAdvanceLimit = TrueValue(f->Item(L"up_BezLimituZaliczki2021")->Value());
  }
  st_.statementsRead = true;
}

bool Calc::LawHolds(const wchar_t* rule) {
  const auto& k = w_.Keys();
  if (!k.paymentDateValid) return false;
  bool on = false;
  const HRESULT hr = env_->YesNoRate(rule, k.paymentDate, &on);
  if (FAILED(hr))
    com::throw_error(hr, L"brak stawki \"" + std::wstring(rule) + L"\" na dzień " +
                             CBroOleDateTime(k.paymentDate).Format(L"%Y-%m-%d"));
  return on;
}

Money Calc::LawRate(const wchar_t* name, DATE at) {
  CY v{};
  const HRESULT hr = env_->Rate(name, at, &v);
  if (FAILED(hr))
    com::throw_error(hr, L"brak stawki \"" + std::wstring(name) + L"\" na dzień " + CBroOleDateTime(at).Format(L"%Y-%m-%d"));
  return v.int64;
}

Money Calc::MonthRevenue(bool withThis) {
  Money a = m(L"BruttoDuze") - m(L"PrzychodObjetyZwolnieniemZPIT");
  if (withThis) a += w_.Get(L"wyp_BruttoDuze") - w_.Get(L"wyp_PrzychodObjetyZwolnieniemZPIT");
  return a;
}

Money Calc::MiddleClassReliefOf(Money revenue) {
  if (!middleClassHolds_) {
    bool holds = Scale2017() && w_.RB(slot::kCalculateTax) && LawHolds(rates::law::kMiddleClass);
    if (holds) {
      ReadStatements();
      holds = st_.middleClassStatement;
    }
    middleClassHolds_ = holds;
  }
  if (!*middleClassHolds_) return 0;
  if (!middleClass_) {
    namespace law = rates::law;
    const DATE at = w_.Keys().paymentDate;
    middleClass_ = law::MiddleClass{LawRate(law::kMiddleClassFrom, at),    LawRate(law::kMiddleClassMiddle, at),
                                    LawRate(law::kMiddleClassTo, at),      LawRate(law::kMiddleClassRate1, at),
                                    LawRate(law::kMiddleClassAmount1, at), LawRate(law::kMiddleClassRate2, at),
                                    LawRate(law::kMiddleClassAmount2, at), LawRate(law::kMiddleClassDivisor, at)};
  }
  return rates::law::MiddleClassRelief(*middleClass_, revenue);
}

// The regulations of the Minister of Finance of 7 and 19 January 2022: up to
// the month's revenue limit the advance withheld is the lower of the
// advance by the law of the date and that by the rules of 2021, unless the
// employee asked otherwise.
Money Calc::LimitedTo2021Rules(Money advance, Money relief) {
  namespace law = rates::law;
  st_.advanceRule.clear();
  if (!Scale2017() || !w_.RB(slot::kCalculateTax) || !LawHolds(law::kAdvanceLimit)) return advance;
  ReadStatements();
  const DATE at = w_.Keys().paymentDate;
  if (st_.noAdvanceLimit || MonthRevenue(true) > LawRate(law::kAdvanceLimitIncome, at)) return advance;
  const DATE of2021 = Date(law::kRules2021Year, law::kRules2021Month, law::kRules2021Day);
  const law::Rules2021 rules{LawRate(law::kThreshold2017, of2021), LawRate(law::kRate1_2017, of2021),
                             LawRate(law::kRate2_2017, of2021), LawRate(law::kMonthlyRelief2017, of2021),
                             LawRate(law::kDeductibleHealth, of2021)};
  const Money healthBase = m(L"PodstUbZdrOdl") + w_.Get(L"wyp_PodstUbZdrOdl") - st_.youngZdr.int64 -
                           m(L"PodstUbZdrZeZwolnionych");
  const Money base = Max0(MonthTaxBase(w_.Get(L"wyp_BruttoDuze"), false));
  const Money by2021 = law::Advance2021(rules, SumTaxBaseOfOtherPayouts(), base, relief > 0, healthBase,
                                        w_.RL(slot::kTaxRounding));
  if (by2021 < advance) {
    st_.advanceRule = L"Zaliczka według zasad z 2021 r. (niższa niż według przepisów z 2022 r.)";
    return by2021;
  }
  st_.advanceRule = L"Zaliczka według przepisów z 2022 r. (nie wyższa niż według zasad z 2021 r.)";
  return advance;
}

Money Calc::ComparisonTax(bool healthBase) {
  const Money v = SumComponentsByPayer(kTaxableRows | kPaidByEmployer | kAdditions | (healthBase ? kHealthOnly : 0));
  const Money a = v + w_.Get(L"wyp_KosztUzysk") - w_.Get(L"wyp_KosztUzyskDekl") +
                  w_.Get(L"wyp_PrzychodObjetyZwolnieniemZPIT") - w_.Get(L"wyp_ZusPracEmReZeZwolnionych") -
                  w_.Get(L"wyp_ZusPracChWyZeZwolnionych") - EmployerPpkTaxablePart();
  return MonthlyTax(a);
}

HRESULT Calc::CalcTaxDeductibleCosts() {
  w_.Put(L"wyp_KosztUzysk", w_.Get(L"wyp_KosztUzyskMc") + w_.Get(L"wyp_KosztUzysk50"));
  w_.Put(L"wyp_KosztUzyskDekl", w_.Get(L"wyp_KosztUzysk"));
  const Money small = w_.Get(L"wyp_BruttoMale"), costs = w_.Get(L"wyp_KosztUzysk");
  if (small < costs) {
    Money d = costs - small;
    const Money authors = w_.Get(L"wyp_KosztUzysk50");
    if (authors > 0) {
      if (d > authors) {
        w_.Put(L"wyp_KosztUzyskMc", w_.Get(L"wyp_KosztUzyskMc") - (d - authors));
        d = authors;
      }
      w_.Put(L"wyp_KosztUzysk50", authors - d);
    } else {
      w_.Put(L"wyp_KosztUzyskMc", w_.Get(L"wyp_KosztUzyskMc") - d);
    }
    w_.Put(L"wyp_KosztUzysk", w_.Get(L"wyp_KosztUzyskMc") + w_.Get(L"wyp_KosztUzysk50"));
  }
  com::throw_if_failed(env_->IsYoungExempt(w_.Keys().paymentDate, &st_.young));
  const Money base =
      w_.Get(L"wyp_BruttoMale") - w_.Get(L"wyp_KosztUzysk") + EmployerPpkTaxablePart() - MiddleClassShare();
  w_.Put(L"wyp_PodstawaOpodatkowania", Round(base, w_.RL(slot::kIncomeRounding)));
  CheckNegative(L"wyp_PodstawaOpodatkowania");
  return S_OK;
}

HRESULT Calc::ResetTax() {
  w_.Put(L"wyp_Podatek", MonthlyTax(w_.Get(L"wyp_BruttoDuze")));
  return S_OK;
}

HRESULT Calc::CalcDeclaredAnnualCosts() {
  const Money monthly = w_.Get(L"wyp_KosztUzyskMc");
  const Money insurer = SumComponentsByPayer(kAdditions | kTaxableRows | kPaidByInsurer);
  const Money employer = SumComponentsByPayer(kAdditions | kTaxableRows | kPaidByEmployer);
  Money result = monthly;
  if (!(insurer > 0 && employer == 0)) {
    Money entitled = 0;
    if (!w_.RB(slot::kSettleTimeRecords) && w_.RB(slot::kIncludeCostsAndRelief)) entitled = 0;
    else if (w_.RB(slot::kIndividualTaxScale)) entitled = w_.R(slot::kIndividualCosts);
    else if (w_.RL(slot::kCostsWay) == 1) entitled = w_.R(slot::kMonthlyCosts);
    else if (w_.RL(slot::kCostsWay) == 2) entitled = w_.R(slot::kMonthlyCostsRaised);
    result = std::max(monthly, entitled);
  }
  w_.Put(L"wyp_KosztUzyskDeklRoczne", result);
  return S_OK;
}

HRESULT Calc::CalcTaxRelief() {
  bool allowed = true;
  if (w_.RB(slot::kNoReliefAfterRelease)) allowed = ContractInForceInPaymentMonth();
  const bool applies = allowed && w_.RB(slot::kDeductRelief) &&
                       (w_.RB(slot::kSettleTimeRecords) || !w_.RB(slot::kIncludeCostsAndRelief) ||
                        w_.object().PaidByOthers());
  Money amount = w_.R(slot::kMonthlyTaxRelief);
  // PIT act art. 31b and art. 32 sec. 3 as amended (from 2023): the part of
  // the reducing amount the employee's statement asks for.
  if (applies && Scale2017() && LawHolds(rates::law::kReliefInParts)) {
    ReadStatements();
    if (st_.reliefPart != 12) {
      const wchar_t* rate = rates::law::ReliefPartRate(st_.reliefPart);
      if (!rate) com::throw_error(E_INVALIDARG, L"nieznana część kwoty zmniejszającej podatek");
      amount = LawRate(rate, w_.Keys().paymentDate);
    }
  }
  w_.Put(L"wyp_Odliczenia", applies ? Max0(amount - m(L"Odliczenia")) : 0);
  return S_OK;
}

HRESULT Calc::CalcDeductibleHealth() {
  Money v = 0;
  if (w_.RB(slot::kSwitchHealth))
    v = Scale(m(L"PodstUbZdrOdl") + w_.Get(L"wyp_PodstUbZdrOdl") - st_.youngZdr.int64 - m(L"PodstUbZdrZeZwolnionych"),
              w_.R(slot::kHealthRate), kHundred) -
        m(L"UbezpZdrowotne");
  w_.Put(L"wyp_UbezpZdrowotne", v);
  return S_OK;
}

HRESULT Calc::CalcHealthAndTax() {
  const Money r38 = w_.R(slot::kHealthRate), rAll = r38 + w_.R(slot::kHealthRate2);
  Money x = 0, nn = 0;
  if (w_.RB(slot::kSwitchHealth)) {
    x = Scale(m(L"PodstUbZdr") - m(L"PodstUbZdrNieodlNieogr") + w_.Get(L"wyp_PodstUbZdr") -
                  w_.Get(L"wyp_PodstUbZdrNieodlNieogr"),
              rAll, kHundred) -
        Scale(m(L"PodstUbZdrOdl") + w_.Get(L"wyp_PodstUbZdrOdl") - m(L"PodstUbZdrZeZwolnionych") - st_.youngZdr.int64,
              r38, kHundred) -
        (m(L"UbezpZdrowotne2") - m(L"UbezpZdrowotneNieodlNieogr"));
    nn = Scale(m(L"PodstUbZdrNieodlNieogr") + w_.Get(L"wyp_PodstUbZdrNieodlNieogr"), rAll, kHundred) -
         m(L"UbezpZdrowotneNieodlNieogr");
  }
  w_.Put(L"wyp_UbezpZdrowotneNieodlNieogr", nn);
  const auto& k = w_.Keys();

  Money relief = w_.Get(L"wyp_Odliczenia");
  // The monthly relief stops where the yearly reducing amount starts to
  // fall; a constant reducing amount (from 2022) never stops it.
  CY falling{};
  if (Scale2017()) com::throw_if_failed(env_->Rate(L"Kwota wolna od podatku - 3(2017)", k.paymentDate, &falling));
  if (Scale2017() && SumTaxBaseOfOtherPayouts() > std::max(w_.R(slot::kTaxThreshold1_2017), falling.int64)) {
    relief = 0;
    w_.Put(L"wyp_Odliczenia", 0);
  }
  if (k.paymentDateValid && k.paymentDate >= Scale2017Day() && !HostSwitch(184)) {
    // The payout's own contract decides, not the first of the employee's.
    com::ComPtr<db::Recordset> rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(
        w_.Connection(), rs.get(),
        Sql(L"SELECT up_CzyOdliczacUlge, up_IndywidSkalaPodatk FROM plb_Umowa WHERE up_Id = %ld", k.contractId)));
    const bool individualWithoutRelief = !rs->EndOfFile() &&
                                         TrueValue(rs->Fields()->Item(L"up_IndywidSkalaPodatk")->Value()) &&
                                         !TrueValue(rs->Fields()->Item(L"up_CzyOdliczacUlge")->Value());
    if (!individualWithoutRelief) {
      st_.warning = true;
      AppendCalcMessage(w_.object(), L"Brak aktywnych parametrów podatkowych na rok 2017.");
    }
  }
  const Money tax = w_.Get(L"wyp_Podatek");
  const Money comparison = ComparisonTax(w_.RB(slot::kLimitHealthToTax));
  const Money relief0 = relief;
  if (tax < relief) {
    relief = tax;
    w_.Put(L"wyp_Odliczenia", tax);
  }
  const Money cap = comparison > relief0 ? comparison - relief0 : 0;
  Money he = w_.Get(L"wyp_UbezpZdrowotne");
  w_.Put(L"wyp_UbezpZdrowotneNiepomniejszone", he + x + nn);
  bool capped = false;
  // The contribution is limited by the tax only while part of it is
  // deducted from the tax (a deductible rate above 0).
  if (r38 > 0 && he + x > cap) {
    if (cap < he) {
      he = cap;
      w_.Put(L"wyp_UbezpZdrowotne", cap);
      x = 0;
    } else {
      x = cap - he;
      capped = true;
    }
  }
  const Money a = tax + m(L"Podatek") - (relief + m(L"Odliczenia")) - (he + m(L"UbezpZdrowotne"));
  st_.middleClassRelief = MiddleClassReliefOf(MonthRevenue(true));
  const Money advance = LimitedTo2021Rules(Round(a, w_.RL(slot::kTaxRounding)), relief0 + m(L"Odliczenia"));
  w_.Put(L"wyp_ZaliczkaNaPodatek", w_.RB(slot::kCalculateTaxAdvance) ? advance - m(L"ZaliczkaNaPodatek") : 0);
  w_.Put(L"wyp_ZaliczkaObliczona", advance - m(L"ZaliczkaObliczona"));
  const Money a2 = tax == comparison ? a : cap + m(L"Podatek") - m(L"Odliczenia") - (he + m(L"UbezpZdrowotne"));
  const Money diff = a2 - Round(a2, w_.RL(slot::kTaxRounding));
  if (w_.RB(slot::kRoundHealth)) {
    if (capped) x -= diff;
  } else if (diff <= 0) {
    w_.object().SetHint(payout::whNieKontrolujZdr2);
  }
  w_.Put(L"wyp_UbezpZdrowotne2", x);
  return S_OK;
}

HRESULT Calc::CalcTaxAdvance() {
  w_.Put(L"wyp_ZaliczkaNaPodatek", Round(w_.Get(L"wyp_ZaliczkaNaPodatek"), w_.RL(slot::kTaxRounding)));
  Money net;
  if (w_.RB(slot::kGrossStageFlag224)) {
    net = Max0(w_.Get(L"wyp_BruttoDuze") + w_.Get(L"wyp_BruttoDuzeOdl") - w_.Get(L"wyp_ZUSPrac")) -
          w_.Get(L"wyp_ZaliczkaNaPodatek") - w_.Get(L"wyp_UbezpZdrowotne");
  } else {
    net = w_.Get(L"wyp_BruttoMale") - w_.Get(L"wyp_ZaliczkaNaPodatek") - w_.Get(L"wyp_UbezpZdrowotne") +
          (w_.Get(L"wyp_PrzychodObjetyZwolnieniemZPIT") - w_.Get(L"wyp_ZusPracEmReZeZwolnionych") -
           w_.Get(L"wyp_ZusPracChWyZeZwolnionych"));
  }
  net -= w_.Get(L"wyp_WplataPodstPracownikaPPK") + w_.Get(L"wyp_WplataDodatkPracownikaPPK");
  w_.Put(L"wyp_Netto", net);
  CheckNegative(L"wyp_Netto");
  return S_OK;
}

// ---- stages 10 to 13 ----

HRESULT Calc::CalcNetPay() {
  auto& p = w_.object();
  const bool skip = (p.Hints() & payout::whNieKontrolujZdr2) || !w_.RB(slot::kCalculateTaxAdvance);
  if (!skip && w_.R(slot::kHealthRate) > 0 && w_.RB(slot::kRoundHealth) &&
      w_.Get(L"wyp_UbezpZdrowotne2") - w_.Get(L"wyp_ZusPracZdrZeZwolnionych") > w_.Get(L"wyp_ZaliczkaNaPodatek"))
    w_.Put(L"wyp_UbezpZdrowotne2", w_.Get(L"wyp_ZaliczkaNaPodatek"));
  w_.Put(L"wyp_UbezpZdrowotne2", w_.Get(L"wyp_UbezpZdrowotne2") + w_.Get(L"wyp_UbezpZdrowotneNieodlNieogr"));
  w_.Put(L"wyp_UbezpZdrowotnePomniejszenie", w_.Get(L"wyp_UbezpZdrowotneNiepomniejszone") -
                                                 (w_.Get(L"wyp_UbezpZdrowotne") + w_.Get(L"wyp_UbezpZdrowotne2")));
  if (skip) p.ClearHint(payout::whNieKontrolujZdr2);
  w_.Put(L"wyp_ZUSZasilkiBr", SumComponentsByPayer(0x35));
  w_.Put(L"wyp_ZUSZasilkiNe", SumComponentsByPayer(0x39));
  w_.Put(L"wyp_NeFirmaNaliczenia", SumComponentsByPayer(0x1A));
  w_.Put(L"wyp_NeFirmaPotracenia", -SumComponentsByPayer(0x2A));
  w_.Put(L"wyp_NeFirma", w_.Get(L"wyp_NeFirmaNaliczenia") - w_.Get(L"wyp_NeFirmaPotracenia"));
  w_.Put(L"wyp_NeRazem", w_.Get(L"wyp_ZUSZasilkiNe") + w_.Get(L"wyp_NeFirma") - w_.Get(L"wyp_UbezpZdrowotne2"));
  w_.Put(L"wyp_PracownikOtrzymuje", w_.Get(L"wyp_Netto") + w_.Get(L"wyp_NeRazem"));
  CheckNegative(L"wyp_PracownikOtrzymuje");
  const Money receives = w_.Get(L"wyp_PracownikOtrzymuje");
  Money transfer = Scale(receives, w_.R(slot::kTransferPercent), kHundred) + w_.R(slot::kTransferAmount);
  if (transfer > receives) transfer = receives;
  w_.Put(L"wyp_Przelew", transfer);
  return S_OK;
}

HRESULT Calc::CalcTransferPart() {
  Raise0(L"wyp_Przelew");
  IsAmountFieldAbove(L"wyp_Przelew", w_.Get(L"wyp_PracownikOtrzymuje"));
  w_.Put(L"wyp_DoReki", w_.Get(L"wyp_PracownikOtrzymuje") - w_.Get(L"wyp_Przelew"));
  return S_OK;
}

HRESULT Calc::CalcCashPart() {
  Raise0(L"wyp_DoReki");
  IsAmountFieldAbove(L"wyp_DoReki", w_.Get(L"wyp_PracownikOtrzymuje"));
  w_.Put(L"wyp_Przelew", w_.Get(L"wyp_PracownikOtrzymuje") - w_.Get(L"wyp_DoReki"));
  return S_OK;
}

HRESULT Calc::CalcTotals() {
  if (w_.Get(L"wyp_Przelew") > w_.Get(L"wyp_PracownikOtrzymuje"))
    w_.Put(L"wyp_Przelew", w_.Get(L"wyp_PracownikOtrzymuje"));
  Raise0(L"wyp_Przelew");
  w_.Put(L"wyp_ZUSZasilki", w_.Get(L"wyp_ZUSZasilkiBr") + w_.Get(L"wyp_ZUSZasilkiNe"));
  w_.Put(L"wyp_ZUSRazem", w_.Get(L"wyp_ZUS") - w_.Get(L"wyp_ZUSZasilki"));
  w_.Put(L"wyp_ZUSRozliczenie",
         w_.Get(L"wyp_ZUSRazem") + w_.Get(L"wyp_UbezpZdrowotne") + w_.Get(L"wyp_UbezpZdrowotne2"));
  return S_OK;
}

HRESULT Calc::CalcEmployerCost() {
  w_.Put(L"wyp_ObciazeniePracodawcy", w_.Get(L"wyp_BruttoDuze") + w_.Get(L"wyp_BruttoDuzeOdl") -
                                          w_.Get(L"wyp_ZUSZasilkiBr") + w_.Get(L"wyp_ZUSFirma") +
                                          w_.Get(L"wyp_NeFirmaNaliczenia") + w_.Get(L"wyp_WplataPodstPracodawcyPPK") +
                                          w_.Get(L"wyp_WplataDodatkPracodawcyPPK"));
  return S_OK;
}

HRESULT Calc::CalcSickPayAmount() {
  const std::vector<Row> rows = w_.Rows(payout::kSetSkladnikiOpodatkowane);
  Money k = 0;
  if (!rows.empty()) {
    Money year = w_.R(slot::kPensionBaseOfYear) + w_.R(slot::kOtherIncomesOfYear);
    const Money limit = w_.R(slot::kAnnualBaseLimit);
    const auto& keys = w_.Keys();
    const bool limitMode = keys.payoutMonthValid && keys.payoutMonth < LimitCutOff() && year < limit &&
                           w_.RB(slot::kPensionLimitExceeded);
    for (const Row& r : rows) {
      if (r.id > 0 && !w_.Definition(r.id).sick) continue;
      if (!limitMode) {
        k += r.doChor;
        continue;
      }
      Money e = r.emre;
      if (year <= limit && year + e > limit) e = limit - year;
      else if (year > limit) e = 0;
      year += r.emre;
      k += r.fin - RowEmployeeContributions(e, r.chwy, 4);
    }
  }
  if (k - w_.Get(L"wyp_BruttoMale") == 50) k = w_.Get(L"wyp_BruttoMale");
  w_.Put(L"wyp_KwotaChorobowego", Round(k, 2));
  CheckNegative(L"wyp_KwotaChorobowego");
  return S_OK;
}

}  // namespace stages::detail
