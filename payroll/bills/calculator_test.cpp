// The bill's amounts: every stage through the bill object, with the law's
// rates of the test database (seeded 2019-2026) and hand-checked figures.
#include "payroll/bills/bills_testing.h"

namespace payroll::bills::testing {
namespace {

using Money = int64_t;

class BillAmounts : public BillFixture {
 protected:
  void SetUp() override {
    BillFixture::SetUp();
    reset_contract();
  }
  void reset_contract() { plain_mandate(); }
  void contract(const std::wstring& set) { exec(L"UPDATE plb_UmowaCP SET " + set + L" WHERE ucp_Id = 3"); }
  // A new bill of the amount, calculated.
  ComPtr<CCoRachunekDoUmowyCPPQV> calculated(DATE d, int64_t grosze) {
    auto b = new_bill(d);
    EXPECT_EQ(b->PutFieldCurrency(L"ru_KwotaRachunku", zl(grosze)), S_OK);
    EXPECT_EQ(b->Recalculate(0), S_OK) << b->Errors().Text();
    return b;
  }
  static Money get(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column) {
    CY v{0};
    EXPECT_EQ(b.GetFieldCurrency(column, &v), S_OK) << column;
    return v.int64 / 100;  // grosze
  }
  struct Expect {
    const wchar_t* column;
    Money grosze;
  };
  static void expect(CCoRachunekDoUmowyCPPQV& b, std::initializer_list<Expect> list, const std::string& what) {
    for (const Expect& e : list) EXPECT_EQ(get(b, e.column), e.grosze) << what << ": " << com::to_utf8(e.column);
  }
};

// The worked bill of 1000.00: a mandate with the social insurance and
// health, 20 % costs, 12 % tax and everything by transfer, in 2025.
TEST_F(BillAmounts, TheWorkedMandateFieldByField) {
  auto b = calculated(day(2025, 3, 31), 100000);
  expect(*b,
         {{L"ru_BruttoDuze", 100000}, {L"ru_PodstUbEmerRent", 100000}, {L"ru_PodstUbChorWyp", 100000},
          {L"ru_PodstUbWyp", 100000}, {L"ru_ZUSEmer1Prac", 9760}, {L"ru_ZUSEmer2Prac", 0},
          {L"ru_ZUSEmer1Firma", 9760}, {L"ru_ZUSRentPrac", 1500}, {L"ru_ZUSRentFirma", 6500},
          {L"ru_ZUSChorPrac", 2450}, {L"ru_ZUSWypFirma", 1670}, {L"ru_ZUSPrac", 13710}, {L"ru_ZUSFirma", 17930},
          {L"ru_ZUS", 31640}, {L"ru_ZUSRazem", 31640}, {L"ru_BruttoMale", 86290}, {L"ru_KosztUzysk", 17258},
          {L"ru_PodstawaOpodatkowania", 69000}, {L"ru_Podatek", 8280}, {L"ru_UbezpZdrowotne", 0},
          {L"ru_UbezpZdrowotne2", 7766}, {L"ru_ZaliczkaNaPodatek", 8300}, {L"ru_Netto", 77990},
          {L"ru_NeRazem", -7766}, {L"ru_PracownikOtrzymuje", 70224}, {L"ru_Przelew", 70224}, {L"ru_DoReki", 0},
          {L"ru_ObciazeniePracodawcy", 117930}, {L"ru_PodstPPK", 100000}, {L"ru_WplataPodstPracodawcyPPK", 0},
          {L"ru_PrzychodObjetyZwolnieniemZPIT", 0}, {L"ru_ZusPracZeZwolnionych", 0}, {L"ru_FP", 0},
          // The settlement takes this run's health contribution: 316.40 + 77.66.
          {L"ru_ZUSRozliczenie", 39406}},
         "first run");
  bool exceeded = true;
  ASSERT_EQ(b->GetFieldBool(L"ru_PodstUbEmerRentPrzekroczona", &exceeded), S_OK);
  EXPECT_FALSE(exceeded);
  // A second run changes nothing.
  ASSERT_EQ(b->Recalculate(0), S_OK);
  expect(*b, {{L"ru_ZUSRozliczenie", 39406}, {L"ru_PracownikOtrzymuje", 70224}}, "second run");
  // Saved and loaded, the bill recalculates to the same amounts.
  ASSERT_EQ(b->GetItem()->Save(), S_OK) << b->Errors().Text();
  auto again = loaded(b->GetObjectIdLong());
  ASSERT_EQ(again->GetItem()->Edit(), S_OK);
  ASSERT_EQ(again->Recalculate(4), S_OK) << again->Errors().Text();
  expect(*again, {{L"ru_KosztUzysk", 17258}, {L"ru_PracownikOtrzymuje", 70224}, {L"ru_ObciazeniePracodawcy", 117930}},
         "loaded");
}

// Bills of the law's rates, hand-checked (2025: 9.76 % + 1.5 % + 2.45 %
// from the contractor, 12 % tax, 9 % health not deducted; 2021: 17 % tax,
// 7.75 % of the health deducted from it).
TEST_F(BillAmounts, BillsOfTheLawsRatesByDate) {
  struct Case {
    const char* what;
    const wchar_t* contract;
    const wchar_t* born;  // pr_DataUrodzenia
    DATE date;
    Money amount;
    std::vector<Expect> expected;
  };
  const wchar_t* withFunds = L"ucp_SkladkaFP = 1, ucp_SkladkaFGSP = 1, ucp_FPOdMinimalnej = 1";
  const wchar_t* work20 = L"ucp_RodzajUmowy = 1, ucp_SkladkaUbezpEm = 0, ucp_SkladkaUbezpRe = 0, "
                          L"ucp_SkladkaUbezpChor = 0, ucp_SkladkaUbezpWyp = 0, ucp_SkladkaUbezpZdr = 0";
  const std::vector<Case> cases = {
      {"mandate 2025", withFunds, L"'19950101'", day(2025, 3, 31), 100000,
       {{L"ru_ZUSPrac", 13710}, {L"ru_ZUSFirma", 18030}, {L"ru_FGSP", 100}, {L"ru_FP", 0},
        {L"ru_UbezpZdrowotne2", 7766}, {L"ru_ZaliczkaNaPodatek", 8300}, {L"ru_PracownikOtrzymuje", 70224},
        {L"ru_ObciazeniePracodawcy", 118030}}},
      {"mandate 2021", withFunds, L"'19910101'", day(2021, 6, 30), 100000,
       {{L"ru_UbezpZdrowotne", 6687}, {L"ru_UbezpZdrowotne2", 1079}, {L"ru_Podatek", 11730},
        {L"ru_ZaliczkaNaPodatek", 5000}, {L"ru_PracownikOtrzymuje", 73524}}},
      {"mandate of one aged 24", withFunds, L"'20010101'", day(2025, 3, 31), 100000,
       {{L"ru_PrzychodObjetyZwolnieniemZPIT", 100000}, {L"ru_ZusPracZeZwolnionych", 13710},
        {L"ru_BruttoMale", 0}, {L"ru_ZaliczkaNaPodatek", 0}, {L"ru_UbezpZdrowotne2", 7766},
        {L"ru_PracownikOtrzymuje", 78524}}},
      {"mandate of 5000", withFunds, L"'19950101'", day(2025, 3, 31), 500000,
       {{L"ru_FP", 12250}, {L"ru_FGSP", 500}}},
      {"specific work 20 %", work20, L"'19950101'", day(2025, 3, 31), 100000,
       {{L"ru_ZUSPrac", 0}, {L"ru_ZUSFirma", 0}, {L"ru_ZaliczkaNaPodatek", 9600}, {L"ru_PracownikOtrzymuje", 90400}}},
      {"specific work 50 % author rights", L"ucp_KosztyProcent = 50, ucp_KosztyAutorskie = 1", L"'19950101'",
       day(2025, 3, 31), 100000,
       {{L"ru_KosztUzysk", 50000}, {L"ru_ZaliczkaNaPodatek", 6000}, {L"ru_PracownikOtrzymuje", 94000}}},
  };
  for (const Case& c : cases) {
    reset_contract();
    exec(L"UPDATE pr_Pracownik SET pr_DataUrodzenia = " + std::wstring(c.born) + L" WHERE pr_Id = 7");
    contract(L"ucp_ZwolnienieMlodych = 1, " + std::wstring(c.contract));
    if (std::string(c.what).find("author") != std::string::npos) contract(work20);
    auto b = calculated(c.date, c.amount);
    for (const Expect& e : c.expected) EXPECT_EQ(get(*b, e.column), e.grosze) << c.what << ": " << com::to_utf8(e.column);
  }
}

// A flat-rate bill of 200.00 without sickness: taxed at 12 % on the gross
// less the contractor's 22.52 of contributions (PIT act art. 30 sec. 2a):
// 177.48 × 12 % = 21.30, 21.00 whole; health 9 % of 177.48 = 15.97, all
// of it outside the tax; received 200 - 22.52 - 21 - 15.97 = 140.51.
TEST_F(BillAmounts, AFlatRateBillIsTaxedOnTheGrossLessContributions) {
  contract(L"ucp_SkladkaUbezpChor = 0");
  auto b = new_bill(day(2025, 3, 31));
  ASSERT_EQ(b->SetFlatRate(VARIANT_TRUE), S_OK) << b->Errors().Text();
  ASSERT_EQ(b->PutFieldCurrency(L"ru_KwotaRachunku", zl(20000)), S_OK);
  ASSERT_EQ(b->Recalculate(0), S_OK) << b->Errors().Text();
  expect(*b,
         {{L"ru_ZUSPrac", 2252}, {L"ru_KosztUzysk", 0}, {L"ru_ZaliczkaNaPodatek", 2100}, {L"ru_UbezpZdrowotne", 0},
          {L"ru_UbezpZdrowotne2", 1597}, {L"ru_PracownikOtrzymuje", 14051}},
         "flat rate");
  // The health rates were parked for the run only.
  EXPECT_EQ(b->Calculator().HealthRestRate(), 90000);
  EXPECT_EQ(b->Calculator().HealthDeductibleRate(), 0);
}

// Before 2022 the parked deductible part comes back after a flat-rate run,
// and a health contribution not deductible still leaves the costs and the
// contributions out of the taxable base.
TEST_F(BillAmounts, HealthNotDeductibleKeepsCostsAndContributionsOutOfTheBase) {
  contract(L"ucp_ZdrowotneNieodliczane = 1");
  auto b = calculated(day(2021, 6, 30), 100000);
  EXPECT_EQ(b->Calculator().HealthDeductibleRate(), 77500);
  // 1000 - 137.10 - 172.58 = 690.32 -> 690; 17 % = 117.30; nothing deducted.
  expect(*b,
         {{L"ru_PodstawaOpodatkowania", 69000}, {L"ru_Podatek", 11730}, {L"ru_UbezpZdrowotne", 0},
          {L"ru_ZaliczkaNaPodatek", 11700}, {L"ru_UbezpZdrowotne2", 7766}, {L"ru_PracownikOtrzymuje", 66824}},
         "not deductible");
}

TEST_F(BillAmounts, InputsThatAreNotFlagsStopTheRunWithoutChangingAmounts) {
  auto b = calculated(day(2025, 3, 31), 100000);
  ASSERT_EQ(b->PutFieldCurrency(L"ru_KwotaRachunku", zl(200000)), S_OK);
  ASSERT_EQ(b->PutFieldVariant(L"ru_Ryczalt", Variant::null()), S_OK);
  EXPECT_EQ(b->Recalculate(0), E_INVALIDARG);
  EXPECT_EQ(get(*b, L"ru_BruttoDuze"), 100000);
  ASSERT_EQ(b->PutFieldBool(L"ru_Ryczalt", FALSE), S_OK);
  // A stage above 9 runs none.
  EXPECT_EQ(b->Recalculate(10), S_OK);
  EXPECT_EQ(get(*b, L"ru_BruttoDuze"), 100000);
  EXPECT_EQ(b->Recalculate(0), S_OK);
  EXPECT_EQ(get(*b, L"ru_BruttoDuze"), 200000);
}

TEST_F(BillAmounts, AMissingRateFailsNamingItAndTheDateAndIsAskedAgain) {
  exec(L"CREATE TABLE kept AS SELECT * FROM host_Stawka WHERE hs_Nazwa = N'Składka na FEP'");
  exec(L"DELETE FROM host_Stawka WHERE hs_Nazwa = N'Składka na FEP'");
  auto b = bill();
  b->SetBillDate(day(2025, 3, 31));
  EXPECT_EQ(b->GetItem()->New(provider(), Variant(int32_t{3})), E_FAIL);
  EXPECT_NE(b->Errors().Text().find(L"\"Składka na FEP\" na dzień 2025-03-31"), std::wstring::npos)
      << b->Errors().Text();
  // The retry loads the whole context again.
  exec(L"INSERT INTO host_Stawka SELECT * FROM kept");
  auto again = calculated(day(2025, 3, 31), 100000);
  EXPECT_EQ(get(*again, L"ru_PracownikOtrzymuje"), 70224);
}

TEST_F(BillAmounts, DeductionsAboveTheNetShrinkAndTheAdditionsFollow) {
  auto b = new_bill(day(2025, 3, 31));
  ASSERT_EQ(b->PutFieldCurrency(L"ru_KwotaRachunku", zl(100000)), S_OK);
  ASSERT_EQ(b->PutFieldCurrency(L"ru_PotraceniaNetto", zl(200000)), S_OK);
  ASSERT_EQ(b->Recalculate(0), S_OK);
  // Net 779.90 with 77.66 of health: the deductions keep 702.24.
  expect(*b, {{L"ru_PracownikOtrzymuje", 0}, {L"ru_PotraceniaNetto", 70224}, {L"ru_NeRazem", -77990}}, "shortfall");
  EXPECT_EQ(get(*b, L"ru_Netto") + get(*b, L"ru_NeRazem"), get(*b, L"ru_PracownikOtrzymuje"));
}

TEST_F(BillAmounts, SplitsOfWhatIsReceived) {
  struct Case {
    const wchar_t* contract;
    LONG mode;
    Money typedCash, typedTransfer, transfer, cash;
  };
  const Case cases[] = {
      {L"ucp_PrzelewProcent = 100, ucp_PrzelewKwota = 0", 0, 0, 0, 70224, 0},
      {L"ucp_PrzelewProcent = 50, ucp_PrzelewKwota = 10", 0, 0, 0, 36112, 34112},
      {L"ucp_PrzelewProcent = 0, ucp_PrzelewKwota = 100000", 0, 0, 0, 70224, 0},
      {L"ucp_PrzelewProcent = 0, ucp_PrzelewKwota = 0", 1, 100000, 0, 0, 70224},
      {L"ucp_PrzelewProcent = 0, ucp_PrzelewKwota = 0", 2, 0, 20000, 20000, 50224},
  };
  for (const Case& c : cases) {
    contract(c.contract);
    auto b = calculated(day(2025, 3, 31), 100000);
    b->Calculator().splitMode = c.mode;
    ASSERT_EQ(b->PutFieldCurrency(L"ru_DoReki", zl(c.typedCash)), S_OK);
    ASSERT_EQ(b->PutFieldCurrency(L"ru_Przelew", zl(c.typedTransfer)), S_OK);
    ASSERT_EQ(b->Recalculate(8), S_OK);
    EXPECT_EQ(get(*b, L"ru_Przelew"), c.transfer) << com::to_utf8(c.contract) << " mode " << c.mode;
    EXPECT_EQ(get(*b, L"ru_DoReki"), c.cash) << com::to_utf8(c.contract) << " mode " << c.mode;
  }
}

// The annual limit of the pension base counts the year's other incomes.
TEST_F(BillAmounts, TheAnnualPensionBaseLimit) {
  // 2025 limit 260190.00: 259790.00 elsewhere leaves 400.00 for the bill.
  exec(L"INSERT INTO pr_InneDochody (pid_Id, pid_IdPracownika, pid_Rok, pid_Miesiac, pid_Typ, pid_Kwota) "
       L"VALUES (1, 7, 2025, 1, 0, 259790)");
  auto b = calculated(day(2025, 3, 31), 100000);
  bool exceeded = false;
  ASSERT_EQ(b->GetFieldBool(L"ru_PodstUbEmerRentPrzekroczona", &exceeded), S_OK);
  EXPECT_TRUE(exceeded);
  // The capital plan's base and the sickness base stay at the bill amount.
  expect(*b,
         {{L"ru_PodstUbEmerRent", 40000}, {L"ru_PodstPPK", 100000}, {L"ru_PodstUbChorWyp", 100000},
          {L"ru_ZUSEmer1Prac", 3904}, {L"ru_ZUSRentPrac", 600}, {L"ru_ZUSChorPrac", 2450}},
         "limit");
  exec(L"UPDATE pr_InneDochody SET pid_Kwota = 300000");
  auto over = calculated(day(2025, 3, 31), 100000);
  EXPECT_EQ(get(*over, L"ru_PodstUbEmerRent"), 0);
}

// FP and FGŚP stop from the month after the age limit is reached (women
// 55 by the module's switch); an exemption period includes both ends.
TEST_F(BillAmounts, LabourFundsByAgeAndExemptionPeriod) {
  contract(L"ucp_SkladkaFP = 1, ucp_SkladkaFGSP = 1, ucp_FPOdMinimalnej = 0");
  struct Case {
    const wchar_t* employee;
    Money fp;
  };
  const Case cases[] = {
      {L"pr_Plec = 1, pr_DataUrodzenia = '19700301'", 12250},  // 55 on 1 March: March still pays
      {L"pr_Plec = 1, pr_DataUrodzenia = '19700228'", 0},      // 55 in February
      {L"pr_Plec = 0, pr_DataUrodzenia = '19700228'", 12250},  // a man: 60
      {L"pr_ZwolnienieZeSkladekFPIFGSPOd = '20250101', pr_ZwolnienieZeSkladekFPIFGSPDo = '20250331'", 0},
      {L"pr_ZwolnienieZeSkladekFPIFGSPOd = '20250101', pr_ZwolnienieZeSkladekFPIFGSPDo = NULL", 12250},
  };
  for (const Case& c : cases) {
    exec(L"UPDATE pr_Pracownik SET pr_Plec = 0, pr_DataUrodzenia = NULL, pr_ZwolnienieZeSkladekFPIFGSPOd = NULL, "
         L"pr_ZwolnienieZeSkladekFPIFGSPDo = NULL");
    exec(L"UPDATE pr_Pracownik SET " + std::wstring(c.employee));
    auto b = calculated(day(2025, 3, 31), 500000);
    EXPECT_EQ(get(*b, L"ru_FP"), c.fp) << com::to_utf8(c.employee);
    EXPECT_EQ(get(*b, L"ru_FGSP"), c.fp ? 500 : 0) << com::to_utf8(c.employee);
  }
}

// With the minimum-wage test a month below it pays no FP; the month's other
// bills carry their part.
TEST_F(BillAmounts, LabourFundAgainstTheMinimumWageAndTheMonthsOtherBills) {
  contract(L"ucp_SkladkaFP = 1, ucp_FPOdMinimalnej = 1");
  auto small = calculated(day(2025, 3, 10), 300000);
  EXPECT_EQ(get(*small, L"ru_FP"), 0);
  ASSERT_EQ(small->GetItem()->Save(), S_OK) << small->Errors().Text();
  // 3000 + 2000 reaches 4666.00: FP on the month's 5000 less the 0 carried.
  auto second = calculated(day(2025, 3, 20), 200000);
  EXPECT_EQ(second->Calculator().MonthPensionBase(), 30000000);
  EXPECT_EQ(get(*second, L"ru_FP"), 12250);
}

TEST_F(BillAmounts, AReDatedBillIsABillOfItsNewDate) {
  auto b = calculated(day(2025, 3, 31), 100000);
  ASSERT_EQ(b->PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(day(2021, 6, 30))), S_OK);
  ASSERT_EQ(b->PutFieldCurrency(L"ru_PodatekProcent", zl(1700)), S_OK);
  ASSERT_EQ(b->Recalculate(5), S_OK);
  EXPECT_EQ(b->Calculator().HealthDeductibleRate(), 77500);
  expect(*b, {{L"ru_UbezpZdrowotne", 6687}, {L"ru_ZaliczkaNaPodatek", 5000}, {L"ru_PracownikOtrzymuje", 73524}},
         "re-dated");
}

TEST_F(BillAmounts, TheYoungExemptionStartsOnTheFirstOfAugust2019) {
  exec(L"UPDATE pr_Pracownik SET pr_DataUrodzenia = '20000101'");
  contract(L"ucp_ZwolnienieMlodych = 1");
  exec(L"INSERT INTO host_Stawka SELECT hs_Nazwa, '20190701', hs_TypWartosci, hs_Kwota, hs_TakNie, hs_Liczba, "
       L"hs_Tekst, hs_Uwagi FROM host_Stawka WHERE hs_DataOd = '20190801'");
  auto before = calculated(day(2019, 7, 31), 100000);
  EXPECT_EQ(get(*before, L"ru_PrzychodObjetyZwolnieniemZPIT"), 0);
  auto from = calculated(day(2019, 8, 1), 100000);
  EXPECT_EQ(get(*from, L"ru_PrzychodObjetyZwolnieniemZPIT"), 100000);
  // The year's limit already used up elsewhere: nothing is exempt.
  ASSERT_EQ(from->GetItem()->Save(), S_OK) << from->Errors().Text();
  exec(L"UPDATE plb_RachunekDoUmowyCP SET ru_PrzychodObjetyZwolnieniemZPIT = 8552800");
  auto after = calculated(day(2019, 9, 1), 100000);
  EXPECT_EQ(get(*after, L"ru_PrzychodObjetyZwolnieniemZPIT"), 0);
  EXPECT_EQ(get(*after, L"ru_BruttoDuze") - get(*after, L"ru_PrzychodObjetyZwolnieniemZPIT"), 100000);
}

// ---- The gross-up ----

TEST_F(BillAmounts, TheGrossUpFindsTheAmountOrKeepsTheOneItStartedFrom) {
  auto b = calculated(day(2025, 3, 31), 50000);
  auto& calc = b->Calculator();
  // An amount that pays exactly the target.
  ASSERT_EQ(calc.GrossUpToEmployeeReceives(zl(70224)), S_OK);
  EXPECT_EQ(get(*b, L"ru_PracownikOtrzymuje"), 70224);
  const Money found = get(*b, L"ru_KwotaRachunku");
  EXPECT_GT(found, 99000);
  EXPECT_LT(found, 101000);

  // What is received is whole grosze: a target between two is never hit,
  // and the miss leaves the bill at its amount, with the nearest amounts.
  ASSERT_EQ(b->PutFieldCurrency(L"ru_KwotaRachunku", zl(100000)), S_OK);
  ASSERT_EQ(b->Recalculate(0), S_OK);
  const CY between{7022450};  // 702.245
  EXPECT_EQ(calc.GrossUpToEmployeeReceives(between), RU_E_GROSSUP_NOEXACT);
  EXPECT_EQ(get(*b, L"ru_KwotaRachunku"), 100000);
  EXPECT_EQ(get(*b, L"ru_PracownikOtrzymuje"), 70224);
  ASSERT_TRUE(calc.NearBelow().known && calc.NearAbove().known);
  EXPECT_EQ(calc.NearBelow().receives.int64, zl(70224).int64);
  EXPECT_EQ(calc.NearAbove().receives.int64, zl(70225).int64);
  EXPECT_EQ(calc.NearAbove().amount.int64 - calc.NearBelow().amount.int64, 100);

  // A negative target lies outside what amounts from 0 give.
  EXPECT_EQ(calc.GrossUpToEmployeeReceives(zl(-100)), RU_E_GROSSUP_RANGE);
  EXPECT_EQ(get(*b, L"ru_KwotaRachunku"), 100000);
  // Target 0: amount 0 pays 0 and the first midpoint is 0 itself.
  EXPECT_EQ(calc.GrossUpToEmployeeReceives(CY{0}), RU_E_GROSSUP_NOEXACT);
  EXPECT_EQ(get(*b, L"ru_KwotaRachunku"), 100000);
}

}  // namespace
}  // namespace payroll::bills::testing

namespace payroll::bills::testing {
namespace {

// PIT act art. 41 sec. 1 with art. 31b and art. 32 sec. 3 as amended by the
// act of 9 June 2022 (from 2023): a mandate taxed by the scale whose
// contractor filed PIT-2 has the month's advances lowered by 1/12, 1/24 or
// 1/36 of 3600.00 (300, 150, 100), never below 0; a flat-rate bill and a
// bill before 2023 ignore it. Mandate as above: ZUS 13.71 %, 20 % costs,
// 12 %, health 9 % not deducted.
TEST_F(BillAmounts, TheContractorsStatementLowersTheMonthsAdvances) {
  struct Case {
    const char* what;
    int part;
    DATE date;
    Money amount;
    std::vector<Expect> expected;
  };
  const std::vector<Case> cases = {
      // 1000.00 in 2023: 690 x 12 % = 82.80, less 300 would be below 0: no
      // advance; received 862.90 - 77.66 = 785.24.
      {"1/12 in 2023 below 0", 12, day(2023, 3, 31), 100000,
       {{L"ru_Podatek", 8280}, {L"ru_KwotaZmniejszajaca", 8280}, {L"ru_ZaliczkaNaPodatek", 0},
        {L"ru_PracownikOtrzymuje", 78524}}},
      // 5000.00 in 2025: ZUS 488 + 75 + 122.50 = 685.50; 4314.50 - 862.90 ->
      // 3452 x 12 % = 414.24 - 150 -> 264; health 388.31; received 4314.50 -
      // 264 - 388.31 = 3662.19.
      {"1/24 in 2025", 24, day(2025, 3, 31), 500000,
       {{L"ru_Podatek", 41424}, {L"ru_KwotaZmniejszajaca", 15000}, {L"ru_ZaliczkaNaPodatek", 26400},
        {L"ru_PracownikOtrzymuje", 366219}}},
      // 414.24 - 100 -> 314.
      {"1/36 in 2023", 36, day(2023, 3, 31), 500000,
       {{L"ru_KwotaZmniejszajaca", 10000}, {L"ru_ZaliczkaNaPodatek", 31400}, {L"ru_PracownikOtrzymuje", 361219}}},
      {"1/12 before 2023", 12, day(2022, 9, 30), 100000,
       {{L"ru_KwotaZmniejszajaca", 0}, {L"ru_ZaliczkaNaPodatek", 8300}}},
      {"no statement in 2023", 0, day(2023, 3, 31), 100000,
       {{L"ru_KwotaZmniejszajaca", 0}, {L"ru_ZaliczkaNaPodatek", 8300}}},
  };
  for (const Case& c : cases) {
    contract(L"ucp_KwotaZmniejszajacaCzesc = " + std::to_wstring(c.part));
    auto b = calculated(c.date, c.amount);
    for (const Expect& e : c.expected) EXPECT_EQ(get(*b, e.column), e.grosze) << c.what << ": " << com::to_utf8(e.column);
  }
}

// The month's statement amount is taken once: a 1000.00 bill took 82.80 of
// the 300.00, a 5000.00 bill of the same month takes the 217.20 left: 414.24
// - 217.20 = 197.04 -> 197. A flat-rate bill of 200.00 ignores it: 21.
TEST_F(BillAmounts, TheStatementIsTakenOnceAMonthAndNotByAFlatRateBill) {
  contract(L"ucp_KwotaZmniejszajacaCzesc = 12");
  auto first = calculated(day(2023, 5, 10), 100000);
  ASSERT_EQ(first->GetItem()->Save(), S_OK) << first->Errors().Text();
  auto second = calculated(day(2023, 5, 31), 500000);
  expect(*second, {{L"ru_KwotaZmniejszajaca", 21720}, {L"ru_ZaliczkaNaPodatek", 19700}}, "second of the month");
  auto june = calculated(day(2023, 6, 1), 500000);
  expect(*june, {{L"ru_KwotaZmniejszajaca", 30000}, {L"ru_ZaliczkaNaPodatek", 11400}}, "next month");

  contract(L"ucp_SkladkaUbezpChor = 0");
  auto flat = new_bill(day(2025, 3, 31));
  ASSERT_EQ(flat->SetFlatRate(VARIANT_TRUE), S_OK) << flat->Errors().Text();
  ASSERT_EQ(flat->PutFieldCurrency(L"ru_KwotaRachunku", zl(20000)), S_OK);
  ASSERT_EQ(flat->Recalculate(0), S_OK) << flat->Errors().Text();
  expect(*flat, {{L"ru_KwotaZmniejszajaca", 0}, {L"ru_ZaliczkaNaPodatek", 2100}}, "flat rate");
}

}  // namespace
}  // namespace payroll::bills::testing
