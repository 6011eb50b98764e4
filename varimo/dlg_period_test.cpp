/*
 * Runs the month, period and day pickers with a scripted user and checks what their getters return
 * afterwards. Each script is queued before DoModal and played while the dialog is open, with Do
 * steps looking at the controls in between. Invalid input must keep the dialog open with a mark on
 * the control, OK must store the values, and Cancel must leave them alone. Defaults for invalid
 * starting values are read straight after construction.
 */
#include "varimo/dlg_period.h"

#include <gtest/gtest.h>

#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

using namespace ui;
using ui::testing::ScriptedUser;

TEST(DowolnyMiesiacDlg, ReturnsTheChosenMonthAndYear) {
  CDowolnyMiesiacDlg dlg(2024, 2);
  {
    ScriptedUser user;
    // The year 1800 is below the range, so the first OK is refused. Only the year is typed again:
    // the chosen month stays in its control through the refusal and is stored by the second OK.
    user.Do(L"shows the given month",
            [](CDialog& d) {
              EXPECT_EQ(d.GetDlgItemText(CDowolnyMiesiacDlg::IDC_MIESIAC), L"Luty");
              EXPECT_EQ(d.GetDlgItemText(CDowolnyMiesiacDlg::IDC_ROK), L"2024");
            })
        .Choose(CDowolnyMiesiacDlg::IDC_MIESIAC, L"Grudzień")
        .Type(CDowolnyMiesiacDlg::IDC_ROK, L"1800")
        .Press(IDOK)
        .Do(L"year out of range",
            [](CDialog& d) {
              EXPECT_FALSE(d.IsEnded());
              EXPECT_EQ(d.GetDlgItem(CDowolnyMiesiacDlg::IDC_ROK)->GetInfoIcon().text,
                        L"Wartość musi się mieścić w zakresie od 1900 do 2100.");
            })
        .Type(CDowolnyMiesiacDlg::IDC_ROK, L"2023")
        .Press(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  EXPECT_EQ(dlg.GetYear(), 2023);
  EXPECT_EQ(dlg.GetMonth(), 12);
}

TEST(DowolnyMiesiacDlg, CancelKeepsTheMonthAndAnInvalidOneStartsAtToday) {
  CDowolnyMiesiacDlg dlg(2020, 7);
  ScriptedUser user;
  user.Choose(CDowolnyMiesiacDlg::IDC_MIESIAC, L"Styczeń").Cancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The choice of Styczeń reached only the control, so the member still holds 7.
  EXPECT_EQ(dlg.GetYear(), 2020);
  EXPECT_EQ(dlg.GetMonth(), 7);

  CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
  // The defaults are set by the constructor, so no DoModal is needed to see them.
  CDowolnyMiesiacDlg fresh(-1, -1);
  EXPECT_EQ(fresh.GetYear(), today.GetYear());
  EXPECT_EQ(fresh.GetMonth(), today.GetMonth());
}

TEST(DowolnyOkresDlg, ReturnsTheChosenPeriodOnlyWhenItIsInOrder) {
  CDowolnyOkresDlg dlg(CBroOleDateTime(2024, 1, 1), CBroOleDateTime(2024, 1, 31));
  {
    ScriptedUser user;
    // OK is pressed three times. 2024-04-01 to 31.03.2024 is reversed and marks the first date,
    // then the empty end marks the second, and only the last try is stored. The end is typed once
    // with points to show that this form is read as well.
    user.Do(L"shows the given period",
            [](CDialog& d) {
              EXPECT_EQ(d.GetDlgItemText(CDowolnyOkresDlg::IDC_OD), L"2024-01-01");
              EXPECT_EQ(d.GetDlgItemText(CDowolnyOkresDlg::IDC_DO), L"2024-01-31");
            })
        .Type(CDowolnyOkresDlg::IDC_OD, L"2024-04-01")
        .Type(CDowolnyOkresDlg::IDC_DO, L"31.03.2024")
        .Press(IDOK)
        .Do(L"reversed", [](CDialog& d) {
          EXPECT_FALSE(d.IsEnded());
          EXPECT_TRUE(d.GetDlgItem(CDowolnyOkresDlg::IDC_OD)->GetInfoIcon().shown);
        })
        .Type(CDowolnyOkresDlg::IDC_OD, L"2024-01-01")
        .Type(CDowolnyOkresDlg::IDC_DO, L"")
        .Press(IDOK)
        .Do(L"missing end", [](CDialog& d) { EXPECT_TRUE(d.GetDlgItem(CDowolnyOkresDlg::IDC_DO)->GetInfoIcon().shown); })
        .Type(CDowolnyOkresDlg::IDC_DO, L"2024-03-31")
        .Press(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  EXPECT_EQ(dlg.GetFrom().Format(L"%Y-%m-%d"), L"2024-01-01");
  EXPECT_EQ(dlg.GetTo().Format(L"%Y-%m-%d"), L"2024-03-31");
}

TEST(DowolnyOkresDlg, CancelLeavesThePeriodAndInvalidDatesStartAtTheCurrentMonth) {
  // The status is set by hand, because the test needs dates that are surely invalid.
  CBroOleDateTime invalid;
  invalid.SetStatus(CBroOleDateTime::invalid);
  CDowolnyOkresDlg dlg(invalid, invalid);
  CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
  EXPECT_EQ(dlg.GetFrom().GetDay(), 1);
  EXPECT_EQ(dlg.GetFrom().GetMonth(), today.GetMonth());
  // The last day depends on the month, so it is taken from today and not written as a number.
  EXPECT_EQ(dlg.GetTo().GetDay(), today.GetLastDayOfMonth());
  // The getters return references into the dialog, so the values are copied here to have something
  // to compare with after Cancel.
  const DATE from = dlg.GetFrom(), to = dlg.GetTo();
  ScriptedUser user;
  user.Type(CDowolnyOkresDlg::IDC_OD, L"2000-01-01").Cancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(static_cast<DATE>(dlg.GetFrom()), from);
  EXPECT_EQ(static_cast<DATE>(dlg.GetTo()), to);
}

TEST(DowolnaDataDlg, TakesTheTitleAndADayWithoutItsTimeAndCancelKeepsTheDay) {
  // The starting day has a time, which must not appear in the control.
  CDowolnaDataDlg dlg(L"Aktualne na dzień", CBroOleDateTime(2024, 2, 29, 15, 30, 0));
  {
    ScriptedUser user;
    user.Do(L"title and start",
            [](CDialog& d) {
              EXPECT_EQ(d.GetWindowText(), L"Aktualne na dzień");
              EXPECT_EQ(d.GetDlgItemText(CDowolnaDataDlg::IDC_DATA), L"2024-02-29");
            })
        .Type(CDowolnaDataDlg::IDC_DATA, L"")
        .Press(IDOK)
        .Do(L"a day is needed", [](CDialog& d) {
          EXPECT_FALSE(d.IsEnded());
          EXPECT_TRUE(d.GetDlgItem(CDowolnaDataDlg::IDC_DATA)->GetInfoIcon().shown);
        })
        .Type(CDowolnaDataDlg::IDC_DATA, L"2024-03-01")
        .Press(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  // Comparing as DATE takes in the fraction of the day, so a leftover time would fail where
  // comparing formatted days would not.
  EXPECT_EQ(static_cast<DATE>(dlg.GetDate()), static_cast<DATE>(CBroOleDateTime(2024, 3, 1)));
  ScriptedUser user;
  // The same dialog object is run a second time. It starts from the day stored by the first run,
  // and Cancel must keep that day, not the original one.
  user.Type(CDowolnaDataDlg::IDC_DATA, L"2000-01-01").Cancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(static_cast<DATE>(dlg.GetDate()), static_cast<DATE>(CBroOleDateTime(2024, 3, 1)));
  CBroOleDateTime invalid;
  invalid.SetStatus(CBroOleDateTime::invalid);
  // The cast copies the value while the temporary dialog still exists. Equality with the current
  // date also shows that the default has no time.
  EXPECT_EQ(static_cast<DATE>(CDowolnaDataDlg(L"t", invalid).GetDate()),
            static_cast<DATE>(CBroOleDateTime::GetCurrentDate()));
}
