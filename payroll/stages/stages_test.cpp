#include "payroll/stages/stages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/itf/rates.h"
#include "host/rates/law_testing.h"
#include "host/rates/seed.h"
#include "host/rates_service.h"
#include "platform/com/classtable.h"
#include "host/itf/payroll.h"
#include "payroll/payout/slots.h"
#include "platform/com/object.h"
#include "payroll/stages/calc.h"
#include "varimo/messages.h"

namespace stages {
namespace {

using com::ComPtr;
using com::Variant;
using payout::CCoWyplataPQV;
using payout::kGenRegister;
namespace slot = payout::slot;

// Złote and grosze as ten-thousandths.
constexpr int64_t Zl(int64_t units, int64_t grosze = 0) { return units * 10000 + (units < 0 ? -grosze : grosze) * 100; }
CY Cy(int64_t v) { return detail::Cy(v); }

// The host's answers as a test sets them; rates from the seeded service.
class TestEnv final : public StageEnv {
 public:
  explicit TestEnv(db::Connection* c) : connection(c) {}
  HRESULT IsYoungExempt(DATE, bool* exempt) override {
    *exempt = young;
    return youngResult;
  }
  HRESULT IsPpkParticipant(DATE at, bool* takesPart) override {
    ppkAskedAt = at;
    *takesPart = ppk;
    return S_OK;
  }
  HRESULT EmployerPpkBasicRate(DATE at, CY* rate) override { return Rate(L"Wpłata podstawowa pracodawcy", at, rate); }
  HRESULT EmployeePpkRates(DATE at, CY* employerAdditional, CY* employeeBasic, CY* employeeAdditional) override {
    HRESULT hr = Rate(L"Wpłata dodatkowa pracodawcy", at, employerAdditional);
    if (SUCCEEDED(hr)) hr = Rate(L"Wpłata podstawowa pracownika", at, employeeBasic);
    employeeAdditional->int64 = 0;
    return hr;
  }
  HRESULT HostSwitch(LONG operation, bool* on) override {
    *on = operation == 184 ? scale2017 : true;
    return S_OK;
  }
  HRESULT Rate(const wchar_t* name, DATE at, CY* value) override {
    return ReadStatutoryRate(connection, name, at, value);
  }
  HRESULT YesNoRate(const wchar_t* name, DATE at, bool* value) override {
    return ReadStatutoryYesNo(connection, name, at, value);
  }

  db::Connection* connection;
  bool young = false;
  HRESULT youngResult = S_OK;
  bool ppk = false;
  DATE ppkAskedAt = 0;
  bool scale2017 = true;
};

// A company with employee 7 (contract 70) and employee 8 (contract 80) and
// the pay components 1 (salary), 901 (salary exempt for the young) and 902
// (salary with author's rights).
class Stages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::data::install();
    rates_cookie = host::register_rates_service();
  }
  static void TearDownTestSuite() {
    com::revoke_class(rates_cookie);
    host::set_data_provider_maker({});
  }

  void SetUp() override {
    for (const wchar_t* sql : {
             L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')",
             L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) "
             L"VALUES (1, 2019, 1, 0, 0)",
             L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES "
             L"(70, 7, 'U/70', '2019-01-01 00:00:00'), (80, 8, 'U/80', '2019-01-01 00:00:00')",
             L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_Typ, sp_Rodzaj, sp_Opodatkowany, sp_PlatnyPrzez, "
             L"sp_DoPodstZdr, sp_DoKwotyChor, sp_PrawaAutorskie, sp_ZwolnienieZPodatkuDlaMlodych) "
             L"SELECT 901, N'Płaca młodego', sp_Typ, sp_Rodzaj, sp_Opodatkowany, sp_PlatnyPrzez, sp_DoPodstZdr, "
             L"sp_DoKwotyChor, 0, 1 FROM plb_Skladnik WHERE sp_Id = 1",
             L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_Typ, sp_Rodzaj, sp_Opodatkowany, sp_PlatnyPrzez, "
             L"sp_DoPodstZdr, sp_DoKwotyChor, sp_PrawaAutorskie, sp_ZwolnienieZPodatkuDlaMlodych) "
             L"SELECT 902, N'Płaca autorska', sp_Typ, sp_Rodzaj, sp_Opodatkowany, sp_PlatnyPrzez, sp_DoPodstZdr, "
             L"sp_DoKwotyChor, 1, 0 FROM plb_Skladnik WHERE sp_Id = 1",
         })
      Exec(sql);
    instance = host::HostInstance::Open(db.path(), 1);
    env = std::make_shared<TestEnv>(connection.get());
    payout::PayoutHooks h;
    // The holiday-pay amounts belong to the time-based components.
    h.stages = [](CCoWyplataPQV&) {
      payout::CalcStages s;
      s.CalcHolidayPayAmounts = [] { return S_OK; };
      return s;
    };
    Install(h, [this](CCoWyplataPQV&) { return env; });
    payout::SetPayoutHooks(h);
  }
  void TearDown() override {
    payout::SetPayoutHooks({});
    instance.reset();
  }

  void Exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }

  // A payroll list paid on the day, of the month of that day.
  LONG List(const wchar_t* paid) {
    const LONG id = ++last_list;
    std::wstring day(paid);
    Exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_DataWyplaty) VALUES (" + std::to_wstring(id) + L", '" +
         day.substr(0, 8) + L"01 00:00:00', '" + day + L" 00:00:00')");
    return id;
  }
  // A payout of the contract with one row per (component, amount); the
  // whole amount is each base.
  LONG Payout(LONG list, LONG contract, std::vector<std::pair<LONG, int64_t>> rows) {
    const LONG id = ++last_payout;
    Exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (" + std::to_wstring(id) + L", " +
         std::to_wstring(list) + L", " + std::to_wstring(contract) + L")");
    for (auto [component, amount] : rows) {
      wchar_t a[32];
      swprintf(a, 32, L"%lld.%04lld", static_cast<long long>(amount / 10000), static_cast<long long>(amount % 10000));
      Exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Typ, "
           L"wyps_Opodatkowany, wyps_WartoscFin, wyps_WartoscNom, wyps_KwotaEmRe, wyps_KwotaChWy, wyps_KwotaZdr, "
           L"wyps_KwotaFEP, wyps_ZwolnienieZPodatku, wyps_NieOgrSklZdr, wyps_BylKWPrzelewWydruk) VALUES (" +
           std::to_wstring(++last_row) + L", " + std::to_wstring(id) + L", " + std::to_wstring(component) +
           L", 0, 1, " + a + L", " + a + L", " + a + L", " + a + L", " + a + L", 0, 0, 0, 0)");
    }
    return id;
  }

  IUnknown* provider() { return static_cast<IPtxInstance*>(instance.get()); }

  // The payout in edit with the rates of its payment date and the usual
  // switches of an employment contract; its month sums loaded.
  ComPtr<CCoWyplataPQV> Open(LONG id) {
    ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
    EXPECT_EQ(p->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
    EXPECT_EQ(p->GetItem()->Edit(), S_OK);
    ComPtr<IStatutoryRates> rates;
    EXPECT_EQ(host::create_rates_service(IID_IStatutoryRates, rates.put_void()), S_OK);
    EXPECT_EQ(rates->PutConnection(connection.get()), S_OK);
    const auto& k = p->PayoutKeys();
    EXPECT_EQ(LoadCalculationRates(rates.get(), k.paymentDate, env->scale2017, p->Registers()), S_OK);
    for (LONG s : {slot::kSwitchPension, slot::kSwitchDisability, slot::kSwitchSickness, slot::kSwitchAccident,
                   slot::kSwitchHealth, slot::kFpDue, slot::kFgspDue, slot::kDeductRelief, slot::kCalculateTax,
                   slot::kCalculateTaxAdvance, slot::kSettleTimeRecords, slot::kRoundHealth})
      p->SetRegisterBool(s, 1, kGenRegister);
    p->SetRegisterLong(slot::kCostsWay, 1, kGenRegister);
    p->SetRegister(slot::kTransferPercent, Cy(Zl(100)), kGenRegister);
    p->SetRegisterLong(slot::kFractionNumerator, 1, kGenRegister);
    p->SetRegisterLong(slot::kFractionDenominator, 1, kGenRegister);
    EXPECT_EQ(CalcYearToDateSums(*p, k.paymentDate, k.paymentDateValid, false), S_OK);
    return p;
  }
  void Save(CCoWyplataPQV& p) { ASSERT_EQ(p.GetItem()->Save(), S_OK) << p.Errors().Text(); }

  static inline DWORD rates_cookie = 0;
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
  std::shared_ptr<TestEnv> env;
  LONG last_list = 0, last_payout = 100, last_row = 1000;
};

struct Column {
  const wchar_t* name;
  int64_t want;
};

void ExpectColumns(CCoWyplataPQV& p, const std::vector<Column>& columns, const std::string& label) {
  for (const Column& c : columns) {
    Variant v;
    ASSERT_EQ(p.GetFieldVariant(c.name, &v, payout::kSetWyplata), S_OK) << label;
    EXPECT_EQ(v.vt == VT_CY ? v.cyVal.int64 : -1, c.want) << label << " " << std::string(c.name, c.name + wcslen(c.name));
  }
}

// One payout per case, every amount worked out by hand under the law of its
// month (rates from the seeded rates service: pension 19.52 % split in half,
// disability 1.5 % + 6.5 %, sickness 2.45 %, accident 1.67 %, FP 2.30 % +
// SFWON 0.15 %, FGŚP 0.10 %; monthly costs 250.00, relief 300.00 from
// 2022-07; tax income and advance rounded to whole złoty).
TEST_F(Stages, HandCheckedPayouts) {
  struct Case {
    std::string label;
    const wchar_t* paid;
    std::vector<std::pair<LONG, int64_t>> rows;
    int64_t pensionBaseOfYear = 0;
    LONG contract = 70;
    bool young = false, ppk = false, autoFp = false;
    std::vector<Column> want;
    int64_t authorsCostsOfYear = 0;
  };
  const LONG earlier2024 = List(L"2024-06-28"), earlier2021 = List(L"2021-06-30"), earlier2025 = List(L"2025-06-30");
  // Taxable income of the year so far, above the first threshold, and for
  // employee 7 in 2025 just below it.
  Exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_PodstawaOpodatkowania) VALUES "
       L"(1, " + std::to_wstring(earlier2024) + L", 80, 125000), (2, " + std::to_wstring(earlier2021) + L", 80, 90000), "
       L"(3, " + std::to_wstring(earlier2025) + L", 70, 118000)");
  std::vector<Case> cases = {
      // 4242.00: pension 4242 x 9.76 % = 414.0192 -> 414.02, disability 63.63,
      // sickness 103.929 -> 103.93, together 581.58; health 9 % of 3660.42 =
      // 329.4378 -> 329.44 (not deducted from the tax since 2022); income
      // 4242 - 250 - 581.58 = 3410.42 -> 3410, tax 12 % = 409.20, less 300 =
      // 109.20 -> advance 109; net 3660.42 - 109 = 3551.42, paid 3221.98.
      // Employer: 414.02 + 275.73 + 70.84 (70.8414) + FP 103.93 + FGŚP 4.24 =
      // 868.76; cost 5110.76.
      {"minimum wage 2024", L"2024-01-31", {{1, Zl(4242)}}, 0, 70, false, false, false,
       {{L"wyp_BruttoDuze", Zl(4242)}, {L"wyp_ZusEmer1Prac", Zl(414, 2)}, {L"wyp_ZusRentPrac", Zl(63, 63)},
        {L"wyp_ZusChorPrac", Zl(103, 93)}, {L"wyp_ZUSPrac", Zl(581, 58)}, {L"wyp_ZusEmer1Firma", Zl(414, 2)},
        {L"wyp_ZusRentFirma", Zl(275, 73)}, {L"wyp_ZusWypFirma", Zl(70, 84)}, {L"wyp_FP", Zl(103, 93)},
        {L"wyp_FGSP", Zl(4, 24)}, {L"wyp_ZUSFirma", Zl(868, 76)}, {L"wyp_BruttoMale", Zl(3660, 42)},
        {L"wyp_PodstUbZdr", Zl(3660, 42)}, {L"wyp_KosztUzysk", Zl(250)}, {L"wyp_PodstawaOpodatkowania", Zl(3410)},
        {L"wyp_Podatek", Zl(409, 20)}, {L"wyp_Odliczenia", Zl(300)}, {L"wyp_UbezpZdrowotne", 0},
        {L"wyp_UbezpZdrowotne2", Zl(329, 44)}, {L"wyp_ZaliczkaNaPodatek", Zl(109)},
        {L"wyp_ZaliczkaObliczona", Zl(109)}, {L"wyp_Netto", Zl(3551, 42)},
        {L"wyp_PracownikOtrzymuje", Zl(3221, 98)}, {L"wyp_Przelew", Zl(3221, 98)}, {L"wyp_DoReki", 0},
        {L"wyp_ZUSRozliczenie", Zl(1779, 78)}, {L"wyp_ObciazeniePracodawcy", Zl(5110, 76)}}},
      // 4666.00: 455.4016 -> 455.40, 69.99, 114.317 -> 114.32 = 639.71; health
      // 9 % of 4026.29 = 362.3661 -> 362.37; 4026.29 - 250 -> 3776, 12 % =
      // 453.12 - 300 -> 153; paid 4026.29 - 153 - 362.37 = 3510.92. Employer
      // 455.40 + 303.29 + 77.92 + 114.32 + 4.67 = 955.60; cost 5621.60.
      {"minimum wage 2025", L"2025-01-31", {{1, Zl(4666)}}, 0, 70, false, false, false,
       {{L"wyp_ZUSPrac", Zl(639, 71)}, {L"wyp_UbezpZdrowotne2", Zl(362, 37)}, {L"wyp_Podatek", Zl(453, 12)},
        {L"wyp_ZaliczkaNaPodatek", Zl(153)}, {L"wyp_PracownikOtrzymuje", Zl(3510, 92)},
        {L"wyp_ZUSFirma", Zl(955, 60)}, {L"wyp_ObciazeniePracodawcy", Zl(5621, 60)}}},
      // 2800.00 in 2021: ZUS 273.28 + 42.00 + 68.60 = 383.88; health 9 % of
      // 2416.12 = 217.45, of which 7.75 % = 187.25 deducted from the tax;
      // 2166 x 17 % = 368.22 - 43.76 - 187.25 = 137.21 -> 137; paid 2416.12 -
      // 137 - 217.45 = 2061.67; employer 273.28 + 182 + 46.76 + 68.60 + 2.80.
      {"minimum wage 2021", L"2021-03-31", {{1, Zl(2800)}}, 0, 70, false, false, false,
       {{L"wyp_ZUSPrac", Zl(383, 88)}, {L"wyp_UbezpZdrowotne", Zl(187, 25)}, {L"wyp_UbezpZdrowotne2", Zl(30, 20)},
        {L"wyp_Podatek", Zl(368, 22)}, {L"wyp_Odliczenia", Zl(43, 76)}, {L"wyp_ZaliczkaNaPodatek", Zl(137)},
        {L"wyp_Netto", Zl(2091, 87)}, {L"wyp_PracownikOtrzymuje", Zl(2061, 67)},
        {L"wyp_ObciazeniePracodawcy", Zl(3373, 44)}}},
      // 15000.00 with 125000 taxed earlier in 2024 (above 120000): ZUS 1464 +
      // 225 + 367.50 = 2056.50; 12943.50 - 250 -> 12694 x 32 % = 4062.08; the
      // relief stays 300 (constant since 2022) -> 3762; health 1164.915 ->
      // 1164.92; paid 12943.50 - 3762 - 1164.92 = 8016.58.
      {"above the threshold 2024", L"2024-11-29", {{1, Zl(15000)}}, 0, 80, false, false, false,
       {{L"wyp_ZUSPrac", Zl(2056, 50)}, {L"wyp_Podatek", Zl(4062, 8)}, {L"wyp_Odliczenia", Zl(300)},
        {L"wyp_ZaliczkaNaPodatek", Zl(3762)}, {L"wyp_UbezpZdrowotne2", Zl(1164, 92)},
        {L"wyp_PracownikOtrzymuje", Zl(8016, 58)}, {L"wyp_ObciazeniePracodawcy", Zl(18072)}}},
      // The same in 2021 with 90000 taxed earlier (above 85528): no relief;
      // 7.75 % of 12943.50 = 1003.12; 4062.08 - 1003.12 = 3058.96 -> 3059;
      // paid 12943.50 - 3059 - 1003.12 - 161.80 = 8719.58.
      {"above the threshold 2021", L"2021-11-30", {{1, Zl(15000)}}, 0, 80, false, false, false,
       {{L"wyp_Podatek", Zl(4062, 8)}, {L"wyp_Odliczenia", 0}, {L"wyp_UbezpZdrowotne", Zl(1003, 12)},
        {L"wyp_ZaliczkaNaPodatek", Zl(3059)}, {L"wyp_PracownikOtrzymuje", Zl(8719, 58)}}},
      // 20000.00 with 225000 of the year's base: 9720 left to 234720.
      // Pension 9720 x 9.76 % = 948.67, disability 145.80, sickness on the
      // whole 490.00 = 1584.47; employer 948.67 + 631.80 + 334.00 + FP and FGŚP
      // on the whole 490.00 + 20.00 = 2424.47; 18415.53 - 250 -> 18166 x 12 % =
      // 2179.92 - 300 -> 1880; health 1657.3977 -> 1657.40; paid 14878.13.
      {"crossing the contribution limit", L"2024-12-20", {{1, Zl(20000)}}, Zl(225000), 70, false, false, false,
       {{L"wyp_PodstUbEmerRentOryg", Zl(20000)}, {L"wyp_PodstUbEmerRent", Zl(9720)}, {L"wyp_PodstPPK", Zl(20000)},
        {L"wyp_PodstUbChorWyp", Zl(20000)}, {L"wyp_ZusEmer1Prac", Zl(948, 67)}, {L"wyp_ZusRentPrac", Zl(145, 80)},
        {L"wyp_ZUSPrac", Zl(1584, 47)}, {L"wyp_ZUSFirma", Zl(2424, 47)}, {L"wyp_ZaliczkaNaPodatek", Zl(1880)},
        {L"wyp_PracownikOtrzymuje", Zl(14878, 13)}, {L"wyp_ObciazeniePracodawcy", Zl(22424, 47)},
        // Sick-pay amount with the limit crossed here: 20000 - (948.672 +
        // 145.80 + 490.00) = 18415.528 -> 18415.53.
        {L"wyp_KwotaChorobowego", Zl(18415, 53)}}},
      // 1000.00 in 2021: ZUS 137.10; health 9 % of 862.90 = 77.66, deductible
      // 7.75 % = 66.87; 613 x 17 % = 104.21 - 43.76 = 60.45 caps the whole
      // health contribution: 60.45 deducted, nothing more, no advance;
      // paid 862.90 - 60.45 = 802.45, the cap took 77.66 - 60.45 = 17.21.
      {"health capped by the tax 2021", L"2021-04-30", {{1, Zl(1000)}}, 0, 70, false, false, false,
       {{L"wyp_UbezpZdrowotneNiepomniejszone", Zl(77, 66)}, {L"wyp_UbezpZdrowotne", Zl(60, 45)},
        {L"wyp_UbezpZdrowotne2", 0}, {L"wyp_ZaliczkaNaPodatek", 0}, {L"wyp_UbezpZdrowotnePomniejszenie", Zl(17, 21)},
        {L"wyp_PracownikOtrzymuje", Zl(802, 45)}}},
      // Under 26: 6000.00 exempt from tax. ZUS 585.60 + 90 + 147 = 822.60; the
      // young's pension and disability 675.60, sickness 147; health base
      // 5177.40, 9 % = 465.966 -> 465.97; small gross 0, costs cut to 0, no
      // tax, no relief; paid 6000 - 822.60 - 465.97 = 4711.43.
      {"under 26", L"2024-05-31", {{901, Zl(6000)}}, 0, 70, true, false, false,
       {{L"wyp_PrzychodObjetyZwolnieniemZPIT", Zl(6000)}, {L"wyp_PodstUbEmReZeZwolnionych", Zl(6000)},
        {L"wyp_ZusPracEmReZeZwolnionych", Zl(675, 60)}, {L"wyp_ZusPracChWyZeZwolnionych", Zl(147)},
        {L"wyp_PodstUbZdrZeZwolnionych", Zl(5177, 40)}, {L"wyp_ZusPracZdrZeZwolnionych", Zl(465, 97)},
        {L"wyp_BruttoMale", 0}, {L"wyp_KosztUzysk", 0}, {L"wyp_KosztUzyskDekl", Zl(250)},
        {L"wyp_PodstawaOpodatkowania", 0}, {L"wyp_Podatek", 0}, {L"wyp_Odliczenia", 0},
        {L"wyp_ZaliczkaNaPodatek", 0}, {L"wyp_Netto", Zl(5177, 40)}, {L"wyp_UbezpZdrowotne2", Zl(465, 97)},
        {L"wyp_PracownikOtrzymuje", Zl(4711, 43)}, {L"wyp_ObciazeniePracodawcy", Zl(7228, 80)}}},
      // Capital plan: 5000.00, employer 1.5 % = 75.00 (taxable), employee 2 % =
      // 100.00. ZUS 685.50; 4314.50 - 250 + 75 = 4139.50 -> 4140 x 12 % =
      // 496.80 - 300 -> 197; net 4314.50 - 197 - 100 = 4017.50; health 388.31;
      // paid 3629.19; cost 5000 + 1024.00 + 75.
      {"capital plan", L"2024-02-29", {{1, Zl(5000)}}, 0, 70, false, true, false,
       {{L"wyp_PodstPPK", Zl(5000)}, {L"wyp_WplataPodstPracodawcyPPK", Zl(75)},
        {L"wyp_WplataDodatkPracodawcyPPK", 0}, {L"wyp_WplataPodstPracownikaPPK", Zl(100)},
        {L"wyp_PodstawaOpodatkowania", Zl(4140)}, {L"wyp_ZaliczkaNaPodatek", Zl(197)},
        {L"wyp_Netto", Zl(4017, 50)}, {L"wyp_PracownikOtrzymuje", Zl(3629, 19)},
        {L"wyp_ObciazeniePracodawcy", Zl(6099)}}},
      // Author's rights on 4000.00 of 8000.00: its contributions 390.40 + 60 +
      // 98 = 548.40, costs (4000 - 548.40) / 2 = 1725.80, with the monthly 250
      // 1975.80; 6903.20 - 1975.80 -> 4927 x 12 % = 591.24 - 300 -> 291; paid
      // 6903.20 - 291 - 621.29 = 5990.91.
      {"author's costs", L"2024-03-29", {{1, Zl(4000)}, {902, Zl(4000)}}, 0, 70, false, false, false,
       {{L"wyp_KosztUzyskMc", Zl(250)}, {L"wyp_KosztUzysk50", Zl(1725, 80)}, {L"wyp_KosztUzysk", Zl(1975, 80)},
        {L"wyp_PodstawaOpodatkowania", Zl(4927)}, {L"wyp_ZaliczkaNaPodatek", Zl(291)},
        {L"wyp_PracownikOtrzymuje", Zl(5990, 91)}, {L"wyp_ObciazeniePracodawcy", Zl(9638, 40)}}},
      // Half-time 2150.00 in July 2024 with the Labour Fund automatic: below
      // the minimum wage of 4300.00, no FP. ZUS 209.84 + 32.25 + 52.68 =
      // 294.77; 1605 x 12 % = 192.60, the relief cut to it, no advance;
      // health 166.97; paid 1688.26; employer 209.84 + 139.75 + 35.91 + 2.15.
      {"part-time", L"2024-07-31", {{1, Zl(2150)}}, 0, 70, false, false, true,
       {{L"wyp_ZUSPrac", Zl(294, 77)}, {L"wyp_FP", 0}, {L"wyp_FGSP", Zl(2, 15)}, {L"wyp_Podatek", Zl(192, 60)},
        {L"wyp_Odliczenia", Zl(192, 60)}, {L"wyp_ZaliczkaNaPodatek", 0}, {L"wyp_UbezpZdrowotne2", Zl(166, 97)},
        {L"wyp_PracownikOtrzymuje", Zl(1688, 26)}, {L"wyp_ObciazeniePracodawcy", Zl(2537, 65)}}},
      // Minimum wage 2250.00 in March 2019: ZUS 219.60 + 33.75 + 55.125 ->
      // 55.13 = 308.48; health 9 % of 1941.52 = 174.7368 -> 174.74, of which
      // 7.75 % = 150.4678 -> 150.47 deducted; costs 111.25; 1830.27 -> 1830 x
      // 18 % = 329.40 - 46.33 - 150.47 = 132.60 -> 133; paid 1941.52 - 133 -
      // 174.74 = 1633.78; employer 219.60 + 146.25 + 37.575 -> 37.58 + 55.125
      // -> 55.13 + 2.25 = 460.81.
      {"minimum wage 2019 to September", L"2019-03-29", {{1, Zl(2250)}}, 0, 70, false, false, false,
       {{L"wyp_ZUSPrac", Zl(308, 48)}, {L"wyp_KosztUzysk", Zl(111, 25)}, {L"wyp_PodstawaOpodatkowania", Zl(1830)},
        {L"wyp_Podatek", Zl(329, 40)}, {L"wyp_Odliczenia", Zl(46, 33)}, {L"wyp_UbezpZdrowotne", Zl(150, 47)},
        {L"wyp_UbezpZdrowotne2", Zl(24, 27)}, {L"wyp_ZaliczkaNaPodatek", Zl(133)}, {L"wyp_Netto", Zl(1658, 5)},
        {L"wyp_PracownikOtrzymuje", Zl(1633, 78)}, {L"wyp_ZUSFirma", Zl(460, 81)},
        {L"wyp_ObciazeniePracodawcy", Zl(2710, 81)}}},
      // The same from October 2019: costs 250, 17 %, relief 43.76; 1691.52 ->
      // 1692 x 17 % = 287.64 - 43.76 - 150.47 = 93.41 -> 93; paid 1673.78.
      {"minimum wage 2019 from October", L"2019-11-29", {{1, Zl(2250)}}, 0, 70, false, false, false,
       {{L"wyp_KosztUzysk", Zl(250)}, {L"wyp_PodstawaOpodatkowania", Zl(1692)}, {L"wyp_Podatek", Zl(287, 64)},
        {L"wyp_Odliczenia", Zl(43, 76)}, {L"wyp_ZaliczkaNaPodatek", Zl(93)},
        {L"wyp_PracownikOtrzymuje", Zl(1673, 78)}}},
      // Minimum wage 2600.00 in 2020: ZUS 253.76 + 39 + 63.70 = 356.46;
      // health 201.9186 -> 201.92, deducted 173.8744 -> 173.87; 1993.54 ->
      // 1994 x 17 % = 338.98 - 43.76 - 173.87 = 121.35 -> 121; paid 2243.54 -
      // 121 - 201.92 = 1920.62; employer 253.76 + 169 + 43.42 + 63.70 + 2.60.
      {"minimum wage 2020", L"2020-06-30", {{1, Zl(2600)}}, 0, 70, false, false, false,
       {{L"wyp_ZUSPrac", Zl(356, 46)}, {L"wyp_UbezpZdrowotne", Zl(173, 87)}, {L"wyp_UbezpZdrowotne2", Zl(28, 5)},
        {L"wyp_ZaliczkaNaPodatek", Zl(121)}, {L"wyp_PracownikOtrzymuje", Zl(1920, 62)},
        {L"wyp_ZUSFirma", Zl(532, 48)}, {L"wyp_ObciazeniePracodawcy", Zl(3132, 48)}}},
      // Minimum wage 3010.00 in January 2022: ZUS 293.776 -> 293.78 + 45.15 +
      // 73.745 -> 73.75 = 412.68; health 9 % of 2597.32 = 233.7588 -> 233.76,
      // none deducted; 2347.32 -> 2347 x 17 % = 398.99, the relief of 425.00
      // cut to it, no advance; paid 2597.32 - 233.76 = 2363.56; employer
      // 293.78 + 195.65 + 50.267 -> 50.27 + 73.75 + 3.01 = 616.46.
      {"minimum wage 2022 to June", L"2022-01-31", {{1, Zl(3010)}}, 0, 70, false, false, false,
       {{L"wyp_ZUSPrac", Zl(412, 68)}, {L"wyp_PodstawaOpodatkowania", Zl(2347)}, {L"wyp_Podatek", Zl(398, 99)},
        {L"wyp_Odliczenia", Zl(398, 99)}, {L"wyp_UbezpZdrowotne", 0}, {L"wyp_UbezpZdrowotne2", Zl(233, 76)},
        {L"wyp_ZaliczkaNaPodatek", 0}, {L"wyp_PracownikOtrzymuje", Zl(2363, 56)},
        {L"wyp_ObciazeniePracodawcy", Zl(3626, 46)}}},
      // 6000.00 in September 2022: ZUS 585.60 + 90 + 147 = 822.60; 4927.40 ->
      // 4927 x 12 % = 591.24 - 300 -> 291; health 465.966 -> 465.97; paid
      // 5177.40 - 291 - 465.97 = 4420.43; employer 585.60 + 390 + 100.20 +
      // 147 + 6 = 1228.80.
      {"salary 2022 from July", L"2022-09-30", {{1, Zl(6000)}}, 0, 70, false, false, false,
       {{L"wyp_Podatek", Zl(591, 24)}, {L"wyp_Odliczenia", Zl(300)}, {L"wyp_ZaliczkaNaPodatek", Zl(291)},
        {L"wyp_UbezpZdrowotne2", Zl(465, 97)}, {L"wyp_PracownikOtrzymuje", Zl(4420, 43)},
        {L"wyp_ObciazeniePracodawcy", Zl(7228, 80)}}},
      // Minimum wage 3490.00 in 2023: ZUS 340.624 -> 340.62 + 52.35 + 85.505
      // -> 85.51 = 478.48; 3011.52 - 250 -> 2762 x 12 % = 331.44 - 300 -> 31;
      // health 271.0368 -> 271.04; paid 2709.48; employer 340.62 + 226.85 +
      // 58.283 -> 58.28 + 85.51 + 3.49 = 714.75.
      {"minimum wage 2023", L"2023-02-28", {{1, Zl(3490)}}, 0, 70, false, false, false,
       {{L"wyp_ZUSPrac", Zl(478, 48)}, {L"wyp_ZaliczkaNaPodatek", Zl(31)}, {L"wyp_UbezpZdrowotne2", Zl(271, 4)},
        {L"wyp_PracownikOtrzymuje", Zl(2709, 48)}, {L"wyp_ZUSFirma", Zl(714, 75)},
        {L"wyp_ObciazeniePracodawcy", Zl(4204, 75)}}},
      // Minimum wage 4806.00 in 2026: ZUS 469.0656 -> 469.07 + 72.09 + 117.747
      // -> 117.75 = 658.91; 4147.09 - 250 -> 3897 x 12 % = 467.64 - 300 ->
      // 168; health 373.2381 -> 373.24; paid 3605.85; employer 469.07 +
      // 312.39 + 80.2602 -> 80.26 + 117.75 + 4.806 -> 4.81 = 984.28.
      {"minimum wage 2026", L"2026-01-30", {{1, Zl(4806)}}, 0, 70, false, false, false,
       {{L"wyp_ZUSPrac", Zl(658, 91)}, {L"wyp_ZaliczkaNaPodatek", Zl(168)}, {L"wyp_UbezpZdrowotne2", Zl(373, 24)},
        {L"wyp_PracownikOtrzymuje", Zl(3605, 85)}, {L"wyp_ZUSFirma", Zl(984, 28)},
        {L"wyp_ObciazeniePracodawcy", Zl(5790, 28)}}},
      // 6000.00 in November 2025 with 118000 taxed earlier: of the income
      // 5177.40 - 250 -> 4927, 2000 fall under 120000 at 12 % = 240.00 and
      // 2927 above at 32 % = 936.64; 1176.64 - 300 -> 877; paid 5177.40 -
      // 877 - 465.97 = 3834.43.
      {"crossing the tax threshold", L"2025-11-28", {{1, Zl(6000)}}, 0, 70, false, false, false,
       {{L"wyp_PodstawaOpodatkowania", Zl(4927)}, {L"wyp_Podatek", Zl(1176, 64)}, {L"wyp_Odliczenia", Zl(300)},
        {L"wyp_ZaliczkaNaPodatek", Zl(877)}, {L"wyp_ZaliczkaObliczona", Zl(877)},
        {L"wyp_PracownikOtrzymuje", Zl(3834, 43)}}},
      // The capital plan across the contribution limit: its base is the
      // whole 20000.00, employer 1.5 % = 300.00 (taxable), employee 2 % =
      // 400.00. ZUS 1584.47 as above; 18415.53 - 250 + 300 -> 18466 x 12 % =
      // 2215.92 - 300 -> 1916; net 18415.53 - 1916 - 400 = 16099.53, health
      // 1657.40, paid 14442.13; cost 20000 + 2424.47 + 300.
      {"capital plan across the limit", L"2024-12-20", {{1, Zl(20000)}}, Zl(225000), 70, false, true, false,
       {{L"wyp_PodstUbEmerRent", Zl(9720)}, {L"wyp_PodstPPK", Zl(20000)}, {L"wyp_WplataPodstPracodawcyPPK", Zl(300)},
        {L"wyp_WplataPodstPracownikaPPK", Zl(400)}, {L"wyp_PodstawaOpodatkowania", Zl(18466)},
        {L"wyp_ZaliczkaNaPodatek", Zl(1916)}, {L"wyp_Netto", Zl(16099, 53)},
        {L"wyp_PracownikOtrzymuje", Zl(14442, 13)}, {L"wyp_ObciazeniePracodawcy", Zl(22724, 47)}}},
      // Author's costs with 119000.00 of them in the year: the 1725.80 of
      // this payout is cut to the 1000.00 left under 120000.00; 6903.20 -
      // 1250 -> 5653 x 12 % = 678.36 - 300 -> 378; paid 6903.20 - 378 -
      // 621.29 = 5903.91.
      {"author's costs at the yearly cap", L"2024-03-29", {{1, Zl(4000)}, {902, Zl(4000)}}, 0, 70, false, false,
       false,
       {{L"wyp_KosztUzysk50", Zl(1000)}, {L"wyp_KosztUzysk", Zl(1250)}, {L"wyp_PodstawaOpodatkowania", Zl(5653)},
        {L"wyp_ZaliczkaNaPodatek", Zl(378)}, {L"wyp_PracownikOtrzymuje", Zl(5903, 91)}},
       Zl(119000)},
  };
  for (const Case& c : cases) {
    const LONG id = Payout(List(c.paid), c.contract, c.rows);
    env->young = c.young;
    env->ppk = c.ppk;
    Exec(L"DELETE FROM pr_KosztyZPrawAutorskich");
    if (c.authorsCostsOfYear)
      Exec(L"INSERT INTO pr_KosztyZPrawAutorskich (pka_Id, pka_IdPracownika, pka_Rok, pka_Kwota) VALUES (1, 7, " +
           std::wstring(c.paid, 4) + L", " + std::to_wstring(c.authorsCostsOfYear / 10000) + L")");
    auto p = Open(id);
    p->SetRegister(slot::kPensionBaseOfYear, Cy(c.pensionBaseOfYear), kGenRegister);
    if (c.autoFp) {
      p->SetRegisterBool(slot::kAutoFp, 1, kGenRegister);
      p->SetRegisterLong(slot::kFractionDenominator, 2, kGenRegister);
    }
    ASSERT_EQ(p->Recalculate(2, FALSE), S_OK) << c.label;
    ExpectColumns(*p, c.want, c.label);
    Exec(L"DELETE FROM plb_WyplataSkladnik WHERE wyps_IdWyplaty = " + std::to_wstring(id));
    Exec(L"DELETE FROM plb_Wyplata WHERE wyp_Id = " + std::to_wstring(id));
  }
}

Variant ColumnOf(CCoWyplataPQV& p, const wchar_t* column) {
  Variant v;
  EXPECT_EQ(p.GetFieldVariant(column, &v, payout::kSetWyplata), S_OK);
  return v;
}
int64_t Amount(CCoWyplataPQV& p, const wchar_t* column) {
  Variant v = ColumnOf(p, column);
  return v.vt == VT_CY ? v.cyVal.int64 : -1;
}

// Two payouts of one month (4000.00 then 1000.00) carry together what one
// payout of 5000.00 carries: each limited amount is the month's less what
// the other payouts hold. The first takes the whole relief (its tax 384.24 is
// above 300), so the second gets none.
TEST_F(Stages, TwoPayoutsOfAMonthEqualOneOnTheSummedBase) {
  const LONG early = List(L"2024-04-10"), late = List(L"2024-04-30");
  const LONG first = Payout(early, 70, {{1, Zl(4000)}}), second = Payout(late, 70, {{1, Zl(1000)}});
  const LONG single = Payout(late, 80, {{1, Zl(5000)}});
  ComPtr<CCoWyplataPQV> a = Open(first);
  ASSERT_EQ(a->Recalculate(2, FALSE), S_OK);
  Save(*a);
  ComPtr<CCoWyplataPQV> b = Open(second);
  EXPECT_EQ(State(*b).month[L"BruttoDuze"].int64, Zl(4000));
  ASSERT_EQ(b->Recalculate(2, FALSE), S_OK);
  Save(*b);
  ComPtr<CCoWyplataPQV> one = Open(single);
  ASSERT_EQ(one->Recalculate(2, FALSE), S_OK);

  EXPECT_EQ(Amount(*a, L"wyp_Odliczenia"), Zl(300));
  EXPECT_EQ(Amount(*b, L"wyp_Odliczenia"), 0);
  EXPECT_EQ(Amount(*b, L"wyp_KosztUzysk"), 0);  // the month's costs went to the first
  // 5000.00: 685.50 of ZUS, 4065 x 12 % = 487.80 - 300 -> advance 188,
  // health 388.31 (388.305).
  EXPECT_EQ(Amount(*one, L"wyp_ZaliczkaNaPodatek"), Zl(188));
  EXPECT_EQ(Amount(*one, L"wyp_UbezpZdrowotne2"), Zl(388, 31));
  for (const wchar_t* c :
       {L"wyp_ZusEmer1Prac", L"wyp_ZusRentPrac", L"wyp_ZusChorPrac", L"wyp_ZusEmer1Firma", L"wyp_ZusRentFirma",
        L"wyp_ZusWypFirma", L"wyp_FP", L"wyp_FGSP", L"wyp_ZUSPrac", L"wyp_KosztUzysk", L"wyp_Podatek",
        L"wyp_Odliczenia", L"wyp_UbezpZdrowotne2", L"wyp_ZaliczkaNaPodatek", L"wyp_ZaliczkaObliczona",
        L"wyp_PracownikOtrzymuje", L"wyp_ObciazeniePracodawcy"})
    EXPECT_EQ(Amount(*a, c) + Amount(*b, c), Amount(*one, c)) << std::string(c, c + wcslen(c));

  // A stored payout leaves out only itself; the earlier-payout set holds
  // the payouts with a smaller id.
  ComPtr<CCoWyplataPQV> again = Open(first);
  EXPECT_EQ(State(*again).month[L"BruttoDuze"].int64, Zl(1000));
  ASSERT_EQ(RefreshYearToDateSums(*again), S_OK);
  EXPECT_EQ(State(*again).earlier[L"BruttoDuze"].int64, 0);
  ComPtr<CCoWyplataPQV> later = Open(second);
  ASSERT_EQ(RefreshYearToDateSums(*later), S_OK);
  CY v{};
  ASSERT_EQ(GetYearToDateAmount(*later, 8, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(4000));
  ASSERT_EQ(GetYearToDateAmount(*later, 14, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(1000));  // the payout's own column
  ASSERT_EQ(GetYearToDateAmount(*later, 21, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(300));

  // A new payout counts every stored payout of its month.
  payout::PayoutHooks h;
  h.generate = [](CCoWyplataPQV& w, IUnknown*) {
    auto& k = w.PayoutKeys();
    k.employeeId = 7;
    k.contractId = 70;
    k.paymentDate = rates::make_date(2024, 4, 20);
    k.paymentDateValid = true;
    return S_OK;
  };
  payout::SetPayoutHooks(h);
  ComPtr<CCoWyplataPQV> fresh(new CPtxComObject<CCoWyplataPQV>());
  VARIANT creation;
  creation.vt = VT_UNKNOWN;
  creation.punkVal = provider();
  ASSERT_EQ(fresh->GetItem()->New(provider(), creation), S_OK);
  ASSERT_EQ(CalcYearToDateSums(*fresh, rates::make_date(2024, 4, 20), true, false), S_OK);
  EXPECT_EQ(State(*fresh).month[L"BruttoDuze"].int64, Zl(5000));
  // Loaded once: a later change of the month does not reach the set.
  Exec(L"UPDATE plb_Wyplata SET wyp_BruttoDuze = 1 WHERE wyp_Id = " + std::to_wstring(first));
  ASSERT_EQ(CalcYearToDateSums(*fresh, rates::make_date(2024, 4, 20), true, false), S_OK);
  EXPECT_EQ(State(*fresh).month[L"BruttoDuze"].int64, Zl(5000));
}

// The month's bills count as soon as the employee has one, and no longer
// once its contract is another's; each change through the payout's own
// connection, whose stamps tell each table apart.
TEST_F(Stages, TheMonthsBillsFollowTheEmployeesContracts) {
  const LONG id = Payout(List(L"2024-04-30"), 70, {{1, Zl(1000)}});
  const auto change = [&](const wchar_t* sql) { instance->connection().Execute(sql, nullptr, db::adExecuteNoRecords); };
  struct Step {
    const wchar_t* sql;
    int64_t base, fp;
  };
  const Step steps[] = {
      {nullptr, 0, 0},
      {L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy) VALUES (1, 8, 2), (2, 7, 2)", 0, 0},
      {L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_DataWystawienia, ru_PodstUbEmerRent, ru_FP) VALUES "
       L"(1, 1, '2024-04-30 00:00:00', 500, 12.25)",
       0, 0},
      {L"UPDATE plb_UmowaCP SET ucp_IdPracownika = 7 WHERE ucp_Id = 1", Zl(500), Zl(12, 25)},
      {L"UPDATE plb_UmowaCP SET ucp_IdPracownika = 8 WHERE ucp_Id = 1", 0, 0},
      {L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_DataWystawienia, ru_PodstUbEmerRent, ru_FP) VALUES "
       L"(2, 2, '2024-04-10 00:00:00', 900, 22.05)",
       Zl(900), Zl(22, 5)},
  };
  for (const Step& step : steps) {
    if (step.sql) change(step.sql);
    ComPtr<CCoWyplataPQV> p = Open(id);
    const SumSet& m = State(*p).month;
    EXPECT_EQ(m[L"PodstUbEmerRentOrygRach"].int64, step.base) << (step.sql ? step.sql : L"none");
    EXPECT_EQ(m[L"FP"].int64, step.fp) << (step.sql ? step.sql : L"none");
  }
}

// Bills of contracts of kind 2 issued in the month raise the Labour Fund sum
// and the bill-inclusive base, not the plain base; the month ends on its
// last day.
TEST_F(Stages, BillsOfTheMonthCountForTheLabourFundOnly) {
  Exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_RodzajUmowy) VALUES (1, 7, 2), (2, 7, 1)");
  Exec(L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_DataWystawienia, ru_PodstUbEmerRent, ru_FP) VALUES "
       L"(1, 1, '2024-04-30 00:00:00', 500, 12.25), (2, 1, '2024-05-01 00:00:00', 700, 17.15), "
       L"(3, 2, '2024-04-15 00:00:00', 900, 22.05)");
  const LONG list = List(L"2024-04-30");
  const LONG stored = Payout(list, 70, {{1, Zl(3000)}});
  Exec(L"UPDATE plb_Wyplata SET wyp_PodstUbEmerRentOryg = 3000, wyp_FP = 73.50 WHERE wyp_Id = " +
       std::to_wstring(stored));
  ComPtr<CCoWyplataPQV> p = Open(Payout(list, 70, {{1, Zl(1000)}}));
  const SumSet& m = State(*p).month;
  EXPECT_EQ(m[L"PodstUbEmerRentOryg"].int64, Zl(3000));
  EXPECT_EQ(m[L"PodstUbEmerRentOrygRach"].int64, Zl(3500));
  EXPECT_EQ(m[L"FP"].int64, Zl(85, 75));
  ASSERT_EQ(RefreshYearToDateSums(*p), S_OK);
  CY v{};
  ASSERT_EQ(GetYearToDateAmount(*p, 37, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(3500));
  ASSERT_EQ(GetYearToDateAmount(*p, 32, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(3000));
  // FP on the month's 3000 + 500 + 1000 at 2.45 % = 110.25, less 85.75.
  ASSERT_EQ(p->Recalculate(2, FALSE), S_OK);
  EXPECT_EQ(Amount(*p, L"wyp_FP"), Zl(24, 50));
}

TEST_F(Stages, YearToDateAmountsNeedTheEarlierSums) {
  ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-04-30"), 70, {{1, Zl(1000)}}));
  CY v{};
  EXPECT_EQ(GetYearToDateAmount(*p, 8, &v), E_FAIL);
  ASSERT_EQ(RefreshYearToDateSums(*p), S_OK);
  EXPECT_EQ(GetYearToDateAmount(*p, 0, &v), E_FAIL);
  EXPECT_EQ(GetYearToDateAmount(*p, 40, &v), E_FAIL);
  EXPECT_EQ(GetYearToDateAmount(*p, 8, nullptr), E_FAIL);
  // Kind 6: the monthly costs by the way of costs; a way of 3 writes nothing.
  p->SetRegisterLong(slot::kCostsWay, 2, kGenRegister);
  ASSERT_EQ(GetYearToDateAmount(*p, 6, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(300));
  p->SetRegisterLong(slot::kCostsWay, 3, kGenRegister);
  v.int64 = 77;
  ASSERT_EQ(GetYearToDateAmount(*p, 6, &v), S_OK);
  EXPECT_EQ(v.int64, 77);
  LONG earlier = 0;
  ASSERT_EQ(FindEarlierPayoutsInMonth(*p, &earlier), S_OK);
  EXPECT_EQ(earlier, 1);
  // An earlier payout of the month that was corrected.
  Exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_CzyKorygowana) VALUES (50, " +
       std::to_wstring(last_list) + L", 70, 1)");
  ASSERT_EQ(FindEarlierPayoutsInMonth(*p, &earlier), S_OK);
  EXPECT_EQ(earlier, 2);
}

// The yearly pension/disability limit: strictly greater cuts; a year
// already above it leaves no base; lists from 3018 have no limit. The
// capital plan base stays whole.
TEST_F(Stages, AnnualContributionLimit) {
  struct Case {
    const wchar_t* paid;
    int64_t yearSoFar;
    int64_t wantBase;
    bool exceeded;
  };
  const Case cases[] = {
      {L"2024-12-20", Zl(234720) - Zl(4242), Zl(4242), false},
      {L"2024-12-20", Zl(234720) - Zl(4000), Zl(4000), true},
      {L"2024-12-20", Zl(240000), 0, true},
      {L"3018-01-31", Zl(240000), Zl(4242), false},
  };
  for (const Case& c : cases) {
    ComPtr<CCoWyplataPQV> p = Open(Payout(List(c.paid), 70, {{1, Zl(4242)}}));
    p->SetRegister(slot::kPensionBaseOfYear, Cy(c.yearSoFar), kGenRegister);
    detail::Calc calc(*p, env);
    ASSERT_EQ(calc.CalcGross(), S_OK);
    EXPECT_EQ(Amount(*p, L"wyp_PodstUbEmerRent"), c.wantBase);
    EXPECT_EQ(Amount(*p, L"wyp_PodstPPK"), Zl(4242));  // the capital plan has no yearly limit
    EXPECT_EQ(Amount(*p, L"wyp_PodstUbEmReOdl"), c.wantBase);
    EXPECT_EQ(Amount(*p, L"wyp_PodstUbChorWyp"), Zl(4242));
    Variant flag = ColumnOf(*p, L"wyp_PodstUbEmerRentPrzekroczona");
    EXPECT_EQ(detail::TrueValue(flag), c.exceeded);
    EXPECT_EQ(p->RegisterBool(slot::kPensionLimitExceeded, kGenRegister), c.exceeded ? 1 : 0);
  }
}

// The young's exempt income is capped by the yearly limit (85528.00 in 2024)
// and by the first threshold less the year's author's costs.
TEST_F(Stages, YoungExemptionCaps) {
  env->young = true;
  struct Case {
    int64_t exemptSoFar, authorsCosts, want;
  };
  const Case cases[] = {
      {Zl(85000), 0, Zl(528)},          // 85528 - 85000
      {Zl(85528), 0, 0},                // the limit used up
      {Zl(70000), Zl(46000), Zl(4000)}, // 120000 - 70000 - 46000
      // Raised to the limit by the first cap, the year leaves no room under
      // the threshold: the young's bases are 0, never negative.
      {Zl(80000), Zl(38000), 0},
  };
  for (const Case& c : cases) {
    Exec(L"DELETE FROM pr_KosztyZPrawAutorskich");
    if (c.authorsCosts)
      Exec(L"INSERT INTO pr_KosztyZPrawAutorskich (pka_Id, pka_IdPracownika, pka_Rok, pka_Kwota) VALUES (1, 7, 2024, " +
           std::to_wstring(c.authorsCosts / 10000) + L")");
    ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-09-30"), 70, {{901, Zl(6000)}}));
    p->SetRegister(slot::kObPitExemptIncome, Cy(c.exemptSoFar), kGenRegister);
    ASSERT_EQ(p->Recalculate(2, FALSE), S_OK);
    EXPECT_EQ(Amount(*p, L"wyp_PrzychodObjetyZwolnieniemZPIT"), c.want);
    EXPECT_EQ(Amount(*p, L"wyp_PodstUbEmReZeZwolnionych"), c.want);
    EXPECT_EQ(Amount(*p, L"wyp_PodstUbChWyZeZwolnionych"), c.want);
    // The row is marked as covered by the exemption.
    ComPtr<db::Recordset> rows = p->GetRecordset(payout::kSetSkladnikiOpodatkowane);
    rows->MoveFirst();
    EXPECT_TRUE(detail::TrueValue(rows->Fields()->Item(L"wyps_ZwolnienieZPodatkuDlaMlodych")->Value()));
  }
}

// The author's-rights gross through the payout's interface, March 2024:
// 4000.00 of salary and 4000.00 under author's rights. Its contributions
// 9.76 % + 1.5 % + 2.45 % of 4000.00 = 390.40 + 60.00 + 98.00 = 548.40, the
// small gross 4000.00 - 548.40 = 3451.60. With the yearly limit leaving a
// pension base of 6000.00 of 8000.00, the pension and disability part is
// scaled: 450.40 x 6000 / 8000 = 337.80, with sickness 435.80, small gross
// 3564.20. The salary row stays out.
TEST_F(Stages, AuthorsRightsGross) {
  struct Case {
    int64_t yearSoFar, gross, small, contributions;
  };
  const Case cases[] = {{0, Zl(4000), Zl(3451, 60), Zl(548, 40)},
                        {Zl(234720) - Zl(6000), Zl(4000), Zl(3564, 20), Zl(435, 80)}};
  for (const Case& c : cases) {
    ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-03-29"), 70, {{1, Zl(4000)}, {902, Zl(4000)}}));
    p->SetRegister(slot::kPensionBaseOfYear, Cy(c.yearSoFar), kGenRegister);
    detail::Calc calc(*p, env);
    ASSERT_EQ(calc.CalcGross(), S_OK);
    IWyplataPQV* face = p.get();
    CY bd = Cy(1), bm = Cy(1), zus = Cy(1);
    ASSERT_EQ(face->WyliczBruttoMaleZPrawAutorskich(&bd, &bm, &zus), S_OK);
    EXPECT_EQ(bd.int64, c.gross) << c.yearSoFar;
    EXPECT_EQ(bm.int64, c.small) << c.yearSoFar;
    EXPECT_EQ(zus.int64, c.contributions) << c.yearSoFar;
    EXPECT_EQ(face->WyliczBruttoMaleZPrawAutorskich(&bd, nullptr, &zus), E_POINTER);
    EXPECT_EQ(bd.int64, 0);
    EXPECT_EQ(zus.int64, 0);
  }
}

// The year's author's costs take the opening balance's (pr_BO) only in the
// company's start year, read again when the start year changes: the young's
// cap 120000 - 70000 - 46000 = 4000 with them, else the whole 6000.
TEST_F(Stages, AuthorsCostsOfTheOpeningBalanceInTheStartYearOnly) {
  env->young = true;
  Exec(L"DELETE FROM pr_KosztyZPrawAutorskich");
  Exec(L"INSERT INTO pr_BO (pbo_Id, pbo_IdPracownika, pbo_KosztyPrawAutor) VALUES (1, 7, 46000)");
  struct Case {
    const wchar_t* startYear;
    int64_t want;
  };
  const Case cases[] = {{L"2024", Zl(4000)}, {L"2023", Zl(6000)}, {L"NULL", Zl(6000)}, {L"2024", Zl(4000)}};
  const LONG id = Payout(List(L"2024-09-30"), 70, {{901, Zl(6000)}});
  for (const Case& c : cases) {
    // Through the payout's own connection, whose stamps tell each table apart.
    instance->connection().Execute(std::wstring(L"UPDATE plb_Parametr SET gp_RokStartu = ") + c.startYear, nullptr,
                                   db::adExecuteNoRecords);
    ComPtr<CCoWyplataPQV> p = Open(id);
    p->SetRegister(slot::kObPitExemptIncome, Cy(Zl(70000)), kGenRegister);
    ASSERT_EQ(p->Recalculate(2, FALSE), S_OK);
    EXPECT_EQ(Amount(*p, L"wyp_PrzychodObjetyZwolnieniemZPIT"), c.want) << c.startYear;
  }
}

// The tax rate of the next grosz of the year's income: thresholds are "not
// greater"; the 2017 scale with switch 184 from 2017-01-01; a two-step scale
// never takes the third rate.
TEST_F(Stages, TaxRateLookup) {
  ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-04-30"), 70, {{1, Zl(1000)}}));
  detail::Calc calc(*p, env);
  p->SetRegister(slot::kTaxThreshold1, Cy(Zl(1000)), kGenRegister);
  p->SetRegister(slot::kTaxThreshold2, Cy(Zl(2000)), kGenRegister);
  p->SetRegister(slot::kTaxRate1, Cy(Zl(18)), kGenRegister);
  p->SetRegister(slot::kTaxRate2, Cy(Zl(32)), kGenRegister);
  p->SetRegister(slot::kTaxRate3, Cy(Zl(40)), kGenRegister);
  auto& k = p->PayoutKeys();
  env->scale2017 = false;
  p->SetRegisterLong(slot::kTaxScaleSteps, 3, kGenRegister);
  EXPECT_EQ(calc.TaxRateForIncome(Zl(1000)), Zl(18));
  EXPECT_EQ(calc.TaxRateForIncome(Zl(1000, 1)), Zl(32));
  EXPECT_EQ(calc.TaxRateForIncome(Zl(2000, 1)), Zl(40));
  // A month's income is taxed step by step from the year's earlier income.
  struct Step {
    int64_t before, income, tax3, tax2;
  };
  for (const Step& s : {Step{0, Zl(1000), Zl(180), Zl(180)},
                        Step{Zl(900), Zl(1200), Zl(18) + Zl(320) + Zl(40), Zl(18) + Zl(352)},
                        Step{Zl(1000), Zl(100), Zl(32), Zl(32)}, Step{Zl(2500), Zl(100), Zl(40), Zl(32)}}) {
    p->SetRegisterLong(slot::kTaxScaleSteps, 3, kGenRegister);
    EXPECT_EQ(calc.TaxOfIncome(s.before, s.income), s.tax3) << s.before;
    p->SetRegisterLong(slot::kTaxScaleSteps, 2, kGenRegister);
    EXPECT_EQ(calc.TaxOfIncome(s.before, s.income), s.tax2) << s.before;
  }
  EXPECT_EQ(calc.TaxRateForIncome(Zl(2000, 1)), Zl(32));
  env->scale2017 = true;  // 120000.00 at 12 % and 32 % from the service
  EXPECT_EQ(calc.TaxRateForIncome(Zl(120000)), Zl(12));
  EXPECT_EQ(calc.TaxRateForIncome(Zl(120000, 1)), Zl(32));
  k.paymentDate = rates::make_date(2016, 12, 31);
  EXPECT_EQ(calc.TaxRateForIncome(Zl(1000, 1)), Zl(32));
  k.paymentDate = rates::make_date(2017, 1, 1);
  EXPECT_EQ(calc.TaxRateForIncome(Zl(1000, 1)), Zl(12));
  k.paymentDateValid = false;
  EXPECT_EQ(calc.TaxRateForIncome(Zl(1000, 1)), Zl(32));
}

// The editor's tax page: the current rate from the year's base before the
// payment month; the declared costs are at least the entitlement, except
// on a payout of benefits only.
TEST_F(Stages, TaxPageRoutines) {
  const LONG june = List(L"2024-06-28");
  Exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_PodstawaOpodatkowania) VALUES (1, " +
       std::to_wstring(june) + L", 70, 120000)");
  ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-07-31"), 70, {{1, Zl(1000)}}));
  CY rate{};
  ASSERT_EQ(GetCurrentTaxRate(*p, env, &rate), S_OK);
  EXPECT_EQ(rate.int64, Zl(32));  // 120000.01 is above the threshold
  ComPtr<CCoWyplataPQV> q = Open(Payout(List(L"2024-06-10"), 70, {{1, Zl(1000)}}));
  ASSERT_EQ(GetCurrentTaxRate(*q, env, &rate), S_OK);
  EXPECT_EQ(rate.int64, Zl(12));  // the June payout is of the same month
  p->SetRegisterLong(slot::kCostsWay, 2, kGenRegister);
  ASSERT_EQ(p->PutFieldCurrency(L"wyp_KosztUzyskMc", Cy(Zl(250)), payout::kSetWyplata), S_OK);
  ASSERT_EQ(CalcDeclaredAnnualCosts(*p, env), S_OK);
  EXPECT_EQ(Amount(*p, L"wyp_KosztUzyskDeklRoczne"), Zl(300));
  ComPtr<CCoWyplataPQV> benefits = Open(Payout(List(L"2024-07-31"), 70, {{7, Zl(800)}}));
  ASSERT_EQ(benefits->PutFieldCurrency(L"wyp_KosztUzyskMc", Cy(Zl(12)), payout::kSetWyplata), S_OK);
  ASSERT_EQ(CalcDeclaredAnnualCosts(*benefits, env), S_OK);
  EXPECT_EQ(Amount(*benefits, L"wyp_KosztUzyskDeklRoczne"), Zl(12));
  // The payout's own service runs the same routine through the installed stages.
  ASSERT_EQ(benefits->PutFieldCurrency(L"wyp_KosztUzyskMc", Cy(Zl(15)), payout::kSetWyplata), S_OK);
  ASSERT_EQ(benefits->UpdateDeclaredAnnualCosts(), S_OK);
  EXPECT_EQ(Amount(*benefits, L"wyp_KosztUzyskDeklRoczne"), Zl(15));
}

// Disability before 2007-07-01 is half of the joint rate on each side; from
// then the split rates. Insurance kind 3 keeps the second pillar apart. An
// employee exempt from FP and FGŚP pays neither.
TEST_F(Stages, ContributionRegimes) {
  ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-04-30"), 70, {{1, Zl(1000)}}));
  detail::Calc calc(*p, env);
  ASSERT_EQ(calc.CalcGross(), S_OK);
  p->SetRegister(slot::kDisabilityRate, Cy(Zl(13)), kGenRegister);  // 6.5 % each side
  auto& k = p->PayoutKeys();
  k.paymentDate = rates::make_date(2007, 6, 30);
  ASSERT_EQ(calc.CalcContributions(), S_OK);
  EXPECT_EQ(Amount(*p, L"wyp_ZusRentPrac"), Zl(65));
  EXPECT_EQ(Amount(*p, L"wyp_ZusRentFirma"), Zl(65));
  k.paymentDate = rates::make_date(2007, 7, 1);
  ASSERT_EQ(calc.CalcContributions(), S_OK);
  EXPECT_EQ(Amount(*p, L"wyp_ZusRentPrac"), Zl(15));
  EXPECT_EQ(Amount(*p, L"wyp_ZusRentFirma"), Zl(65));
  EXPECT_EQ(Amount(*p, L"wyp_ZusEmer1Prac"), Zl(97, 60));
  EXPECT_EQ(Amount(*p, L"wyp_ZusEmer2Prac"), 0);
  p->SetRegisterLong(slot::kInsuranceKind, 3, kGenRegister);
  ASSERT_EQ(calc.CalcContributions(), S_OK);
  EXPECT_EQ(Amount(*p, L"wyp_ZusEmer1Prac"), Zl(68, 40));  // 97.60 - 29.20 (2.92 %)
  EXPECT_EQ(Amount(*p, L"wyp_ZusEmer2Prac"), Zl(29, 20));
  EXPECT_EQ(Amount(*p, L"wyp_FP"), Zl(24, 50));
  p->SetRegisterBool(slot::kFpFgspExemptionCovers, 1, kGenRegister);
  ASSERT_EQ(calc.CalcContributions(), S_OK);
  EXPECT_EQ(Amount(*p, L"wyp_FP"), 0);
  EXPECT_EQ(Amount(*p, L"wyp_FGSP"), 0);
}

// The capital plan is asked at the list's month; a non-participant pays 0.
TEST_F(Stages, CapitalPlanOfANonParticipant) {
  ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-05-06"), 70, {{1, Zl(5000)}}));
  p->PutFieldCurrency(L"wyp_WplataPodstPracownikaPPK", Cy(Zl(9)), payout::kSetWyplata);
  ASSERT_EQ(p->Recalculate(2, FALSE), S_OK);
  EXPECT_EQ(env->ppkAskedAt, rates::make_date(2024, 5, 1));
  EXPECT_EQ(Amount(*p, L"wyp_WplataPodstPracownikaPPK"), 0);
  EXPECT_EQ(Amount(*p, L"wyp_WplataPodstPracodawcyPPK"), 0);
}

// The transfer and cash split: the default transfer is capped by the pay;
// an entered transfer is kept within 0 and the pay, the cash is the rest,
// and the other way round; a negative pay leaves no transfer.
TEST_F(Stages, TransferAndCashSplit) {
  ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-04-30"), 70, {{1, Zl(4242)}}));
  p->SetRegister(slot::kTransferAmount, Cy(Zl(50)), kGenRegister);
  ASSERT_EQ(p->Recalculate(2, FALSE), S_OK);
  EXPECT_EQ(Amount(*p, L"wyp_Przelew"), Zl(3221, 98));
  EXPECT_EQ(Amount(*p, L"wyp_DoReki"), 0);
  struct Entry {
    LONG stage;
    const wchar_t* column;
    int64_t entered, transfer, cash;
  };
  const Entry entries[] = {
      {11, L"wyp_Przelew", Zl(5000), Zl(3221, 98), 0},
      {11, L"wyp_Przelew", Zl(-5), 0, Zl(3221, 98)},
      {11, L"wyp_Przelew", Zl(1000), Zl(1000), Zl(2221, 98)},
      {12, L"wyp_DoReki", Zl(5000), 0, Zl(3221, 98)},
      {12, L"wyp_DoReki", Zl(21, 98), Zl(3200), Zl(21, 98)},
  };
  for (const Entry& e : entries) {
    ASSERT_EQ(p->PutFieldCurrency(e.column, Cy(e.entered), payout::kSetWyplata), S_OK);
    ASSERT_EQ(p->Recalculate(e.stage, FALSE), S_OK);
    EXPECT_EQ(Amount(*p, L"wyp_Przelew"), e.transfer) << e.stage;
    EXPECT_EQ(Amount(*p, L"wyp_DoReki"), e.cash) << e.stage;
  }
  ASSERT_EQ(p->PutFieldCurrency(L"wyp_PracownikOtrzymuje", Cy(Zl(-10)), payout::kSetWyplata), S_OK);
  ASSERT_EQ(p->PutFieldCurrency(L"wyp_Przelew", Cy(Zl(20)), payout::kSetWyplata), S_OK);
  detail::Calc calc(*p, env);
  ASSERT_EQ(calc.CalcTotals(), S_OK);
  EXPECT_EQ(Amount(*p, L"wyp_Przelew"), 0);
}

// The sick-pay amount of the later months is the rows' amount for it,
// rounded to the grosz; half a grosz above the small gross is the small
// gross (1000.00: 862.90).
TEST_F(Stages, SickPayAmountKeepsTheSmallGrossOnHalfAGrosz) {
  struct Case {
    const wchar_t* rowAmount;
    int64_t want;
  };
  for (const Case& c : {Case{L"862.9050", Zl(862, 90)}, Case{L"862.9051", Zl(862, 91)},
                        Case{L"862.8950", Zl(862, 90)}, Case{L"700.0050", Zl(700, 1)}}) {
    const LONG id = Payout(List(L"2024-04-30"), 70, {{1, Zl(1000)}});
    Exec(L"UPDATE plb_WyplataSkladnik SET wyps_KwotaDoChor = " + std::wstring(c.rowAmount) +
         L" WHERE wyps_IdWyplaty = " + std::to_wstring(id));
    ComPtr<CCoWyplataPQV> p = Open(id);
    ASSERT_EQ(p->Recalculate(2, FALSE), S_OK);
    EXPECT_EQ(Amount(*p, L"wyp_BruttoMale"), Zl(862, 90));
    EXPECT_EQ(Amount(*p, L"wyp_KwotaChorobowego"), c.want) << std::string(c.rowAmount, c.rowAmount + wcslen(c.rowAmount));
  }
}

// A failing reading fails its stage with its code, and the chain stops.
TEST_F(Stages, FailingReadingsFailTheStage) {
  ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-04-30"), 70, {{1, Zl(1000)}}));
  env->youngResult = E_ACCESSDENIED;
  EXPECT_EQ(p->Recalculate(2, FALSE), E_ACCESSDENIED);
  env->youngResult = S_OK;
  ComPtr<CCoWyplataPQV> orphan = Open(Payout(List(L"2024-04-30"), 70, {{999, Zl(1000)}}));
  EXPECT_EQ(orphan->Recalculate(2, FALSE), varimo::BRO_E_DB_NORECORD);
  // No rate before the seed's first day.
  ComPtr<IStatutoryRates> rates;
  ASSERT_EQ(host::create_rates_service(IID_IStatutoryRates, rates.put_void()), S_OK);
  ASSERT_EQ(rates->PutConnection(connection.get()), S_OK);
  payout::ValueRegisters regs;
  EXPECT_EQ(LoadCalculationRates(rates.get(), rates::make_date(2018, 12, 31), true, regs), E_FAIL);
  EXPECT_EQ(LoadCalculationRates(nullptr, rates::make_date(2024, 1, 1), true, regs), E_POINTER);
}

// The rates the stages read are held by the service for every month of
// 2019 to 2026.
TEST_F(Stages, RatesHeldFrom2019To2026) {
  ComPtr<IStatutoryRates> rates;
  ASSERT_EQ(host::create_rates_service(IID_IStatutoryRates, rates.put_void()), S_OK);
  ASSERT_EQ(rates->PutConnection(connection.get()), S_OK);
  for (int year = 2019; year <= 2026; ++year)
    for (int month = 1; month <= 12; ++month) {
      payout::ValueRegisters regs;
      ASSERT_EQ(LoadCalculationRates(rates.get(), rates::make_date(year, month, 1), true, regs), S_OK)
          << year << "-" << month;
    }
  payout::ValueRegisters regs;
  ASSERT_EQ(LoadCalculationRates(rates.get(), rates::make_date(2019, 9, 30), true, regs), S_OK);
  EXPECT_EQ(regs.Currency(slot::kTaxRate1_2017, kGenRegister).int64, Zl(18));
  ASSERT_EQ(LoadCalculationRates(rates.get(), rates::make_date(2019, 10, 1), true, regs), S_OK);
  EXPECT_EQ(regs.Currency(slot::kTaxRate1_2017, kGenRegister).int64, Zl(17));
  EXPECT_EQ(regs.Currency(slot::kMonthlyTaxRelief, kGenRegister).int64, Zl(43, 76));
  ASSERT_EQ(LoadCalculationRates(rates.get(), rates::make_date(2022, 7, 1), true, regs), S_OK);
  EXPECT_EQ(regs.Currency(slot::kTaxRate1_2017, kGenRegister).int64, Zl(12));
  EXPECT_EQ(regs.Currency(slot::kHealthRate, kGenRegister).int64, 0);
  EXPECT_EQ(regs.Currency(slot::kHealthRate2, kGenRegister).int64, Zl(9));
}

// Without the 2017 switch a payment from 2017 warns that the tax parameters
// are missing, unless the payout's contract has an individual scale
// without the relief.
TEST_F(Stages, MissingTaxParametersOf2017Warn) {
  env->scale2017 = false;
  ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-04-30"), 70, {{1, Zl(1000)}}));
  ASSERT_EQ(p->Recalculate(2, FALSE), S_OK);
  EXPECT_EQ(p->m_strCalcMessages, L"Brak aktywnych parametrów podatkowych na rok 2017.");
  EXPECT_TRUE(State(*p).warning);
  Exec(L"UPDATE plb_Umowa SET up_IndywidSkalaPodatk = 1, up_CzyOdliczacUlge = 0 WHERE up_Id = 70");
  ComPtr<CCoWyplataPQV> q = Open(Payout(List(L"2024-04-30"), 70, {{1, Zl(1000)}}));
  ASSERT_EQ(q->Recalculate(2, FALSE), S_OK);
  EXPECT_EQ(q->m_strCalcMessages, L"");
}

// The host's employee object answers the young's exemption and the
// capital plan; without it the stages get E_POINTER.
class Employee final : public com::Object<IEmployeeYoungExemption, IEmployeePPK> {
 public:
  HRESULT IsExempt(DATE at, VARIANT_BOOL* exempt) override {
    *exempt = at < rates::make_date(2024, 6, 1) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT GetEmployerAdditionalRate(DATE, CY* rate) override { return rate->int64 = Zl(1), S_OK; }
  HRESULT GetEmployeeBasicRate(DATE, CY* rate) override { return rate->int64 = Zl(2), S_OK; }
  HRESULT GetEmployeeAdditionalRate(DATE, CY* rate) override { return rate->int64 = Zl(0, 50), S_OK; }
  HRESULT IsParticipant(DATE, VARIANT_BOOL* takesPart) override { return *takesPart = VARIANT_TRUE, S_OK; }
};

TEST_F(Stages, HostEnvAsksTheEmployeeObject) {
  ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-04-30"), 70, {{1, Zl(1000)}}));
  std::shared_ptr<StageEnv> host = MakeHostEnv(*p);
  bool answer = true;
  EXPECT_EQ(host->IsYoungExempt(rates::make_date(2024, 5, 1), &answer), E_POINTER);
  EXPECT_EQ(host->IsPpkParticipant(rates::make_date(2024, 5, 1), &answer), E_POINTER);
  ComPtr<Employee> employee = com::make<Employee>();
  p->SetEmployeeObject(employee->unknown());
  ASSERT_EQ(host->IsYoungExempt(rates::make_date(2024, 5, 31), &answer), S_OK);
  EXPECT_TRUE(answer);
  ASSERT_EQ(host->IsYoungExempt(rates::make_date(2024, 6, 1), &answer), S_OK);
  EXPECT_FALSE(answer);
  CY a{}, b{}, c{};
  ASSERT_EQ(host->EmployeePpkRates(rates::make_date(2024, 5, 1), &a, &b, &c), S_OK);
  EXPECT_EQ(a.int64 + b.int64 + c.int64, Zl(3, 50));
  // The capital plan parameters object is Vedor's; without its class the
  // reading fails instead of giving a rate.
  EXPECT_TRUE(FAILED(host->EmployerPpkBasicRate(rates::make_date(2024, 5, 1), &a)));
  bool on = false;
  EXPECT_EQ(host->HostSwitch(37, &on), S_OK);
  CY minimum{};
  ASSERT_EQ(host->Rate(L"Płaca minimalna", rates::make_date(2024, 7, 1), &minimum), S_OK);
  EXPECT_EQ(minimum.int64, Zl(4300));
  EXPECT_EQ(host->Rate(L"Płaca minimalna", rates::make_date(2018, 7, 1), &minimum), E_FAIL);
}

// Messages are lines joined by a new line.
TEST_F(Stages, CalcMessagesAreAppendedAsLines) {
  ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-04-30"), 70, {{1, Zl(1000)}}));
  AppendCalcMessage(*p, L"A");
  AppendCalcMessage(*p, L"B");
  EXPECT_EQ(p->m_strCalcMessages, L"A\nB");
}

// A charge of component 50 that the component passes settle adds to the
// stored maternity budget base: 1000 + 300 = 1300; pension 19.52 % = 253.76,
// disability 6.5 % + 1.5 % (the split rates of switch 37) = 104.00.
TEST_F(Stages, AMaternityChargeAddsToTheStoredBudgetBase) {
  ComPtr<CCoWyplataPQV> p = Open(Payout(List(L"2024-05-31"), 70, {{1, Zl(1000)}}));
  ASSERT_EQ(p->PutFieldCurrency(L"wyp_BudzetMacPodstEmRe", Cy(Zl(1000)), payout::kSetWyplata), S_OK);
  ASSERT_EQ(AddMaternityBudgetBase(*p, env, Cy(Zl(300))), S_OK);
  EXPECT_EQ(Amount(*p, L"wyp_BudzetMacPodstEmRe"), Zl(1300));
  EXPECT_EQ(Amount(*p, L"wyp_BudzetMacEmer"), Zl(253, 76));
  EXPECT_EQ(Amount(*p, L"wyp_BudzetMacRent"), Zl(104));
}

}  // namespace
}  // namespace stages

namespace stages {
namespace {

// The law of 2022 and 2023, one payout of contract 70 per case of the table
// both payrolls' tests share (each case's hand calculation and article there).
TEST_F(Stages, LawOf2022And2023) {
  namespace law = rates::law::testing;
  for (const law::PayoutCase& c : law::kPayoutCases) {
    Exec(L"UPDATE plb_Umowa SET up_CzyOdliczacUlge = " + std::to_wstring(c.part ? 1 : 0) +
         L", up_KwotaZmniejszajacaCzesc = " + std::to_wstring(c.part ? c.part : 12) +
         L", up_UlgaKlasySredniej = " + std::to_wstring(c.middleClass ? 1 : 0) +
         L", up_BezLimituZaliczki2021 = " + std::to_wstring(c.noLimit ? 1 : 0) + L" WHERE up_Id = 70");
    wchar_t paid[16];
    swprintf(paid, 16, L"%04d-%02d-%02d", c.year, c.month, c.day);
    const LONG id = Payout(List(paid), 70, {{1, c.gross}});
    auto p = Open(id);
    if (!c.part) p->SetRegisterBool(slot::kDeductRelief, 0, kGenRegister);
    ASSERT_EQ(p->Recalculate(2, FALSE), S_OK) << c.label;
    ExpectColumns(*p,
                  {{L"wyp_PodstawaOpodatkowania", c.base}, {L"wyp_Podatek", c.tax}, {L"wyp_Odliczenia", c.relief},
                   {L"wyp_ZaliczkaNaPodatek", c.advance}, {L"wyp_ZaliczkaObliczona", c.advance},
                   {L"wyp_PracownikOtrzymuje", c.receives}},
                  c.label);
    const std::wstring& rule = State(*p).advanceRule;
    const std::wstring want = law::RuleText(c.rule);
    EXPECT_EQ(rule.substr(0, want.size()), want) << c.label;
    EXPECT_EQ(rule.empty(), want.empty()) << c.label;
    Exec(L"DELETE FROM plb_WyplataSkladnik WHERE wyps_IdWyplaty = " + std::to_wstring(id));
    Exec(L"DELETE FROM plb_Wyplata WHERE wyp_Id = " + std::to_wstring(id));
  }
}

// Two payouts of a month in the first half of 2022 share the month's
// middle-class relief and advance limit as one payout of their sum does:
// 4000.00 then 3000.00 against 7000.00 (advance 472, relief 512.35).
TEST_F(Stages, MiddleClassReliefOverTheMonthsPayouts) {
  const LONG early = List(L"2022-04-10"), late = List(L"2022-04-29");
  const LONG first = Payout(early, 70, {{1, Zl(4000)}});
  auto p1 = Open(first);
  ASSERT_EQ(p1->Recalculate(2, FALSE), S_OK);
  Save(*p1);
  // The first alone is below the relief: 3202 x 17 % = 544.34 - 425 -> 119.
  EXPECT_EQ(Amount(*p1, L"wyp_ZaliczkaNaPodatek"), Zl(119));
  const LONG second = Payout(late, 70, {{1, Zl(3000)}});
  auto p2 = Open(second);
  ASSERT_EQ(p2->Recalculate(2, FALSE), S_OK);
  // The month: 7000.00, base 5278 (its share 5278 - 3202 = 2076), advance
  // 472, of which 472 - 119 = 353 here.
  EXPECT_EQ(Amount(*p2, L"wyp_PodstawaOpodatkowania"), Zl(2076));
  EXPECT_EQ(Amount(*p2, L"wyp_ZaliczkaNaPodatek"), Zl(353));
  EXPECT_EQ(State(*p2).middleClassRelief, Zl(512, 35));
}

}  // namespace
}  // namespace stages
