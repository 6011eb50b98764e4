// The bills list window opened through its service: the rows each filter
// keeps on a fixture of bills as of a fixed today, the condition's text,
// the saved state, the period label, the transfer print and the ZUS-date
// command with their rights.
#include "place/payroll/bills_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "base/service/formcfg.h"
#include "host/itf/constants.h"
#include "host/help_testing.h"
#include "host/transfer/transfer.h"
#include "host/window.h"
#include "place/payroll/bills_svc.h"
#include "place/payroll/payroll_testing.h"
#include "place/payroll/transfer_testing.h"
#include "place/payroll/zusdate_dlg.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dates.h"
#include "varimo/line_layout.h"
#include "varimo/gridrows_testing.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;

// The lowest LONG, -2147483648, stands for "bills without a category", apart from -2, which stands
// for "no condition on the category". It can't collide with a stored category id of the fixture.
constexpr LONG kNoCategory = static_cast<LONG>(0x80000000u);

// Each test gets the same two employees, two contracts and six bills, and opens the window itself
// with Open. Tests then set the filter's fields directly and call Shown, which reads the list
// again under them.
class BillsWindow : public testing::TransferFixture {
 protected:
  BillsWindow() : TransferFixture("billsview") {}

  void SetUp() override {
    TransferFixture::SetUp();
    // Fixed before the window is made, since the filter's month, quarter and year are counted from
    // today. The fixture's dates are chosen around this day, and TearDown puts an empty source
    // back.
    CBroOleDateTime::SetCurrentDateSource([] { return day(2026, 5, 20); });
    // The module row has id 1, the same id that Open passes to SetModuleId, and the ProgID that
    // Open creates.
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, NULL, N'Rachunki', "
         L"N'Lomeo.RachunkiDoUmow.1')");
    // Żak has the lower id but the later name, so a list sorted by name can be told from one in id
    // order.
    employee(1, L"Żak", L"Jan");
    employee(2, L"Nowak", L"Ewa");
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (5, N'Biuro')");
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (6, N'Zarząd')");
    // Contract n belongs to employee n. The bills below rely on this: they store the row's
    // employee number as their contract id.
    exec(L"INSERT INTO pl_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer, ucp_Kwota, ucp_Rodzaj, ucp_DataOd) VALUES "
         L"(1, 1, N'UCP/1', 1000, 1, '2025-01-01')");
    exec(L"INSERT INTO pl_UmowaCP (ucp_Id, ucp_IdPracownika, ucp_Numer, ucp_Kwota, ucp_Rodzaj, ucp_DataOd) VALUES "
         L"(2, 2, N'UCP/2', 1000, 1, '2025-01-01')");
    for (const Row& r : rows) {
      // The parameter for ru_IdUmowy is the employee number, valid because contract and employee
      // ids agree. A category of 0 is stored as NULL. No bill gets ru_Przelew here, so a transfer
      // has no amount until a test sets one.
      connection->Execute(L"INSERT INTO pl_RachunekDoUmowyCP (ru_Id, ru_IdUmowy, ru_Numer, ru_DataWystawienia, "
                          L"ru_IdKategorii, ru_Kwota, ru_PracownikOtrzymuje) VALUES (?, ?, ?, ?, ?, 1000, 800)",
                          {Variant(int32_t{r.id}), Variant(int32_t{r.employee}), Variant(L"R/" + std::to_wstring(r.id)),
                           Variant::from_date(r.issued),
                           r.category ? Variant(int32_t{r.category}) : Variant::null()});
    }
  }
  void TearDown() override {
    // The view is null when a test stopped before Open made it. It is closed while the service is
    // still held, then both references go before the base fixture is torn down.
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    CBroOleDateTime::SetCurrentDateSource({});
    TransferFixture::TearDown();
  }

  // Returns the result of CreateView; the steps before it are checked by expectations of their
  // own. On failure window stays null, so tests assert S_OK before they use it.
  HRESULT Open() {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(L"Lomeo.RachunkiDoUmow.1", &clsid), S_OK);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IErpService, erp.put_void()), S_OK);
    EXPECT_EQ(erp->SetModuleId(1), S_OK);
    EXPECT_EQ(erp.query<IPtxService>()->Init(provider(), Variant()), S_OK);
    view = erp.query<IPtxServiceView>();
    const HRESULT hr = view->CreateView(static_cast<IPtxWnd*>(&instance->window()), provider());
    // Takes the error text that opening may have left, so that it doesn't turn up in the text
    // Shown prints for a failed refresh.
    com::take_error_description();
    if (SUCCEEDED(hr)) {
      // The first cast goes from the service interface to the class behind it, the second from its
      // view to the bills window, whose filter and commands the tests call directly.
      window = dynamic_cast<CRachunkiSvcView*>(dynamic_cast<CCoRachunkiSvc*>(erp.get())->GetView());
      EXPECT_NE(window, nullptr);
    }
    return hr;
  }
  // Changes to the filter's fields show only after this refresh. The result is a set of bill ids,
  // so the order of the rows is not checked by it.
  std::set<LONG> Shown() {
    EXPECT_EQ(window->RefreshView(), S_OK) << ui::Utf8(com::take_error_description());
    return varimo::testing::RowIdSet(window->GetGrid());
  }
  // Empties the sink after copying it, so each call returns just the messages since the one
  // before. An entry reads as "title: text".
  std::vector<std::wstring> messages() {
    std::vector<std::wstring> out;
    for (const auto& m : instance->sink().messages()) out.push_back(m.title + L": " + m.text);
    instance->sink().clear();
    return out;
  }
  // Works on a window that is already open: the tests call it between two runs of a command and
  // expect the second run to be refused with S_FALSE and one message.
  void refuse(LONG number) {
    exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) VALUES (0, " +
         std::to_wstring(number) + L", 0, N'Brak prawa.')");
  }

  // The expected results are worked out from these rows, so they must say the same as the inserted
  // bills. Category 0 here means NULL in the table.
  struct Row {
    LONG id, employee;
    DATE issued;
    LONG category;
  };
  // Today is 2026-05-20.
  const std::vector<Row> rows = {
      {1, 1, day(2026, 5, 3), 5},    // this month
      {2, 2, day(2026, 5, 31), 0},   // this month, no category
      {3, 1, day(2026, 4, 10), 6},   // this quarter
      {4, 2, day(2026, 2, 1), 5},    // this year
      {5, 1, day(2025, 5, 20), 0},   // a year ago
      {6, 2, day(2026, 3, 15), 6},   // the chosen month, March
  };
  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  // Not owned: it points into the object held through erp and view, and is usable only until
  // TearDown closes the view.
  CRachunkiSvcView* window = nullptr;
};

// Runs 3 categories × 3 employees × 5 periods, 45 combinations, and compares the window's rows
// with a set computed from the fixture without SQL. For category 5, all employees and the year,
// for example, bills 1 and 4 are expected.
TEST_F(BillsWindow, EachCombinationOfTheFilterKeepsItsBills) {
  ASSERT_EQ(Open(), S_OK);
  EXPECT_EQ(window->GetCaptionText(), L"Rachunki do umów cywilnoprawnych");
  CRachunkiFilterDlg* f = window->Filter();
  ASSERT_NE(f, nullptr);
  f->SetMonthChooser([](DATE* m) {
    *m = day(2026, 3, 17);
    return true;
  });
  // The test's own reading of the period codes. May lies in the quarter of April to June, so bill
  // 3 of 10 April belongs to the quarter but not to the month. Code 0 falls to the default and
  // keeps every date.
  auto in_period = [](LONG period, DATE d) {
    const CBroOleDateTime t(d);
    switch (period) {
      case kBillsMonth: return t.GetYear() == 2026 && t.GetMonth() == 5;
      case kBillsQuarter: return t.GetYear() == 2026 && t.GetMonth() >= 4 && t.GetMonth() <= 6;
      case kBillsYear: return t.GetYear() == 2026;
      case kBillsAnyMonth: return t.GetYear() == 2026 && t.GetMonth() == 3;
      default: return true;
    }
  };
  for (LONG category : {LONG{-2}, kNoCategory, LONG{5}}) {
    for (LONG employee : {-2, 1, 2}) {
      for (LONG period : {0, 13, 14, 15, 20}) {
        // The period goes through OnPeriodChosen and not straight into the field, because code 20
        // has to ask the month chooser, which answers a day in March 2026.
        f->category = category;
        f->employee = employee;
        f->OnPeriodChosen(period);
        std::set<LONG> expected;
        for (const Row& r : rows) {
          // Three cases: the no-category value keeps bills with category 0, -2 keeps all of them,
          // and another value keeps its equals.
          if (category == kNoCategory ? r.category != 0 : category != -2 && r.category != category) continue;
          if (employee != -2 && r.employee != employee) continue;
          if (!in_period(period, r.issued)) continue;
          expected.insert(r.id);
        }
        EXPECT_EQ(Shown(), expected) << "category " << category << " employee " << employee << " period " << period
                                     << ": " << ui::Utf8(f->BuildFilterSql());
      }
    }
  }
}

// Compares the text exactly: category, employee, period, joined by AND, with a part that is
// switched off leaving nothing behind. The period compares with the fixed today at midnight.
TEST_F(BillsWindow, TheConditionJoinsItsPartsInOrder) {
  ASSERT_EQ(Open(), S_OK);
  CRachunkiFilterDlg* f = window->Filter();
  ASSERT_NE(f, nullptr);
  struct Case {
    LONG category, employee, period;
    const wchar_t* sql;
  } cases[] = {
      {-2, -2, 0, L""},
      {kNoCategory, -2, 0, L"ru_IdKategorii Is Null"},
      {5, 12, 14,
       L"ru_IdKategorii=5 AND ucp_IdPracownika=12 AND DateDiff(quarter,ru_DataWystawienia,'2026-05-20 00:00:00')=0"},
      {-2, 12, 13, L"ucp_IdPracownika=12 AND DateDiff(month,ru_DataWystawienia,'2026-05-20 00:00:00')=0"},
      {-2, -2, 15, L"DateDiff(year,ru_DataWystawienia,'2026-05-20 00:00:00')=0"},
  };
  for (const Case& c : cases) {
    // Only the text is built and no query is run, so employee 12 needn't exist. The period is set
    // directly, which asks no chooser.
    f->category = c.category;
    f->employee = c.employee;
    f->period = c.period;
    std::wstring sql = f->BuildFilterSql();
    EXPECT_EQ(sql, c.sql);
  }
}

TEST_F(BillsWindow, PeriodLabelsAndACancelledMonthChoice) {
  ASSERT_EQ(Open(), S_OK);
  CRachunkiFilterDlg* f = window->Filter();
  ASSERT_NE(f, nullptr);
  // Reads the text the link shows, while PeriodLabel derives its text from the period code. After
  // a cancelled choice the two can differ, so they are checked apart.
  auto label = [&] { return f->GetDlgItem(kBillsPeriodLink)->GetWindowText(); };
  f->OnPeriodChosen(kBillsQuarter);
  EXPECT_EQ(label(), L"bieżący kwartał");
  EXPECT_EQ(f->PeriodLabel(), L"bieżący kwartał");
  bool answer = true;
  // The chooser receives the stored month and overwrites it. Its answer of 30 November 2024 is
  // kept as 1 November, the first day of the month.
  f->SetMonthChooser([&](DATE* m) {
    EXPECT_EQ(*m, day(2026, 5, 1));  // it opens on the stored month
    *m = day(2024, 11, 30);
    return answer;
  });
  f->OnPeriodChosen(kBillsAnyMonth);
  EXPECT_EQ(f->month, day(2024, 11, 1));
  EXPECT_EQ(label(), L"Listopad 2024");
  {
    // The line follows the label: the next text starts where the link ends.
    RECT link{}, next{};
    f->GetDlgItem(kBillsPeriodLink)->GetWindowRect(&link);
    const auto& children = f->GetChildren();
    // Looks for the control that follows the link in child order. The bound i + 1 keeps the access
    // inside the list even if the link were the last child.
    for (size_t i = 0; i + 1 < children.size(); ++i)
      if (children[i]->GetDlgCtrlID() == kBillsPeriodLink) children[i + 1]->GetWindowRect(&next);
    EXPECT_EQ(link.right - link.left, LineTextWidth(L"Listopad 2024"));
    EXPECT_EQ(next.left, link.right);
  }
  // Cancelled: the code stays 20 with the earlier month; the label stays.
  f->OnPeriodChosen(kBillsYear);
  answer = false;
  // Writes a date and still answers false. The month must remain November 2024, which shows that
  // the chooser's value is taken only on acceptance.
  f->SetMonthChooser([&](DATE* m) {
    *m = day(2020, 1, 1);
    return false;
  });
  f->OnPeriodChosen(kBillsAnyMonth);
  EXPECT_EQ(f->period, kBillsAnyMonth);
  EXPECT_EQ(f->month, day(2024, 11, 1));
  EXPECT_EQ(label(), L"bieżący rok");
  // A code outside the known periods gives an empty label.
  f->period = 7;
  EXPECT_EQ(f->PeriodLabel(), L"");
  // Reset.
  f->employee = 1;
  f->category = 5;
  // Clear also has to rewrite the link's text, which the last check of this test reads.
  f->Clear();
  EXPECT_EQ(f->period, kBillsPeriodNone);
  EXPECT_EQ(f->employee, -2);
  EXPECT_EQ(f->category, -2);
  EXPECT_EQ(label(), L"(nieokreślony)");
}

// The chosen month is not among the saved numbers. January 2025 is chosen and saved, yet after
// loading the filter stands on 1 May 2026, the month of the fixed today.
TEST_F(BillsWindow, TheStateKeepsThreeNumbersAndMonth20ComesBackAsTheCurrentMonth) {
  ASSERT_EQ(Open(), S_OK);
  CRachunkiFilterDlg* f = window->Filter();
  f->SetMonthChooser([](DATE* m) {
    *m = day(2025, 1, 1);
    return true;
  });
  f->category = kNoCategory;
  f->employee = 2;
  f->OnPeriodChosen(kBillsAnyMonth);
  ComPtr<IStream> s = testing::MemoryStream();
  f->SaveFilterState(s.get());
  ULONGLONG size = 0;
  // Seeking to the end returns the size: three numbers of 4 bytes make 12. The stream must then be
  // rewound, or the load would start at its end.
  s->Seek(0, STREAM_SEEK_END, &size);
  EXPECT_EQ(size, 12u);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  // Cleared first, so that the values checked after the load can come only from the stream.
  f->Clear();
  f->LoadFilterState(s.get(), 1);
  EXPECT_EQ(f->period, kBillsAnyMonth);
  EXPECT_EQ(f->employee, 2);
  EXPECT_EQ(f->category, kNoCategory);
  EXPECT_EQ(f->month, day(2026, 5, 1));
  EXPECT_EQ(f->PeriodLabel(), L"Maj 2026");
  // No category, employee 2 and May 2026 together leave bill 2 alone.
  EXPECT_EQ(Shown(), (std::set<LONG>{2}));
  // A short state changes nothing.
  ComPtr<IStream> shortState = testing::MemoryStream();
  // Holds one number of the three. Loading it must not apply even that one, so the period remains
  // 20 and does not become the year.
  WriteStateLong(shortState.get(), kBillsYear);
  shortState->Seek(0, STREAM_SEEK_SET, nullptr);
  f->LoadFilterState(shortState.get(), 1);
  EXPECT_EQ(f->period, kBillsAnyMonth);
}

// Each entry carries the value the filter field takes: an id, -2 for all, or the no-category
// value.
TEST_F(BillsWindow, ThePanelListsTheEmployeesAndCategories) {
  ASSERT_EQ(Open(), S_OK);
  auto items = [&](UINT id) {
    std::vector<std::pair<std::wstring, LONG>> out;
    for (const auto& i : window->Filter()->GetDlgItemAs<ui::CItemListWnd>(id)->Items())
      out.emplace_back(i.text, static_cast<LONG>(i.data));
    return out;
  };
  using Items = std::vector<std::pair<std::wstring, LONG>>;
  EXPECT_EQ(items(kBillsEmployeeLink), (Items{{L"(wszystkie)", -2}, {L"Nowak Ewa", 2}, {L"Żak Jan", 1}}));
  EXPECT_EQ(items(kBillsCategoryLink),
            (Items{{L"(wszystkie)", -2}, {L"(bez kategorii)", kNoCategory}, {L"Biuro", 5}, {L"Zarząd", 6}}));
  EXPECT_EQ(items(kBillsPeriodLink).size(), 5u);
}

TEST_F(BillsWindow, TheTransferOfTheCurrentBill) {
  ASSERT_EQ(Open(), S_OK);
  // No current row: nothing, no message.
  window->Filter()->employee = 99;
  // No bill belongs to employee 99, so the list is empty and there is no current row.
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(window->OnPrintTransfer(), S_FALSE);
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(host::transfer::recorded().given.empty());

  // Gives the bills an amount to transfer, so that the failure below comes from the missing
  // account and not from a missing amount.
  exec(L"UPDATE pl_RachunekDoUmowyCP SET ru_Przelew = 800");
  exec(L"UPDATE pd__Podmiot SET pd_Nazwa = N'Firma' WHERE pd_Typ = 0");
  window->Filter()->employee = 1;
  window->Filter()->period = kBillsMonth;
  ASSERT_EQ(Shown(), (std::set<LONG>{1}));
  ASSERT_TRUE(window->GetGrid()->SetCurrentRow(0));
  // Without the employee's account the bill's error is shown.
  EXPECT_TRUE(FAILED(window->OnPrintTransfer()));
  auto shown = messages();
  ASSERT_EQ(shown.size(), 1u);
  // Finding the prefix at position 0 checks only how the message begins; the rest of the text is
  // left open.
  EXPECT_EQ(shown[0].rfind(L"Rachunki.: ", 0), 0u) << ui::Utf8(shown[0]);
  EXPECT_TRUE(host::transfer::recorded().given.empty());

  // The rows of object type 1 with id 1 are Jan Żak's account and address, those of type 0 with id
  // 0 the firm's. With both sides given, the same command succeeds.
  exec(L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, rb_Status) "
       L"VALUES (1, 1, 1, N'45222222222222222222222222', 1, N'N')");
  exec(L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, rb_Status) "
       L"VALUES (2, 0, 0, N'25101000000000000000000000', 1, N'N')");
  exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_Kod, "
       L"adr_Miejscowosc, adr_Adres, adr_Ulica, adr_NrDomu) VALUES (1, 1, 1, 3, N'Jan Żak', N'00-001', N'Łódź', "
       L"N'ul. Prosta 1', N'Prosta', N'1')");
  exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_NazwaPelna, "
       L"adr_Kod, adr_Miejscowosc, adr_Adres, adr_Ulica, adr_NrDomu) VALUES (900, 0, 0, 8, N'Firma', N'Firma', "
       L"N'30-001', N'Kraków', N'Rynek 1', N'Rynek', N'1')");
  EXPECT_EQ(window->OnPrintTransfer(), S_OK);
  EXPECT_TRUE(messages().empty());
  const host::transfer::Record r = host::transfer::recorded();
  ASSERT_EQ(r.given.size(), 1u);
  // Currency counts ten-thousandths, so 800 is stored as 8000000.
  EXPECT_EQ(r.given[0].amount.int64, 800 * CY_SCALE);
  ASSERT_EQ(r.files.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(r.files[0]));

  // Right 4166 refused: the host's message and nothing printed.
  host::transfer::clear_record();
  // The record was cleared just before, so an empty one afterwards proves that the refused command
  // handed nothing over.
  refuse(kRightBillTransfer);
  EXPECT_EQ(window->OnPrintTransfer(), S_FALSE);
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_TRUE(host::transfer::recorded().given.empty());
}

// A right click on the grid opens menu 16524: the row commands need a row
// (the clicked one becomes current), "Dodaj" and the transfer (which tells
// nothing without a row) do not; the chosen command runs on the row.
TEST_F(BillsWindow, ARightClickOnTheGridOpensItsContextMenu) {
  ASSERT_EQ(Open(), S_OK);
  // The expected menu: four commands enabled only with a row, two enabled in both cases.
  const auto states = [](bool row) {
    std::map<UINT, bool> out;
    for (UINT c : {ID_PTX_OBJECT_EDIT, ID_PTX_OBJECT_DELETE, ID_PTX_OBJECT_SHOW, ID_PTX_OBJECT_PRINT}) out[c] = row;
    out[ID_PTX_OBJECT_NEW] = out[kCmdBillTransfer] = true;
    return out;
  };
  window->Filter()->employee = 99;
  EXPECT_TRUE(Shown().empty());
  window->Filter()->employee = 1;
  window->Filter()->period = kBillsMonth;
  {
    ui::testing::MenuWatchingUser user;
    user.ChooseMenuItem(kCmdBillTransfer);
    window->GetGrid()->SetCurrentRow(-1);
    ASSERT_EQ(Shown(), (std::set<LONG>{1}));
    // Dropped again after the refresh, so the menu opens over a list that has a bill but no
    // current row. The click at -1 hits no row and must not choose one.
    window->GetGrid()->SetCurrentRow(-1);
    EXPECT_EQ(window->GetGrid()->UserRightClick(-1), L"");
    EXPECT_EQ(user.shown, (std::vector<std::map<UINT, bool>>{states(false)}));
  }
  EXPECT_TRUE(messages().empty()) << "no bill, no transfer";
  {
    ui::testing::MenuWatchingUser user;
    // The fixture's bills have no transfer amount, so this text is the proof that the command
    // reached the bill of the clicked row.
    user.ChooseMenuItem(kCmdBillTransfer).Answer(IDOK, L"Brak kwoty do przelewu.");
    EXPECT_EQ(window->GetGrid()->UserRightClick(0), L"");
    EXPECT_EQ(user.shown, (std::vector<std::map<UINT, bool>>{states(true)}));
  }
  // The bill's transfer was tried: it has no amount to transfer.
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Rachunki.: Brak kwoty do przelewu."}));
}

TEST_F(BillsWindow, TheZusDateCommandOpensTheDatesDialogWithThePanelsPeriod) {
  ASSERT_EQ(Open(), S_OK);
  window->Filter()->period = kBillsMonth;
  {
    ui::testing::ScriptedUser user;
    user.Do(L"look", [](ui::CDialog& d) {
          auto& z = dynamic_cast<CDataZusRaDlg&>(d);
          EXPECT_EQ(d.GetWindowText(), L"Data przekazania składek ZUS");
          // A month is packed as year × 65536 + month, so May 2026 is 132775941.
          EXPECT_EQ(z.MonthsOfPeriod(), std::vector<LONG>{2026 * 65536 + 5});
          // Bill 2 was issued on 31 May 2026, and setting the issue date must write that day as
          // its ZUS date. The dialog is cancelled afterwards and the date is still stored, so the
          // command saves at once.
          const std::vector<LONG> second{2};
          z.Grid().SelectRowsFromIDs(second);
          EXPECT_EQ(z.OnSetIssueDate(), S_OK);
        })
        .Cancel();
    EXPECT_EQ(window->OnZusDate(), S_OK);
  }
  EXPECT_EQ(CBroOleDateTime(scalar(L"SELECT ru_DataZus FROM pl_RachunekDoUmowyCP WHERE ru_Id = 2")).m_dt,
            day(2026, 5, 31));
}

TEST_F(BillsWindow, TheZusDateCommandAsksItsRightAndNeedsARow) {
  ASSERT_EQ(Open(), S_OK);
  std::vector<LONG> opened;
  // Stands in for the dialog and records the period it is given. It deletes bill 5 meanwhile, so a
  // list that was read again shows 5 rows and not 6.
  window->SetZusDateDialog([&](IUnknown* inst, LONG period, ui::CWnd* parent) -> INT_PTR {
    EXPECT_EQ(inst, provider());
    EXPECT_EQ(parent, nullptr);
    opened.push_back(period);
    exec(L"DELETE FROM pl_RachunekDoUmowyCP WHERE ru_Id = 5");
    return IDOK;
  });
  // A state that the window leaves unset counts as not enabled, because only an explicit true
  // passes the comparison.
  auto enabled = [&] {
    ui::CCmdUI state(kCmdBillZusDate);
    EXPECT_TRUE(window->UpdateCmdUI(state));
    return state.enabled() == std::optional<bool>(true);
  };
  window->Filter()->employee = 99;
  Shown();
  EXPECT_FALSE(enabled());
  window->Filter()->employee = -2;
  window->Filter()->period = kBillsQuarter;
  // Bills 1, 2 and 3 fall in the quarter. Rows alone don't enable the command; one of them must be
  // current.
  EXPECT_EQ(Shown().size(), 3u);
  EXPECT_FALSE(enabled());
  ASSERT_TRUE(window->GetGrid()->SetCurrentRow(0));
  EXPECT_TRUE(enabled());
  // Opens the list to all periods before the command runs. Under the quarter, the deletion of bill
  // 5 would not change the number of rows.
  window->Filter()->period = kBillsPeriodNone;
  EXPECT_EQ(window->OnZusDate(), S_OK);
  EXPECT_EQ(opened, std::vector<LONG>{0});
  // The list was read again.
  EXPECT_EQ(window->GetGrid()->GetDataRowCount(), 5);
  refuse(kRightBillZusDate);
  EXPECT_EQ(window->OnZusDate(), S_FALSE);
  // Still one: the right is asked before the dialog is opened.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(messages().size(), 1u);
}

// The related modules of the window come from the per-form file of its ProgID.
TEST_F(BillsWindow, TheAssociatedModulesAreThoseOfTheBillsProgId) {
  const auto forms = folder / "forms";
  std::filesystem::create_directories(forms);
  ::setenv("PAVENTO_APPDATA", forms.c_str(), 1);
  {
    // The inner block closes the file, and so writes it out, before the window is opened.
    std::ofstream f(FormConfigPath(L"Lomeo.RachunkiDoUmow.1"));
    f << "<cfg><assoc><assoc_service progid=\"Lomeo.RachunkiDoUmow.1\">"
         "<module text=\"Umowy cywilnoprawne\" command=\"13510\"/><module text=\"Wypłaty\" command=\"13511\"/>"
         "</assoc_service><assoc_service progid=\"Lomeo.UmowyCywilnoPrawne.1\">"
         "<module text=\"Rachunki\" command=\"13512\"/></assoc_service></assoc></cfg>";
  }
  // The result is kept and checked only after the variable is unset, so a failed assertion can't
  // leave it set for later tests.
  const HRESULT opened = Open();
  ::unsetenv("PAVENTO_APPDATA");
  ASSERT_EQ(opened, S_OK);
  const ui::CMenu& assoc = window->GetAssocMenu();
  // The file also holds a section for another ProgID with command 13512, which must not appear
  // here.
  ASSERT_EQ(assoc.GetMenuItemCount(), 2);
  EXPECT_EQ(assoc.GetMenuItemID(0), 13510u);
  EXPECT_EQ(assoc.GetMenuItemID(1), 13511u);
}

TEST_F(BillsWindow, F1AsksHelpForTheBillsListsTopic) {
  ASSERT_EQ(Open(), S_OK);
  host::testing::ScratchHelp help;
  host::testing::ExpectHelpOfListWindow(help, "bills window", *window, L"Rachunki_do_umow");
}

}  // namespace
}  // namespace vedor::payroll
