#include <gtest/gtest.h>

#include <string>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/calls.h"
#include "host/payroll/components.h"
#include "host/payroll/records.h"
#include "host/rates_service.h"
#include "payroll/generation/install.h"
#include "payroll/generation/paysetsource_testing.h"
#include "payroll/generators/generators.h"
#include "payroll/lists/register.h"
#include "payroll/payout/wyplata.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"

namespace payout::paid_by_others {
namespace {

using com::ComPtr;
using com::Variant;

constexpr int64_t Zl(int64_t units, int64_t grosze = 0) { return units * 10000 + grosze * 100; }
DATE Day(int y, int m, int d) {
  DATE out = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &out);
  return out;
}

// Employee Jan Nowak with a contract paying 6000.00 a month from its pay
// set, and the February 2026 list; payouts are calculated by the module's
// generation and stages, a temporary payout made by class id as the module
// makes it.
class OtherPayers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::data::install();
    cookies = host::payroll::register_payroll_classes();
    for (DWORD c : ::payroll::lists::register_list_classes()) cookies.push_back(c);
    for (DWORD c : ::payroll::generators::register_generator_classes()) cookies.push_back(c);
    cookies.push_back(host::register_rates_service());
    cookies.push_back(com::register_class(CLSID_CoWyplataPQV, L"", L"", [](REFIID riid, void** ppv) {
      ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
      return p->QueryInterface(riid, ppv);
    }));
  }
  static void TearDownTestSuite() {
    for (DWORD c : cookies) com::revoke_class(c);
    host::set_data_provider_maker({});
  }
  void SetUp() override {
    Exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    host::payroll::EmployeeData e;
    e.first_name = L"Jan";
    e.surname = L"Nowak";
    e.born = host::payroll::day_of(Day(1985, 5, 10));
    const LONG employee = host::payroll::add_employee(*connection, e);
    host::payroll::ContractData k;
    k.employee = employee;
    k.number = L"U/1";
    k.from = host::payroll::day_of(Day(2025, 1, 1));
    contract = host::payroll::add_contract(*connection, k);
    const std::wstring i = std::to_wstring(contract);
    Exec(L"INSERT INTO plb_UmowaSkladnik (ups_Id, ups_IdUmowy, ups_IdSkladnika) VALUES (" + i + L", " + i + L", 1)");
    Exec(L"INSERT INTO plb_UmowaZestaw (upz_Id, upz_IdUmowy, upz_Nazwa) VALUES (" + i + L", " + i + L", N'Zestaw')");
    Exec(L"INSERT INTO plb_UmowaZestawSkladnik (upzs_Id, upzs_IdZestawu, upzs_IdSkladnika) VALUES (" + i + L", " + i +
         L", " + i + L")");
    Exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_IdSkladnikaNaUmowie, "
         L"spd_Typ, spd_Wartosc) VALUES (1001, 1, 1, " + i + L", 0, 6000)");
    Exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty) VALUES (1, N'LP/1', "
         L"N'Lista', '2026-02-01 00:00:00', '2026-02-27 00:00:00')");
    instance = host::HostInstance::Open(db.path(), 1);
    PayoutHooks h;
    payroll::generation::Install(h);
    SetPayoutHooks(h);
  }
  void TearDown() override {
    SetPayoutHooks({});
    instance.reset();
  }
  void Exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }
  // The contract's payout of February, generated and calculated, not saved.
  ComPtr<CCoWyplataPQV> Generate() {
    auto g = ::payroll::testing::MakePaySetSource(1, contract);
    ComPtr<CCoWyplataPQV> p(new CPtxComObject<CCoWyplataPQV>());
    EXPECT_EQ(p->GetItem()->New(static_cast<IPtxInstance*>(instance.get()), Variant(g.get())), S_OK)
        << com::take_error_description();
    return p;
  }
  // A bailiff's attachment of 5000.00 on component 60, settled by the pay set.
  void Bailiff();
  int64_t Column(CCoWyplataPQV& p, const wchar_t* name) {
    CY v{};
    EXPECT_EQ(p.GetFieldCurrency(name, &v, kSetWyplata), S_OK);
    return v.int64;
  }

  static inline std::vector<DWORD> cookies;
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
  LONG contract = 0;
};

// The salary is paid by payer 0; a sickness benefit of 1000.00 by payer 1
// (the social insurer) is added to the payout.
TEST_F(OtherPayers, TwoPayersShareOneMonthlyRelief) {
  auto p = Generate();
  ASSERT_EQ(p->PutComponentValue(7, -1, CY{Zl(1000)}), S_OK);
  ASSERT_EQ(p->RegisterCurrency(slot::kMonthlyTaxRelief, kGenRegister).int64, Zl(300));
  CY relief{0}, net0{}, gross0{}, net1{}, gross1{};
  ASSERT_EQ(p->SettleComponentsPaidByOthers(0, &relief, &net0, &gross0), S_OK) << com::take_error_description();
  // The salary alone: 4420.43 paid, with the whole relief.
  EXPECT_EQ(net0.int64, Zl(4420, 43));
  EXPECT_EQ(gross0.int64, Zl(6000));
  EXPECT_EQ(relief.int64, Zl(300));
  ASSERT_EQ(p->SettleComponentsPaidByOthers(1, &relief, &net1, &gross1), S_OK) << com::take_error_description();
  // The benefit alone: no costs, no relief left: 1000 x 12 % = 120 tax.
  EXPECT_EQ(gross1.int64, Zl(1000));
  EXPECT_EQ(relief.int64, Zl(300));
  EXPECT_EQ(net1.int64, Zl(880));
  // Nothing of the temporary payouts was stored.
  auto rs = connection->Execute(L"SELECT COUNT(*) FROM plb_Wyplata");
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 0);
}

// The month's other payouts add their payer's components, but not their
// bailiff deductions (type 24).
TEST_F(OtherPayers, TheMonthsOtherPayoutsCountWithoutTheirDeductions) {
  Exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_NazwaNaWydruku, sp_Aktywny, sp_Typ, sp_Rodzaj, sp_Opodatkowany, "
       L"sp_PlatnyPrzez) VALUES (60, N'Zajęcie komornicze', N'Zajęcie komornicze', 1, 24, 1, 0, 0)");
  Exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty) VALUES (2, N'LP/2', "
       L"N'Premie', '2026-02-01 00:00:00', '2026-02-10 00:00:00')");
  Exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (90, 2, " + std::to_wstring(contract) +
       L")");
  Exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Typ, wyps_Opodatkowany, "
       L"wyps_WartoscFin) VALUES (900, 90, 3, 0, 1, 1000), (901, 90, 60, 24, 0, 500)");
  auto p = Generate();
  CY relief{0}, net{}, gross{};
  ASSERT_EQ(p->SettleComponentsPaidByOthers(0, &relief, &net, &gross), S_OK) << com::take_error_description();
  EXPECT_EQ(gross.int64, Zl(7000));
}

// A new payout that settles time records has them settled when it is
// written, and its list's accounting status moves on.
TEST_F(OtherPayers, AWrittenPayoutSettlesItsTimeRecords) {
  Exec(L"UPDATE plb_ListaPlac SET lp_StatusKsiegowyLP = 1 WHERE lp_Id = 1");
  host::payroll::clear_calls();
  auto p = Generate();
  ASSERT_EQ(p->GetItem()->Save(), S_OK) << com::take_error_description();
  const auto settled = host::payroll::calls(CLSID_HostWorkCalendar, IID_ITimeRecordsSettlement, 5);
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_NE(settled[0].arguments.find(L"\"Lista płac 'Lista'\""), std::wstring::npos) << settled[0].arguments;
  auto rs = connection->Execute(L"SELECT lp_StatusKsiegowyLP, lp_StatusKsiegowySkladki FROM plb_ListaPlac");
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), 2);
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_long(), 0);
}

TEST_F(OtherPayers, APayoutThatSettlesABailiffKeepsTheFreeAmount) {
  Bailiff();
  host::payroll::clear_calls();
  auto p = Generate();
  // The minimum wage of 2026, 4806.00, less ZUS 658.91, health 373.24 and
  // tax 168: 3605.85 is free; 4420.43 - 3605.85 = 814.58 is deducted.
  const auto prepared = host::payroll::calls(CLSID_HostSettlementRecords, IID_ISettlementRecords, 4);
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_NE(prepared[0].arguments.find(L"4420.4300, 4420.4300, 3605.8500, 0.0000, 0.0000, 0.0000"), std::wstring::npos)
      << prepared[0].arguments;
  EXPECT_EQ(Column(*p, L"wyp_PracownikOtrzymuje"), Zl(3605, 85));
  CY nominal{}, final{};
  ASSERT_EQ(p->GetComponentValues(kSetSkladnikiNieopodatkowane, 60, &nominal, &final), S_OK);
  EXPECT_EQ(final.int64, Zl(814, 58));
  EXPECT_EQ(nominal.int64, Zl(5000));
  bool marked = false;
  ASSERT_EQ(p->GetFieldBool(L"wyps_CzyPotracenieKomornicze", &marked, kSetSkladnikiNieopodatkowane), S_OK);
  EXPECT_TRUE(marked);
}

// Half time: the free amount is the net pay of half the minimum wage,
// 2403.00: ZUS 234.53 + 36.05 + 58.87 = 329.45; health 9 % of 2073.55 =
// 186.62; the tax of 1824 x 12 % = 218.88 is all taken by the relief:
// 2403.00 - 329.45 - 186.62 = 1886.93.
TEST_F(OtherPayers, AHalfTimeContractFreesTheNetPayOfHalfTheMinimumWage) {
  Bailiff();
  Exec(L"UPDATE plb_UmowaKalendarz SET uk_WymiarLicznik = 1, uk_WymiarMianownik = 2");
  host::payroll::clear_calls();
  auto p = Generate();
  const auto prepared = host::payroll::calls(CLSID_HostSettlementRecords, IID_ISettlementRecords, 4);
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_NE(prepared[0].arguments.find(L", 1886.9300, 0.0000, 0.0000, 0.0000"), std::wstring::npos)
      << prepared[0].arguments;
}

void OtherPayers::Bailiff() {
  Exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_NazwaNaWydruku, sp_Aktywny, sp_Typ, sp_Rodzaj, sp_Opodatkowany, "
       L"sp_PlatnyPrzez, sp_DoPodstEmRe, sp_DoPodstChWy, sp_DoPodstZdr, sp_DoKwotyChor, sp_DoKwotyUrl) VALUES (60, "
       L"N'Zajęcie komornicze', N'Zajęcie komornicze', 1, 24, 1, 0, 0, 0, 0, 0, 0, 0)");
  Exec(L"INSERT INTO kp_KomornikPozyczkaDefinicja (kp_Id, kp_IdPracownika, kp_Rodzaj, kp_IdSkladnika, "
       L"kp_PriorytetPotracenia, kp_Kwota, kp_KwotaRaty) SELECT 1, up_IdPracownika, 0, 60, 1, 5000, 0 FROM plb_Umowa");
  Exec(L"UPDATE plb_UmowaZestaw SET upz_RozliczacPotraceniaKomornicze = 1");
}

}  // namespace
}  // namespace payout::paid_by_others
