// The windows of the implementation data, driven by a scripted user.
#include <gtest/gtest.h>

#include "base/object/lock.h"
#include "place/payroll/balances.h"
#include "place/payroll/implementation.h"
#include "place/payroll/implementation_dlg.h"
#include "place/payroll/payroll_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"

namespace {

using namespace vedor::payroll;
using namespace vedor::payroll::testing;
using ui::testing::ScriptedUser;

// Gives each test an implementation-data object and one employee, number 1, whose opening balances
// hold a recognisable 7. The tests script a user, open a window, then check the month through
// dpw() and the amounts through column(), which queries the balance row itself.
class ImplementationWindows : public PayrollFixture {
 protected:
  void SetUp() override {
    PayrollFixture::SetUp();
    ASSERT_EQ(CreateDaneWdrozeniowe(nullptr, iid_of<IDaneWdrozeniowe>(), data.put_void()), S_OK);
    employee(1, L"Nowak", L"Jan");
    // The total and its W part both get 7 so that the row adds up: a reset shows as 0, and an R
    // part of 5 typed later shows as 12.
    exec(L"UPDATE pr_BO SET pbo_Przychod = 7, pbo_PrzychodW = 7");
  }
  com::Variant dpw() {
    com::Variant v;
    EXPECT_EQ(data->get_DPW(provider(), &v), S_OK);
    return v;
  }
  CY column(const wchar_t* name) {
    // The value arrives in whatever type the database gives, so it is converted to CY; comparisons
    // then use int64, where 7 reads as 7 * CY_SCALE.
    com::Variant v = scalar(std::wstring(L"SELECT ") + name + L" FROM pr_BO WHERE pbo_IdPracownika = 1"), c;
    VariantChangeType(&c, &v, 0, VT_CY);
    return c.cyVal;
  }
  static std::wstring text(ui::CDialog& dlg, UINT id) {
    ui::CWnd* w = dlg.GetDlgItem(id);
    // A missing control gives a text that no test expects, so the check fails readably instead of
    // using a null pointer.
    return w ? w->GetWindowText() : L"<none>";
  }
  com::ComPtr<IDaneWdrozeniowe> data;
};

// The chosen year is compared with the stored one, or with the Zul year when nothing is stored; a
// difference raises a question, and Yes clears the balances. With neither year to compare, 2020 is
// taken without asking. No stores nothing and keeps the balances.
TEST_F(ImplementationWindows, MonthWindowAsksBeforeAResetAsTheStoredYearsRequire) {
  struct Case {
    const char* name;
    std::optional<DATE> stored;
    std::optional<LONG> zul;
    const wchar_t* year;
    const wchar_t* question;  // null: none asked
    int answer;
    bool storedNew, reset;
  } cases[] = {
      {"nothing stored, Zul year chosen", {}, 2023, L"2023", nullptr, 0, true, false},
      {"nothing stored, another year than Zul's", {}, 2023, L"2024", L"programem Zul", IDYES, true, true},
      {"same year as stored", day(2024, 3, 1), {}, L"2024", nullptr, 0, true, false},
      {"another year than stored, Yes", day(2024, 3, 1), {}, L"2025", L"Zmiana roku", IDYES, true, true},
      {"another year than stored, No", day(2024, 3, 1), {}, L"2025", L"Zmiana roku", IDNO, false, false},
      {"nothing stored and no Zul year", {}, {}, L"2020", nullptr, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    first_payout_month(c.stored, c.zul);
    // Puts the 7 back after a case that cleared it: the second case leaves 0, and the third
    // expects to find 7.
    exec(L"UPDATE pr_BO SET pbo_Przychod = 7");
    HRESULT hr = S_OK;
    {
      ScriptedUser user;
      user.Choose(IDC_DPW_YEAR, c.year).Choose(IDC_DPW_MONTH, L"Czerwiec").Press(IDOK);
      if (c.question) user.Answer(c.answer, c.question);
      // Answering No leaves the month window open, so the script has to cancel it before UstawDPW
      // can return.
      if (c.answer == IDNO) user.Cancel();
      hr = data->UstawDPW(provider());
    }
    EXPECT_EQ(hr, c.storedNew ? S_OK : S_FALSE);
    const com::Variant now = dpw();
    if (c.storedNew) {
      ASSERT_EQ(now.vt, VT_DATE);
      // A month is stored as its first day: Czerwiec with 2025 gives 2025-06-01.
      EXPECT_EQ(CBroOleDateTime(static_cast<const VARIANT&>(now).date).Format(L"%Y-%m-%d"),
                std::wstring(c.year) + L"-06-01");
    } else {
      EXPECT_EQ(static_cast<const VARIANT&>(now).date, *c.stored);
    }
    EXPECT_EQ(column(L"pbo_Przychod").int64, c.reset ? 0 : 7 * CY_SCALE);
  }
}

// For a stored 2024 the years run from 2016 to 2027, eight back and three ahead. The item data
// hold the number itself, so the last month, at index 11, carries 12.
TEST_F(ImplementationWindows, MonthWindowListsTwelveYearsAroundTheStoredOne) {
  first_payout_month(day(2024, 3, 1));
  ScriptedUser user;
  user.Do(L"look", [](ui::CDialog& dlg) {
    auto* years = dlg.GetDlgItemAs<ui::CComboBox>(IDC_DPW_YEAR);
    auto* months = dlg.GetDlgItemAs<ui::CComboBox>(IDC_DPW_MONTH);
    ASSERT_TRUE(years && months);
    ASSERT_EQ(years->GetCount(), 12);
    EXPECT_EQ(years->GetLBText(0), L"2016");
    EXPECT_EQ(years->GetLBText(11), L"2027");
    EXPECT_EQ(years->GetItemData(11), 2027u);
    EXPECT_EQ(years->GetLBText(years->GetCurSel()), L"2024");
    ASSERT_EQ(months->GetCount(), 12);
    EXPECT_EQ(months->GetLBText(0), L"Styczeń");
    EXPECT_EQ(months->GetItemData(11), 12u);
    EXPECT_EQ(months->GetLBText(months->GetCurSel()), L"Marzec");
  });
  user.Cancel();
  EXPECT_EQ(data->UstawDPW(provider()), S_FALSE);
}

// Two things keep the window open after OK: no year selected, and a store refused because the data
// are locked by another holder. Both put the error mark on the year box.
TEST_F(ImplementationWindows, MonthWindowWithoutAChoiceOrWithAFailedStoreStaysOpen) {
  first_payout_month(day(2024, 3, 1));
  // Declared outside the block so that the lock outlives the scripted user and the window.
  CObjectLock elsewhere;
  {
    ScriptedUser user;
    user.Do(L"clear the year", [](ui::CDialog& dlg) { dlg.GetDlgItemAs<ui::CComboBox>(IDC_DPW_YEAR)->SetCurSel(-1); })
        .Press(IDOK)
        .Do(L"look",
            [](ui::CDialog& dlg) {
              auto& d = dynamic_cast<CDaneWdrozenioweDPWDlg&>(dlg);
              EXPECT_TRUE(d.HasErrorMark(IDC_DPW_YEAR));
              EXPECT_FALSE(d.HasErrorMark(IDC_DPW_MONTH));
              ASSERT_FALSE(d.GetErrors().empty());
              EXPECT_EQ(d.GetErrors().front().strMessage, kChooseYear);
            })
        .Choose(IDC_DPW_YEAR, L"2024")
        .Do(L"lock the implementation data elsewhere",
            [&](ui::CDialog&) { ASSERT_EQ(elsewhere.Lock(connection.get(), kImplementationDataLockType, 1), S_OK); })
        .Press(IDOK)
        .Do(L"look", [](ui::CDialog& dlg) {
          auto& d = dynamic_cast<CDaneWdrozenioweDPWDlg&>(dlg);
          EXPECT_TRUE(d.HasErrorMark(IDC_DPW_YEAR));
        })
        .Cancel();
    EXPECT_EQ(data->UstawDPW(provider()), S_FALSE);
  }
  EXPECT_EQ(static_cast<const VARIANT&>(dpw()).date, day(2024, 3, 1));
}

// A total is W plus R: 100 and 50 give 150, while the exempt group gets R alone and gives 20.
// Typing replaces the 7 already in W, otherwise the total would be 157. The sums are checked in
// the open window first, then in the database after OK.
TEST_F(ImplementationWindows, EmployeeWindowShowsLiveTotalsAndSavesThem) {
  first_payout_month(day(2024, 3, 1));
  const BalanceGroup& income = kBalanceGroups[kPrzychod];
  const BalanceGroup& exempt = kBalanceGroups[kZwolZPIT];
  ScriptedUser user;
  user.Do(L"look",
          [&](ui::CDialog& dlg) {
            EXPECT_EQ(dlg.GetWindowText(), L"Dane wdrożeniowe pracownika - Nowak Jan");
            EXPECT_EQ(text(dlg, IDC_DWP_YEAR_LABEL), L"B O   z a    r o k    2024");
            for (const BalanceGroup& g : kBalanceGroups) {
              EXPECT_TRUE(dlg.GetDlgItem(g.idTotal)->IsReadOnly());
              EXPECT_FALSE(dlg.GetDlgItem(g.idW)->IsReadOnly());
            }
          })
      .Type(income.idW, L"100")
      .Type(income.idR, L"50")
      .Type(exempt.idR, L"20")
      .Do(L"totals",
          [&](ui::CDialog& dlg) {
            CY total{};
            ASSERT_TRUE(dlg.GetDlgItemAs<ui::CCurrencyEdit>(income.idTotal)->GetAmount(total));
            EXPECT_EQ(total.int64, 150 * CY_SCALE);
            ASSERT_TRUE(dlg.GetDlgItemAs<ui::CCurrencyEdit>(exempt.idTotal)->GetAmount(total));
            EXPECT_EQ(total.int64, 20 * CY_SCALE);
            EXPECT_TRUE(dynamic_cast<CPtxDialog&>(dlg).IsModified());
          })
      .Press(IDOK);
  ASSERT_EQ(EditEmployeeOpeningBalances(provider(), com::Variant(int32_t{1})), S_OK);
  EXPECT_EQ(column(L"pbo_PrzychodW").int64, 100 * CY_SCALE);
  EXPECT_EQ(column(L"pbo_PrzychodR").int64, 50 * CY_SCALE);
  EXPECT_EQ(column(L"pbo_Przychod").int64, 150 * CY_SCALE);
  EXPECT_EQ(column(L"pbo_ZwolZPIT").int64, 20 * CY_SCALE);
  // The edit is over: the employee's lock is free.
  CObjectLock after;
  EXPECT_EQ(after.Lock(connection.get(), kEmployeeLockType, 1), S_OK);
}

// One script crosses three windows: the steps after a button press act on the window it opened,
// and after OK on the list window again. The second half adds a list and removes the stored month
// before a new window opens, which must then disable the change button.
TEST_F(ImplementationWindows, ListWindowShowsTheMonthAndOffersChangeOnlyWithoutLists) {
  first_payout_month(day(2024, 3, 1));
  {
    ScriptedUser user;
    user.Do(L"look",
            [&](ui::CDialog& dlg) {
              EXPECT_EQ(dlg.GetWindowText(), L"Dane wdrożeniowe");
              EXPECT_EQ(text(dlg, IDC_DW_MONTH_TEXT), L"Marzec 2024");
              EXPECT_TRUE(dlg.GetDlgItem(IDC_DW_CHANGE)->IsWindowEnabled());
              auto& cnt = dynamic_cast<CDaneWdrozenioweDlg&>(dlg).Container();
              ASSERT_EQ(cnt.GetGrid()->GetDataRowCount(), 1);
              com::Variant name;
              ASSERT_TRUE(cnt.GetGrid()->GetValueFromRow(0, L"Pracownik", &name));
              EXPECT_EQ(name.to_wstring(), L"Nowak Jan");
            })
        .Press(IDC_DW_CHANGE)  // the month window
        .Choose(IDC_DPW_MONTH, L"Kwiecień")
        .Press(IDOK)
        .Do(L"month text", [&](ui::CDialog& dlg) { EXPECT_EQ(text(dlg, IDC_DW_MONTH_TEXT), L"Kwiecień 2024"); })
        .PickRow(IDC_DW_GRID, 0)
        .Press(IDC_DW_EDIT)  // the employee window
        .Type(kBalanceGroups[kPrzychod].idR, L"5")
        .Press(IDOK)
        .Do(L"grid refreshed",
            [&](ui::CDialog& dlg) {
              auto& cnt = dynamic_cast<CDaneWdrozenioweDlg&>(dlg).Container();
              com::Variant v;
              ASSERT_TRUE(cnt.GetGrid()->GetValueFromRow(0, L"pbo_Przychod", &v));
              // The 7 in W from SetUp plus the 5 typed into R. Going from Marzec to Kwiecień stays
              // within 2024, so nothing is asked or reset.
              EXPECT_EQ(v.cyVal.int64, 12 * CY_SCALE);
            })
        .Press(IDCANCEL);
    // Closing the list window gives S_FALSE even though a month and a balance were saved from it.
    EXPECT_EQ(data->Show(provider()), S_FALSE);
  }
  list(1, day(2024, 4, 1));
  first_payout_month({});
  ScriptedUser user;
  user.Do(L"look",
          [&](ui::CDialog& dlg) {
            EXPECT_EQ(text(dlg, IDC_DW_MONTH_TEXT), kNoMonthText);
            EXPECT_FALSE(dlg.GetDlgItem(IDC_DW_CHANGE)->IsWindowEnabled());
          })
      .Press(IDCANCEL);
  EXPECT_EQ(data->Show(provider()), S_FALSE);
}

}  // namespace
