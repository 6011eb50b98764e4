// The payouts window's new list and added payout over a company of two
// employees with no list yet: the windows they open, what they write, and
// what they refuse.
#include <gtest/gtest.h>

#include "host/accounting/accounting.h"
#include "host/window.h"
#include "place/payroll/contract_lookup.h"
#include "place/payroll/newlist_dlg.h"
#include "place/payroll/payouts_svc.h"
#include "place/payroll/payroll_testing.h"
#include "platform/com/api.h"
#include "platform/ui/testing.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using ui::testing::ScriptedUser;
namespace ld = lpn_dlg;

// Each test starts with an open payouts view, two employees holding contracts 1 and 2, and no
// list. A test sends a command or calls its handler while a ScriptedUser answers the dialogs that
// open, then reads the tables back to see what was written.
class PayoutsCommands : public testing::CalculatedPayrollFixture {
 public:
  static void SetUpTestSuite() {
    // The base suite is set up first and torn down last, so the accounting class is registered and
    // revoked while the base's own suite state still stands.
    CalculatedPayrollFixture::SetUpTestSuite();
    accounting_cookie = host::accounting::register_accounting();
  }
  static void TearDownTestSuite() {
    com::revoke_class(accounting_cookie);
    CalculatedPayrollFixture::TearDownTestSuite();
  }
  static inline DWORD accounting_cookie = 0;

 protected:
  void SetUp() override {
    CalculatedPayrollFixture::SetUp();
    year = CBroOleDateTime::GetCurrentDate().GetYear();
    employee(1, L"Nowak", L"Jan");
    employee(2, L"Kowalska", L"Anna");
    contract(1, 1, day(2019, 1, 1));
    contract(2, 2, day(2019, 1, 1));
    // The lists grid shows this year's lists.
    first_payout_month(day(year, 1, 1));
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, NULL, N'Wypłaty', "
         L"N'Lomeo.Wyplaty.1')");
    ASSERT_EQ(CoCreateInstance(CLSID_CoWyplatySvc, nullptr, CLSCTX_ALL, IID_IErpService, erp.put_void()), S_OK);
    ASSERT_EQ(erp->SetModuleId(1), S_OK);
    ASSERT_EQ(erp.query<IPtxService>()->Init(provider(), Variant()), S_OK);
    view = erp.query<IPtxServiceView>();
    ASSERT_EQ(view->CreateView(static_cast<IPtxWnd*>(&instance->window()), provider()), S_OK);
    // Borrowed, not owned: the pointer belongs to the service's view and may be used only until
    // TearDown closes that view.
    window = dynamic_cast<CWyplatySvcView*>(dynamic_cast<CCoWyplatySvc*>(erp.get())->GetView());
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // SetUp can stop at a failed assertion before the view exists, hence the check. The view is
    // closed and released before the service that supplied it.
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    CalculatedPayrollFixture::TearDown();
  }
  // Denies one numbered operation right by inserting a row with hu_Dozwolone 0; a command that
  // asks for the right then shows the row's message, "Brak prawa.", and stops.
  void refuse(LONG number) {
    exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) VALUES (0, " +
         std::to_wstring(number) + L", 0, N'Brak prawa.')");
  }
  // Refreshes first, because rows written straight to the tables are not in the grid yet. A failed
  // ASSERT_GE leaves only this helper, so the calling test runs on with whatever row was current.
  void pick_list(LONG id) {
    window->RefreshView();
    CBaseGrid* g = window->GetList1().GetGrid();
    const int row = g->FindRow(Variant(int32_t{id}));
    ASSERT_GE(row, 0);
    EXPECT_EQ(g->UserPickRow(row), L"");
  }
  LONG payouts() { return count(L"SELECT COUNT(*) FROM pl_Wyplata"); }
  LONG lists() { return count(L"SELECT COUNT(*) FROM pl_ListaPlac"); }

  int year = 0;
  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  CWyplatySvcView* window = nullptr;
};

TEST_F(PayoutsCommands, ANewListThroughBothWindowsIsWrittenWithItsPayouts) {
  {
    ScriptedUser user;
    user.Do(L"the proposal: the first payout month",
            [&](ui::CDialog& d) {
              EXPECT_EQ(d.GetWindowText(), L"Generuj listę płac");
              auto* months = d.GetDlgItemAs<ui::CComboBox>(IDC_LPN_MONTH);
              ASSERT_EQ(months->GetCount(), 1);
              // The item data packs the year into the high word and the month into the low one:
              // January 2024 is 2024 * 65536 + 1 = 132644865.
              EXPECT_EQ(months->GetItemData(0), static_cast<DWORD_PTR>(year * 65536 + 1));
            })
        .Press(IDOK)
        .Do(L"the list's window",
            [&](ui::CDialog& d) {
              EXPECT_EQ(d.GetWindowText(), L"Lista płac");
              EXPECT_EQ(d.GetDlgItemText(ld::kHeader),
                        L"Lista płac główna za miesiąc Styczeń " + std::to_wstring(year));
            })
        .Type(ld::kNumber, L"LP/1")
        .Press(IDOK);
    EXPECT_TRUE(window->SendCommand(wyplaty_ids::kNewList));
  }
  ASSERT_EQ(lists(), 1);
  // A January list is dated the first day of its month and paid on the last, so lp_Data is 1
  // January and lp_DataWyplaty 31 January.
  const std::wstring first = L"'" + std::to_wstring(year) + L"-01-01 00:00:00'";
  const std::wstring last = L"'" + std::to_wstring(year) + L"-01-31 00:00:00'";
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_ListaPlac WHERE lp_Numer = 'LP/1' AND lp_Glowna = 1 AND lp_Data = " +
                  first + L" AND lp_DataWyplaty = " + last + L" AND lp_RokPrzychodu = " + std::to_wstring(year) +
                  L" AND lp_Zatwierdzona = 0"),
            1);
  // The count helper returns the first value of the query, which here is the id itself; the
  // assertion above that exactly one list exists makes it unambiguous.
  const LONG listId = count(L"SELECT lp_Id FROM pl_ListaPlac");
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata WHERE wyp_IdListyPlac = " + std::to_wstring(listId) +
                  L" AND wyp_IdUmowy IN (1, 2)"),
            2);
  // The window shows the list, and its payouts below it.
  pick_list(listId);
  EXPECT_EQ(window->GetList2().GetGrid()->GetDataRowCount(), 2);
}

// Covers three ways out: cancelling the proposal, accepting it but cancelling the list's own
// window, and lacking right 4122. The first two must stay silent, so the host's message sink is
// still empty after them.
TEST_F(PayoutsCommands, ANewListCancelledOrRefusedWritesNothing) {
  {
    ScriptedUser user;
    user.Cancel();
    EXPECT_EQ(window->OnNewList(), S_FALSE);
  }
  {
    ScriptedUser user;
    user.Press(IDOK).Cancel();
    EXPECT_EQ(window->OnNewList(), S_FALSE);
  }
  EXPECT_EQ(lists(), 0);
  EXPECT_EQ(instance->sink().messages().size(), 0u);
  refuse(4122);
  {
    ScriptedUser user;
    user.Answer(IDOK, L"Brak prawa.");
    EXPECT_EQ(window->OnNewList(), S_FALSE);
  }
  EXPECT_EQ(lists(), 0);
}

// List 1 already pays contract 1 through payout 11, so the selection list must offer contract 2
// alone, and picking row 0 has to add a payout for it.
TEST_F(PayoutsCommands, APayoutOfTheContractChosenInTheSelectionList) {
  list(1, day(year, 1, 1), true, false);
  payout(11, 1, 1);
  pick_list(1);
  {
    ScriptedUser user;
    user.Do(L"only the contract without a payout",
            [](ui::CDialog& d) {
              EXPECT_EQ(d.GetWindowText(), L"Lista umów o pracę");
              EXPECT_EQ(d.GetDlgItemAs<ui::CGridCtrl>(IDC_UOP_LOOKUP_GRID)->GetRowCount(), 1);
            })
        .PickRow(IDC_UOP_LOOKUP_GRID, 0)
        .Press(IDOK)
        .Do(L"the payout", [](ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Wypłata"); })
        .Press(IDOK);
    EXPECT_TRUE(window->SendCommand(wyplaty_ids::kAddPayout));
  }
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM pl_Wyplata WHERE wyp_IdListyPlac = 1 AND wyp_IdUmowy = 2"), 1);
  EXPECT_EQ(payouts(), 2);
  EXPECT_EQ(window->GetList2().GetGrid()->GetDataRowCount(), 2) << "the payouts grid read again";
  // A cancelled choice or payout window adds nothing.
  list(2, day(year, 1, 1), false, false);
  pick_list(2);
  {
    ScriptedUser user;
    user.Cancel();
    EXPECT_EQ(window->OnAddPayout(), S_FALSE);
  }
  {
    ScriptedUser user;
    // Cancels one step later than the block before: the contract is chosen, but the payout's own
    // window is closed without saving, and the count must still be 2.
    user.PickRow(IDC_UOP_LOOKUP_GRID, 0).Press(IDOK).Cancel();
    EXPECT_EQ(window->OnAddPayout(), S_FALSE);
  }
  EXPECT_EQ(payouts(), 2);
  EXPECT_EQ(instance->sink().messages().size(), 0u);
}

// The approved state is tested before the right: list 1 is refused with its own error code while
// the right is still granted. List 2 is open for changes, so there the denied right 4129 is what
// stops the command.
TEST_F(PayoutsCommands, NoPayoutIsAddedToAnApprovedListOrWithoutTheRight) {
  list(1, day(year, 1, 1), true, true);
  list(2, day(year, 2, 1), true, false);
  pick_list(1);
  {
    ScriptedUser user;  // no selection list opens
    user.Answer(IDOK, L"Lista płac jest zatwierdzona, nie można dodać do niej wypłaty.");
    EXPECT_EQ(window->OnAddPayout(), static_cast<HRESULT>(0x80040FDFL));
  }
  ASSERT_EQ(instance->sink().messages().size(), 1u);
  EXPECT_EQ(instance->sink().messages()[0].title, L"Wypłaty.");
  refuse(4129);
  pick_list(2);
  {
    ScriptedUser user;
    user.Answer(IDOK, L"Brak prawa.");
    EXPECT_EQ(window->OnAddPayout(), S_FALSE);
  }
  EXPECT_EQ(payouts(), 0);
}

}  // namespace
}  // namespace vedor::payroll
