// The bill's calculation: the context of the issue date (stage 0), the
// bases, flags and contributions (1), their totals (2), costs and taxable
// base (3), tax and health (4), the tax advance (5), net, amount paid and
// transfer (6), employer's cost and the contribution total (7).
//
// Each bill counts by the law of its issue date: the tax percent of a bill
// that is not flat-rate is the rates service's first scale rate at that
// date; the health contribution is capped at the tax advance and partly
// deducted only while the deductible health rate is above 0; income up to
// and including the 26th birthday is exempt within the annual limit; the
// labour funds stop from the month after the month the age limit is
// reached. The second pillar's rate is its part of the whole pension rate:
// the insured's half of it.
#include <algorithm>
#include <array>

#include "base/automation/common.h"
#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "host/rates/law.h"
#include "place/payroll/balances.h"
#include "place/payroll/calc_context.h"
#include "place/payroll/calc_helpers.h"
#include "place/payroll/civil_bill.h"
#include "place/payroll/queries.h"
#include "place/vedor_ids.h"
#include "varimo/money.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;
using calc::Money;

namespace civil_bill_calc {
namespace {

// The numbering continues after the common rates, so one array holds both groups and R() takes an
// index of either. LoadContext reads own rate i by kOwnRateNames[i - kCommonRateCount], so a new
// rate needs its enum entry and its name at the same position in both lists.
enum Rate : size_t {
  kPit8b = calc::kCommonRateCount,
  kSicknessCap,
  kFlatTax,
  kSfwon,
  kYoungLimit,
  kRateCount
};

// In the order they are asked, after the common ones.
const wchar_t* const kOwnRateNames[kRateCount - calc::kCommonRateCount] = {
    L"Limit PIT-8A/8B",
    L"Limit chorobowego",
    L"Stopa podatku ryczałtowego",
    L"Składka na SFWON",
    L"Limit zwolnienia z PIT dla osób do 26 lat",
};
// The first rate of the tax scale: a bill's tax percent at its date.
constexpr wchar_t kScaleRate[] = L"Stopa podatku dochodowego - 1(2017)";

}  // namespace
}  // namespace civil_bill_calc

// Filled once by stage 0 and kept by the bill between calls of Calculate, so a run that starts at
// a later stage reuses the rates and the parts on exempt income from the run before it.
struct BillCalcState {
  std::array<Money, civil_bill_calc::kRateCount> rate{};
  // Both percents serve bills that are not flat-rate. A flat-rate bill takes kFlatTax and a cost
  // percent of 0.
  Money costPercent = 0, taxPercent = 0;
  // The decimals are the precision passed to Round. An insuranceKind of 3 keeps the second pillar
  // in its own column; other values, and 0 for an unreadable one, merge it into the first.
  LONG incomeDecimals = 0, taxDecimals = 0, insuranceKind = 0;
  bool pension = false, disability = false, sickness = false, accident = false, health = false, fp = false,
       fgsp = false;
  // The age and the contract's own switch must both allow the exemption. The opening balances are
  // added to the year sums only while balancesYear is set.
  bool splitDisability = false, balancesYear = false, youngByAge = false, contractExempt = false;
  OpeningBalances balances;
  // The contribution parts on exempt income, set in stages 1 and 4.
  Money x = 0, xPillar2 = 0, xPension1 = 0, xDisability = 0, xSickness = 0, xHealth = 0;
  // The month's part of the reducing amount of the contractor's statement
  // (PIT-2), 0 without one or before 2023.
  Money statementRelief = 0;
};

namespace civil_bill_calc {
namespace {

using namespace calc;

// The steps pass their results through the bill's columns: one Puts what a later one Gets, so they
// depend on the order in kSteps. The object keeps references to the bill and the state, and both
// must outlive it.
class BillCalc : ColumnCalc<CCoRachunekDoUmowyCP> {
 public:
  BillCalc(CCoRachunekDoUmowyCP& b, BillCalcState& s) : ColumnCalc(b), b_(b), s_(s) {}

  void CalcBasesAndFlags();
  void CalcZusContributions();
  void CalcCosts();
  void CalcTaxBase();
  void CalcTax();
  void CalcHealthInsurance();
  void CalcTaxAdvance();
  void CalcNet();
  void CalcAmountPaidAndTransfer();
  void CalcEmployerCost();
  void SumZus();

 private:
  // A column that cannot be read counts as false here, while Switch throws for the contract's
  // columns.
  bool Flag(const wchar_t* column) {
    Variant v;
    return SUCCEEDED(b_.GetFieldVariant(column, &v)) && True(v);
  }
  Money R(size_t r) const { return s_.rate[r]; }
  // Only while part of the health contribution is deducted from the tax is
  // it capped at the tax.
  bool HealthDeducted() const { return R(kHealth) > 0; }
  Money YearZusBaseSum();
  Money YearExemptIncomeSum();
  Money MonthBillSum();
  Money MonthReliefOfOtherBills();

  CCoRachunekDoUmowyCP& b_;
  BillCalcState& s_;
};

// The pension base already used this year, from 1 January up to and including the issue date:
// payouts, other bills and, in the balances year, the opening balance.
Money BillCalc::YearZusBaseSum() {
  const DATE d = b_.IssueDate();
  const std::wstring from = SqlOkDateW(Day(Parts(d).year, 1, 1)), to = SqlOkDateW(d);
  Money y = SumOf(Sql(L"SELECT SUM(wyp_PodstUbEmerRent) AS SUMA FROM pl_Wyplata INNER JOIN pl_UmowaOPrace ON "
                      L"wyp_IdUmowy=up_Id INNER JOIN pl_ListaPlac ON wyp_IdListyPlac=lp_Id WHERE up_IdPracownika=%ld "
                      L"AND lp_DataWyplaty>=%ls AND lp_DataWyplaty<=%ls",
                      b_.PersonId(), from, to));
  // Another bill adds its base only when a pension or disability contribution was charged on it.
  // Leaving out the bill's own id keeps a recalculation from counting the stored bill against its
  // own cap.
  y += SumOf(Sql(L"SELECT SUM(CASE WHEN (ru_ZUSEmer1Prac>0) OR (ru_ZUSEmer2Prac>0) OR (ru_ZUSEmer1Firma>0) OR "
                 L"(ru_ZUSRentPrac>0) OR (ru_ZUSRentFirma>0) THEN ru_PodstUbEmerRent ELSE 0 END) AS SUMA FROM "
                 L"pl_RachunekDoUmowyCP INNER JOIN pl_UmowaCP ON ru_IdUmowy=ucp_Id WHERE ucp_IdPracownika=%ld AND "
                 L"ru_Id<>%ld AND ru_DataWystawienia>=%ls AND ru_DataWystawienia<=%ls",
                 b_.PersonId(), b_.OwnId(), from, to));
  if (s_.balancesYear) y += s_.balances[kPodstEmRe].total.int64;
  return y;
}

// A failed query fails the stage: the sum is never taken as 0.
Money BillCalc::YearExemptIncomeSum() {
  // The whole calendar year counts, also rows dated after this bill, unlike the pension base sum,
  // which stops at the issue date.
  const LONG year = Parts(b_.IssueDate()).year;
  Money s = SumOf(Sql(L"SELECT ISNULL(SUM(wyp_PrzychodObjetyZwolnieniemZPIT), 0) FROM pl_Wyplata LEFT JOIN "
                      L"pl_ListaPlac ON lp_Id=wyp_IdListyPlac LEFT JOIN pl_UmowaOPrace ON wyp_IdUmowy=up_Id WHERE "
                      L"up_IdPracownika=%ld AND lp_DataWyplaty>='20190801' AND YEAR(lp_DataWyplaty)=%ld",
                      b_.PersonId(), year));
  s += SumOf(Sql(L"SELECT ISNULL(SUM(ru_PrzychodObjetyZwolnieniemZPIT), 0) FROM pl_RachunekDoUmowyCP LEFT JOIN "
                 L"pl_UmowaCP ON ru_IdUmowy=ucp_Id WHERE ucp_IdPracownika=%ld AND ru_DataWystawienia>='20190801' AND "
                 L"YEAR(ru_DataWystawienia)=%ld AND ru_Id <> %ld",
                 b_.PersonId(), year, b_.OwnId()));
  if (s_.balancesYear) s += s_.balances[kZwolZPIT].total.int64;
  return s;
}

// Sums the person's other bills of the same calendar month, whatever their day, for the monthly
// sickness cap.
Money BillCalc::MonthBillSum() {
  const com::DateParts p = Parts(b_.IssueDate());
  const DATE start = Day(p.year, p.month, 1);
  // The first of a month plus 31 days falls in the next month whatever the length: 1 January gives
  // 1 February, and 1 February gives 3 or 4 March. The first day of that month is then the open
  // upper bound of the query.
  const com::DateParts n = Parts(start + 31);
  return SumOf(Sql(L"SELECT SUM(ru_Kwota) AS SUMA FROM pl_RachunekDoUmowyCP INNER JOIN pl_UmowaCP ON "
                   L"ru_IdUmowy=ucp_Id WHERE ucp_IdPracownika=%ld AND ru_Id<>%ld AND ru_DataWystawienia>=%ls AND "
                   L"ru_DataWystawienia<%ls",
                   b_.PersonId(), b_.OwnId(), SqlOkDateW(start), SqlOkDateW(Day(n.year, n.month, 1))));
}

// The relief the month's other bills have already taken. CalcTaxAdvance gives this bill only what
// is left, so the monthly amount is not granted again for a second bill.
Money BillCalc::MonthReliefOfOtherBills() {
  const com::DateParts p = Parts(b_.IssueDate());
  const DATE start = Day(p.year, p.month, 1);
  const com::DateParts n = Parts(start + 31);
  return SumOf(Sql(L"SELECT SUM(ru_KwotaZmniejszajaca) AS SUMA FROM pl_RachunekDoUmowyCP INNER JOIN pl_UmowaCP ON "
                   L"ru_IdUmowy=ucp_Id WHERE ucp_IdPracownika=%ld AND ru_Id<>%ld AND ru_DataWystawienia>=%ls AND "
                   L"ru_DataWystawienia<%ls",
                   b_.PersonId(), b_.OwnId(), SqlOkDateW(start), SqlOkDateW(Day(n.year, n.month, 1))));
}

// Settles the exempt income first, then the capped pension base, then the part of that base on
// exempt income, because the contributions below need all three.
void BillCalc::CalcBasesAndFlags() {
  const DATE d = b_.IssueDate();
  const Money k = Get(L"ru_Kwota");
  const bool flat = Flag(L"ru_Ryczalt");
  Money e = 0;
  if (s_.youngByAge && s_.contractExempt && !flat) {
    const Money rest = Max0(R(kYoungLimit) - YearExemptIncomeSum());
    // With a limit of 1000, 800 already used and a bill of 500, the rest is 200: 200 is exempt and
    // 300 stays taxed. A used-up limit gives 0.
    e = Max0(std::min(k, rest));
  }
  Put(L"ru_PrzychodObjetyZwolnieniemZPIT", e);

  Put(L"ru_PodstUbEmerRent", k);
  const Money y = YearZusBaseSum();
  bool cut = false;
  // The annual cap of the pension base holds in every year.
  if (d < Day(3018, 1, 1) && y + k > R(kZusCap)) {
    // With a cap of 1000, 900 used and a bill of 300, the base is cut to 100. Once the year's sum
    // has passed the cap the base is 0, never negative.
    Put(L"ru_PodstUbEmerRent", R(kZusCap) >= y ? R(kZusCap) - y : 0);
    cut = true;
  }
  b_.PutFieldBool(L"ru_PodstUbEmerRentPrzekroczona", cut ? TRUE : FALSE);
  const Money p = Get(L"ru_PodstUbEmerRent");
  // The taxed income fills the base first, and only what exceeds it falls on exempt income. For a
  // bill of 1000 with 400 exempt and a base cut to 700, x is 700 - 600 = 100.
  s_.x = Max0(p - (k - e));

  Put(L"ru_PodatekProcent", flat ? R(kFlatTax) : s_.taxPercent);
  Put(L"ru_KosztUzyskProcent", flat ? 0 : s_.costPercent);

  // Cleared first, so a recalculation drops a flag set earlier. It is set again only for a bill
  // strictly below the limit of a person without an active employment contract at that date.
  b_.PutFieldBool(L"ru_PonizejLimituPIT8B", FALSE);
  if (k < R(kPit8b) && !FindActiveEmploymentContract(b_.GetDataConnection().get(), b_.PersonId(), d))
    b_.PutFieldBool(L"ru_PonizejLimituPIT8B", TRUE);

  // The contributions.
  const Money x = s_.x;
  // The first-pillar part is the insured's half less the second-pillar part, so the two add up to
  // the half exactly, whatever the rounding. On a base of 1000 with rates 19.52 and 6 the half is
  // 97.60, split into 30 and 67.60.
  Money a = Scale(p, R(kPillar2), kTwoHundred), c = Scale(p, R(kPension), kTwoHundred) - a;
  Money xa = Scale(x, R(kPillar2), kTwoHundred), xc = Scale(x, R(kPension), kTwoHundred) - xa;
  // Without a separate second pillar its part goes back to the first, and the insured's total does
  // not change.
  if (s_.insuranceKind != 3) {
    c += a;
    a = 0;
    xc += xa;
    xa = 0;
  }
  Put(L"ru_ZUSEmer2Prac", s_.pension ? a : 0);
  Put(L"ru_ZUSEmer1Prac", s_.pension ? c : 0);
  Put(L"ru_ZUSEmer1Firma", s_.pension ? Scale(p, R(kPension), kTwoHundred) : 0);
  s_.xPillar2 = s_.pension ? xa : 0;
  s_.xPension1 = s_.pension ? xc : 0;

  Money rp = 0, rf = 0, xr = 0;
  // From July 2007, with the split on, the two sides have rates of their own, each a full percent.
  // Otherwise one common rate is halved between them, hence the divisor of 200.
  if (d >= Day(2007, 7, 1) && s_.splitDisability) {
    rp = Scale(p, R(kDisabilityEmployee), kHundred);
    rf = Scale(p, R(kDisabilityEmployer), kHundred);
    xr = Scale(x, R(kDisabilityEmployee), kHundred);
  } else {
    rp = rf = Scale(p, R(kDisability), kTwoHundred);
    xr = Scale(x, R(kDisability), kTwoHundred);
  }
  Put(L"ru_ZUSRentPrac", s_.disability ? rp : 0);
  Put(L"ru_ZUSRentFirma", s_.disability ? rf : 0);
  s_.xDisability = s_.disability ? xr : 0;

  const Money m = MonthBillSum();
  Money sick = k;
  // The sickness cap is monthly and shared with the other bills: with a cap of 1000, 700 billed
  // elsewhere and a bill of 500, the contribution is counted on 300.
  if (m + k > R(kSicknessCap)) sick = R(kSicknessCap) > m ? R(kSicknessCap) - m : 0;
  Put(L"ru_ZUSChorPrac", s_.sickness ? Scale(sick, R(kSickness), kHundred) : 0);
  // The accident contribution and the labour funds are counted on the full amount, without the
  // caps on the pension and sickness bases.
  Put(L"ru_ZUSWypFirma", s_.accident ? Scale(k, R(kAccident), kHundred) : 0);
  // Same rule as for x, applied to the sickness base: taxed income fills it first, so the exempt
  // part is only the excess.
  s_.xSickness = s_.sickness ? Scale(Max0(sick - (k - e)), R(kSickness), kHundred) : 0;
  Put(L"ru_FP", s_.fp ? Scale(k, R(kFp) + R(kSfwon), kHundred) : 0);
  Put(L"ru_FGSP", s_.fgsp ? Scale(k, R(kFgsp), kHundred) : 0);
}

void BillCalc::CalcZusContributions() {
  Put(L"ru_ZUSPrac",
      Get(L"ru_ZUSEmer1Prac") + Get(L"ru_ZUSEmer2Prac") + Get(L"ru_ZUSRentPrac") + Get(L"ru_ZUSChorPrac"));
  Put(L"ru_ZUSFirma", Get(L"ru_ZUSEmer1Firma") + Get(L"ru_ZUSRentFirma") + Get(L"ru_ZUSWypFirma") + Get(L"ru_FP") +
                          Get(L"ru_FGSP"));
  Put(L"ru_ZusPracZeZwolnionych", s_.xPension1 + s_.xPillar2 + s_.xDisability + s_.xSickness);
  const Money e = Get(L"ru_PrzychodObjetyZwolnieniemZPIT");
  // Gross here is taxed income less the contributions on taxed income. With 1000 billed, 400
  // exempt, contributions of 100 and 20 of them on exempt income, it is 600 - 80 = 520.
  Put(L"ru_KwotaBrutto", (Get(L"ru_Kwota") - e) - (Get(L"ru_ZUSPrac") - Get(L"ru_ZusPracZeZwolnionych")));
}

void BillCalc::CalcCosts() {
  Put(L"ru_KosztUzysk",
      Flag(L"ru_PonizejLimituPIT8B") ? 0 : Scale(Get(L"ru_KwotaBrutto"), Get(L"ru_KosztUzyskProcent"), kHundred));
}

void BillCalc::CalcTaxBase() {
  // A flat-rate bill is taxed on the full amount, with neither contributions nor costs taken off.
  const Money base = Flag(L"ru_Ryczalt") ? Get(L"ru_Kwota") : Get(L"ru_KwotaBrutto") - Get(L"ru_KosztUzysk");
  Put(L"ru_PodstawaOpodatkowania", Round(base, s_.incomeDecimals));
}

void BillCalc::CalcTax() {
  Put(L"ru_Podatek", Scale(Get(L"ru_PodstawaOpodatkowania"), Get(L"ru_PodatekProcent"), kHundred));
}

void BillCalc::CalcHealthInsurance() {
  if (!s_.health) {
    // Zeros are written so that amounts of an earlier calculation do not remain when the
    // contract's health switch is off.
    for (const wchar_t* c : {L"ru_PodstUbZdr", L"ru_PodstUbZdrZeZwolnionych", L"ru_UbezpZdrowotne"}) Put(c, 0);
    s_.xHealth = 0;
    return;
  }
  Put(L"ru_PodstUbZdr", Get(L"ru_Kwota") - Get(L"ru_ZUSPrac"));
  Put(L"ru_PodstUbZdrZeZwolnionych", Get(L"ru_PrzychodObjetyZwolnieniemZPIT") - Get(L"ru_ZusPracZeZwolnionych"));
  // The contribution on exempt income is charged at both rates together and kept apart. It is not
  // deducted from the tax and stays outside the cap at the advance.
  s_.xHealth = Scale(Get(L"ru_PodstUbZdrZeZwolnionych"), R(kHealth) + R(kHealth2), kHundred);
  const Money base = Get(L"ru_PodstUbZdr") - Get(L"ru_PodstUbZdrZeZwolnionych");
  Put(L"ru_UbezpZdrowotne", Flag(L"ru_Ryczalt") ? 0 : Scale(base, R(kHealth), kHundred));
}

void BillCalc::CalcTaxAdvance() {
  Money h = 0;
  bool limited = false;
  if (s_.health) {
    const Money base = Get(L"ru_PodstUbZdr") - Get(L"ru_PodstUbZdrZeZwolnionych");
    // h is the part not deducted from the tax: the whole contribution less the deducted part, so
    // that the two add up to the whole after rounding. On a flat-rate bill the whole stays in h.
    h = Scale(base, R(kHealth) + R(kHealth2), kHundred);
    if (!Flag(L"ru_Ryczalt")) h -= Scale(base, R(kHealth), kHundred);
  }
  const Money tax = Get(L"ru_Podatek"), deducted = Get(L"ru_UbezpZdrowotne");
  // The deducted part has priority within the tax. With 70 deducted and h of 20, a tax of 80
  // leaves h at 10, and a tax of 60 cuts the deducted part to 60 and h to 0.
  if (HealthDeducted() && tax < deducted + h) {
    if (tax > deducted) {
      h = tax - deducted;
      limited = true;
    } else {
      Put(L"ru_UbezpZdrowotne", tax);
      h = 0;
    }
  }
  // The column is read again because the cap above may have lowered it. With the cap in force the
  // advance therefore cannot fall below 0 through the deduction.
  Money advance = Flag(L"ru_PonizejLimituPIT8B") ? tax : tax - Get(L"ru_UbezpZdrowotne");
  // PIT act art. 41 sec. 1 as amended (from 2023): the statement's part
  // lowers the month's advances of bills taxed by the scale, never below 0.
  Money relief = 0;
  if (s_.statementRelief > 0 && !Flag(L"ru_Ryczalt") && !Flag(L"ru_PonizejLimituPIT8B"))
    relief = std::min(Max0(s_.statementRelief - MonthReliefOfOtherBills()), Max0(advance));
  Put(L"ru_KwotaZmniejszajaca", relief);
  advance -= relief;
  const Money rounded = Round(advance, s_.taxDecimals);
  Put(L"ru_ZaliczkaNaPodatek", rounded);
  // A limited h equals the unrounded advance, so it takes over the rounding difference. With tax
  // 80.40, 70 deducted and no relief, the advance of 10.40 becomes 10 and h goes from 10.40 to 10.
  if (limited) h -= advance - rounded;
  Put(L"ru_UbezpZdrowotne2", h + s_.xHealth);
}

void BillCalc::CalcNet() {
  // Rounded again because a run that starts at stage 6 takes the advance as it stands in the
  // column.
  Put(L"ru_ZaliczkaNaPodatek", Round(Get(L"ru_ZaliczkaNaPodatek"), s_.taxDecimals));
  Put(L"ru_KwotaNetto", (Get(L"ru_KwotaBrutto") - Get(L"ru_ZaliczkaNaPodatek") - Get(L"ru_UbezpZdrowotne")) +
                            (Get(L"ru_PrzychodObjetyZwolnieniemZPIT") - Get(L"ru_ZusPracZeZwolnionych")));
}

void BillCalc::CalcAmountPaidAndTransfer() {
  // The relief may have lowered the advance after h was set, and a start at stage 6 may find
  // another advance, so the cap is applied once more. The part on exempt income is taken out for
  // the comparison and added back.
  if (HealthDeducted() && Get(L"ru_UbezpZdrowotne2") - s_.xHealth > Get(L"ru_ZaliczkaNaPodatek"))
    Put(L"ru_UbezpZdrowotne2", Get(L"ru_ZaliczkaNaPodatek") + s_.xHealth);
  Put(L"ru_PracownikOtrzymuje", Get(L"ru_KwotaNetto") - Get(L"ru_UbezpZdrowotne2"));
  Variant way;
  com::throw_if_failed(qva::GetFieldValue(b_.Contract(), 0, L"ucp_PrzelewNaKonto", &way));
  LONG mode = -1;
  // An unreadable mode, or one other than 0, 1 and 2, leaves the transfer amount as it is.
  if (!Integer(way, &mode)) return;
  if (mode == 0) {
    Put(L"ru_Przelew", 0);
  } else if (mode == 1) {
    Put(L"ru_Przelew", Get(L"ru_PracownikOtrzymuje"));
  } else if (mode == 2) {
    Variant amount;
    com::throw_if_failed(qva::GetFieldValue(b_.Contract(), 0, L"ucp_PrzelewKwota", &amount));
    // A fixed amount that is not currency, such as Null, counts as 0. It may exceed the amount
    // paid; stage 7 cuts it.
    Put(L"ru_Przelew", amount.vt == VT_CY ? static_cast<const VARIANT&>(amount).cyVal.int64 : 0);
  }
}

void BillCalc::CalcEmployerCost() {
  // Limiting the transfer in the last stage covers the contract's fixed amount and also a transfer
  // found in the column when the run starts here.
  if (Get(L"ru_Przelew") > Get(L"ru_PracownikOtrzymuje")) Put(L"ru_Przelew", Get(L"ru_PracownikOtrzymuje"));
  Put(L"ru_ObciazeniePracodawcy", Get(L"ru_Kwota") + Get(L"ru_ZUSFirma"));
}

void BillCalc::SumZus() { Put(L"ru_ZUSRazem", Get(L"ru_ZUSPrac") + Get(L"ru_ZUSFirma")); }

struct Step {
  ULONG stage;
  const wchar_t* name;
  void (BillCalc::*run)();
};
// Calculate runs the table from top to bottom, so the order within a stage matters too: the costs
// must come before the tax base that subtracts them. The name goes into the message when the step
// fails.
const Step kSteps[] = {
    {1, L"podstawy, znaczniki i składki ZUS", &BillCalc::CalcBasesAndFlags},
    {2, L"sumy składek ZUS", &BillCalc::CalcZusContributions},
    {3, L"koszty uzyskania", &BillCalc::CalcCosts},
    {3, L"podstawa opodatkowania", &BillCalc::CalcTaxBase},
    {4, L"podatek", &BillCalc::CalcTax},
    {4, L"składka zdrowotna", &BillCalc::CalcHealthInsurance},
    {5, L"zaliczka na podatek", &BillCalc::CalcTaxAdvance},
    {6, L"netto", &BillCalc::CalcNet},
    {6, L"kwota do wypłaty i przelew", &BillCalc::CalcAmountPaidAndTransfer},
    {7, L"obciążenie pracodawcy", &BillCalc::CalcEmployerCost},
    {7, L"suma składek ZUS", &BillCalc::SumZus},
};

// Always returns a failure: a success code passed in becomes E_FAIL. The message names the step in
// brackets and adds the detail after a colon if there is one.
HRESULT StepFailure(const wchar_t* step, HRESULT hr, const std::wstring& detail) {
  std::wstring text = L"Obliczenie rachunku nie powiodło się (" + std::wstring(step) + L")";
  if (!detail.empty()) text += L": " + detail;
  return com::set_error_info(FAILED(hr) ? hr : E_FAIL, text + L".", IID_IPtxItem);
}

bool Switch(IPtxItem* contract, const wchar_t* column) {
  Variant v;
  com::throw_if_failed(qva::GetFieldValue(contract, 0, column, &v));
  return True(v);
}

void LoadContext(CCoRachunekDoUmowyCP& b, BillCalcState& s) {
  ComPtr<db::Connection> c = b.GetDataConnection();
  if (!c) com::throw_error(E_POINTER, L"brak połączenia z bazą");
  IPtxItem* contract = b.Contract();
  if (!contract) com::throw_error(E_POINTER, L"rachunek nie ma umowy");
  IUnknown* provider = b.GetProviderUnknown().get();
  s.pension = Switch(contract, L"ucp_SkladkaUbezpEm");
  s.disability = Switch(contract, L"ucp_SkladkaUbezpRe");
  s.sickness = Switch(contract, L"ucp_SkladkaUbezpChor");
  s.health = Switch(contract, L"ucp_SkladkaUbezpZdr");
  s.accident = Switch(contract, L"ucp_SkladkaUbezpWyp");
  s.fp = Switch(contract, L"ucp_SkladkaFP");
  s.fgsp = Switch(contract, L"ucp_SkladkaFGSP");
  s.contractExempt = Switch(contract, L"ucp_ZwolnienieZPodatku");

  const DATE d = b.IssueDate();
  // Every rate below is looked up by this date, so a bill without one is refused before the first
  // lookup.
  if (d == 0) com::throw_error(E_INVALIDARG, L"rachunek nie ma daty wystawienia");
  ComPtr<IStatutoryRates> rates = RequireRatesService();
  com::throw_if_failed(rates->PutConnection(c.get()));
  for (size_t i = 0; i < kRateCount; ++i)
    s.rate[i] = ReadCurrencyRate(rates.get(), i < kCommonRateCount ? kCommonRateNames[i] : kOwnRateNames[i - kCommonRateCount], d);
  s.incomeDecimals = ReadLongRate(rates.get(), L"Zaokrąglenie dochodu", d);
  s.taxDecimals = ReadLongRate(rates.get(), L"Zaokrąglenie podatku", d);
  s.splitDisability = ::QueryOperationAllowed(provider, 37) >= 0;
  s.statementRelief = 0;
  if (ReadYesNoRate(rates.get(), rates::law::kReliefInParts, d)) {
    Variant part;
    com::throw_if_failed(qva::GetFieldValue(contract, 0, L"ucp_KwotaZmniejszajacaCzesc", &part));
    LONG n = 0;
    // A missing part number, or one for which ReliefPartRate names no rate, leaves the relief at 0
    // and is no error.
    if (const wchar_t* name = Integer(part, &n) ? rates::law::ReliefPartRate(n) : nullptr)
      s.statementRelief = ReadCurrencyRate(rates.get(), name, d);
  }

  ComPtr<db::Recordset> params = db::Recordset::Create();
  com::throw_if_failed(OpenRS(c.get(), params.get(), L"SELECT pucp_RachKUP, pucp_RachPodatek FROM pl_parametrumowycp"));
  if (params->EndOfFile()) com::throw_error(E_FAIL, L"brak parametrów umów cywilnoprawnych");
  s.costPercent = MoneyOf(params->Fields()->Item(LONG{0})->Value());
  Variant scale;
  // The percent from the contract parameters is the fallback when the scale rate is not found at
  // that date or is not a currency value. The cost percent comes from the parameters in either
  // case.
  s.taxPercent = ReadRateExact(rates.get(), kScaleRate, 0, d, &scale) && scale.vt == VT_CY
                     ? static_cast<const VARIANT&>(scale).cyVal.int64
                     : MoneyOf(params->Fields()->Item(LONG{1})->Value());

  ComPtr<db::Recordset> person = db::Recordset::Create();
  com::throw_if_failed(OpenRS(
      c.get(), person.get(),
      Sql(L"SELECT pr_RodzajUbezp, pr_DataUrodzenia, pr_Plec FROM pr_Pracownik WHERE pr_Id=%ld", b.PersonId())));
  if (person->EndOfFile()) com::throw_error(E_FAIL, L"osoba " + std::to_wstring(b.PersonId()) + L" nie istnieje");
  if (!Integer(person->Fields()->Item(L"pr_RodzajUbezp")->Value(), &s.insuranceKind)) s.insuranceKind = 0;

  // Both funds stop together, and the person's age is checked only when the contract has at least
  // one of them on.
  if ((s.fp || s.fgsp) && !PaysLabourFunds(c.get(), person->Fields()->Item(L"pr_DataUrodzenia")->Value(),
                                           person->Fields()->Item(L"pr_Plec")->Value(), d))
    s.fp = s.fgsp = false;
  // Opening balances count in the year of the implementation's first payout.
  s.balancesYear = Parts(d).year == FirstPayoutYear(provider);
  s.balances = {};
  if (s.balancesYear) com::throw_if_failed(ReadOpeningBalances(c.get(), b.PersonId(), &s.balances));
  s.youngByAge = YoungExemptByAge(provider, b.PersonId(), d);
}

}  // namespace
}  // namespace civil_bill_calc

// The new state is built aside and replaces state_ only when complete, so a failed load never
// leaves a half-filled one behind.
HRESULT CCoRachunekDoUmowyCP::LoadRates() {
  auto state = std::make_shared<BillCalcState>();
  try {
    civil_bill_calc::LoadContext(*this, *state);
  } catch (const com::com_error& e) {
    return civil_bill_calc::StepFailure(L"stawki i dane umowy", e.hr(), e.description());
  }
  state_ = std::move(state);
  return S_OK;
}

// Recalculates from the given stage to the end: 3 skips stages 1 and 2 and uses the columns they
// filled before. A negative stage becomes a large unsigned number and, like anything above 7, does
// nothing and returns S_OK.
HRESULT CCoRachunekDoUmowyCP::Calculate(LONG firstStage) {
  const ULONG stage = static_cast<ULONG>(firstStage);
  if (stage > 7) return S_OK;
  HRESULT hr = S_OK;
  if (stage == 0) hr = LoadRates();
  else if (!state_) hr = civil_bill_calc::StepFailure(L"stawki", E_UNEXPECTED, L"stawki nie zostały wczytane");
  if (SUCCEEDED(hr)) {
    civil_bill_calc::BillCalc calc(*this, *state_);
    for (const civil_bill_calc::Step& step : civil_bill_calc::kSteps) {
      if (step.stage < stage) continue;
      try {
        (calc.*step.run)();
      } catch (const com::com_error& e) {
        // The first failing step ends the run. Columns written by the steps before it keep their
        // new values.
        hr = civil_bill_calc::StepFailure(step.name, e.hr(), e.description());
        break;
      }
    }
  }
  lastCalc_ = hr;
  lastCalcText_.clear();
  if (FAILED(hr)) {
    // The text is taken out to be kept with the bill and then set again, so that the caller can
    // still read it as the error of this call.
    lastCalcText_ = com::take_error_description();
    com::set_error_info(hr, lastCalcText_, IID_IPtxItem);
  }
  return hr;
}

}  // namespace vedor::payroll
