// The basic payout's calculation over the rates service's real values: the
// worked payout to the grosz over every column, payouts under the law of
// their payment dates, the template routing, the stage chain and the
// boundaries of the cap, the young's exemption, the labour funds and the
// contract's components.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "base/object/answers.h"
#include "host/payroll/components.h"
#include "host/rates/law_testing.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "place/payroll/calculation.h"
#include "place/payroll/list.h"
#include "place/payroll/list_params.h"
#include "place/payroll/payout.h"
#include "place/payroll/payout_params.h"
#include "place/payroll/payroll_testing.h"
#include "place/vedor_ids.h"
#include "varimo/rtinstance.h"

namespace {

using namespace vedor::payroll;
using namespace vedor::payroll::testing;
using com::ComPtr;
using com::Variant;


// Builds employees, contracts and lists as plain database rows, creates a payout object over them
// and compares its columns with amounts worked out by hand. A test usually calls staff, then
// earlier if the year already has sums, then pay, which adds the list and creates the payout;
// creation already runs the calculation, so rates, switches and contract columns must be set
// before it. Amounts are CY integers in ten-thousandths of a zloty, read back from the payout's
// record and not from the database unless a test saves first. The derived Stages fixture keeps one
// payout and calls single stages on it.
class Calculation : public CalculatedPayrollFixture {
 protected:
  // An employee with a contract of basic pay from 2019 on; the contract
  // pays everything by transfer.
  void staff(LONG id, int64_t gross, std::optional<DATE> born = {}, LONG sex = 0, LONG insurance = 1) {
    employee(id, L"Nowak", L"Jan");
    // The optional birth date goes in as null when it is absent, so a test that gives none leaves
    // the employee without an age.
    connection->Execute(L"UPDATE pr_Pracownik SET pr_DataUrodzenia=?, pr_Plec=?, pr_RodzajUbezp=? WHERE pr_Id=?",
                        {date_or_null(born), Variant(int32_t{sex}), Variant(int32_t{insurance}), Variant(int32_t{id})});
    // Contract and employee share one id, which lets tests name either by the same number.
    contract(id, id, day(2019, 1, 1));
    exec(L"UPDATE pl_UmowaOPrace SET up_PrzelewNaKonto=1 WHERE up_Id=" + std::to_wstring(id));
    // Component ids are ten times the contract's; a test adding its own component picks an id
    // outside that series, such as 51 for contract 5.
    component(id * 10, id, 1, gross, day(2019, 1, 1));
  }
  void component(LONG id, LONG contractId, LONG templ, int64_t value, DATE from, std::optional<DATE> to = {},
                 const wchar_t* name = L"Wynagrodzenie zasadnicze") {
    // The value is already in CY units, so 6000 zloty is stored as 60,000,000 and no conversion
    // takes place here.
    CY v{value};
    // The parameter is fixed at 1, so a row counts for its plain value; a missing end date is
    // written as null and means the component runs on.
    connection->Execute(L"INSERT INTO pl_UmowaOPraceSkladnik (ups_Id, ups_IdUmowy, ups_IdWzorca, ups_NazwaSkladnika, "
                        L"ups_Wartosc, ups_Parametr, ups_DataOd, ups_DataDo) VALUES (?, ?, ?, ?, ?, 1, ?, ?)",
                        {Variant(int32_t{id}), Variant(int32_t{contractId}), Variant(int32_t{templ}), Variant(name),
                         Variant(v), Variant::from_date(from), date_or_null(to)});
  }
  // A payout of an earlier list of the year with the sums the later ones count.
  void earlier(LONG listId, LONG contractId, DATE paid, const wchar_t* column, int64_t amount) {
    list(listId, paid, false, true, paid);
    // Payout ids are derived from the list's: the list 101 gets payout 1101. Two earlier payouts
    // therefore need two lists.
    const LONG id = 1000 + listId;
    payout(id, listId, contractId);
    CY v{amount};
    // A column name cannot be bound as a parameter, so it is joined into the text, while the
    // amount and the id are bound. The sum is written straight to the table without a calculation,
    // which lets a test set any starting point for the year.
    connection->Execute(std::wstring(L"UPDATE pl_Wyplata SET ") + column + L"=? WHERE wyp_Id=?",
                        {Variant(v), Variant(int32_t{id})});
  }

  ComPtr<IPtxItem> create(LONG listId, LONG contractId, HRESULT expected = S_OK) {
    // Starts as a failure, so a call that never wrote its result could not pass for S_OK.
    HRESULT hr = E_UNEXPECTED;
    auto item = new_payout(provider(), listId, contractId, &hr);
    EXPECT_EQ(hr, expected) << com::take_error_description();
    return item;
  }
  // The payout of an employee's contract on a new main list of the month
  // paid on the day.
  ComPtr<IPtxItem> pay(LONG listId, LONG contractId, DATE paid) {
    // The list's month is taken from the payment date: paid on 10 January 2020 gives a list for 1
    // January 2020. A test needing a different month, or two lists paid on one day, calls list and
    // create itself.
    const com::DateParts p = [&] {
      com::DateParts d;
      com::parts_from_date(paid, &d);
      return d;
    }();
    list(listId, day(p.year, p.month, 1), true, false, paid);
    return create(listId, contractId);
  }
  static CCoWyplata& object(IPtxItem* item) {
    // The interface pointers are temporaries released at the end of the statement, so the
    // reference lives only as long as the caller holds the item. The downcast holds because the
    // items here are payouts of this class.
    return *static_cast<CCoWyplata*>(ComPtr<IWyplata>(ComPtr<IPtxItem>(item).query<IWyplata>()).get());
  }
  static int64_t amount(IPtxItem* item, const wchar_t* column) {
    // A failed read leaves 0 and reports the column, so the test goes on to its other columns.
    CY v{};
    EXPECT_EQ(object(item).GetFieldCurrency(column, &v), S_OK) << column;
    return v.int64;
  }
  // Every currency column of the payout row.
  static std::map<std::wstring, int64_t> amounts(IPtxItem* item) {
    std::map<std::wstring, int64_t> out;
    // Set 0 is the payout's own row; the component rows are set 1.
    auto fields = object(item).GetRecordset(0)->Fields();
    for (LONG i = 0; i < fields->Count(); ++i)
      if (fields->Item(i)->Type() == db::adCurrency) out[fields->Item(i)->Name()] = amount(item, fields->Item(i)->Name().c_str());
    return out;
  }
};

// The chain in numbers: contributions 585.60 + 90 + 147 = 822.60 leave 5177.40; less costs of 250
// the tax base rounds to 4927, and 17 % of it is 837.59. Health is 465.97, of which 401.25 is
// deductible. The advance is 837.59 - 43.76 - 401.25 = 392.58, rounded to 393. Net is 5177.40 -
// 401.25 - 393 = 4383.15, and taking off the other 64.72 of health gives 4318.43.
TEST_F(Calculation, TheWorkedPayoutToTheGroszOverEveryColumn) {
  switch_off(184);
  staff(1, Zl("6000"));
  auto item = pay(1, 1, day(2020, 1, 10));
  const std::map<std::wstring, int64_t> expected = {
      {L"wyp_BrPodstawa", Zl("6000")},        {L"wyp_BruttoDuze", Zl("6000")},
      {L"wyp_PodstUbEmerRent", Zl("6000")},   {L"wyp_PodstUbChorWyp", Zl("6000")},
      {L"wyp_ZusEmer1Prac", Zl("585.60")},    {L"wyp_ZusEmer1Firma", Zl("585.60")},
      {L"wyp_ZusRentPrac", Zl("90")},         {L"wyp_ZusRentFirma", Zl("390")},
      {L"wyp_ZusChorPrac", Zl("147")},        {L"wyp_ZusWypFirma", Zl("100.20")},
      {L"wyp_FP", Zl("147")},                 {L"wyp_FGSP", Zl("6")},
      {L"wyp_ZUSPrac", Zl("822.60")},         {L"wyp_ZUSFirma", Zl("1228.80")},
      {L"wyp_ZUS", Zl("2051.40")},            {L"wyp_PodstUbZdr", Zl("5177.40")},
      {L"wyp_BruttoMale", Zl("5177.40")},     {L"wyp_KosztUzysk", Zl("250")},
      {L"wyp_KosztUzyskDekl", Zl("250")},     {L"wyp_PodstawaOpodatkowania", Zl("4927")},
      {L"wyp_Podatek", Zl("837.59")},         {L"wyp_UbezpZdrowotne", Zl("401.25")},
      {L"wyp_UbezpZdrowotne2", Zl("64.72")},  {L"wyp_Odliczenia", Zl("43.76")},
      {L"wyp_ZaliczkaNaPodatek", Zl("393")},  {L"wyp_Netto", Zl("4383.15")},
      {L"wyp_NeRazem", Zl("-64.72")},         {L"wyp_PracownikOtrzymuje", Zl("4318.43")},
      {L"wyp_Przelew", Zl("4318.43")},        {L"wyp_ZUSRazem", Zl("2051.40")},
      {L"wyp_ObciazeniePracodawcy", Zl("7228.80")}};
  const auto got = amounts(item.get());
  // The row has to hold more currency columns than the table names, because the loop also checks
  // that the unnamed ones are 0.
  ASSERT_GT(got.size(), expected.size());
  for (const auto& [column, value] : got) {
    auto it = expected.find(column);
    // A column absent from the table is expected to be 0, so an amount landing in the wrong place
    // fails here even when the totals agree.
    EXPECT_EQ(value, it == expected.end() ? 0 : it->second) << std::string(column.begin(), column.end());
  }
  ASSERT_EQ(item->Save(), S_OK);
  // The saved value is looked for within a grosz on either side instead of by equality, so the way
  // the database stores the number does not matter.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata WHERE wyp_Przelew > 4318.42 AND wyp_Przelew < 4318.44"), 1);
}

TEST_F(Calculation, InsuranceKindThreeKeepsTheSecondPillarAsTheInsuredsHalf) {
  staff(1, Zl("6000"), {}, 0, 3);
  auto item = pay(1, 1, day(2020, 1, 10));
  // "Składka na II filar" 2.92 % of the whole pension rate, half of it the
  // insured's: 6000 × 2.92 / 200.
  EXPECT_EQ(amount(item.get(), L"wyp_ZusEmer2Prac"), Zl("87.60"));
  // The insured's half of the second pillar comes out of the first: 585.60 - 87.60 = 498. The
  // employer's part stays whole.
  EXPECT_EQ(amount(item.get(), L"wyp_ZusEmer1Prac"), Zl("498"));
  EXPECT_EQ(amount(item.get(), L"wyp_ZusEmer1Firma"), Zl("585.60"));
  // The split moves money between two columns, so the employee's total and the amount received
  // equal those of insurance kind 1: 498 + 87.60 + 90 + 147 = 822.60.
  EXPECT_EQ(amount(item.get(), L"wyp_ZUSPrac"), Zl("822.60"));
  EXPECT_EQ(amount(item.get(), L"wyp_PracownikOtrzymuje"), Zl("4318.43"));
}

// One payout with its expected amounts in zloty as text, turned into CY units by Zl when compared.
// The label is used only to mark failures.
struct LawCase {
  const char* what;
  DATE paid;
  const char* gross;
  const char* advance;
  const char* health;   // the deductible part
  const char* health2;  // the rest
  const char* receives;
};

// September 2022 shows the later rule in full: 4927 at 12 % is 591.24, less 300 is 291.24, so the
// advance is 291; none of the 465.97 of health lowers it, and 5177.40 - 291 - 465.97 = 4420.43. A
// month earlier or later can change several columns at once, as the two cases of autumn 2019 show
// with rate, costs and relief.
TEST_F(Calculation, PayoutsCountByTheLawOfTheirPaymentDates) {
  const LawCase cases[] = {
      {"September 2019: 18 %, costs 111.25, relief 46.33", day(2019, 9, 10), "5000", "376", "334.37", "53.94",
       "3550.19"},
      {"October 2019: 17 %, costs 250, relief 43.76", day(2019, 10, 10), "5000", "313", "334.37", "53.94", "3613.19"},
      {"2021", day(2021, 6, 10), "4000", "233", "267.50", "43.14", "2907.96"},
      // The middle-class relief (PIT act art. 32 sec. 2b as of January 2022):
      // (6000 x 6.68 % - 380.50) / 0.17 = 119.41; 5177.40 - 250 - 119.41 ->
      // 4808 x 17 % = 817.36 - 425 -> 392 (by the rules of 2021 393).
      {"January 2022: relief 425, the whole 9 % not deducted", day(2022, 1, 10), "6000", "392", "0", "465.97",
       "4319.43"},
      {"September 2022: 12 %, relief 300", day(2022, 9, 10), "6000", "291", "0", "465.97", "4420.43"},
      {"minimum wage 2023", day(2023, 1, 10), "3490", "31", "0", "271.04", "2709.48"},
      {"minimum wage 2024", day(2024, 1, 10), "4242", "109", "0", "329.44", "3221.98"},
      {"minimum wage 2025", day(2025, 1, 10), "4666", "153", "0", "362.37", "3510.92"},
      {"minimum wage 2026", day(2026, 1, 10), "4806", "168", "0", "373.24", "3605.85"},
  };
  LONG n = 0;
  for (const LawCase& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    // A new employee, contract and list for each case keep one case's sums out of another's year.
    staff(n, Zl(c.gross));
    auto item = pay(n, n, c.paid);
    EXPECT_EQ(amount(item.get(), L"wyp_ZaliczkaNaPodatek"), Zl(c.advance));
    EXPECT_EQ(amount(item.get(), L"wyp_UbezpZdrowotne"), Zl(c.health));
    EXPECT_EQ(amount(item.get(), L"wyp_UbezpZdrowotne2"), Zl(c.health2));
    EXPECT_EQ(amount(item.get(), L"wyp_PracownikOtrzymuje"), Zl(c.receives));
  }
}

// The law of 2022 and 2023 over the table the extended payroll's stages
// share: the same contract statements and gross give the same amounts (each
// case's hand calculation and article there).
TEST_F(Calculation, TheLawOf2022And2023GivesTheExtendedPayrollsAmounts) {
  namespace law = rates::law::testing;
  // The number serves as employee, contract and list id, so the shared cases stay apart.
  LONG n = 0;
  for (const law::PayoutCase& c : law::kPayoutCases) {
    SCOPED_TRACE(c.label);
    ++n;
    staff(n, c.gross);
    // A part of 0 in the table means the relief is not asked for: the flag goes to 0 and the part
    // column gets 12. A part of 24, for example, would set the flag to 1 and write 24.
    exec(L"UPDATE pl_UmowaOPrace SET up_CzyOdliczacUlge=" + std::to_wstring(c.part ? 1 : 0) +
         L", up_KwotaZmniejszajacaCzesc=" + std::to_wstring(c.part ? c.part : 12) +
         L", up_UlgaKlasySredniej=" + std::to_wstring(c.middleClass ? 1 : 0) +
         L", up_BezLimituZaliczki2021=" + std::to_wstring(c.noLimit ? 1 : 0) + L" WHERE up_Id=" + std::to_wstring(n));
    auto item = pay(n, n, day(c.year, c.month, c.day));
    EXPECT_EQ(amount(item.get(), L"wyp_PodstawaOpodatkowania"), c.base);
    EXPECT_EQ(amount(item.get(), L"wyp_Podatek"), c.tax);
    EXPECT_EQ(amount(item.get(), L"wyp_Odliczenia"), c.relief);
    EXPECT_EQ(amount(item.get(), L"wyp_ZaliczkaNaPodatek"), c.advance);
    EXPECT_EQ(amount(item.get(), L"wyp_PracownikOtrzymuje"), c.receives);
    // The rule is read from the payout just calculated. It may carry more text after the expected
    // rule, so only its beginning is compared.
    const std::wstring rule = LastLawOfTheDate(object(item.get())).advanceRule, want = law::RuleText(c.rule);
    EXPECT_EQ(rule.substr(0, want.size()), want);
    // An empty expected text is a prefix of anything, so the comparison above would accept any
    // rule; this line also demands that one is empty exactly when the other is.
    EXPECT_EQ(rule.empty(), want.empty());
  }
}

// The base of the month is 4927 in each case. In 2021 the threshold is 85528, so 84000 before
// leaves 1528 at 17 % (259.76) and 3399 at 32 % (1087.68), together 1347.44. In 2024 it is 120000,
// so 118000 before leaves 2000 at 12 % (240) and 2927 at 32 % (936.64), together 1176.64. A single
// grosz left below the threshold disappears in rounding, which gives the same tax as being wholly
// above it.
TEST_F(Calculation, AMonthAboveOrAcrossTheFirstThresholdTaxesThePartAboveItHigher) {
  struct Case {
    const char* what;
    DATE paid;
    const char* before;  // the year's earlier taxable income
    const char* tax, *relief, *receives;
  } cases[] = {
      {"2021 across: 1528 at 17 %, 3399 at 32 %", day(2021, 11, 10), "84000", "1347.44", "43.76", "3809.43"},
      {"2021 above: no relief", day(2021, 11, 10), "90000", "1576.64", "0", "3536.43"},
      {"2024 across: 2000 at 12 %, 2927 at 32 %", day(2024, 11, 10), "118000", "1176.64", "300", "3834.43"},
      {"2024 a grosz below", day(2024, 11, 10), "119999.99", "1576.64", "300", "3434.43"},
      {"2024 above: the relief stays", day(2024, 11, 10), "130000", "1576.64", "300", "3434.43"},
  };
  LONG n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    staff(n, Zl("6000"));
    // A DATE counts days, so 31 less turns 10 November into 10 October, which is still in the same
    // tax year.
    earlier(100 + n, n, c.paid - 31, L"wyp_PodstawaOpodatkowania", Zl(c.before));
    auto item = pay(n, n, c.paid);
    EXPECT_EQ(amount(item.get(), L"wyp_Podatek"), Zl(c.tax));
    EXPECT_EQ(amount(item.get(), L"wyp_Odliczenia"), Zl(c.relief));
    EXPECT_EQ(amount(item.get(), L"wyp_PracownikOtrzymuje"), Zl(c.receives));
  }
}

TEST_F(Calculation, TheYoungAreExemptUpToAndIncludingTheirTwentySixthBirthday) {
  // Born on 10 March 1998, the employee turns 26 on the very day of the payout.
  staff(1, Zl("6000"), day(1998, 3, 10));
  auto birthday = pay(1, 1, day(2024, 3, 10));
  EXPECT_EQ(amount(birthday.get(), L"wyp_PrzychodObjetyZwolnieniemZPIT"), Zl("6000"));
  // With all income exempt there is no base, no tax and nothing for health to be deducted from,
  // yet health itself is still due: 5177.40 - 465.97 = 4711.43. The employer's cost does not
  // change with the exemption.
  EXPECT_EQ(amount(birthday.get(), L"wyp_PodstawaOpodatkowania"), 0);
  EXPECT_EQ(amount(birthday.get(), L"wyp_ZaliczkaNaPodatek"), 0);
  EXPECT_EQ(amount(birthday.get(), L"wyp_UbezpZdrowotne"), 0);
  EXPECT_EQ(amount(birthday.get(), L"wyp_UbezpZdrowotne2"), Zl("465.97"));
  EXPECT_EQ(amount(birthday.get(), L"wyp_PracownikOtrzymuje"), Zl("4711.43"));
  EXPECT_EQ(amount(birthday.get(), L"wyp_ObciazeniePracodawcy"), Zl("7228.80"));

  // The second employee has the same birthday and pay, so the one day between the payments is the
  // whole difference. The result is that of an ordinary payout at 12 %.
  staff(2, Zl("6000"), day(1998, 3, 10));
  auto dayAfter = pay(2, 2, day(2024, 3, 11));
  EXPECT_EQ(amount(dayAfter.get(), L"wyp_PrzychodObjetyZwolnieniemZPIT"), 0);
  EXPECT_EQ(amount(dayAfter.get(), L"wyp_PracownikOtrzymuje"), Zl("4420.43"));
}

// The yearly limit is 85528. With 85428 already used, 100 is left of the 6000; at the limit
// nothing is left, and above it the result is 0 and not a negative amount.
TEST_F(Calculation, TheYoungExemptionTakesOnlyWhatIsLeftOfTheYearsLimit) {
  struct Case {
    const char* so_far, *exempt;
  } cases[] = {{"85428", "100"}, {"85528", "0"}, {"90000", "0"}, {"0", "6000"}};
  LONG n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.so_far);
    ++n;
    // Born on 1 January 2000, each employee is 24 at the payment date, so age plays no part and
    // only the limit decides.
    staff(n, Zl("6000"), day(2000, 1, 1));
    earlier(100 + n, n, day(2024, 2, 10), L"wyp_PrzychodObjetyZwolnieniemZPIT", Zl(c.so_far));
    auto item = pay(n, n, day(2024, 3, 10));
    EXPECT_EQ(amount(item.get(), L"wyp_PrzychodObjetyZwolnieniemZPIT"), Zl(c.exempt));
  }
}

// The comparison goes by month and not by day. For a payout of 10 March 2024 a birthday on 1 March
// or on 31 March still leaves the funds due for March, while one on 29 February ends them. Sex 1
// takes the limit of 55 and sex 0 that of 60.
TEST_F(Calculation, TheLabourFundsStopFromTheMonthAfterTheAgeLimit) {
  // Women 55, men 60 in the company's parameters.
  struct Case {
    const char* what;
    DATE born;
    LONG sex;
    const char* fp, *fgsp;
  } cases[] = {
      {"a woman reaching 55 on the 1st of the month pays it", day(1969, 3, 1), 1, "147", "6"},
      {"a woman reaching 55 on its last day pays it", day(1969, 3, 31), 1, "147", "6"},
      {"a man who reached 60 on the last day of the month before does not", day(1964, 2, 29), 0, "0", "0"},
      {"a man of 59", day(1965, 2, 1), 0, "147", "6"},
  };
  LONG n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    staff(n, Zl("6000"), c.born, c.sex);
    auto item = pay(n, n, day(2024, 3, 10));
    EXPECT_EQ(amount(item.get(), L"wyp_FP"), Zl(c.fp));
    EXPECT_EQ(amount(item.get(), L"wyp_FGSP"), Zl(c.fgsp));
  }
}

// With 228720 already counted, exactly 6000 fits under the cap, so the base is whole and not
// marked as cut. One grosz more leaves 5999.99 and sets the mark. Past the cap the base is 0.
TEST_F(Calculation, TheAnnualCapCutsThePensionBaseButNotTheLabourFunds) {
  // 2024: 234720.
  struct Case {
    const char* before, *base;
    bool cut;
  } cases[] = {{"228720", "6000", false}, {"228720.01", "5999.99", true}, {"240000", "0", true}};
  LONG n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    ++n;
    staff(n, Zl("6000"));
    earlier(100 + n, n, day(2024, 2, 10), L"wyp_PodstUbEmerRent", Zl(c.before));
    auto item = pay(n, n, day(2024, 3, 10));
    EXPECT_EQ(amount(item.get(), L"wyp_PodstUbEmerRent"), Zl(c.base));
    // The flag starts as the opposite of the expected value, so a read that left it untouched
    // would fail.
    bool mark = !c.cut;
    ASSERT_EQ(object(item.get()).GetFieldBool(L"wyp_PodstUbEmerRentPrzekroczona", &mark), S_OK);
    EXPECT_EQ(mark, c.cut);
    // The labour fund is still 2.45 % of the full 6000, and the sickness and accident base is also
    // untouched by the cap.
    EXPECT_EQ(amount(item.get(), L"wyp_FP"), Zl("147"));
    EXPECT_EQ(amount(item.get(), L"wyp_PodstUbChorWyp"), Zl("6000"));
  }
}

TEST_F(Calculation, CostsTransfersAndNegativeAmountsFollowTheirRules) {
  // Pay below the monthly costs: the costs are cut to it, the declared
  // costs stay whole.
  staff(1, Zl("200"));
  auto small = pay(1, 1, day(2024, 3, 10));
  // Contributions on 200 come to 27.42, leaving 172.58. Monthly costs of 250 exceed that, so they
  // are cut to it and the base becomes exactly 0.
  EXPECT_EQ(amount(small.get(), L"wyp_BruttoMale"), Zl("172.58"));
  EXPECT_EQ(amount(small.get(), L"wyp_KosztUzysk"), Zl("172.58"));
  EXPECT_EQ(amount(small.get(), L"wyp_KosztUzyskDekl"), Zl("250"));
  EXPECT_EQ(amount(small.get(), L"wyp_PodstawaOpodatkowania"), 0);
  EXPECT_EQ(amount(small.get(), L"wyp_Podatek"), 0);

  // A fixed transfer amount, cut to what the employee receives.
  struct Case {
    const char* fixed, *transfer;
  } cases[] = {{"1000", "1000"}, {"99999", "4420.43"}};
  // Employee 1 is taken by the payout above; the loop raises the number first and so uses 2 and 3.
  LONG n = 1;
  for (const Case& c : cases) {
    ++n;
    staff(n, Zl("6000"));
    // The value 2 asks for a transfer of the fixed amount in up_PrzelewKwota, where staff had set
    // 1 for everything. This must precede pay, which already computes the transfer.
    connection->Execute(L"UPDATE pl_UmowaOPrace SET up_PrzelewNaKonto=2, up_PrzelewKwota=? WHERE up_Id=?",
                        {Variant(CY{Zl(c.fixed)}), Variant(int32_t{n})});
    auto item = pay(n, n, day(2024, 3, 10));
    EXPECT_EQ(amount(item.get(), L"wyp_Przelew"), Zl(c.transfer)) << c.fixed;
  }

  // Deductions above the pay: nothing to transfer. A row taken off the
  // gross leaves the gross and the bases at 0.
  staff(5, Zl("100"));
  // Template 5 is a deduction from net pay. Its 500 is stored as a positive amount, takes the
  // amount received below 0 and leaves a transfer of 0.
  component(51, 5, 5, Zl("500"), day(2019, 1, 1), {}, L"Potrącenie");
  auto deducted = pay(5, 5, day(2024, 3, 10));
  EXPECT_EQ(amount(deducted.get(), L"wyp_NePotracenia"), Zl("500"));
  EXPECT_LT(amount(deducted.get(), L"wyp_PracownikOtrzymuje"), 0);
  EXPECT_EQ(amount(deducted.get(), L"wyp_Przelew"), 0);
  // The template is built to subtract from gross: wsp_Naliczany 0 takes the row off, and
  // wsp_PoleWyplaty 1 sends it to wyp_BrPodstawa. With basic pay of 100 and a row of 500 the
  // column holds 100 - 500 = -400.
  exec(L"INSERT INTO sl_WzorzecSkladnikaPlacowego (wsp_Id, wsp_Nazwa, wsp_PodstOpodatkowania, wsp_ZwolnienieZPodatku, "
       L"wsp_PodstSklUbEmerRent, wsp_PodstSklUbChorWyp, wsp_PodstSklUbZdr, wsp_Naliczany, wsp_PoleWyplaty, "
       L"wsp_PlatnyPracodawca) VALUES (100, N'Korekta', 1, 0, 1, 1, 1, 0, 1, 1)");
  staff(6, Zl("100"));
  component(61, 6, 100, Zl("500"), day(2019, 1, 1), {}, L"Korekta");
  auto negative = pay(6, 6, day(2024, 3, 10));
  EXPECT_EQ(amount(negative.get(), L"wyp_BrPodstawa"), Zl("-400"));
  // The negative amount stays visible in its own column, while the gross and the three bases stop
  // at 0, so no negative contributions follow from it.
  EXPECT_EQ(amount(negative.get(), L"wyp_BruttoDuze"), 0);
  EXPECT_EQ(amount(negative.get(), L"wyp_PodstUbEmerRent"), 0);
  EXPECT_EQ(amount(negative.get(), L"wyp_PodstUbChorWyp"), 0);
  EXPECT_EQ(amount(negative.get(), L"wyp_PodstUbZdr"), 0);
}

TEST_F(Calculation, WithoutTheSplitDisabilityRatesSwitchBothHalvesAreEqual) {
  // The switch has to be off before the payout is created, because creation already calculates.
  switch_off(37);
  staff(1, Zl("6000"));
  auto item = pay(1, 1, day(2024, 3, 10));
  // "Składka na ubezpieczenie rentowe" 8 % split half and half.
  EXPECT_EQ(amount(item.get(), L"wyp_ZusRentPrac"), Zl("240"));
  EXPECT_EQ(amount(item.get(), L"wyp_ZusRentFirma"), Zl("240"));
}

TEST_F(Calculation, ALaterPayoutCountsTheExemptIncomeOfTheOnesWrittenBeforeIt) {
  // Two payouts of one young employee paid on one day: the second takes
  // only what the first left of the limit.
  staff(1, Zl("50000"), day(2000, 1, 1));
  // Both lists have the same month and payment date; the first is the main list and the second an
  // additional one.
  list(1, day(2024, 3, 1), true, false, day(2024, 3, 10));
  list(2, day(2024, 3, 1), false, false, day(2024, 3, 10));
  auto first = create(1, 1);
  // The first payout must be in the database before the second is calculated, because the second
  // takes the year's used limit from written payouts.
  ASSERT_EQ(first->Save(), S_OK);
  // The additional list's payout gets its pay typed in and is calculated.
  auto second = create(2, 1);
  CCoWyplata& w = object(second.get());
  ASSERT_EQ(w.PutFieldCurrency(L"wyp_BrPodstawa", CY{Zl("50000")}), S_OK);
  // Starting at 2 keeps the typed gross; starting at 0 would rebuild the columns from the payout's
  // rows.
  ASSERT_EQ(BasicCalculation().Calculate(w, 2), S_OK);
  EXPECT_EQ(amount(first.get(), L"wyp_PrzychodObjetyZwolnieniemZPIT"), Zl("50000"));
  // 85528 - 50000 = 35528, although the second payout's own gross would have filled the 50000
  // again.
  EXPECT_EQ(amount(second.get(), L"wyp_PrzychodObjetyZwolnieniemZPIT"), Zl("35528"));
}

TEST_F(Calculation, AnEmployeeWithoutOpeningBalancesInTheFirstYearIsCalculated) {
  // The year of the first payout is the one whose opening balances are looked up, so the month is
  // set to January 2024 to make the March payout depend on them.
  first_payout_month(day(2024, 1, 1));
  // The last argument leaves the employee without a row of opening balances; the calculation has
  // to take that as zero sums and not as an error.
  employee(1, L"Nowak", L"Jan", false);
  contract(1, 1, day(2019, 1, 1));
  component(10, 1, 1, Zl("6000"), day(2019, 1, 1));
  auto item = pay(1, 1, day(2024, 3, 10));
  EXPECT_EQ(amount(item.get(), L"wyp_PracownikOtrzymuje"), Zl("4420.43"));

  // Opening balances of that year count: a taxable income near the threshold.
  employee(2, L"Kowal", L"Anna");
  // The row exists because this employee was made with opening balances. Income of 120000 without
  // costs or contributions puts the year at the threshold before March, so the whole base of 4927
  // is taxed at 32 %, which is 1576.64.
  exec(L"UPDATE pr_BO SET pbo_PrzychodW=120000, pbo_KUPW=0, pbo_SklSpolW=0 WHERE pbo_IdPracownika=2");
  contract(2, 2, day(2019, 1, 1));
  component(20, 2, 1, Zl("6000"), day(2019, 1, 1));
  auto above = pay(2, 2, day(2024, 3, 10));
  EXPECT_EQ(amount(above.get(), L"wyp_Podatek"), Zl("1576.64"));
}

TEST_F(Calculation, AMissingRateFailsTheCalculationNamingIt) {
  staff(1, Zl("6000"));
  // Paid in December 2018, before the first pension rate the test data offers, so loading the
  // rates fails before any stage can run.
  list(2, day(2018, 12, 1), true, false, day(2018, 12, 10));
  HRESULT hr = S_OK;
  new_payout(provider(), 2, 1, &hr);
  EXPECT_EQ(hr, E_FAIL);
  // The message has to carry both the rate's name and the payment date, so a user can tell which
  // value to enter and for when.
  const std::wstring text = com::take_error_description();
  EXPECT_NE(text.find(L"Składka na ubezpieczenie emerytalne"), std::wstring::npos);
  EXPECT_NE(text.find(L"2018-12-10"), std::wstring::npos);
  // The payout failed during creation, so no partly filled row may stay behind.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 0);
}

TEST_F(Calculation, AMonthsMainListOfThreeEmployeesIsCalculatedInOneSave) {
  staff(1, Zl("6000"));
  staff(2, Zl("4300"));
  // A young employee with two contracts: the later payout of the save
  // takes what the earlier one left of the year's limit.
  staff(3, Zl("50000"), day(2000, 1, 1));
  // The second contract is made without staff, so its transfer setting is not switched on and its
  // payout is in cash; the cash total below relies on that.
  contract(4, 3, day(2019, 1, 1));
  component(40, 4, 1, Zl("50000"), day(2019, 1, 1));
  HRESULT made = E_UNEXPECTED;
  // Making the list only prepares it; the payouts are looked for in the database after the save.
  ComPtr<IPtxItem> list = new_list(provider(), day(2024, 7, 1), true, L"LP/2024/07", &made);
  ASSERT_EQ(made, S_OK);
  ASSERT_EQ(list->Save(), S_OK) << com::take_error_description();
  // Reads one saved column by contract. The value is converted because the database may hand back
  // a number of another type than currency.
  auto money = [&](LONG contractId, const wchar_t* column) {
    Variant v = scalar(std::wstring(L"SELECT ") + column + L" FROM pl_Wyplata WHERE wyp_IdUmowy=" +
                       std::to_wstring(contractId)),
            c;
    EXPECT_EQ(VariantChangeType(&c, &v, 0, VT_CY), S_OK) << contractId;
    return static_cast<const VARIANT&>(c).cyVal.int64;
  };
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata"), 4);
  EXPECT_EQ(money(1, L"wyp_PracownikOtrzymuje"), Zl("4420.43"));
  // The minimum wage from July 2024.
  EXPECT_EQ(money(2, L"wyp_PracownikOtrzymuje"), Zl("3261.53"));
  EXPECT_EQ(money(3, L"wyp_PrzychodObjetyZwolnieniemZPIT"), Zl("50000"));
  // Payouts saved together still see each other: the second contract gets 85528 - 50000 although
  // both belong to one save.
  EXPECT_EQ(money(4, L"wyp_PrzychodObjetyZwolnieniemZPIT"), Zl("35528"));

  // The list's sums for the host's reports: whole, per employee, and its
  // employees.
  ComPtr<IListaPlacKwota> sums = list.query<IListaPlacKwota>();
  ASSERT_TRUE(sums);
  ComPtr<IUnknown> whole, grouped, employees;
  ASSERT_EQ(sums->PodajWartosc(VARIANT_FALSE, whole.put()), S_OK);
  // The flag chooses between one row for the whole list and one row per employee.
  ASSERT_EQ(sums->PodajWartosc(VARIANT_TRUE, grouped.put()), S_OK);
  ASSERT_EQ(sums->get_Pracownicy(employees.put()), S_OK);
  EXPECT_EQ(sums->PodajWartosc(VARIANT_FALSE, nullptr), E_POINTER);
  auto* rs = static_cast<db::Recordset*>(whole.get());
  // The answer has no connection, so the caller can keep the recordset independently of the
  // database.
  EXPECT_EQ(rs->ActiveConnection().get(), nullptr);
  ASSERT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(rs->Fields()->Count(), 40);
  // Employees are counted and not payouts: four payouts belong to three people.
  EXPECT_EQ(rs->Fields()->Item(L"PRAC")->Value().to_long(), 3);
  const Variant received = scalar(L"SELECT SUM(wyp_PracownikOtrzymuje) FROM pl_Wyplata");
  EXPECT_EQ(rs->Fields()->Item(L"WartWyplataDlaPrac")->Value().to_cy().int64, received.to_cy().int64);
  // The second contract pays in cash.
  EXPECT_EQ(rs->Fields()->Item(L"WartKwotaGotowka")->Value().to_cy().int64, money(4, L"wyp_PracownikOtrzymuje"));
  EXPECT_EQ(rs->Fields()->Item(L"WartZUSPracownika")->Value().to_cy().int64,
            scalar(L"SELECT SUM(wyp_ZUSPrac) FROM pl_Wyplata").to_cy().int64);
  EXPECT_EQ(rs->Fields()->Item(L"WartPPKRazem")->Value().to_cy().int64, 0);
  // The two contracts of employee 3 fall into one row, so the grouped answer has three rows and
  // not four.
  EXPECT_EQ(static_cast<db::Recordset*>(grouped.get())->RecordCount(), 3);
  EXPECT_EQ(static_cast<db::Recordset*>(employees.get())->RecordCount(), 3);

  // A new list answers no employees.
  ComPtr<IPtxItem> fresh;
  // The object is created but never initialised or saved, so it has no list to read employees for
  // and has to answer with a failure.
  ASSERT_EQ(CoCreateInstance(CLSID_CoListaPlac, nullptr, CLSCTX_ALL, IID_IPtxItem, fresh.put_void()), S_OK);
  ComPtr<IUnknown> none;
  EXPECT_EQ(fresh.query<IListaPlacKwota>()->get_Pracownicy(none.put()), E_FAIL);
}

// ---- the routing of one row, the stages ----

class Stages : public Calculation {
 protected:
  void SetUp() override {
    // The base set-up comes first, since staff and list write through the connection it prepares.
    Calculation::SetUp();
    staff(1, Zl("6000"));
    list(1, day(2024, 3, 1), false, false, day(2024, 3, 10));
    item = create(1, 1);
  }
  CCoWyplata& w() { return object(item.get()); }
  void row(LONG templ, const char* value) {
    // The new row belongs to set 1, and the same index goes to each put below. A failed ASSERT
    // leaves only this helper, not the test that called it.
    ASSERT_EQ(w().AddChildRow(1), S_OK);
    ASSERT_EQ(w().PutFieldLong(L"wyps_IdWzorca", templ, 1), S_OK);
    ASSERT_EQ(w().PutFieldCurrency(L"wyps_Wartosc", CY{Zl(value)}, 1), S_OK);
    ASSERT_EQ(w().PutFieldCurrency(L"wyps_Parametr", CY{Zl("1")}, 1), S_OK);
  }
  void templ(LONG id, LONG field, bool taxable, bool added, bool employer, bool bases = true) {
    // The flag added lands in wsp_Naliczany and decides the sign, field in wsp_PoleWyplaty decides
    // the column, and bases sets the three contribution flags together. Exemption from tax stays
    // 0, so routing is the only thing that varies.
    connection->Execute(L"INSERT INTO sl_WzorzecSkladnikaPlacowego (wsp_Id, wsp_Nazwa, wsp_PodstOpodatkowania, "
                        L"wsp_ZwolnienieZPodatku, wsp_PodstSklUbEmerRent, wsp_PodstSklUbChorWyp, wsp_PodstSklUbZdr, "
                        L"wsp_Naliczany, wsp_PoleWyplaty, wsp_PlatnyPracodawca) VALUES (?, N'W', ?, 0, ?, ?, ?, ?, ?, ?)",
                        {Variant(int32_t{id}), Variant(int32_t{taxable}), Variant(int32_t{bases}),
                         Variant(int32_t{bases}), Variant(int32_t{bases}), Variant(int32_t{added}),
                         Variant(int32_t{field}), Variant(int32_t{employer})});
  }
  ComPtr<IPtxItem> item;
};

// The columns a row lands in, by field, taxable, added and employer-paid.
std::map<std::wstring, int64_t> Routed(LONG field, bool taxable, bool added, bool employer) {
  // Indexed by the template's field number. Entry 0 is empty because field 0 is handled apart, and
  // fields 1 to 3 share the basic pay column.
  static const wchar_t* const gross[] = {
      nullptr, L"wyp_BrPodstawa", L"wyp_BrPodstawa", L"wyp_BrPodstawa", L"wyp_BrAkord", L"wyp_BrProwizja",
      L"wyp_BrPremiaUznaniowa", L"wyp_BrNagrodaRegul", L"wyp_BrWynagrChorob", L"wyp_BrWynagrUrlop",
      L"wyp_BrEkwiwalentZaUrlop", L"wyp_BrDodatekFunkc", L"wyp_BrDodatekZaWysluge", L"wyp_BrDodatekZaWarUciazliw",
      L"wyp_BrZasilekOpiekunczy", L"wyp_BrZasilekWyrownawczy", L"wyp_BrSwiadczRehabilit", L"wyp_BrZasilekChorobowy",
      L"wyp_BrZasilekMacierzynski"};
  // Holds fields 19 to 23, so field 21 reads entry 2.
  static const wchar_t* const net[] = {L"wyp_NeZasilekRodzinny", L"wyp_NeZasilekPielegnacyjny",
                                       L"wyp_NeZasilekPorodowy", L"wyp_NeZasilekPogrzebowy",
                                       L"wyp_NeZasilekWychowawczy"};
  const int64_t a = added ? Zl("100") : Zl("-100");
  std::map<std::wstring, int64_t> out;
  if (taxable) {
    if (field == 0) {
      out[employer ? L"wyp_BrInnePrac" : L"wyp_BrInneZus"] = a;
      // Other taxable pay is also recorded in the three base columns with the same sign, because
      // the templates here are made with all their base flags set.
      out[L"wyp_BrInneEmRe"] = out[L"wyp_BrInneChWy"] = out[L"wyp_BrInneZdr"] = a;
    } else if (field <= 18) {
      out[gross[field]] = a;
    }
  } else if (field == 0) {
    if (!employer) out[L"wyp_NeInneZus"] = a;
    else if (added) out[L"wyp_NeDoplaty"] = a;
    else out[L"wyp_NePotracenia"] = -a;
  } else if (field >= 19 && field <= 23) {
    out[net[field - 19]] = a;
  }
  // Combinations matching no branch, such as a taxable field 19 or an untaxed field 5, return an
  // empty map, which means the row should land nowhere.
  return out;
}

TEST_F(Stages, EachRowGoesToTheColumnOfItsTemplate) {
  // Every column a row may land in; stage 2 on recomputes only the totals.
  std::vector<std::wstring> routed = {L"wyp_BrInnePrac", L"wyp_BrInneZus", L"wyp_BrInneEmRe", L"wyp_BrInneChWy",
                                      L"wyp_BrInneZdr", L"wyp_NeInneZus", L"wyp_NeDoplaty", L"wyp_NePotracenia"};
  for (LONG f = 1; f <= 23; ++f) {
    // Only the column names are used here; the amounts are dropped, and a name listed twice does
    // no harm.
    for (const auto& [c, v] : Routed(f, true, true, true)) routed.push_back(c);
    for (const auto& [c, v] : Routed(f, false, true, true)) routed.push_back(c);
  }
  ASSERT_EQ(w().DeleteDataSetRows(1), S_OK);
  LONG id = 100;
  // Field 24 lies one past the last known column and checks that such a row leaves all of them at
  // 0. With eight flag combinations each, the 25 fields give 200 templates.
  for (LONG field = 0; field <= 24; ++field) {
    for (int bits = 0; bits < 8; ++bits) {
      // Bit values 1, 2 and 4: bits 5, for example, is a taxable row paid by the employer and
      // taken off.
      const bool taxable = bits & 1, added = bits & 2, employer = bits & 4;
      SCOPED_TRACE(::testing::Message() << "field " << field << " taxable " << taxable << " added " << added
                                      << " employer " << employer);
      templ(++id, field, taxable, added, employer);
      // One row at a time, so an amount found in a column can have come from this template alone.
      ASSERT_EQ(w().DeleteDataSetRows(1), S_OK);
      row(id, "100");
      ASSERT_EQ(BasicCalculation().Calculate(w(), 0), S_OK) << com::take_error_description();
      const auto expected = Routed(field, taxable, added, employer);
      // Checking all the columns also shows that the amount of the previous combination was
      // cleared before the new one was routed.
      for (const std::wstring& c : routed) {
        auto it = expected.find(c);
        EXPECT_EQ(amount(item.get(), c.c_str()), it == expected.end() ? 0 : it->second)
            << std::string(c.begin(), c.end());
      }
    }
  }
}

TEST_F(Stages, TheChainRunsFromItsStageAndKeepsWhatEarlierStagesWrote) {
  ASSERT_EQ(w().DeleteDataSetRows(1), S_OK);
  row(1, "6000");
  ASSERT_EQ(BasicCalculation().Calculate(w(), 0), S_OK);
  // An additional list: neither costs nor relief.
  EXPECT_EQ(amount(item.get(), L"wyp_PracownikOtrzymuje"), Zl("4090.43"));

  // 3 and numbers above 10 change nothing.
  const auto before = amounts(item.get());
  ASSERT_EQ(w().PutFieldCurrency(L"wyp_BrPodstawa", CY{Zl("7000")}), S_OK);
  // The typed 7000 is already in place, so a stage that did run would change the gross; it stays
  // at 6000 and the call still succeeds.
  for (LONG stage : {3L, 11L, -1L}) {
    EXPECT_EQ(BasicCalculation().Calculate(w(), stage), S_OK);
    EXPECT_EQ(amount(item.get(), L"wyp_BruttoDuze"), Zl("6000")) << stage;
  }
  // 2 goes on at 4 to 10 over the typed gross.
  ASSERT_EQ(BasicCalculation().Calculate(w(), 2), S_OK);
  EXPECT_EQ(amount(item.get(), L"wyp_BruttoDuze"), Zl("7000"));
  EXPECT_EQ(amount(item.get(), L"wyp_ZUSPrac"), Zl("959.70"));
  EXPECT_NE(amount(item.get(), L"wyp_PracownikOtrzymuje"), before.at(L"wyp_PracownikOtrzymuje"));

  // Costs typed in survive a calculation from 5 and go at 0.
  ASSERT_EQ(w().PutFieldCurrency(L"wyp_KosztUzysk", CY{Zl("100")}), S_OK);
  ASSERT_EQ(BasicCalculation().Calculate(w(), 5), S_OK);
  EXPECT_EQ(amount(item.get(), L"wyp_KosztUzysk"), Zl("100"));
  EXPECT_EQ(amount(item.get(), L"wyp_PodstawaOpodatkowania"), Zl("5940"));  // 6040.30 - 100
  // A start from 0 routes the rows again, so both typed values go: basic pay returns to the row's
  // 6000 and the costs to what the list allows.
  ASSERT_EQ(BasicCalculation().Calculate(w(), 0), S_OK);
  EXPECT_EQ(amount(item.get(), L"wyp_BrPodstawa"), Zl("6000"));
  EXPECT_EQ(amount(item.get(), L"wyp_KosztUzysk"), 0);  // not a main list: no costs
}

TEST_F(Stages, AFailingStepStopsTheChainNamingTheStep) {
  ASSERT_EQ(w().DeleteDataSetRows(1), S_OK);
  row(1, "6000");
  // A complete calculation first gives the columns known values, against which the failed one is
  // compared.
  ASSERT_EQ(BasicCalculation().Calculate(w(), 0), S_OK);
  row(999, "100");  // no such template
  // Stage 2 looks up the templates of the rows for the exempt components, so the unknown one stops
  // it there.
  EXPECT_EQ(BasicCalculation().Calculate(w(), 2), E_INVALIDARG);
  EXPECT_NE(com::take_error_description().find(L"składniki zwolnione z podatku"), std::wstring::npos);
  // The later stages did not run: their columns keep their values.
  EXPECT_EQ(amount(item.get(), L"wyp_BruttoDuze"), Zl("6000"));
  EXPECT_EQ(amount(item.get(), L"wyp_ZUSPrac"), Zl("822.60"));
  EXPECT_EQ(amount(item.get(), L"wyp_PracownikOtrzymuje"), Zl("4090.43"));
  // From 0 the same row fails sooner, while the rows are being routed, so the message names a
  // different step. The name therefore tells where the chain stopped, not just that it did.
  EXPECT_EQ(BasicCalculation().Calculate(w(), 0), E_INVALIDARG);
  EXPECT_NE(com::take_error_description().find(L"składniki według wzorców"), std::wstring::npos);
}

TEST_F(Stages, TheRowsAreTheContractsComponentsValidInTheListsMonth) {
  // List month March 2024.
  exec(L"DELETE FROM pl_UmowaOPraceSkladnik");
  // A component counts when it starts no later than the month's last day and ends no earlier than
  // its first. The 31st and the 1st are the outermost days that still count, and the two
  // components just beyond them are left out.
  component(1, 1, 1, Zl("1000"), day(2024, 3, 31), {}, L"from the 31st");
  component(2, 1, 2, Zl("200"), day(2023, 1, 1), day(2024, 3, 1), L"ended on the 1st");
  component(3, 1, 2, Zl("300"), day(2023, 1, 1), day(2024, 2, 29), L"ended the month before");
  component(4, 1, 2, Zl("400"), day(2024, 4, 1), {}, L"from the next month");
  component(5, 1, 2, Zl("500"), day(2020, 1, 1), {}, L"without end");
  row(1, "77");  // typed in by hand: rebuilding removes it
  ASSERT_EQ(BasicCalculation().BuildRowsFromContract(w()), S_OK);
  std::vector<std::wstring> names;
  auto rows = w().GetRecordset(1);
  for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext())
    names.push_back(rows->Fields()->Item(L"wyps_Nazwa")->Value().to_wstring());
  // The comparison covers the order as well as the choice, and the row typed by hand must be gone.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"from the 31st", L"ended on the 1st", L"without end"}));
  ASSERT_EQ(BasicCalculation().Calculate(w(), 0), S_OK);
  EXPECT_EQ(amount(item.get(), L"wyp_BrPodstawa"), Zl("1000"));
  // The two remaining components of template 2 add up in one column: 200 + 500. The 300 and 400
  // outside the month would show here if they had been taken.
  EXPECT_EQ(amount(item.get(), L"wyp_BrPremiaUznaniowa"), Zl("700"));
}

}  // namespace
