/*
 * Checks the bills filter panel and title window from the outside, without a database. The
 * condition tests put choices into State() and Flag() and compare the text of BuildCondition for a
 * fixed day, so the expected dates do not move with the clock. The stream test writes states with
 * SaveFilterState and by hand, then loads them into new panels. The last two tests create the
 * windows, queue the user's answers first and then trigger the action that asks for them.
 */
#include "payroll/bills/billfilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/service/statedate.h"
#include "platform/com/datetime.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_period.h"

namespace payroll::bills {
namespace {

using namespace filter_ids;

// Midnight of the given day, the time parts being passed as zero.
DATE Day(int y, int m, int d) {
  DATE r = 0;
  com::date_from_parts(y, m, d, 0, 0, 0, &r);
  return r;
}

// TRUE ties the memory block to the stream: the last release frees it, so no test has to.
com::ComPtr<IStream> Stream() {
  com::ComPtr<IStream> s;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  return s;
}

// Writing and Size both leave the position at the end, so this goes before every read. A failed
// ASSERT here leaves only this helper, and the test goes on.
void Rewind(IStream* s) { ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK); }

// Finds the length by moving to the end. The position stays there, so Rewind has to follow before
// the stream is read.
ULONGLONG Size(IStream* s) {
  ULONGLONG end = 0;
  EXPECT_EQ(s->Seek(0, STREAM_SEEK_END, &end), S_OK);
  return end;
}

// The condition of each choice, as of 15 March 2025.
TEST(BillsFilter, ConditionTexts) {
  // Both bounds are midnights, the upper one that of the month's last day. The blank and the
  // parentheses are left out because they depend on what stands before the restriction.
  const std::wstring march = L"DATA>='2025-03-01 00:00:00' AND DATA<='2025-03-31 00:00:00'";
  const struct {
    const char* what;
    LONG period, kind, category, flag;
    std::wstring text;
  } cases[] = {
      {"all defaults", kPeriodNone, kChoiceAll, kChoiceAll, PTX_FLAG_ALL, L""},
      {"March, specific work, no category", kPeriodMonth, kKindWork, kChoiceNone, PTX_FLAG_ALL,
       L" (" + march + L") AND (RODZAJ_UMOWY_ID = 1) AND (ID_KATEGORIA IS NULL)"},
      {"quarter", kPeriodQuarter, kChoiceAll, kChoiceAll, PTX_FLAG_ALL,
       L" (DATA>='2025-01-01 00:00:00' AND DATA<='2025-03-31 00:00:00')"},
      {"year", kPeriodYear, kChoiceAll, kChoiceAll, PTX_FLAG_ALL,
       L" (DATA>='2025-01-01 00:00:00' AND DATA<='2025-12-31 00:00:00')"},
      {"mandates", kPeriodNone, kKindMandate, kChoiceAll, PTX_FLAG_ALL, L" (RODZAJ_UMOWY_ID = 2)"},
      {"management contracts", kPeriodNone, kKindManagement, kChoiceAll, PTX_FLAG_ALL, L" (RODZAJ_UMOWY_ID = 3)"},
      {"a kind that is no choice", kPeriodNone, 7, kChoiceAll, PTX_FLAG_ALL, L""},
      {"one category", kPeriodNone, kChoiceAll, 5, PTX_FLAG_ALL, L" (ID_KATEGORIA = 5)"},
      {"a category that is no choice", kPeriodNone, kChoiceAll, 0, PTX_FLAG_ALL, L""},
      {"a flag", kPeriodMonth, kChoiceAll, kChoiceAll, 8, L"flw_IdFlagi = 8 AND (" + march + L")"},
      {"without a flag", kPeriodNone, kKindWork, kChoiceAll, PTX_FLAG_NONE,
       L"flw_IdFlagi IS NULL AND (RODZAJ_UMOWY_ID = 1)"},
      {"a flag alone", kPeriodNone, kChoiceAll, kChoiceAll, 3, L"flw_IdFlagi = 3"},
      {"an unknown period code", 16, kChoiceAll, kChoiceAll, PTX_FLAG_ALL, L""},
  };
  // Each case gets its own panel, so no choice is carried over from the case before.
  for (const auto& c : cases) {
    // SetColumns is not called, so the expected texts hold the panel's own column names: DATA,
    // RODZAJ_UMOWY_ID and ID_KATEGORIA.
    CRachDoUCPFiltrWnd f(nullptr);
    f.State().period = c.period;
    f.State().kind = c.kind;
    f.State().category = c.category;
    f.Flag().SetValue(c.flag);
    // The day matters only to the current periods: 15 March 2025 lies in the quarter from 1
    // January to 31 March. The kind goes through a code change on its way, so kKindWork, which is
    // 2, must come out as column value 1.
    EXPECT_EQ(f.BuildCondition(Day(2025, 3, 15)), c.text) << c.what;
  }
}

TEST(BillsFilter, ChosenPeriodsAndTheirTexts) {
  CRachDoUCPFiltrWnd f(nullptr);
  // The month and year come from the state and not from the day passed in. February 2024 is in a
  // leap year, so the last day must be worked out as the 29th.
  f.State().period = kPeriodAnyMonth;
  f.State().year = 2024;
  f.State().month = 2;
  EXPECT_EQ(f.BuildCondition(Day(2025, 3, 15)), L" (DATA>='2024-02-01 00:00:00' AND DATA<='2024-02-29 00:00:00')");
  EXPECT_EQ(f.PeriodText(), L"Luty 2024");
  f.State().period = kPeriodAnyPeriod;
  // The time of 14:30 must be dropped: the condition starts at 00:00:00, or bills dated 3 November
  // would fall outside the chosen period.
  f.State().from = CBroOleDateTime(2023, 11, 3, 14, 30);
  f.State().to = CBroOleDateTime(2024, 2, 10);
  EXPECT_EQ(f.BuildCondition(Day(2025, 3, 15)), L" (DATA>='2023-11-03 00:00:00' AND DATA<='2024-02-10 00:00:00')");
  EXPECT_EQ(f.PeriodText(), L"od 2023-11-03 do 2024-02-10");
  // Only the code changes here while the dates, year and month chosen above stay in the state, so
  // these four texts must depend on the code alone.
  for (auto [code, text] : std::vector<std::pair<LONG, std::wstring>>{{kPeriodNone, L"(nieokreślony)"},
                                                                      {kPeriodMonth, L"bieżący miesiąc"},
                                                                      {kPeriodQuarter, L"bieżący kwartał"},
                                                                      {kPeriodYear, L"bieżący rok"}}) {
    f.State().period = code;
    EXPECT_EQ(f.PeriodText(), text);
  }
  // Reset: the defaults, the chosen dates back to the current month.
  f.Flag().SetValue(4);
  f.State().kind = kKindWork;
  // At this point the period is still kPeriodYear from the loop's last turn, the kind is specific
  // work and the flag is 4. The empty condition below therefore shows that all three were reset.
  f.ResetFilter();
  EXPECT_EQ(f.BuildCondition(Day(2025, 3, 15)), L"");
  const CBroOleDateTime today = CBroOleDateTime::GetCurrentDate();
  // With no period in force the condition cannot show the stored dates, so they are read from the
  // state itself.
  EXPECT_EQ(f.State().from.GetDay(), 1);
  EXPECT_EQ(f.State().from.GetMonth(), today.GetMonth());
  EXPECT_EQ(f.State().to.GetDay(), today.GetLastDayOfMonth());
  EXPECT_EQ(f.State().month, today.GetMonth());
}

// Version 2 holds 4 + 12 + 12 + 4 + 4 + 4 bytes; version 1 has no flag.
TEST(BillsFilter, StateStreamsOfBothVersions) {
  // Every value set here differs from its default, so one that is not saved or not loaded shows up
  // in the comparisons.
  CRachDoUCPFiltrWnd f(nullptr);
  f.State().period = kPeriodAnyPeriod;
  f.State().from = CBroOleDateTime(2024, 1, 5);
  f.State().to = CBroOleDateTime(2024, 3, 7);
  f.State().kind = kKindMandate;
  f.State().category = kChoiceNone;
  f.Flag().SetValue(9);
  auto s = Stream();
  f.SaveFilterState(s.get());
  EXPECT_EQ(Size(s.get()), 40u);
  Rewind(s.get());
  // Reading the raw values pins their order in the stream. A load and save changed together would
  // still agree with each other but could no longer read states stored before.
  EXPECT_EQ(ReadStateLong(s.get()), kPeriodAnyPeriod);
  EXPECT_EQ(ReadStateDate(s.get()), CBroOleDateTime(2024, 1, 5));
  EXPECT_EQ(ReadStateDate(s.get()), CBroOleDateTime(2024, 3, 7));
  EXPECT_EQ(ReadStateLong(s.get()), kKindMandate);
  EXPECT_EQ(ReadStateLong(s.get()), kChoiceNone);
  EXPECT_EQ(ReadStateLong(s.get()), 9);

  Rewind(s.get());
  CRachDoUCPFiltrWnd back(nullptr);
  // The panel is new, so the condition can come only from the stream.
  back.LoadFilterState(s.get(), 2);
  EXPECT_EQ(back.BuildCondition(Day(2025, 3, 15)),
            L"flw_IdFlagi = 9 AND (DATA>='2024-01-05 00:00:00' AND DATA<='2024-03-07 00:00:00') AND "
            L"(RODZAJ_UMOWY_ID = 2) AND (ID_KATEGORIA IS NULL)");

  // A version 1 state: the first five values; the flag stays as it was.
  auto v1 = Stream();
  // The dates play no part in a year period, yet they are written because the layout is fixed: 4 +
  // 12 + 12 + 4 + 4 = 36 bytes.
  WriteStateLong(v1.get(), kPeriodYear);
  WriteStateDate(v1.get(), CBroOleDateTime(2024, 1, 1));
  WriteStateDate(v1.get(), CBroOleDateTime(2024, 1, 31));
  WriteStateLong(v1.get(), kKindWork);
  WriteStateLong(v1.get(), 6);
  Rewind(v1.get());
  CRachDoUCPFiltrWnd old(nullptr);
  // PTX_FLAG_NONE differs from a new panel's PTX_FLAG_ALL, so a load that reset the flag would be
  // noticed.
  old.Flag().SetValue(PTX_FLAG_NONE);
  old.LoadFilterState(v1.get(), 1);
  EXPECT_EQ(old.State().period, kPeriodYear);
  EXPECT_EQ(old.State().to, CBroOleDateTime(2024, 1, 31));
  EXPECT_EQ(old.State().category, 6);
  EXPECT_EQ(old.Flag().GetValue(), PTX_FLAG_NONE);

  // The same stream read as version 2 ends early: nothing changes.
  Rewind(v1.get());
  // Only the last four bytes are lacking, so the period and the kind have been read by the time
  // the end is met. They may reach the state only after the whole stream has proved good.
  CRachDoUCPFiltrWnd early(nullptr);
  early.LoadFilterState(v1.get(), 2);
  EXPECT_EQ(early.State().period, kPeriodNone);
  EXPECT_EQ(early.State().kind, kChoiceAll);
  // An unknown period code changes nothing either.
  auto bad = Stream();
  WriteStateLong(bad.get(), 77);
  WriteStateDate(bad.get(), CBroOleDateTime(2024, 1, 1));
  WriteStateDate(bad.get(), CBroOleDateTime(2024, 1, 31));
  // LONG{6} and LONG{3} give the list a single element type; a plain 6 is an int, and the loop's
  // type could not be deduced.
  for (LONG v : {kKindWork, LONG{6}, LONG{3}}) WriteStateLong(bad.get(), v);
  Rewind(bad.get());
  early.LoadFilterState(bad.get(), 2);
  EXPECT_EQ(early.State().period, kPeriodNone);
  EXPECT_EQ(early.Flag().GetValue(), PTX_FLAG_ALL);
}

// The panel as the user works it: the lists, a cancelled period dialog that
// leaves the period in force (result -1), an accepted month.
TEST(BillsFilter, ThePanelsChoicesAndACancelledPeriodDialog) {
  // Answers are queued: each Cancel or Choose must come before the call that opens its dialog.
  ui::testing::ScriptedUser user;
  CRachDoUCPFiltrWnd f(nullptr);
  int changes = 0;
  f.SetOnChanged([&] { ++changes; });
  ASSERT_TRUE(f.Create(nullptr));
  EXPECT_EQ(f.GetTemplateId(), kFilterTemplate);
  EXPECT_EQ(f.GetDlgItemText(2029), L"Dokumenty z okresu:");
  auto* period = f.GetDlgItemAs<ui::CItemListWnd>(kPeriod);
  auto* kind = f.GetDlgItemAs<ui::CItemListWnd>(kKind);
  auto* category = f.GetDlgItemAs<ui::CItemListWnd>(kCategory);
  ASSERT_TRUE(period && kind && category);
  EXPECT_EQ(period->GetCount(), 8);
  EXPECT_EQ(kind->GetCount(), 4);
  // Without a connection only "(wszystkie)" and "(bez kategorii)".
  EXPECT_EQ(category->GetCount(), 2);
  EXPECT_EQ(f.GetDlgItemText(kPeriod), L"(nieokreślony)");

  f.State().period = kPeriodQuarter;
  // Writing to State() does not touch the links, so LoadData brings the panel up to date before
  // the cancelled dialog is tried.
  f.LoadData();
  user.Cancel();
  EXPECT_EQ(f.OnPeriodChosen(kPeriodAnyPeriod), -1);
  EXPECT_EQ(f.State().period, kPeriodQuarter);
  EXPECT_EQ(f.GetDlgItemText(kPeriod), L"bieżący kwartał");
  user.Cancel();
  EXPECT_EQ(f.OnPeriodChosen(kPeriodAnyMonth), -1);
  EXPECT_EQ(f.State().period, kPeriodQuarter);
  // No answer is queued for this call, since an unknown code must be refused before a dialog is
  // opened.
  EXPECT_EQ(f.OnPeriodChosen(55), -1);

  user.Choose(CDowolnyMiesiacDlg::IDC_MIESIAC, L"Luty").Type(CDowolnyMiesiacDlg::IDC_ROK, L"2024").Press(IDOK);
  EXPECT_EQ(f.OnPeriodChosen(kPeriodAnyMonth), 0);
  EXPECT_EQ(f.GetDlgItemText(kPeriod), L"Luty 2024");
  // BuildFilterSql works as of today, but a chosen month does not depend on the day, so the text
  // can be fixed.
  EXPECT_EQ(f.BuildFilterSql(), L" (DATA>='2024-02-01 00:00:00' AND DATA<='2024-02-29 00:00:00')");

  // The user picks the kind on the panel: the list is told, the condition follows.
  EXPECT_EQ(kind->UserChoose(L"o dzieło"), L"");
  // A lower bound is enough: the choices made earlier in the test may have been reported too.
  EXPECT_GE(changes, 1);
  EXPECT_EQ(f.BuildFilterSql(),
            L" (DATA>='2024-02-01 00:00:00' AND DATA<='2024-02-29 00:00:00') AND (RODZAJ_UMOWY_ID = 1)");
  // Picking "dowolny okres" and cancelling its dialog keeps the month.
  const int before = changes;
  user.Cancel();
  period->UserChoose(L"dowolny okres");
  // A refused choice must not be reported, or the list would be told of a change that did not
  // happen.
  EXPECT_EQ(changes, before);
  EXPECT_EQ(f.State().period, kPeriodAnyMonth);
  EXPECT_EQ(f.GetDlgItemText(kPeriod), L"Luty 2024");

  f.Clear();
  EXPECT_EQ(f.BuildFilterSql(), L"");
}

TEST(BillsTitle, LinksAndThePrintMenu) {
  ui::testing::ScriptedUser user;
  ui::CDialog list(ui::testing::OkCancelTemplate(L"Rachunki"));
  ASSERT_TRUE(list.Create(nullptr));
  std::vector<UINT> sent;
  // Commands that are not clicked are mapped as well, so a wrong one would show in the record.
  // Mapping kPrint matters most: its link must send the menu's choice and not its own command. The
  // id is captured by value because the handlers run after the loop.
  for (UINT id : {kNew, kEdit, kShow, kPrint, kPrintList, kPrintTransfer, kPrintLabels})
    list.MapCommand(id, [&sent, id] { sent.push_back(id); });
  CRachDoUCPTitleWnd title(&list);
  ASSERT_TRUE(title.CreatePane(&list, 2011));
  EXPECT_EQ(title.GetTitle(), L"Rachunki");
  EXPECT_EQ(title.GetTemplateId(), kTitleTemplate);
  // The click helper below uses its cast without a test, so a lacking link has to end the test
  // here.
  for (UINT id : {kNew, kEdit, kShow, kPrint}) ASSERT_NE(title.GetDlgItem(id), nullptr) << id;
  // The links send their commands to the list window; print asks its menu first.
  auto click = [&](UINT id) { return dynamic_cast<ui::CHyperlink*>(title.GetDlgItem(id))->UserClick(); };
  click(kNew);
  click(kShow);
  // The answer to the menu has to wait before the print link opens it.
  user.ChooseMenuItem(kPrintTransfer);
  click(kPrint);
  EXPECT_EQ(sent, (std::vector<UINT>{kNew, kShow, kPrintTransfer}));
  ui::CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(kPrintMenu));
  // The entries sit one level down, in the template's first popup.
  ui::CMenu* print = menu.GetSubMenu(0);
  ASSERT_NE(print, nullptr);
  ASSERT_EQ(print->GetMenuItemCount(), 4);
  EXPECT_EQ(print->GetMenuItemID(0), kPrint);
  EXPECT_EQ(print->GetMenuItemID(1), kPrintList);
  EXPECT_EQ(print->GetMenuItemID(2), kPrintTransfer);
  EXPECT_EQ(print->GetMenuItemID(3), kPrintLabels);
}

}  // namespace
}  // namespace payroll::bills
