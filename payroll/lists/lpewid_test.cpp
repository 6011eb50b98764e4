/*
 * Plays scripted user sessions against the payroll list register and then checks its grid, its
 * messages, the rights it asked for and the database. A ScriptedUser holds the presses, answers
 * and checks that are carried out while DoModal() blocks, so a script has to be complete before
 * run() is called, and checks on the open window belong in its Do steps. run() makes a new dialog
 * each time, while the host instance keeps its messages and rights log between runs. A test that
 * compares those exactly in a loop therefore clears the sink or opens a new instance first.
 */
#include "payroll/lists/lpewid.h"

#include <gtest/gtest.h>

#include "host/window.h"
#include "payroll/lists/listadlg.h"
#include "payroll/lists/lists_testing.h"
#include "platform/ui/testing.h"
#include "varimo/rtinstance.h"

namespace payroll::lists {
namespace {

using com::ComPtr;
using com::Variant;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;
namespace ew = lpewid;

// The cast to a reference throws std::bad_cast when a step meets some other dialog, such as a
// message box still open, so a script out of step fails there.
CLpEwidDlg& Register(CDialog& d) { return dynamic_cast<CLpEwidDlg&>(d); }

// Three stored lists and a register over them; the helpers read back what the host instance and
// the database recorded.
class ListRegister : public testing::ListFixture {
 protected:
  static void SetUpTestSuite() {
    ListFixture::SetUpTestSuite();
    // The cookie joins the base fixture's list. The fake payout notes the ids it deletes, which
    // the deletion test reads.
    cookies.push_back(testing::register_fake_payout());
  }
  void SetUp() override {
    ListFixture::SetUp();
    // ids[0] to ids[2] are the lists LP/1 to LP/3. The row counts expected below (3, 2 after a
    // deletion, 4 after an addition) start from these.
    for (int i = 1; i <= 3; ++i) ids.push_back(stored_list((L"LP/" + std::to_wstring(i)).c_str(), i));
  }
  // Runs the register with the script; the rows of the ids selected first,
  // the first of them current.
  LONG run(ScriptedUser& user) {
    CLpEwidDlg dlg(provider(), nullptr);
    const INT_PTR r = dlg.DoModal();
    // Both the OK button and the choosing button are expected to end the dialog with IDOK. A test
    // that expects another result has to run its own dialog.
    EXPECT_EQ(r, IDOK);
    return dlg.ChosenListId();
  }
  static std::function<void(CDialog&)> select(std::vector<LONG> rows) {
    // The ids are captured by value, because the step runs long after select() has returned.
    return [rows](CDialog& d) {
      auto& r = Register(d);
      // An empty selection is reported as S_FALSE. ASSERT_EQ leaves only this lambda, so the rest
      // of the script still runs after a failure.
      ASSERT_EQ(r.Container().SelectRowsFromIDs(rows), rows.empty() ? S_FALSE : S_OK);
      // Clearing the selection leaves a current row behind, so it is removed separately; otherwise
      // the "none" steps would still have a row to act on.
      if (rows.empty()) r.Grid()->SetCurrentRow(-1);
    };
  }
  std::vector<std::wstring> messages() {
    std::vector<std::wstring> r;
    for (const auto& m : instance->sink().messages())
      if (m.source == host::HostMessage::Source::Message) r.push_back(m.title + L": " + m.text);
    return r;
  }
  // The host operations asked since the mark.
  std::vector<LONG> asked() {
    std::vector<LONG> r;
    const auto& all = instance->rights_asked();
    // Takes plain requests of kind 0 only. Entries marked told, where the host informed the user,
    // are skipped, so a refusal that is announced does not show up twice.
    for (size_t i = mark; i < all.size(); ++i)
      if (all[i].kind == 0 && !all[i].told) r.push_back(all[i].number);
    return r;
  }
  void set_mark() { mark = instance->rights_asked().size(); }
  // Stays 0 until set_mark() is called, in which case asked() covers the instance's whole log.
  size_t mark = 0;
  LONG count(const std::wstring& sql) { return scalar(L"SELECT COUNT(*) " + sql).to_long(); }
  bool approved(LONG id) {
    return scalar(L"SELECT lp_Zatwierdzona FROM plb_ListaPlac WHERE lp_Id = " + std::to_wstring(id)).to_long() != 0;
  }
  std::vector<LONG> ids;
};

// Runs the four single-list commands through the same script: two selected rows give one message,
// and no row gives none. The count of 3 at the end matters for the delete command, which must not
// have removed anything.
TEST_F(ListRegister, OneListCommandsRefuseSeveralRowsAndStaySilentOnNone) {
  const UINT commands[] = {ew::kEdit, ew::kShow, ew::kDelete, ew::kPrint};
  for (UINT command : commands) {
    SCOPED_TRACE(command);
    // The instance is shared by the four passes, so the sink is emptied to keep the exact
    // comparison of messages valid.
    instance->sink().clear();
    ScriptedUser user;
    user.Do(L"two rows", select({ids[0], ids[1]}))
        .Press(command)
        .Answer(IDOK, ew::kChooseOne)
        .Do(L"none", select({}))
        .Press(command)
        .Press(IDOK);
    run(user);
    EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Listy płac: Proszę wybrać jedną listę płac."}));
    EXPECT_EQ(count(L"FROM plb_ListaPlac"), 3);
  }
}

// With no row the button only gives a message and the window stays open; with a row it closes the
// window and returns that id. The second session selects the same row but leaves by OK, and the
// result is 0.
TEST_F(ListRegister, TheChosenListIsHandedBackOnlyByItsButton) {
  ScriptedUser user;
  user.Do(L"no row", select({})).Press(ew::kChoose).Answer(IDOK, ew::kChooseList).Do(L"open", [](CDialog& d) {
    EXPECT_FALSE(d.IsEnded());
  });
  user.Do(L"row", select({ids[1]})).Press(ew::kChoose);
  EXPECT_EQ(run(user), ids[1]);
  EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Listy płac: Proszę wybrać listę płac."}));
  ScriptedUser closer;
  closer.Do(L"row", select({ids[1]})).Press(IDOK);
  EXPECT_EQ(run(closer), 0);
}

TEST_F(ListRegister, DeletingAsksTheRightsInOrderAndTheFirstRefusalKeepsTheList) {
  // One pass per point at which the deletion can end. The asked column grows by one right per
  // case, which proves both the order and that nothing is asked after a refusal.
  struct Case {
    const char* name;
    int answer;
    LONG refused;  // 0: none
    std::vector<LONG> asked;
  };
  const Case cases[] = {
      {"answered No", IDNO, 0, {}},
      {"4131 refused", IDYES, 4131, {4131}},
      {"4130 refused", IDYES, 4130, {4131, 4130}},
      {"4124 refused", IDYES, 4124, {4131, 4130, 4124}},
      {"4123 refused", IDYES, 4123, {4131, 4130, 4124, 4123}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the refusal set by the previous case, so that exactly one right is refused in each
    // pass.
    exec(L"DELETE FROM host_Uprawnienie");
    if (c.refused) refuse(0, c.refused);
    // A new instance starts with an empty log, and mark is still 0, so asked() holds this case's
    // requests alone.
    instance = host::HostInstance::Open(db.path(), 1);
    ScriptedUser user;
    user.Do(L"row", select({ids[0]})).Press(ew::kDelete).Answer(c.answer, ew::kDeleteQuestion);
    // A refusal brings up one more box, the host's "Brak uprawnień", which the script has to
    // answer; after a plain No there is none.
    if (c.refused) user.Answer(IDOK, L"Brak uprawnień");
    user.Do(L"kept", [&](CDialog& d) { EXPECT_NE(Register(d).Grid()->FindRow(Variant(int32_t{ids[0]})), -1); })
        .Press(IDOK);
    run(user);
    EXPECT_EQ(asked(), c.asked);
    EXPECT_EQ(count(L"FROM plb_ListaPlac"), 3);
  }
}

TEST_F(ListRegister, ADeletedListLeavesTheGridWithItsPayoutsAndTheHostStateHeldOff) {
  // Two payouts on the second list, so that the order of their deletion can be checked too.
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_Status) VALUES (1, ?, 1, 0), (2, ?, 1, 0)",
       {Variant(int32_t{ids[1]}), Variant(int32_t{ids[1]})});
  set_mark();
  ScriptedUser user;
  user.Do(L"row", [&](CDialog& d) {
        select({ids[1]})(d);
        ASSERT_EQ(Register(d).Grid()->GetDataRowCount(), 3);
      })
      .Press(ew::kDelete)
      .Answer(IDYES)
      .Do(L"gone",
          [&](CDialog& d) {
            auto* g = Register(d).Grid();
            EXPECT_EQ(g->GetDataRowCount(), 2);
            EXPECT_EQ(g->FindRow(Variant(int32_t{ids[1]})), -1);
            EXPECT_NE(g->FindRow(Variant(int32_t{ids[0]})), -1);
            // FALSE then TRUE: the host's state is switched off once and on again once, and this
            // has already happened by the time the grid is refreshed.
            EXPECT_TRUE(instance->window().state_switches() == (std::vector<BOOL>{FALSE, TRUE}));
          })
      .Press(IDOK);
  run(user);
  EXPECT_EQ(count(L"FROM plb_ListaPlac"), 2);
  EXPECT_EQ(count(L"FROM plb_Wyplata"), 0);
  // The payouts go in the order 2, 1, the later one first.
  EXPECT_EQ(testing::FakePayout::deleted, (std::vector<LONG>{2, 1}));
  // The register's own questions come first; the list's deletion asks its own after them.
  const auto all = asked();
  // Guards the begin() + 4 below, which would run past the end of a shorter log.
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(std::vector<LONG>(all.begin(), all.begin() + 4), (std::vector<LONG>{4131, 4130, 4124, 4123}));
}

// Two sessions over the same three lists: approval, where the second list fails, then cancelling,
// where the same list is refused but the others still go through.
TEST_F(ListRegister, ApprovalStopsAtItsFirstFailureAndTheCancelLoopGoesOnPastARefused1027) {
  // The second list has a payout of a status: its approval fails.
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_Status) VALUES (1, ?, 1, 1)",
       {Variant(int32_t{ids[1]})});
  ScriptedUser user;
  std::vector<LONG> order;  // the selection in the grid's order
  user.Do(L"all",
          [&](CDialog& d) {
            select(ids)(d);
            // Approval follows the grid's order, which need not be the order of ids, so it is read
            // from the grid instead of being assumed.
            Register(d).Container().GetSelectedRowIDs(order);
          })
      .Press(ew::kApprove)
      .Answer(IDOK)
      .Press(IDOK);
  run(user);
  ASSERT_EQ(order.size(), 3u);
  // True until the failing list is reached. With the order 1, 2, 3 only list 1 must be approved;
  // with 3, 2, 1 only list 3.
  bool before = true;
  for (LONG id : order) {
    SCOPED_TRACE(id);
    if (id == ids[1]) before = false;
    EXPECT_EQ(approved(id), before && id != ids[1]);
  }
  ASSERT_EQ(messages().size(), 1u);
  // rfind with position 0 looks at the start only, so this is a test for the title as prefix.
  EXPECT_EQ(messages()[0].rfind(L"Listy płac: ", 0), 0u);

  // Sets up the second session: no payouts left, the three lists approved, and the second one in a
  // state that needs the right refused below.
  exec(L"DELETE FROM plb_Wyplata");
  exec(L"UPDATE plb_ListaPlac SET lp_Zatwierdzona = -1");
  exec(L"UPDATE plb_ListaPlac SET lp_StatusKsiegowySkladki = 4 WHERE lp_Id = ?", {Variant(int32_t{ids[1]})});
  refuse(0, kHandedOverRight);
  instance = host::HostInstance::Open(db.path(), 1);
  ScriptedUser canceller;
  canceller.Do(L"all", select(ids)).Press(ew::kCancel).Answer(IDOK).Press(IDOK);
  run(canceller);
  EXPECT_FALSE(approved(ids[0]));
  EXPECT_TRUE(approved(ids[1]));
  EXPECT_FALSE(approved(ids[2]));
  // The refusal is announced by the host and not by the register, so no Message entry appears; the
  // told flag in the rights log is the proof that the user heard of it.
  EXPECT_TRUE(messages().empty());
  bool told = false;
  for (const auto& a : instance->rights_asked()) told = told || (a.number == kHandedOverRight && a.told);
  EXPECT_TRUE(told);
}

TEST_F(ListRegister, ApprovalAndCancelWithoutSelectionSaySo) {
  for (UINT command : {ew::kApprove, ew::kCancel}) {
    instance->sink().clear();
    ScriptedUser user;
    user.Do(L"none", select({})).Press(command).Answer(IDOK, ew::kChooseList).Press(IDOK);
    run(user);
    EXPECT_EQ(messages(), (std::vector<std::wstring>{L"Listy płac: Proszę wybrać listę płac."}));
  }
}

TEST_F(ListRegister, F5ReloadsOnlyInTheGridWithoutModifiers) {
  struct Case {
    const char* name;
    bool inGrid;
    UINT modifiers;
    bool reloads;
  };
  const Case cases[] = {{"grid", true, 0, true},
                        {"Ctrl", true, MOD_CONTROL, false},
                        {"Shift", true, MOD_SHIFT, false},
                        {"Alt", true, MOD_ALT, false},
                        {"another control", false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the row added by the previous case, so that each window opens with three rows.
    exec(L"DELETE FROM plb_ListaPlac WHERE lp_Numer = N'LP/new'");
    ScriptedUser user;
    // The list is stored while the window is open, so the grid shows four rows only if the key
    // really reloads it.
    user.Do(L"added behind", [&](CDialog&) { stored_list(L"LP/new", 5); })
        .Key(c.inGrid ? ew::kGrid : ew::kChoose, 0x74, c.modifiers)
        .Do(L"rows", [&](CDialog& d) { EXPECT_EQ(Register(d).Grid()->GetDataRowCount(), c.reloads ? 4 : 3); })
        .Press(IDOK);
    run(user);
  }
}

// The title is changed directly in the database, so the grid can show it only after a refresh:
// Cancel keeps "Tytul LP", OK brings "Zmieniona". The second part has another object hold the list
// in edit, and the register must answer with a message instead of the window.
TEST_F(ListRegister, EditRefreshesTheRowOnOkOnlyAndALockedListShowsTheLock) {
  auto rename = [&](const wchar_t* name) {
    exec(L"UPDATE plb_ListaPlac SET lp_Tytul = ? WHERE lp_Id = ?", {Variant(name), Variant(int32_t{ids[0]})});
  };
  auto shown = [&](CDialog& d) {
    Variant v;
    auto* g = Register(d).Grid();
    g->GetValueFromRow(g->FindRow(Variant(int32_t{ids[0]})), L"lp_Tytul", &v);
    return v.to_wstring();
  };
  ScriptedUser user;
  user.Do(L"row", select({ids[0]}))
      .Do(L"changed behind", [&](CDialog&) { rename(L"Zmieniona"); })
      .Press(ew::kEdit)
      .Press(IDCANCEL)
      .Do(L"not refreshed", [&](CDialog& d) { EXPECT_EQ(shown(d), L"Tytul LP"); })
      .Press(ew::kEdit)
      .Press(IDOK)
      .Do(L"refreshed", [&](CDialog& d) { EXPECT_EQ(shown(d), L"Zmieniona"); })
      .Press(IDOK);
  run(user);
  // Neither the cancelled nor the accepted edit may leave a lock row behind; the second part
  // relies on that to take its own lock.
  EXPECT_EQ(lock_rows(), 0);

  auto holder = list();
  ASSERT_EQ(holder->GetItem()->Load(provider(), Variant(int32_t{ids[0]})), S_OK);
  ASSERT_EQ(holder->GetItem()->Edit(), S_OK);
  ScriptedUser second;
  second.Do(L"row", select({ids[0]})).Press(ew::kEdit).Answer(IDOK).Press(IDOK);
  run(second);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find(L"Listy płac: "), std::wstring::npos);
  // The text after the title must not be empty; its wording is left open.
  EXPECT_GT(messages()[0].size(), std::wstring(L"Listy płac: ").size());
  holder->GetItem()->CancelEdit();
}

TEST_F(ListRegister, ShowOpensTheListReadOnlyAndAFailedPrintIsTold) {
  set_mark();
  ScriptedUser user;
  user.Do(L"row", select({ids[2]}))
      .Press(ew::kShow)
      .Do(L"read-only", [](CDialog& d) { EXPECT_FALSE(d.GetDlgItem(listdlg::kName)->IsWindowEnabled()); })
      .Cancel()
      .Press(ew::kPrint)
      .Answer(IDOK)
      .Press(IDOK);
  run(user);
  // No print component is registered here: its failure reaches the user.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].rfind(L"Listy płac: ", 0), 0u);
  // Neither asks the edit right of a list (the list and the print ask their own).
  const auto all = asked();
  EXPECT_EQ(std::count(all.begin(), all.end(), ew::kEditList), 0);
}

// A pay date moved to another month in the list's window: the row shows who did it.
TEST_F(ListRegister, TheRowShowsTheUserWhoMovedThePayDate) {
  // The recalculation mode and the current instance are set outside the fixture, so both are put
  // back at the end of the test. A failed ASSERT inside the step leaves only the lambda, and the
  // restoring lines still run.
  testing::SetRecalcMode(2);
  CRtInstance::SetInstance(static_cast<IPtxInstance*>(instance.get()));
  exec(L"INSERT INTO pd_Uzytkownik (uz_Id, uz_Identyfikator, uz_Imie, uz_Nazwisko) VALUES (1, N'admin', N'Jan', "
       L"N'Kowalski')");
  ScriptedUser user;
  user.Do(L"row", select({ids[0]}))
      .Press(ew::kEdit)
      .Type(listdlg::kPayDate, L"2024-02-05")
      .Press(IDOK)
      .Answer(IDYES)
      .Answer(IDNO)
      .Do(L"stamped",
          [&](CDialog& d) {
            Variant who;
            auto* g = Register(d).Grid();
            // The grid column is addressed by its SQL expression, so this text has to match the
            // register's column exactly.
            ASSERT_TRUE(g->GetValueFromRow(g->FindRow(Variant(int32_t{ids[0]})), L"uz_Imie+' '+uz_Nazwisko", &who));
            EXPECT_EQ(who.to_wstring(), L"Jan Kowalski");
          })
      .Press(IDOK);
  run(user);
  CRtInstance::SetInstance(nullptr);
  testing::SetRecalcMode(1);
}

TEST_F(ListRegister, WithoutAHostInstanceTheWindowClosesAtOnce) {
  ScriptedUser user;
  // run() is not used here, as it passes a provider and expects IDOK. The script is empty, because
  // no step should be needed.
  CLpEwidDlg dlg(nullptr, nullptr);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.ChosenListId(), 0);
}

// Each object window through its object made by its ProgID, as the host makes it.
TEST_F(ListRegister, EachObjectOpensItsWindowWhenMadeByItsProgId) {
  struct Case {
    const wchar_t* progid;
    const wchar_t* caption;
  };
  const Case cases[] = {{L"Pavento.ListaPlac.1", L"Dane listy płac"},
                        {L"Pavento.SzablonLP.1", L"Definicja listy płac"},
                        {L"Pavento.SzablonZP.1", L"Definicja zestawu płacowego"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::ui::Utf8(c.progid));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(c.progid, &clsid), S_OK);
    ComPtr<IPtxItem> item;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), S_OK);
    // An empty Variant asks for a new object without a template.
    ASSERT_EQ(item->New(provider(), Variant()), S_OK);
    ComPtr<IPtxItemView> view;
    ASSERT_EQ(item->QueryInterface(IID_IPtxItemView, view.put_void()), S_OK);
    ScriptedUser user;
    user.Do(L"opened", [&](CDialog& d) { EXPECT_EQ(d.GetWindowText(), c.caption); }).Press(IDCANCEL);
    // Closing the window with Cancel is reported as S_FALSE, so S_OK or a failure code would both
    // fail here.
    EXPECT_EQ(view->OpenView(nullptr, provider()), S_FALSE);
  }
}

}  // namespace
}  // namespace payroll::lists
