/*
 * The tests prepare a component object in memory or load a stored one, queue the steps of a
 * scripted user and open the window through the object itself, which runs those steps. Checks
 * inside the steps look at the controls and at the record sets of that same object, so they see
 * what the window has written before anything is saved. After the window has closed, tests that
 * press OK look at the object or the database again. Host features, refused operations and
 * starting column values are set before open(), because the script runs inside that call.
 */
#include "payroll/ui/window.h"

#include <map>
#include <string>
#include <vector>

#include "host/help_testing.h"

#include "payroll/components/components_testing.h"
#include "payroll/ui/defeditors.h"
#include "payroll/ui/defpage.h"
#include "payroll/ui/flow.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "varimo/dlg_tips.h"

namespace payroll::ui {
namespace {

using com::Variant;
using components::kSetAbsencje;
using components::kSetDefinicje;
using components::kSetSkladnik;
using components::testing::ComponentFixture;
using components::testing::when;
using components::testing::zl;
using ::ui::CDialog;
using ::ui::testing::ScriptedUser;
using namespace sp_ids;

// The cast is to a reference, so a dialog of another class throws std::bad_cast instead of giving
// null. Steps may call this while the component's window is the dialog they get, not while an
// editor opened from it is on top.
CSkladnikPlacowyDlg& Window(CDialog& d) { return dynamic_cast<CSkladnikPlacowyDlg&>(d); }

// Keeps the order of the tabs, so comparing the result with a list checks the position of a page
// as well as its presence.
std::vector<std::wstring> Captions(CDialog& d) {
  std::vector<std::wstring> out;
  for (CPtxObjectPropertyPage* p : Window(d).GetPropertyTab().Pages()) out.push_back(p->GetTabCaption());
  return out;
}

// An empty text means that no page is active, so a comparison fails cleanly instead of reading
// through a null page.
std::wstring ActiveCaption(CDialog& d) {
  CPtxObjectPropertyPage* p = Window(d).GetPropertyTab().GetActivePagePtr();
  return p ? p->GetTabCaption() : L"";
}

class ComponentWindow : public ComponentFixture {
 protected:
  // The base fixture is set up first, then the editing of definitions and the window are
  // installed. open() goes through the object's dialog hook, and the tests that press the commands
  // of the definitions page need the editors as well.
  void SetUp() override {
    ComponentFixture::SetUp();
    InstallDefinitionEditing();
    InstallComponentWindow();
  }
  // Stores a permission row that forbids the operation; hu_Komunikat is the text that the disabled
  // control later shows in its info icon. The rows are added before the component is made and its
  // window opened.
  void refuse(LONG operation, const wchar_t* why = L"Funkcja wyłączona w tej wersji programu.") {
    exec(L"INSERT INTO host_Uprawnienie (hu_Rodzaj, hu_Numer, hu_Dozwolone, hu_Komunikat) VALUES (1, ?, 0, ?)",
         {Variant(int32_t{operation}), Variant(why)});
  }
  // Opens the component's window through its edit-dialog hook and runs the script.
  LONG open(CCoSkladnikPlacowyPQV& o) { return o.ShowDialog(nullptr); }
  // False stands for a stored False and also for NULL or a value that is no boolean, so
  // EXPECT_FALSE on a column does not tell these apart.
  static bool Column(CCoSkladnikPlacowyPQV& o, const wchar_t* column) {
    Variant v = o.GetRecordset(kSetSkladnik)->Fields()->Item(column)->Value();
    return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE;
  }
  // Hands out the raw variant, so a test can tell NULL from zero, as the costs page test does for
  // the cost centre and the order.
  static Variant Value(CCoSkladnikPlacowyPQV& o, const wchar_t* column) {
    return o.GetRecordset(kSetSkladnik)->Fields()->Item(column)->Value();
  }
  // Selects the tab before looking at the active page, so a call also changes which page the user
  // sees and where the next step starts. The cast gives null for a page of another class, so the
  // caption must be that of a CSkladnikPlacowyPage.
  static CSkladnikPlacowyPage* PageOf(CDialog& d, const wchar_t* caption) {
    ::ui::user::Choose(d, AFX_IDC_TAB_CONTROL, caption);
    return dynamic_cast<CSkladnikPlacowyPage*>(Window(d).GetPropertyTab().GetActivePagePtr());
  }
};

// Two independent rules give the four cases: type 12 has no Wartości because its value is
// computed, and the cost feature puts Koszty right after Absencje for both types.
TEST_F(ComponentWindow, PagesFollowTheTypeAndTheHostsCostFeature) {
  struct Case {
    const char* name;
    LONG type;
    bool costs;
    std::vector<std::wstring> pages;
  };
  const std::vector<Case> cases = {
      {"ordinary, no cost feature", 0, false,
       {L"Dane podstawowe", L"Parametry", L"Absencje", L"Wartości", L"Pola własne"}},
      {"ordinary with the cost feature", 0, true,
       {L"Dane podstawowe", L"Parametry", L"Absencje", L"Koszty", L"Wartości", L"Pola własne"}},
      {"sick pay: computed, no definitions", 12, false, {L"Dane podstawowe", L"Parametry", L"Absencje", L"Pola własne"}},
      {"sick pay with the cost feature", 12, true,
       {L"Dane podstawowe", L"Parametry", L"Absencje", L"Koszty", L"Pola własne"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The instance outlives a round of the loop, so each case sets the feature explicitly, also to
    // false.
    instance->offer_rights_bypass(c.costs);
    auto o = fresh();
    ASSERT_EQ(o->put_Typ(c.type), S_OK);
    ScriptedUser user;
    // The captions are compared inside the script because the dialog can be looked at only while
    // open() runs.
    user.Do(L"pages", [&](CDialog& d) { EXPECT_EQ(Captions(d), c.pages); }).Cancel();
    EXPECT_EQ(open(*o), IDCANCEL);
  }
}

// The component's window, as its object shows it, asks the help for its
// topic.
TEST_F(ComponentWindow, AsksHelpForItsTopic) {
  host::testing::ScratchHelp help;
  host::testing::ExpectHelpOfWindow(help, {"component window",
                                           [this] {
                                             // The object is made inside the callback and stays
                                             // alive until open() returns, which is after the
                                             // window has closed.
                                             auto o = fresh();
                                             open(*o);
                                           },
                                           L"G_Okno_Skladnik_placowy"});
}

// Both expected lists grow from one base, so they differ by Wartości alone and Pola własne stays
// last. With the cost feature the longer one is Dane podstawowe, Parametry, Absencje, Koszty,
// Wartości, Pola własne.
TEST_F(ComponentWindow, ChangingTheTypeAddsAndRemovesOnlyTheDefinitionsPage) {
  for (bool costs : {false, true}) {
    SCOPED_TRACE(costs ? "with costs" : "without costs");
    instance->offer_rights_bypass(costs);
    auto o = fresh();
    const std::vector<std::wstring> base =
        costs ? std::vector<std::wstring>{L"Dane podstawowe", L"Parametry", L"Absencje", L"Koszty"}
              : std::vector<std::wstring>{L"Dane podstawowe", L"Parametry", L"Absencje"};
    auto with = base;
    with.push_back(L"Wartości");
    with.push_back(L"Pola własne");
    auto without = base;
    without.push_back(L"Pola własne");
    ScriptedUser user;
    // Parametry is made active first because it survives the change of type: removing another page
    // must not move the user to a different tab.
    user.Choose(AFX_IDC_TAB_CONTROL, L"Parametry")
        .Choose(kType, L"wynagrodzenie chorobowe")
        .Do(L"no definitions, the active page stays",
            [&](CDialog& d) {
              EXPECT_EQ(Captions(d), without);
              EXPECT_EQ(ActiveCaption(d), L"Parametry");
            })
        .Choose(kType, L"zwykły")
        .Do(L"definitions back before the custom fields", [&](CDialog& d) { EXPECT_EQ(Captions(d), with); })
        .Choose(AFX_IDC_TAB_CONTROL, L"Wartości")
        .Choose(kType, L"akord")
        .Do(L"the removed page was active: basic data",
            [&](CDialog& d) {
              EXPECT_EQ(Captions(d), without);
              // Here the active page is itself the one removed, so the window has to pick another
              // and goes back to the first.
              EXPECT_EQ(ActiveCaption(d), L"Dane podstawowe");
            })
        .Cancel();
    open(*o);
  }
}

TEST_F(ComponentWindow, ANewComponentGetsTheDefaultsOfItsType) {
  // Without a name the defaults of type 0 are written on the first load.
  auto o = fresh(L"");
  // Sets sp_Opodatkowany to False and the other two to True before the first load. sp_Opodatkowany
  // and sp_UwzglNadgodziny thus start opposite to what the step expects, so the checks on them
  // pass only if the window has written the defaults.
  for (const wchar_t* c : {L"sp_Opodatkowany", L"sp_DoPodstEmRe", L"sp_UwzglNadgodziny"})
    o->GetRecordset(kSetSkladnik)->Fields()->Item(c)->Value(Variant(c != std::wstring(L"sp_Opodatkowany")));
  ScriptedUser user;
  user.Do(L"defaults", [&](CDialog& d) {
        // The defaults must be in place when the first step runs, with no action of the user
        // before it. The header shows kind 0 as naliczenie.
        EXPECT_EQ(d.GetDlgItemAs<::ui::CComboBox>(kKind)->GetWindowText(), L"naliczenie");
        EXPECT_TRUE(Column(*o, L"sp_Opodatkowany"));
        for (const wchar_t* c : {L"sp_DoPodstEmRe", L"sp_DoPodstChWy", L"sp_DoPodstZdr", L"sp_DoKwotyChor",
                                 L"sp_DoKwotyUrl", L"sp_DoPodstJub"})
          EXPECT_TRUE(Column(*o, c)) << ::ui::Utf8(c);
        for (const wchar_t* c : {L"sp_UwzglNadgodziny", L"sp_ZwolnienieZPodatku", L"sp_NieOgrSklZdr",
                                 L"sp_PrawaAutorskie", L"sp_NieUwzglWSprGUS", L"sp_UwzgledniajAtrybutyDniGodzin"})
          EXPECT_FALSE(Column(*o, c)) << ::ui::Utf8(c);
        EXPECT_EQ(Value(*o, L"sp_PlatnyPrzez").to_long(), 0);
        EXPECT_EQ(Value(*o, L"sp_Rodzaj").to_long(), 0);
      })
      .Cancel();
  open(*o);
}

// sp_DoPodstJub serves as the probe: its default for this type is True, so a False survives as
// long as no defaults are written. The first window keeps it on load and on choosing potrącenie,
// then overwrites it when naliczenie, the type's default kind, is chosen again.
TEST_F(ComponentWindow, ANamedComponentKeepsItsValuesUntilTheTypesDefaultKindIsChosen) {
  auto o = fresh(L"Premia kwartalna");
  ASSERT_EQ(o->put_DoPodstJub(VARIANT_FALSE), S_OK);
  ScriptedUser user;
  user.Do(L"kept", [&](CDialog&) { EXPECT_FALSE(Column(*o, L"sp_DoPodstJub")); })
      .Choose(kKind, L"potrącenie")
      .Do(L"another kind: still kept", [&](CDialog&) { EXPECT_FALSE(Column(*o, L"sp_DoPodstJub")); })
      .Choose(kKind, L"naliczenie")
      .Do(L"the type's default kind: defaults again", [&](CDialog&) { EXPECT_TRUE(Column(*o, L"sp_DoPodstJub")); })
      .Cancel();
  open(*o);
  // A stored component is never given defaults.
  const LONG id = stored(L"Stały dodatek");
  auto loaded = load(id);
  // The stored record is put into edit before it is changed. The round trip through potrącenie and
  // back to naliczenie, which reset the unsaved component above, must leave this one alone.
  ASSERT_EQ(loaded->GetItem()->Edit(), S_OK);
  ASSERT_EQ(loaded->put_DoPodstJub(VARIANT_FALSE), S_OK);
  ScriptedUser again;
  again.Choose(kKind, L"potrącenie").Choose(kKind, L"naliczenie")
      .Do(L"edited: kept", [&](CDialog&) { EXPECT_FALSE(Column(*loaded, L"sp_DoPodstJub")); })
      .Cancel();
  open(*loaded);
}

// The parameters page over the ordinary types and the kinds: which check
// boxes the user may tick.
TEST_F(ComponentWindow, ParameterSwitchesAreEnabledByTypeKindTaxAndPayer) {
  struct Case {
    const char* name;
    LONG type, kind;
    bool taxable;
    LONG payer;
    bool overtime;
    // EmRe, KwotaChor, Overtime, NoOvertimeBonus, Night, AutoDeduction, NoCertificate
    std::vector<bool> enabled;
  };
  // Each row changes one condition against the first. Not taxable and paid by ZUS (payer 1) both
  // switch off EmRe, AutoDeduction and NoCertificate; a deduction (kind 1) switches off KwotaChor
  // and AutoDeduction; a parameter (kind 2) switches off all seven.
  const std::vector<Case> cases = {
      {"ordinary accrual, taxable, employer", 0, 0, true, 0, true, {true, true, true, true, true, true, true}},
      {"ordinary accrual, not taxable", 0, 0, false, 0, true, {false, true, true, true, true, false, false}},
      {"ordinary accrual paid by ZUS", 0, 0, true, 1, true, {false, true, true, true, true, false, false}},
      {"ordinary accrual, no overtime", 0, 0, true, 0, false, {true, true, true, false, true, true, true}},
      {"ordinary deduction", 0, 1, true, 0, true, {true, false, true, true, true, false, true}},
      {"ordinary parameter", 0, 2, true, 0, true, {false, false, false, false, false, false, false}},
      {"paid absence, as ordinary", 25, 0, true, 0, true, {true, true, true, true, true, true, true}},
      {"record-only type: no overtime switches", 22, 0, true, 0, true, {true, true, false, false, true, true, true}},
  };
  // Has the same order as Case::enabled, which is indexed with the position in this array. A
  // control added here therefore needs a value at the same place in every row of cases.
  const UINT ids[] = {kPEmRe, kPKwotaChor, kPOvertime, kPNoOvertimeBonus, kPNight, kPAutoDeduction, kPNoCertificate};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = fresh();
    ASSERT_EQ(o->put_Typ(c.type), S_OK);
    // Kind, taxation, payer and overtime go straight into the record, past the window, so the page
    // has to work out its states from loaded values and not from clicks.
    o->GetRecordset(kSetSkladnik)->Fields()->Item(L"sp_Rodzaj")->Value(Variant(int32_t{c.kind}));
    o->GetRecordset(kSetSkladnik)->Fields()->Item(L"sp_Opodatkowany")->Value(Variant(c.taxable));
    o->GetRecordset(kSetSkladnik)->Fields()->Item(L"sp_PlatnyPrzez")->Value(Variant(int32_t{c.payer}));
    o->GetRecordset(kSetSkladnik)->Fields()->Item(L"sp_UwzglNadgodziny")->Value(Variant(c.overtime));
    ScriptedUser user;
    user.Do(L"states", [&](CDialog& d) {
          CSkladnikPlacowyPage* p = PageOf(d, L"Parametry");
          // Both directions are checked: a box that is enabled against the table fails just like
          // one that is disabled against it.
          for (size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(p->GetDlgItem(ids[i])->IsWindowEnabled() != FALSE, c.enabled[i]) << "control " << ids[i];
        })
        .Cancel();
    open(*o);
  }
}

TEST_F(ComponentWindow, RefusedHostOperationsDisableTheirControlsWithTheHostsReason) {
  refuse(kOpTaxExemption, L"Zwolnienia niedostępne.");
  refuse(kOpOvertimeBonus);
  refuse(kOpMinimumWage);
  auto o = fresh();
  // Overtime is switched on because the no-bonus box is disabled without it anyway. Its disabled
  // state below then has to come from the refusal.
  ASSERT_EQ(o->put_UwzglNadgodziny(VARIANT_TRUE), S_OK);
  ScriptedUser user;
  user.Do(L"refused", [&](CDialog& d) {
        auto* basic = PageOf(d, L"Dane podstawowe");
        ::ui::CWnd* exempt = basic->GetDlgItem(kTaxExempt);
        EXPECT_FALSE(exempt->IsWindowEnabled());
        EXPECT_TRUE(exempt->GetInfoIcon().shown);
        EXPECT_EQ(exempt->GetInfoIcon().text, L"Zwolnienia niedostępne.");
        EXPECT_EQ(GetInfoIconTitle(exempt), L"Uwaga!");
        auto* params = PageOf(d, L"Parametry");
        // These two were refused with the default text, so the state and the icon are enough here;
        // the exact wording is checked on the tax exemption above.
        for (UINT id : {kPNoOvertimeBonus, kPNoMinimum}) {
          EXPECT_FALSE(params->GetDlgItem(id)->IsWindowEnabled()) << id;
          EXPECT_TRUE(params->GetDlgItem(id)->GetInfoIcon().shown) << id;
        }
        // An allowed one has no icon.
        EXPECT_TRUE(params->GetDlgItem(kPNoGus)->IsWindowEnabled());
        EXPECT_FALSE(params->GetDlgItem(kPNoGus)->GetInfoIcon().shown);
      })
      .Cancel();
  open(*o);
}

// The page shows one absence type at a time. Flipping the same check box for types 1 and 4 shows
// that each change lands in the row of its own type; list positions 1 and 4 are those of the types
// with the same numbers.
TEST_F(ComponentWindow, AbsencePageEditsTheRowOfTheChosenAbsenceType) {
  auto o = fresh();
  // Searches a clone of the record set, which shares the data but has a cursor of its own, so
  // calling this from a step does not move the position in the object's record set.
  auto row = [&](LONG type) {
    auto rs = o->GetRecordset(kSetAbsencje)->Clone();
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
      if (rs->Fields()->Item(L"spa_TypAbsencji")->Value().to_long() == type) {
        Variant v = rs->Fields()->Item(L"spa_UwzglPodstZdr")->Value();
        return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE;
      }
    // A missing type is recorded as a failure without ending the test; the false after it just
    // lets the lambda return.
    ADD_FAILURE() << "no row " << type;
    return false;
  };
  // Read before the window opens, because the ticks below are set to the opposite of these values
  // and so change each row whatever it held.
  const bool before1 = row(1), before4 = row(4);
  ScriptedUser user;
  user.Choose(AFX_IDC_TAB_CONTROL, L"Absencje")
      .ChooseIndex(kAbsTypes, 1)
      .Tick(kAZdr, !before1)
      .ChooseIndex(kAbsTypes, 4)
      .Do(L"type 4 shows its own row",
          [&](CDialog& d) {
            EXPECT_EQ(PageOf(d, L"Absencje")->IsDlgButtonChecked(kAZdr) == BST_CHECKED, before4);
          })
      .Tick(kAZdr, !before4)
      .Do(L"stored on switching", [&](CDialog&) { EXPECT_EQ(row(1), !before1); })
      .Press(IDOK);
  EXPECT_EQ(open(*o), IDOK) << o->Errors().Text();
  // If before1 was false, for example, row(1) was already true in the step after the switch to
  // type 4 and must still be true after OK.
  EXPECT_EQ(row(1), !before1);
  // Type 4 is still the chosen one when OK is pressed, so its change has to be kept without a
  // later switch of the list.
  EXPECT_EQ(row(4), !before4);
}

TEST_F(ComponentWindow, ClearingTaxableClearsTheThreeExemptions) {
  auto o = fresh();
  // The exemption boxes are disabled for a component that is not taxable, so it is made taxable
  // before the script ticks them.
  ASSERT_EQ(o->put_Opodatkowany(VARIANT_TRUE), S_OK);
  ScriptedUser user;
  user.Tick(kTaxExempt)
      .Tick(kHealthUnlimited)
      .Tick(kYouthExempt)
      .Untick(kTaxable)
      .Do(L"cleared", [&](CDialog& d) {
        EXPECT_FALSE(Column(*o, L"sp_Opodatkowany"));
        // Columns and check boxes are checked apart: the record must lose the three values, and
        // the page must show the boxes unticked and no longer open to ticking.
        for (const wchar_t* c : {L"sp_ZwolnienieZPodatku", L"sp_NieOgrSklZdr", L"sp_ZwolnienieZPodatkuDlaMlodych"})
          EXPECT_FALSE(Column(*o, c)) << ::ui::Utf8(c);
        auto* basic = PageOf(d, L"Dane podstawowe");
        for (UINT id : {kTaxExempt, kHealthUnlimited, kYouthExempt}) {
          EXPECT_FALSE(basic->GetDlgItem(id)->IsWindowEnabled()) << id;
          EXPECT_EQ(basic->IsDlgButtonChecked(id), static_cast<UINT>(BST_UNCHECKED)) << id;
        }
      })
      .Cancel();
  open(*o);
}

// The warning depends on two fields, the exemption and the payer. The box is ticked while the
// employer pays, so the balloon has to appear from the change of payer alone; ZUS is stored as
// payer 1.
TEST_F(ComponentWindow, TheYouthExemptionWarnsWhenZusPays) {
  auto o = fresh();
  ScriptedUser user;
  user.Tick(kYouthExempt)
      .Do(L"employer: no balloon",
          [&](CDialog& d) { EXPECT_FALSE(PageOf(d, L"Dane podstawowe")->GetDlgItem(kYouthExempt)->GetBalloon().shown); })
      .Choose(kPayer, L"ZUS")
      .Do(L"ZUS: balloon", [&](CDialog& d) {
        const auto& b = PageOf(d, L"Dane podstawowe")->GetDlgItem(kYouthExempt)->GetBalloon();
        EXPECT_TRUE(b.shown);
        EXPECT_EQ(b.title, L"Uwaga!");
        EXPECT_EQ(Value(*o, L"sp_PlatnyPrzez").to_long(), 1);
      })
      .Cancel();
  open(*o);
}

TEST_F(ComponentWindow, CycleShowsTheAttributeBoxesAndAnOtherCycleSavesFalse) {
  struct Case {
    const wchar_t* cycle;
    bool costs;
    bool day, hour;
  };
  // The day box needs the daily cycle; the hour box needs the hourly cycle and the host feature
  // together. Without the feature godzinowy therefore ends up like miesięczny, with neither box.
  const Case cases[] = {{L"miesięczny", false, false, false},
                        {L"dzienny", false, true, false},
                        {L"godzinowy", false, false, false},
                        {L"godzinowy", true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::ui::Utf8(c.cycle) + (c.costs ? " with the feature" : ""));
    instance->offer_rights_bypass(c.costs);
    // Every case presses OK and saves, so each gets a name of its own, such as Dodatek godzinowy
    // and Dodatek godzinowy z kosztami.
    const std::wstring name = std::wstring(L"Dodatek ") + c.cycle + (c.costs ? L" z kosztami" : L"");
    auto o = fresh(name.c_str());
    // Starts as True, so a False found after OK must have been written on the way and is not left
    // over from the start.
    o->GetRecordset(kSetSkladnik)->Fields()->Item(L"sp_UwzgledniajAtrybutyDniGodzin")->Value(Variant(true));
    ScriptedUser user;
    user.Choose(kCycle, c.cycle)
        .Do(L"boxes",
            [&](CDialog& d) {
              auto* basic = PageOf(d, L"Dane podstawowe");
              EXPECT_EQ(basic->GetDlgItem(kDayAttributes)->IsShown(), c.day);
              EXPECT_EQ(basic->GetDlgItem(kHourAttributes)->IsShown(), c.hour);
            })
        .Press(IDOK);
    EXPECT_EQ(open(*o), IDOK) << ::ui::Utf8(o->Errors().Text());
    // Applies to miesięczny and to godzinowy without the feature. Where one of the boxes is shown,
    // the test makes no claim about the saved value.
    if (!c.day && !c.hour) EXPECT_FALSE(Column(*o, L"sp_UwzgledniajAtrybutyDniGodzin"));
  }
}

TEST_F(ComponentWindow, HeaderAmountIsWrittenOnlyIntoTheSingleAmountValidAlways) {
  auto o = fresh();
  ScriptedUser user;
  user.Do(L"amount shown", [&](CDialog& d) { EXPECT_TRUE(d.GetDlgItem(kAmount)->IsShown()); })
      .Type(kAmount, L"-12,50")
      .Do(L"negative: warned and written",
          [&](CDialog& d) {
            EXPECT_TRUE(d.GetDlgItem(kAmount)->GetInfoIcon().shown);
            EXPECT_EQ(GetInfoIconTitle(d.GetDlgItem(kAmount)), L"Uwaga!");
            auto rs = o->GetRecordset(kSetDefinicje)->Clone();
            rs->MoveFirst();
            // Currency values count ten-thousandths, so -12,50 is held as -12.5 * 10000 = -125000.
            // The warning does not block the write.
            EXPECT_EQ(rs->Fields()->Item(L"spd_Wartosc")->Value().to_cy().int64, -125000);
            EXPECT_TRUE(Window(d).IsModified());
          })
      .Type(kAmount, L"250")
      .Do(L"positive: no warning", [&](CDialog& d) { EXPECT_FALSE(d.GetDlgItem(kAmount)->GetInfoIcon().shown); })
      .Cancel();
  open(*o);

  // A dated definition: the header shows its description, and an amount
  // reaching the field anyway is not written.
  auto dated = fresh(L"Dodatek terminowy");
  auto rs = dated->GetRecordset(kSetDefinicje);
  rs->MoveFirst();
  const LONG id = rs->Fields()->Item(L"spd_Id")->Value().to_long();
  // A start on 1 January 2024 is enough to make the definition no longer valid always, although
  // its end stays open.
  ASSERT_EQ(dated->UstawDefinicje_Wartosc(id, when(2024, 1, 1), Variant::null(), zl(100)), S_OK);
  ScriptedUser again;
  again.Do(L"description instead of the amount", [&](CDialog& d) {
         EXPECT_FALSE(d.GetDlgItem(kAmount)->IsShown());
         EXPECT_TRUE(d.GetDlgItem(kValueText)->IsShown());
         // The amount field is hidden here, so the step sets it and sends the change notification
         // itself instead of typing. The definition must keep 100 and not take 999.
         d.GetDlgItemAs<::ui::CCurrencyEdit>(kAmount)->SetAmount(zl(999));
         d.GetDlgItem(kAmount)->NotifyParent(EN_CHANGE);
         auto r = dated->GetRecordset(kSetDefinicje)->Clone();
         r->MoveFirst();
         EXPECT_EQ(r->Fields()->Item(L"spd_Wartosc")->Value().to_cy().int64, zl(100).int64);
       })
      .Cancel();
  open(*dated);
}

TEST_F(ComponentWindow, ValueHeaderTexts) {
  struct Case {
    const char* name;
    LONG type;
    bool emptyChain, closeChain;
    std::wstring text;
  };
  const std::vector<Case> cases = {
      {"computed type", 12, false, false, L"<<automat>>"},
      {"no definitions", 0, true, false, L"<<brak>>"},
      // A chain whose every definition ends: its last one is described.
      {"no open-ended definition", 0, false, true, L"100 zł"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = fresh();
    ASSERT_EQ(o->put_Typ(c.type), S_OK);
    auto rs = o->GetRecordset(kSetDefinicje);
    // Each round moves to the first remaining row again, since the row just deleted can no longer
    // serve as the current one. The loop ends with an empty chain.
    if (c.emptyChain)
      while (rs->RecordCount() > 0) {
        rs->MoveFirst();
        rs->Delete();
      }
    // A null start and an end on 31 December 2024 leave the chain without an open-ended
    // definition, so the header has no amount to edit and falls back to a text.
    if (c.closeChain) {
      rs->MoveFirst();
      const LONG id = rs->Fields()->Item(L"spd_Id")->Value().to_long();
      ASSERT_EQ(o->UstawDefinicje_Wartosc(id, Variant::null(), when(2024, 12, 31), zl(100)), S_OK);
    }
    ScriptedUser user;
    user.Do(L"text", [&](CDialog& d) {
          // The field and the text take turns in the header. None of the cases has a single amount
          // valid always, so the field must be hidden in all three.
          EXPECT_FALSE(d.GetDlgItem(kAmount)->IsShown());
          EXPECT_EQ(d.GetDlgItemText(kValueText), c.text);
        })
        .Cancel();
    open(*o);
  }
}

// The typed name has to arrive in two places: in the print name control while the window is open,
// and in sp_NazwaNaWydruku after OK.
TEST_F(ComponentWindow, NameGoesToThePrintName) {
  auto o = fresh();
  ScriptedUser user;
  user.Type(kName, L"Dodatek stażowy")
      .Do(L"print name", [&](CDialog& d) {
        EXPECT_EQ(PageOf(d, L"Dane podstawowe")->GetDlgItemText(kPrintName), L"Dodatek stażowy");
      })
      .Press(IDOK);
  ASSERT_EQ(open(*o), IDOK) << o->Errors().Text();
  EXPECT_EQ(Value(*o, L"sp_NazwaNaWydruku").to_wstring(), L"Dodatek stażowy");
}

// The coefficient names of the host: 1, 2 and 4 named, 3 not.
class FakeCoefficients final : public com::Object<IPtxItem, IHostCostCoefficients> {
 public:
  HRESULT New(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  // Id 1 is the one item that can be loaded; another id fails, so the names are tied to loading
  // the right item.
  HRESULT Load(IUnknown*, VARIANT id) override { return Variant(id).to_long() == 1 ? S_OK : E_INVALIDARG; }
  HRESULT CopyAsNew(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT Edit() override { return E_NOTIMPL; }
  HRESULT CancelEdit() override { return E_NOTIMPL; }
  HRESULT Validate() override { return E_NOTIMPL; }
  HRESULT Save() override { return E_NOTIMPL; }
  HRESULT Delete(IUnknown*, VARIANT) override { return E_NOTIMPL; }
  HRESULT CanEdit() override { return E_NOTIMPL; }
  HRESULT CanDelete() override { return E_NOTIMPL; }
  HRESULT SetOwnTransaction(LONG) override { return S_OK; }
  HRESULT SetFollowUpUpdates(LONG) override { return S_OK; }
  HRESULT SetLoadOption(LONG) override { return S_OK; }
  // The same state that a stored component reports after loading without Edit(), as a later test
  // asserts.
  HRESULT GetState(LONG* s) override { *s = 3; return S_OK; }
  HRESULT GetKeptText(BSTR* t) override { *t = nullptr; return S_OK; }
  // The array is indexed by the coefficient number itself, so its entry 0 is a filler. Numbers
  // outside 1 to 4 are turned away before the array is read; 3 passes that test but has a null
  // entry. Both give S_FALSE and leave *name as it was. On success the caller owns the new BSTR.
  HRESULT GetCoefficientName(LONG n, BSTR* name) override {
    static const wchar_t* names[] = {L"", L"produkcja", L"handel", nullptr, L"administracja"};
    if (n < 1 || n > 4 || !names[n]) return S_FALSE;
    *name = SysAllocString(names[n]);
    return S_OK;
  }
};

TEST_F(ComponentWindow, CostsPageClearsCentreAndOrderForTheCostCard) {
  exec(L"INSERT INTO st_MPK (stm_Id, stm_Symbol, stm_Nazwa) VALUES (7, N'PROD', N'Produkcja')");
  exec(L"INSERT INTO zlp__Zlecenie (zlpz_Id, zlpz_Symbol, zlpz_Nazwa) VALUES (9, N'Z/1', N'Zlecenie pierwsze')");
  // Registered under the class id of the host's coefficients before the window opens, because the
  // list on the costs page is filled with the names this object gives. The cookie is needed to
  // revoke it.
  const DWORD cookie = com::register_class(CLSID_HostCostCoefficients, L"Host.Wspolczynniki.1", L"Host.Wspolczynniki",
                                           [](REFIID r, void** p) { return com::create_instance<FakeCoefficients>(nullptr, r, p); });
  instance->offer_rights_bypass(true);
  auto o = fresh();
  // Starts from a fixed allocation, type 0, with centre 7 and order 9 filled in, so that the
  // switch to the cost card has something to clear.
  o->GetRecordset(kSetSkladnik)->Fields()->Item(L"sp_KWTyp")->Value(Variant(int32_t{0}));
  o->GetRecordset(kSetSkladnik)->Fields()->Item(L"sp_KWMPK")->Value(Variant(int32_t{7}));
  o->GetRecordset(kSetSkladnik)->Fields()->Item(L"sp_KWZlecenie")->Value(Variant(int32_t{9}));
  ScriptedUser user;
  user.Choose(AFX_IDC_TAB_CONTROL, L"Koszty")
      .Do(L"fixed allocation",
          [&](CDialog& d) {
            auto* costs = PageOf(d, L"Koszty");
            EXPECT_TRUE(costs->GetDlgItem(kCostCentre)->IsWindowEnabled());
            EXPECT_FALSE(costs->GetDlgItem(kCoefficient)->IsWindowEnabled());
            EXPECT_EQ(costs->GetDlgItemText(kCostCentre), L"PROD - Produkcja");
            std::vector<std::wstring> items;
            // Each item carries its number before the name, and 3, which has no name, leaves a
            // gap. Position and number therefore differ: index 2 is "4. administracja", and
            // choosing it later must save 4, not 2 or 3.
            for (const auto& i : costs->GetDlgItemAs<::ui::CComboBox>(kCoefficient)->Items()) items.push_back(i.text);
            EXPECT_EQ(items, (std::vector<std::wstring>{L"1. produkcja", L"2. handel", L"4. administracja"}));
          })
      .Radio(kCostCardAllocation)
      .Do(L"cost card", [&](CDialog& d) {
        auto* costs = PageOf(d, L"Koszty");
        EXPECT_FALSE(costs->GetDlgItem(kCostCentre)->IsWindowEnabled());
        EXPECT_TRUE(costs->GetDlgItem(kCoefficient)->IsWindowEnabled());
      })
      .ChooseIndex(kCoefficient, 2)
      .Press(IDOK);
  EXPECT_EQ(open(*o), IDOK) << o->Errors().Text();
  // The check on open() is an EXPECT and not an ASSERT, so this line is reached even when it
  // fails; otherwise the fake would stay registered for the tests that follow.
  com::revoke_class(cookie);
  EXPECT_EQ(Value(*o, L"sp_KWTyp").to_long(), 1);
  // Cleared means NULL, not zero and not the old keys 7 and 9.
  EXPECT_TRUE(Value(*o, L"sp_KWMPK").is_null());
  EXPECT_TRUE(Value(*o, L"sp_KWZlecenie").is_null());
  EXPECT_EQ(Value(*o, L"sp_KWWspolczynnik").to_long(), 4);
}

// Name and description are typed before the tab changes and the night switch is ticked after it,
// so values entered on either side of the change must be saved together.
TEST_F(ComponentWindow, OkSavesTheComponentWithWhatThePagesHold) {
  auto o = fresh(L"");
  ScriptedUser user;
  user.Type(kName, L"Dodatek funkcyjny")
      .Type(kDescription, L"za pełnienie funkcji")
      .Choose(AFX_IDC_TAB_CONTROL, L"Parametry")
      .Tick(kPNight)
      .Press(IDOK);
  ASSERT_EQ(open(*o), IDOK) << o->Errors().Text();
  const LONG id = o->GetObjectIdLong();
  // Reads the row through the connection and not through the object, which shows that the values
  // were saved and not just held in memory. The columns are then taken by their position in this
  // SELECT.
  auto rs = connection->Execute(L"SELECT sp_Nazwa, sp_Opis, sp_UwzglNocne FROM plb_Skladnik WHERE sp_Id = ?",
                                {Variant(int32_t{id})});
  ASSERT_FALSE(rs->EndOfFile());
  EXPECT_EQ(rs->Fields()->Item(LONG{0})->Value().to_wstring(), L"Dodatek funkcyjny");
  EXPECT_EQ(rs->Fields()->Item(LONG{1})->Value().to_wstring(), L"za pełnienie funkcji");
  EXPECT_EQ(rs->Fields()->Item(LONG{2})->Value().boolVal, VARIANT_TRUE);
}

// ---- the definitions page ----

CSkladnikPlacowyPP_Def* DefPage(CDialog& d) {
  ::ui::user::Choose(d, AFX_IDC_TAB_CONTROL, L"Wartości");
  // The tab is chosen on each call, so a step need not know which page is active. The component
  // must be of a type that has Wartości.
  return dynamic_cast<CSkladnikPlacowyPP_Def*>(Window(d).GetPropertyTab().GetActivePagePtr());
}

TEST_F(ComponentWindow, AnAddedDefinitionReachesTheGridOnlyWhenTheEditorSaysOk) {
  struct Case {
    const char* name;
    int button;
    int added;
    bool modified;
  };
  const Case cases[] = {{"OK", IDOK, 1, true}, {"Anuluj", IDCANCEL, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = fresh();
    // The -1 stays if the first step never runs, and the check for at least one row at the end
    // then fails.
    int before = -1;
    ScriptedUser user;
    // This step leaves Wartości active, so the add command can be pressed. That opens the amount
    // editor on top; the amount and the OK or Anuluj go to the editor, and the step after them is
    // back in the component's window.
    user.Do(L"rows before", [&](CDialog& d) { before = DefPage(d)->Grid()->GetDataRowCount(); })
        .Press(def_ids::kAddAmount)
        .Type(CSkladnikPlacowyDef1::IDC_KWOTA, L"250")
        .Press(c.button)
        .Do(L"rows after",
            [&](CDialog& d) {
              auto* page = DefPage(d);
              EXPECT_EQ(page->Grid()->GetDataRowCount(), before + c.added);
              EXPECT_EQ(static_cast<bool>(Window(d).IsModified()), c.modified);
            })
        .Cancel();
    open(*o);
    EXPECT_GE(before, 1);
  }
}

// A right click on the definitions grid opens its context menu; its "Dodaj"
// adds an amount definition, a right click beside the grid opens none.
TEST_F(ComponentWindow, ARightClickOnTheDefinitionsGridOpensItsContextMenu) {
  auto o = fresh();
  int before = -1, after = -1;
  ::ui::testing::MenuWatchingUser user;
  // The menu's add command leads to the same amount editor as the button, so 250 and OK there must
  // add exactly one row.
  user.Do(L"rows before", [&](CDialog& d) { before = DefPage(d)->Grid()->GetDataRowCount(); })
      .RightClick(def_ids::kGrid, 0)
      .ChooseMenuItem(def_ids::kMenuAdd)
      .Type(CSkladnikPlacowyDef1::IDC_KWOTA, L"250")
      .Press(IDOK)
      .RightClick(def_ids::kShow)
      .Do(L"rows after", [&](CDialog& d) { after = DefPage(d)->Grid()->GetDataRowCount(); })
      .Cancel();
  open(*o);
  EXPECT_GE(before, 1);
  EXPECT_EQ(after, before + 1);
  // The list has one entry for each menu shown. Two right clicks but one entry prove that the
  // click on kShow opened none.
  EXPECT_EQ(user.shown, (std::vector<std::map<UINT, bool>>{
                            {{def_ids::kMenuAdd, true}, {def_ids::kMenuEdit, true}, {def_ids::kMenuDelete, true}}}));
}

TEST_F(ComponentWindow, AComponentShownWithoutEditOnlyShowsItsDefinitions) {
  const LONG id = stored(L"Premia kwartalna");
  auto o = load(id);
  // The test rests on this state, loaded and not in edit; in another one the silent commands below
  // would prove nothing.
  ASSERT_EQ(o->GetObjectState(), 3);
  const LONG definitions = scalar(L"SELECT COUNT(*) FROM plb_SkladnikDefinicja WHERE spd_IdSkladnika = " +
                                  std::to_wstring(id));
  ScriptedUser user;
  user.Choose(AFX_IDC_TAB_CONTROL, L"Wartości")
      .PickRow(def_ids::kGrid, 0)
      .Do(L"the changing commands are silent",
          [&](CDialog& d) {
            auto* page = DefPage(d);
            // The methods are called directly, past the buttons, so they must themselves do
            // nothing in this state. Row 0 was picked before, so Edit, Delete and ChangeKind are
            // not silent merely for want of a selected row.
            page->Add(0);
            page->Edit();
            page->Delete();
            page->ChangeKind(2);
            EXPECT_EQ(page->Grid()->GetDataRowCount(), definitions);
            EXPECT_FALSE(Window(d).IsModified());
          })
      .Press(def_ids::kShow)
      .Do(L"the definition is shown", [](CDialog& d) { EXPECT_NE(d.GetDlgItem(CSkladnikPlacowyDef1::IDC_KWOTA), nullptr); })
      .Cancel()
      .Cancel();
  open(*o);
  // Silent also means that no message was raised. The rows in the database are counted again
  // below, since the grid alone would not reveal a change made there.
  EXPECT_TRUE(instance->sink().messages().empty());
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_SkladnikDefinicja WHERE spd_IdSkladnika = " + std::to_wstring(id)),
            definitions);
}

TEST_F(ComponentWindow, AFailedKindChangeIsReportedAndStillRefreshesAndMarks) {
  auto o = fresh();
  ScriptedUser user;
  user.Do(L"page", [](CDialog& d) { DefPage(d); })
      .PickRow(def_ids::kGrid, 0)
      .Do(L"to its own kind", [&](CDialog& d) {
        auto* page = DefPage(d);
        // The picked definition already has kind 0, so the change fails. The window is marked as
        // modified all the same and the grid still has its one row.
        page->ChangeKind(0);
        EXPECT_TRUE(Window(d).IsModified());
        EXPECT_EQ(page->Grid()->GetDataRowCount(), 1);
      })
      .Answer(IDOK)
      .Cancel();
  open(*o);
  // One failed change gives exactly one message; the refresh after it must not add another.
  EXPECT_EQ(instance->sink().messages().size(), 1u);
}

TEST_F(ComponentWindow, TheGradeSwitchIsHiddenWithoutTheHostsServicesButKeepsItsValue) {
  for (bool offered : {false, true}) {
    SCOPED_TRACE(offered ? "offered" : "not offered");
    instance->offer_rights_bypass(offered);
    // Both rounds save a component, so the names differ.
    const std::wstring name = offered ? L"Dodatek A" : L"Dodatek B";
    auto o = fresh(name.c_str());
    o->GetRecordset(kSetSkladnik)->Fields()->Item(L"sp_PorownajZeStawkaZaszeregowania")->Value(Variant(true));
    ScriptedUser user;
    user.Do(L"switch",
            [&](CDialog& d) {
              auto* page = DefPage(d);
              EXPECT_EQ(page->GradeSwitchHidden(), !offered);
              EXPECT_EQ(page->GetDlgItem(def_ids::kCompareGrade)->IsShown(), offered);
              EXPECT_EQ(page->GetDlgItem(def_ids::kCompareGrade)->IsWindowEnabled(), offered);
              // Ticked in both rounds, also while hidden and disabled: the box has to carry the
              // True through OK, or saving without the host's services would wipe the setting.
              EXPECT_EQ(page->IsDlgButtonChecked(def_ids::kCompareGrade), static_cast<UINT>(BST_CHECKED));
            })
        .Press(IDOK);
    EXPECT_EQ(open(*o), IDOK) << ::ui::Utf8(o->Errors().Text());
    EXPECT_TRUE(Column(*o, L"sp_PorownajZeStawkaZaszeregowania"));
  }
}

}  // namespace
}  // namespace payroll::ui
