// The basic payroll's bill of a civil-law contract over the rates service's
// real values: the worked bill to the grosz over every column, bills under
// the law of their issue dates, the cases of the contributions, tax and
// health, the failures of the calculation, the save's checks, the
// hand-over guards, the delete and the printout.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "base/service/lookup_testing.h"
#include "host/accounting/accounting.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "place/payroll/calc_helpers.h"
#include "payroll/print/hostprint.h"
#include "place/payroll/civil_bill.h"
#include "place/payroll/civil_contract.h"
#include "place/payroll/payroll_testing.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/rtinstance.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using testing::Zl;


// The contribution switches of a contract.
struct Switches {
  bool pension = true, disability = true, sickness = false, accident = true, health = true, fp = true, fgsp = true;
};

class Bill : public testing::CalculatedPayrollFixture {
 protected:
  static void SetUpTestSuite() {
    CalculatedPayrollFixture::SetUpTestSuite();
    cookies.push_back(host::accounting::register_accounting());
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    cookies.clear();
    CalculatedPayrollFixture::TearDownTestSuite();
  }
  static inline std::vector<DWORD> cookies;

  void SetUp() override {
    CalculatedPayrollFixture::SetUp();
    host::accounting::clear_failures();
    host::payroll::clear_calls();
    exec(L"UPDATE pl_ParametrUmowyCP SET pucp_RachKUP=20, pucp_RachPodatek=17");
    person(1);
    civil(5, 1);
  }

 public:
  void person(LONG id, std::optional<DATE> born = {}, LONG insurance = 1) {
    employee(id, L"Nowak", L"Jan");
    connection->Execute(L"UPDATE pr_Pracownik SET pr_DataUrodzenia=?, pr_RodzajUbezp=? WHERE pr_Id=?",
                        {date_or_null(born), Variant(int32_t{insurance}), Variant(int32_t{id})});
  }
  // A civil-law contract of the person for 1000.00 paid whole by transfer.
  void civil(LONG id, LONG personId, Switches s = {}, bool exempt = false) {
    auto b = [](bool on) { return Variant(int32_t{on ? 1 : 0}); };
    connection->Execute(
        L"INSERT INTO pl_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer, ucp_Kwota, ucp_Rodzaj, ucp_DataOd, "
        L"ucp_TytulUbezp, ucp_SkladkaUbezpEm, ucp_SkladkaUbezpRe, ucp_SkladkaUbezpChor, ucp_SkladkaUbezpWyp, "
        L"ucp_SkladkaUbezpZdr, ucp_SkladkaFP, ucp_SkladkaFGSP, ucp_ZwolnienieZPodatku, ucp_PrzelewNaKonto) VALUES "
        L"(?, ?, ?, 1000, 1, '2019-01-01', N'0411', ?, ?, ?, ?, ?, ?, ?, ?, 1)",
        {Variant(int32_t{id}), Variant(int32_t{personId}), Variant(L"UCP/" + std::to_wstring(id)), b(s.pension),
         b(s.disability), b(s.sickness), b(s.accident), b(s.health), b(s.fp), b(s.fgsp), b(exempt)});
  }
  ComPtr<IPtxItem> create() {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoRachunekDoUmowyCP, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    return item;
  }
  static CCoRachunekDoUmowyCP& object(const ComPtr<IPtxItem>& item) {
    return *static_cast<CCoRachunekDoUmowyCP*>(ComPtr<IRachunekDoUmowyCP>(item.query<IRachunekDoUmowyCP>()).get());
  }
  // A new bill of the contract issued on the day for the amount (the
  // contract's when none), calculated.
  ComPtr<IPtxItem> bill(LONG contractId, DATE issued, std::optional<int64_t> amount = {}, bool flat = false) {
    ComPtr<IPtxItem> item = create();
    EXPECT_EQ(item->New(provider(), Variant(int32_t{contractId})), S_OK) << com::take_error_description();
    CCoRachunekDoUmowyCP& o = object(item);
    o.PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(issued));
    if (amount) o.PutFieldCurrency(L"ru_Kwota", CY{*amount});
    o.PutFieldBool(L"ru_Ryczalt", flat ? TRUE : FALSE);
    EXPECT_EQ(o.Calculate(0), S_OK) << com::take_error_description();
    o.PutFieldString(L"ru_Numer", (L"R/" + std::to_wstring(++numbers_)).c_str());
    return item;
  }
  static int64_t amount(const ComPtr<IPtxItem>& item, const wchar_t* column) {
    CY v{};
    EXPECT_EQ(object(item).GetFieldCurrency(column, &v), S_OK) << column;
    return v.int64;
  }
  static bool flag(const ComPtr<IPtxItem>& item, const wchar_t* column) {
    bool b = false;
    object(item).GetFieldBool(column, &b);
    return b;
  }
  // Every currency column of the bill.
  static std::map<std::wstring, int64_t> amounts(const ComPtr<IPtxItem>& item) {
    std::map<std::wstring, int64_t> out;
    auto fields = object(item).GetRecordset(0)->Fields();
    for (LONG i = 0; i < fields->Count(); ++i)
      if (fields->Item(i)->Type() == db::adCurrency)
        out[fields->Item(i)->Name()] = amount(item, fields->Item(i)->Name().c_str());
    return out;
  }
  void states(LONG billId, LONG amountPart, LONG contributions) {
    connection->Execute(L"UPDATE pl_RachunekDoUmowyCP SET ru_StatusImportu=?, ru_StatusImportuSkladek=? WHERE ru_Id=?",
                        {Variant(int32_t{amountPart}), Variant(int32_t{contributions}), Variant(int32_t{billId})});
  }
  ComPtr<IPtxItem> loaded(LONG id) {
    ComPtr<IPtxItem> item = create();
    EXPECT_EQ(item->Load(provider(), Variant(int32_t{id})), S_OK) << com::take_error_description();
    return item;
  }
  int numbers_ = 0;
};

TEST_F(Bill, TheWorkedBillToTheGroszOverEveryColumn) {
  auto item = bill(5, day(2020, 3, 15));
  const std::map<std::wstring, int64_t> expected = {
      {L"ru_Kwota", Zl("1000")},
      {L"ru_PrzychodObjetyZwolnieniemZPIT", 0},
      {L"ru_PodstUbEmerRent", Zl("1000")},
      {L"ru_KosztUzyskProcent", Zl("20")},
      {L"ru_PodatekProcent", Zl("17")},
      {L"ru_ZUSEmer1Prac", Zl("97.60")},
      {L"ru_ZUSEmer2Prac", 0},
      {L"ru_ZUSRentPrac", Zl("15")},
      {L"ru_ZUSChorPrac", 0},
      {L"ru_ZUSEmer1Firma", Zl("97.60")},
      {L"ru_ZUSRentFirma", Zl("65")},
      {L"ru_ZUSWypFirma", Zl("16.70")},
      {L"ru_FP", Zl("24.50")},
      {L"ru_FGSP", Zl("1")},
      {L"ru_ZUSPrac", Zl("112.60")},
      {L"ru_ZUSFirma", Zl("204.80")},
      {L"ru_ZUSRazem", Zl("317.40")},
      {L"ru_ZusPracZeZwolnionych", 0},
      {L"ru_KwotaBrutto", Zl("887.40")},
      {L"ru_KosztUzysk", Zl("177.48")},
      {L"ru_PodstawaOpodatkowania", Zl("710")},
      {L"ru_Podatek", Zl("120.70")},
      {L"ru_PodstUbZdr", Zl("887.40")},
      {L"ru_PodstUbZdrZeZwolnionych", 0},
      {L"ru_UbezpZdrowotne", Zl("68.77")},
      {L"ru_UbezpZdrowotne2", Zl("11.10")},
      {L"ru_ZaliczkaNaPodatek", Zl("52")}, {L"ru_KwotaZmniejszajaca", 0},
      {L"ru_KwotaNetto", Zl("766.63")},
      {L"ru_PracownikOtrzymuje", Zl("755.53")},
      {L"ru_Przelew", Zl("755.53")},
      {L"ru_ObciazeniePracodawcy", Zl("1204.80")},
  };
  EXPECT_EQ(amounts(item), expected);
  EXPECT_FALSE(flag(item, L"ru_PonizejLimituPIT8B"));
  EXPECT_FALSE(flag(item, L"ru_PodstUbEmerRentPrzekroczona"));
  // Saved as calculated.
  ASSERT_EQ(item->Save(), S_OK) << com::take_error_description();
  EXPECT_EQ(amounts(loaded(object(item).GetObjectIdLong())), expected);
}

TEST_F(Bill, ANewBillTakesItsContractsAmountTodayAndTheSigningUser) {
  auto item = create();
  ASSERT_EQ(item->New(provider(), Variant(int32_t{5})), S_OK) << com::take_error_description();
  CCoRachunekDoUmowyCP& o = object(item);
  EXPECT_EQ(o.PersonId(), 1);
  EXPECT_EQ(amount(item, L"ru_Kwota"), Zl("1000"));
  const DATE today = CBroOleDateTime::GetCurrentDate();
  EXPECT_EQ(o.IssueDate(), today);
  Variant zus;
  o.GetFieldVariant(L"ru_DataZUS", &zus);
  EXPECT_EQ(zus.to_date(), today);
  LONG user = 0, year = 0;
  o.GetFieldLong(L"ru_IdOsobyWyst", &user);
  o.GetFieldLong(L"ru_RokPrzychodu", &year);
  EXPECT_EQ(user, 1);
  EXPECT_EQ(year, calc::Parts(today).year);
  EXPECT_FALSE(flag(item, L"ru_Ryczalt"));
  EXPECT_GT(amount(item, L"ru_PracownikOtrzymuje"), 0);  // calculated
  // A contract without an amount leaves 0.
  exec(L"UPDATE pl_UmowaCP SET ucp_Kwota = NULL WHERE ucp_Id = 5");
  auto none = create();
  ASSERT_EQ(none->New(provider(), Variant(int32_t{5})), S_OK);
  EXPECT_EQ(amount(none, L"ru_Kwota"), 0);
  // No such contract: nothing is made.
  com::take_error_description();
  EXPECT_EQ(create()->New(provider(), Variant(int32_t{99})), E_INVALIDARG);
  EXPECT_EQ(com::take_error_description(), L"Nie można dodać rachunku bez umowy.");
}

TEST_F(Bill, WithoutAContractIdTheSelectionListChoosesOrCancelsTheBill) {
  {
    ui::testing::ScriptedUser user;
    user.PickRow(IDC_UMOWYCP_GRID, 0).Press(IDOK);
    auto item = create();
    ASSERT_EQ(item->New(provider(), Variant()), S_OK) << com::take_error_description();
    LONG contract = 0;
    object(item).GetFieldLong(L"ru_IdUmowy", &contract);
    EXPECT_EQ(contract, 5);
  }
  ui::testing::ScriptedUser user;
  user.Cancel();
  auto item = create();
  EXPECT_EQ(item->New(provider(), Variant()), S_FALSE);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_RachunekDoUmowyCP"), 0);
}

TEST_F(Bill, ARestartKeepsWhatEarlierStagesGaveAndStageOneRestoresThePercents) {
  auto item = bill(5, day(2020, 3, 15));
  CCoRachunekDoUmowyCP& o = object(item);
  // A tax percent typed on the tax page: stage 4 on keeps it.
  o.PutFieldCurrency(L"ru_PodatekProcent", CY{Zl("32")});
  ASSERT_EQ(o.Calculate(4), S_OK);
  EXPECT_EQ(amount(item, L"ru_Podatek"), Zl("227.20"));
  EXPECT_EQ(amount(item, L"ru_PodatekProcent"), Zl("32"));
  // A new amount restarts at stage 1, which gives the default percent back.
  o.PutFieldCurrency(L"ru_Kwota", CY{Zl("2000")});
  ASSERT_EQ(o.Calculate(1), S_OK);
  EXPECT_EQ(amount(item, L"ru_PodatekProcent"), Zl("17"));
  EXPECT_EQ(amount(item, L"ru_ZUSPrac"), Zl("225.20"));
  // A contribution typed in stays from stage 2 on.
  o.PutFieldCurrency(L"ru_ZUSRentPrac", CY{0});
  ASSERT_EQ(o.Calculate(2), S_OK);
  EXPECT_EQ(amount(item, L"ru_ZUSPrac"), Zl("195.20"));
  EXPECT_EQ(amount(item, L"ru_ZUSRentPrac"), 0);
  // No stage above 7.
  o.PutFieldCurrency(L"ru_ObciazeniePracodawcy", CY{0});
  EXPECT_EQ(o.Calculate(8), S_OK);
  EXPECT_EQ(amount(item, L"ru_ObciazeniePracodawcy"), 0);
}

TEST_F(Bill, BillsUnderTheLawOfTheirIssueDates) {
  struct Case {
    DATE issued;
    const char *taxPercent, *advance, *health, *nonDeducted, *net, *paid;
  };
  // 887.40 after contributions, 20 % costs, a taxable base of 710.
  const Case cases[] = {
      {day(2019, 9, 15), "18", "59", "68.77", "11.10", "759.63", "748.53"},
      {day(2020, 3, 15), "17", "52", "68.77", "11.10", "766.63", "755.53"},
      // From 2022 the whole 9 % is paid and nothing is deducted.
      {day(2022, 3, 15), "17", "121", "0", "79.87", "766.40", "686.53"},
      {day(2022, 9, 15), "12", "85", "0", "79.87", "802.40", "722.53"},
      {day(2024, 3, 15), "12", "85", "0", "79.87", "802.40", "722.53"},
      {day(2024, 9, 15), "12", "85", "0", "79.87", "802.40", "722.53"},
  };
  for (const Case& c : cases) {
    auto item = bill(5, c.issued);
    const std::string at = com::to_utf8(CBroOleDateTime(c.issued).Format(L"%Y-%m-%d"));
    EXPECT_EQ(amount(item, L"ru_PodatekProcent"), Zl(c.taxPercent)) << at;
    EXPECT_EQ(amount(item, L"ru_ZaliczkaNaPodatek"), Zl(c.advance)) << at;
    EXPECT_EQ(amount(item, L"ru_UbezpZdrowotne"), Zl(c.health)) << at;
    EXPECT_EQ(amount(item, L"ru_UbezpZdrowotne2"), Zl(c.nonDeducted)) << at;
    EXPECT_EQ(amount(item, L"ru_KwotaNetto"), Zl(c.net)) << at;
    EXPECT_EQ(amount(item, L"ru_PracownikOtrzymuje"), Zl(c.paid)) << at;
  }
}

// PIT act art. 41 sec. 1 with art. 31b and art. 32 sec. 3 as amended by the
// act of 9 June 2022 (from 2023): the contractor's statement (PIT-2) lowers
// the month's advances of bills taxed by the scale by 1/12, 1/24 or 1/36 of
// 3600.00, never below 0; bills before 2023 and flat-rate bills ignore it.
// Contract 5: ZUS 9.76 % + 1.5 %, 20 % costs, 12 %, health 9 % not deducted.
TEST_F(Bill, TheContractorsStatementLowersTheMonthsAdvances) {
  struct Case {
    const char* what;
    int part;
    DATE issued;
    const char *amount, *tax, *relief, *advance, *paid;
  };
  const Case cases[] = {
      // 1000.00: 887.40 - 177.48 -> 710 x 12 % = 85.20, less 300 below 0: no
      // advance; paid 887.40 - 79.87 = 807.53.
      {"1/12 in 2023 below 0", 12, day(2023, 3, 15), "1000", "85.20", "85.20", "0", "807.53"},
      // 5000.00: ZUS 488 + 75 = 563; 4437 - 887.40 -> 3550 x 12 % = 426.00 -
      // 150 -> 276; health 399.33; paid 4437 - 276 - 399.33 = 3761.67.
      {"1/24 in 2025", 24, day(2025, 3, 15), "5000", "426", "150", "276", "3761.67"},
      // 426.00 - 100 -> 326; paid 3711.67.
      {"1/36 in 2023", 36, day(2023, 3, 15), "5000", "426", "100", "326", "3711.67"},
      {"1/12 before 2023", 12, day(2022, 9, 15), "1000", "85.20", "0", "85", "722.53"},
  };
  LONG n = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    civil(++n, 1);
    exec(L"UPDATE pl_UmowaCP SET ucp_KwotaZmniejszajacaCzesc=" + std::to_wstring(c.part) + L" WHERE ucp_Id=" +
         std::to_wstring(n));
    auto item = bill(n, c.issued, Zl(c.amount));
    EXPECT_EQ(amount(item, L"ru_Podatek"), Zl(c.tax));
    EXPECT_EQ(amount(item, L"ru_KwotaZmniejszajaca"), Zl(c.relief));
    EXPECT_EQ(amount(item, L"ru_ZaliczkaNaPodatek"), Zl(c.advance));
    EXPECT_EQ(amount(item, L"ru_PracownikOtrzymuje"), Zl(c.paid));
  }
  // Once a month: a saved 1000.00 bill took 85.20, a 5000.00 bill of the
  // same month the 214.80 left: 426.00 - 214.80 = 211.20 -> 211. A flat-rate
  // bill ignores it: 100.00 at 12 % = 12.
  exec(L"UPDATE pl_UmowaCP SET ucp_KwotaZmniejszajacaCzesc=12 WHERE ucp_Id=5");
  auto first = bill(5, day(2023, 5, 10));
  ASSERT_EQ(first->Save(), S_OK) << com::take_error_description();
  auto second = bill(5, day(2023, 5, 31), Zl("5000"));
  EXPECT_EQ(amount(second, L"ru_KwotaZmniejszajaca"), Zl("214.80"));
  EXPECT_EQ(amount(second, L"ru_ZaliczkaNaPodatek"), Zl("211"));
  auto flat = bill(5, day(2023, 6, 15), Zl("100"), true);
  EXPECT_EQ(amount(flat, L"ru_KwotaZmniejszajaca"), 0);
  EXPECT_EQ(amount(flat, L"ru_ZaliczkaNaPodatek"), Zl("12"));
}

TEST_F(Bill, TheHealthContributionIsCappedAtTheTaxOnlyTo2021) {
  exec(L"UPDATE pl_ParametrUmowyCP SET pucp_RachKUP=50");
  // 2020: tax 75.48 below the whole health of 79.87: the part not deducted
  // is what the tax leaves, less the advance's rounding.
  auto capped = bill(5, day(2020, 3, 15));
  EXPECT_EQ(amount(capped, L"ru_Podatek"), Zl("75.48"));
  EXPECT_EQ(amount(capped, L"ru_UbezpZdrowotne"), Zl("68.77"));
  EXPECT_EQ(amount(capped, L"ru_ZaliczkaNaPodatek"), Zl("7"));
  EXPECT_EQ(amount(capped, L"ru_UbezpZdrowotne2"), Zl("7"));
  EXPECT_EQ(amount(capped, L"ru_PracownikOtrzymuje"), Zl("804.63"));
  // 2024: the full 79.87 whatever the tax (the cap would leave 781.40).
  auto full = bill(5, day(2024, 3, 15));
  EXPECT_EQ(amount(full, L"ru_Podatek"), Zl("53.28"));
  EXPECT_EQ(amount(full, L"ru_ZaliczkaNaPodatek"), Zl("53"));
  EXPECT_EQ(amount(full, L"ru_UbezpZdrowotne2"), Zl("79.87"));
  EXPECT_EQ(amount(full, L"ru_PracownikOtrzymuje"), Zl("754.53"));
}

TEST_F(Bill, ContributionCases) {
  // The second pillar is the insured's half of its rate.
  person(2, {}, 3);
  civil(6, 2);
  auto pillar = bill(6, day(2020, 3, 15));
  EXPECT_EQ(amount(pillar, L"ru_ZUSEmer2Prac"), Zl("14.60"));
  EXPECT_EQ(amount(pillar, L"ru_ZUSEmer1Prac"), Zl("83.00"));
  EXPECT_EQ(amount(pillar, L"ru_ZUSEmer1Firma"), Zl("97.60"));
  EXPECT_EQ(amount(pillar, L"ru_ZUSPrac"), Zl("112.60"));
  auto one = bill(5, day(2020, 3, 15));
  EXPECT_EQ(amount(one, L"ru_ZUSEmer2Prac"), 0);
  EXPECT_EQ(amount(one, L"ru_ZUSEmer1Prac"), Zl("97.60"));

  // Disability: split from 2007-07-01 while the host allows it.
  exec(L"INSERT INTO host_Stawka (hs_Nazwa, hs_DataOd, hs_TypWartosci, hs_Kwota, hs_TakNie, hs_Liczba, hs_Tekst) "
       L"SELECT hs_Nazwa, '2007-01-01', hs_TypWartosci, hs_Kwota, hs_TakNie, hs_Liczba, hs_Tekst FROM host_Stawka "
       L"WHERE hs_DataOd = '2019-01-01'");
  for (const auto& [issued, employee, employer] :
       {std::tuple{day(2007, 6, 30), "40", "40"}, std::tuple{day(2007, 7, 1), "15", "65"}}) {
    auto item = bill(5, issued);
    EXPECT_EQ(amount(item, L"ru_ZUSRentPrac"), Zl(employee));
    EXPECT_EQ(amount(item, L"ru_ZUSRentFirma"), Zl(employer));
  }
  switch_off(37);
  auto refused = bill(5, day(2020, 3, 15));
  EXPECT_EQ(amount(refused, L"ru_ZUSRentPrac"), Zl("40"));
  EXPECT_EQ(amount(refused, L"ru_ZUSRentFirma"), Zl("40"));
}

TEST_F(Bill, ThreeBillsOfAMonthAgainstTheSicknessLimit) {
  Switches s;
  s.sickness = true;
  person(3);
  civil(7, 3, s);
  // "Limit chorobowego" of 2020: 13067.50.
  auto first = bill(7, day(2020, 3, 2), Zl("10000"));
  EXPECT_EQ(amount(first, L"ru_ZUSChorPrac"), Zl("245"));
  ASSERT_EQ(first->Save(), S_OK);
  auto second = bill(7, day(2020, 3, 20), Zl("5000"));
  EXPECT_EQ(amount(second, L"ru_ZUSChorPrac"), Zl("75.15"));  // on 3067.50
  ASSERT_EQ(second->Save(), S_OK);
  auto third = bill(7, day(2020, 3, 31), Zl("1000"));
  EXPECT_EQ(amount(third, L"ru_ZUSChorPrac"), 0);
  // Another month starts anew.
  EXPECT_EQ(amount(bill(7, day(2020, 4, 1), Zl("1000")), L"ru_ZUSChorPrac"), Zl("24.50"));
}

TEST_F(Bill, BelowThePit8LimitAndFlatRate) {
  Switches none;
  none.pension = none.disability = none.accident = none.health = none.fp = none.fgsp = false;
  person(4);
  civil(8, 4, none);
  // One grosz below the limit without an employment contract: no costs, the
  // advance is the tax.
  auto below = bill(8, day(2024, 3, 15), Zl("199.99"));
  EXPECT_TRUE(flag(below, L"ru_PonizejLimituPIT8B"));
  EXPECT_EQ(amount(below, L"ru_KosztUzysk"), 0);
  EXPECT_EQ(amount(below, L"ru_PodstawaOpodatkowania"), Zl("200"));
  EXPECT_EQ(amount(below, L"ru_ZaliczkaNaPodatek"), Zl("24"));
  // The limit itself, or an employment contract in force: costs and scale.
  for (const auto& [amountText, employed] : {std::pair{"200", false}, std::pair{"199.99", true}}) {
    if (employed) contract(40, 4, day(2024, 1, 1));
    auto item = bill(8, day(2024, 3, 15), Zl(amountText));
    EXPECT_FALSE(flag(item, L"ru_PonizejLimituPIT8B")) << amountText;
    EXPECT_EQ(amount(item, L"ru_KosztUzysk"), Zl("40")) << amountText;
  }
  // Flat-rate 100.00 in 2019 at 18 %: taxed on the amount, nothing deducted,
  // the whole health not deducted.
  Switches healthOnly = none;
  healthOnly.health = true;
  person(5);
  civil(9, 5, healthOnly);
  auto flat = bill(9, day(2019, 9, 15), Zl("100"), true);
  EXPECT_EQ(amount(flat, L"ru_KosztUzyskProcent"), 0);
  EXPECT_EQ(amount(flat, L"ru_PodatekProcent"), Zl("18"));
  EXPECT_EQ(amount(flat, L"ru_PodstawaOpodatkowania"), Zl("100"));
  EXPECT_EQ(amount(flat, L"ru_Podatek"), Zl("18"));
  EXPECT_EQ(amount(flat, L"ru_UbezpZdrowotne"), 0);
  EXPECT_EQ(amount(flat, L"ru_UbezpZdrowotne2"), Zl("9"));
  EXPECT_EQ(amount(flat, L"ru_ZaliczkaNaPodatek"), Zl("18"));
  EXPECT_EQ(amount(flat, L"ru_PracownikOtrzymuje"), Zl("73"));
}

TEST_F(Bill, UnderTwentySixUpToAndIncludingTheBirthday) {
  Switches s;
  person(6, day(1998, 5, 10));
  civil(10, 6, s, true);
  auto birthday = bill(10, day(2024, 5, 10));
  EXPECT_EQ(amount(birthday, L"ru_PrzychodObjetyZwolnieniemZPIT"), Zl("1000"));
  EXPECT_EQ(amount(birthday, L"ru_ZusPracZeZwolnionych"), Zl("112.60"));
  EXPECT_EQ(amount(birthday, L"ru_KwotaBrutto"), 0);
  EXPECT_EQ(amount(birthday, L"ru_ZaliczkaNaPodatek"), 0);
  EXPECT_EQ(amount(birthday, L"ru_UbezpZdrowotne2"), Zl("79.87"));
  EXPECT_EQ(amount(birthday, L"ru_KwotaNetto"), Zl("887.40"));
  EXPECT_EQ(amount(birthday, L"ru_PracownikOtrzymuje"), Zl("807.53"));
  auto after = bill(10, day(2024, 5, 11));
  EXPECT_EQ(amount(after, L"ru_PrzychodObjetyZwolnieniemZPIT"), 0);
  EXPECT_EQ(amount(after, L"ru_PracownikOtrzymuje"), Zl("722.53"));
  // A contract not marked exempt gives no exemption; nor does a flat-rate bill.
  civil(11, 6, s, false);
  EXPECT_EQ(amount(bill(11, day(2024, 5, 10)), L"ru_PrzychodObjetyZwolnieniemZPIT"), 0);
  EXPECT_EQ(amount(bill(10, day(2024, 5, 10), Zl("150"), true), L"ru_PrzychodObjetyZwolnieniemZPIT"), 0);
  // What the year has exempted so far counts against the limit, payouts by
  // their payment date: a December list paid in January counts in January's year.
  exec(L"UPDATE pr_Pracownik SET pr_DataUrodzenia='2000-01-01' WHERE pr_Id=6");
  contract(41, 6, day(2023, 1, 1));
  list(90, day(2023, 12, 1), true, true, day(2024, 1, 10));
  payout(900, 90, 41);
  exec(L"UPDATE pl_Wyplata SET wyp_PrzychodObjetyZwolnieniemZPIT=85000 WHERE wyp_Id=900");
  EXPECT_EQ(amount(bill(10, day(2024, 5, 10)), L"ru_PrzychodObjetyZwolnieniemZPIT"), Zl("528"));
}

TEST_F(Bill, TheAnnualPensionBaseCountsPayoutsByPaymentDateAndBillsWithPension) {
  // "Limit naliczania składek ZUS" of 2024: 234720.00. A December list paid
  // in January counts in January's year.
  contract(42, 1, day(2023, 1, 1));
  list(91, day(2023, 12, 1), true, true, day(2024, 1, 10));
  payout(901, 91, 42);
  exec(L"UPDATE pl_Wyplata SET wyp_PodstUbEmerRent=234320 WHERE wyp_Id=901");
  // An earlier bill without pension or disability does not count; one with them does.
  Switches none;
  none.pension = none.disability = false;
  civil(13, 1, none);
  ASSERT_EQ(bill(13, day(2024, 1, 20), Zl("5000"))->Save(), S_OK);
  ASSERT_EQ(bill(5, day(2024, 1, 25), Zl("100"))->Save(), S_OK);
  auto item = bill(5, day(2024, 2, 1));
  EXPECT_EQ(amount(item, L"ru_PodstUbEmerRent"), Zl("300"));
  EXPECT_TRUE(flag(item, L"ru_PodstUbEmerRentPrzekroczona"));
  EXPECT_EQ(amount(item, L"ru_ZUSEmer1Prac"), Zl("29.28"));
  // Above the limit already: no base.
  exec(L"UPDATE pl_Wyplata SET wyp_PodstUbEmerRent=240000 WHERE wyp_Id=901");
  auto over = bill(5, day(2024, 2, 1));
  EXPECT_EQ(amount(over, L"ru_PodstUbEmerRent"), 0);
  EXPECT_EQ(amount(over, L"ru_ZUSEmer1Prac"), 0);
  // The same list in the year before the payment counts nothing then.
  EXPECT_FALSE(flag(bill(5, day(2023, 12, 20)), L"ru_PodstUbEmerRentPrzekroczona"));
}

TEST_F(Bill, ACalculationThatCannotReadItsRatesFailsAndIsNotSaved) {
  auto item = bill(5, day(2024, 3, 15));
  exec(L"DELETE FROM host_Stawka WHERE hs_Nazwa = N'Limit chorobowego'");
  CCoRachunekDoUmowyCP& o = object(item);
  com::take_error_description();
  EXPECT_TRUE(FAILED(o.Calculate(0)));
  const std::wstring why = com::take_error_description();
  EXPECT_NE(why.find(L"Limit chorobowego"), std::wstring::npos) << com::to_utf8(why);
  EXPECT_NE(why.find(L"2024-03-15"), std::wstring::npos);
  EXPECT_TRUE(FAILED(item->Save()));
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_RachunekDoUmowyCP"), 0);
  // A new bill whose calculation fails is not made.
  EXPECT_TRUE(FAILED(create()->New(provider(), Variant(int32_t{5}))));
  // A failed year sum fails its stage, never taken as 0.
  exec(L"INSERT INTO host_Stawka (hs_Nazwa, hs_DataOd, hs_TypWartosci, hs_Kwota) VALUES (N'Limit chorobowego', "
       L"'2019-01-01', 0, 10000)");
  ASSERT_EQ(o.Calculate(0), S_OK);
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.path().string().c_str(), &raw), SQLITE_OK);
    // The schema's collation, only so that the rename can rewrite it.
    sqlite3_create_collation(raw, "pv_pl", SQLITE_UTF8, nullptr, [](void*, int a, const void* x, int b, const void* y) {
      const int n = std::memcmp(x, y, static_cast<size_t>(std::min(a, b)));
      return n != 0 ? n : a - b;
    });
    EXPECT_EQ(sqlite3_exec(raw, "ALTER TABLE pl_Wyplata RENAME COLUMN wyp_PrzychodObjetyZwolnieniemZPIT TO wyp_Gone",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);
  }
  person(7, day(2005, 1, 1));
  civil(12, 7, {}, true);
  com::take_error_description();
  EXPECT_TRUE(FAILED(create()->New(provider(), Variant(int32_t{12}))));
  EXPECT_NE(com::take_error_description().find(L"podstawy, znaczniki"), std::wstring::npos);
  // A bill that needs no exempt sum still calculates.
  EXPECT_EQ(create()->New(provider(), Variant(int32_t{5})), S_OK);
}

TEST_F(Bill, TheSaveChecksTheNumberAndTheFlatRateLimit) {
  auto first = bill(5, day(2024, 3, 15));
  object(first).PutFieldString(L"ru_Numer", L"R/1");
  ASSERT_EQ(first->Save(), S_OK);
  // An empty number, and a used one.
  for (const auto& [number, message] : {std::pair{L"", kBillNumberRequired}, std::pair{L"R/1", kBillNumberUnique}}) {
    auto item = bill(5, day(2024, 3, 15));
    CCoRachunekDoUmowyCP& o = object(item);
    o.PutFieldString(L"ru_Numer", number);
    o.Errors().Clear();
    EXPECT_EQ(o.Validate(), E_FAIL);
    ASSERT_FALSE(o.Errors().Entries().empty());
    EXPECT_EQ(o.Errors().Entries()[0].strMessage, message);
    EXPECT_EQ(o.Errors().Entries()[0].nCtrlId, kBillCtlNumber);
  }
  // The bill's own unchanged number passes, and an edited bill keeps its
  // contributions' date.
  auto again = loaded(object(first).GetObjectIdLong());
  ASSERT_EQ(again->Edit(), S_OK);
  object(again).PutFieldVariant(L"ru_DataZUS", Variant::from_date(day(2024, 4, 15)));
  ASSERT_EQ(again->Save(), S_OK) << com::take_error_description();
  EXPECT_EQ(scalar(L"SELECT ru_DataZUS FROM pl_RachunekDoUmowyCP").to_date(), day(2024, 4, 15));

  // A new bill's contributions' date is its issue date.
  auto dated = bill(5, day(2024, 2, 10));
  ASSERT_EQ(dated->Save(), S_OK);
  EXPECT_EQ(scalar(L"SELECT ru_DataZUS FROM pl_RachunekDoUmowyCP WHERE ru_Id=" +
                   std::to_wstring(object(dated).GetObjectIdLong()))
                .to_date(),
            day(2024, 2, 10));

  // The flat-rate limit (200.00): equal saves without a question; above asks.
  auto equal = bill(5, day(2024, 3, 15), Zl("200"), true);
  {
    ui::testing::ScriptedUser user;
    EXPECT_EQ(equal->Save(), S_OK) << com::take_error_description();
  }
  auto above = bill(5, day(2024, 3, 15), Zl("200.01"), true);
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDNO, kBillOverLimitQuestion);
    EXPECT_TRUE(FAILED(above->Save()));
  }
  const auto& entries = object(above).Errors().Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].strMessage, kBillOverLimit);
  EXPECT_EQ(entries[0].nTemplateId, kBillWindow);
  EXPECT_EQ(entries[0].nCtrlId, kBillCtlAmount);
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDYES, kBillOverLimitQuestion);
    EXPECT_EQ(above->Save(), S_OK);
  }
  // A window validates before it saves: one question for both; the answer
  // ends with the save, and a later edit of the bill asks again.
  auto checked = bill(5, day(2024, 3, 15), Zl("300"), true);
  {
    ui::testing::ScriptedUser user;
    user.Answer(IDYES, kBillOverLimitQuestion);
    EXPECT_EQ(checked->Validate(), S_OK);
    EXPECT_EQ(checked->Save(), S_OK) << com::take_error_description();
  }
  {
    ASSERT_EQ(checked->Edit(), S_OK);
    ui::testing::ScriptedUser user;
    user.Answer(IDYES, kBillOverLimitQuestion);
    EXPECT_EQ(checked->Validate(), S_OK);
    // Another amount is asked about again.
    object(checked).PutFieldCurrency(L"ru_Kwota", CY{Zl("300.01")});
    user.Answer(IDNO, kBillOverLimitQuestion);
    EXPECT_TRUE(FAILED(checked->Save()));
    user.Answer(IDYES, kBillOverLimitQuestion);
    EXPECT_EQ(checked->Save(), S_OK) << com::take_error_description();
  }
  // Not flat-rate: no question whatever the amount.
  {
    ui::testing::ScriptedUser user;
    EXPECT_EQ(bill(5, day(2024, 3, 15), Zl("5000"))->Save(), S_OK);
  }
  // Without the limit at the date only a flat-rate bill is refused, naming it.
  exec(L"DELETE FROM host_Stawka WHERE hs_Nazwa = N'Limit rachunków ryczałtowych'");
  auto flat = bill(5, day(2024, 3, 15), Zl("100"), true);
  EXPECT_TRUE(FAILED(flat->Save()));
  ASSERT_EQ(object(flat).Errors().Entries().size(), 1u);
  EXPECT_NE(object(flat).Errors().Entries()[0].strMessage.find(kFlatRateLimit), std::wstring::npos);
  EXPECT_EQ(bill(5, day(2024, 3, 15))->Save(), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_RachunekDoUmowyCP"), 7);
}

TEST_F(Bill, HandedOverAndPostedBillsAreGuarded) {
  auto item = bill(5, day(2024, 3, 15));
  ASSERT_EQ(item->Save(), S_OK);
  const LONG id = object(item).GetObjectIdLong();
  // Posted in either part: neither edited nor deleted.
  for (const auto& [a, z] : {std::pair{3, 0}, std::pair{0, 3}}) {
    states(id, a, z);
    auto b = loaded(id);
    EXPECT_EQ(object(b).CanEdit(), S_FALSE);
    EXPECT_EQ(object(b).m_strNoticeText, kBillPostedWarning);
    EXPECT_EQ(object(b).CanDelete(), RU_E_POSTED_DELETE);
  }
  // Handed over (1, 2 or 4): with right 1027 only, and with the warning.
  for (LONG s : {1, 2, 4}) {
    states(id, 0, s);
    hand_over_right(true);
    auto b = loaded(id);
    EXPECT_EQ(object(b).CanEdit(), S_OK) << s;
    EXPECT_EQ(object(b).m_strNoticeText, kBillHandedOverWarning);
    EXPECT_EQ(object(b).CanDelete(), S_OK);
    hand_over_right(false);
    EXPECT_EQ(object(b).CanEdit(), S_FALSE);
    EXPECT_EQ(object(b).CanDelete(), RU_E_HANDED_OVER_DELETE);
  }
  hand_over_right(true);
  // Saving an edited bill moves 1 to 2 and keeps 4.
  states(id, 1, 4);
  auto edited = loaded(id);
  ASSERT_EQ(edited->Edit(), S_OK);
  ASSERT_EQ(edited->Save(), S_OK) << com::take_error_description();
  EXPECT_EQ(count(L"SELECT ru_StatusImportu FROM pl_RachunekDoUmowyCP"), 2);
  EXPECT_EQ(count(L"SELECT ru_StatusImportuSkladek FROM pl_RachunekDoUmowyCP"), 4);
  // The delete question knows the hand-over.
  {
    states(id, 0, 2);
    ui::testing::ScriptedUser user;
    user.Answer(IDNO, kBillDeleteHandedOverQuestion);
    EXPECT_EQ(object(loaded(id)).ConfirmDelete(nullptr), IDNO);
  }
  {
    states(id, 0, 0);
    ui::testing::ScriptedUser user;
    user.Answer(IDYES);
    EXPECT_EQ(object(loaded(id)).ConfirmDelete(nullptr), IDYES);
  }
}

TEST_F(Bill, DeletingTellsAccountingAndAFailureKeepsTheBill) {
  auto item = bill(5, day(2024, 3, 15));
  ASSERT_EQ(item->Save(), S_OK);
  const LONG id = object(item).GetObjectIdLong();
  host::accounting::fail_kind(112, E_ACCESSDENIED);
  EXPECT_EQ(create()->Delete(provider(), Variant(int32_t{id})), E_ACCESSDENIED);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_RachunekDoUmowyCP"), 1);
  host::accounting::clear_failures();
  host::payroll::clear_calls();
  EXPECT_EQ(create()->Delete(provider(), Variant(int32_t{id})), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_RachunekDoUmowyCP"), 0);
  auto told = host::payroll::calls(CLSID_HostAccounting);
  ASSERT_EQ(told.size(), 3u);
  const std::wstring n = std::to_wstring(id);
  EXPECT_EQ(told[0].arguments, n + L", 104");
  EXPECT_EQ(told[1].arguments, n + L", 112");
  EXPECT_EQ(told[2].arguments, n + L", 547");
}

TEST_F(Bill, Printout306ShowsTheBillAndAFailureIsTold) {
  const auto folder = std::filesystem::temp_directory_path() / ("bill-print-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto file = folder / "rachunek.html";
  DWORD cookie = ::payroll::print::InstallHostPrintTo(file, nullptr);
  auto item = bill(5, day(2020, 3, 15));
  object(item).PutFieldString(L"ru_Numer", L"R/<1>");
  ASSERT_EQ(item->Save(), S_OK);
  ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
  ASSERT_EQ(view->Print(nullptr, provider()), S_OK);
  const std::string html = testing::file_text(file);
  for (const char* part : {"Rachunek do umowy cywilnoprawnej nr R/&lt;1&gt;", "UCP/5", "Nowak Jan", "Do wypłaty",
                           "755,53", "2020-03-15", "Podpis wykonawcy"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
  for (const char* internal : {"306", "ru_", "ucp_"}) EXPECT_EQ(html.find(internal), std::string::npos) << internal;
  EXPECT_EQ(html.find("<h2>Wypłaty</h2>"), std::string::npos);
  std::filesystem::remove_all(folder);
  const std::wstring audited = L"SELECT COUNT(*) FROM bro_Szpieg WHERE bsz_TypObiektu = 104 AND bsz_Operacja = 4";
  EXPECT_EQ(count(audited), 1);
  com::revoke_class(cookie);
  expect_failed_print(view.get(), kBillObjectType);
}

}  // namespace
}  // namespace vedor::payroll
