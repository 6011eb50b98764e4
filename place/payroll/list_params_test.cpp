// The parameters of a new payroll list and their window.
#include <gtest/gtest.h>

#include "place/payroll/list_params.h"
#include "place/payroll/newlist_dlg.h"
#include "place/payroll/payroll_testing.h"
#include "place/vedor_ids.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/rtinstance.h"

namespace {

using namespace vedor::payroll;
using namespace vedor::payroll::testing;
using ui::testing::ScriptedUser;

// Makes the object through its class id, as a client would, so the class registration is exercised
// along with the interface.
class NewListParameters : public PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    ASSERT_EQ(CoCreateInstance(CLSID_CoListaPlacNowaParam, nullptr, CLSCTX_ALL, iid_of<IListaPlacNowaParam>(),
                               params.put_void()),
              S_OK);
  }
  void TearDown() override {
    // The running instance is shared by the whole process; clearing it here keeps a test that set
    // it from affecting the next one.
    CRtInstance::SetInstance(nullptr);
    params.reset();
    PayrollFixture::TearDown();
  }
  com::ComPtr<IListaPlacNowaParam> params;
};

// A fresh object is a main list of the current month. VARIANT_TRUE is -1, yet the flag reads back
// as 1, so callers must not compare it with VARIANT_TRUE.
TEST_F(NewListParameters, MainFlagReadsOneAndTheMonthIsKept) {
  VARIANT_BOOL main = 0;
  ASSERT_EQ(params->get_Glowna(&main), S_OK);
  EXPECT_EQ(main, 1);
  ASSERT_EQ(params->put_Glowna(0), S_OK);
  ASSERT_EQ(params->get_Glowna(&main), S_OK);
  EXPECT_EQ(main, 0);
  ASSERT_EQ(params->put_Glowna(VARIANT_TRUE), S_OK);
  ASSERT_EQ(params->get_Glowna(&main), S_OK);
  EXPECT_EQ(main, 1);
  EXPECT_EQ(params->get_Glowna(nullptr), E_INVALIDARG);

  DATE month = 0;
  ASSERT_EQ(params->get_Miesiac(&month), S_OK);
  EXPECT_GT(month, day(2020, 1, 1));  // made now
  ASSERT_EQ(params->put_Miesiac(day(2024, 2, 1)), S_OK);
  ASSERT_EQ(params->get_Miesiac(&month), S_OK);
  EXPECT_EQ(month, day(2024, 2, 1));
  EXPECT_EQ(params->get_Miesiac(nullptr), E_INVALIDARG);
  EXPECT_EQ(params->get_DataPrzekazaniaSkladek(nullptr), E_INVALIDARG);
}

TEST_F(NewListParameters, ContributionDateFollowsTheCompanysDayCode) {
  CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance.get()));
  ASSERT_EQ(params->put_Miesiac(day(2024, 3, 1)), S_OK);
  // All for March 2024: 0 gives the last day, 32 the day before it, 3 and 15 that day of March, 50
  // the first, and 105 and 115 the 5th and 15th of April.
  struct Case {
    LONG code;
    DATE want;
  } cases[] = {{0, day(2024, 3, 31)}, {32, day(2024, 3, 30)}, {3, day(2024, 3, 3)}, {15, day(2024, 3, 15)},
               {50, day(2024, 3, 1)}, {105, day(2024, 4, 5)}, {115, day(2024, 4, 15)}};
  // The same object serves all the cases, which shows that the code is read again at each call and
  // not kept from the first.
  for (const Case& c : cases) {
    connection->Execute(L"UPDATE plb_Parametr SET gp_DzienPrzekazaniaSkladek = ?", {com::Variant(int32_t{c.code})});
    DATE d = 0;
    ASSERT_EQ(params->get_DataPrzekazaniaSkladek(&d), S_OK);
    EXPECT_EQ(d, c.want) << c.code;
  }
  // A code that cannot be read is the 10th of the next month.
  exec(L"UPDATE plb_Parametr SET gp_DzienPrzekazaniaSkladek = NULL");
  DATE d = 0;
  ASSERT_EQ(params->get_DataPrzekazaniaSkladek(&d), S_OK);
  EXPECT_EQ(d, day(2024, 4, 10));
  // With no running instance there is no connection to read from, and the date still comes out, by
  // the default code 110.
  CRtInstance::SetInstance(nullptr);
  ASSERT_EQ(params->get_DataPrzekazaniaSkladek(&d), S_OK);
  EXPECT_EQ(d, day(2024, 4, 10));
}

TEST_F(NewListParameters, WindowHandsMonthAndFlagBackOnlyOnOk) {
  // No list yet: the window offers the first payout month only.
  first_payout_month(day(2024, 3, 1));
  // A day inside the month tells the two outcomes apart: cancelling keeps the 17th, while OK gives
  // the 1st, since the window returns the first day of the chosen month.
  ASSERT_EQ(params->put_Miesiac(day(2024, 3, 17)), S_OK);
  {
    ScriptedUser user;
    user.Do(L"look",
            [](ui::CDialog& dlg) {
              EXPECT_EQ(dlg.GetWindowText(), L"Generuj listę płac");
              EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_LPN_MAIN), BST_CHECKED);
              auto* months = dlg.GetDlgItemAs<ui::CComboBox>(IDC_LPN_MONTH);
              ASSERT_TRUE(months);
              // An entry's data packs year and month into one number: 2024 * 65536 + 3 =
              // 132644867.
              EXPECT_EQ(months->GetItemData(months->GetCurSel()), static_cast<DWORD_PTR>(2024 * 65536 + 3));
            })
        .Untick(IDC_LPN_MAIN)
        .Cancel();
    EXPECT_EQ(params->Show(provider(), nullptr), S_FALSE);
  }
  DATE month = 0;
  VARIANT_BOOL main = 0;
  params->get_Miesiac(&month);
  params->get_Glowna(&main);
  EXPECT_EQ(month, day(2024, 3, 17));
  EXPECT_EQ(main, 1);

  ScriptedUser user;
  user.Untick(IDC_LPN_MAIN).Press(IDOK);
  EXPECT_EQ(params->Show(provider(), nullptr), S_OK);
  params->get_Miesiac(&month);
  params->get_Glowna(&main);
  EXPECT_EQ(month, day(2024, 3, 1));
  EXPECT_EQ(main, 0);
  // A null instance is refused before the dialog is made, so no scripted answer is needed here.
  EXPECT_EQ(params->Show(nullptr, nullptr), E_POINTER);
}

}  // namespace
