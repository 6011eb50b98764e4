/*
 * Calculates an employment payout in numbered stages, each reading and writing the amount columns
 * of the payout row. LoadRates must come first: it gathers rates, balances and personal facts into
 * a state kept with the payout. Calculate then runs the steps from a given stage to the end, so
 * later stages build on columns and state that earlier ones left, possibly in an earlier call.
 * BuildRowsFromContract separately refills the component rows that the first stage sums. Errors
 * inside a step are thrown and become one error text naming the step.
 */
#include "place/payroll/calculation.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "base/automation/common.h"
#include "base/object/rights.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/payroll.h"
#include "host/rates/law.h"
#include "place/payroll/balances.h"
#include "place/payroll/calc_context.h"
#include "place/payroll/calc_helpers.h"
#include "place/payroll/implementation.h"
#include "place/rates_binding.h"
#include "place/vedor_ids.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/money.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;
using namespace calc;

namespace {

// Continues the numbering of the common rates, so one array holds both. The order must match
// kOwnRateNames: kThreshold1 is 12 + 3 = 15, and its name is entry 3 there. A new rate needs its
// place in both lists; a missing name would leave a null pointer at the end.
enum Rate : size_t {
  kCosts = kCommonRateCount,
  kCostsRaised,
  kSfwon,
  kThreshold1,
  kThreshold2,
  kRate1,
  kRate2,
  kRate3,
  kThreshold1_2017,
  kRate1_2017,
  kRate2_2017,
  kYoungLimit,
  kRateCount
};

// In the order they are asked, after the common ones.
const wchar_t* const kOwnRateNames[kRateCount - kCommonRateCount] = {
    L"Miesięczne koszty uzyskania przychodu",
    L"Miesięczne koszty uzyskania przychodu - podwyższone",
    L"Składka na SFWON",
    L"Próg podatku dochodowego - 1",
    L"Próg podatku dochodowego - 2",
    L"Stopa podatku dochodowego - 1",
    L"Stopa podatku dochodowego - 2",
    L"Stopa podatku dochodowego - 3",
    L"Próg podatku dochodowego - 1(2017)",
    L"Stopa podatku dochodowego - 1(2017)",
    L"Stopa podatku dochodowego - 2(2017)",
    L"Limit zwolnienia z PIT dla osób do 26 lat",
};
// One of the two relief rates is read, by the tax scale in force. The texts are lookup keys, so
// their spelling must stay as it is.
constexpr wchar_t kRelief2017[] = L"Kwota zmniejszająca podatek - miesieczna(2017)";
constexpr wchar_t kRelief[] = L"Ulga miesięczna";
// The year's income from which the reducing amount no longer falls; above
// it (and above the first threshold) the monthly relief stops.
constexpr wchar_t kReliefEnd[] = L"Kwota wolna od podatku - 3(2017)";

// The flags of a pay-component template that decide where its amount goes. A field of 0 means that
// the component has no column of its own and is routed by the flags.
struct Template {
  bool taxable = false, added = false, emre = false, chwy = false, zdr = false, employer = false, young = false;
  LONG field = 0;
};

// Gross columns of the taxable fields 1 to 18, net columns of the fields
// 19 to 23 that are not taxable.
const wchar_t* GrossColumn(LONG field) {
  // The field number is the index, hence the null at 0. Fields 1, 2 and 3 share the base pay
  // column.
  static const wchar_t* const columns[] = {
      nullptr, L"wyp_BrPodstawa", L"wyp_BrPodstawa", L"wyp_BrPodstawa", L"wyp_BrAkord", L"wyp_BrProwizja",
      L"wyp_BrPremiaUznaniowa", L"wyp_BrNagrodaRegul", L"wyp_BrWynagrChorob", L"wyp_BrWynagrUrlop",
      L"wyp_BrEkwiwalentZaUrlop", L"wyp_BrDodatekFunkc", L"wyp_BrDodatekZaWysluge", L"wyp_BrDodatekZaWarUciazliw",
      L"wyp_BrZasilekOpiekunczy", L"wyp_BrZasilekWyrownawczy", L"wyp_BrSwiadczRehabilit", L"wyp_BrZasilekChorobowy",
      L"wyp_BrZasilekMacierzynski"};
  // A number outside the range gives null, and the caller then adds the amount to no column of its
  // own.
  return field >= 1 && field <= 18 ? columns[field] : nullptr;
}
const wchar_t* NetColumn(LONG field) {
  static const wchar_t* const columns[] = {L"wyp_NeZasilekRodzinny", L"wyp_NeZasilekPielegnacyjny",
                                           L"wyp_NeZasilekPorodowy", L"wyp_NeZasilekPogrzebowy",
                                           L"wyp_NeZasilekWychowawczy"};
  return field >= 19 && field <= 23 ? columns[field - 19] : nullptr;
}

// The pay that enters the pension, sickness and health bases in full. Sick pay and benefits are
// left out because SumGrossColumns adds them separately, each to different sums.
const wchar_t* const kRegular[] = {
    L"wyp_BrPodstawa",       L"wyp_BrGodzNadliczbowe",   L"wyp_BrGodzNocne",     L"wyp_BrAkord",
    L"wyp_BrProwizja",       L"wyp_BrPremiaProcOdPodst", L"wyp_BrPremiaUznaniowa", L"wyp_BrNagrodaRegul",
    L"wyp_BrWynagrUrlop",    L"wyp_BrEkwiwalentZaUrlop", L"wyp_BrDodatekFunkc",  L"wyp_BrDodatekZaWysluge",
    L"wyp_BrDodatekZaWarUciazliw"};

}  // namespace

// Belongs to the payout and outlives a single calculation. LoadRates fills it, and the stage-2
// steps leave their exempt and uncapped amounts in it; a run that starts at a later stage still
// reads those.
struct PayoutCalcState {
  std::array<Money, kRateCount> rate{};
  Money relief = 0, reliefEnd = 0;
  LONG incomeDecimals = 0, taxDecimals = 0, scaleSteps = 0;
  bool listYear = false, payYear = false;
  OpeningBalances balances;
  Money exemptSoFar = 0;
  bool young = false, fp = false, fgsp = false;
  bool splitDisability = false, scale2017 = false;
  // Kept from the last stage-2 run.
  Money uncappedPension = 0, emre = 0, chwy = 0, zdr = 0, exEmRe = 0, exChWy = 0, exZdr = 0;
  // Exempt components paid by the employer: [0] all of them, then those in the base of [1] pension
  // and disability, [2] sickness and accident, [3] health.
  std::array<Money, 4> youngSums{};
  // The law of 2022 and 2023 at the payment date.
  bool middleClassRule = false, advanceLimitRule = false, reliefInParts = false;
  rates::law::MiddleClass middleClass;
  rates::law::Rules2021 rules2021;
  Money advanceLimitIncome = 0, reliefPart24 = 0, reliefPart36 = 0;
  LawOfTheDate last;
};

namespace {

// One calculation of a payout: its stages over the payout row.
class Calc : ColumnCalc<CCoWyplata> {
 public:
  Calc(CCoWyplata& w, PayoutCalcState& s) : ColumnCalc(w), w_(w), s_(s) {}

  void ApplyComponentTemplates();
  void ApplyTemplateBases();
  void SumGrossColumns();
  void CalcZusContributions();
  void SumContributionsAndCosts();
  void CalcTaxBase();
  void CalcTax();
  void CalcHealthInsurance();
  void CalcTaxAdvance();
  void CalcNet();
  void CalcNetAdditionsAndTransfer();
  void CalcAmountPaid();
  void CalcEmployerCost();

 private:
  void Add(const wchar_t* column, Money value) { Put(column, Get(column) + value); }
  void Clamp(const wchar_t* column) {
    if (Get(column) < 0) Put(column, 0);
  }
  Money R(size_t r) const { return s_.rate[r]; }
  // Throws when the payout holds no contract, so a step that needs a contract setting stops there
  // and does not go on with a default.
  Variant Contract(const wchar_t* column) {
    Variant v;
    if (!w_.Contract()) com::throw_error(E_POINTER, L"the payout holds no contract");
    com::throw_if_failed(qva::GetFieldValue(w_.Contract(), 0, column, &v));
    return v;
  }
  Money R13() {
    Money sum = 0;
    for (const wchar_t* c : kRegular) sum += Get(c);
    return sum;
  }
  // A payout without a whole-number id gives 0.
  LONG Id() {
    Variant id;
    w_.GetId(&id);
    return id.vt == VT_I4 ? static_cast<const VARIANT&>(id).lVal : 0;
  }
  // The year is that of the payment date, not of the list's month, and so are the year sums that
  // start from it.
  std::wstring YearStart() { return SqlOkDateW(Day(Parts(w_.PayDate()).year, 1, 1)); }
  Money YearZusBaseSum();
  Money YearTaxSums();
  Money TaxOfIncome(Money yearBefore, Money income);
  Money DeclaredTax();
  // Gross without the part exempt from tax; the limits of the 2022 rules are compared with this.
  Money Revenue() { return Get(L"wyp_BruttoDuze") - Get(L"wyp_PrzychodObjetyZwolnieniemZPIT"); }
  Money MiddleClassRelief();
  Money LimitedTo2021Rules(Money advance);
  const Template& TemplateOf(LONG id);

  CCoWyplata& w_;
  PayoutCalcState& s_;
  // A map, because TemplateOf hands out references and inserting another entry doesn't move the
  // existing ones. It lives as long as one Calculate call, so a changed template is seen by the
  // next.
  std::map<LONG, Template> templates_;  // read once per calculation
  std::optional<Money> yearTaxSums_;
};

const Template& Calc::TemplateOf(LONG id) {
  auto it = templates_.find(id);
  if (it != templates_.end()) return it->second;
  ComPtr<IPtxItem> item;
  HRESULT hr = CoCreateInstance(CLSID_HostPayTemplate, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void());
  if (hr == E_NOINTERFACE) hr = E_POINTER;
  com::throw_if_failed(hr);
  com::throw_if_failed(item->Load(w_.GetProviderUnknown().get(), Variant(int32_t{id})));
  ComPtr<db::Recordset> rs = qva::ObjectRecordset(item.get(), 0);
  // A missing template stops the calculation, since without its flags the amount could not be
  // routed.
  if (rs->EndOfFile()) com::throw_error(E_FAIL, L"pay-component template " + std::to_wstring(id) + L" has no row");
  auto f = rs->Fields();
  Template t;
  t.taxable = True(f->Item(L"wsp_PodstOpodatkowania")->Value());
  t.added = True(f->Item(L"wsp_Naliczany")->Value());
  t.emre = True(f->Item(L"wsp_PodstSklUbEmerRent")->Value());
  t.chwy = True(f->Item(L"wsp_PodstSklUbChorWyp")->Value());
  t.zdr = True(f->Item(L"wsp_PodstSklUbZdr")->Value());
  t.employer = True(f->Item(L"wsp_PlatnyPracodawca")->Value());
  t.young = True(f->Item(L"wsp_ZwolnienieZPodatku")->Value());
  // A field that is not a whole number is treated as 0, so the component is routed by its flags.
  if (!Integer(f->Item(L"wsp_PoleWyplaty")->Value(), &t.field)) t.field = 0;
  return templates_.emplace(id, t).first->second;
}

// Every row's value times multiplier, by its template's routing.
void Calc::ApplyComponentTemplates() {
  ComPtr<db::Recordset> rows = w_.GetRecordset(1);
  // Must come before the loop, which only adds to the columns: a second run would otherwise count
  // everything twice. It also comes before the test for rows, so a payout whose components were
  // removed doesn't keep their amounts.
  com::throw_if_failed(w_.ResetAmounts());
  if (rows->RecordCount() == 0) return;
  for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
    auto f = rows->Fields();
    const Variant idValue = f->Item(L"wyps_IdWzorca")->Value();
    LONG id = 0;
    if (!idValue.is_empty_or_null()) id = idValue.to_long();
    const Template& t = TemplateOf(id);
    CY amount{};
    // Rounded to the grosz for each row before summing: 25.50 × 1.5 gives 38.25.
    com::throw_if_failed(BroMulRound64C(Cy(MoneyOf(f->Item(L"wyps_Wartosc")->Value())),
                                        Cy(MoneyOf(f->Item(L"wyps_Parametr")->Value())), &amount, 2));
    Money a = amount.int64;
    // From here a deduction is negative, and plain adding lowers the columns.
    if (!t.added) a = -a;
    if (t.taxable) {
      Add(L"wyp_BruttoDuze", a);
      // The base flags matter only here. A component with its own column enters the bases through
      // that column, as SumGrossColumns sums them.
      if (t.field == 0) {
        Add(t.employer ? L"wyp_BrInnePrac" : L"wyp_BrInneZus", a);
        if (t.emre) Add(L"wyp_BrInneEmRe", a);
        if (t.chwy) Add(L"wyp_BrInneChWy", a);
        if (t.zdr) Add(L"wyp_BrInneZdr", a);
      } else if (const wchar_t* column = GrossColumn(t.field)) {
        Add(column, a);
      }
    } else if (t.field == 0) {
      // Untaxed components without a column: those not paid by the employer go with the benefits,
      // the employer's go to additions or deductions. Deductions are kept positive, so the sign is
      // turned back: a deduction of 100 is -100 here and adds 100 to the column, which is
      // subtracted later.
      if (!t.employer) Add(L"wyp_NeInneZus", a);
      else if (t.added) Add(L"wyp_NeDoplaty", a);
      else Add(L"wyp_NePotracenia", -a);
    } else if (const wchar_t* column = NetColumn(t.field)) {
      Add(column, a);
    }
  }
  rows->MoveFirst();
}

// Collects the exempt components that lie in wyp_BrInnePrac, where they can't be told from taxed
// ones by the column alone. The sums are cleared first, also for a payout without rows, so a
// repeated run doesn't add to the old ones.
void Calc::ApplyTemplateBases() {
  s_.youngSums = {};
  ComPtr<db::Recordset> rows = w_.GetRecordset(1);
  if (rows->RecordCount() == 0) return;
  for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
    auto f = rows->Fields();
    const Variant idValue = f->Item(L"wyps_IdWzorca")->Value();
    const Template& t = TemplateOf(idValue.is_empty_or_null() ? 0 : idValue.to_long());
    if (!(t.added && t.taxable && t.young && t.employer && t.field == 0)) continue;
    CY amount{};
    com::throw_if_failed(BroMulRound64C(Cy(MoneyOf(f->Item(L"wyps_Wartosc")->Value())),
                                        Cy(MoneyOf(f->Item(L"wyps_Parametr")->Value())), &amount, 2));
    s_.youngSums[0] += amount.int64;
    if (t.emre) s_.youngSums[1] += amount.int64;
    if (t.chwy) s_.youngSums[2] += amount.int64;
    if (t.zdr) s_.youngSums[3] += amount.int64;
  }
  rows->MoveFirst();
}

// The pension base already used this year, against which the annual cap is measured: other payouts
// by payment date, bills by issue date, both from 1 January through this payout's payment date.
// The payout itself is excluded by its id.
Money Calc::YearZusBaseSum() {
  const std::wstring from = YearStart(), to = SqlOkDateW(w_.PayDate());
  Money y = SumOf(Sql(L"SELECT SUM(wyp_PodstUbEmerRent) AS SUMA FROM pl_Wyplata INNER JOIN pl_UmowaOPrace ON "
                      L"wyp_IdUmowy=up_Id INNER JOIN pl_ListaPlac ON wyp_IdListyPlac=lp_Id WHERE up_IdPracownika=%ld "
                      L"AND wyp_Id<>%ld AND lp_DataWyplaty>=%ls AND lp_DataWyplaty<=%ls",
                      w_.EmployeeId(), Id(), from, to));
  // A bill's base counts only if a pension or disability contribution was charged on it.
  y += SumOf(Sql(L"SELECT SUM(CASE WHEN (ru_ZUSEmer1Prac>0) OR (ru_ZUSEmer2Prac>0) OR (ru_ZUSEmer1Firma>0) OR "
                 L"(ru_ZUSRentPrac>0) OR (ru_ZUSRentFirma>0) THEN ru_PodstUbEmerRent ELSE 0 END) AS SUMA FROM "
                 L"pl_RachunekDoUmowyCP INNER JOIN pl_UmowaCP ON ru_IdUmowy=ucp_Id WHERE ucp_IdPracownika=%ld AND "
                 L"ru_DataWystawienia>=%ls AND ru_DataWystawienia<=%ls",
                 w_.EmployeeId(), from, to));
  // In the first payout year the amounts from before the implementation are found only in the
  // opening balances.
  if (s_.listYear) y += s_.balances[kPodstEmRe].total.int64;
  return y;
}

Money Calc::YearTaxSums() {
  // Asked by three stages: read once per calculation.
  if (yearTaxSums_) return *yearTaxSums_;
  // The taxable income of the employee's other payouts this year up to the payment date. Unlike
  // the pension base sum, it takes no bills.
  Money sum = SumOf(Sql(L"SELECT SUM(wyp_PodstawaOpodatkowania) AS SUMA FROM pl_Wyplata INNER JOIN pl_UmowaOPrace ON "
                        L"wyp_IdUmowy=up_Id INNER JOIN pl_ListaPlac ON wyp_IdListyPlac=lp_Id WHERE "
                        L"up_IdPracownika=%ld AND wyp_Id<>%ld AND lp_DataWyplaty>=%ls AND lp_DataWyplaty<=%ls",
                        w_.EmployeeId(), Id(), YearStart(), SqlOkDateW(w_.PayDate())));
  if (s_.payYear)
    sum += s_.balances[kPrzychod].w.int64 - s_.balances[kKUP].w.int64 - s_.balances[kSklSpol].w.int64;
  yearTaxSums_ = sum;
  return sum;
}

// Each step of the scale taxes the part of the income that falls into it.
Money Calc::TaxOfIncome(Money yearBefore, Money income) {
  struct Step {
    Money upTo, rate;
  };
  // Marks the last step, which has no upper end. The part is then simply all that is left, with no
  // subtraction from this huge value.
  constexpr Money kOpen = INT64_MAX;
  std::vector<Step> steps;
  if (s_.scale2017)
    steps = {{R(kThreshold1_2017), R(kRate1_2017)}, {kOpen, R(kRate2_2017)}};
  else if (s_.scaleSteps == 2)
    steps = {{R(kThreshold1), R(kRate1)}, {kOpen, R(kRate2)}};
  else
    steps = {{R(kThreshold1), R(kRate1)}, {R(kThreshold2), R(kRate2)}, {kOpen, R(kRate3)}};
  Money tax = 0, from = yearBefore, left = income;
  for (const Step& st : steps) {
    if (left <= 0) break;
    // This step was already filled by the year's earlier income.
    if (from >= st.upTo) continue;
    const Money part = st.upTo == kOpen ? left : std::min(left, st.upTo - from);
    tax += Scale(part, st.rate, kHundred);
    from += part;
    left -= part;
  }
  return tax;
}

void Calc::SumGrossColumns() {
  const Money r13 = R13();
  const Money sick = Get(L"wyp_BrWynagrChorob");
  const Money benefits = Get(L"wyp_BrZasilekOpiekunczy") + Get(L"wyp_BrZasilekWyrownawczy") +
                         Get(L"wyp_BrSwiadczRehabilit") + Get(L"wyp_BrZasilekChorobowy") +
                         Get(L"wyp_BrZasilekMacierzynski") + Get(L"wyp_BrInneZus");
  // Built anew from the columns, replacing the sum made by the first stage. A run may start at
  // stage 2, and then the columns as they now stand decide.
  Put(L"wyp_BruttoDuze", r13 + sick + Get(L"wyp_BrInnePrac") + benefits);
  Clamp(L"wyp_BruttoDuze");
  Put(L"wyp_PodstUbEmerRent", r13 + Get(L"wyp_BrInneEmRe"));
  Clamp(L"wyp_PodstUbEmerRent");
  Put(L"wyp_PodstUbChorWyp", r13 + Get(L"wyp_BrInneChWy"));
  Clamp(L"wyp_PodstUbChorWyp");
  // Sick pay counts for health but not for the pension and sickness bases above. This is a first
  // value; SumContributionsAndCosts sets the column again with the employee's contributions taken
  // off.
  Put(L"wyp_PodstUbZdr", r13 + sick + Get(L"wyp_BrInneZdr"));
  Put(L"wyp_BrZasilkiZUS", benefits);

  Money n = r13 + sick + s_.youngSums[0];
  if (s_.young) {
    // Only what is left of the yearly limit is exempt. With a limit of 80000, 79000 used and 6000
    // now, 1000 is exempt; once the limit is used up the difference is zero or less, and Max0
    // makes it 0.
    if (s_.exemptSoFar + n > R(kYoungLimit)) n = R(kYoungLimit) - s_.exemptSoFar;
  } else {
    n = 0;
  }
  n = Max0(n);
  Put(L"wyp_PrzychodObjetyZwolnieniemZPIT", n);
  // The exempt part of each base can't exceed the exempt income itself, so near the limit all
  // three are cut to n.
  s_.emre = std::min(r13 + s_.youngSums[1], n);
  s_.chwy = std::min(r13 + s_.youngSums[2], n);
  s_.zdr = std::min(r13 + sick + s_.youngSums[3], n);

  // Must be taken before the cap cuts the column, because the labour funds are charged on the
  // uncapped base.
  s_.uncappedPension = Get(L"wyp_PodstUbEmerRent");
  const Money y = YearZusBaseSum();
  const Money cap = R(kZusCap);
  bool cut = false;
  // The annual cap of the pension base holds in every year.
  if (w_.ListDate() < Day(3018, 1, 1) && y + Get(L"wyp_PodstUbEmerRent") > cap) {
    // Only the room left under the cap remains. With a cap of 200000, 195000 used and a base of
    // 8000, the base becomes 5000; if the cap was passed earlier, it becomes 0.
    Put(L"wyp_PodstUbEmerRent", cap >= y ? cap - y : 0);
    cut = true;
  }
  w_.PutFieldBool(L"wyp_PodstUbEmerRentPrzekroczona", cut ? TRUE : FALSE);
}

void Calc::CalcZusContributions() {
  const Money p = Get(L"wyp_PodstUbEmerRent"), c = Get(L"wyp_PodstUbChorWyp");
  // The second pillar's rate is its part of the whole pension rate: the
  // insured's half of it.
  Money e2 = Scale(p, R(kPillar2), kTwoHundred);
  // Dividing by 200 takes a percentage and halves it: 5000 at 19.52 gives 488.00. The first pillar
  // is the remainder after the second, so the two always add up to the rounded whole.
  Money e1 = Scale(p, R(kPension), kTwoHundred) - e2;
  Money exEmRe = Scale(s_.emre, R(kPension), kTwoHundred);
  // Only insurance kind 3 keeps a separate second pillar; for other kinds its share goes back to
  // the first.
  if (w_.InsuranceKind() != 3) {
    e1 += e2;
    e2 = 0;
  }
  Put(L"wyp_ZusEmer2Prac", e2);
  Put(L"wyp_ZusEmer1Prac", e1);
  Put(L"wyp_ZusEmer1Firma", Scale(p, R(kPension), kTwoHundred));
  // With the split, employee and employer each have their own disability rate. Otherwise one rate
  // is halved between them. The exempt contribution follows the same choice.
  if (w_.PayDate() >= Day(2007, 7, 1) && s_.splitDisability) {
    Put(L"wyp_ZusRentPrac", Scale(p, R(kDisabilityEmployee), kHundred));
    Put(L"wyp_ZusRentFirma", Scale(p, R(kDisabilityEmployer), kHundred));
    exEmRe += Scale(s_.emre, R(kDisabilityEmployee), kHundred);
  } else {
    const Money half = Scale(p, R(kDisability), kTwoHundred);
    Put(L"wyp_ZusRentPrac", half);
    Put(L"wyp_ZusRentFirma", half);
    exEmRe += Scale(s_.emre, R(kDisability), kTwoHundred);
  }
  Put(L"wyp_ZusChorPrac", Scale(c, R(kSickness), kHundred));
  Put(L"wyp_ZusWypFirma", Scale(c, R(kAccident), kHundred));
  const Money exChWy = Scale(s_.chwy, R(kSickness), kHundred);
  // The exempt health base is net of the exempt contributions, as the health base itself is. This
  // changes the state in place, so the step relies on SumGrossColumns setting the value anew just
  // before; both are stage 2 and run together.
  s_.zdr -= exEmRe + exChWy;
  s_.exEmRe = exEmRe;
  s_.exChWy = exChWy;
  // The two rates are added before scaling, so the result is rounded once.
  Put(L"wyp_FP", s_.fp ? Scale(s_.uncappedPension, R(kFp) + R(kSfwon), kHundred) : 0);
  Put(L"wyp_FGSP", s_.fgsp ? Scale(s_.uncappedPension, R(kFgsp), kHundred) : 0);
  Put(L"wyp_PodstUbEmReZeZwolnionych", s_.emre);
  Put(L"wyp_PodstUbChWyZeZwolnionych", s_.chwy);
  Put(L"wyp_PodstUbZdrZeZwolnionych", s_.zdr);
  Put(L"wyp_ZusPracEmReZeZwolnionych", exEmRe);
  Put(L"wyp_ZusPracChWyZeZwolnionych", exChWy);
}

void Calc::SumContributionsAndCosts() {
  Put(L"wyp_ZUSPrac", Get(L"wyp_ZusEmer1Prac") + Get(L"wyp_ZusEmer2Prac") + Get(L"wyp_ZusRentPrac") +
                          Get(L"wyp_ZusChorPrac"));
  Put(L"wyp_ZUSFirma", Get(L"wyp_ZusEmer1Firma") + Get(L"wyp_ZusRentFirma") + Get(L"wyp_ZusWypFirma") +
                           Get(L"wyp_FP") + Get(L"wyp_FGSP"));
  Put(L"wyp_ZUS", Get(L"wyp_ZUSPrac") + Get(L"wyp_ZUSFirma"));
  Put(L"wyp_PodstUbZdr", R13() + Get(L"wyp_BrWynagrChorob") + Get(L"wyp_BrInneZdr") - Get(L"wyp_ZUSPrac"));
  Clamp(L"wyp_PodstUbZdr");
  // The exempt part is left out here to keep it untaxed; CalcNet adds it back to the net pay.
  Put(L"wyp_BruttoMale", Get(L"wyp_BruttoDuze") - Get(L"wyp_ZUSPrac") - Get(L"wyp_PodstUbZdrZeZwolnionych"));
  if (w_.MainList()) {
    LONG way = -1;
    // A setting other than 0, 1 or 2 leaves the costs as they stand in the column. Outside the
    // main list the costs are 0.
    if (Integer(Contract(L"up_KosztyUzyskania"), &way)) {
      if (way == 0) Put(L"wyp_KosztUzysk", 0);
      else if (way == 1) Put(L"wyp_KosztUzysk", R(kCosts));
      else if (way == 2) Put(L"wyp_KosztUzysk", R(kCostsRaised));
    }
  } else {
    Put(L"wyp_KosztUzysk", 0);
  }
  // Kept before CalcTaxBase may lower the costs to the income, because DeclaredTax needs the full
  // amount.
  Put(L"wyp_KosztUzyskDekl", Get(L"wyp_KosztUzysk"));
}

// PIT act art. 26 sec. 1 item 2aa, sec. 4a-4b and art. 32 sec. 2b (January
// to June 2022): the relief by the month's revenue of the employment, unless
// the employee's statement left it out.
Money Calc::MiddleClassRelief() {
  // Three conditions must hold: the rule is in force at the payment date, the contract asks for
  // the relief, and tax is calculated for it at all.
  if (!s_.middleClassRule || !True(Contract(L"up_UlgaKlasySredniej")) || !True(Contract(L"up_CzyNaliczacPodatek")))
    return 0;
  return rates::law::MiddleClassRelief(s_.middleClass, Revenue());
}

void Calc::CalcTaxBase() {
  const Money b = Max0(Get(L"wyp_BruttoMale"));
  // Costs can't exceed the income: with 80 of income and costs of 250, the costs become 80 and the
  // tax base 0.
  if (b < Get(L"wyp_KosztUzysk")) Put(L"wyp_KosztUzysk", b);
  s_.last.middleClassRelief = MiddleClassRelief();
  Put(L"wyp_PodstawaOpodatkowania",
      Max0(Round(b - Get(L"wyp_KosztUzysk") - s_.last.middleClassRelief, s_.incomeDecimals)));
}

// The Minister of Finance's regulations of 7 and 19 January 2022: up to the
// revenue limit the advance is the lower of the law of the date's and that
// of the rules of 2021, unless the employee asked otherwise.
Money Calc::LimitedTo2021Rules(Money advance) {
  // Cleared before the early return, so a payout that the limit doesn't concern carries no text
  // from an earlier run.
  s_.last.advanceRule.clear();
  if (!s_.advanceLimitRule || True(Contract(L"up_BezLimituZaliczki2021")) || !True(Contract(L"up_CzyNaliczacPodatek")) ||
      Revenue() > s_.advanceLimitIncome)
    return advance;
  // The base for the 2021 rules leaves out the middle-class relief, which CalcTaxBase does
  // subtract.
  const Money base = Round(Max0(Get(L"wyp_BruttoMale")) - Get(L"wyp_KosztUzysk"), s_.incomeDecimals);
  const bool relief = w_.MainList() && True(Contract(L"up_CzyOdliczacUlge"));
  const Money by2021 =
      rates::law::Advance2021(s_.rules2021, YearTaxSums(), Max0(base), relief,
                              Get(L"wyp_PodstUbZdr") - Get(L"wyp_PodstUbZdrZeZwolnionych"), s_.taxDecimals);
  // Only a strictly lower amount replaces the advance: 300 by the 2021 rules against 350 gives
  // 300, while equal amounts keep the current one. Either way the text says which rules applied.
  if (by2021 < advance) {
    s_.last.advanceRule = L"Zaliczka według zasad z 2021 r. (niższa niż według przepisów z 2022 r.)";
    return by2021;
  }
  s_.last.advanceRule = L"Zaliczka według przepisów z 2022 r. (nie wyższa niż według zasad z 2021 r.)";
  return advance;
}

void Calc::CalcTax() {
  Money tax = 0;
  // A contract that asks for no tax gets 0, and the relief and deduction are later cut to that.
  if (True(Contract(L"up_CzyNaliczacPodatek")))
    tax = TaxOfIncome(YearTaxSums(), Get(L"wyp_PodstawaOpodatkowania"));
  Put(L"wyp_Podatek", tax);
}

void Calc::CalcHealthInsurance() {
  Put(L"wyp_UbezpZdrowotne",
      Scale(Get(L"wyp_PodstUbZdr") - Get(L"wyp_PodstUbZdrZeZwolnionych"), R(kHealth), kHundred));
  // Set to 0 first, so each return below leaves no relief.
  Put(L"wyp_Odliczenia", 0);
  if (!w_.MainList() || !True(Contract(L"up_CzyOdliczacUlge"))) return;
  const bool before2017 = w_.PayDate() < Day(2017, 1, 1);
  // The year's earlier income must pass both limits to stop the relief. With limits of 85000 and
  // 127000, an income of 100000 still has it.
  if (!before2017 && YearTaxSums() > std::max(R(kThreshold1_2017), s_.reliefEnd)) return;
  Money relief = s_.relief;
  // PIT act art. 31b and art. 32 sec. 3 as amended (from 2023): the part of
  // the reducing amount the employee's statement asks for.
  if (s_.reliefInParts) {
    // The default of 12 stands for the whole monthly amount, and so does a value other than 24 and
    // 36.
    LONG part = 12;
    Integer(Contract(L"up_KwotaZmniejszajacaCzesc"), &part);
    if (part == 24) relief = s_.reliefPart24;
    else if (part == 36) relief = s_.reliefPart36;
  }
  Put(L"wyp_Odliczenia", relief);
}

// The tax as it would be without the exemption of the young: on gross less contributions and the
// declared costs. It serves only as a cap on the health contribution and is stored in no column.
// Without a contract it is 0.
Money Calc::DeclaredTax() {
  Variant calculate;
  if (!w_.Contract() || FAILED(qva::GetFieldValue(w_.Contract(), 0, L"up_CzyNaliczacPodatek", &calculate)) ||
      !True(calculate))
    return 0;
  const Money x = Max0(Get(L"wyp_BruttoDuze") - Get(L"wyp_ZUSPrac"));
  const Money c = std::min(Get(L"wyp_KosztUzyskDekl"), x);
  return TaxOfIncome(YearTaxSums(), Round(x - c, s_.incomeDecimals));
}

void Calc::CalcTaxAdvance() {
  const Money x = Get(L"wyp_PodstUbZdrZeZwolnionych"), h = R(kHealth) + R(kHealth2);
  s_.exZdr = Scale(x, h, kHundred);
  Put(L"wyp_ZusPracZdrZeZwolnionych", s_.exZdr);
  // The second part is the whole contribution less the deductible part. On a base of 4000 at 7.75
  // and 1.25 the whole is 360, the first part 310 and the second 50; the contribution on exempt
  // income is added to the second.
  Put(L"wyp_UbezpZdrowotne2", Scale(Get(L"wyp_PodstUbZdr") - x, h, kHundred) - Get(L"wyp_UbezpZdrowotne") + s_.exZdr);
  // Only while part of the contribution is deducted from the tax is it
  // capped at the tax.
  const bool deducted = R(kHealth) > 0;
  if (deducted) {
    const Money t0 = DeclaredTax();
    const Money r = std::min(Get(L"wyp_Odliczenia"), t0);
    const Money health = Get(L"wyp_UbezpZdrowotne");
    // The tax left after relief fills the deductible part first. With parts of 310 and 50, a
    // remaining tax of 330 leaves 310 and 20, and one of 200 leaves 200 and 0.
    if (t0 - r < health + Get(L"wyp_UbezpZdrowotne2")) {
      const Money d = t0 - r;
      if (d > health) {
        Put(L"wyp_UbezpZdrowotne2", d - health);
      } else {
        Put(L"wyp_UbezpZdrowotne", d);
        Put(L"wyp_UbezpZdrowotne2", 0);
      }
    }
  }
  // The relief is cut to the tax first and the deductible health contribution to what then
  // remains, so together they never exceed the tax.
  if (Get(L"wyp_Podatek") < Get(L"wyp_Odliczenia")) Put(L"wyp_Odliczenia", Get(L"wyp_Podatek"));
  if (deducted && Get(L"wyp_Podatek") - Get(L"wyp_Odliczenia") < Get(L"wyp_UbezpZdrowotne"))
    Put(L"wyp_UbezpZdrowotne", Get(L"wyp_Podatek") - Get(L"wyp_Odliczenia"));
  const Money advance = Get(L"wyp_Podatek") - Get(L"wyp_Odliczenia") - Get(L"wyp_UbezpZdrowotne");
  Put(L"wyp_ZaliczkaNaPodatek", LimitedTo2021Rules(advance > 0 ? Round(advance, s_.taxDecimals) : 0));
}

void Calc::CalcNet() {
  // Rounded here as well, because a run may start at this stage with an advance that
  // CalcTaxAdvance did not set in this run.
  Put(L"wyp_ZaliczkaNaPodatek", Round(Get(L"wyp_ZaliczkaNaPodatek"), s_.taxDecimals));
  Put(L"wyp_Netto", Get(L"wyp_BruttoMale") - Get(L"wyp_ZaliczkaNaPodatek") - Get(L"wyp_UbezpZdrowotne") +
                        Get(L"wyp_PodstUbZdrZeZwolnionych"));
}

void Calc::CalcNetAdditionsAndTransfer() {
  Put(L"wyp_NeZasilkiZUS", Get(L"wyp_NeZasilekRodzinny") + Get(L"wyp_NeZasilekPielegnacyjny") +
                               Get(L"wyp_NeZasilekPorodowy") + Get(L"wyp_NeZasilekPogrzebowy") +
                               Get(L"wyp_NeZasilekWychowawczy") + Get(L"wyp_NeInneZus"));
  Put(L"wyp_NeInnePrac", Get(L"wyp_NeDoplaty") - Get(L"wyp_NePotracenia"));
  // The part of the health contribution that is not deducted from tax lowers the payment here and
  // not in wyp_Netto.
  Put(L"wyp_NeRazem", Get(L"wyp_NeDoplaty") - Get(L"wyp_NePotracenia") + Get(L"wyp_NeZasilkiZUS") -
                          Get(L"wyp_UbezpZdrowotne2"));
  Put(L"wyp_PracownikOtrzymuje", Get(L"wyp_Netto") + Get(L"wyp_NeRazem"));
  LONG way = -1;
  // A setting that is not a whole number, or not 0, 1 or 2, leaves the transfer unchanged.
  if (!Integer(Contract(L"up_PrzelewNaKonto"), &way)) return;
  if (way == 0) {
    Put(L"wyp_Przelew", 0);
  } else if (way == 1) {
    Put(L"wyp_Przelew", Get(L"wyp_PracownikOtrzymuje"));
  } else if (way == 2) {
    const Variant amount = Contract(L"up_PrzelewKwota");
    // The contract's fixed amount may be more than the employee receives; CalcAmountPaid cuts it.
    Put(L"wyp_Przelew", amount.vt == VT_CY ? static_cast<const VARIANT&>(amount).cyVal.int64 : 0);
  }
}

void Calc::CalcAmountPaid() {
  // A fixed transfer of 3000 with 2500 to receive becomes 2500. If the deductions push the amount
  // received below zero, the clamp then makes the transfer 0.
  if (Get(L"wyp_Przelew") > Get(L"wyp_PracownikOtrzymuje")) Put(L"wyp_Przelew", Get(L"wyp_PracownikOtrzymuje"));
  Clamp(L"wyp_Przelew");
  Put(L"wyp_ZUSZasilki", Get(L"wyp_BrZasilkiZUS") + Get(L"wyp_NeZasilkiZUS"));
  // Benefits paid out are set against the contributions, so the result is negative when the
  // benefits are larger.
  Put(L"wyp_ZUSRazem", Get(L"wyp_ZUS") - Get(L"wyp_ZUSZasilki"));
}

void Calc::CalcEmployerCost() {
  // wyp_BruttoMale lacks the employee's contributions and the exempt income. Adding wyp_ZUS and
  // the exempt income restores them; the two exempt contributions are subtracted because the
  // exempt health base was already reduced by them. When that base covers all the exempt income,
  // this equals gross plus the employer's contributions plus additions, less benefits.
  Put(L"wyp_ObciazeniePracodawcy", Get(L"wyp_BruttoMale") - Get(L"wyp_BrZasilkiZUS") + Get(L"wyp_ZUS") +
                                       Get(L"wyp_NeDoplaty") + Get(L"wyp_PrzychodObjetyZwolnieniemZPIT") -
                                       Get(L"wyp_ZusPracEmReZeZwolnionych") - Get(L"wyp_ZusPracChWyZeZwolnionych"));
}

struct Step {
  ULONG stage;
  const wchar_t* name;
  void (Calc::*run)();
};
// The steps run in table order, which must keep the stages ascending; within one stage the order
// matters too, as the contributions need the bases of the row before. A run from stage 5 makes the
// last eight steps.
const Step kSteps[] = {
    {0, L"składniki według wzorców", &Calc::ApplyComponentTemplates},
    {2, L"składniki zwolnione z podatku", &Calc::ApplyTemplateBases},
    {2, L"sumy brutto i podstawy składek", &Calc::SumGrossColumns},
    {2, L"składki ZUS", &Calc::CalcZusContributions},
    {4, L"sumy składek i koszty uzyskania", &Calc::SumContributionsAndCosts},
    {5, L"podstawa opodatkowania", &Calc::CalcTaxBase},
    {5, L"podatek", &Calc::CalcTax},
    {6, L"składka zdrowotna i ulga", &Calc::CalcHealthInsurance},
    {7, L"zaliczka na podatek", &Calc::CalcTaxAdvance},
    {8, L"netto", &Calc::CalcNet},
    {9, L"dopłaty, potrącenia i przelew", &Calc::CalcNetAdditionsAndTransfer},
    {10, L"kwota do wypłaty", &Calc::CalcAmountPaid},
    {10, L"obciążenie pracodawcy", &Calc::CalcEmployerCost},
};

// Leaves the step's name and the cause as the COM error text and passes the failure code through
// unchanged.
HRESULT StepFailure(const wchar_t* step, HRESULT hr, std::wstring detail) {
  std::wstring text = L"Obliczenie wypłaty nie powiodło się (" + std::wstring(step) + L")";
  if (!detail.empty()) text += L": " + detail;
  return com::set_error_info(hr, text + L".", IID_IPtxItem);
}

// ---- the context ----

void LoadContext(CCoWyplata& w, PayoutCalcState& s) {
  // The payment date decides which rates and rules apply. The list date is used only to see
  // whether the list falls in the first payout year.
  const DATE pay = w.PayDate();
  ComPtr<db::Connection> c = w.GetDataConnection();
  if (!c) com::throw_error(E_POINTER, L"no connection");
  IUnknown* provider = w.GetProviderUnknown().get();

  ComPtr<IStatutoryRates> rates = RequireRatesService();
  com::throw_if_failed(rates->PutConnection(c.get()));
  // Each of these rates must exist at the payment date, including those the chosen scale won't
  // use; a missing one ends the loading with its name and date.
  for (size_t i = 0; i < kRateCount; ++i)
    s.rate[i] = ReadCurrencyRate(rates.get(), i < kCommonRateCount ? kCommonRateNames[i] : kOwnRateNames[i - kCommonRateCount],
                                 pay);
  const bool after2016 = pay >= Day(2017, 1, 1);
  // The 2017 scale needs both the date and permission for operation 184. The middle-class relief,
  // the advance limit and the relief in parts all depend on it below.
  s.scale2017 = after2016 && ::QueryOperationAllowed(provider, 184) >= 0;
  s.splitDisability = ::QueryOperationAllowed(provider, 37) >= 0;
  s.relief = ReadCurrencyRate(rates.get(), s.scale2017 ? kRelief2017 : kRelief, pay);
  // Before 2017 the rate is not asked, and CalcHealthInsurance doesn't look at it for those dates.
  s.reliefEnd = after2016 ? ReadCurrencyRate(rates.get(), kReliefEnd, pay) : 0;
  s.incomeDecimals = ReadLongRate(rates.get(), L"Zaokrąglenie dochodu", pay);
  s.taxDecimals = ReadLongRate(rates.get(), L"Zaokrąglenie podatku", pay);
  s.scaleSteps = ReadLongRate(rates.get(), L"Liczba stopni skali podatkowej", pay);

  // The law of 2022 and 2023, each rule by its yes/no rate at the date.
  namespace law = rates::law;
  auto rate = [&](const wchar_t* name, DATE at) { return ReadCurrencyRate(rates.get(), name, at); };
  s.middleClassRule = s.scale2017 && ReadYesNoRate(rates.get(), law::kMiddleClass, pay);
  // The amounts are read only when the rule is on, since asking for a rate not given at the date
  // would throw.
  if (s.middleClassRule)
    s.middleClass = {rate(law::kMiddleClassFrom, pay),    rate(law::kMiddleClassMiddle, pay),
                     rate(law::kMiddleClassTo, pay),      rate(law::kMiddleClassRate1, pay),
                     rate(law::kMiddleClassAmount1, pay), rate(law::kMiddleClassRate2, pay),
                     rate(law::kMiddleClassAmount2, pay), rate(law::kMiddleClassDivisor, pay)};
  s.advanceLimitRule = s.scale2017 && ReadYesNoRate(rates.get(), law::kAdvanceLimit, pay);
  if (s.advanceLimitRule) {
    // These rates are taken at a fixed day of 2021, not at the payment date, because the
    // comparison is with the rules of that year.
    const DATE of2021 = Day(law::kRules2021Year, law::kRules2021Month, law::kRules2021Day);
    s.advanceLimitIncome = rate(law::kAdvanceLimitIncome, pay);
    s.rules2021 = {rate(law::kThreshold2017, of2021), rate(law::kRate1_2017, of2021), rate(law::kRate2_2017, of2021),
                   rate(law::kMonthlyRelief2017, of2021), rate(law::kDeductibleHealth, of2021)};
  }
  s.reliefInParts = s.scale2017 && ReadYesNoRate(rates.get(), law::kReliefInParts, pay);
  if (s.reliefInParts) {
    s.reliefPart24 = rate(law::ReliefPartRate(24), pay);
    s.reliefPart36 = rate(law::ReliefPartRate(36), pay);
  }

  // The year of the implementation's first payout month.
  const int firstYear = FirstPayoutYear(provider);
  // Without a first payout month the year is -1 and matches no real date, so the opening balances
  // stay zero.
  s.listYear = Parts(w.ListDate()).year == firstYear;
  s.payYear = Parts(pay).year == firstYear;
  s.balances = {};
  if (s.listYear || s.payYear) com::throw_if_failed(ReadOpeningBalances(c.get(), w.EmployeeId(), &s.balances));

  // Income exempted so far this year, counted on the payout's own connection.
  Variant id;
  w.GetId(&id);
  const LONG self = id.vt == VT_I4 ? static_cast<const VARIANT&>(id).lVal : 0;
  const int year = Parts(pay).year;
  auto sum = [&](const std::wstring& sql) {
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(c.get(), rs.get(), sql));
    return rs->EndOfFile() ? Money{0} : MoneyOf(rs->Fields()->Item(LONG{0})->Value());
  };
  // Exempt income of the payment's whole calendar year, from 1 August 2019 at the earliest: other
  // payouts, bills, and in the first payout year the opening balance. Payments later in the year
  // count too, unlike in the tax and pension sums.
  s.exemptSoFar =
      sum(Sql(L"SELECT ISNULL(SUM(wyp_PrzychodObjetyZwolnieniemZPIT), 0) FROM pl_Wyplata LEFT JOIN pl_ListaPlac ON "
              L"lp_Id=wyp_IdListyPlac LEFT JOIN pl_UmowaOPrace ON wyp_IdUmowy=up_Id WHERE up_IdPracownika=%ld AND "
              L"lp_DataWyplaty>='20190801' AND YEAR(lp_DataWyplaty)=%ld AND wyp_Id<>%ld",
              w.EmployeeId(), LONG{year}, self)) +
      sum(Sql(L"SELECT ISNULL(SUM(ru_PrzychodObjetyZwolnieniemZPIT), 0) FROM pl_RachunekDoUmowyCP LEFT JOIN "
              L"pl_UmowaCP ON ru_IdUmowy=ucp_Id WHERE ucp_IdPracownika=%ld AND ru_DataWystawienia>='20190801' AND "
              L"YEAR(ru_DataWystawienia)=%ld",
              w.EmployeeId(), LONG{year})) +
      (s.payYear ? s.balances[kZwolZPIT].total.int64 : 0);

  // Under 26 as the host's employee object answers.
  s.young = YoungExemptByAge(provider, w.EmployeeId(), pay);

  ComPtr<db::Recordset> person = db::Recordset::Create();
  com::throw_if_failed(
      OpenRS(c.get(), person.get(),
             Sql(L"SELECT pr_RodzajUbezp, pr_DataUrodzenia, pr_Plec FROM pr_Pracownik WHERE pr_Id=%ld", w.EmployeeId())));
  if (person->EndOfFile()) com::throw_error(E_FAIL, L"pracownik " + std::to_wstring(w.EmployeeId()) + L" nie istnieje");

  if (!w.Contract()) com::throw_error(E_POINTER, L"the payout holds no contract");
  Variant fp, fgsp;
  com::throw_if_failed(qva::GetFieldValue(w.Contract(), 0, L"up_CzyNaliczacFP", &fp));
  com::throw_if_failed(qva::GetFieldValue(w.Contract(), 0, L"up_CzyNaliczacFGSP", &fgsp));
  s.fp = True(fp);
  s.fgsp = True(fgsp);
  // The age rule is asked only if the contract charges at least one of the funds, and it switches
  // off both together.
  if ((s.fp || s.fgsp) && !PaysLabourFunds(c.get(), person->Fields()->Item(L"pr_DataUrodzenia")->Value(),
                                           person->Fields()->Item(L"pr_Plec")->Value(), pay))
    s.fp = s.fgsp = false;
}

class Basic final : public PayoutCalculation {
 public:
  HRESULT LoadRates(CCoWyplata& w) override {
    // The new state is filled aside and given to the payout only when complete, so a failed
    // loading leaves the earlier one in place.
    auto state = std::make_shared<PayoutCalcState>();
    try {
      LoadContext(w, *state);
    } catch (const com::com_error& e) {
      return StepFailure(L"stawki i dane pracownika", e.hr(), e.description());
    }
    w.CalcState() = std::move(state);
    return S_OK;
  }

  HRESULT BuildRowsFromContract(CCoWyplata& w) override {
    return com::guard([&]() -> HRESULT {
      ComPtr<IPtxItem> contract;
      HRESULT hr = CoCreateInstance(CLSID_CoUmowaOPrace, nullptr, CLSCTX_ALL, IID_IPtxItem, contract.put_void());
      if (hr == E_NOINTERFACE) hr = E_POINTER;
      com::throw_if_failed(hr);
      LONG contractId = 0;
      com::throw_if_failed(w.GetFieldLong(L"wyp_IdUmowy", &contractId));
      com::throw_if_failed(contract->Load(w.GetProviderUnknown().get(), Variant(int32_t{contractId})));
      ComPtr<db::Recordset> parts = qva::ObjectRecordset(contract.get(), 1);
      // The old rows go before the contract's components are looked at, so a contract without
      // components leaves the payout with none.
      com::throw_if_failed(w.DeleteDataSetRows(1));
      const DATE month = w.ListDate();
      auto date = [](const Variant& v) {
        Variant d;
        if (v.is_empty_or_null() || FAILED(VariantChangeType(&d, &v, 0, VT_DATE))) return DATE{0};
        return static_cast<const VARIANT&>(d).date;
      };
      if (parts->RecordCount() == 0) return S_OK;
      for (parts->MoveFirst(); !parts->EndOfFile(); parts->MoveNext()) {
        auto f = parts->Fields();
        const Variant to = f->Item(L"ups_DataDo")->Value();
        // Compares whole months. For a list in March, a component that starts in April gives -1
        // and is skipped, as is one that ended in February; an empty end date means no end.
        if (BroDateDiff(BRO_DATEDIFF_MONTH, date(f->Item(L"ups_DataOd")->Value()), month) < 0) continue;
        if (!to.is_empty_or_null() && BroDateDiff(BRO_DATEDIFF_MONTH, month, date(to)) < 0) continue;
        // The new row must exist before the values are put, as they are written to the child set's
        // current row.
        com::throw_if_failed(w.AddChildRow(1));
        w.PutFieldVariant(L"wyps_IdWzorca", f->Item(L"ups_IdWzorca")->Value(), 1);
        w.PutFieldVariant(L"wyps_Nazwa", f->Item(L"ups_NazwaSkladnika")->Value(), 1);
        w.PutFieldVariant(L"wyps_Wartosc", f->Item(L"ups_Wartosc")->Value(), 1);
        w.PutFieldVariant(L"wyps_Parametr", f->Item(L"ups_Parametr")->Value(), 1);
      }
      return S_OK;
    }, IID_IPtxItem);
  }

  HRESULT Calculate(CCoWyplata& w, LONG firstStage) override {
    const ULONG stage = static_cast<ULONG>(firstStage);
    // The stage is unsigned here, so a negative number becomes a huge one and, like those above
    // 10, does nothing and succeeds.
    if (stage == 3 || stage > 10) return S_OK;
    if (!w.CalcState()) return StepFailure(L"stawki", E_UNEXPECTED, L"stawki nie zostały wczytane");
    Calc calc(w, *w.CalcState());
    // Stages 0 and 1 both start from the component templates.
    const ULONG from = stage <= 1 ? 0 : stage;
    for (const Step& step : kSteps) {
      if (step.stage < from) continue;
      try {
        (calc.*step.run)();
      } catch (const com::com_error& e) {
        // The first failure ends the run. Columns written by the steps before it keep their new
        // values, so the row is then only partly recalculated.
        return StepFailure(step.name, e.hr(), e.description());
      } catch (const std::exception& e) {
        return StepFailure(step.name, E_FAIL, com::from_utf8(e.what()));
      }
    }
    return S_OK;
  }
};

}  // namespace

PayoutCalculation& BasicCalculation() {
  // One object serves all payouts. It has no fields of its own; what a calculation remembers lies
  // in the payout's state.
  static Basic calculation;
  return calculation;
}

// Gives an empty result for a payout whose rates were not loaded. Loading rates starts a new
// state, so the notes of the previous calculation are gone until the next one.
LawOfTheDate LastLawOfTheDate(CCoWyplata& w) { return w.CalcState() ? w.CalcState()->last : LawOfTheDate{}; }

}  // namespace vedor::payroll
