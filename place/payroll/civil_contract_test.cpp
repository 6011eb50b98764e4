// The basic payroll's civil-law contract: its defaults from the parameter
// row, its checks with the clearing of the end and termination data, its
// delete guard, its printout, and its selection list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/service/lookup_testing.h"
#include "payroll/print/hostprint.h"
#include "place/payroll/civil_contract.h"
#include "place/payroll/contract.h"
#include "place/payroll/payroll_testing.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dates.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using testing::PayrollFixture;

class CivilContract : public PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    employee(1, L"Nowak", L"Anna");
    employee(2, L"Kowal", L"Jan");
  }

 public:
  ComPtr<IPtxItem> create() {
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoUmowaCP, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    return item;
  }
  static CCoUmowaCP& object(const ComPtr<IPtxItem>& item) {
    return *static_cast<CCoUmowaCP*>(ComPtr<IUmowaCP>(item.query<IUmowaCP>()).get());
  }
  // A new contract of employee 1 that passes every check: kind 1 from
  // 2024-01-01.
  ComPtr<IPtxItem> fresh(const wchar_t* number = L"UCP/N", LONG employeeId = 1) {
    ComPtr<IPtxItem> item = create();
    EXPECT_EQ(item->New(provider(), Variant()), S_OK);
    CCoUmowaCP& o = object(item);
    o.PutFieldLong(L"ucp_IdPracownika", employeeId);
    o.PutFieldString(L"ucp_Numer", number);
    o.PutFieldVariant(L"ucp_DataOd", Variant::from_date(day(2024, 1, 1)));
    return item;
  }
  // The entries as "page/control/message-number".
  static std::vector<std::wstring> validate(CCoUmowaCP& o) {
    o.Errors().Clear();
    o.Validate();
    std::vector<std::wstring> out;
    for (const auto& e : o.Errors().Entries()) {
      UINT id = 0;
      for (const auto& m : kContractMessages)
        if (e.strMessage == m.text) id = m.id;
      out.push_back(std::to_wstring(e.nTemplateId) + L"/" + std::to_wstring(e.nCtrlId) + L"/" + std::to_wstring(id));
    }
    return out;
  }
  static Variant yes() {
    Variant v;
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    return v;
  }
};

TEST_F(CivilContract, ANewContractTakesTheParameterRowsDefaults) {
  exec(L"UPDATE pl_ParametrUmowyCP SET pucp_GenerowanyRaport=2, pucp_PrzelewNaKonto=2, pucp_PrzelewKwota=123.45, "
       L"pucp_SkladkaUbezpEm=1, pucp_SkladkaUbezpChor=1, pucp_SkladkaUbezpZdr=0, pucp_SkladkaUbezpRe=1, "
       L"pucp_SkladkaUbezpWyp=0, pucp_SkladkaFP=1, pucp_SkladkaFGSP=0");
  ComPtr<IPtxItem> item = create();
  ASSERT_EQ(item->New(provider(), Variant()), S_OK);
  CCoUmowaCP& o = object(item);
  LONG kind = 0, report = 0, transfer = 0;
  EXPECT_EQ(o.GetFieldLong(L"ucp_Rodzaj", &kind), S_OK);
  EXPECT_EQ(kind, 1);
  Variant from;
  o.GetFieldVariant(L"ucp_DataOd", &from);
  EXPECT_EQ(from.to_date(), static_cast<DATE>(CBroOleDateTime::GetCurrentDate()));
  std::wstring title;
  o.GetDataSetFieldText(L"ucp_TytulUbezp", &title);
  EXPECT_EQ(title, L"0411");
  o.GetFieldLong(L"ucp_GenerowanyRaport", &report);
  o.GetFieldLong(L"ucp_PrzelewNaKonto", &transfer);
  EXPECT_EQ(report, 2);
  EXPECT_EQ(transfer, 2);
  CY amount{};
  o.GetFieldCurrency(L"ucp_PrzelewKwota", &amount);
  EXPECT_EQ(amount.int64, 1234500);
  const std::pair<const wchar_t*, bool> switches[] = {
      {L"ucp_SkladkaUbezpEm", true},  {L"ucp_SkladkaUbezpChor", true}, {L"ucp_SkladkaUbezpZdr", false},
      {L"ucp_SkladkaUbezpRe", true},  {L"ucp_SkladkaUbezpWyp", false}, {L"ucp_SkladkaFP", true},
      {L"ucp_SkladkaFGSP", false},    {L"ucp_Rozwiazana", false}};
  for (const auto& [column, on] : switches) {
    bool b = !on;
    EXPECT_EQ(o.GetFieldBool(column, &b), S_OK) << column;
    EXPECT_EQ(b, on) << column;
  }
  // Without the parameter row no contract is made.
  exec(L"DELETE FROM pl_ParametrUmowyCP");
  EXPECT_TRUE(FAILED(create()->New(provider(), Variant())));
}

TEST_F(CivilContract, EachCheckFailsWithItsMessageAtItsControl) {
  using Shape = std::function<void(CCoUmowaCP&)>;
  auto put = [](const wchar_t* column, Variant v) { return [column, v](CCoUmowaCP& o) { o.PutFieldVariant(column, v); }; };
  auto on = [](DATE d) { return Variant::from_date(d); };
  struct Case {
    const char* name;
    Shape shape;
    std::vector<std::wstring> expected;
  };
  const Case cases[] = {
      {"passes", [](CCoUmowaCP&) {}, {}},
      {"no employee", put(L"ucp_IdPracownika", Variant::null()), {L"16624/16644/16658"}},
      {"no number", put(L"ucp_Numer", Variant(L"")), {L"16624/16793/16670"}},
      {"no kind", put(L"ucp_Rodzaj", Variant::null()), {L"16624/16649/16659"}},
      {"kind 2 without end", put(L"ucp_Rodzaj", Variant(int32_t{2})), {L"16624/16771/16661"}},
      {"no start", put(L"ucp_DataOd", Variant::null()), {L"16624/16770/16660"}},
      {"terminated without date", put(L"ucp_Rozwiazana", yes()), {L"16624/16651/16671"}},
      {"end before start",
       [&](CCoUmowaCP& o) {
         o.PutFieldLong(L"ucp_Rodzaj", 2);
         o.PutFieldVariant(L"ucp_DataDo", on(day(2023, 12, 31)));
       },
       {L"16624/16771/16663"}},
      {"termination before start",
       [&](CCoUmowaCP& o) {
         o.PutFieldVariant(L"ucp_Rozwiazana", yes());
         o.PutFieldVariant(L"ucp_DataRozwiazania", on(day(2023, 12, 31)));
       },
       {L"16624/16651/16664"}},
      {"termination after end",
       [&](CCoUmowaCP& o) {
         o.PutFieldLong(L"ucp_Rodzaj", 2);
         o.PutFieldVariant(L"ucp_DataDo", on(day(2024, 6, 30)));
         o.PutFieldVariant(L"ucp_Rozwiazana", yes());
         o.PutFieldVariant(L"ucp_DataRozwiazania", on(day(2024, 7, 1)));
       },
       {L"16624/16651/16667"}},
      {"no insurance title", put(L"ucp_TytulUbezp", Variant::null()), {L"16625/16653/16662"}},
      {"equal dates pass",
       [&](CCoUmowaCP& o) {
         o.PutFieldLong(L"ucp_Rodzaj", 2);
         o.PutFieldVariant(L"ucp_DataDo", on(day(2024, 1, 1)));
         o.PutFieldVariant(L"ucp_Rozwiazana", yes());
         o.PutFieldVariant(L"ucp_DataRozwiazania", on(day(2024, 1, 1)));
       },
       {}},
  };
  for (const Case& c : cases) {
    ComPtr<IPtxItem> item = fresh();
    c.shape(object(item));
    EXPECT_EQ(validate(object(item)), c.expected) << c.name;
    EXPECT_EQ(object(item).Validate() == S_OK, c.expected.empty()) << c.name;
  }
  // A used number, even of another employee's contract.
  ComPtr<IPtxItem> first = fresh(L"UCP/1", 2);
  ASSERT_EQ(first->Save(), S_OK);
  EXPECT_EQ(validate(object(fresh(L"UCP/1"))), std::vector<std::wstring>{L"16624/16793/16675"});
}

TEST_F(CivilContract, SavingClearsTheEndOfOtherKindsAndTheTerminationOfAContractInForce) {
  ComPtr<IPtxItem> item = fresh();
  CCoUmowaCP& o = object(item);
  o.PutFieldVariant(L"ucp_DataDo", Variant::from_date(day(2024, 12, 31)));
  o.PutFieldVariant(L"ucp_DataRozwiazania", Variant::from_date(day(2024, 5, 1)));
  o.PutFieldString(L"ucp_PowodRozwiazania", L"porozumienie");
  ASSERT_EQ(item->Save(), S_OK) << com::take_error_description();
  const std::wstring id = std::to_wstring(o.GetObjectIdLong());
  EXPECT_TRUE(scalar(L"SELECT ucp_DataDo FROM pl_UmowaCP WHERE ucp_Id=" + id).is_empty_or_null());
  EXPECT_TRUE(scalar(L"SELECT ucp_DataRozwiazania FROM pl_UmowaCP WHERE ucp_Id=" + id).is_empty_or_null());
  EXPECT_EQ(scalar(L"SELECT ucp_PowodRozwiazania FROM pl_UmowaCP WHERE ucp_Id=" + id).to_wstring(), L"");
  // Kind 2 keeps its end; a terminated contract its termination.
  ComPtr<IPtxItem> other = fresh(L"UCP/2");
  CCoUmowaCP& p = object(other);
  p.PutFieldLong(L"ucp_Rodzaj", 2);
  p.PutFieldVariant(L"ucp_DataDo", Variant::from_date(day(2024, 12, 31)));
  p.PutFieldVariant(L"ucp_Rozwiazana", yes());
  p.PutFieldVariant(L"ucp_DataRozwiazania", Variant::from_date(day(2024, 5, 1)));
  p.PutFieldString(L"ucp_PowodRozwiazania", L"porozumienie");
  ASSERT_EQ(other->Save(), S_OK);
  const std::wstring id2 = std::to_wstring(p.GetObjectIdLong());
  EXPECT_FALSE(scalar(L"SELECT ucp_DataDo FROM pl_UmowaCP WHERE ucp_Id=" + id2).is_empty_or_null());
  EXPECT_EQ(scalar(L"SELECT ucp_PowodRozwiazania FROM pl_UmowaCP WHERE ucp_Id=" + id2).to_wstring(), L"porozumienie");
}

TEST_F(CivilContract, AContractWithABillIsNotDeletedUntilTheBillIsGone) {
  ComPtr<IPtxItem> item = fresh();
  ASSERT_EQ(item->Save(), S_OK);
  const LONG id = object(item).GetObjectIdLong();
  connection->Execute(L"INSERT INTO pl_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia) VALUES "
                      L"(70, ?, N'R/70', '2024-02-01')",
                      {Variant(int32_t{id})});
  EXPECT_EQ(create()->Delete(provider(), Variant(int32_t{id})), UCP_E_HAS_BILLS);
  EXPECT_NE(com::take_error_description().find(kCivilContractHasBills), std::wstring::npos);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaCP WHERE ucp_Id=" + std::to_wstring(id)), 1);
  exec(L"DELETE FROM pl_RachunekDoUmowyCP WHERE ru_Id = 70");
  EXPECT_EQ(create()->Delete(provider(), Variant(int32_t{id})), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaCP WHERE ucp_Id=" + std::to_wstring(id)), 0);
}

class CivilContractPrint : public CivilContract {
 protected:
  void TearDown() override {
    if (cookie) com::revoke_class(cookie);
    CivilContract::TearDown();
  }
  DWORD cookie = 0;
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("civil-print-" + std::to_string(getpid()));
};

TEST_F(CivilContractPrint, Printout302ShowsTheContractAndAFailureIsTold) {
  std::filesystem::create_directories(folder);
  const auto file = folder / "umowa.html";
  cookie = ::payroll::print::InstallHostPrintTo(file, nullptr);
  ComPtr<IPtxItem> item = fresh(L"UCP/<3>");
  object(item).PutFieldCurrency(L"ucp_Kwota", testing::zl(1500, 50));
  object(item).PutFieldString(L"ucp_Opis", L"Projekt strony");
  ASSERT_EQ(item->Save(), S_OK);
  ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
  ASSERT_EQ(view->Print(nullptr, provider()), S_OK);
  const std::string html = testing::file_text(file);
  for (const char* part : {"Umowa cywilnoprawna", "302", "UCP/&lt;3&gt;", "Nowak Anna", "Projekt strony", "1500.50",
                           "2024-01-01", "0411"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
  std::filesystem::remove_all(folder);
  const std::wstring audited = L"SELECT COUNT(*) FROM bro_Szpieg WHERE bsz_TypObiektu = 102 AND bsz_Operacja = 4";
  EXPECT_EQ(count(audited), 1);
  com::revoke_class(cookie);
  cookie = 0;
  expect_failed_print(view.get(), kCivilContractObjectType);
}

TEST_F(CivilContract, TheSelectionListGivesTheChosenContractOfTheMonthByItsNumber) {
  ComPtr<IPtxItem> a = fresh(L"UCP/A");
  ASSERT_EQ(a->Save(), S_OK);
  ComPtr<IPtxItem> b = fresh(L"UCP/B", 2);
  object(b).PutFieldVariant(L"ucp_DataOd", Variant::from_date(day(2024, 5, 1)));
  ASSERT_EQ(b->Save(), S_OK);
  ComPtr<IPtxLookup> lookup;
  ASSERT_EQ(CoCreateInstance(CLSID_CoUmowaCPLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void()), S_OK);
  ASSERT_EQ(lookup->Init(provider(), Variant()), S_OK);
  ComPtr<IUmowaCPLookup> month = lookup.query<IUmowaCPLookup>();
  ASSERT_TRUE(month);
  DATE m = 1;
  EXPECT_EQ(month->get_MiesiacRachunku(&m), S_OK);
  EXPECT_EQ(m, 0);
  ASSERT_EQ(month->put_MiesiacRachunku(day(2024, 3, 1)), S_OK);
  month->get_MiesiacRachunku(&m);
  EXPECT_EQ(m, day(2024, 3, 1));
  {
    // In March only the first contract is in force.
    ui::testing::ScriptedUser user;
    user.Do(L"the grid", [](ui::CDialog& d) {
          EXPECT_EQ(d.GetWindowText(), L"Umowy cywilnoprawne");
          auto* grid = d.GetDlgItemAs<ui::CGridCtrl>(IDC_UMOWYCP_GRID);
          ASSERT_NE(grid, nullptr);
          EXPECT_EQ(grid->GetRowCount(), 1);
        })
        .PickRow(IDC_UMOWYCP_GRID, 0)
        .Press(IDOK);
    ASSERT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_OK);
  }
  auto rs = svctest::LookupResult(lookup.get());
  ASSERT_TRUE(rs);
  ASSERT_EQ(rs->RecordCount(), 1);
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), object(a).GetObjectIdLong());
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_wstring(), L"UCP/A");
}

}  // namespace
}  // namespace vedor::payroll
