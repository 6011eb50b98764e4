// The parameter dialogs opened as the host opens them (the object's view in
// edit), driven by a scripted user.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "base/object/lock.h"
#include "host/help_testing.h"
#include "host/itf/parameters.h"
#include "host/params/institution.h"
#include "host/params/update.h"
#include "host/rates_service.h"
#include "place/dialogs.h"
#include "place/params.h"
#include "place/rates_binding.h"
#include "place/vedor_testing.h"
#include "platform/db/internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dlg_exchange.h"
#include "varimo/dlg_tips.h"

namespace {

using ui::testing::ScriptedUser;
using vedor::testing::day;
using vedor::testing::VedorFixture;
using vedor::testing::zl;

// This is the name under which the rate service finds the rate. The download tests spell the same
// text out in their SQL and in the message they expect, so a change here has to be made there too.
const wchar_t kThreshold[] = L"Próg podatku dochodowego - 1";

// Each test first writes a script on a ScriptedUser and then calls open(), which plays it and
// comes back once the dialog has closed. The host's answer tells how it closed: S_OK after OK,
// S_FALSE after Cancel. Checks of the database therefore stand after open(), and checks of the
// controls inside the Do steps.
class DialogsTest : public VedorFixture {
 protected:
  // Opens the object's edit window; the result of the host's call.
  HRESULT open(REFCLSID clsid) {
    auto view = load<IPtxItemView>(clsid);
    // E_FAIL differs from both S_OK and S_FALSE, so an object without a view fails the expectation
    // of either kind of test instead of being called through a null pointer.
    if (!view) return E_FAIL;
    return view->OpenView(nullptr, provider());
  }
  // A rate as a fresh service reads it.
  com::Variant rate(const wchar_t* name, LONG type, DATE date) {
    // A new service on the same connection sees what has been stored, not the edits that a
    // dialog's own service may have held.
    auto s = vedor::RequireRatesService();
    EXPECT_EQ(s->PutConnection(connection.get()), S_OK);
    com::Variant v;
    vedor::ReadRate(s.get(), name, type, date, &v);
    return v;
  }
  // SQLite's own text (a trigger), on the test's connection.
  void sqlite_exec(const std::string& sql) {
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(connection->state().db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
        << (err ? err : "") << "\n" << sql;
    // SQLite allocates the error text and leaves it to the caller to free. Freeing the null
    // pointer left by a successful call does nothing.
    sqlite3_free(err);
  }
  // Returns the first column of the result as a number, so the query has to yield a row.
  LONG column(const wchar_t* sql) {
    auto rs = connection->Execute(sql);
    return rs->Fields()->Item(LONG{0})->Value().to_long();
  }
};

// The rate editor opens on top of the tax dialog, so the first IDOK of the script closes the
// editor and the last one the dialog. The new amount is dated 2027-03-01 and shows in the control
// only after the dialog's date has been moved to that day.
TEST_F(DialogsTest, IncomeTaxDialogChangesADatedRateThroughTheServiceAndStoresItOnOk) {
  const com::Variant before = rate(kThreshold, 0, day(2027, 3, 1));
  // Makes sure a currency amount was really read; otherwise the last comparison with this value
  // could succeed on two equally empty results.
  ASSERT_EQ(before.vt, VT_CY);
  {
    ScriptedUser user;
    user.Do(L"shows the threshold",
            [&](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(16784), L"120000,00 zł"); })
        .Press(16784)  // the service's editor of the rate
        .Type(host::IDC_RATE_DATE, L"2027-03-01")
        .Type(host::IDC_RATE_AMOUNT, L"130000,00")
        .Press(host::IDC_RATE_ADD)
        .Press(IDOK)
        .Do(L"shows the new value and is modified",
            [&](ui::CDialog& d) {
              // This holds as long as the dialog opens on a day before 2027-03-01, the day from
              // which the new amount applies.
              EXPECT_EQ(d.GetDlgItemText(16784), L"120000,00 zł");  // still the value of today's date
              // The reference form of dynamic_cast throws when the dialog is of another type, so
              // the step cannot pass without asking IsModified.
              EXPECT_TRUE(dynamic_cast<CPtxDialog&>(d).IsModified());
            })
        .Type(vedor::IDC_DATE, L"2027-03-01")
        .Press(vedor::IDC_SHOW)
        .Do(L"the value at the new date",
            [&](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(16784), L"130000,00 zł"); })
        .Press(IDOK);
    EXPECT_EQ(open(CLSID_CoParametryPodatekDochodowy), S_OK);
  }
  // The two days lie on either side of the boundary: 2027-03-01 itself already has 130000, while
  // 2027-02-28 keeps the amount read at the start.
  EXPECT_EQ(rate(kThreshold, 0, day(2027, 3, 1)), com::Variant(zl(130000)));
  EXPECT_EQ(rate(kThreshold, 0, day(2027, 2, 28)), before);
}

// The edit is accepted in the rate editor and then given up in the dialog around it. Only the
// outer dialog's OK stores rates, so the editor's OK alone must leave nothing behind.
TEST_F(DialogsTest, IncomeTaxEditsAreDroppedOnCancel) {
  {
    ScriptedUser user;
    // IDOK here answers the rate editor; Cancel then closes the tax dialog itself.
    user.Press(16784)
        .Type(host::IDC_RATE_DATE, L"2027-03-01")
        .Type(host::IDC_RATE_AMOUNT, L"130000,00")
        .Press(host::IDC_RATE_ADD)
        .Press(IDOK)
        .Cancel();
    EXPECT_EQ(open(CLSID_CoParametryPodatekDochodowy), S_FALSE);
  }
  // A fresh service still finds 120000 on the date for which 130000 had been entered.
  EXPECT_EQ(rate(kThreshold, 0, day(2027, 3, 1)), com::Variant(zl(120000)));
}

// The number of brackets is itself a dated rate, edited through control 16798. The new entry is
// dated in the past, 2020-01-01, so that it applies on the day the dialog shows.
TEST_F(DialogsTest, TheScaleDecidesWhetherTheThirdBracketIsShown) {
  ScriptedUser user;
  user.Do(L"two brackets",
          [&](ui::CDialog& d) {
            // With two brackets, the controls that belong to the third one are hidden, not merely
            // disabled.
            for (UINT id : {16785u, 16788u, 16803u, 16804u}) EXPECT_FALSE(d.GetDlgItem(id)->IsShown()) << id;
            EXPECT_EQ(d.GetDlgItemText(16798), L"2-stopniowa");
          })
      .Press(16798)
      .Type(host::IDC_RATE_DATE, L"2020-01-01")
      .Choose(host::IDC_RATE_CHOICE, L"3-stopniowa")
      .Press(host::IDC_RATE_ADD)
      .Press(IDOK)
      .Do(L"three brackets at once",
          [&](ui::CDialog& d) {
            // No press of IDC_SHOW comes between the editor's OK and this check, so the press of
            // the rate control has to update the visibility by itself.
            for (UINT id : {16785u, 16788u, 16803u, 16804u}) EXPECT_TRUE(d.GetDlgItem(id)->IsShown()) << id;
          })
      .Cancel();
  EXPECT_EQ(open(CLSID_CoParametryPodatekDochodowy), S_FALSE);
}

// Each half turns off one host switch and looks both at the controls it governs and at others that
// must stay usable, so a switch that reaches too far fails as well.
TEST_F(DialogsTest, IncomeTaxHostSwitches) {
  switch_off(184, L"Brak parametrów 2017.");
  ScriptedUser user;
  user.Do(L"2017 group disabled, the rest editable", [&](ui::CDialog& d) {
        EXPECT_EQ(GetInfoIconTitle(d.GetDlgItem(16827)), L"Uwaga!");
        // The text beside the control is the one given to the switch above, so it comes from the
        // host and not from the dialog.
        EXPECT_EQ(d.GetDlgItem(16827)->GetInfoIcon().text, L"Brak parametrów 2017.");
        EXPECT_FALSE(d.GetDlgItem(16827)->IsWindowEnabled());
        // The download button 16728 follows switch 184 together with the controls of the 2017
        // group.
        for (UINT id : {16817u, 16826u, 16828u, 16840u, 16728u}) EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        for (UINT id : {16784u, 16786u, 16789u, 16802u}) EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        // Control 16802 depends on switch 237, which is still on here, so it carries no warning
        // icon.
        EXPECT_TRUE(GetInfoIconTitle(d.GetDlgItem(16802)).empty());
      })
      .Cancel();
  EXPECT_EQ(open(CLSID_CoParametryPodatekDochodowy), S_FALSE);

  // Turns 184 back on before 237 goes off. Otherwise the controls disabled by the first half would
  // still be disabled in the second.
  exec(L"UPDATE host_Uprawnienie SET hu_Dozwolone = 1 WHERE hu_Numer = 184");
  switch_off(237);
  ScriptedUser again;
  again.Do(L"only the PIT exemption limit disabled", [&](ui::CDialog& d) {
         EXPECT_FALSE(d.GetDlgItem(16802)->IsWindowEnabled());
         EXPECT_EQ(GetInfoIconTitle(d.GetDlgItem(16802)), L"Uwaga!");
         for (UINT id : {16817u, 16826u, 16728u, 16784u}) EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
       })
      .Cancel();
  EXPECT_EQ(open(CLSID_CoParametryPodatekDochodowy), S_FALSE);
}

// The first OK is refused because 16812 is empty, and the second goes through after 58 has been
// typed. One script thus covers both the refusal and the recovery from it.
TEST_F(DialogsTest, ContributionDialogRefusesAnEmptyAgeLimitAtItsControl) {
  ScriptedUser user;
  user.Do(L"loaded from the record", [&](ui::CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(16812), L"55");
        EXPECT_EQ(d.GetDlgItemText(16813), L"60");
        EXPECT_EQ(d.IsDlgButtonChecked(2425), BST_CHECKED);
        EXPECT_TRUE(d.GetDlgItem(16765)->IsShown());
      })
      .Type(16812, L"")
      .Press(IDOK)
      .Do(L"the error stands at the control and the dialog stays open", [&](ui::CDialog& d) {
        // The refused OK must leave the dialog running, since the following steps correct the
        // value in this same window.
        EXPECT_FALSE(d.IsEnded());
        EXPECT_TRUE(dynamic_cast<CPtxDialog&>(d).HasErrorMark(16812));
        // Compares with the exchange code's own constant, so rewording the message does not break
        // the test.
        EXPECT_EQ(d.GetDlgItem(16812)->GetInfoIcon().text, varimo::dlgtext::kRequired);
      })
      .Type(16812, L"58")
      .Untick(2425)
      .Press(IDOK);
  EXPECT_EQ(open(CLSID_CoParametrySkladkiZus), S_OK);
  // Both values come from the second OK: the corrected limit 58, and 1 for the box 2425 that was
  // unticked.
  EXPECT_EQ(column(L"SELECT gp_LimitWiekuFPFGSPKobiet FROM plb_Parametr WHERE gp_Id = 1"), 58);
  EXPECT_EQ(column(L"SELECT gp_WersjaPlatnika FROM plb_Parametr WHERE gp_Id = 1"), 1);
}

// The first half saves with both switches off, the second shows the balloon with them on. The
// order matters, because the second dialog loads the record that the first one stored.
TEST_F(DialogsTest, ContributionDialogTipAndHostSwitches) {
  switch_off(222);
  switch_off(89);
  ScriptedUser user;
  user.Do(L"KEDU box cleared and disabled, FP box and ages disabled", [&](ui::CDialog& d) {
        // The box is cleared even though the record loads it as ticked, unlike the age limits,
        // which are disabled but keep their values.
        EXPECT_EQ(d.IsDlgButtonChecked(2425), BST_UNCHECKED);
        EXPECT_FALSE(d.GetDlgItem(2425)->IsWindowEnabled());
        for (UINT id : {16726u, 16812u, 16813u, 16814u, 16815u, 16816u})
          EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_EQ(d.GetDlgItemText(16812), L"55");
      })
      .Press(IDOK);
  EXPECT_EQ(open(CLSID_CoParametrySkladkiZus), S_OK);
  // The cleared state of the disabled box is saved like a user's own untick, as 1, while the
  // disabled age limit is written back as the 55 it showed.
  EXPECT_EQ(column(L"SELECT gp_WersjaPlatnika FROM plb_Parametr WHERE gp_Id = 1"), 1);
  EXPECT_EQ(column(L"SELECT gp_LimitWiekuFPFGSPKobiet FROM plb_Parametr WHERE gp_Id = 1"), 55);

  // Without their rows the switches count as on, so the box can be used again.
  exec(L"DELETE FROM host_Uprawnienie");
  ScriptedUser tip;
  // The first half stored 1, the value of an unticked box, so the script has to tick it before
  // unticking can be a change.
  tip.Tick(2425)
      .Untick(2425)
      .Do(L"the KEDU4 tip", [&](ui::CDialog& d) {
        const ui::Balloon& b = d.GetDlgItem(2425)->GetBalloon();
        EXPECT_TRUE(b.shown);
        EXPECT_EQ(b.title, vedor::kKeduTipTitle);
        EXPECT_EQ(b.text, vedor::kKeduTip);
      })
      .Cancel();
  EXPECT_EQ(open(CLSID_CoParametrySkladkiZus), S_FALSE);
}

// Participation decides only whether the controls are enabled. The institution and the rates are
// loaded either way, so a user who ticks 16846 finds the earlier values in place.
TEST_F(DialogsTest, PlanDialogParticipationEnablesTheInstitutionAndRates) {
  exec(L"INSERT INTO ppk_Instytucja (ppki_Id, ppki_Nazwa) VALUES (5, N'Instytucja A'), (6, N'Instytucja B')");
  // Institution 6 is stored together with participation 0, so the dialog has a value to show in a
  // disabled list.
  exec(L"UPDATE ppk_Parametry SET ppkp_Uczestnictwo = 0, ppkp_IdInstytucji = 6 WHERE ppkp_Id = 1");
  ScriptedUser user;
  user.Do(L"not taking part: disabled but showing their values", [&](ui::CDialog& d) {
        for (UINT id : {16848u, 16856u, 30381u, 16859u, 16852u, 16853u, 16854u})
          EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_EQ(d.GetDlgItemText(16856), L"Instytucja B");
        EXPECT_EQ(d.GetDlgItemText(16852), L"1,50 %");
        EXPECT_EQ(d.GetDlgItemText(16859), L"Tak");
      })
      .Tick(16846)
      .Do(L"taking part", [&](ui::CDialog& d) {
        for (UINT id : {16848u, 16856u, 16859u, 16852u, 16854u}) EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
      })
      .Choose(16856, L"Instytucja A")
      .Press(IDOK);
  EXPECT_EQ(open(CLSID_CoParametryPPK), S_OK);
  // The script chooses by name and the record keeps the id: \"Instytucja A\" was inserted with 5,
  // which replaces the 6 set at the start.
  EXPECT_EQ(column(L"SELECT ppkp_IdInstytucji FROM ppk_Parametry WHERE ppkp_Id = 1"), 5);
  // Any non-zero number counts as true, so the test does not depend on which one is stored.
  EXPECT_NE(column(L"SELECT ppkp_Uczestnictwo FROM ppk_Parametry WHERE ppkp_Id = 1"), 0);
}

// "Pobierz aktualne parametry": the host's download adds what the company
// lacks, the controls show the values as they now are, and the user is told.
TEST_F(DialogsTest, DownloadAddsBackAMissingRateAndThenFindsNothingToAdd) {
  // With the entry of 2022-01-01 gone, the next older one applies and the control shows 85528,00
  // until the download puts 120000,00 back.
  exec(L"DELETE FROM host_Stawka WHERE hs_Nazwa = N'Próg podatku dochodowego - 1' AND hs_DataOd = '2022-01-01 00:00:00'");
  ScriptedUser user;
  user.Do(L"the value of the older catalogue",
          [&](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(16784), L"85528,00 zł"); })
      .Press(vedor::IDC_DOWNLOAD)
      .Answer(IDOK, L"Próg podatku dochodowego - 1 od 2022-01-01: 120000.00")
      .Answer(IDOK, L"Aktualizacja zakończona powodzeniem.")
      .Do(L"the added value shown",
          [&](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(16784), L"120000,00 zł"); })
      .Press(vedor::IDC_DOWNLOAD)
      .Answer(IDOK, L"Stawki ustawowe są aktualne: nie było czego dodać.")
      .Answer(IDOK, L"Aktualizacja zakończona powodzeniem.")
      .Cancel();
  // The dialog is cancelled and the downloaded rate is still there below: a download is stored at
  // once and does not wait for the dialog's OK.
  EXPECT_EQ(open(CLSID_CoParametryPodatekDochodowy), S_FALSE);
  EXPECT_EQ(rate(kThreshold, 0, day(2022, 1, 1)), com::Variant(zl(120000)));
}

TEST_F(DialogsTest, DownloadUnderALockHeldElsewhereSaysSoAndRebindsTheControls) {
  exec(L"DELETE FROM host_Stawka WHERE hs_Nazwa = N'Próg podatku dochodowego - 1' AND hs_DataOd = '2022-01-01 00:00:00'");
  // The lock is taken on a second connection, which plays the other workstation. It is declared
  // after that connection, so it is destroyed first, while the connection still exists.
  auto other = db.connect();
  CObjectLock elsewhere;
  // An assertion, because without this lock the download would go ahead and the script would meet
  // different messages.
  ASSERT_EQ(elsewhere.Lock(other.get(), host::params::kRatesUpdateLockType, host::params::kRatesUpdateLockId), S_OK);
  ScriptedUser user;
  user.Press(vedor::IDC_DOWNLOAD)
      .Answer(IDOK, L"Trwa aktualizacja na innym stanowisku.")
      .Do(L"nothing added", [&](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(16784), L"85528,00 zł"); })
      .Cancel();
  EXPECT_EQ(open(CLSID_CoParametryPodatekDochodowy), S_FALSE);
  // Exactly one message means that the completion text did not follow the refusal. The size is
  // asserted first because the next line reads element 0.
  ASSERT_EQ(instance->sink().messages().size(), 1u);
  EXPECT_EQ(instance->sink().messages()[0].text, L"Trwa aktualizacja na innym stanowisku.");
}

// The add button opens the host's own window over the plan dialog. It is first cancelled, which
// must change nothing, and then saved, which must add the institution and select it.
TEST_F(DialogsTest, PlanDialogAddsAnInstitutionThroughTheHostWindow) {
  exec(L"INSERT INTO ppk_Instytucja (ppki_Id, ppki_Nazwa) VALUES (5, N'Instytucja A')");
  exec(L"UPDATE ppk_Parametry SET ppkp_Uczestnictwo = 1, ppkp_IdInstytucji = 5 WHERE ppkp_Id = 1");
  ScriptedUser user;
  user.Press(30381)
      .Do(L"the host's institution window", [&](ui::CDialog& d) { EXPECT_EQ(d.GetWindowText(), L"Instytucja PPK"); })
      .Cancel()
      .Do(L"closed without saving: the list as it was",
          [&](ui::CDialog& d) {
            EXPECT_EQ(d.GetDlgItemAs<ui::CComboBox>(16856)->GetCount(), 1);
            EXPECT_EQ(d.GetDlgItemText(16856), L"Instytucja A");
            // Opening and cancelling the host's window does not count as an edit of the plan
            // dialog.
            EXPECT_FALSE(dynamic_cast<CPtxDialog&>(d).IsModified());
          })
      .Press(30381)
      .Type(host::params::IDC_INSTITUTION_NAME, L"Bank PPK S.A.")
      .Type(host::params::IDC_INSTITUTION_NUMBER, L"PPK-17")
      .Type(host::params::IDC_INSTITUTION_ADDRESS, L"ul. Krótka 1, Kraków")
      .Press(IDOK)
      .Do(L"the list shows the new institution, chosen",
          [&](ui::CDialog& d) {
            EXPECT_EQ(d.GetDlgItemAs<ui::CComboBox>(16856)->GetCount(), 2);
            EXPECT_EQ(d.GetDlgItemText(16856), L"Bank PPK S.A.");
            // Here the new choice alone marks the dialog as modified; the script has changed
            // nothing else in it.
            EXPECT_TRUE(dynamic_cast<CPtxDialog&>(d).IsModified());
          })
      .Press(IDOK);
  EXPECT_EQ(open(CLSID_CoParametryPPK), S_OK);
  // The test does not choose the new row's id, so it is looked up by name, number and address,
  // which also checks that all three were saved.
  const LONG id = column(L"SELECT ppki_Id FROM ppk_Instytucja WHERE ppki_Nazwa = N'Bank PPK S.A.' AND "
                         L"ppki_Numer = N'PPK-17' AND ppki_Adres = N'ul. Krótka 1, Kraków'");
  EXPECT_NE(id, 5);
  EXPECT_EQ(column(L"SELECT ppkp_IdInstytucji FROM ppk_Parametry WHERE ppkp_Id = 1"), id);
}

// The FEP row and host switch 117 at the transfer day follow the interfaces
// the host data provider answers (by the product profile).
TEST_F(DialogsTest, ContributionWindowWithAndWithoutEachProviderInterface) {
  // The switch is off in every case, so the only thing that varies is whether the dialog asks for
  // it.
  switch_off(117, L"Dzień przekazania ustala program.");
  // A null face stands for an empty profile: the FEP row is shown and 117 is not asked. The Fep
  // interface hides the row, and each of the three interfaces makes the dialog ask for 117.
  const struct {
    const IID* face;
    bool fep_shown;
    bool asks_117;
  } cases[] = {
      {nullptr, true, false},
      {&IID_IHostProviderFep, false, true},
      {&IID_IHostProviderTransferA, true, true},
      {&IID_IHostProviderTransferB, true, true},
  };
  for (const auto& c : cases) {
    const std::wstring entry = c.face ? com::to_wstring(*c.face) : L"(none)";
    SCOPED_TRACE(ui::Utf8(entry));
    // Empties the profile on every pass, so that a case sees its own interface and not those of
    // the cases before it.
    exec(L"DELETE FROM pd_ProduktProfil");
    if (c.face)
      connection->Execute(L"INSERT INTO pd_ProduktProfil (ppr_Skladnik) VALUES (?)", {com::Variant(entry)});
    // The instance's list of asked switches grows from pass to pass, so its length is noted here
    // and the search below starts from there.
    const size_t asked_before = instance->rights_asked().size();
    {
      ScriptedUser user;
      user.Do(L"the FEP row and the transfer day", [&](ui::CDialog& d) {
            EXPECT_EQ(d.GetDlgItem(16809)->IsShown(), c.fep_shown);
            EXPECT_EQ(d.GetDlgItem(16761)->IsShown(), c.fep_shown);
            // The day is disabled exactly when 117 is asked, since the switch is off throughout.
            EXPECT_EQ(d.GetDlgItem(2213)->IsWindowEnabled(), !c.asks_117);
            EXPECT_EQ(d.GetDlgItem(2213)->GetInfoIcon().shown, c.asks_117);
            if (c.asks_117) {
              EXPECT_EQ(d.GetDlgItem(2213)->GetInfoIcon().text, L"Dzień przekazania ustala program.");
            }
          })
          .Cancel();
      EXPECT_EQ(open(CLSID_CoParametrySkladkiZus), S_FALSE);
    }
    const auto& asked = instance->rights_asked();
    const bool asked_117 = std::any_of(asked.begin() + static_cast<std::ptrdiff_t>(asked_before), asked.end(),
                                       [](const host::RightAsked& r) { return r.number == 117; });
    // Looks at the question itself and not just at its effect, so a dialog that asked for 117 and
    // ignored the answer would fail too.
    EXPECT_EQ(asked_117, c.asks_117);
  }
}

// The amount typed under 16734 must survive going back to 16733, which only disables the edit. The
// second half repeats the transfer for employment contracts, this time saving with 16734 chosen.
TEST_F(DialogsTest, ContractDefaultsTransferAmountFollowsTheRadioAndIsKept) {
  ScriptedUser user;
  user.Do(L"no transfer: amount disabled", [&](ui::CDialog& d) { EXPECT_FALSE(d.GetDlgItem(16648)->IsWindowEnabled()); })
      .Radio(16734)
      .Do(L"enabled at once", [&](ui::CDialog& d) { EXPECT_TRUE(d.GetDlgItem(16648)->IsWindowEnabled()); })
      .Type(16648, L"500,00")
      .Radio(16733)
      .Do(L"disabled again", [&](ui::CDialog& d) { EXPECT_FALSE(d.GetDlgItem(16648)->IsWindowEnabled()); })
      .Tick(16662, false)
      .Press(IDOK);
  EXPECT_EQ(open(CLSID_CoParametryUmowyCP), S_OK);
  auto rs = connection->Execute(L"SELECT * FROM pl_ParametrUmowyCP WHERE pucp_Id = 1");
  // Choosing 16733 is stored as 1; in the employment record below, 16734 is stored as 2.
  EXPECT_EQ(rs->Fields()->Item(L"pucp_PrzelewNaKonto")->Value().to_long(), 1);
  // The 500,00 is saved although its edit was disabled when OK was pressed.
  EXPECT_EQ(rs->Fields()->Item(L"pucp_PrzelewKwota")->Value(), com::Variant(zl(500)));
  EXPECT_EQ(rs->Fields()->Item(L"pucp_SkladkaFGSP")->Value(), com::Variant(false));
  // The script does not touch this amount, so the save has to leave it at 12.
  EXPECT_EQ(rs->Fields()->Item(L"pucp_RachPodatek")->Value(), com::Variant(zl(12)));

  ScriptedUser op;
  op.Radio(16734).Type(16648, L"250,50").Choose(16664, L"podwyższone").Press(IDOK);
  EXPECT_EQ(open(CLSID_CoParametryUmowyOPrace), S_OK);
  auto up = connection->Execute(L"SELECT * FROM pl_ParametrUmowyOPrace WHERE pup_Id = 1");
  EXPECT_EQ(up->Fields()->Item(L"pup_PrzelewNaKonto")->Value().to_long(), 2);
  // The second argument of zl gives the hundredths, so zl(250, 50) is the typed 250,50.
  EXPECT_EQ(up->Fields()->Item(L"pup_PrzelewKwota")->Value(), com::Variant(zl(250, 50)));
  EXPECT_EQ(up->Fields()->Item(L"pup_KosztyUzyskania")->Value().to_long(), 2);
}

// A failed save of the contract defaults (the table refuses the update) is
// shown to the user, the dialog stays open, and the stored record is untouched.
TEST_F(DialogsTest, ContractDefaultsSaveErrorIsShownAndTheRecordKept) {
  const struct {
    const CLSID* clsid;
    const wchar_t* table;
    const wchar_t* prefix;
  } cases[] = {{&CLSID_CoParametryUmowyCP, L"pl_ParametrUmowyCP", L"pucp"},
               {&CLSID_CoParametryUmowyOPrace, L"pl_ParametrUmowyOPrace", L"pup"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ui::Utf8(c.table));
    const std::wstring p = c.prefix;
    // For the first case this gives SELECT pucp_PrzelewNaKonto, pucp_PrzelewKwota FROM
    // pl_ParametrUmowyCP WHERE pucp_Id = 1.
    const std::wstring select = L"SELECT " + p + L"_PrzelewNaKonto, " + p + L"_PrzelewKwota FROM " + c.table +
                                L" WHERE " + p + L"_Id = 1";
    // Runs the query anew on each call, so the two calls compare the record before and after the
    // refused save.
    auto stored = [&] {
      auto rs = connection->Execute(select);
      return std::pair{rs->Fields()->Item(LONG{0})->Value(), rs->Fields()->Item(LONG{1})->Value()};
    };
    const auto before = stored();
    // The script picks 16734, which is saved as 2. If the record already held 2, finding it
    // unchanged would prove nothing.
    ASSERT_NE(before.first.to_long(), 2);
    // RAISE(ABORT, ...) undoes the update and makes it fail with the text 'test', the same text
    // the user then answers in the script.
    sqlite_exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON " + ui::Utf8(c.table) +
                " BEGIN SELECT RAISE(ABORT, 'test'); END");
    {
      ScriptedUser user;
      user.Radio(16734)
          .Type(16648, L"777,00")
          .Press(IDOK)
          .Answer(IDOK, L"test")
          .Do(L"still open with the edits", [&](ui::CDialog& d) { EXPECT_EQ(d.GetDlgItemText(16648), L"777,00"); })
          .Cancel();
      // The refused OK does not count: the dialog went on running until Cancel, and that is what
      // the host is told.
      EXPECT_EQ(open(*c.clsid), S_FALSE);
    }
    // The next case creates a trigger of the same name, which SQLite would refuse while this one
    // exists.
    sqlite_exec("DROP TRIGGER refuse_update");
    const auto after = stored();
    EXPECT_EQ(after.first, before.first);
    EXPECT_EQ(after.second, before.second);
  }
}

// Each parameter window, opened as the host opens it, asks the help for its
// topic.
TEST_F(DialogsTest, EachParameterWindowAsksHelpForItsTopic) {
  host::testing::ScratchHelp help;
  // Makes a callable that opens one window later, when the help check asks for it. The class id is
  // held by reference, which works because the constants passed in outlive the test.
  auto by = [this](const CLSID& clsid) { return [this, &clsid] { open(clsid); }; };
  const host::testing::HelpCase cases[] = {
      {"capital plans", by(CLSID_CoParametryPPK), L"G_Parametry_Pracowniczych_Planow_Kapitalowych"},
      {"income tax", by(CLSID_CoParametryPodatekDochodowy), L"Podatek_dochodowy"},
      {"contributions", by(CLSID_CoParametrySkladkiZus), L"Ubezpieczenia_i_fundusze_ZUS"},
      {"payouts and bills", by(CLSID_CoParametryWyplat), L"Parametry_wyplat_i_rachunkow"},
      {"civil-law contracts", by(CLSID_CoParametryUmowyCP), L"Parametry_umow_cywilnoprawnych"},
      {"employment contracts", by(CLSID_CoParametryUmowyOPrace), L"Parametry_umow_o_prace"},
  };
  // Every case shares the one scratch help, and a failure is reported under the case's own label.
  for (const auto& c : cases) host::testing::ExpectHelpOfWindow(help, c);
}

}  // namespace
