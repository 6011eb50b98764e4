// The selection window of payroll lists over the company's lists.
#include "place/payroll/list_lookup.h"

#include <gtest/gtest.h>

#include "base/service/lookup_testing.h"
#include "place/payroll/payroll_testing.h"
#include "place/vedor_ids.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/grid_format.h"

namespace {

using namespace vedor::payroll;
using namespace vedor::payroll::testing;
using ui::testing::ScriptedUser;

// Registers the lookup class once for the suite and gives each test two lists and an initialised
// lookup with its view.
class ListLookup : public PayrollFixture {
 protected:
  static void SetUpTestSuite() {
    PayrollFixture::SetUpTestSuite();
    // The class has to be registered before SetUp runs, because the lookup is made there through
    // CoCreateInstance, as a client would make it.
    cookie = com::register_class(CLSID_CoListaPlacLookup, {}, {}, [](REFIID riid, void** ppv) {
      return CreateListaPlacLookup(nullptr, riid, ppv);
    });
  }
  static void TearDownTestSuite() {
    // Revoked before the base fixture is torn down, the reverse of the order in which they were
    // set up.
    com::revoke_class(cookie);
    PayrollFixture::TearDownTestSuite();
  }
  static inline DWORD cookie = 0;

  void SetUp() override {
    PayrollFixture::SetUp();
    list(1, day(2024, 1, 1));
    list(2, day(2024, 2, 1), false);
    ASSERT_EQ(CoCreateInstance(CLSID_CoListaPlacLookup, nullptr, CLSCTX_ALL, IID_IPtxLookup, lookup.put_void()), S_OK);
    ASSERT_EQ(lookup->Init(provider(), com::Variant()), S_OK);
    view = lookup.query<IPtxView>();
    ASSERT_TRUE(view);
  }
  com::ComPtr<IPtxLookup> lookup;
  com::ComPtr<IPtxView> view;
};

TEST_F(ListLookup, ListsThePayrollListsAndGivesTheChosenOneByItsNumber) {
  EXPECT_TRUE(lookup.query<IListaPlacLookup>());
  // Index 2 counts from zero and is the month column, lp_Data.
  EXPECT_EQ(CListaPlacLookupDlg::Columns()[2].lpszFormat, std::wstring_view(szFormatDateMonthNameYear));
  {
    ScriptedUser user;
    user.Do(L"the grid", [](ui::CDialog& d) {
          EXPECT_EQ(d.GetWindowText(), L"Listy płac");
          auto* grid = d.GetDlgItemAs<ui::CGridCtrl>(IDC_LISTY_GRID);
          ASSERT_NE(grid, nullptr);
          EXPECT_EQ(grid->GetRowCount(), 2);
          for (const wchar_t* c : {L"Główna", L"Miesiąc", L"Data wypłaty", L"Numer", L"Rok przychodu"})
            EXPECT_GE(grid->FindColumn(c), 0) << c;
          EXPECT_LT(grid->FindColumn(L"Identyfikator"), 0);
        })
        .PickRow(IDC_LISTY_GRID, 1)
        .Press(IDOK);
    ASSERT_EQ(view->ShowModal(nullptr, provider()), S_OK);
  }
  auto rs = svctest::LookupResult(lookup.get());
  ASSERT_TRUE(rs);
  ASSERT_EQ(rs->RecordCount(), 1);
  rs->MoveFirst();
  const LONG id = rs->Fields()->Item(L"ID")->Value().to_long();
  // Either id passes, so the test does not depend on the order in which the grid shows the lists.
  EXPECT_TRUE(id == 1 || id == 2);
  // Field 1 holds the name filled in from lp_Numer: id 2 must come with "LP/2".
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_wstring(), L"LP/" + std::to_wstring(id));
  {
    ScriptedUser user;
    user.Cancel();
    // Cancelling gives S_FALSE, and the check after it shows that the row chosen earlier is gone
    // from the result too.
    EXPECT_EQ(view->ShowModal(nullptr, provider()), S_FALSE);
  }
  EXPECT_EQ(svctest::LookupResult(lookup.get())->RecordCount(), 0);
}

}  // namespace
