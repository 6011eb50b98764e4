/*
 * Drives the payroll parameter windows through their objects' ShowDialog and checks the outcome in
 * the database. In the scripted tests a ScriptedUser is first given its whole list of steps, then
 * ShowDialog runs them, so the checks inside the Do steps see the live window. The fixture loads
 * the record with key 1, puts it in edit mode, and plants refused rights as rows of the host's
 * permission table. What was saved is read back with plain SQL after the window has closed, while
 * the salary constants are also compared with what the rates service itself returns. Rows and
 * triggers stay in force until a test removes them, so the order of cases inside a loop often
 * matters.
 */
#include "payroll/ui/paramdlg.h"

#include <gtest/gtest.h>

#include "host/help_testing.h"
#include "host/rates_service.h"
#include "payroll/params/params_testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing.h"
#include "varimo/dates.h"
#include "varimo/dialog.h"

namespace payroll::ui {
namespace {

using com::ComPtr;
using com::Variant;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;

// Shared ground for the window tests. The two derived fixtures inherit its suite set-up, so the
// rates service and the dialog hooks are in place for them too.
class ParamWindows : public params::testing::ParamsFixture {
 protected:
  // The base suite is set up first, then the rates service is registered and the hooks are
  // installed. Without the hooks ShowDialog would not reach the windows tested here.
  static void SetUpTestSuite() {
    ParamsFixture::SetUpTestSuite();
    rates_cookie = host::register_rates_service();
    InstallParamDialogs();
  }
  // Undoes the set-up in reverse: the rates class is revoked while the base fixture's environment
  // still stands.
  static void TearDownTestSuite() {
    com::revoke_class(rates_cookie);
    ParamsFixture::TearDownTestSuite();
  }
  // One static cookie is enough for the derived fixtures as well: each test suite runs its own
  // set-up and tear-down pair, and suites run one after another, so a value is revoked before the
  // next one replaces it.
  static inline DWORD rates_cookie = 0;

  // Gives a new object with record 1 loaded and in edit mode, the state in which the tests show a
  // window. The checks are EXPECTs because the function returns a value, so after a failed load
  // the test still goes on with the object.
  template <class O>
  ComPtr<O> open() {
    ComPtr<O> o(new CPtxComObject<O>());
    EXPECT_EQ(o->GetItem()->Load(provider(), Variant(int32_t{1})), S_OK);
    EXPECT_EQ(o->GetItem()->Edit(), S_OK);
    return o;
  }
  // Refuses one host operation by inserting a permission row with hu_Dozwolone 0 and the reason to
  // be shown. The text is pasted into a quoted SQL literal, so it must hold no apostrophe. The row
  // stays until it is deleted, so a test that needs the right back has to remove it.
  void refuse(LONG right, const wchar_t* text = L"Funkcja niedostępna w tej wersji programu.") {
    exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) VALUES (1, " +
         std::to_wstring(right) + L", 0, N'" + text + L"')");
  }
  static bool enabled(CDialog& d, UINT id) { return d.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  // The cast is to a reference, so a window that is not a CPtxDialog throws std::bad_cast instead
  // of passing for one without errors.
  static bool has_error(CDialog& d, UINT id) { return dynamic_cast<CPtxDialog&>(d).HasErrorMark(id); }
  // Joins the messages of all current errors, one to a line, so that a test can search for a
  // fragment without knowing its position in the list.
  static std::wstring errors(CDialog& d) {
    std::wstring out;
    for (const auto& e : dynamic_cast<CPtxDialog&>(d).GetErrors()) out += e.strMessage + L"\n";
    return out;
  }
};

class HolidayBaseWindow : public ParamWindows {
 protected:
  // Reads the column without a WHERE clause, so it counts on the table holding a single row.
  LONG stored() { return scalar(L"SELECT gp_SpNalPodstWynUrl FROM plb_ParametrWyplaty"); }
};

// The third case makes the same choice as the first but leaves by Cancel, so a window that wrote
// the choice straight to the record's row would leave 1 there instead of 0.
TEST_F(HolidayBaseWindow, TheChosenMethodIsSavedOnOkOnly) {
  struct Case {
    LONG before;
    const wchar_t* shown;
    const wchar_t* chosen;
    int button;
    LONG after;
  };
  const Case cases[] = {
      {0, L"według miesiąca listy płac", L"według daty wypłaty", IDOK, 1},
      {1, L"według daty wypłaty", L"według miesiąca listy płac", IDOK, 0},
      {0, L"według miesiąca listy płac", L"według daty wypłaty", IDCANCEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::ui::Utf8(c.chosen) + (c.button == IDOK ? " OK" : " Anuluj"));
    // Each case sets its own starting value, since the one before may have saved another: the
    // first case leaves 1, and the third needs 0.
    exec(L"UPDATE plb_ParametrWyplaty SET gp_SpNalPodstWynUrl = " + std::to_wstring(c.before));
    auto o = open<params::CCoParametryNaliczaniaWyplat>();
    // The steps are only recorded here and run inside ShowDialog below. The lambdas capture locals
    // by reference, which holds because ShowDialog returns before the locals go out of scope.
    ScriptedUser user;
    user.Do(L"loaded",
            [&](CDialog& d) {
              EXPECT_EQ(d.GetWindowText(), L"Parametry naliczania wynagrodzeń");
              EXPECT_EQ(d.GetDlgItem(CParamWyplatDlg::kMethod)->GetWindowText(), c.shown);
              EXPECT_TRUE(d.GetDlgItem(CParamWyplatDlg::kMethod)->IsWindowEnabled());
            })
        .Choose(CParamWyplatDlg::kMethod, c.chosen)
        .Press(c.button);
    EXPECT_EQ(o->ShowDialog(nullptr), c.button) << ::ui::Utf8(o->Errors().Text());
    EXPECT_EQ(stored(), c.after);
  }
}

// Besides the lock itself, the reason has to reach the user: the info icon beside the list must be
// shown and carry the text stored in the permission row.
TEST_F(HolidayBaseWindow, WithoutOperation48TheChoiceIsLockedWithTheHostsReason) {
  exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) "
       L"VALUES (1, 48, 0, N'Funkcja niedostępna w tej wersji programu.')");
  auto o = open<params::CCoParametryNaliczaniaWyplat>();
  ScriptedUser user;
  user.Do(L"locked",
          [&](CDialog& d) {
            ::ui::CWnd* method = d.GetDlgItem(CParamWyplatDlg::kMethod);
            EXPECT_FALSE(method->IsWindowEnabled());
            EXPECT_TRUE(method->GetInfoIcon().shown);
            EXPECT_NE(method->GetInfoIcon().text.find(L"niedostępna"), std::wstring::npos);
          })
      .Cancel();
  EXPECT_EQ(o->ShowDialog(nullptr), IDCANCEL);
}

TEST_F(ParamWindows, PayoutsLockTheFirstPayoutMonthAndYearAndBillsOnlyTheStartYear) {
  struct Case {
    const wchar_t* insert;
    bool year, month;
  };
  // The cases build on each other, as inserted rows are not removed: the last one has both a bill
  // and a payout. The bill must come before the payout, because with a payout present the month
  // and year would be locked in the bill case too.
  const Case cases[] = {
      {nullptr, true, true},
      {L"INSERT INTO plb_RachunekDoUmowyCP (ru_Id, ru_IdUmowy) VALUES (1, 1)", false, true},
      {L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (1, 1, 1)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.insert ? ::ui::Utf8(c.insert) : "none");
    if (c.insert) exec(c.insert);
    auto o = open<params::CCoParametryPavento>();
    ScriptedUser user;
    user.Do(L"locks",
            [&](CDialog& d) {
              EXPECT_EQ(d.GetWindowText(), L"Parametry Pavento");
              EXPECT_EQ(enabled(d, CParamPqvDlg::kStartYear), c.year);
              EXPECT_EQ(enabled(d, CParamPqvDlg::kMonth), c.month);
              EXPECT_EQ(enabled(d, CParamPqvDlg::kYear), c.month);
              EXPECT_EQ(enabled(d, CParamPqvDlg::kStartYearSpin), c.year);
              EXPECT_EQ(enabled(d, CParamPqvDlg::kYearSpin), c.month);
              // Being disabled and being pressable are asked separately, so the spin must also
              // refuse an actual press when its edit is locked.
              EXPECT_EQ(::ui::user::CanPress(d, CParamPqvDlg::kStartYearSpin), c.year);
              EXPECT_FALSE(d.GetDlgItem(CParamPqvDlg::kCoFinancing)->IsShown());
            })
        .Cancel();
    EXPECT_EQ(o->ShowDialog(nullptr), IDCANCEL);
  }
}

// Right 181 governs control 2012. Control 2004 is checked beside it to show that a refusal locks
// its own control and not the whole window.
TEST_F(ParamWindows, TheBankSwitchIsHiddenWhereTheHostOffersItsInterfaceAndARefusedRightLocksItsControl) {
  refuse(181, L"Brak prawa do ograniczania składki.");
  for (bool offered : {false, true}) {
    // The permission row stays the same in both passes and only the host's offer changes, so the
    // lock on 2012 must hold whether or not the bank switch is visible.
    instance->offer_rights_bypass(offered);
    auto o = open<params::CCoParametryPavento>();
    ScriptedUser user;
    user.Do(L"shown or hidden",
            [&](CDialog& d) {
              EXPECT_EQ(d.GetDlgItem(CParamPqvDlg::kBankHidden)->IsShown(), !offered);
              ::ui::CWnd* limit = d.GetDlgItem(2012);
              EXPECT_FALSE(limit->IsWindowEnabled());
              EXPECT_TRUE(limit->GetInfoIcon().shown);
              EXPECT_NE(limit->GetInfoIcon().text.find(L"Brak prawa"), std::wstring::npos);
              EXPECT_TRUE(enabled(d, 2004));
            })
        .Cancel();
    EXPECT_EQ(o->ShowDialog(nullptr), IDCANCEL);
  }
  // The last pass leaves the offer switched on, so it is withdrawn before the test ends.
  instance->offer_rights_bypass(false);
}

TEST_F(ParamWindows, ANullFirstPayoutMonthShowsNoMonthAndOkIsRefusedUntilOneIsChosen) {
  // The other required fields get valid values, so that the refusals seen below can only come from
  // the missing date.
  exec(L"UPDATE plb_Parametr SET gp_McPierwszejWyplaty = NULL, gp_RokStartu = 2024, gp_LiczbaUbezpieczonych = 5");
  auto o = open<params::CCoParametryPavento>();
  ScriptedUser user;
  // A null date shows as an empty month and the year -1, and the two are refused one after the
  // other. The first OK stops at the month; once Maj is chosen, the next OK stops at the year,
  // because -1 lies below 1900. Only after 2026 is typed does OK close the window.
  user.Do(L"no month",
          [&](CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(CParamPqvDlg::kMonth), L"");
            EXPECT_EQ(d.GetDlgItemText(CParamPqvDlg::kYear), L"-1");
          })
      .Press(IDOK)
      .Do(L"refused at the month",
          [&](CDialog& d) {
            EXPECT_TRUE(has_error(d, CParamPqvDlg::kMonth));
            EXPECT_NE(errors(d).find(L"Należy wybrać miesiąc pierwszej wypłaty."), std::wstring::npos);
          })
      .Choose(CParamPqvDlg::kMonth, L"Maj")
      .Press(IDOK)
      .Do(L"the year -1 is out of range",
          [&](CDialog& d) { EXPECT_TRUE(has_error(d, CParamPqvDlg::kYear)); })
      .Type(CParamPqvDlg::kYear, L"2026")
      .Do(L"the change is told",
          [&](CDialog& d) {
            // The notice appears at the start year although the month and the year of the first
            // payout were the ones changed.
            const auto& icon = d.GetDlgItem(CParamPqvDlg::kStartYear)->GetInfoIcon();
            EXPECT_TRUE(icon.shown);
            EXPECT_EQ(icon.text, L"Dane wdrożeniowe zostaną uaktualnione według nowych dat.");
          })
      .Press(IDOK);
  EXPECT_EQ(o->ShowDialog(nullptr), IDOK) << ::ui::Utf8(o->Errors().Text());
  // Month and year are two controls but one date column: Maj and 2026 come back together as a date
  // in May 2026.
  EXPECT_EQ(value(L"SELECT gp_McPierwszejWyplaty FROM plb_Parametr").to_date(), params::testing::day(2026, 5));
}

TEST_F(ParamWindows, YearsAreTakenFrom1900To2100AndTheInsuredCountIsRequired) {
  exec(L"UPDATE plb_Parametr SET gp_McPierwszejWyplaty = '2024-03-01 00:00:00', gp_RokStartu = 2024, "
       L"gp_LiczbaUbezpieczonych = 5");
  struct Case {
    const wchar_t* year;
    const wchar_t* insured;
    UINT refusedAt;  // 0: saved
  };
  // The values just outside the range, 1899 and 2101, are refused, and the lower limit 1900 itself
  // is saved. The empty count comes with a valid year, so the refusal there is due to the count
  // alone.
  const Case cases[] = {
      {L"1899", L"5", CParamPqvDlg::kStartYear},
      {L"2101", L"5", CParamPqvDlg::kStartYear},
      {L"2030", L"", CParamPqvDlg::kInsured},
      {L"2030", L"7", 0},
      {L"1900", L"7", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::ui::Utf8(c.year) + " " + ::ui::Utf8(c.insured));
    auto o = open<params::CCoParametryPavento>();
    ScriptedUser user;
    user.Type(CParamPqvDlg::kStartYear, c.year).Type(CParamPqvDlg::kInsured, c.insured).Press(IDOK);
    // A refused OK leaves the window open, so these cases need further steps to look at the error
    // and then cancel. Without the Cancel the script would end with the window still up.
    if (c.refusedAt)
      user.Do(L"refused", [&](CDialog& d) { EXPECT_TRUE(has_error(d, c.refusedAt)) << ::ui::Utf8(errors(d)); }).Cancel();
    EXPECT_EQ(o->ShowDialog(nullptr), c.refusedAt ? IDCANCEL : IDOK);
    // A refused case must leave the stored year at 2024 even where the year itself was valid: with
    // 2030 and an empty count nothing is written.
    EXPECT_EQ(scalar(L"SELECT gp_RokStartu FROM plb_Parametr"),
              c.refusedAt ? 2024 : std::stoi(std::wstring(c.year)));
    // Puts the year back after a save, so that 2024 stays the starting value for whichever case
    // follows.
    if (!c.refusedAt) exec(L"UPDATE plb_Parametr SET gp_RokStartu = 2024");
  }
  EXPECT_EQ(scalar(L"SELECT gp_LiczbaUbezpieczonych FROM plb_Parametr"), 7);
}

// The spins beside the two years and the insured count step within the
// ranges OK checks, and the stepped values are saved; a refused right locks
// the insured count's spin with its edit.
TEST_F(ParamWindows, TheCompanySpinsStepWithinTheirRanges) {
  exec(L"UPDATE plb_Parametr SET gp_McPierwszejWyplaty = '2024-03-01 00:00:00', gp_RokStartu = 2024, "
       L"gp_LiczbaUbezpieczonych = 5");
  using P = CParamPqvDlg;
  struct Range {
    UINT spin, buddy;
    int low, high;
  };
  // Each spin is paired with the edit it must drive and the limits it must report. The lower limit
  // of the insured count is 0, unlike that of the years.
  const Range ranges[] = {{P::kStartYearSpin, P::kStartYear, 1900, 2100},
                          {P::kYearSpin, P::kYear, 1900, 2100},
                          {P::kInsuredSpin, P::kInsured, 0, 32767}};
  auto o = open<params::CCoParametryPavento>();
  ScriptedUser user;
  // The steps overshoot on purpose. From 2024, 200 steps down would give 1824 and stop at 1900,
  // and 200 up would give 2224 and stop at 2100; from 5, ten down stop at 0. Then 74 down from
  // 2100 give 2026, and 40000 up from 0 stop at 32767. Those last values are the ones OK saves.
  user.Do(L"ranges",
          [&](CDialog& d) {
            for (const Range& r : ranges) {
              auto* spin = d.GetDlgItemAs<::ui::CSpinButtonCtrl>(r.spin);
              ASSERT_NE(spin, nullptr) << r.spin;
              EXPECT_EQ(spin->GetBuddy(), d.GetDlgItem(r.buddy)) << r.spin;
              // Starting from -1, which is not a limit of any range here, makes the comparison
              // fail if GetRange leaves the values untouched.
              int low = -1, high = -1;
              spin->GetRange(low, high);
              EXPECT_EQ(std::pair(low, high), std::pair(r.low, r.high)) << r.spin;
            }
          })
      .SpinDown(P::kStartYearSpin, 200)
      .SpinUp(P::kYearSpin, 200)
      .SpinDown(P::kInsuredSpin, 10)
      .Do(L"held at the ends",
          [&](CDialog& d) {
            EXPECT_EQ(d.GetDlgItemText(P::kStartYear), L"1900");
            EXPECT_EQ(d.GetDlgItemText(P::kYear), L"2100");
            EXPECT_EQ(d.GetDlgItemText(P::kInsured), L"0");
            // Stepping with a spin counts as changing the date, just as typing does, so the notice
            // has to be there.
            EXPECT_TRUE(d.GetDlgItem(P::kStartYear)->GetInfoIcon().shown);
          })
      .SpinDown(P::kYearSpin, 74)
      .SpinUp(P::kInsuredSpin, 40000)
      .Do(L"held at 32767", [&](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(P::kInsured), L"32767"); })
      .Press(IDOK);
  EXPECT_EQ(o->ShowDialog(nullptr), IDOK) << ::ui::Utf8(o->Errors().Text());
  EXPECT_EQ(scalar(L"SELECT gp_RokStartu FROM plb_Parametr"), 1900);
  // Only the year was stepped, so the month of the stored date stays March: 2024-03 becomes
  // 2026-03.
  EXPECT_EQ(value(L"SELECT gp_McPierwszejWyplaty FROM plb_Parametr").to_date(), params::testing::day(2026, 3));
  EXPECT_EQ(scalar(L"SELECT gp_LiczbaUbezpieczonych FROM plb_Parametr"), 32767);
  // Lets go of the saved object before the same record is opened again under the refused right.
  o = nullptr;

  // Operation 39 belongs to the insured count. The start year's spin must stay usable, which shows
  // that the lock does not spread to the other spins.
  refuse(39);
  auto locked = open<params::CCoParametryPavento>();
  ScriptedUser refused;
  refused
      .Do(L"locked",
          [&](CDialog& d) {
            EXPECT_FALSE(enabled(d, P::kInsured));
            EXPECT_FALSE(enabled(d, P::kInsuredSpin));
            EXPECT_FALSE(::ui::user::CanPress(d, P::kInsuredSpin));
            EXPECT_TRUE(enabled(d, P::kStartYearSpin));
          })
      .Cancel();
  EXPECT_EQ(locked->ShowDialog(nullptr), IDCANCEL);
}

TEST_F(ParamWindows, PaidAbsencesAndCostsInMainPayoutsTellTheUserThroughTheHost) {
  // Both switches start cleared, so that the first Tick of each is a real change.
  exec(L"UPDATE plb_Parametr SET gp_NaliczajNieobecnosciPlatne = 0, gp_UwzgledniajKosztyIUlge = 0");
  auto o = open<params::CCoParametryPavento>();
  ScriptedUser user;
  user.Tick(CParamPqvDlg::kPaidAbsences)
      .Answer(IDOK, L"spowoduje naliczanie wynagrodzeń za nieobecności płatne")
      .Untick(CParamPqvDlg::kPaidAbsences)
      .Answer(IDOK, L"\nZaznaczenie tego parametru spowoduje zmiany")
      .Tick(CParamPqvDlg::kCostsMainOnly)
      .Answer(IDOK, L"tylko w wypłatach głównych może spowodować")
      .Untick(CParamPqvDlg::kCostsMainOnly)  // unchecking tells nothing
      .Cancel();
  EXPECT_EQ(o->ShowDialog(nullptr), IDCANCEL);
  // Four clicks give three messages, since clearing the costs switch is silent. The size is
  // asserted first because the next line indexes the list and must not run on an empty one.
  ASSERT_EQ(instance->sink().messages().size(), 3u);
  EXPECT_EQ(instance->sink().messages()[0].title, L"Uwaga");
}

TEST_F(ParamWindows, TheHigherNightRateNeedsOperation136) {
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "allowed" : "refused");
    // Clears the refusal left by the first pass; otherwise the second pass would not be the
    // allowed one.
    exec(L"DELETE FROM host_Uprawnienie");
    if (!allowed) refuse(136, L"Brak prawa 136.");
    // Starts both passes from 1, so the chosen value 2 is a change, and a refused OK can be told
    // from a saved one by the 1 that remains.
    exec(L"UPDATE plb_EcpParametr SET ecpp_NocneJak = 1");
    auto o = open<params::CCoParametryCzasuPracy>();
    ScriptedUser user;
    user.Choose(CParamCzasPracyDlg::kNightBasis, L"wyższej z tych stawek")
        .Do(L"told at once",
            [&](CDialog& d) {
              ::ui::CWnd* c = d.GetDlgItem(CParamCzasPracyDlg::kNightBasis);
              // Unlike the refusals that lock a control, this one concerns a single item of the
              // list. The list stays enabled so that another basis can still be chosen; the reason
              // shows as soon as the item is picked, and OK is what refuses it.
              EXPECT_TRUE(c->IsWindowEnabled());
              EXPECT_EQ(c->GetInfoIcon().shown, !allowed);
            })
        .Press(IDOK);
    if (!allowed)
      user.Do(L"refused",
              [&](CDialog& d) {
                EXPECT_TRUE(has_error(d, CParamCzasPracyDlg::kNightBasis));
                EXPECT_NE(errors(d).find(L"Brak prawa 136."), std::wstring::npos);
              })
          .Cancel();
    EXPECT_EQ(o->ShowDialog(nullptr), allowed ? IDOK : IDCANCEL);
    EXPECT_EQ(scalar(L"SELECT ecpp_NocneJak FROM plb_EcpParametr"), allowed ? 2 : 1);
  }
}

TEST_F(ParamWindows, WorkingTimeValuesGoBackAsTheirColumnsTypes) {
  auto o = open<params::CCoParametryCzasuPracy>();
  ScriptedUser user;
  // 25 is one above the limit of 24, so the first OK is refused and the script goes on in the same
  // window. The percentages are typed once without the sign and once with it and a single decimal;
  // both must settle to two decimals and the suffix, 50,5 % becoming 50,50 %.
  user.Type(CParamCzasPracyDlg::kFirstHours, L"25")
      .Press(IDOK)
      .Do(L"hours of a day", [&](CDialog& d) { EXPECT_TRUE(has_error(d, CParamCzasPracyDlg::kFirstHours)); })
      .Type(CParamCzasPracyDlg::kFirstHours, L"2")
      .Type(2278, L"60,00")
      .Type(2275, L"50,5 %")
      .Do(L"the six percentage edits",
          [&](CDialog& d) {
            for (UINT id : {2278u, 2275u, 2276u, 2277u, 2243u, 2118u}) {
              auto* edit = d.GetDlgItemAs<::ui::CCurrencyEdit>(id);
              ASSERT_NE(edit, nullptr) << id;
              EXPECT_EQ(edit->GetSuffix(), L"%") << id;
              EXPECT_EQ(edit->GetDecimals(), 2) << id;
            }
            EXPECT_EQ(d.GetDlgItemText(2278), L"60,00 %");
            EXPECT_EQ(d.GetDlgItemText(2275), L"50,50 %");
          })
      .Choose(2016, L"zaokrąglać do 0,1").Type(2334, L"14").Tick(2003).Press(IDOK);
  EXPECT_EQ(o->ShowDialog(nullptr), IDOK) << ::ui::Utf8(o->Errors().Text());
  // Percentages are stored as currency in percent, not as a fraction. A CY counts ten-thousandths,
  // so 60 % is 600000 and, on the next line, 50,5 % is 505000.
  EXPECT_EQ(value(L"SELECT ecpp_NadliczbowePierwszeProcent FROM plb_EcpParametr"), Variant(CY{60 * CY_SCALE}));
  EXPECT_EQ(value(L"SELECT ecpp_NadliczboweProcent FROM plb_EcpParametr"), Variant(CY{505000}));
  EXPECT_EQ(scalar(L"SELECT ecpp_ZaokrZasilkow FROM plb_EcpParametr"), 1);
  EXPECT_EQ(scalar(L"SELECT ecpp_LiczbaDniWynChor FROM plb_EcpParametr"), 14);
  EXPECT_EQ(scalar(L"SELECT ecpp_NadliczboweGodziny FROM plb_EcpParametr"), 2);
  EXPECT_EQ(value(L"SELECT ecpp_GodzinyPonadwymiarowe FROM plb_EcpParametr"), Variant(true));
}

// The first overtime hours' spin: 0 to 24, the stepped value saved; locked
// with its edit without operation 62.
TEST_F(ParamWindows, TheFirstOvertimeHoursSpin) {
  using P = CParamCzasPracyDlg;
  // A known start makes the steps below countable: 2 less 5 stops at 0, 30 more stop at 24, and 3
  // less leave 21, the value expected in the table.
  exec(L"UPDATE plb_EcpParametr SET ecpp_NadliczboweGodziny = 2");
  auto o = open<params::CCoParametryCzasuPracy>();
  ScriptedUser user;
  user.Do(L"range",
          [&](CDialog& d) {
            auto* spin = d.GetDlgItemAs<::ui::CSpinButtonCtrl>(P::kFirstHoursSpin);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->GetBuddy(), d.GetDlgItem(P::kFirstHours));
            int low = -1, high = -1;
            spin->GetRange(low, high);
            EXPECT_EQ(std::pair(low, high), std::pair(0, 24));
          })
      .SpinDown(P::kFirstHoursSpin, 5)
      .Do(L"held at 0", [&](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(P::kFirstHours), L"0"); })
      .SpinUp(P::kFirstHoursSpin, 30)
      .Do(L"held at 24", [&](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(P::kFirstHours), L"24"); })
      .SpinDown(P::kFirstHoursSpin, 3)
      .Press(IDOK);
  EXPECT_EQ(o->ShowDialog(nullptr), IDOK) << ::ui::Utf8(o->Errors().Text());
  EXPECT_EQ(scalar(L"SELECT ecpp_NadliczboweGodziny FROM plb_EcpParametr"), 21);
  o = nullptr;

  refuse(62);
  auto locked = open<params::CCoParametryCzasuPracy>();
  ScriptedUser refused;
  refused
      .Do(L"locked",
          [&](CDialog& d) {
            EXPECT_FALSE(enabled(d, P::kFirstHours));
            EXPECT_FALSE(enabled(d, P::kFirstHoursSpin));
            EXPECT_FALSE(::ui::user::CanPress(d, P::kFirstHoursSpin));
          })
      .Cancel();
  EXPECT_EQ(locked->ShowDialog(nullptr), IDCANCEL);
}

// Adds direct access to the rates service, so that what the window shows and stores can be checked
// against the source and not only against the window itself.
class SalaryConstantsWindow : public ParamWindows {
 protected:
  // What the rates service holds for a constant on a day.
  Variant rate(const wchar_t* name, DATE when) {
    // Asks a separate instance of the service, on the test's own connection, so the answer does
    // not depend on the window's binder. The connection and the name are set before the value is
    // asked for.
    ComPtr<IStatutoryRates> r;
    EXPECT_EQ(host::create_rates_service(IID_IStatutoryRates, r.put_void()), S_OK);
    r->PutConnection(connection.get());
    r->PutName(com::Bstr(name));
    Variant v;
    r->GetValueAt(when, 0, &v);
    return v;
  }
  // Formats with the binder's own function, so comparisons made through it check which value is
  // shown, not how it is formatted.
  static std::wstring shown(const Variant& v, const PTX_RATE_CONTROL& row) {
    return CRateControlsBinder::FormatValue(row, v);
  }
  LONG stored_2030() {
    // Counts rather than reads, with the day the helper below enters as the lower limit: 0 means
    // the edit was not stored, 1 that it was stored once.
    return scalar(L"SELECT COUNT(*) FROM host_Stawka WHERE hs_Nazwa = N'Płaca minimalna' AND hs_DataOd >= '20300101'");
  }
  // Edits the minimum wage through the service's editor: 9999,00 zł from 2030.
  static void edit_minimum_wage(ScriptedUser& user) {
    // Control 2299 opens the service's editor, and the final OK here closes only that editor. The
    // parameter window stays open with the new rate pending, so the caller still has to end it
    // with its own OK or Cancel.
    user.Press(2299)
        .Type(host::IDC_RATE_DATE, L"2030-01-01")
        .Type(host::IDC_RATE_AMOUNT, L"9999,00")
        .Press(host::IDC_RATE_ADD)
        .Press(IDOK);
  }
};

TEST_F(SalaryConstantsWindow, ShowRefreshesEveryConstantToItsValueOnTheChosenDay) {
  auto o = open<params::CCoParametryStalePlacowe>();
  const DATE then = params::testing::day(2019, 6, 1);
  // Guards the test's meaning: if the minimum wage were the same on both days, the window could
  // ignore the chosen date and this constant would still match.
  ASSERT_NE(rate(L"Płaca minimalna", then), rate(L"Płaca minimalna", CBroOleDateTime::GetCurrentDate()));
  ScriptedUser user;
  user.Do(L"today's values",
          [&](CDialog& d) {
            EXPECT_EQ(d.GetWindowText(), L"Stałe płacowe");
            // Walks the window's own table of rows, so a constant added there is covered without a
            // change here.
            for (const PTX_RATE_CONTROL& r : kSalaryConstantRows)
              EXPECT_EQ(d.GetDlgItemText(r.nCtrlId), shown(rate(r.lpszName, CBroOleDateTime::GetCurrentDate()), r))
                  << ::ui::Utf8(r.lpszName);
          })
      .Type(CParamStalePlacoweDlg::kDate, L"2019-06-01")
      .Press(CParamStalePlacoweDlg::kShow)
      .Do(L"the values of that day",
          [&](CDialog& d) {
            for (const PTX_RATE_CONTROL& r : kSalaryConstantRows)
              EXPECT_EQ(d.GetDlgItemText(r.nCtrlId), shown(rate(r.lpszName, then), r)) << ::ui::Utf8(r.lpszName);
            // The one value written out in full. The loops compare through the binder's
            // formatting, so this line is what pins the number and its form.
            EXPECT_EQ(d.GetDlgItemText(2299), L"2250,00 zł");
          })
      .Cancel();
  EXPECT_EQ(o->ShowDialog(nullptr), IDCANCEL);
}

TEST_F(SalaryConstantsWindow, AnEditedRateIsStoredWithTheRecordOnOkAndNotOnCancel) {
  {
    auto o = open<params::CCoParametryStalePlacowe>();
    ScriptedUser user;
    edit_minimum_wage(user);
    // No control of the parameter window itself was touched, yet the rate accepted in the editor
    // must mark the window as modified.
    user.Do(L"modified", [&](CDialog& d) { EXPECT_TRUE(dynamic_cast<CPtxDialog&>(d).IsModified()); }).Cancel();
    EXPECT_EQ(o->ShowDialog(nullptr), IDCANCEL);
  }
  // The editor was closed with OK, but the parameter window with Cancel, and it is the latter that
  // decides: no rate row may exist.
  EXPECT_EQ(stored_2030(), 0);
  auto o = open<params::CCoParametryStalePlacowe>();
  ScriptedUser user;
  edit_minimum_wage(user);
  user.Tick(CParamStalePlacoweDlg::kApprentices).Press(IDOK);
  EXPECT_EQ(o->ShowDialog(nullptr), IDOK) << ::ui::Utf8(o->Errors().Text());
  // The rate and the apprentice switch live in different tables, and a single OK has to store
  // both.
  EXPECT_EQ(stored_2030(), 1);
  EXPECT_EQ(value(L"SELECT gp_NieUzupPodstChorUcznia FROM plb_Parametr"), Variant(true));
}

TEST_F(SalaryConstantsWindow, AFailedStoreOfTheRatesOrOfTheRecordStoresNothing) {
  struct Case {
    const char* trigger;
    const wchar_t* message;
  };
  // One trigger breaks the insert of the rate, the other the update of the record. Either way both
  // tables must end unchanged, which covers a failure on each side of the shared transaction. Only
  // the failure of the rates has a fixed message to expect.
  const Case cases[] = {
      {"CREATE TRIGGER refuse BEFORE INSERT ON host_Stawka BEGIN SELECT RAISE(ABORT, 'rates'); END",
       L"Błąd zapisu parametrów."},
      {"CREATE TRIGGER refuse BEFORE UPDATE ON plb_Parametr BEGIN SELECT RAISE(ABORT, 'record'); END", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger);
    sqlite(c.trigger);
    auto o = open<params::CCoParametryStalePlacowe>();
    ScriptedUser user;
    edit_minimum_wage(user);
    // After the failed OK the message is answered and the window is still open, so the script has
    // to cancel it. That is why ShowDialog returns IDCANCEL below.
    user.Tick(CParamStalePlacoweDlg::kApprentices).Press(IDOK).Answer(IDOK, c.message).Cancel();
    EXPECT_EQ(o->ShowDialog(nullptr), IDCANCEL);
    EXPECT_EQ(stored_2030(), 0);
    EXPECT_EQ(value(L"SELECT gp_NieUzupPodstChorUcznia FROM plb_Parametr"), Variant(false));
    // Both cases create a trigger of the same name, so it must be gone before the next one is
    // made, and it would also block the next case's own saving.
    sqlite("DROP TRIGGER refuse");
  }
}

}  // namespace

// Each parameter window, as its object shows it, asks the help for its topic.
TEST_F(ParamWindows, EachWindowAsksHelpForItsTopic) {
  host::testing::ScratchHelp help;
  // Builds the action that shows one kind of window. The pointer argument serves only to deduce O
  // and is not read, which is why the null pointers cast below are enough.
  auto by = [this]<class O>(O*) {
    return [this] {
      auto o = open<O>();
      o->ShowDialog(nullptr);
      // Ends the edit that open() began, since here the window is shown for its help topic and
      // nothing is to be saved.
      o->GetItem()->CancelEdit();
    };
  };
  const host::testing::HelpCase cases[] = {
      {"payout calculation", by(static_cast<params::CCoParametryNaliczaniaWyplat*>(nullptr)),
       L"Parametry_naliczania_wynagrodzen"},
      {"company parameters", by(static_cast<params::CCoParametryPavento*>(nullptr)), L"Parametry_Pavento"},
      {"working time", by(static_cast<params::CCoParametryCzasuPracy*>(nullptr)), L"Parametry_czasu_pracy"},
      {"salary constants", by(static_cast<params::CCoParametryStalePlacowe*>(nullptr)), L"Stale_placowe"},
  };
  for (const auto& c : cases) host::testing::ExpectHelpOfWindow(help, c);
}

}  // namespace payroll::ui
