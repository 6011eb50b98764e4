/*
 * Plays a user's session in the payout dialog and checks what the window shows and what the run
 * leaves in the database. A test builds the dialog for a mode and a list of payout ids, queues
 * steps on a scripted user, then calls DoModal, during which the steps play in order, those for
 * message boxes and nested dialogs included. Small helpers turn grid rows, control texts and the
 * total into plain values to compare. Once the window has closed, Bits() tells which payouts,
 * payout component and bill the run marked. Steps have to be queued before DoModal is called.
 */
#include <gtest/gtest.h>

#include "host/itf/instance.h"
#include "payroll/bank/bank_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_period.h"

namespace payroll::bank {
namespace {

using namespace testing;
using namespace bankdlg;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;
using com::Variant;

// A host instance that answers the interface whose presence picks the
// editable combos.
class EditableHost final : public com::Object<IHostRightsBypass> {
 public:
  // The tests hand this object to TemplateFor alone, where the presence of the interface decides,
  // so the method has nothing to create.
  HRESULT CreateWindowObject(REFCLSID, IUnknown**) override { return E_NOTIMPL; }
};

// The cast to a reference throws std::bad_cast when another window is on top, such as the preview.
// A step that runs against the wrong dialog therefore fails at once instead of reading a foreign
// object.
CDopisywanieOperBankDlg& Bank(CDialog& d) { return dynamic_cast<CDopisywanieOperBankDlg&>(d); }

// The grid's rows as "IdPozycji amount chosen", in grid order.
Lines Rows(CDialog& d) {
  // Values are fetched by column name, so the result does not depend on the order of the grid's
  // columns.
  Lines out;
  CBaseGrid* g = Bank(d).Container().GetGrid();
  for (int r = 0; r < g->GetDataRowCount(); ++r) {
    Variant id, amount, chosen;
    g->GetValueFromRow(r, L"IdPozycji", &id);
    g->GetValueFromRow(r, L"Kwota", &amount);
    g->GetValueFromRow(r, L"Wybrany", &chosen);
    // A currency value is an integer count of ten-thousandths, and the division drops the
    // fraction: 45.50 is held as 455000 and comes out as 45.
    out.push_back(std::to_wstring(id.to_long()) + L" " + std::to_wstring(amount.to_cy().int64 / 10000) + L" " +
                  (chosen.to_bool() ? L"1" : L"0"));
  }
  return out;
}

std::wstring Text(CDialog& d, UINT id) { return d.GetDlgItem(id)->GetWindowText(); }
bool Enabled(CDialog& d, UINT id) { return d.GetDlgItem(id)->IsWindowEnabled(); }
// Whole units of the total field. The fraction is dropped once, after the dialog has summed, so
// the result can exceed the sum of the amounts that Rows gives.
int64_t Total(CDialog& d) {
  CY v{};
  d.GetDlgItemAs<::ui::CCurrencyEdit>(kTotal)->GetAmount(v);
  return v.int64 / 10000;
}

class BankDialog : public BankRun {
 protected:
  // The base fixture goes first, as these inserts add to its data. Category 3 is the entry that
  // the transfer test later picks by its name.
  void SetUp() override {
    BankRun::SetUp();
    exec(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (2, N'kasjer', N'Barbara Kasjer')");
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (3, N'Wynagrodzenia')");
  }
};

TEST_F(BankDialog, TemplatesAndTextsPerMode) {
  auto editable = com::make<EditableHost>();
  // "plain" is the template expected for the fixture's host, "second" the one for a host with the
  // extra interface. Cash has the same value in both, since it has no editable variant.
  struct Case {
    LONG mode;
    UINT plain, second;
    const wchar_t *caption, *title, *grid;
  };
  const Case cases[] = {
      {kModeCash, kTemplateCash, kTemplateCash, L"Dopisywanie wypłat z kasy", L"Dopisywanie wypłat z kasy - wypłaty z kasy",
       L"Dokumenty kasowe"},
      {kModeBank, kTemplateBank, kTemplateBankEditable, L"Dopisywanie wypłat z rachunku bankowego",
       L"Dopisywanie operacji bankowych - Operacje bankowe", L"Operacje bankowe"},
      {kModeTransfers, kTemplateTransfers, kTemplateTransfersEditable, L"Dopisywanie wypłat z rachunku bankowego",
       L"Drukowanie przelewów", L"Drukowanie przelewów"},
  };
  // Collects the help topics without spelling them out. Two modes sharing a topic would leave
  // fewer than three entries in the set.
  std::set<std::wstring> topics;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(CDopisywanieOperBankDlg::TemplateFor(c.mode, host()), c.plain);
    EXPECT_EQ(CDopisywanieOperBankDlg::TemplateFor(c.mode, editable.get()), c.second);
    CDopisywanieOperBankDlg d(c.mode, host());
    EXPECT_EQ(d.GetTemplateId(), c.plain);
    EXPECT_EQ(d.GetTemplate().caption, c.caption);
    EXPECT_EQ(d.Title(), c.title);
    EXPECT_EQ(d.GridTitle(), c.grid);
    EXPECT_EQ(d.Container().GetConfigName(), c.title);
    EXPECT_EQ(d.GetFlxProfileSection(), L"CDopisywanieOperBankDlg");
    topics.insert(d.HelpTopic());
  }
  EXPECT_EQ(topics.size(), 3u);
  // Mode 3 has no template, and 0 is how TemplateFor says so.
  EXPECT_EQ(CDopisywanieOperBankDlg::TemplateFor(3, host()), 0u);
  // The pairs differ in the combos' style only.
  auto style = [](UINT templ, UINT id) {
    CDopisywanieOperBankDlg probe(kModeBank, nullptr);
    ::ui::DialogTemplate t;
    EXPECT_TRUE(::ui::FindDialogTemplate(templ, &t));
    // The two lowest style bits hold the combo box type: CBS_DROPDOWN is 2, a field one can type
    // in, and CBS_DROPDOWNLIST is 3, a pure pick list. The mask hides the other style bits, which
    // these checks do not concern.
    for (const auto& item : t.controls)
      if (item.id == id) return item.style & 0x3;
    // Reached when the template has no control with that id. A value masked to two bits can't
    // equal 0xFF, so a missing control fails the comparison.
    return DWORD{0xFF};
  };
  EXPECT_EQ(style(kTemplateBank, kAccount), DWORD{CBS_DROPDOWNLIST});
  EXPECT_EQ(style(kTemplateBankEditable, kAccount), DWORD{CBS_DROPDOWN});
  EXPECT_EQ(style(kTemplateBankEditable, kIssuedBy), DWORD{CBS_DROPDOWN});
  EXPECT_EQ(style(kTemplateTransfers, kIssuedBy), DWORD{CBS_DROPDOWNLIST});
  EXPECT_EQ(style(kTemplateTransfersEditable, kIssuedBy), DWORD{CBS_DROPDOWN});
  // Unlike the editable bank template, the editable transfers template keeps the account a pick
  // list and opens up kIssuedBy alone.
  EXPECT_EQ(style(kTemplateTransfersEditable, kAccount), DWORD{CBS_DROPDOWNLIST});
}

// Mode 4 through the window: the controls as they open, the selection
// links, and "Drukuj" printing the chosen transfers.
TEST_F(BankDialog, TransfersThroughTheWindow) {
  // Both accounts join the one from the base fixture. Number 91 has status N and is offered, 92
  // has status U and is not, which makes the two entries counted below.
  exec(L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, rb_Status) VALUES "
       L"(91, 0, 0, '90102055581111123456789013', 0, 'N'), (92, 0, 0, '63102055581111123456789014', 0, 'U')");
  CDopisywanieOperBankDlg d(kModeTransfers, host(), L"(1,2,3)", nullptr, 0, false, false);
  ScriptedUser user;
  user.Do(L"opened",
          [](CDialog& dlg) {
            EXPECT_EQ(Text(dlg, IDOK), L"Drukuj");
            auto* accounts = dlg.GetDlgItemAs<::ui::CComboBox>(kAccount);
            ASSERT_EQ(accounts->GetCount(), 2);  // the closed account is not offered
            EXPECT_EQ(Text(dlg, kAccount), L"20102055581111123456789012");
            EXPECT_EQ(Text(dlg, kIssuedBy), L"Administrator");
            EXPECT_EQ(Text(dlg, kCategory), L"(brak)");
            // Three payouts give four rows: the last one, of 45, is a component of payout 1 paid
            // elsewhere. IdPozycji numbers the rows and is not a payout id; with payouts 1 and 2
            // alone the same component becomes row 3.
            EXPECT_EQ(Rows(dlg), (Lines{L"1 1000 1", L"2 200 1", L"3 30 1", L"4 45 1"}));
            // The whole parts shown in the rows add up to 1275. The total is 1276 because two of
            // the rows carry fractions, which Rows cuts off before they can add up.
            EXPECT_EQ(Total(dlg), 1276);
            EXPECT_TRUE(dlg.GetDlgItem(kMerge)->IsWindowEnabled());
          })
      .Press(kDeselectAll)
      .Do(L"none chosen", [](CDialog& dlg) { EXPECT_EQ(Total(dlg), 0); })
      .PickRow(kGrid, 1)
      .Press(kSelect)
      .Do(L"one chosen", [](CDialog& dlg) { EXPECT_EQ(Rows(dlg)[1], L"2 200 1"); })
      .PickRow(kGrid, 3)
      .Do(L"the grid's command toggles",
          [](CDialog& dlg) {
            // kDeselectAll cleared this row earlier, so the first command chooses it and the
            // second clears it again. It has to end cleared, since the run below expects a single
            // chosen row.
            dlg.SendCommand(kSelect);
            EXPECT_EQ(Rows(dlg)[3], L"4 45 1");
            dlg.SendCommand(kSelect);
            EXPECT_EQ(Rows(dlg)[3], L"4 45 0");
          })
      .Do(L"resized",
          [](CDialog& dlg) {
            // The grid keeps its left edge and stretches with the window: 620 - 10 = 610 on the
            // right and 460 - 50 = 410 at the bottom.
            Bank(dlg).Resize(620, 460);
            RECT grid{}, total{};
            dlg.GetDlgItem(kGrid)->GetWindowRect(&grid);
            dlg.GetDlgItem(kTotal)->GetWindowRect(&total);
            EXPECT_EQ(grid.right, 610);
            EXPECT_EQ(grid.bottom, 410);
            EXPECT_EQ(grid.left, 10);
            EXPECT_EQ(total.left, 0);
            EXPECT_EQ(total.top, 100);
          })
      .Choose(kAccount, L"90102055581111123456789013")
      .Choose(kCategory, L"Wynagrodzenia")
      .Press(IDOK)
      .Answer(IDOK, L"Liczba wydrukowanych pozycji: 1 z 1");
  EXPECT_EQ(d.DoModal(), IDOK);
  // Read after DoModal has returned, when the run started by IDOK is over. The record holds what
  // was handed to the transfer printer.
  const host::transfer::Record r = host::transfer::recorded();
  ASSERT_EQ(r.given.size(), 1u);
  // 200.00 in ten-thousandths. The payer's account is the one chosen in the window, not the
  // default it opened with.
  EXPECT_EQ(r.given[0].amount.int64, 2000000);
  EXPECT_EQ(r.given[0].payerAccount, L"90102055581111123456789013");
  // The entries stand for payouts 1 to 3, the component of payout 1, and the bill. Bit 4 is the
  // mark of a printed transfer, here on payout 2 alone.
  EXPECT_EQ(Bits(), (std::vector<LONG>{0, 4, 0, 0, 0}));
}

// A run with a row that failed keeps the window open, the done rows
// deselected and flagged; a second OK does the rest.
TEST_F(BankDialog, AStoppedRunKeepsTheWindowOpen) {
  // Makes the edit of payout 2 fail as if another user had it open. Rows 1 and 3 are still
  // printed, so the failure does not end the run.
  g_failEdit = {2};
  CDopisywanieOperBankDlg d(kModeTransfers, host(), L"(1,2)", nullptr, 0, false, false);
  ScriptedUser user;
  user.Press(IDOK)
      .Answer(IDOK, L"Nie wydrukowano pozycji 2 (Nowak Jan, 200,00 zł): Obiekt jest edytowany przez innego "
                    L"użytkownika.\nWydrukowano pozycje: 1, 3.\nLiczba wydrukowanych pozycji: 2 z 3")
      .Do(L"still open",
          [](CDialog& dlg) {
            EXPECT_FALSE(dlg.IsEnded());
            EXPECT_EQ(Rows(dlg), (Lines{L"1 1000 0", L"2 200 1", L"3 45 0"}));
            // Cleared between the two presses of OK, as both happen within one DoModal. The checks
            // above are EXPECTs, so this line is reached even when one of them fails.
            g_failEdit.clear();
          })
      .Press(IDOK)
      .Answer(IDOK, L"Liczba wydrukowanych pozycji: 1 z 1");
  EXPECT_EQ(d.DoModal(), IDOK);
  // Payouts 1 and 2 and the component of payout 1 are marked. Row 3 of this window is that
  // component, hence the 4 in the fourth entry and not in the third.
  EXPECT_EQ(Bits(), (std::vector<LONG>{4, 4, 0, 4, 0}));
}

// The merge option: ticked it merges at once and is stored; modes 1 and 4
// open with it applied, mode 2 opens unmerged; right 51 refused disables it.
TEST_F(BankDialog, TheMergeOption) {
  {
    // Merging turns four rows into two: the three payouts go to one account and become one row,
    // while the component row, paid to another account, stays by itself. The run stores the ticked
    // option for the dialogs opened further down.
    CDopisywanieOperBankDlg d(kModeTransfers, host(), L"(1,2,3)", nullptr, 0, false, false);
    ScriptedUser user;
    user.Tick(kMerge)
        .Do(L"merged", [](CDialog& dlg) { EXPECT_EQ(Rows(dlg).size(), 2u); })
        .Press(IDOK)
        .Answer(IDOK, L"2 z 2");
    EXPECT_EQ(d.DoModal(), IDOK);
  }
  // The run above marked the payouts and the component, which keep their marks in separate tables.
  // Both are reset so that the last check of the test can tell by zeros that cancelling wrote
  // nothing.
  exec(L"UPDATE plb_Wyplata SET wyp_BylKWPrzelewWydruk = 0");
  exec(L"UPDATE plb_WyplataSkladnik SET wyps_BylKWPrzelewWydruk = 0");
  for (LONG mode : {kModeTransfers, kModeBank}) {
    SCOPED_TRACE(mode);
    CDopisywanieOperBankDlg d(mode, host(), L"(1,2,3)", nullptr, 0, false, false);
    ScriptedUser user;
    user.Do(L"opened", [mode](CDialog& dlg) {
          // The stored option is the same for both modes. Only the transfers window applies it on
          // opening: two rows there, four in the bank window.
          const bool merged = mode == kModeTransfers;
          EXPECT_EQ(dlg.GetDlgItemAs<::ui::CButton>(kMerge)->GetCheck(), merged ? BST_CHECKED : BST_UNCHECKED);
          EXPECT_EQ(Rows(dlg).size(), merged ? 2u : 4u);
        }).Cancel();
    EXPECT_EQ(d.DoModal(), IDCANCEL);
  }
  // The refusal is stored before the last dialog is built, so it is in place when the window
  // opens.
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone) VALUES (1, 51, 0)");
  CDopisywanieOperBankDlg d(kModeTransfers, host(), L"(1)", nullptr, 0, false, false);
  ScriptedUser user;
  user.Do(L"guarded", [](CDialog& dlg) {
        EXPECT_FALSE(Enabled(dlg, kMerge));
        EXPECT_TRUE(dlg.GetDlgItem(kMerge)->GetInfoIcon().shown);
      }).Cancel();
  d.DoModal();
  // Cancel changes nothing.
  EXPECT_EQ(Bits(), (std::vector<LONG>{0, 0, 0, 0, 0}));
}

// Mode 2: the kinds follow the calling window, the period way empties the
// grid until "Pokaż", its checks, a cancelled month dialog, and the way
// back to the window's first load.
TEST_F(BankDialog, ThePeriodWay) {
  // The fifth constructor argument carries the kind of the calling window: 0 preselects payouts, 1
  // preselects bills.
  for (LONG kind : {0, 1}) {
    CDopisywanieOperBankDlg d(kModeBank, host(), L"(1)", nullptr, kind, false, false);
    ScriptedUser user;
    user.Do(L"kinds", [kind](CDialog& dlg) {
          EXPECT_EQ(Text(dlg, kKinds), kind ? L"rachunki" : L"wypłaty");
          EXPECT_EQ(Text(dlg, kPeriod), L"bieżący miesiąc");
          EXPECT_FALSE(Enabled(dlg, kShow));
          EXPECT_EQ(Text(dlg, IDOK), L"Zapisz");
          EXPECT_EQ(dlg.GetDlgItem(kPeriod)->GetStyle() & 0x22, DWORD{0x20});
        }).Cancel();
    d.DoModal();
  }
  CDopisywanieOperBankDlg d(kModeBank, host(), L"(1,2)", nullptr, 0, false, false);
  ScriptedUser user;
  // Row 1 is deselected on purpose before the period way is taken. The final step expects it
  // chosen again, which shows that going back loads the positions anew and does not restore the
  // grid as it was left. In between, the period from 31 March to 31 March finds rows, so both end
  // days belong to a period.
  user.PickRow(kGrid, 1)
      .Press(kDeselect)
      .Radio(kWayPeriod)
      .Do(L"empty", [](CDialog& dlg) {
        EXPECT_TRUE(Rows(dlg).empty());
        EXPECT_TRUE(Enabled(dlg, kShow));
      })
      .Choose(kKinds, L"wypłaty i rachunki")
      .Choose(kPeriod, L"dowolny okres")
      .Type(CDowolnyOkresDlg::IDC_OD, L"2024-03-31")
      .Type(CDowolnyOkresDlg::IDC_DO, L"2024-03-31")
      .Press(IDOK)
      .Do(L"one day", [](CDialog& dlg) { EXPECT_EQ(Text(dlg, kPeriod), L"od 2024-03-31 do 2024-03-31"); })
      .Press(kShow)
      .Do(L"the payouts of March", [](CDialog& dlg) { EXPECT_EQ(Rows(dlg).size(), 3u); })
      .Choose(kPeriod, L"dowolny miesiąc")
      .Cancel()
      .Do(L"kept", [](CDialog& dlg) {
        // The combo already stood on the month entry when its dialog was cancelled. Kind, text and
        // rows all have to be those of the period before.
        EXPECT_EQ(Bank(dlg).PeriodKind(), kPeriodAny);
        EXPECT_EQ(Text(dlg, kPeriod), L"od 2024-03-31 do 2024-03-31");
        EXPECT_EQ(Rows(dlg).size(), 3u);
      })
      .Do(L"reversed", [](CDialog& dlg) {
        // Sets the period on the object directly, with its start after its end, so that it is
        // kShow that has to turn it down.
        Bank(dlg).SetPeriod(CBroOleDateTime(2024, 3, 31), CBroOleDateTime(2024, 3, 1));
      })
      .Press(kShow)
      .Do(L"refused", [](CDialog& dlg) {
        // A refused period leaves an empty grid, not the three rows of the last good one.
        EXPECT_TRUE(Rows(dlg).empty());
        const auto& log = dlg.ShownLog();
        // ASSERT and not EXPECT: calling back() on an empty log would be undefined.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().caption, kPeriodCaption);
        EXPECT_EQ(log.back().text, kPeriodMessage);
      })
      .Radio(kWayChoice)
      .Do(L"the first load again", [](CDialog& dlg) {
        EXPECT_EQ(Rows(dlg), (Lines{L"1 1000 1", L"2 200 1", L"3 45 1"}));
        EXPECT_FALSE(Enabled(dlg, kShow));
      })
      .Cancel();
  d.DoModal();
}

// "Odznacz Rozliczone" through the window tests the mode's own bit.
TEST_F(BankDialog, DeselectingTheSettledPerMode) {
  // Each payout gets the mark of one mode: 4 for transfers, 2 for bank operations, 1 for cash. The
  // amount in wyp_DoReki gives all three a cash row, so that cash mode has rows to test.
  exec(L"UPDATE plb_Wyplata SET wyp_DoReki = 10, wyp_BylKWPrzelewWydruk = 4 WHERE wyp_Id = 1");
  exec(L"UPDATE plb_Wyplata SET wyp_DoReki = 10, wyp_BylKWPrzelewWydruk = 2 WHERE wyp_Id = 2");
  exec(L"UPDATE plb_Wyplata SET wyp_DoReki = 10, wyp_BylKWPrzelewWydruk = 1 WHERE wyp_Id = 3");
  struct Case {
    LONG mode;
    Lines chosen;
  };
  // In every mode exactly the payout with that mode's bit is cleared; the other two stay chosen
  // though they carry marks of other modes. The fourth flag of the bank and transfers modes
  // belongs to the component row, which has its own, unset mark.
  for (const Case& c : {Case{kModeCash, {L"1", L"1", L"0"}}, Case{kModeBank, {L"1", L"0", L"1", L"1"}},
                        Case{kModeTransfers, {L"0", L"1", L"1", L"1"}}}) {
    SCOPED_TRACE(c.mode);
    CDopisywanieOperBankDlg d(c.mode, host(), L"(1,2,3)", nullptr, 0, false, false);
    ScriptedUser user;
    user.Press(kDeselectSettled)
        .Do(L"checked",
            [&c](CDialog& dlg) {
              Lines chosen;
              // The chosen flag is the last character of a row's text: "2 200 0" gives "0".
              for (const std::wstring& r : Rows(dlg)) chosen.push_back(r.substr(r.size() - 1));
              EXPECT_EQ(chosen, c.chosen);
            })
        .Cancel();
    d.DoModal();
  }
}

// Row 0 of the merged grid stands for three payouts, row 1 for a single component. The first opens
// the preview, a nested dialog that receives the steps until its own IDOK; the second brings only
// a message.
TEST_F(BankDialog, ThePreviewOfAMergedRow) {
  CDopisywanieOperBankDlg d(kModeTransfers, host(), L"(1,2,3)", nullptr, 0, false, false);
  ScriptedUser user;
  user.Tick(kMerge)
      .Do(L"merged", [](CDialog& dlg) { ASSERT_EQ(Rows(dlg).size(), 2u); })
      .Do(L"no current row", [](CDialog& dlg) {
        // With no current row the command has to open nothing, as the next step picks a row in the
        // main dialog's grid.
        Bank(dlg).Container().GetGrid()->SetCurrentRow(-1);
        dlg.SendCommand(kShowMerged, HLN_CLICKED);
      })
      .PickRow(kGrid, 0)
      .Press(kShowMerged)
      .Do(L"the members", [](CDialog& dlg) {
        auto& preview = dynamic_cast<CDopisywanieOperPodgladDlg&>(dlg);
        EXPECT_EQ(preview.GetTemplate().caption, L"Podgląd scalonych wpisów");
        EXPECT_EQ(preview.GetFlxProfileSection(), L"CDopisywanieOperPodgladDlg - przelewy");
        Lines amounts;
        CBaseGrid* g = preview.Container().GetGrid();
        for (int r = 0; r < g->GetDataRowCount(); ++r) {
          Variant v;
          g->GetValueFromRow(r, L"Kwota", &v);
          amounts.push_back(std::to_wstring(v.to_cy().int64 / 10000));
        }
        // The preview lists the payouts behind the row as they were before merging, here again
        // without their fractions.
        EXPECT_EQ(amounts, (Lines{L"1000", L"200", L"30"}));
        preview.Resize(520, 300);
        RECT ok{};
        preview.GetDlgItem(IDOK)->GetWindowRect(&ok);
        EXPECT_EQ(ok.left, 350);
        EXPECT_EQ(ok.top, 270);
      })
      .Press(IDOK)
      .Do(L"kept", [](CDialog& dlg) {
        EXPECT_EQ(Bank(dlg).Container().GetGrid()->GetCurrentRow(), 0);
        EXPECT_EQ(Rows(dlg).size(), 2u);
      })
      .PickRow(kGrid, 1)
      .Do(L"not merged", [](CDialog& dlg) { dlg.SendCommand(kShowMergedCommand); })
      .Answer(IDOK, kNotMergedMessage)
      .Cancel();
  d.DoModal();
  // No row has the id 99, so there are no members to show and the call fails.
  EXPECT_EQ(d.ShowMergedMembers(Variant(int32_t{99})), E_FAIL);
}

// A right click on the grid opens its one-item menu: grayed without a row,
// on a row the preview of that row (or the message when it is not merged).
TEST_F(BankDialog, TheGridsContextMenuShowsTheMergedMembersOfTheClickedRow) {
  CDopisywanieOperBankDlg d(kModeTransfers, host(), L"(1,2,3)", nullptr, 0, false, false);
  ::ui::testing::MenuWatchingUser user;
  // Counts how often the preview step ran. One is right: the grayed menu opens nothing and the
  // click on row 1 ends in the message.
  int previews = 0;
  user.Tick(kMerge)
      .Do(L"no current row", [](CDialog& dlg) { Bank(dlg).Container().GetGrid()->SetCurrentRow(-1); })
      .RightClick(kGrid)
      .ChooseMenuItem(0)
      .RightClick(kGrid, 0)
      .ChooseMenuItem(kShowMergedCommand)
      .Do(L"the members",
          [&previews](CDialog& dlg) {
            auto& preview = dynamic_cast<CDopisywanieOperPodgladDlg&>(dlg);
            ++previews;
            EXPECT_EQ(preview.Container().GetGrid()->GetDataRowCount(), 3);
          })
      .Press(IDOK)
      .Do(L"kept", [](CDialog& dlg) { EXPECT_EQ(Bank(dlg).Container().GetGrid()->GetCurrentRow(), 0); })
      .RightClick(kGrid, 1)
      .ChooseMenuItem(kShowMergedCommand)
      .Answer(IDOK, kNotMergedMessage)
      .Do(L"row 1 current", [](CDialog& dlg) { EXPECT_EQ(Bank(dlg).Container().GetGrid()->GetCurrentRow(), 1); })
      .Cancel();
  d.DoModal();
  EXPECT_EQ(previews, 1);
  using States = std::map<UINT, bool>;
  // One entry for each right click, mapping the command to whether it was enabled. The item is
  // enabled on row 1 too, although that row is not merged: the menu looks only at whether there is
  // a row, and the message covers the rest.
  EXPECT_EQ(user.shown, (std::vector<States>{{{kShowMergedCommand, false}}, {{kShowMergedCommand, true}},
                                             {{kShowMergedCommand, true}}}));
  const ::ui::CMenu menu = CDopisywanieOperBankDlg::GridMenu();
  ASSERT_EQ(menu.GetMenuItemCount(), 1);
  std::wstring text;
  // MF_BYPOSITION makes 0 an index; otherwise it would be taken as a command id.
  menu.GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_EQ(text, L"&Podgląd scalonych");
}

}  // namespace
}  // namespace payroll::bank
