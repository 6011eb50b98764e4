#include "nimbex/sms/ui/period.h"

#include <gtest/gtest.h>

#include "base/service/filterpanel.h"
#include "host/instance.h"
#include "host/instance_testdb.h"
#include "platform/com/api.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_period.h"
#include "varimo/rtinstance.h"

namespace nimbex {
namespace {

using ui::testing::ScriptedUser;

DATE ymd(int y, int m, int d) { return CBroOleDateTime(y, m, d); }
std::wstring iso(DATE d) { return CBroOleDateTime(d).Format(L"%Y-%m-%d"); }

class PeriodTest : public ::testing::Test {
 protected:
  void TearDown() override { SetPeriodToday({}); }
  void today(int y, int m, int d) {
    const DATE t = ymd(y, m, d);
    SetPeriodToday([t] { return t + 0.75; });  // the time of day does not count
  }
  std::wstring bounds(LONG kind) {
    CFilterOkresImpl f(1, ~0);
    f.SetKind(kind);
    DATE a = 0, b = 0;
    f.GetPeriodBounds(&a, &b);
    return iso(a) + L".." + iso(b);
  }
};

TEST_F(PeriodTest, BoundsOfEachKindFromToday) {
  struct Case {
    int y, m, d;
    LONG kind;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {2026, 12, 13, period::kWeek, L"2026-12-07..2026-12-13"},  // a Sunday
      {2026, 12, 14, period::kWeek, L"2026-12-14..2026-12-20"},  // a Monday
      {2026, 12, 19, period::kWeek, L"2026-12-14..2026-12-20"},  // a Saturday
      {2026, 3, 31, period::kLast30Days, L"2026-02-28..2026-03-31"},
      {2026, 3, 15, period::kLast30Days, L"2026-02-15..2026-03-15"},
      {2024, 3, 30, period::kLast30Days, L"2024-02-29..2024-03-30"},
      {2026, 11, 5, period::kQuarter, L"2026-10-01..2026-12-31"},
      {2026, 2, 5, period::kQuarter, L"2026-01-01..2026-03-31"},
      {2026, 1, 10, period::kPreviousMonth, L"2025-12-01..2025-12-31"},
      {2024, 3, 10, period::kPreviousMonth, L"2024-02-01..2024-02-29"},
      {2026, 2, 10, period::kMonth, L"2026-02-01..2026-02-28"},
      {2026, 12, 31, period::kMonth, L"2026-12-01..2026-12-31"},
      {2026, 6, 15, period::kYear, L"2026-01-01..2026-12-31"},
      {2026, 6, 15, period::kLast7Days, L"2026-06-08..2026-06-15"},
      {2026, 6, 15, period::kDay, L"2026-06-15..2026-06-15"},
      {2026, 6, 15, period::kNone, L"2026-06-15..2026-06-15"},
      // No host financial year: today to today.
      {2026, 6, 15, period::kFinancialYear, L"2026-06-15..2026-06-15"},
  };
  for (const Case& c : cases) {
    today(c.y, c.m, c.d);
    EXPECT_EQ(bounds(c.kind), c.expected) << c.kind << " on " << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST_F(PeriodTest, ConditionsOnAColumn) {
  today(2026, 12, 14);
  const std::wstring col = L"DATEADD(dd, DATEDIFF(dd, 0, d), 0)";
  struct Case {
    LONG kind;
    std::wstring expected;
  };
  const Case cases[] = {
      {period::kNone, L""},
      {period::kDay, col + L"= '2026-12-14 00:00:00'"},
      {period::kMonth, col + L">='2026-12-01 00:00:00' AND " + col + L"<='2026-12-31 00:00:00'"},
      {period::kWeek, col + L">='2026-12-14 00:00:00' AND " + col + L"<='2026-12-20 00:00:00'"},
      // Without the host's lock date kind 2 gives no condition.
      {period::kUnlocked, L""},
      {12345, L""},
  };
  for (const Case& c : cases) {
    CFilterOkresImpl f(1, ~0);
    f.SetKind(c.kind);
    EXPECT_EQ(f.Apply(col), c.expected) << c.kind;
  }
  CFilterOkresImpl f(1, ~0);
  f.SetKind(period::kUnlocked);
  EXPECT_EQ(f.GetCondition(L"x", L"'2026-01-01'"), L"x>'2026-01-01'");
  f.SetKind(period::kDay);
  EXPECT_EQ(f.GetCondition(L"x", L"ignored"), L"x= '2026-12-14 00:00:00'");
}

// The host's financial year and lock date, through the running instance.
class PeriodHostTest : public PeriodTest {
 protected:
  void SetUp() override {
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')");
    instance = host::HostInstance::Open(db.path(), 1);
    ASSERT_TRUE(instance);
    CRtInstance::SetInstance(instance.get());
  }
  void TearDown() override {
    CRtInstance::SetInstance(nullptr);
    instance.reset();
    PeriodTest::TearDown();
  }
  void exec(const std::wstring& sql) { db.connect()->Execute(sql); }
  std::wstring condition(LONG kind) {
    CFilterOkresImpl f(1, ~0);
    f.SetKind(kind);
    return f.Apply(L"d");
  }

  host::testing::TestDatabase db;
  com::ComPtr<host::HostInstance> instance;
};

TEST_F(PeriodHostTest, TheFinancialYearAndTheUnlockedPeriodComeFromTheHost) {
  today(2026, 12, 14);
  // None kept: the year is today, nothing is unlocked.
  EXPECT_EQ(bounds(period::kFinancialYear), L"2026-12-14..2026-12-14");
  EXPECT_EQ(condition(period::kUnlocked), L"");
  // A provider that keeps financial years: the latest year begun, its locked
  // part left out of the unlocked period.
  exec(L"INSERT INTO pd_ProduktProfil VALUES (N'{D92C144A-CCFC-44F6-84ED-A6705DDAAF88}')");
  EXPECT_EQ(condition(period::kUnlocked), L"") << "no year kept";
  exec(L"INSERT INTO host_RokObrotowy VALUES (1, '2020-04-01', '2021-03-31', NULL)");
  exec(L"INSERT INTO host_RokObrotowy VALUES (2, '2021-04-01', '2022-03-31', '2021-06-30')");
  exec(L"INSERT INTO host_RokObrotowy VALUES (3, '2099-04-01', '2100-03-31', NULL)");
  EXPECT_EQ(bounds(period::kFinancialYear), L"2021-04-01..2022-03-31");
  EXPECT_EQ(condition(period::kFinancialYear), L"d>='2021-04-01 00:00:00' AND d<='2022-03-31 00:00:00'");
  EXPECT_EQ(condition(period::kUnlocked), L"d>'2021-06-30 00:00:00' AND d<='2022-03-31 00:00:00'");
  exec(L"UPDATE host_RokObrotowy SET hro_ZablokowanyDo = NULL WHERE hro_Id = 2");
  EXPECT_EQ(condition(period::kUnlocked), L"d>'2021-04-01 00:00:00' AND d<='2022-03-31 00:00:00'");
  // A host that keeps module windows goes by its lock date: none, nothing.
  instance->offer_rights_bypass(true);
  EXPECT_EQ(condition(period::kUnlocked), L"");
  exec(L"UPDATE host_DataBlokady SET hdb_Data = '2026-11-30 13:00:00'");
  EXPECT_EQ(condition(period::kUnlocked), L"d>'2026-11-30 00:00:00'");
  EXPECT_EQ(bounds(period::kUnlocked), L"2026-11-30..2026-12-14");
}

TEST_F(PeriodTest, StateKeepsTheChosenDaysOnlyForTheKindsWithDays) {
  struct Case {
    LONG kind;
    ULONGLONG size;
  };
  const Case cases[] = {{period::kYear, 4}, {period::kAnyPeriod, 28}, {period::kAnyMonth, 28}, {period::kNone, 4}};
  for (const Case& c : cases) {
    CFilterOkresImpl f(1, period::kSyncKinds);
    f.SetKind(c.kind);
    f.SetChosenDays(CBroOleDateTime(2025, 3, 4), CBroOleDateTime(2025, 5, 6));
    com::ComPtr<IStream> s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
    ASSERT_TRUE(f.SaveState(s.get()));
    ULONGLONG end = 0;
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_CUR, &end), S_OK);
    EXPECT_EQ(end, c.size) << c.kind;
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    CFilterOkresImpl back(1, period::kSyncKinds);
    ASSERT_TRUE(back.LoadState(s.get()));
    EXPECT_EQ(back.GetKind(), c.kind);
    if (c.size == 28) {
      EXPECT_EQ(iso(back.GetChosenFirst()), L"2025-03-04");
      EXPECT_EQ(iso(back.GetChosenLast()), L"2025-05-06");
    }
  }
  // A stream cut short: false.
  com::ComPtr<IStream> s;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  WriteStateLong(s.get(), period::kAnyPeriod);
  ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  CFilterOkresImpl cut(1, period::kSyncKinds);
  EXPECT_FALSE(cut.LoadState(s.get()));
  EXPECT_FALSE(cut.LoadState(nullptr));
}

// The period list of a dialog: its texts, separators as empty texts.
std::vector<std::wstring> filled(LONG offered, LONG current) {
  ui::CDialog dlg(ui::testing::OkCancelTemplate(L"t", {{ui::Kind::ComboHyperlink, 50, L""}}));
  dlg.Create(nullptr);
  CFilterOkresImpl f(50, offered);
  f.SetKind(current);
  f.FillPeriodCombo(dlg);
  auto* list = dlg.GetDlgItemAs<ui::CItemListWnd>(50);
  std::vector<std::wstring> out;
  for (int i = 0; i < list->GetCount(); ++i)
    out.push_back((i == list->GetCurSel() ? L"*" : L"") + list->GetLBText(i));
  dlg.DestroyWindow();
  return out;
}

TEST_F(PeriodTest, TheListOffersItsKindsInTheirOrder) {
  using V = std::vector<std::wstring>;
  EXPECT_EQ(filled(period::kWeek | period::kMonth, period::kMonth), (V{L"bieżący tydzień", L"*bieżący miesiąc"}));
  EXPECT_EQ(filled(period::kLast7Days, 0), (V{L"", L"ostatnie 7 dni"}));
  EXPECT_EQ(filled(period::kSyncKinds, period::kMonth),
            (V{L"(nieokreślony)", L"", L"bieżący dzień", L"", L"bieżący tydzień", L"*bieżący miesiąc",
               L"bieżący kwartał", L"bieżący rok", L"", L"ostatnie 7 dni", L"ostatnie 30 dni", L"poprzedni miesiąc",
               L"dowolny miesiąc", L"", L"dowolny okres"}));
}

TEST_F(PeriodTest, ChoosingAnyPeriodAsksForTheDaysAndCancelKeepsTheKind) {
  today(2026, 12, 14);
  ui::CDialog dlg(ui::testing::OkCancelTemplate(L"t", {{ui::Kind::ComboHyperlink, 50, L""}}));
  dlg.Create(nullptr);
  CSyncPeriodFilter f(50);
  f.FillPeriodCombo(dlg);
  {
    ScriptedUser user;
    user.Cancel();
    EXPECT_FALSE(f.OnPeriodCommand(period::kAnyPeriod, dlg));
  }
  EXPECT_EQ(f.GetKind(), period::kMonth);
  {
    ScriptedUser user;
    user.Type(CDowolnyOkresDlg::IDC_OD, L"2026-11-02").Type(CDowolnyOkresDlg::IDC_DO, L"2026-11-20").Press(IDOK);
    EXPECT_TRUE(f.OnPeriodCommand(period::kAnyPeriod, dlg));
  }
  EXPECT_EQ(f.GetKind(), period::kAnyPeriod);
  EXPECT_EQ(f.GetPeriodText(), L"od 2026-11-02 do 2026-11-20");
  EXPECT_EQ(f.Apply(L"d"), L"d>='2026-11-02 00:00:00' AND d<='2026-11-20 00:00:00'");
  EXPECT_TRUE(f.OnPeriodCommand(period::kDay, dlg));
  EXPECT_EQ(f.GetPeriodText(), L"bieżący dzień");
  dlg.DestroyWindow();
}

}  // namespace
}  // namespace nimbex
