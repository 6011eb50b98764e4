/*
 * Checks the bank position dialog against a small payroll database: loading positions from payouts
 * and bills, choosing them, merging those that share payee and account, splitting them again, and
 * storing the merge option. The fixture's SetUp fills the tables anew for each test, and the
 * expected amounts, ids and titles follow from those rows. A dialog first loads its working
 * recordset; CopyWorkingToMembers then copies it to the members, which merging and splitting need.
 * Results are compared as text lines, and progress steps through the host instance's recorded
 * calls. The last tests need no database and check grid column tables and the form of id lists.
 */
#include "payroll/bank/positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "host/payroll/calendar.h"
#include "platform/com/datetime.h"
#include "platform/ui/driver.h"
#include "platform/ui/testing.h"
#include "varimo/grid_format.h"

namespace payroll::bank {
namespace {

using com::ComPtr;
using com::Variant;

DATE Day(int y, int m, int d) { return host::payroll::date_of(host::payroll::make_day(y, m, d)); }

// Currency holds ten-thousandths in an integer, so 45.50 is 455000; dividing by 100 gives 4550 and
// the last split gives "45.50". The last two of the four decimals are cut off, not rounded. The
// sign is taken off first, because the remainder of a negative number would be negative too and
// put a second minus after the point.
std::wstring Money(const Variant& v) {
  if (v.is_empty_or_null()) return L"-";
  const int64_t c = v.to_cy().int64;
  const int64_t grosze = (c < 0 ? -c : c) / 100;
  wchar_t buf[40];
  swprintf(buf, 40, L"%ls%lld.%02lld", c < 0 ? L"-" : L"", static_cast<long long>(grosze / 100),
           static_cast<long long>(grosze % 100));
  return buf;
}
// A null prints as "-", which keeps a missing account apart from the -1 that cash positions carry
// in rb_Id and rbh_Id.
std::wstring Text(const Variant& v) { return v.is_empty_or_null() ? L"-" : v.to_wstring(); }
std::wstring Flag(const Variant& v) { return v.is_empty_or_null() ? L"-" : v.to_bool() ? L"1" : L"0"; }

// The recordset's rows as "IdPozycji Typ pr_Id Kwota rb_Id rbh_Id Wybrany Status".
std::vector<std::wstring> Rows(db::Recordset* rs) {
  std::vector<std::wstring> out;
  // MoveFirst fails on a recordset without rows, so an empty one must leave before it.
  if (rs->RecordCount() == 0) return out;
  auto f = [&](const wchar_t* n) { return rs->Fields()->Item(n)->Value(); };
  // The walk leaves the cursor past the last row. A test that cares about the current row has to
  // move back to it after calling this or Column.
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
    out.push_back(Text(f(L"IdPozycji")) + L" " + Text(f(L"Typ")) + L" " + Text(f(L"pr_Id")) + L" " + Money(f(L"Kwota")) +
                  L" " + Text(f(L"rb_Id")) + L" " + Text(f(L"rbh_Id")) + L" " + Flag(f(L"Wybrany")) + L" " +
                  Text(f(L"Status")));
  return out;
}
// One field of every row.
std::vector<std::wstring> Column(db::Recordset* rs, const wchar_t* name) {
  std::vector<std::wstring> out;
  if (rs->RecordCount() == 0) return out;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
    const Variant v = rs->Fields()->Item(name)->Value();
    // The value's own type picks the format, so one helper serves flags, amounts and the rest. A
    // null has neither of the two types and ends as "-" through Text.
    out.push_back(v.vt == VT_BOOL ? Flag(v) : v.vt == VT_CY ? Money(v) : Text(v));
  }
  return out;
}

using Lines = std::vector<std::wstring>;

// Employees 1 Jan Nowak and 2 Ewa Lis with their addresses and accounts
// (11 primary and 12 of Jan, 13 of Jan removed, 21 primary of Ewa); 3 Adam
// Bez without an employee's address; 4 Olaf Pusty whose only account is
// removed; the institution 50 with its address and account 51.
class BankPositions : public ::testing::Test {
 protected:
  // Runs once, before the first fixture object and so before its database member is created.
  static void SetUpTestSuite() { host::data::install(); }

  void SetUp() override {
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (1, 'Jan', 'Nowak'), (2, 'Ewa', 'Lis'), "
         L"(3, 'Adam', 'Bez'), (4, 'Olaf', 'Pusty')");
    // Address 3 has no adr_TypAdresu, so payout 4 of employee 3 yields no position in any load,
    // though it has both a transfer and a cash amount.
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_Adres, adr_Kod, "
         L"adr_Miejscowosc) VALUES (1, 1, 1, 3, 'Jan Nowak', 'Polna 1', '00-001', 'Warszawa'), "
         L"(2, 2, 1, 3, 'Ewa Lis', 'Leśna 2', '30-002', 'Kraków'), (3, 3, 1, NULL, 'Adam Bez', 'Boczna 3', NULL, NULL), "
         L"(4, 4, 1, 3, 'Olaf Pusty', 'Pusta 4', '40-004', 'Opole'), (5, 50, 5, 5, 'ZUS', 'Szamocka 3', '01-748', "
         L"'Warszawa')");
    // Address 1 has two history rows, and the later one, 2, is what Jan's positions must carry in
    // adrh_Id.
    exec(L"INSERT INTO adr_Historia (adrh_Id, adrh_IdAdresu, adrh_DataOd, adrh_Nazwa) VALUES (1, 1, '20200101', 'a'), "
         L"(2, 1, '20230101', 'a'), (3, 2, '20200101', 'b'), (4, 3, '20200101', 'c'), (5, 4, '20200101', 'd'), "
         L"(6, 5, '20200101', 'e')");
    // Account 52 has the object id 1 like Jan's accounts but object type 3, so a lookup by id
    // alone would find two primary accounts for him. Accounts 13 and 41 have the status 'U' and
    // must not be paid to.
    exec(L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, rb_Status) VALUES "
         L"(11, 1, 1, 'A11', 1, 'N'), (12, 1, 1, 'A12', 0, 'N'), (13, 1, 1, 'A13', 0, 'U'), (21, 2, 1, 'A21', 1, 'N'), "
         L"(31, 3, 1, 'A31', 1, 'N'), (41, 4, 1, 'A41', 1, 'U'), (51, 50, 3, 'I51', 1, 'N'), (52, 1, 3, 'X52', 1, 'N')");
    // Account 11 has the history rows 101 and 102, and positions must point at 102.
    exec(L"INSERT INTO rb_RachBankowyHistoria (rbh_Id, rbh_IdRachunku) VALUES (101, 11), (102, 11), (121, 12), "
         L"(211, 21), (511, 51)");
    exec(L"INSERT INTO is__Instytucja (is_Id, is_Symbol) VALUES (50, 'ZUS')");
    exec(L"INSERT INTO plb_Skladnik (sp_Id, sp_Nazwa, sp_IdInstytucji) VALUES (900, 'Wpłata do funduszu', 50), "
         L"(901, 'Dodatek bankowy', NULL)");
    // List 2 has no month. A load by ids still takes its payout 3, with -1 for month and year in
    // the title, while a period load passes it by.
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_Numer) VALUES (1, '20240331', '12/2024'), "
         L"(2, NULL, '13/2024')");
    exec(L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (7, 1, '7', '20200101'), "
         L"(8, 2, '8', '20200101'), (9, 3, '9', '20200101'), (10, 4, '10', '20200101'), (12, 2, '12', '20200101'), "
         L"(13, 2, '13', '20200101')");
    // 1000.00 over 30 %, 50 % + 100.00 and 20 % to the primary account;
    // 60/40 to an account and a removed one; priorities 2 and 2 alike;
    // priorities 1 and 3 with no percents, amounts only.
    exec(L"INSERT INTO plb_UmowaPrzelewy (uppp_Id, uppp_IdUmowy, uppp_IdRachunku, uppp_Procent, uppp_Kwota, "
         L"uppp_Priorytet) VALUES (1, 7, 11, 30, NULL, 1), (2, 7, 12, 50, 100, 2), (3, 7, NULL, 20, NULL, 3), "
         L"(4, 8, 21, 60, NULL, 1), (5, 8, 13, 40, NULL, 2), (6, 12, 21, 50, NULL, 2), (7, 12, 21, 50, NULL, 2), "
         L"(8, 13, 21, 0, 10, 1), (9, 13, 21, 0, 20, 3)");
    // The last column is a set of bits: 1 shows up as BylKW, 2 as BylOperBank and 4 as
    // BylDrukPrzelewu. Component and bill rows below use the same bits.
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_Przelew, wyp_DoReki, "
         L"wyp_BylKWPrzelewWydruk) VALUES (1, 1, 7, 1000, 200, 2), (2, 1, 8, 333.33, 0, 0), (3, 2, 10, 50, 10, 0), "
         L"(4, 1, 9, 10, 10, 0), (5, 1, 12, 100, 0, 0), (6, 1, 13, 100, 0, 0)");
    // The component row 2 has the id of a counter value.
    exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_WartoscFin, "
         L"wyps_BylKWPrzelewWydruk) VALUES (2, 1, 900, 45.5, 4), (3, 1, 901, 10, 0), (4, 2, 900, 0, 0)");
    // These contracts reuse the ids 7 and 8 of plb_Umowa, so mixing up the two kinds of contract
    // would split by the wrong transfer rows.
    exec(L"INSERT INTO plb_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer) VALUES (7, 1, 'UZ/1'), (8, 2, 'UZ/2')");
    // The two rows of contract 7 hold equal percents of 1, and its bill of 100.00 comes out as
    // 50.00 and 50.00. The single row of contract 8 takes the whole 77.77 whatever its 30 and 5
    // say.
    exec(L"INSERT INTO plb_UmowaCPPrzelewy (ucpp_Id, ucpp_IdUmowy, ucpp_IdRachunku, ucpp_Procent, ucpp_Kwota, "
         L"ucpp_Priorytet) VALUES (11, 7, 11, 1, NULL, 1), (12, 7, 12, 1, NULL, 2), (13, 8, 21, 30, 5, 1)");
    exec(L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia, ru_Przelew, ru_DoReki, "
         L"ru_BylKWPrzelewWydruk) VALUES (1, 7, 'R/1', '20240315', 100, 20, 1), (2, 8, 'R/2', '20240320', 77.77, 0, "
         L"NULL)");
    // Opened after the rows are in, on the same database file that the test's own connection
    // writes to.
    instance = host::HostInstance::Open(db.path(), 1);
  }
  // Dialogs are locals of the test body, so they are gone before the instance is released here.
  void TearDown() override { instance.reset(); }

  void exec(const std::wstring& sql) { connection->Execute(sql, nullptr, db::adExecuteNoRecords); }
  // Goes through IPtxInstance to reach one definite IUnknown. No reference is added for the
  // caller; the instance member keeps the object alive until TearDown.
  IUnknown* host() { return static_cast<IPtxInstance*>(instance.get()); }

  // The progress window's changes are not logged.
  ::ui::DefaultDriver quiet{[](const std::wstring&) {}};
  ::ui::DriverScope quietScope{quiet};
  // Declaration order matters: the connection is opened from db, so db must be built first, and as
  // members die in reverse order it also outlives the connection and the instance.
  host::testing::TestDatabase db;
  ComPtr<db::Connection> connection = db.connect();
  ComPtr<host::HostInstance> instance;
};

TEST_F(BankPositions, TheLoadersTakeWhatTheModeAsks) {
  struct Case {
    const char* what;
    LONG mode;
    bool bills, employeesOnly, institutionsOnly;
    const wchar_t* ids;
    Lines rows;
  };
  // The last row by priority takes what is left, not its own share. Payout 1 of 1000.00 gives
  // 300.00, then 500.00 + 100.00 = 600.00, and the third row gets the remaining 100.00 although 20
  // % would be 200.00. Payout 2 gives 60 % of 333.33, rounded to 200.00, and leaves 133.33. Payout
  // 6 gives 10.00 and leaves 90.00, not 20.00.
  const Lines payoutTransfers = {
      L"1 2 1 300.00 11 102 1 Ok",  L"2 2 1 600.00 12 121 1 Ok",
      L"3 2 1 100.00 11 102 1 Ok",  L"4 2 2 200.00 21 211 1 Ok",
      L"5 2 2 133.33 - - 0 Brak rachunku bankowego",  L"6 2 4 50.00 - - 0 Brak rachunku bankowego",
      L"7 2 2 50.00 21 211 1 Ok",   L"8 2 2 50.00 21 211 1 Ok",
      L"9 2 2 10.00 21 211 1 Ok",   L"10 2 2 90.00 21 211 1 Ok"};
  Lines withInstitution = payoutTransfers;
  // The institution's position follows the employees' and continues their numbering, hence 11 here
  // and 1 when institutions are loaded alone. Of the three component rows just one qualifies:
  // component 3 has no institution and component 4 has a zero amount.
  withInstitution.push_back(L"11 3 50 45.50 51 511 1 Ok");
  const Lines billTransfers = {L"1 2 1 50.00 11 102 1 Ok", L"2 2 1 50.00 12 121 1 Ok", L"3 2 2 77.77 21 211 1 Ok"};
  // Cash rows need a cash amount above zero, so payout 2 with 0 in wyp_DoReki drops out. They need
  // no account either: Olaf's is removed, yet his 10.00 is Ok and selected.
  const Case cases[] = {
      {"cash of payouts", kModeCash, false, false, false, L"(1,2,3,4)",
       {L"1 2 1 200.00 -1 -1 1 Ok", L"2 2 4 10.00 -1 -1 1 Ok"}},
      {"bank operations of payouts", kModeBank, false, false, false, L"(1,2,3,4,5,6)", withInstitution},
      {"transfers of payouts", kModeTransfers, false, false, false, L"(1,2,3,4,5,6)", withInstitution},
      {"transfers for employees", kModeTransfers, false, true, false, L"(1,2,3,4,5,6)", payoutTransfers},
      {"transfers for institutions", kModeTransfers, false, false, true, L"(1,2,3,4,5,6)",
       {L"1 3 50 45.50 51 511 1 Ok"}},
      {"cash of bills", kModeCash, true, false, false, L"(1,2)", {L"1 2 1 20.00 -1 -1 1 Ok"}},
      {"bank operations of bills", kModeBank, true, false, false, L"(1,2)", billTransfers},
      {"transfers of bills, options ignored", kModeTransfers, true, true, true, L"(1,2)", billTransfers},
      {"an empty choice", kModeBank, false, false, false, kNoIds, {}},
      {"an empty choice of bills", kModeBank, true, false, false, kNoIds, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh dialog for each case keeps the numbering at 1 and the recordsets empty before the
    // load.
    CDopisywanieOperBankDlg d(c.mode, host(), c.bills ? 1 : 0, c.employeesOnly, c.institutionsOnly);
    ASSERT_EQ(c.bills ? d.LoadBillPositions(c.ids) : d.LoadPayoutPositions(c.ids), S_OK);
    EXPECT_EQ(Rows(d.Working()), c.rows);
    // Before a merge each position is a group of its own, named by its own id.
    EXPECT_EQ(Column(d.Working(), L"IdGrupy"), Column(d.Working(), L"IdPozycji"));
    // Loading fills just the working recordset; the members stay empty until CopyWorkingToMembers.
    EXPECT_EQ(d.Members()->RecordCount(), 0);
  }
}

TEST_F(BankPositions, TitlesPayeesAndSettlementFlags) {
  CDopisywanieOperBankDlg payouts(kModeBank, host());
  // Payout 1 gives three positions, payout 3 one, and the institution's comes last, which is the
  // order of the five values in each list below.
  ASSERT_EQ(payouts.LoadPayoutPositions(L"(1,3)"), S_OK);
  db::Recordset* w = payouts.Working();
  const std::wstring march = L"wynagrodzenie za 3/2024. LP-12/2024. UM-7.";
  EXPECT_EQ(Column(w, L"Tytulem"), (Lines{march, march, march, L"wynagrodzenie za -1/-1. LP-13/2024. UM-10.",
                                          L"Wpłata do funduszu - Jan Nowak"}));
  EXPECT_EQ(Column(w, L"Pracownik"), (Lines{L"Nowak Jan", L"Nowak Jan", L"Nowak Jan", L"Pusty Olaf", L"ZUS"}));
  EXPECT_EQ(Column(w, L"adrh_Id"), (Lines{L"2", L"2", L"2", L"5", L"6"}));
  // The institution's position pays the component row, for the payout.
  EXPECT_EQ(Column(w, L"IdObiektu"), (Lines{L"1", L"1", L"1", L"3", L"2"}));
  EXPECT_EQ(Column(w, L"IdPozycjiDlaSkladnikaInst"), (Lines{L"-1", L"-1", L"-1", L"-1", L"1"}));
  // Payout 1 holds the flag value 2, so its three positions show a bank operation. The component
  // row holds 4, so the institution's position shows a printed transfer instead; it takes the flag
  // from the component, not from the payout.
  EXPECT_EQ(Column(w, L"BylOperBank"), (Lines{L"1", L"1", L"1", L"0", L"0"}));
  EXPECT_EQ(Column(w, L"BylDrukPrzelewu"), (Lines{L"0", L"0", L"0", L"0", L"1"}));
  EXPECT_EQ(Column(w, L"rb_Numer"), (Lines{L"A11", L"A12", L"A11", L"-", L"I51"}));
  // The kind of document is filled by a period load; positions loaded by payout ids leave it null.
  EXPECT_EQ(Column(w, L"WyplataTyp"), (Lines{L"-", L"-", L"-", L"-", L"-"}));
  EXPECT_EQ(Column(w, L"Scalone"), (Lines{L"0", L"0", L"0", L"0", L"0"}));

  CDopisywanieOperBankDlg bills(kModeCash, host(), 1);
  ASSERT_EQ(bills.LoadBillPositions(L"(1)"), S_OK);
  EXPECT_EQ(Column(bills.Working(), L"Tytulem"), (Lines{L"Rachunek R/1 do umowy UZ/1"}));
  EXPECT_EQ(Column(bills.Working(), L"Pracownik"), (Lines{L"Nowak Jan, Polna 1 00-001 Warszawa"}));
  EXPECT_EQ(Column(bills.Working(), L"BylKW"), (Lines{L"1"}));
  EXPECT_EQ(Column(bills.Working(), L"IdObiektu"), (Lines{L"1"}));
}

// The period's payouts and bills, the payout 1 and the bill 1 split each
// on their own; the two alike transfer rows of contract 12 stay two.
TEST_F(BankPositions, APeriodLoadsPayoutsAndBillsApart) {
  CDopisywanieOperBankDlg d(kModeBank, host());
  // The list's month is stored as 31 March, so the last day of the period must count as inside it.
  d.SetPeriod(Day(2024, 3, 1), Day(2024, 3, 31));
  d.SetKinds(true, true);
  ASSERT_EQ(d.LoadPositions(), S_OK);
  db::Recordset* w = d.Working();
  Lines got;
  const Lines kind = Column(w, L"WyplataTyp"), object = Column(w, L"IdObiektu"), amount = Column(w, L"Kwota"),
              number = Column(w, L"NumerDokumentu");
  for (size_t i = 0; i < kind.size(); ++i) got.push_back(kind[i] + L" " + object[i] + L" " + amount[i] + L" " + number[i]);
  // Sorted because the order between payouts and bills is not what this check is about. In the
  // kind column 1 is a payout and 0 a bill.
  std::sort(got.begin(), got.end());
  // Nine payout rows and three bill rows. Payout 1 and bill 1 share the object id 1, and so do
  // their contracts' id 7; if they were split together, the amounts 300.00, 600.00, 100.00 and
  // 50.00 twice could not come out.
  EXPECT_EQ(got, (Lines{L"0 1 50.00 R/1", L"0 1 50.00 R/1", L"0 2 77.77 R/2", L"1 1 100.00 12/2024",
                        L"1 1 300.00 12/2024", L"1 1 600.00 12/2024", L"1 2 133.33 12/2024", L"1 2 200.00 12/2024",
                        L"1 5 50.00 12/2024", L"1 5 50.00 12/2024", L"1 6 10.00 12/2024", L"1 6 90.00 12/2024"}));
  // Numbered 1 to 12 in the query's order, no institution among them.
  EXPECT_EQ(Column(w, L"IdPozycji"), (Lines{L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"11", L"12"}));
  EXPECT_EQ(Column(w, L"Typ"), Lines(12, L"2"));

  // The steps of the progress window, closed at the end.
  const auto& calls = instance->progress().calls();
  // Fetching cannot know its row count ahead, so its range is 0 to 0; processing runs over the 12
  // rows fetched and reports from 1. Each "end" closes one level, and the third one closes the
  // window.
  EXPECT_EQ(calls, (std::vector<std::wstring>{L"open", L"text Pobieranie danych z bazy.", L"text Przetwarzanie danych.",
                                              L"caption Pobieranie... 0", L"range  0 0", L"end 1",
                                              L"caption Przetwarzanie... 0", L"range  0 12", L"position 1",
                                              L"position 2", L"position 3", L"position 4", L"position 5",
                                              L"position 6", L"position 7", L"position 8", L"position 9",
                                              L"position 10", L"position 11", L"position 12", L"end 2", L"end 3"}));
  EXPECT_EQ(instance->progress().window(), nullptr);
}

TEST_F(BankPositions, PeriodKindsAndBounds) {
  struct Case {
    const char* what;
    bool payouts, bills;
    DATE first, last;
    size_t rows;
  };
  // A period of one day finds the bill dated that day, so both bounds are inclusive. A period or
  // choice of kinds that matches nothing is a success with no rows, not an error.
  const Case cases[] = {
      {"payouts only", true, false, Day(2024, 3, 1), Day(2024, 3, 31), 9},
      {"bills only", false, true, Day(2024, 3, 1), Day(2024, 3, 31), 3},
      {"one day holds the bill 2", false, true, Day(2024, 3, 20), Day(2024, 3, 20), 1},
      {"the day after", true, true, Day(2024, 4, 1), Day(2024, 4, 30), 0},
      {"no kind", false, false, Day(2024, 3, 1), Day(2024, 3, 31), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDopisywanieOperBankDlg d(kModeBank, host());
    d.SetPeriod(c.first, c.last);
    d.SetKinds(c.payouts, c.bills);
    ASSERT_EQ(d.LoadPositions(), S_OK);
    EXPECT_EQ(static_cast<size_t>(d.Working()->RecordCount()), c.rows);
    EXPECT_EQ(instance->progress().window(), nullptr);
  }
  // Empty text means there is no query for the request: a period can be loaded in bank mode alone,
  // and a payout query does not exist for mode 3.
  EXPECT_EQ(BuildPeriodPositionsQuery(Day(2024, 3, 1), Day(2024, 3, 31), kModeTransfers, true, true), L"");
  EXPECT_EQ(BuildPeriodPositionsQuery(Day(2024, 3, 1), Day(2024, 3, 31), kModeCash, true, true), L"");
  EXPECT_EQ(BuildPayoutPositionsQuery(3, L"(1)"), L"");
  // A plain UNION would fold equal rows into one, and the two alike 50.00 transfers of contract 12
  // must both survive.
  EXPECT_NE(BuildPeriodPositionsQuery(Day(2024, 3, 1), Day(2024, 3, 31), kModeBank, true, true).find(L"UNION ALL"),
            std::wstring::npos);
}

TEST_F(BankPositions, FailuresKeepWhatWasLoadedAndCloseTheProgress) {
  // No progress window: nothing is loaded.
  CDopisywanieOperBankDlg bare(kModeBank, connection.get());
  EXPECT_EQ(bare.LoadPositions(), E_POINTER);
  EXPECT_EQ(bare.Working()->RecordCount(), 0);
  // Without the id list's form nothing runs.
  CDopisywanieOperBankDlg d(kModeBank, host());
  // The list is passed as text to the query builder, so anything but numbers in brackets is turned
  // down before a query runs.
  for (const wchar_t* ids : {L"", L"()", L"(1;DROP TABLE x)", L"1,2", L"(1,,2)", L"(--1)"})
    EXPECT_EQ(d.LoadPayoutPositions(ids), E_INVALIDARG) << ids;
  // The institution query fails after the employees' positions were added.
  exec(L"DROP TABLE is__Instytucja");
  // Failed HRESULTs are negative. There is no rollback: the three positions of payout 1 stay in
  // the working recordset, and a caller has to look at the result to know the load is incomplete.
  EXPECT_LT(d.LoadPayoutPositions(L"(1)"), 0);
  EXPECT_EQ(d.Working()->RecordCount(), 3);
  // A failing period query still closes the window.
  exec(L"DROP TABLE plb_UmowaCPPrzelewy");
  d.SetPeriod(Day(2024, 3, 1), Day(2024, 3, 31));
  d.SetKinds(true, true);
  EXPECT_LT(d.LoadPositions(), 0);
  EXPECT_EQ(instance->progress().calls().back(), L"end 3");
  EXPECT_EQ(instance->progress().window(), nullptr);
}

TEST_F(BankPositions, SelectingAPosition) {
  ::ui::ScriptDriver user;
  ::ui::DriverScope scope(user);
  // Positions 1 to 4 have accounts, 5 is the 133.33 without one, and 6 is the institution's 45.50.
  CDopisywanieOperBankDlg d(kModeBank, host());
  ASSERT_EQ(d.LoadPayoutPositions(L"(1,2)"), S_OK);
  ASSERT_EQ(d.CopyWorkingToMembers(), S_OK);
  db::Recordset* w = d.Working();
  // The bookmark on position 6 is kept because Column moves the cursor, and the check further down
  // needs a known row to find unchanged.
  w->MoveLast();
  const Variant at = w->Bookmark();
  // No account: the message once, still unselected; deselecting says nothing.
  user.Answer(IDOK, kNoAccountMessage);
  // With no second argument the call toggles the choice; with one it sets the given value.
  d.SelectPosition(5);
  d.SelectPosition(5, VARIANT_FALSE);
  EXPECT_TRUE(user.TakeFailures().empty());
  EXPECT_EQ(Column(w, L"Wybrany"), (Lines{L"1", L"1", L"1", L"1", L"0", L"1"}));
  // A toggle, a set, an unknown id; the members follow, the row is kept.
  w->Bookmark(at);
  // Position 2 goes from 1 to 0 by the toggle, 4 is set to 0, 6 is already 1 and stays, and 99
  // matches no row and changes nothing.
  d.SelectPosition(2);
  d.SelectPosition(4, VARIANT_FALSE);
  d.SelectPosition(6, VARIANT_TRUE);
  d.SelectPosition(99);
  EXPECT_EQ(w->Fields()->Item(L"IdPozycji")->Value().to_long(), 6);
  EXPECT_EQ(Column(w, L"Wybrany"), (Lines{L"1", L"0", L"1", L"0", L"0", L"1"}));
  EXPECT_EQ(Column(d.Members(), L"Wybrany"), Column(w, L"Wybrany"));
  // The total is not kept up by SelectPosition; it has to be recomputed before it is read.
  d.UpdateSelectedTotal();
  // Positions 1, 3 and 6 remain: 300.00 + 100.00 + 45.50 = 445.50, or 4455000 in ten-thousandths.
  EXPECT_EQ(d.SelectedTotal().int64, (300 + 100 + 45) * 10000 + 5000);
  for (LONG id : {1, 3, 6}) d.SelectPosition(id, VARIANT_FALSE);
  d.UpdateSelectedTotal();
  EXPECT_EQ(d.SelectedTotal().int64, 0);

  // Cash positions are always selectable.
  CDopisywanieOperBankDlg cash(kModeCash, host());
  // Position 2 belongs to Olaf, who has no usable account. Toggling it back on raises no message,
  // since the script has no answer waiting and records no failure.
  ASSERT_EQ(cash.LoadPayoutPositions(L"(1,3)"), S_OK);
  cash.SelectPosition(1);
  cash.SelectPosition(2, VARIANT_FALSE);
  cash.SelectPosition(2);
  EXPECT_EQ(Column(cash.Working(), L"Wybrany"), (Lines{L"0", L"1"}));
  EXPECT_TRUE(user.TakeFailures().empty());
}

TEST_F(BankPositions, MergingAndSplittingAgain) {
  CDopisywanieOperBankDlg d(kModeBank, host());
  ASSERT_EQ(d.LoadPayoutPositions(L"(1,2)"), S_OK);
  // Needed before any merge: the members keep the single positions while the working recordset
  // shrinks to one row for each group.
  ASSERT_EQ(d.CopyWorkingToMembers(), S_OK);
  const Lines loaded = Rows(d.Working());
  // Jan's 300.00 and 100.00 go to one account, 600.00 to another; the
  // institution's position 6 keeps apart from Jan's.
  d.SetMergeChecked(true);
  d.ApplyMergeOption();
  EXPECT_EQ(d.MergeOption(), 1);
  // Positions 1 and 3 become one row under the first one's id 1, with 300.00 + 100.00 = 400.00. Id
  // 3 leaves the working rows, and the other ids are not renumbered.
  EXPECT_EQ(Rows(d.Working()), (Lines{L"1 2 1 400.00 11 102 1 Ok", L"2 2 1 600.00 12 121 1 Ok",
                                      L"4 2 2 200.00 21 211 1 Ok", L"5 2 2 133.33 - - 0 Brak rachunku bankowego",
                                      L"6 3 50 45.50 51 511 1 Ok"}));
  EXPECT_EQ(Column(d.Working(), L"Scalone"), (Lines{L"1", L"0", L"0", L"0", L"0"}));
  EXPECT_EQ(Column(d.Working(), L"Tytulem")[0], L"wynagrodzenie za 3/2024. LP-12/2024. UM-7.");
  // The group's choice reaches both members, and only them.
  d.SelectPosition(1, VARIANT_FALSE);
  Lines members;
  const Lines ids = Column(d.Members(), L"IdPozycji"), chosen = Column(d.Members(), L"Wybrany"),
              groups = Column(d.Members(), L"IdGrupy");
  for (size_t i = 0; i < ids.size(); ++i) members.push_back(ids[i] + L":" + groups[i] + L":" + chosen[i]);
  // Sorted so the check does not depend on the order in which merging leaves the members.
  std::sort(members.begin(), members.end());
  // Read as position, group and choice: 1 and 3 carry group 1 and are both cleared, 5 was never
  // selected for want of an account, and the rest are untouched.
  EXPECT_EQ(members, (Lines{L"1:1:0", L"2:2:1", L"3:1:0", L"4:4:1", L"5:5:0", L"6:6:1"}));
  d.SelectPosition(1, VARIANT_TRUE);
  d.UpdateSelectedTotal();
  // 400.00 + 600.00 + 200.00 + 45.50 = 1245.50; the unselected 133.33 is not counted.
  EXPECT_EQ(d.SelectedTotal().int64, (400 + 600 + 200 + 45) * 10000 + 5000);
  // Cleared: every position again, with its own amount.
  d.SetMergeChecked(false);
  d.ApplyMergeOption();
  // The split rebuilds the working rows from the members, which is why amounts and ids return
  // exactly as loaded.
  EXPECT_EQ(Rows(d.Working()), loaded);
  EXPECT_EQ(Column(d.Working(), L"Scalone"), Lines(6, L"0"));
  EXPECT_EQ(Column(d.Members(), L"IdGrupy"), Column(d.Members(), L"IdPozycji"));

  // An unselected third position of one payee and account stays apart.
  d.SelectPosition(3, VARIANT_FALSE);
  ASSERT_EQ(d.MergePositions(), S_OK);
  EXPECT_EQ(Column(d.Working(), L"Kwota"), (Lines{L"300.00", L"600.00", L"100.00", L"200.00", L"133.33", L"45.50"}));
  EXPECT_EQ(d.Working()->RecordCount(), 6);
}

TEST_F(BankPositions, MergeEdgeCases) {
  // Cash positions of one employee become one.
  exec(L"UPDATE plb_Wyplata SET wyp_DoReki = 25 WHERE wyp_Id = 2");
  // Contract 8 now belongs to Jan as well, so his two cash amounts, 200.00 and 25.00, add up to
  // 225.00 in one row.
  exec(L"UPDATE plb_Umowa SET up_IdPracownika = 1 WHERE up_Id = 8");
  CDopisywanieOperBankDlg cash(kModeCash, host());
  ASSERT_EQ(cash.LoadPayoutPositions(L"(1,2)"), S_OK);
  ASSERT_EQ(cash.CopyWorkingToMembers(), S_OK);
  ASSERT_EQ(cash.MergePositions(), S_OK);
  EXPECT_EQ(Rows(cash.Working()), (Lines{L"1 2 1 225.00 -1 -1 1 Ok"}));
  // The calls hold the merge alone, because a load by ids opens no progress window. Here positions
  // count from 0, unlike those of a period load.
  EXPECT_EQ(instance->progress().calls(),
            (std::vector<std::wstring>{L"open", L"text Scalanie wypłat.", L"text Sortowanie.", L"caption Scalanie... 0",
                                       L"range  0 2", L"position 0", L"position 1", L"end 1", L"end 2", L"end 3"}));

  // Without members the switch does nothing, not even read the box.
  CDopisywanieOperBankDlg empty(kModeBank, host(), 1);
  empty.SetMergeChecked(true);
  empty.ApplyMergeOption();
  // The option stays 0 although the box is checked, so the two can differ until there are members
  // to merge.
  EXPECT_EQ(empty.MergeOption(), 0);
  EXPECT_EQ(empty.MergePositions(), S_OK);

  // Without a progress window the merge changes nothing.
  CDopisywanieOperBankDlg bare(kModeCash, connection.get());
  ASSERT_EQ(bare.LoadPayoutPositions(L"(1,2)"), S_OK);
  ASSERT_EQ(bare.CopyWorkingToMembers(), S_OK);
  // The refusal comes before any change: both rows remain and each member is still its own group.
  EXPECT_EQ(bare.MergePositions(), E_POINTER);
  EXPECT_EQ(bare.Working()->RecordCount(), 2);
  EXPECT_EQ(Column(bare.Members(), L"IdGrupy"), (Lines{L"1", L"2"}));
}

// In a period the group's title names its first member's document and the
// first of the other kind; of the bills window, the bills' word.
TEST_F(BankPositions, MergedTitlesOfAPeriod) {
  // Both halves of bill 1 now go to account 11, the one that also receives two parts of payout 1.
  exec(L"UPDATE plb_UmowaCPPrzelewy SET ucpp_IdRachunku = 11 WHERE ucpp_Id = 12");
  CDopisywanieOperBankDlg d(kModeBank, host(), 1);
  d.SetSelectionWay(1);
  d.SetPeriod(Day(2024, 3, 1), Day(2024, 3, 31));
  d.SetKinds(true, true);
  ASSERT_EQ(d.LoadPositions(), S_OK);
  ASSERT_EQ(d.CopyWorkingToMembers(), S_OK);
  ASSERT_EQ(d.MergePositions(), S_OK);
  Lines got;
  const Lines payee = Column(d.Working(), L"pr_Id"), account = Column(d.Working(), L"rb_Id"),
              amount = Column(d.Working(), L"Kwota"), title = Column(d.Working(), L"Tytulem");
  for (size_t i = 0; i < payee.size(); ++i)
    got.push_back(payee[i] + L" " + account[i] + L" " + amount[i] + L" " + title[i]);
  // Jan's account 11 collects 300.00 + 100.00 from the payout and 50.00 + 50.00 from the bill.
  // Ewa's account 21 collects 200.00, 77.77, twice 50.00, 10.00 and 90.00, which is 477.77. A
  // group of one gets the new title too, as the 133.33 shows.
  EXPECT_EQ(got, (Lines{L"1 11 500.00 Płatność za: LP-12/2024 Rachunek R/1", L"1 12 600.00 Płatność za: LP-12/2024",
                        L"2 21 477.77 Płatność za: LP-12/2024 Rachunek R/2", L"2 - 133.33 Płatność za: LP-12/2024"}));
  // The period load made 22 calls, so index 22 is the merge's "open" and the next one is its first
  // text.
  EXPECT_EQ(instance->progress().calls()[1 + 22], L"text Scalanie wypłat i rachunków.");

  // The window's own choice keeps the first member's title.
  CDopisywanieOperBankDlg bills(kModeBank, host(), 1);
  ASSERT_EQ(bills.LoadBillPositions(L"(1)"), S_OK);
  ASSERT_EQ(bills.CopyWorkingToMembers(), S_OK);
  ASSERT_EQ(bills.MergePositions(), S_OK);
  EXPECT_EQ(Column(bills.Working(), L"Tytulem"), (Lines{L"Rachunek R/1 do umowy UZ/1"}));
  EXPECT_EQ(Column(bills.Working(), L"Kwota"), (Lines{L"100.00"}));
  bool payout = false, bill = false;
  std::wstring reference = L"kept";
  // Column has left the cursor past the end, so it is put back on a row before the current
  // position is described.
  bills.Working()->MoveFirst();
  bills.FormatDocumentReference(payout, bill, reference);
  // For positions loaded by ids the call leaves all three outputs as the caller set them.
  EXPECT_EQ(reference, L"kept");
  EXPECT_FALSE(payout || bill);
}

TEST_F(BankPositions, ClearingAndTheStoredMergeOption) {
  CDopisywanieOperBankDlg d(kModeBank, host());
  ASSERT_EQ(d.LoadPayoutPositions(L"(1)"), S_OK);
  ASSERT_EQ(d.CopyWorkingToMembers(), S_OK);
  d.SetMergeChecked(true);
  d.ApplyMergeOption();
  CDlgCfgStream out;
  EXPECT_EQ(d.SaveDlgCfg(&out), 1);
  // The option is stored as four bytes, lowest first.
  EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(d.SaveDlgCfg(nullptr), 0);
  // Clearing resets the option and the box along with both recordsets, and numbering starts again
  // at 1. The stream was written earlier and still holds the 1.
  d.ClearPositions();
  EXPECT_EQ(d.MergeOption(), 0);
  EXPECT_FALSE(d.MergeChecked());
  EXPECT_EQ(d.Working()->RecordCount(), 0);
  EXPECT_EQ(d.Members()->RecordCount(), 0);
  ASSERT_EQ(d.LoadPayoutPositions(L"(1)"), S_OK);
  EXPECT_EQ(Column(d.Working(), L"IdPozycji").front(), L"1");

  CDopisywanieOperBankDlg next(kModeBank, host());
  CDlgCfgStream in(out.Bytes());
  EXPECT_EQ(next.LoadDlgCfg(&in, 0), 1);
  EXPECT_EQ(next.MergeOption(), 1);
  EXPECT_TRUE(next.MergeChecked());
  CDlgCfgStream shorter(std::vector<uint8_t>{1, 0});
  CDopisywanieOperBankDlg other(kModeBank, host());
  // Two bytes are too few for the option. The call still returns 1, so that result does not prove
  // a value was read; the option just keeps its 0.
  EXPECT_EQ(other.LoadDlgCfg(&shorter, 0), 1);
  EXPECT_EQ(other.MergeOption(), 0);
  EXPECT_EQ(other.LoadDlgCfg(nullptr, 0), 0);
}

TEST(BankGrids, ColumnTables) {
  // field, caption, short caption, width (0 hidden), check box
  using Row = std::tuple<std::wstring, std::wstring, std::wstring, LONG, bool>;
  auto rows = [](std::span<const CBroColInfo> columns) {
    std::vector<Row> out;
    // A missing header becomes empty text and a hidden column gets width 0, so one tuple covers
    // both cases. The check box is recognised by its exact control text.
    for (const CBroColInfo& c : columns)
      out.emplace_back(c.lpszExpression, c.lpszCaption, c.lpszHeader ? c.lpszHeader : L"", c.bShown ? c.nWidth : 0,
                       c.lpszControl != nullptr && std::wstring(c.lpszControl) == L"cx=15\ncy=15\nval=0\n1");
    return out;
  };
  const std::vector<Row> grid = {
      {L"pr_Id", L"pr_Id", L"", 0, false},
      {L"Wybrany", L"Wybrany", L"Wybrany", 15, true},
      {L"Pracownik", L"Dla", L"Dla", 70, false},
      {L"Kwota", L"Kwota", L"Kwota", 40, false},
      {L"Tytulem", L"Tytułem", L"Tytułem", 45, false},
      {L"adr_Id", L"adr_Id", L"", 0, false},
      {L"adrh_Id", L"adrh_Id", L"", 0, false},
      {L"rb_Id", L"rb_Id", L"", 0, false},
      {L"rbh_Id", L"rbh_Id", L"", 0, false},
      {L"IdPozycji", L"IdPozycji", L"", 0, false},
      {L"Typ", L"Typ", L"", 0, false},
      {L"Status", L"Status", L"S", 25, false},
      {L"rb_Numer", L"Numer rachunku bankowego pracownika", L"Numer rachunku", 180, false},
      {L"BylOperBank", L"Status wygenerowania operacji bankowej", L"B", 10, true},
      {L"BylKW", L"Status wygenerowania dokumentu kasowego", L"KW", 10, true},
      {L"BylDrukPrzelewu", L"Status wydrukowania przelewu", L"P", 10, true},
      {L"IdGrupy", L"IdGrupy", L"", 0, false},
      {L"Scalone", L"Scalone", L"Scalone", 10, true},
  };
  EXPECT_EQ(rows(PositionsGridColumns()), grid);
  std::vector<Row> preview = grid;
  // The preview is the same table with a few changes, addressed by position. Adding or moving a
  // column in the grid above shifts these indexes: 2 is Pracownik, 4 Tytulem, 11 Status, 12
  // rb_Numer, 13 to 15 the three status flags and 17 Scalone.
  std::get<3>(preview[2]) = 100;
  std::get<3>(preview[4]) = 60;
  std::get<2>(preview[11]) = L"Status";
  std::get<3>(preview[11]) = 60;
  std::get<3>(preview[12]) = 0;
  for (size_t i : {13u, 14u, 15u}) std::get<3>(preview[i]) = 20;
  std::get<3>(preview[17]) = 0;
  std::get<4>(preview[17]) = false;
  EXPECT_EQ(rows(MergedPreviewGridColumns()), preview);
  // The view makes this compare the characters; two plain pointers would be compared by address.
  EXPECT_EQ(PositionsGridColumns()[1].lpszFormat, std::wstring_view(L"niezatwierdzona\nzatwierdzona"));
  EXPECT_EQ(std::wstring(PositionsGridColumns()[3].lpszFormat), std::wstring(szFormatCy2Dec));
}

TEST(BankIdLists, TheFormOfAnIdList) {
  // Spaces around numbers and a leading minus are part of the accepted form.
  for (const wchar_t* good : {L"(1)", L"(12,15,20)", L"(-98765)", L"( 1, 2 )"}) EXPECT_TRUE(IsIdList(good)) << good;
  // Each shows one break of the form: no number, an empty place at either end, text after the
  // bracket, a minus between digits, or a letter.
  for (const wchar_t* bad : {L"", L"()", L"(1,)", L"(,1)", L"(1 2)x", L"(1-2)", L"(a)", L"(1);--"})
    EXPECT_FALSE(IsIdList(bad)) << bad;
}

}  // namespace
}  // namespace payroll::bank
