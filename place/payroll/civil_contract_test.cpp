// The basic payroll's civil-law contract: its defaults from the parameter
// row, its checks with the clearing of the end and termination data, its
// delete guard, its printout, and its selection list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "base/service/lookup_testing.h"
#include "payroll/print/hostprint.h"
#include "place/payroll/civil_contract.h"
#include "place/payroll/civil_contract_dlg.h"
#include "place/payroll/contract.h"
#include "place/payroll/contract_text_dlg.h"
#include "place/payroll/contract_testing.h"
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

// Drives the contract object through its COM interfaces against a test database, and its windows
// through a scripted user. The fixture seeds two employees, and fresh() builds an unsaved contract
// that passes validation; a test then changes some fields, validates, saves, prints or opens a
// window, and reads the outcome from the object or with SQL. Two derived fixtures add the
// registered printer and the helpers for the contract's window. In the window tests the script is
// recorded first and runs inside the modal call, so the ScriptedUser must be built before the
// window is opened and outlive it.
class CivilContract : public PayrollFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first, as the rows below go into what it sets up. The tests refer to
    // these employees by the literal ids 1 and 2, and expect the names in the printout and the
    // window as surname, then first name.
    PayrollFixture::SetUp();
    employee(1, L"Nowak", L"Anna");
    employee(2, L"Kowal", L"Jan");
  }

 public:
  ComPtr<IPtxItem> create() {
    // The object is blank: the caller must follow with New, Load or Delete. A failed creation is
    // recorded but does not stop the test, because a function that returns a value cannot use
    // ASSERT.
    ComPtr<IPtxItem> item;
    EXPECT_EQ(CoCreateInstance(CLSID_CoUmowaCP, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    return item;
  }
  static CCoUmowaCP& object(const ComPtr<IPtxItem>& item) {
    // Casts the interface down to the implementing class, which is valid only because the object
    // lives in this process and is a CCoUmowaCP. The temporary pointer is released on return, so
    // the reference owns nothing and the item must outlive it.
    return *static_cast<CCoUmowaCP*>(ComPtr<IUmowaCP>(item.query<IUmowaCP>()).get());
  }
  // A new contract of employee 1 that passes every check: kind 1 from
  // 2024-01-01.
  ComPtr<IPtxItem> fresh(const wchar_t* number = L"UCP/N", LONG employeeId = 1) {
    ComPtr<IPtxItem> item = create();
    EXPECT_EQ(item->New(provider(), Variant()), S_OK);
    CCoUmowaCP& o = object(item);
    // The kind is not set here: it comes from New, which gives 1, so no end date is needed.
    o.PutFieldLong(L"ucp_IdPracownika", employeeId);
    o.PutFieldString(L"ucp_Numer", number);
    // Replaces the current date that New puts in, so that the fixed dates of the tests lie before
    // or after the start whatever the day of the run.
    o.PutFieldVariant(L"ucp_DataOd", Variant::from_date(day(2024, 1, 1)));
    return item;
  }
  // The entries as "page/control/message-number".
  static std::vector<std::wstring> validate(CCoUmowaCP& o) {
    // Emptied first so that entries of an earlier validation are not taken for results of this
    // one.
    o.Errors().Clear();
    o.Validate();
    return testing::ContractEntries(o);
  }
  static Variant yes() { return Variant(true); }
};

TEST_F(CivilContract, ANewContractTakesTheParameterRowsDefaults) {
  // Sets each column the test reads back from the row, so the result does not depend on the seeded
  // values. The switches mix on and off, so defaults that were all on or all off would not pass.
  exec(L"UPDATE pl_ParametrUmowyCP SET pucp_GenerowanyRaport=2, pucp_PrzelewNaKonto=2, pucp_PrzelewKwota=123.45, "
       L"pucp_SkladkaUbezpEm=1, pucp_SkladkaUbezpChor=1, pucp_SkladkaUbezpZdr=0, pucp_SkladkaUbezpRe=1, "
       L"pucp_SkladkaUbezpWyp=0, pucp_SkladkaFP=1, pucp_SkladkaFGSP=0");
  ComPtr<IPtxItem> item = create();
  ASSERT_EQ(item->New(provider(), Variant()), S_OK);
  CCoUmowaCP& o = object(item);
  // Zero is none of the expected values (1, 2 and 2), so a getter that wrote nothing would be
  // noticed.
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
  // CY counts ten-thousandths: 123.45 * 10000 = 1234500.
  EXPECT_EQ(amount.int64, 1234500);
  const std::pair<const wchar_t*, bool> switches[] = {
      {L"ucp_SkladkaUbezpEm", true},  {L"ucp_SkladkaUbezpChor", true}, {L"ucp_SkladkaUbezpZdr", false},
      {L"ucp_SkladkaUbezpRe", true},  {L"ucp_SkladkaUbezpWyp", false}, {L"ucp_SkladkaFP", true},
      {L"ucp_SkladkaFGSP", false},    {L"ucp_Rozwiazana", false}};
  for (const auto& [column, on] : switches) {
    // Starts as the opposite of the expected value, so a getter that leaves it untouched fails the
    // comparison.
    bool b = !on;
    EXPECT_EQ(o.GetFieldBool(column, &b), S_OK) << column;
    EXPECT_EQ(b, on) << column;
  }
  // Without the parameter row no contract is made.
  exec(L"DELETE FROM pl_ParametrUmowyCP");
  EXPECT_TRUE(FAILED(create()->New(provider(), Variant())));
}

// Table-driven: a row's shape changes a valid contract, and the whole list of entries is compared,
// so a missing message and a surplus one both fail the row.
TEST_F(CivilContract, EachCheckFailsWithItsMessageAtItsControl) {
  using Shape = std::function<void(CCoUmowaCP&)>;
  // The closure keeps its own copy of the value, since the argument is gone by the time the loop
  // runs it. The column is kept as a bare pointer, so pass a string literal.
  auto put = [](const wchar_t* column, Variant v) { return [column, v](CCoUmowaCP& o) { o.PutFieldVariant(column, v); }; };
  auto on = [](DATE d) { return Variant::from_date(d); };
  struct Case {
    const char* name;
    Shape shape;
    // An empty list means that the contract must pass. Otherwise an entry such as
    // 16624/16771/16661 reads as page 16624, control 16771, message 16661.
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
         // The end date needs kind 2, as a contract of kind 1 does not keep one. 2023-12-31 is one
         // day before the start of 2024-01-01, the closest date that must fail.
         o.PutFieldLong(L"ucp_Rodzaj", 2);
         o.PutFieldVariant(L"ucp_DataDo", on(day(2023, 12, 31)));
       },
       {L"16624/16771/16663"}},
      {"termination before start",
       [&](CCoUmowaCP& o) {
         // The flag has to be set with the date: a contract that is not terminated loses its
         // termination date instead of having it checked.
         o.PutFieldVariant(L"ucp_Rozwiazana", yes());
         o.PutFieldVariant(L"ucp_DataRozwiazania", on(day(2023, 12, 31)));
       },
       {L"16624/16651/16664"}},
      {"termination after end",
       [&](CCoUmowaCP& o) {
         // Both dates lie after the start, and the termination is one day past the end (2024-07-01
         // against 2024-06-30), so the only rule broken is the one between termination and end.
         o.PutFieldLong(L"ucp_Rodzaj", 2);
         o.PutFieldVariant(L"ucp_DataDo", on(day(2024, 6, 30)));
         o.PutFieldVariant(L"ucp_Rozwiazana", yes());
         o.PutFieldVariant(L"ucp_DataRozwiazania", on(day(2024, 7, 1)));
       },
       {L"16624/16651/16667"}},
      {"no insurance title", put(L"ucp_TytulUbezp", Variant::null()), {L"16625/16653/16662"}},
      {"equal dates pass",
       [&](CCoUmowaCP& o) {
         // Start, end and termination all fall on 2024-01-01. With the one-day cases above, this
         // fixes the comparisons as strict: the same day is allowed.
         o.PutFieldLong(L"ucp_Rodzaj", 2);
         o.PutFieldVariant(L"ucp_DataDo", on(day(2024, 1, 1)));
         o.PutFieldVariant(L"ucp_Rozwiazana", yes());
         o.PutFieldVariant(L"ucp_DataRozwiazania", on(day(2024, 1, 1)));
       },
       {}},
  };
  for (const Case& c : cases) {
    // A new contract for each row keeps the changes of one case out of the next. None of them is
    // saved, so they can share the number UCP/N without colliding.
    ComPtr<IPtxItem> item = fresh();
    c.shape(object(item));
    EXPECT_EQ(validate(object(item)), c.expected) << c.name;
    // Validates again for the return value, which must agree with the list: S_OK exactly when no
    // entry is expected.
    EXPECT_EQ(object(item).Validate() == S_OK, c.expected.empty()) << c.name;
  }
  // A used number, even of another employee's contract.
  ComPtr<IPtxItem> first = fresh(L"UCP/1", 2);
  // The first contract must be in the table before the second is checked; the second stays in
  // memory and belongs to employee 1.
  ASSERT_EQ(first->Save(), S_OK);
  // The temporary item lives until the end of the full expression, which keeps the reference from
  // object() valid during the validation.
  EXPECT_EQ(validate(object(fresh(L"UCP/1"))), std::vector<std::wstring>{L"16624/16793/16675"});
}

TEST_F(CivilContract, SavingClearsTheEndOfOtherKindsAndTheTerminationOfAContractInForce) {
  ComPtr<IPtxItem> item = fresh();
  CCoUmowaCP& o = object(item);
  // The contract is of kind 1 and not terminated, so these three values contradict its kind and
  // flag. Saving must succeed and drop them, not refuse the contract.
  o.PutFieldVariant(L"ucp_DataDo", Variant::from_date(day(2024, 12, 31)));
  o.PutFieldVariant(L"ucp_DataRozwiazania", Variant::from_date(day(2024, 5, 1)));
  o.PutFieldString(L"ucp_PowodRozwiazania", L"porozumienie");
  ASSERT_EQ(item->Save(), S_OK) << com::take_error_description();
  // The id is read after the save, and the checks below go to the table instead of the object in
  // memory.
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
  // 2024-05-01 lies between the start, 2024-01-01, and the end, 2024-12-31, so the termination
  // passes the date checks and reaches the table.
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
  // The bill is written straight into its table, without a bill object; ru_IdUmowy is what ties it
  // to the contract.
  connection->Execute(L"INSERT INTO pl_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia) VALUES "
                      L"(70, ?, N'R/70', '2024-02-01')",
                      {Variant(int32_t{id})});
  // Delete runs on a blank object and takes the contract by its id, so nothing needs to be loaded
  // first. The count below shows that the refusal left the row in place.
  EXPECT_EQ(create()->Delete(provider(), Variant(int32_t{id})), UCP_E_HAS_BILLS);
  // The message is searched for within the description, so other text around it does not matter.
  EXPECT_NE(com::take_error_description().find(kCivilContractHasBills), std::wstring::npos);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaCP WHERE ucp_Id=" + std::to_wstring(id)), 1);
  exec(L"DELETE FROM pl_RachunekDoUmowyCP WHERE ru_Id = 70");
  // The same call as before now succeeds, which shows that the bill alone was the obstacle.
  EXPECT_EQ(create()->Delete(provider(), Variant(int32_t{id})), S_OK);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaCP WHERE ucp_Id=" + std::to_wstring(id)), 0);
}

class CivilContractPrint : public CivilContract {
 protected:
  void TearDown() override {
    // Unregisters the printer class even when an assertion ended the test early. Zero means that
    // nothing is registered.
    if (cookie) com::revoke_class(cookie);
    CivilContract::TearDown();
  }
  DWORD cookie = 0;
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // folder.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("civil-print-" + std::to_string(getpid()));
};

TEST_F(CivilContractPrint, Printout302ShowsTheContractAndAFailureIsTold) {
  std::filesystem::create_directories(folder);
  const auto file = folder / "umowa.html";
  // Registers a host printer that writes into the file. The cookie is what revokes the
  // registration later, so it goes into the member that TearDown looks at.
  cookie = ::payroll::print::InstallHostPrintTo(file, nullptr);
  // The angle brackets test the escaping: the page must hold UCP/&lt;3&gt;, not the raw
  // characters.
  ComPtr<IPtxItem> item = fresh(L"UCP/<3>");
  // 1500.50 is expected on the page as 1 500,50, with the thousands set apart and a decimal comma.
  object(item).PutFieldCurrency(L"ucp_Kwota", testing::zl(1500, 50));
  object(item).PutFieldString(L"ucp_Opis", L"Projekt strony");
  ASSERT_EQ(item->Save(), S_OK);
  ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
  ASSERT_EQ(view->Print(nullptr, provider()), S_OK);
  const std::string html = testing::file_text(file);
  for (const char* part : {"Umowa cywilnoprawna", "UCP/&lt;3&gt;", "Nowak Anna", "Projekt strony", "1 500,50",
                           "2024-01-01", "0411", "Zleceniobiorca"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
  // Parameter names, the printout's number and column prefixes must not reach the reader. The
  // search covers the whole page, so test data containing 302 would fail here too.
  for (const char* internal : {"IdUmowy", "302", "ucp_"}) EXPECT_EQ(html.find(internal), std::string::npos) << internal;
  // The page is already in memory, so the folder can go before the remaining checks.
  std::filesystem::remove_all(folder);
  const std::wstring audited = L"SELECT COUNT(*) FROM bro_Szpieg WHERE bsz_TypObiektu = 102 AND bsz_Operacja = 4";
  // One successful print leaves exactly one such audit row. It is counted before the failing print
  // below, which therefore cannot affect the number.
  EXPECT_EQ(count(audited), 1);
  com::revoke_class(cookie);
  // Cleared so that TearDown does not revoke the same registration a second time.
  cookie = 0;
  expect_failed_print(view.get(), kCivilContractObjectType);
}

// The selection window lists the contracts valid on its day (today when it
// opens, another on "Pokaż"); OK gives the chosen contract and puts the day
// into MiesiacRachunku; no day refuses OK; 16580 adds a contract.
TEST_F(CivilContract, TheSelectionListShowsTheContractsValidOnItsDay) {
  // The four contracts bracket 2024-03-15: A is open from 2024-01-01, B starts on 2024-05-01, C
  // ended on 2024-02-29 and D was terminated on 2024-03-01. That day leaves A alone; today gives A
  // and B, provided the clock is past 2024-05-01.
  ComPtr<IPtxItem> a = fresh(L"UCP/A");
  ASSERT_EQ(a->Save(), S_OK);
  ComPtr<IPtxItem> b = fresh(L"UCP/B", 2);
  object(b).PutFieldVariant(L"ucp_DataOd", Variant::from_date(day(2024, 5, 1)));
  ASSERT_EQ(b->Save(), S_OK);
  // Ended, and terminated, before 2024-03-15.
  ComPtr<IPtxItem> c = fresh(L"UCP/C");
  object(c).PutFieldLong(L"ucp_Rodzaj", 2);
  object(c).PutFieldVariant(L"ucp_DataDo", Variant::from_date(day(2024, 2, 29)));
  ASSERT_EQ(c->Save(), S_OK);
  ComPtr<IPtxItem> d = fresh(L"UCP/D");
  object(d).PutFieldVariant(L"ucp_Rozwiazana", yes());
  object(d).PutFieldVariant(L"ucp_DataRozwiazania", Variant::from_date(day(2024, 3, 1)));
  ASSERT_EQ(d->Save(), S_OK);
  // One lookup object serves the three windows below, so the day it took from the first can be
  // checked after the second.
  ComPtr<IPtxLookup> lookup;
  ASSERT_EQ(CoCreateInstance(CLSID_CoUmowaCPLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void()), S_OK);
  ASSERT_EQ(lookup->Init(provider(), Variant()), S_OK);
  ComPtr<IUmowaCPLookup> month = lookup.query<IUmowaCPLookup>();
  ASSERT_TRUE(month);
  auto numbers = [](ui::CDialog& dlg) {
    // A set, because the order of the rows is not under test. A missing grid gives an empty set,
    // which then fails the comparison instead of crashing.
    std::set<std::wstring> out;
    auto* grid = dlg.GetDlgItemAs<CBaseGrid>(IDC_UMOWYCP_GRID);
    for (int r = 0; grid && r < grid->GetDataRowCount(); ++r) {
      Variant v;
      grid->GetValueFromRow(r, L"ucp_Numer", &v);
      out.insert(v.to_wstring());
    }
    return out;
  };
  {
    ui::testing::ScriptedUser user;
    user.Do(L"today", [&](ui::CDialog& dlg) {
          EXPECT_EQ(dlg.GetWindowText(), L"Lista umów cywilnoprawnych");
          auto& lookupDlg = dynamic_cast<CUmowaCPLookupDlg&>(dlg);
          EXPECT_EQ(lookupDlg.GetDay(), CBroOleDateTime::GetCurrentDate().m_dt);
          EXPECT_EQ(numbers(dlg), (std::set<std::wstring>{L"UCP/A", L"UCP/B"}));
        })
        .Type(IDC_UMOWYCP_DAY, L"2024-03-15")
        .Press(IDC_UMOWYCP_SHOW)
        .Do(L"15 March", [&](ui::CDialog& dlg) { EXPECT_EQ(numbers(dlg), (std::set<std::wstring>{L"UCP/A"})); })
        .PickRow(IDC_UMOWYCP_GRID, 0)
        .Press(IDOK);
    // By the time row 0 is picked, the list has been narrowed to UCP/A, so the choice is certain.
    // The modal call returns S_OK after OK and S_FALSE after a cancel.
    ASSERT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_OK);
  }
  auto rs = svctest::LookupResult(lookup.get());
  ASSERT_TRUE(rs);
  // The result holds just the chosen row, with the id in column 0 and the number in column 1.
  ASSERT_EQ(rs->RecordCount(), 1);
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_long(), object(a).GetObjectIdLong());
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_wstring(), L"UCP/A");
  DATE m = 0;
  month->get_MiesiacRachunku(&m);
  // The full day is kept, not the first of its month.
  EXPECT_EQ(m, day(2024, 3, 15));
  {
    // An emptied day: OK refused at the date, the day unchanged.
    ui::testing::ScriptedUser user;
    // A row is picked first, so the empty day is the only thing left that can refuse OK.
    user.PickRow(IDC_UMOWYCP_GRID, 0)
        .Type(IDC_UMOWYCP_DAY, L"")
        .Press(IDOK)
        .Do(L"the refusal", [](ui::CDialog& dlg) {
          EXPECT_FALSE(dlg.IsEnded());
          EXPECT_TRUE(dynamic_cast<CPtxDialog&>(dlg).HasErrorMark(IDC_UMOWYCP_DAY));
          EXPECT_EQ(dlg.GetDlgItem(IDC_UMOWYCP_DAY)->GetBalloon().text, kCivilLookupNoMonth);
        })
        .Press(IDCANCEL);
    EXPECT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_FALSE);
  }
  month->get_MiesiacRachunku(&m);
  // The refused and then cancelled window must leave the day of the first one in place.
  EXPECT_EQ(m, day(2024, 3, 15));
  {
    // A contract added in its own window joins the list.
    ui::testing::ScriptedUser user;
    user.Do(L"add", [](ui::CDialog& dlg) {
          // The command is sent to the list directly. It opens the contract's window, and the
          // steps that follow act on that window until its OK, after which they act on the list
          // again.
          ui::CmdMsg msg;
          msg.id = IDC_UMOWYCP_ADD;
          dlg.OnCmdMsg(msg);
        })
        .Do(L"the new contract's window", [](ui::CDialog& dlg) { EXPECT_EQ(dlg.GetWindowText(), L"Umowa cywilnoprawna"); })
        .Choose(ucp_dlg::kEmployee, L"Kowal Jan")
        .Type(ucp_dlg::kNumber, L"UCP/NOWA")
        .Press(IDOK)
        .Do(L"the list", [&](ui::CDialog& dlg) {
          // The window starts from today again and not from the remembered 2024-03-15, hence B is
          // listed. The new contract was given no start, so it has today's date from New and is
          // valid on the list's day.
          EXPECT_EQ(numbers(dlg), (std::set<std::wstring>{L"UCP/A", L"UCP/B", L"UCP/NOWA"}));
        })
        .Press(IDCANCEL);
    EXPECT_EQ(lookup.query<IPtxView>()->ShowModal(nullptr, provider()), S_FALSE);
  }
  // Cancelling the list does not undo the contract, which its own window has already saved.
  // Choosing Kowal Jan must have stored employee 2.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaCP WHERE ucp_Numer = 'UCP/NOWA' AND ucp_IdPracownika = 2"), 1);
}

// ---- the contract's window ----

class CivilContractWindow : public CivilContract {
 protected:
  // A stored contract of kind 2 to 2024-12-31, loaded again.
  ComPtr<IPtxItem> stored(LONG kind = 2) {
    ComPtr<IPtxItem> item = fresh(L"UCP/W");
    object(item).PutFieldLong(L"ucp_Rodzaj", kind);
    // With kind 1 the save drops this date, so stored(1) gives a contract without an end.
    object(item).PutFieldVariant(L"ucp_DataDo", Variant::from_date(day(2024, 12, 31)));
    // 1234500 is 123.45, which the page later shows as 123,45.
    object(item).PutFieldCurrency(L"ucp_PrzelewKwota", CY{1234500});
    EXPECT_EQ(item->Save(), S_OK);
    const LONG id = object(item).GetObjectIdLong();
    // A second object is loaded by id, so the window starts from what the table holds and not from
    // values left in the first object.
    ComPtr<IPtxItem> loaded = create();
    EXPECT_EQ(loaded->Load(provider(), Variant(int32_t{id})), S_OK);
    return loaded;
  }
  // Blocks until the script has closed the window; gives S_OK after OK and S_FALSE after a cancel.
  HRESULT open(const ComPtr<IPtxItem>& item) { return item.query<IPtxItemView>()->OpenView(nullptr, provider()); }
  static bool enabled(ui::CDialog& page, UINT id) { return page.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  // The cast to a reference throws when another window is on top, so a script that is out of step
  // stops here.
  static CUmowaCPDlg& window(ui::CDialog& d) { return dynamic_cast<CUmowaCPDlg&>(d); }
  static std::function<void(ui::CDialog&)> turn(int page) {
    // Pages count from 0: 0 is Podstawowe, 1 is Inne. The assertion leaves only this step, not the
    // whole test.
    return [page](ui::CDialog& d) { ASSERT_TRUE(window(d).GetPropertyTab().SetActivePage(page)); };
  }
  static Variant field(const ComPtr<IPtxItem>& item, const wchar_t* column) {
    Variant v;
    // Reads the contract in memory, not its row, so a test can see what a page has stored before
    // anything is saved.
    object(item).GetFieldVariant(column, &v);
    return v;
  }
};

TEST_F(CivilContractWindow, ThePagesFollowTheTerminationKindAndTransferRules) {
  ComPtr<IPtxItem> item = stored();
  ui::testing::ScriptedUser user;
  user.Do(L"opened", [](ui::CDialog& d) {
        CUmowaCPDlg& w = window(d);
        EXPECT_EQ(w.GetWindowText(), L"Umowa cywilnoprawna");
        EXPECT_STREQ(w.GetHelpTopic(), L"Okno_UMOWA_CYWILNOPRAWNA");
        ASSERT_EQ(w.GetPropertyTab().GetPageCount(), 2);
        EXPECT_EQ(w.GetPropertyTab().GetPage(0)->GetTabCaption(), L"Podstawowe");
        EXPECT_EQ(w.GetPropertyTab().GetPage(1)->GetTabCaption(), L"Inne");
        auto& basic = w.Basic();
        EXPECT_TRUE(basic.IsBold(ucp_dlg::kEmployeeLabel));
        EXPECT_EQ(basic.GetDlgItem(ucp_dlg::kEmployee)->GetWindowText(), L"Nowak Anna");
        // Not terminated: date and reason disabled.
        for (UINT id : {ucp_dlg::kTermination, ucp_dlg::kReason, ucp_dlg::kTerminationLabel, ucp_dlg::kReasonLabel})
          EXPECT_FALSE(enabled(basic, id)) << id;
        // The contract is of kind 2, so its end date can be edited from the start.
        EXPECT_TRUE(enabled(basic, ucp_dlg::kTo));
        EXPECT_EQ(basic.GetDlgItem(ucp_dlg::kTo)->GetWindowText(), L"2024-12-31");
      })
      .Choose(ucp_dlg::kKind, L"nieokreślony")
      .Do(L"kind 1", [&](ui::CDialog& d) {
        auto& basic = window(d).Basic();
        EXPECT_FALSE(enabled(basic, ucp_dlg::kTo));
        EXPECT_FALSE(enabled(basic, ucp_dlg::kToLabel));
        EXPECT_EQ(basic.GetDlgItem(ucp_dlg::kTo)->GetWindowText(), L"");
        // The field is already empty while the page is still open, with neither a change of tab
        // nor OK in between.
        EXPECT_TRUE(field(item, L"ucp_DataDo").is_empty_or_null()) << "cleared at once";
      })
      .Choose(ucp_dlg::kKind, L"określony")
      .Do(L"kind 2 again", [&](ui::CDialog& d) {
        auto& basic = window(d).Basic();
        EXPECT_TRUE(enabled(basic, ucp_dlg::kTo));
        // Going back to kind 2 enables the control but does not bring back 2024-12-31.
        EXPECT_EQ(basic.GetDlgItem(ucp_dlg::kTo)->GetWindowText(), L"") << "the cleared date stays empty";
      })
      .Tick(ucp_dlg::kTerminated)
      .Do(L"terminated", [](ui::CDialog& d) {
        for (UINT id : {ucp_dlg::kTermination, ucp_dlg::kReason, ucp_dlg::kTerminationLabel, ucp_dlg::kReasonLabel})
          EXPECT_TRUE(enabled(window(d).Basic(), id)) << id;
      })
      .Type(ucp_dlg::kNumber, L"UCP/ZMIANA")
      .Do(L"marked", [](ui::CDialog& d) { EXPECT_TRUE(window(d).Basic().IsModified()); })
      .Do(L"page Inne", turn(1))
      .Do(L"the first page was stored on leaving", [&](ui::CDialog& d) {
        // The turn to the second page stored the number; OK has not been pressed.
        EXPECT_EQ(field(item, L"ucp_Numer").to_wstring(), L"UCP/ZMIANA");
        auto& other = window(d).Other();
        EXPECT_TRUE(other.IsBold(ucp_dlg::kTitleLabel));
        EXPECT_EQ(other.GetDlgItem(ucp_dlg::kTitle)->GetWindowText(), L"0411 - zleceniobiorca");
        EXPECT_FALSE(enabled(other, ucp_dlg::kTransferSum)) << "no transfer chosen";
        EXPECT_TRUE(enabled(other, ucp_dlg::kUnder26));
        EXPECT_FALSE(other.GetDlgItem(ucp_dlg::kUnder26)->GetInfoIcon().shown);
      })
      .Radio(ucp_dlg::kTransferAmount)
      .Do(L"an amount", [](ui::CDialog& d) { EXPECT_TRUE(enabled(window(d).Other(), ucp_dlg::kTransferSum)); })
      .Radio(ucp_dlg::kTransferAll)
      .Do(L"all", [](ui::CDialog& d) {
        auto& other = window(d).Other();
        EXPECT_FALSE(enabled(other, ucp_dlg::kTransferSum));
        // Choosing another transfer only disables the sum; the loaded 123.45 stays in the control.
        EXPECT_EQ(other.GetDlgItem(ucp_dlg::kTransferSum)->GetWindowText(), L"123,45") << "the amount is kept";
      })
      .Press(IDCANCEL);
  // The steps above have only been recorded so far; they run during this call.
  EXPECT_EQ(open(item), S_FALSE);
  // The object in memory now has the number UCP/ZMIANA and no end date. Finding the row by its old
  // number, with its end still set, shows that the changes never reached the table.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaCP WHERE ucp_Numer = 'UCP/W' AND ucp_DataDo IS NOT NULL"), 1)
      << "cancelled: nothing written";
}

// The under-26 box marks nothing, and OK stores it all the same.
TEST_F(CivilContractWindow, TheUnder26BoxAloneIsSaved) {
  ComPtr<IPtxItem> item = stored(1);
  ui::testing::ScriptedUser user;
  user.Do(L"page Inne", turn(1))
      .Tick(ucp_dlg::kUnder26)
      .Do(L"not marked", [](ui::CDialog& d) {
        // Asserted before OK is pressed: if OK saved only a window marked as modified, this tick
        // would be lost and the count below would be 0.
        EXPECT_FALSE(window(d).IsModified());
        EXPECT_FALSE(window(d).Other().IsModified());
      })
      .Press(IDOK);
  EXPECT_EQ(open(item), S_OK);
  // Compared with zero, so the check does not depend on which non-zero value stands for true.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_UmowaCP WHERE ucp_Numer = 'UCP/W' AND ucp_ZwolnienieZPodatku <> 0"), 1);
}

TEST_F(CivilContractWindow, TheUnder26BoxNeedsHostSwitch237) {
  // Switched off before the window is opened, so the page is built with the switch already off.
  switch_off(237, L"Zwolnienie dla osób do 26 lat jest niedostępne.");
  ComPtr<IPtxItem> item = stored(1);
  ui::testing::ScriptedUser user;
  user.Do(L"page Inne", turn(1))
      .Do(L"refused", [](ui::CDialog& d) {
        ui::CWnd* box = window(d).Other().GetDlgItem(ucp_dlg::kUnder26);
        EXPECT_FALSE(box->IsWindowEnabled());
        EXPECT_TRUE(box->GetInfoIcon().shown);
        // The host's own text must arrive unchanged in the box's icon.
        EXPECT_EQ(box->GetInfoIcon().text, L"Zwolnienie dla osób do 26 lat jest niedostępne.");
      })
      .Press(IDCANCEL);
  EXPECT_EQ(open(item), S_FALSE);
}

TEST_F(CivilContractWindow, TheContractTextOpensTheEditorForTheContract) {
  struct Call {
    // Receives the editor window's caption. The values are copied while the editor is open,
    // because they are compared after it has closed.
    std::wstring field;
    LONG kind, employee;
    // True when the editor's parent is the page Inne and not the whole window.
    bool page;
  };
  std::vector<Call> calls;
  auto editor = [&](ui::CDialog& d) {
    auto* dlg = dynamic_cast<CEdytorUmowyDlg*>(&d);
    // A failure here leaves only this step, and no call is recorded; the count of calls further
    // down catches that as well.
    ASSERT_NE(dlg, nullptr) << "the contract text editor did not open";
    calls.push_back({dlg->GetWindowText(), dlg->GetContractKind(), dlg->GetEmployee(),
                     dynamic_cast<CUmowaCP_PP_Zus*>(dlg->GetParent()) != nullptr});
  };
  ComPtr<IPtxItem> item = stored(1);
  // Changed in memory and not saved: the row still has employee 1. The 2 expected below therefore
  // proves that the editor gets the contract's current value.
  object(item).PutFieldLong(L"ucp_IdPracownika", 2);
  {
    ui::testing::ScriptedUser user;
    // Cancel closes the editor, and IDCANCEL then closes the contract's window beneath it.
    user.Do(L"page Inne", turn(1)).Press(ucp_dlg::kText).Do(L"the editor", editor).Cancel().Press(IDCANCEL);
    open(item);
  }
  // A new contract without an employee.
  ComPtr<IPtxItem> fresh_one = create();
  ASSERT_EQ(fresh_one->New(provider(), Variant()), S_OK);
  {
    ui::testing::ScriptedUser user;
    user.Do(L"page Inne", turn(1)).Press(ucp_dlg::kText).Do(L"the editor", editor).Cancel().Press(IDCANCEL);
    open(fresh_one);
  }
  // Ends the test when an editor did not open, before the entries are accessed by index.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].field, L"Edycja umowy");
  EXPECT_EQ(calls[0].kind, 1);
  EXPECT_EQ(calls[0].employee, 2);
  EXPECT_TRUE(calls[0].page);
  // As a LONG this is -2147483648, the lowest value, which stands for no employee. The cast is
  // needed because the literal is unsigned.
  EXPECT_EQ(calls[1].employee, static_cast<LONG>(0x80000000u));
}

}  // namespace
}  // namespace vedor::payroll
