// The cost-card list: its filter panel without a window, then the service
// and its window over a company with cards of three employees, the copy
// commands through the host's employee selection list, and the module's
// registration and command names.
#include "payroll/costcards/listsvc.h"

#include <algorithm>

#include "base/service/cmdhash.h"
#include "base/service/service_testing.h"
#include "host/help_testing.h"
#include "host/itf/lookup.h"
#include "host/payroll/calls.h"
#include "host/itf/payroll.h"
#include "host/provider_faces.h"
#include "payroll/costcards/copydlg.h"
#include "payroll/costcards/costcards_testing.h"
#include "platform/ui/testing.h"
#include "varimo/sqltext.h"
#include "varimo/gridrows_testing.h"

namespace payroll::costcards::testing {
namespace {

using ::ui::testing::ScriptedUser;
namespace hp = host::payroll;

// Passing TRUE ties the memory to the stream, so releasing the returned pointer frees both and no
// caller has to clean up.
ComPtr<IStream> Stream() {
  ComPtr<IStream> s;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, s.put()), S_OK);
  return s;
}

// The bytes a stream holds.
std::vector<unsigned char> Bytes(IStream* s) {
  std::vector<unsigned char> out;
  // A writer leaves the position at the end of what it wrote, so the read has to start with a seek
  // to 0. Afterwards the stream stands at its end, and a caller who wants to load from it must
  // rewind it.
  EXPECT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  unsigned char b = 0;
  ULONG n = 0;
  while (s->Read(&b, 1, &n) == S_OK && n == 1) out.push_back(b);
  return out;
}

// The cards of three employees: March, April (stored on the 15th) and
// May 2024, and a card of the year before; addresses of type 3 for
// employees 1 and 2 only; a flag of group 49 on the first card and one of
// another group on the second.
class CardList : public CardFixture {
 protected:
  void SetUp() override {
    // The clock stands at 10 May 2024 for the whole test: the current month is May, the current
    // quarter April to June and the current year 2024. The expected conditions below are written
    // for that day, and TearDown gives the clock back.
    com::set_local_now(day(2024, 5, 10, 9));
    CardFixture::SetUp();
    exec(L"INSERT INTO ui_Modul (uim_Id, uim_IdWzorca, uim_Nazwa, uim_ProgId) VALUES (1, NULL, "
         L"N'Karty kosztów wynagrodzeń', N'Dazirizedaror.KartyKosztowWynagrodzen.1')");
    exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator) VALUES (1, N'ADM')");
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) "
         L"VALUES (1, 1, 1, 3, N'Kowalski Jan')");
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) "
         L"VALUES (2, 2, 1, 3, N'Nowak Anna')");
    // An address of another type is not the list's.
    exec(L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa) "
         L"VALUES (3, 3, 1, 1, N'Zieliński (zameldowanie)')");
    // The saved cards get their ids from the database, so the tests refer to them by variable.
    // Card 50 goes in by plain SQL with a fixed id, which lets its month be the 15th: a condition
    // on a range of days must find it, while a comparison with 1 April must not.
    march = saved(1, day(2024, 3));
    exec(L"INSERT INTO kw__Karta (kkw_Id, kkw_IdPracownika, kkw_Miesiac) VALUES (50, 2, '2024-04-15 00:00:00')");
    may = saved(3, day(2024, 5));
    old = saved(1, day(2023, 12));
    exec(L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (1, 49, 3, N'Pilne')");
    exec(L"INSERT INTO fl__Flagi (flg_Id, flg_IdGrupy, flg_Numer, flg_Text) VALUES (2, 12, 5, N'Inna')");
    // Both flag values carry object type 557 and differ in the group: 49 on the March card, 12 on
    // card 50. A join that left out the group would show a flag on card 50 too.
    exec(L"INSERT INTO fl_Wartosc (flw_Id, flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, "
         L"flw_IdUzytkownika, flw_CzasOstatniejZmiany) VALUES (1, 49, 557, " + std::to_wstring(march) +
         L", 1, 1, '2024-05-02 10:00:00')");
    exec(L"INSERT INTO fl_Wartosc (flw_Id, flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu, flw_IdFlagi, "
         L"flw_IdUzytkownika, flw_CzasOstatniejZmiany) VALUES (2, 12, 557, 50, 2, 1, '2024-05-02 10:00:00')");
    // The host doubles record calls and context switches outside the fixture, so what an earlier
    // test left there is dropped before this one counts its own.
    hp::clear_calls();
    host::clear_employee_context_switches();
  }
  void TearDown() override {
    // The view is closed first, then the view and the service are released, and the base fixture
    // goes down after them because both were opened over its provider. The scripted employee
    // choice and the clock are put back so that they do not reach the next test.
    if (view) view->CloseView();
    view.reset();
    erp.reset();
    hp::choose_employees(std::nullopt);
    CardFixture::TearDown();
    com::clear_local_now();
  }

  // The ids a condition lets through, in id order.
  std::vector<LONG> Matching(const std::wstring& condition) {
    // The condition is run against the real tables instead of only being compared as text. The
    // left join keeps a card without a flag of group 49 as a row with a NULL flw_IdFlagi, which
    // the "no flag" condition depends on; an empty condition leaves out the WHERE and gives all
    // cards.
    std::vector<LONG> out;
    auto rs = connection->Execute(
        L"SELECT kkw_Id FROM kw__Karta LEFT OUTER JOIN fl_Wartosc ON flw_IdObiektu = kkw_Id AND flw_IdGrupyFlag = 49" +
        (condition.empty() ? std::wstring() : L" WHERE " + condition) + L" ORDER BY kkw_Id");
    for (; !rs->EndOfFile(); rs->MoveNext()) out.push_back(rs->Fields()->Item(LONG{0})->Value().to_long());
    return out;
  }

  void Open() {
    // The window's host is the fixture's instance, so its messages and refresh switches can be
    // read back from there after a command.
    ASSERT_NO_FATAL_FAILURE(service_testing::OpenServiceView<KartyKosztowWynagrodzenSvcFactory>(
        provider(), static_cast<IPtxWnd*>(&instance->window()), erp, view));
    // The cast down from the interface holds because the factory named above makes exactly this
    // class.
    auto* service = static_cast<CCoKartyKosztowWynagrodzenSvc*>(erp.get());
    list = dynamic_cast<CKartyKosztowWynagrodzenSvcView*>(service->GetView());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->Filter(), nullptr);
  }
  std::vector<LONG> Shown() {
    std::vector<LONG> out = varimo::testing::RowIds(list->GetGrid());
    // Sorting takes the grid's own order out of the comparison. The lists the tests compare with
    // are written march, may, old, 50, so they count on the saved ids ascending in that order and
    // staying below 50.
    std::sort(out.begin(), out.end());
    return out;
  }
  Variant Cell(LONG id, const wchar_t* column) {
    CBaseGrid* grid = list->GetGrid();
    Variant v;
    // An id that is not listed fails the test here, but the variant is still returned, so the
    // caller's own check runs as well.
    EXPECT_TRUE(grid->GetValueFromRow(grid->FindRow(Variant(int32_t{id})), column, &v));
    return v;
  }
  void Pick(LONG id) {
    CBaseGrid* grid = list->GetGrid();
    const int row = grid->FindRow(Variant(int32_t{id}));
    // A negative index means the card is not in the grid, for example because the filter hides it.
    ASSERT_GE(row, 0);
    grid->SetCurrentRow(row);
  }
  std::optional<bool> Enabled(UINT command) {
    ::ui::CCmdUI state(command);
    list->UpdateCmdUI(state);
    return state.enabled();
  }
  // The texts the host instance showed (caption | text).
  std::vector<std::wstring> Told() {
    std::vector<std::wstring> out;
    // Reading takes the messages away, so each call gives what was shown since the one before. A
    // message without a caption comes back as " | text", with nothing before the bar.
    for (const auto& m : instance->sink().messages())
      if (m.source == host::HostMessage::Source::Message) out.push_back(m.title + L" | " + m.text);
    instance->sink().clear();
    return out;
  }
  LONG CardOf(LONG employee, DATE month) {
    // The month is compared for equality, so the argument must be the first day as cards are
    // stored by the copy. April's card 50, stored on the 15th, is not found this way; the tests
    // read 0 as no such card.
    return scalar(L"SELECT kkw_Id FROM kw__Karta WHERE kkw_IdPracownika = " + std::to_wstring(employee) +
                  L" AND kkw_Miesiac = " + SqlOkDateW(month));
  }

  LONG march = 0, may = 0, old = 0;
  ComPtr<IErpService> erp;
  ComPtr<IPtxServiceView> view;
  // A borrowed pointer that Open takes from the service; it must not be used once TearDown has
  // closed the view.
  CKartyKosztowWynagrodzenSvcView* list = nullptr;
};

// ---- the filter panel, without a window ----

TEST_F(CardList, EachPeriodKindGivesItsRangeOnTheTenthOfMay) {
  struct Case {
    LONG kind;
    std::wstring condition, text;
    std::vector<LONG> rows;
  };
  // Both bounds are inclusive. On 10 May the quarter runs from 1 April to 30 June, which lets
  // through card 50 of 15 April and the May card but not March; the year drops only the card of
  // December 2023.
  const std::vector<Case> cases = {
      {kPeriodNone, L"", L"(nieokreślony)", {march, 50, may, old}},
      {kPeriodMonth, L"(kkw_Miesiac>='2024-05-01 00:00:00' AND kkw_Miesiac<='2024-05-31 00:00:00')",
       L"bieżący miesiąc", {may}},
      {kPeriodQuarter, L"(kkw_Miesiac>='2024-04-01 00:00:00' AND kkw_Miesiac<='2024-06-30 00:00:00')",
       L"bieżący kwartał", {50, may}},
      {kPeriodYear, L"(kkw_Miesiac>='2024-01-01 00:00:00' AND kkw_Miesiac<='2024-12-31 00:00:00')", L"bieżący rok",
       {march, 50, may}},
      {kPeriodAnyPeriod, L"(kkw_Miesiac>='2024-01-01 00:00:00' AND kkw_Miesiac<='2024-03-31 00:00:00')",
       L"od 2024-01-01 do 2024-03-31", {march}},
      {kPeriodAnyMonth, L"(kkw_Miesiac>='2023-12-01 00:00:00' AND kkw_Miesiac<='2023-12-31 00:00:00')",
       L"Grudzień 2023", {old}},
  };
  for (const Case& c : cases) {
    CKartyKosztowWynagrodzenFilterDlg f(nullptr);
    // The free period and the free month are filled in for all kinds, not just for 18 and 20, so a
    // kind that read a field belonging to another would give the wrong range.
    f.kind = c.kind;
    f.from = CBroOleDateTime(day(2024, 1, 1));
    f.to = CBroOleDateTime(day(2024, 3, 31));
    f.year = 2023;
    f.month = 12;
    // The last argument differs from the one the clock was set with, 14 here and 9 in SetUp, and
    // the condition must still be the same text as the one BuildFilterSql makes below: only the
    // day counts.
    const std::wstring sql = f.Condition(day(2024, 5, 10, 14));
    EXPECT_EQ(sql, c.condition) << c.kind;
    EXPECT_EQ(f.PeriodText(), c.text) << c.kind;
    std::vector<LONG> rows = c.rows;
    // The rows in the table follow the periods, while Matching gives them by id.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(Matching(sql), rows) << c.kind;
    // Today comes from the one clock.
    EXPECT_EQ(f.BuildFilterSql(), sql) << c.kind;
  }
  // The flag's condition follows the period's; all flags add nothing.
  CKartyKosztowWynagrodzenFilterDlg f(nullptr);
  // The value is the flag's id, flg_Id 1, and not its number, which is 3. With no period chosen
  // the condition must begin with the flag itself, without a leading AND.
  f.Flag().SetValue(1);
  EXPECT_EQ(f.BuildFilterSql(), L"flw_IdFlagi = 1");
  EXPECT_EQ(Matching(f.BuildFilterSql()), std::vector<LONG>{march});
  f.kind = kPeriodYear;
  EXPECT_EQ(f.BuildFilterSql(),
            L"(kkw_Miesiac>='2024-01-01 00:00:00' AND kkw_Miesiac<='2024-12-31 00:00:00') AND flw_IdFlagi = 1");
  f.Flag().SetValue(PTX_FLAG_NONE);
  // Card 50 counts as having no flag, since its only one belongs to group 12. March is left out by
  // its flag and December 2023 by the year; without the period, in the next check, the old card
  // comes back.
  EXPECT_EQ(Matching(f.BuildFilterSql()), (std::vector<LONG>{may, 50}));
  f.kind = kPeriodNone;
  EXPECT_EQ(Matching(f.BuildFilterSql()), (std::vector<LONG>{may, old, 50}));
  f.ResetFilter();
  EXPECT_EQ(f.BuildFilterSql(), L"");
  // A reset does more than clear the kind: the year and month offered for a free month go from
  // 2023 and 12 to those of the clock.
  EXPECT_EQ(f.year, 2024);
  EXPECT_EQ(f.month, 5);
}

TEST_F(CardList, TheStateStreamHasItsLayoutByteForByteAndComesBack) {
  CKartyKosztowWynagrodzenFilterDlg f(nullptr);
  f.kind = kPeriodAnyPeriod;
  // The month fields are filled although the kind is a free period, because the stream holds all
  // of them whatever the kind is.
  f.from = CBroOleDateTime(day(2024, 1, 1));
  f.to = CBroOleDateTime(day(2024, 3, 31));
  f.year = 2023;
  f.month = 12;
  f.Flag().SetValue(7);
  ComPtr<IStream> s = Stream();
  f.SaveFilterState(s.get());
  std::vector<unsigned char> expected;
  auto put = [&](const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    expected.insert(expected.end(), b, b + n);
  };
  // The width is fixed by int32_t, so the expected bytes do not depend on how wide LONG is on the
  // platform.
  auto put_long = [&](int32_t v) { put(&v, 4); };
  put_long(18);
  // The offsets that follow: kind at 0, from at 4 with its status at 12, to at 16 with its status
  // at 24, year at 28, month at 32, and the flag part from 36 on.
  for (DATE d : {day(2024, 1, 1), day(2024, 3, 31)}) {
    put(&d, 8);
    put_long(0);  // valid
  }
  put_long(2023);
  put_long(12);
  // The flag object writes its own part into a separate stream, so the test fixes where that part
  // stands and leaves its inner layout to the flag.
  ComPtr<IStream> flag = Stream();
  f.Flag().WriteState(flag.get());
  for (unsigned char b : Bytes(flag.get())) expected.push_back(b);
  const std::vector<unsigned char> bytes = Bytes(s.get());
  EXPECT_EQ(bytes, expected);

  auto restore = [&](const std::vector<unsigned char>& b) {
    ComPtr<IStream> in = Stream();
    in->Write(b.data(), static_cast<ULONG>(b.size()), nullptr);
    // Write has moved the position to the end; without the seek the panel would find nothing to
    // read and keep its defaults. A new panel is used for each load so that no value can come from
    // an earlier one.
    in->Seek(0, STREAM_SEEK_SET, nullptr);
    CKartyKosztowWynagrodzenFilterDlg back(nullptr);
    back.LoadFilterState(in.get(), 1);
    return back.BuildFilterSql();
  };
  EXPECT_EQ(restore(bytes),
            L"(kkw_Miesiac>='2024-01-01 00:00:00' AND kkw_Miesiac<='2024-03-31 00:00:00') AND flw_IdFlagi = 7");
  // A stream that ends early or holds an unknown kind keeps the defaults.
  EXPECT_EQ(restore(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 20)), L"");
  std::vector<unsigned char> unknown = bytes;
  // The lowest byte of the kind comes first, so this turns 18 into 16, a number that is none of
  // the panel's kinds, and leaves the rest of the state intact.
  unknown[0] = 16;
  EXPECT_EQ(restore(unknown), L"");
}

TEST_F(CardList, CancellingAPeriodDialogKeepsTheKind) {
  ScriptedUser user;
  CKartyKosztowWynagrodzenFilterDlg f(nullptr);
  f.kind = kPeriodQuarter;
  // The answer is queued before the call because the dialog opens and closes inside
  // ChoosePeriodKind.
  user.Cancel();
  EXPECT_FALSE(f.ChoosePeriodKind(kPeriodAnyMonth));
  user.Cancel();
  EXPECT_FALSE(f.ChoosePeriodKind(kPeriodAnyPeriod));
  EXPECT_EQ(f.kind, kPeriodQuarter);
  EXPECT_EQ(f.PeriodText(), L"bieżący kwartał");
  // Neither an unknown kind nor "none" is given a scripted answer here: the first is refused and
  // the second taken over without a dialog.
  EXPECT_FALSE(f.ChoosePeriodKind(16));
  EXPECT_TRUE(f.ChoosePeriodKind(kPeriodNone));
  EXPECT_EQ(f.BuildFilterSql(), L"");
}

// ---- the window ----

// The cost-card list, a card's window, the choice of a new card's employee
// and month and the month copy, each opened as the module opens it, ask the
// help for their topics.
TEST_F(CardList, TheListAndItsWindowsAskHelpForTheirTopics) {
  Open();
  host::testing::ScratchHelp help;
  host::testing::ExpectHelpOfListWindow(help, "cost-card list", *list, L"Modul_Karty_kosztow");
  const host::testing::HelpCase cases[] = {
      {"card window",
       [this] {
         // The card is put into edit before its window is shown and the edit is dropped
         // afterwards, so this case leaves the saved card as it was.
         auto c = load(march);
         ASSERT_EQ(c->GetItem()->Edit(), S_OK);
         c->ShowDialog(nullptr);
         c->GetItem()->CancelEdit();
       },
       L"Okno_Karta_wynagrodzen"},
      {"new card's employee and month",
       [this] {
         ComPtr<CCoKartaKosztowWynagrodzen> c(new CPtxComObject<CCoKartaKosztowWynagrodzen>());
         // The null argument makes New ask for the employee and the month, which is the window
         // this case is after.
         c->GetItem()->New(provider(), Variant::null());
       },
       L"Okno_Karta_wybor"},
      {"month copy", [this] { list->OnCopyMonth(); }, L"Okno_Powiel_miesiac"},
  };
  for (const auto& c : cases) host::testing::ExpectHelpOfWindow(help, c);
}

TEST_F(CardList, TheWindowListsEveryCardWithItsNameAndItsOwnGroupsFlag) {
  Open();
  EXPECT_EQ(list->GetCaptionText(), L"Karty kosztów wynagrodzeń");
  EXPECT_EQ(Shown(), (std::vector<LONG>{march, may, old, 50}));
  EXPECT_EQ(Cell(march, L"adr_Nazwa").to_wstring(), L"Kowalski Jan");
  // Employee 3 has no address of type 3: listed with an empty name.
  EXPECT_TRUE(Cell(may, L"adr_Nazwa").is_empty_or_null());
  EXPECT_EQ(Cell(march, L"flg_Numer").to_long(), 3);
  // The flag of group 12 is not the list's.
  EXPECT_TRUE(Cell(50, L"flg_Numer").is_empty_or_null());

  CKartyKosztowWynagrodzenFilterDlg& f = *list->Filter();
  // Changing the panel's fields directly does not read the list again; the rows change with the
  // RefreshView that follows.
  f.kind = kPeriodQuarter;
  ASSERT_EQ(list->RefreshView(), S_OK);
  EXPECT_EQ(Shown(), (std::vector<LONG>{may, 50}));
  f.kind = kPeriodNone;
  f.Flag().SetValue(1);
  ASSERT_EQ(list->RefreshView(), S_OK);
  EXPECT_EQ(Shown(), std::vector<LONG>{march});
}

TEST_F(CardList, TheEmployeeCommandSwitchesTheHostsContext) {
  Open();
  Pick(may);
  EXPECT_EQ(Enabled(list_ids::kEmployeeContext), true);
  ASSERT_TRUE(list->SendCommand(list_ids::kEmployeeContext));
  // The host gets the employee's id, 3, and not the id of the card that was picked.
  EXPECT_EQ(host::employee_context_switches(), std::vector<LONG>{3});
  // A row whose card is gone switches nothing.
  Pick(march);
  // The flag and the positions go before the card they belong to. The grid is not refreshed, so it
  // still has the row as current; the command finds the card gone only because it reads the row
  // again, and the record of switches stays at the one made before.
  exec(L"DELETE FROM fl_Wartosc");
  exec(L"DELETE FROM kw_Pozycja WHERE kkwp_IdKarty = " + std::to_wstring(march));
  exec(L"DELETE FROM kw__Karta WHERE kkw_Id = " + std::to_wstring(march));
  EXPECT_EQ(list->OnEmployeeContext(), S_FALSE);
  EXPECT_EQ(host::employee_context_switches(), std::vector<LONG>{3});
}

TEST_F(CardList, CopyingACardToThreeEmployeesOfWhomOneHasACard) {
  Open();
  Pick(march);
  EXPECT_EQ(Enabled(list_ids::kCopyCard), true);
  // Employee 2 has no March card, 3 neither; 1 owns the source.
  exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (4, N'Ewa', N'Lis')");
  // The owner of the source stands in the middle of the choice. Employee 2 gets a copy, 1 is
  // passed over for having a March card, and 3 must still be reached, which gives 2 of 3.
  hp::choose_employees(std::vector<LONG>{2, 1, 3});
  ScriptedUser user;
  // The answers are queued in the order the command asks: first the question whether to go on,
  // then the closing message with the count.
  user.Answer(IDYES, L"Wybrano 3 pracowników. Jeżeli istnieją już dla nich karty")
      .Answer(IDOK, L"Liczba powielonych kart : 2 z 3");
  ASSERT_EQ(list->OnCopyCard(), S_OK);
  EXPECT_EQ(Told(), std::vector<std::wstring>{L"Karty kosztów wynagrodzeń. | Liczba powielonych kart : 2 z 3"});
  EXPECT_NE(CardOf(2, day(2024, 3)), 0);
  EXPECT_NE(CardOf(3, day(2024, 3)), 0);
  // Passing over employee 1 means that the March card is still the only one, neither doubled nor
  // replaced.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kw__Karta WHERE kkw_IdPracownika = 1 AND kkw_Miesiac = " +
                   SqlOkDateW(day(2024, 3))),
            1);
  // The refresh was off for the copies and on after; the list shows the new cards.
  EXPECT_EQ(instance->window().state_switches(), (std::vector<BOOL>{FALSE, TRUE}));
  // Four cards from SetUp and the two copies; no RefreshView is called here, so the command itself
  // must have brought the list up to date.
  EXPECT_EQ(Shown().size(), 6u);
  // The selection list was given the instance and the parameter 5.
  auto init = hp::calls(CLSID_HostEmployeeSelection, IID_IPtxLookup, 5);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].arguments, L"instance, 5");
  // No is the default answer: nothing copied.
  hp::choose_employees(std::vector<LONG>{4});
  // Employee 4 has no March card, so the missing copy below is due to the answer No and not to a
  // card already there.
  user.Answer(IDNO, L"Wybrano 1 pracownika.");
  EXPECT_EQ(list->OnCopyCard(), S_FALSE);
  EXPECT_EQ(CardOf(4, day(2024, 3)), 0);
}

TEST_F(CardList, CopyingACardWithNoOneChosenOrTheRightRefusedCopiesNothing) {
  Open();
  Pick(march);
  const LONG before = cards();
  // An empty choice and a cancelled one are different things to the command: confirming the list
  // with nobody in it brings the message, while std::nullopt, the cancelled list, ends without a
  // word.
  hp::choose_employees(std::vector<LONG>{});
  ScriptedUser user;
  user.Answer(IDOK, L"Nie wybrano pracowników do powielenia karty.");
  EXPECT_EQ(list->OnCopyCard(), S_FALSE);
  EXPECT_EQ(Told(), std::vector<std::wstring>{L" | Nie wybrano pracowników do powielenia karty."});
  // Cancelled in the selection list.
  hp::choose_employees(std::nullopt);
  EXPECT_EQ(list->OnCopyCard(), S_FALSE);
  EXPECT_TRUE(Told().empty());
  // The earlier runs did open the selection list, so its record is emptied first; the check below
  // then shows that the right is tested before the list is opened.
  hp::clear_calls();
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (0, 4185, 0)");
  hp::choose_employees(std::vector<LONG>{2});
  // Two refusals are queued, one for the card copy and one for the month copy further down, both
  // of which need operation 4185.
  user.Answer(IDOK, L"Brak uprawnień do wykonania operacji nr 4185.")
      .Answer(IDOK, L"Brak uprawnień do wykonania operacji nr 4185.");
  EXPECT_EQ(list->OnCopyCard(), S_FALSE);
  EXPECT_TRUE(hp::calls(CLSID_HostEmployeeSelection).empty());
  EXPECT_EQ(cards(), before);
  // The refresh is switched off only once there is something to copy, so none of the runs so far
  // may have left a switch.
  EXPECT_TRUE(instance->window().state_switches().empty());
  // The copy-month command is refused the same way, before its dialog.
  EXPECT_EQ(list->OnCopyMonth(), S_FALSE);
  EXPECT_EQ(cards(), before);
}

TEST_F(CardList, CopyingAMonthMakesCardsOnlyForEmployeesWithoutOne) {
  Open();
  // Into April: employee 2 has its card there (stored on the 15th).
  saved(1, day(2024, 5));
  ScriptedUser user;
  using D = CKartyKosztowWynagrodzenPowielMiesiacParamDlg;
  // The source, May, has the cards of employees 3 and 1, and neither has one in April, hence 2 of
  // 2. Employee 2 has a card in April but none in May, so it brings up the question about existing
  // cards without entering the count.
  user.Choose(D::kSourceMonth, NazwaMiesiaca(5))
      .Type(D::kSourceYear, L"2024")
      .Choose(D::kTargetMonth, NazwaMiesiaca(4))
      .Type(D::kTargetYear, L"2024")
      .Press(IDOK)
      .Answer(IDYES, L"W wybranym miesiącu docelowym istnieją już karty")
      .Answer(IDOK, L"Liczba powielonych kart : 2 z 2");
  ASSERT_EQ(list->OnCopyMonth(), S_OK);
  EXPECT_EQ(Told(), std::vector<std::wstring>{L"Karty kosztów wynagrodzeń. | Liczba powielonych kart : 2 z 2"});
  EXPECT_NE(CardOf(1, day(2024, 4)), 0);
  EXPECT_NE(CardOf(3, day(2024, 4)), 0);
  // No card on 1 April for employee 2 shows that nothing was copied for it, and the count over the
  // whole month shows that the card of the 15th is still there alone.
  EXPECT_EQ(CardOf(2, day(2024, 4)), 0);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM kw__Karta WHERE kkw_IdPracownika = 2 AND kkw_Miesiac >= '2024-04-01' "
                   L"AND kkw_Miesiac < '2024-05-01'"),
            1);
  EXPECT_EQ(instance->window().state_switches(), (std::vector<BOOL>{FALSE, TRUE}));

  // Again: every employee of May has an April card now.
  user.Choose(D::kSourceMonth, NazwaMiesiaca(5))
      .Type(D::kSourceYear, L"2024")
      .Choose(D::kTargetMonth, NazwaMiesiaca(4))
      .Type(D::kTargetYear, L"2024")
      .Press(IDOK)
      .Answer(IDYES)
      .Answer(IDOK, L"Liczba powielonych kart : 0 z 2");
  // Copying nothing is still a completed run: S_OK and a closing message with 0 of 2. Only a
  // cancelled dialog gives S_FALSE and no message.
  ASSERT_EQ(list->OnCopyMonth(), S_OK);
  EXPECT_EQ(Told(), std::vector<std::wstring>{L"Karty kosztów wynagrodzeń. | Liczba powielonych kart : 0 z 2"});
  // Cancelled: nothing, not even the closing message.
  const LONG before = cards();
  user.Press(IDCANCEL);
  EXPECT_EQ(list->OnCopyMonth(), S_FALSE);
  EXPECT_TRUE(Told().empty());
  EXPECT_EQ(cards(), before);
}

TEST_F(CardList, TheCopyCommandsNeedARowAndAnyCard) {
  Open();
  EXPECT_EQ(Enabled(list_ids::kCopyMonth), true);
  Pick(march);
  EXPECT_EQ(Enabled(list_ids::kCopyCard), true);
  exec(L"DELETE FROM fl_Wartosc");
  exec(L"DELETE FROM kw_Pozycja");
  exec(L"DELETE FROM kw__Karta");
  // The list must be read again after the direct deletes, or the grid would keep its old rows and
  // with them a current one.
  ASSERT_EQ(list->RefreshView(), S_OK);
  EXPECT_EQ(Enabled(list_ids::kCopyCard), false);
  EXPECT_EQ(Enabled(list_ids::kCopyMonth), false);
  EXPECT_EQ(list->OnCopyCard(), S_FALSE);
}

// A right click on the grid opens the context menu: without a row the row
// commands and the card copy are grayed, the month copy is not; on a row all
// are enabled and the chosen copy runs for the clicked card.
TEST_F(CardList, ARightClickOnTheGridOpensTheContextMenu) {
  Open();
  CBaseGrid* grid = list->GetGrid();
  grid->SetCurrentRow(-1);
  // With nobody chosen the copy stops at its message, so the test can run the command from the
  // menu without making a card.
  hp::choose_employees(std::vector<LONG>{});
  {
    ::ui::testing::MenuWatchingUser user;
    // The choices answer the two clicks in turn: 0 closes the first menu with nothing chosen, and
    // the second menu runs the card copy.
    user.ChooseMenuItem(0)
        .ChooseMenuItem(list_ids::kCopyCard)
        .Answer(IDOK, L"Nie wybrano pracowników do powielenia karty.");
    EXPECT_EQ(grid->UserRightClick(-1), L"");
    EXPECT_EQ(grid->UserRightClick(grid->FindRow(Variant(int32_t{march}))), L"");
    // One record for each click: index 0 is the menu opened outside the rows, index 1 the one
    // opened on the March card.
    ASSERT_EQ(user.shown.size(), 2u);
    for (UINT c : {static_cast<UINT>(ID_PTX_OBJECT_EDIT), static_cast<UINT>(ID_PTX_OBJECT_DELETE),
                   static_cast<UINT>(ID_PTX_OBJECT_SHOW), list_ids::kCopyCard, list_ids::kFlagSet}) {
      EXPECT_FALSE(user.shown[0].at(c)) << c;
      EXPECT_TRUE(user.shown[1].at(c)) << c;
    }
    EXPECT_TRUE(user.shown[0].at(ID_PTX_OBJECT_NEW));
    EXPECT_TRUE(user.shown[0].at(list_ids::kCopyMonth));
  }
  // The message proves that choosing the item really ran the copy, beyond the item being enabled.
  EXPECT_EQ(Told(), std::vector<std::wstring>{L" | Nie wybrano pracowników do powielenia karty."});
}

TEST_F(CardList, TheWindowMenuAndTheContextMenuHoldTheCopyCommands) {
  Open();
  const ::ui::CMenu& menu = list->GetViewMenu();
  std::wstring text;
  // Items are looked up by command id, so moving one within the menu does not break the test. The
  // text comes back whole, with the & of the mnemonic and the shortcut after the tab.
  ASSERT_TRUE(menu.GetMenuString(list_ids::kCopyMonth, text, MF_BYCOMMAND));
  EXPECT_EQ(text, L"P&owiel miesiąc");
  ASSERT_TRUE(menu.GetMenuString(ID_PTX_OBJECT_NEW, text, MF_BYCOMMAND));
  EXPECT_EQ(text, L"&Dodaj\tInsert");
  ASSERT_TRUE(menu.GetMenuString(list_ids::kFlagRemove, text, MF_BYCOMMAND));
  EXPECT_EQ(text, L"Usuń fla&gę\tShift+F2");
}

// ---- the module ----

using CardListModule = RegisteredModule;

TEST_F(CardListModule, TheServiceAndItsModuleAreRegisteredAndResolveTheirCommands) {
  struct Reg {
    const wchar_t* progid;
    CLSID clsid;
    const wchar_t* description;
  };
  // Each class has two ProgIDs, one ending in a version and one without, and both must lead to the
  // same CLSID. The module's names break off at different places because a ProgID may have at most
  // 39 characters: "KosztowWyn.1" and "KosztowWynag" both bring theirs to exactly 39.
  const Reg regs[] = {
      {L"Dazirizedaror.KartyKosztowWynagrodzen.1", CLSID_CoKartyKosztowWynagrodzenSvc,
       L"CoKartyKosztowWynagrodzenSvc Class"},
      {L"Dazirizedaror.KartyKosztowWynagrodzen", CLSID_CoKartyKosztowWynagrodzenSvc,
       L"CoKartyKosztowWynagrodzenSvc Class"},
      {L"Dazirizedaror.QVAModulKartyKosztowWyn.1", CLSID_QVAModulKartyKosztowWynagrodzen,
       L"QVAModulKartyKosztowWynagrodzen Class"},
      {L"Dazirizedaror.QVAModulKartyKosztowWynag", CLSID_QVAModulKartyKosztowWynagrodzen,
       L"QVAModulKartyKosztowWynagrodzen Class"},
  };
  for (const Reg& r : regs) {
    SCOPED_TRACE(com::to_utf8(r.progid));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(r.progid, &clsid), S_OK);
    EXPECT_EQ(clsid, r.clsid);
    const std::wstring key = L"CLSID\\" + com::to_wstring(clsid);
    EXPECT_EQ(hkcr(key), r.description);
    EXPECT_EQ(hkcr(key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  }

  // Both classes are made by the module; the module is programmable, the service is not.
  for (const CLSID& c : {CLSID_CoKartyKosztowWynagrodzenSvc, CLSID_QVAModulKartyKosztowWynagrodzen}) {
    ComPtr<IUnknown> made;
    // Each class is created on its own here, without the other object of the component having been
    // made first.
    EXPECT_EQ(CoCreateInstance(c, nullptr, CLSCTX_ALL, IID_IUnknown, made.put_void()), S_OK);
  }
  auto programmable = [](const CLSID& c) {
    // The key's existence is what is tested, since Programmable is a mark and carries no value to
    // compare.
    return settings::store().key_exists(settings::Root::ClassesRoot, L"CLSID\\" + com::to_wstring(c) + L"\\Programmable");
  };
  EXPECT_TRUE(programmable(CLSID_QVAModulKartyKosztowWynagrodzen));
  EXPECT_FALSE(programmable(CLSID_CoKartyKosztowWynagrodzenSvc));

  ComPtr<IErpService> erp;
  // The factory is called directly, so the pointer is known to be the class itself and can be cast
  // down to reach its command table.
  ASSERT_EQ(KartyKosztowWynagrodzenSvcFactory::create(nullptr, IID_IErpService, erp.put_void()), S_OK);
  auto* service = static_cast<CCoKartyKosztowWynagrodzenSvc*>(erp.get());
  ASSERT_EQ(service->GetNamedCommands().size(), 8u);
  // A name is found whatever its case, and "#16830" reaches a command by its number. "Powiel
  // obiekt" is not in the table and must give 0, not the nearest name.
  const service_testing::CommandCase cases[] = {
      {1, L"Powiel kartę", 16830},  {1, L"powiel kartę", 16830},   {1, L"#16830", 16830},
      {1, L"Powiel miesiąc", 16829}, {1, L"Dodaj kartę", 0x3400},  {1, L"Usuń flagę", 20161},
      {1, L"Pokaż obiekt", 0x3440},  {1, L"Powiel obiekt", 0},
  };
  service_testing::ExpectCommandsResolve(*service, cases);
}

}  // namespace
}  // namespace payroll::costcards::testing
