// The pay component dialog of an employment contract: its checks as a table
// of cases typed by the user, the days kept to the contract's period, and
// the members taken only from a dialog that closes.
#include "place/payroll/component_dlg.h"

#include <gtest/gtest.h>

#include "place/payroll/payroll_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/driver.h"
#include "platform/ui/testing.h"

namespace vedor::payroll {
namespace {

using com::ComPtr;
using com::Variant;
using testing::day;
using ui::testing::ScriptedUser;

// Gives each test two loaded contracts in edit: contracts[0] has a fixed end, contracts[1] has
// only a termination date. The tests pick them by index, so the order of creation matters.
class ComponentDialog : public testing::PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    employee(1, L"Nowak", L"Jan");
    contract(1, 1, day(2025, 1, 1), day(2025, 12, 31));
    employee(2, L"Lis", L"Ewa");
    contract(2, 2, day(2024, 1, 1), {}, day(2025, 6, 30));  // open-ended, terminated
    // The ids follow the rows inserted above, so id 1 lands at index 0 and id 2 at index 1.
    for (LONG id : {1, 2}) {
      ComPtr<IPtxItem> item;
      ASSERT_EQ(CoCreateInstance(CLSID_CoUmowaOPrace, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
      ASSERT_EQ(item->Load(provider(), Variant(int32_t{id})), S_OK);
      ASSERT_EQ(item->Edit(), S_OK);  // the window edits a contract in edit
      contracts.push_back(item);
    }
  }
  void TearDown() override {
    // The edits are cancelled and the references released before the base fixture is torn down,
    // since the contracts were loaded through its provider.
    for (auto& c : contracts) c->CancelEdit();
    contracts.clear();
    PayrollFixture::TearDown();
  }
  std::vector<ComPtr<IPtxItem>> contracts;
};

// Puts the amount straight into the integer of the CY, which counts ten-thousandths: "7" becomes
// 70000.
CY Amount(const char* text) {
  CY c{};
  c.int64 = testing::Zl(text);
  return c;
}

// Each case types all four fields, presses OK and looks at both the dialog and its members. The
// days typed lie within the period of contracts[0], so the date edits let them through and the
// check in OnSaveData decides.
TEST_F(ComponentDialog, TheChecksOfTheTypedComponent) {
  struct Case {
    const char* what;
    const wchar_t *value, *param, *from, *to;
    UINT badControl;  // 0: accepted
    const wchar_t* message;
    const char* taken = nullptr;  // the value taken when accepted
  };
  // The cases sit on the edges of the rules: 0 passes while -0,01 fails, and equal days pass while
  // a last day one day earlier fails.
  const Case cases[] = {
      {"zero value and parameter", L"0", L"0", L"2025-02-01", L"2025-03-31", 0, nullptr, "0"},
      {"an empty last day", L"100,50", L"1", L"2025-02-01", L"", 0, nullptr, "100.50"},
      {"equal days", L"1", L"1", L"2025-02-01", L"2025-02-01", 0, nullptr, "1"},
      {"a negative value", L"-1", L"1", L"2025-02-01", L"2025-03-31", IDC_SKL_VALUE, kComponentValueNegative},
      {"a negative parameter", L"1", L"-0,01", L"2025-02-01", L"", IDC_SKL_PARAM, kComponentParamNegative},
      {"the last day before the first", L"1", L"1", L"2025-05-01", L"2025-04-30", IDC_SKL_FROM, kComponentDates},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDaneSkladnikaPlacDlg dlg(contracts[0].get(), nullptr);
    dlg.m_strNazwa = L"Premia";
    // The starting 7 and 2025-01-01 differ from what the cases type, so a member taken too early
    // would show.
    dlg.m_cyWartosc = Amount("7");
    dlg.m_vDataOd = Variant::from_date(day(2025, 1, 1));
    ScriptedUser user;
    // The steps are queued here and run inside DoModal, when the dialog exists. The first one sees
    // the fields as OnLoadData filled them, before anything is typed.
    user.Do(L"loaded", [](ui::CDialog& d) {
          EXPECT_EQ(d.GetWindowText(), L"Dane składnika płacowego");
          EXPECT_EQ(d.GetDlgItemText(IDC_SKL_NAME), L"Premia");
          EXPECT_EQ(d.GetDlgItemAs<ui::CDateEdit>(IDC_SKL_FROM)->GetValue().to_date(), day(2025, 1, 1));
        })
        .Type(IDC_SKL_VALUE, c.value)
        .Type(IDC_SKL_PARAM, c.param)
        .Type(IDC_SKL_FROM, c.from)
        .Type(IDC_SKL_TO, c.to)
        .Press(IDOK);
    // A refused OK leaves the dialog open, so these cases need a Cancel at the end or DoModal
    // would not return.
    if (c.badControl) {
      user.Do(L"still open", [&](ui::CDialog& d) {
            EXPECT_FALSE(d.IsEnded());
            auto& self = dynamic_cast<CDaneSkladnikaPlacDlg&>(d);
            // Exactly one error is expected, which shows that a bad field does not set off the
            // other checks.
            ASSERT_EQ(self.GetErrors().size(), 1u);
            EXPECT_EQ(self.GetErrors()[0].nCtrlId, static_cast<LONG>(c.badControl));
            EXPECT_EQ(self.GetErrors()[0].strMessage, c.message);
          })
          .Cancel();
      EXPECT_EQ(dlg.DoModal(), IDCANCEL);
      // nothing taken
      EXPECT_EQ(dlg.m_cyWartosc.int64, Amount("7").int64);
      // The test never sets the parameter, so 1 is the value given by the constructor.
      EXPECT_EQ(dlg.m_cyParametr.int64, Amount("1").int64);
      EXPECT_EQ(dlg.m_vDataOd.to_date(), day(2025, 1, 1));
      EXPECT_EQ(dlg.m_vDataDo.vt, VT_NULL);
    } else {
      EXPECT_EQ(dlg.DoModal(), IDOK);
      EXPECT_EQ(dlg.m_cyWartosc.int64, testing::Zl(c.taken));
      EXPECT_EQ(dlg.m_vDataOd.to_date(), *ui::CDateEdit::Parse(c.from));
      // An empty last day has to come back as VT_NULL, not as a zero date.
      if (*c.to) EXPECT_EQ(dlg.m_vDataDo.to_date(), *ui::CDateEdit::Parse(c.to));
      else EXPECT_EQ(dlg.m_vDataDo.vt, VT_NULL);
    }
  }
}

// Covers the range sent by SubclassControls: a day outside it is refused while typing, before OK
// and its checks come into play.
TEST_F(ComponentDialog, OnlyDaysOfTheContractPeriodCanBeTyped) {
  struct Case {
    size_t contract;
    UINT control;
    const wchar_t* day;
    bool taken;
  };
  // The days come in pairs around a bound: 2025-12-31 is still taken and 2026-01-01 is not, so the
  // bounds themselves belong to the period.
  const Case cases[] = {
      {0, IDC_SKL_FROM, L"2024-12-31", false}, {0, IDC_SKL_FROM, L"2025-01-01", true},
      {0, IDC_SKL_TO, L"2025-12-31", true},    {0, IDC_SKL_TO, L"2026-01-01", false},
      // the termination bounds a contract without an end date
      {1, IDC_SKL_TO, L"2025-06-30", true},    {1, IDC_SKL_TO, L"2025-07-01", false},
      {1, IDC_SKL_FROM, L"2023-12-31", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.contract) + " " + std::to_string(c.control) + " " + com::to_utf8(c.day));
    CDaneSkladnikaPlacDlg dlg(contracts[c.contract].get(), nullptr);
    ScriptedUser user;
    user.Do(L"typing", [&](ui::CDialog& d) {
          if (c.taken) {
            ui::user::Type(d, c.control, c.day);
            EXPECT_EQ(d.GetDlgItemText(c.control), c.day);
          } else {
            // The driver reports a refused day by throwing, so the exception is the expected
            // result here.
            EXPECT_THROW(ui::user::Type(d, c.control, c.day), ui::DriverError);
          }
        })
        .Cancel();
    // Every case ends with Cancel, so the typed day is judged by the control alone and
    // OnSaveData's checks stay out of it.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
}

}  // namespace
}  // namespace vedor::payroll
