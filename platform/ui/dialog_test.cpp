/*
 * Runs small dialogs modally with no real user and checks what a driver does to them and what the
 * dialogs show. A script is queued first, DoModal then consumes it step by step, and the
 * assertions afterwards read the result, the dialog's members and its shown log. Message boxes
 * raised inside a step are answered by the next queued step, so the order of the script calls
 * matters. Failure texts are compared by wording, which ties these tests to the messages built in
 * driver.cpp. The later tests cover the unscripted default driver, driver nesting, message box
 * styles, command routing and subclassing.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

using namespace ui;
using ui::testing::ScriptedUser;

namespace {

constexpr UINT IDC_NAME = 1001;
constexpr UINT IDC_SAVE = 1002;

// A dialog with a required field: OK refuses while the name is empty.
class NameDlg : public CDialog {
 public:
  NameDlg() : CDialog(Template()) {}
  // Static so that it can be called while the base class is being constructed, and so that other
  // dialogs in these tests can reuse the same controls. Save starts disabled and nothing here
  // enables it, which the disabled-button test relies on.
  static DialogTemplate Template() {
    DialogTemplate t;
    t.caption = L"Pracownik";
    t.controls = {{Kind::Static, IDC_STATIC, L"Nazwisko:"},
                  {Kind::Edit, IDC_NAME},
                  {Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON},
                  {Kind::Button, IDCANCEL, L"Anuluj"},
                  {Kind::Button, IDC_SAVE, L"Zapisz", WS_DISABLED}};
    return t;
  }
  BOOL OnInitDialog() override {
    GetDlgItemAs<CEdit>(IDC_NAME)->SetLimitText(20);
    return TRUE;
  }
  void OnOK() override {
    std::wstring name = GetDlgItemText(IDC_NAME);
    if (name.empty()) {
      ++refusals;
      // The balloon comes before the message box, and the shown log is checked in that order:
      // entry 0 is the balloon, entry 1 the box.
      GetDlgItem(IDC_NAME)->ShowBalloon(L"Informacja", L"Pole wymagane", IconKind::Warning);
      MessageBox(L"Pole \"Nazwisko\" jest wymagane.", L"Informacja", MB_OK | MB_ICONWARNING);
      return;
    }
    // The text is copied out while the edit still exists. The tests read name_ after DoModal, when
    // the dialog has no window any more.
    name_ = name;
    CDialog::OnOK();
  }
  std::wstring name_;
  int refusals = 0;
};

// OK asks a question; only Yes deletes and closes.
class DeleteDlg : public CDialog {
 public:
  DeleteDlg() : CDialog(Template()) {}
  static DialogTemplate Template() {
    DialogTemplate t;
    t.caption = L"Usuwanie";
    t.controls = {{Kind::Button, IDOK, L"OK"}, {Kind::Button, IDCANCEL, L"Anuluj"}};
    return t;
  }
  void OnOK() override {
    // MB_DEFBUTTON2 makes No the default answer, so a driver that accepts defaults leaves deleted
    // false and the dialog open.
    if (MessageBox(L"Czy na pewno usunąć pozycję?", L"Pytanie", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return;
    deleted = true;
    CDialog::OnOK();
  }
  bool deleted = false;
};

// Queues the script, runs the dialog and hands back the recorded failures for the caller to
// compare. The window must be gone even though DoModal was left by an exception. Taking the
// failures also empties the driver.
std::vector<std::wstring> RunExpectingDriverError(CDialog& dlg, const std::function<void(ScriptDriver&)>& script) {
  ScriptDriver driver;
  script(driver);
  DriverScope scope(driver);
  EXPECT_THROW(dlg.DoModal(), DriverError);
  EXPECT_FALSE(dlg.IsWindow());
  return driver.TakeFailures();
}

}  // namespace

TEST(ScriptedDialog, RequiredFieldKeepsTheDialogOpenUntilFilled) {
  NameDlg dlg;
  {
    // The inner block ends the user's life before the checks below, so leftover steps are reported
    // by then.
    ScriptedUser user;
    // Step 1 presses OK, and OnOK opens its message box while that press is still running. The box
    // takes step 2 as its answer, and only then does the press return and step 3 look at the open
    // dialog.
    user.Press(IDOK)
        .Answer(IDOK, L"jest wymagane")
        .Do(L"check the dialog stayed open",
            [](CDialog& d) {
              EXPECT_FALSE(d.IsEnded());
              EXPECT_TRUE(d.GetDlgItem(IDC_NAME)->GetBalloon().shown);
            })
        .Type(IDC_NAME, L"Kowalski")
        .Press(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  EXPECT_EQ(dlg.name_, L"Kowalski");
  EXPECT_EQ(dlg.refusals, 1);
  EXPECT_FALSE(dlg.IsWindow());
  const auto& log = dlg.ShownLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].what, ShownEntry::What::Balloon);
  EXPECT_EQ(log[0].controlId, IDC_NAME);
  EXPECT_EQ(log[1].what, ShownEntry::What::MessageBox);
  EXPECT_EQ(log[1].text, L"Pole \"Nazwisko\" jest wymagane.");
  EXPECT_EQ(log[1].icon, IconKind::Warning);
  EXPECT_EQ(log[1].answer, IDOK);
}

// One user serves two runs: steps added after the first DoModal continue the same script. The
// second run is cancelled, so name_ keeps the value saved by the first although the new edit
// starts empty.
TEST(ScriptedDialog, DialogRunsAgainWithFreshControls) {
  NameDlg dlg;
  ScriptedUser user;
  user.Type(IDC_NAME, L"Nowak").Press(IDOK);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  user.Do(L"the edit is empty again", [](CDialog& d) { EXPECT_EQ(d.GetDlgItemText(IDC_NAME), L""); }).Cancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.name_, L"Nowak");
}

TEST(ScriptedDialog, AnswerNoChangesTheOutcome) {
  struct Case {
    int answer;
    bool deleted;
    INT_PTR result;
  } cases[] = {{IDYES, true, IDOK}, {IDNO, false, IDCANCEL}};
  for (const Case& c : cases) {
    DeleteDlg dlg;
    ScriptedUser user;
    user.Press(IDOK).Answer(c.answer, L"usunąć");
    // After No the dialog is still open and needs a further step to close. After Yes it has
    // already ended, and an extra Cancel would be reported as never used.
    if (!c.deleted) user.Cancel();
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(dlg.deleted, c.deleted);
    ASSERT_EQ(dlg.ShownLog().size(), 1u);
    EXPECT_EQ(dlg.ShownLog()[0].answer, c.answer);
  }
}

TEST(ScriptedDialog, PressingADisabledButtonFailsTheTestWithAClearMessage) {
  NameDlg dlg;
  // The macro wants exactly one non-fatal failure containing the given text. The user is declared
  // inside the statement so that its report, made when it goes out of scope, is caught here and
  // does not fail this test.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUser user;
        user.Press(IDC_SAVE);
        EXPECT_THROW(dlg.DoModal(), DriverError);
      },
      "UI script: script step 1 (press 1002): dialog \"Pracownik\": button 1002 is disabled");
  EXPECT_FALSE(dlg.IsWindow());
}

TEST(ScriptedDialog, AStepLeftUnusedIsReported) {
  NameDlg dlg;
  // Step 2 already closes the dialog with IDOK, so step 3 finds nothing to act on. The 2 in the
  // message is the value of IDCANCEL.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedUser user;
        user.Type(IDC_NAME, L"Nowak").Press(IDOK).Press(IDCANCEL);
        EXPECT_EQ(dlg.DoModal(), IDOK);
      },
      "UI script: script step 3 (press 2) was never used");
}

TEST(ScriptedDialog, WhatTheDialogDoesNotOfferIsNamedInTheError) {
  constexpr UINT IDC_HIDDEN = 1003, IDC_RO = 1004, IDC_COMBO = 1005, IDC_R1 = 1006;
  DialogTemplate t;
  t.caption = L"Test";
  // Each control is set up to refuse one kind of action: the trailing false hides the second edit,
  // ES_READONLY blocks typing into the third, and the radio button cannot be ticked.
  t.controls = {{Kind::Edit, IDC_NAME},
                {Kind::Edit, IDC_HIDDEN, L"", 0, {}, false},
                {Kind::Edit, IDC_RO, L"", ES_READONLY},
                {Kind::ComboBox, IDC_COMBO, L"", CBS_DROPDOWNLIST},
                {Kind::Button, IDC_R1, L"Jeden", BS_AUTORADIOBUTTON},
                {Kind::Button, IDOK, L"OK"}};
  // The expected text is a part of the failure, so most cases leave out the step prefix. The cases
  // with a limit or a list depend on OnInitDialog below: "abcdefg" has 7 characters against a
  // limit of 5.
  struct Case {
    const char* name;
    std::function<void(ScriptDriver&)> script;
    std::wstring expected;
  } cases[] = {
      {"unknown control", [](ScriptDriver& s) { s.Type(4711, L"x"); },
       L"script step 1 (type \"x\" into 4711): dialog \"Test\": there is no control with id 4711"},
      {"hidden", [&](ScriptDriver& s) { s.Type(IDC_HIDDEN, L"x"); }, L"dialog \"Test\": edit 1003 is hidden"},
      {"read-only", [&](ScriptDriver& s) { s.Type(IDC_RO, L"x"); }, L"edit 1004 is read-only"},
      {"over the limit", [&](ScriptDriver& s) { s.Type(IDC_NAME, L"abcdefg"); },
       L"edit 1001: the text of 7 characters is longer than its limit of 5"},
      {"typing into a button", [](ScriptDriver& s) { s.Type(IDOK, L"x"); }, L"button 1: it does not take typed text"},
      {"missing item", [&](ScriptDriver& s) { s.Choose(IDC_COMBO, L"C"); },
       L"combo box 1005: it has no item \"C\" (items: \"A\", \"B\")"},
      {"ticking a radio", [&](ScriptDriver& s) { s.Tick(IDC_R1); }, L"radio button 1006: it is a radio button"},
      {"answer without a box", [](ScriptDriver& s) { s.Answer(IDYES); },
       L"script step 1 (answer a message box with Yes) expects a message box, but dialog \"Test\" is open"},
      {"script ends early", [](ScriptDriver&) {}, L"dialog \"Test\" is still open, but the script has no steps left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    class Dlg : public CDialog {
     public:
      using CDialog::CDialog;
      BOOL OnInitDialog() override {
        GetDlgItemAs<CEdit>(IDC_NAME)->SetLimitText(5);
        auto* combo = GetDlgItemAs<CComboBox>(IDC_COMBO);
        combo->AddString(L"A");
        combo->AddString(L"B");
        return TRUE;
      }
    } dlg(t);
    auto failures = RunExpectingDriverError(dlg, c.script);
    // Exactly one failure is wanted: once an error is recorded, the remaining steps must not be
    // listed as unused as well.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(c.expected), std::wstring::npos) << Utf8(failures[0]);
  }
}

TEST(ScriptedDialog, MessageBoxNobodyExpectedAndWrongAnswersAreErrors) {
  {
    NameDlg dlg;
    auto f = RunExpectingDriverError(dlg, [](ScriptDriver& s) { s.Press(IDOK); });
    ASSERT_EQ(f.size(), 1u);
    // Compared in full, unlike the other cases. Quotes inside the box text are not escaped, so
    // they appear nested in the quoted message.
    EXPECT_EQ(f[0], L"message box nobody expected: \"Pole \"Nazwisko\" jest wymagane.\" (caption \"Informacja\"); "
                    L"the script has no steps left");
  }
  {
    DeleteDlg dlg;
    auto f = RunExpectingDriverError(dlg, [](ScriptDriver& s) { s.Press(IDOK).Answer(IDOK); });
    ASSERT_EQ(f.size(), 1u);
    EXPECT_NE(f[0].find(L"has no button OK (it offers Yes, No)"), std::wstring::npos) << Utf8(f[0]);
  }
  {
    DeleteDlg dlg;
    // Yes is a button of this box, so it is the expected text alone that makes the answer fail.
    auto f = RunExpectingDriverError(dlg, [](ScriptDriver& s) { s.Press(IDOK).Answer(IDYES, L"zapisać"); });
    ASSERT_EQ(f.size(), 1u);
    EXPECT_NE(f[0].find(L"the message box says \"Czy na pewno usunąć pozycję?\""), std::wstring::npos) << Utf8(f[0]);
  }
}

TEST(DefaultDriver, TakesTheDefaultAnswersAndLogsWhatItWasShown) {
  std::vector<std::wstring> lines;
  DefaultDriver driver(CollectInto(lines));
  DriverScope scope(driver);

  // MB_DEFBUTTON2 makes No the default: nothing is deleted, and Cancel closes.
  DeleteDlg dlg;
  // The driver presses OK, gets No from the question, sees the dialog still open and then cancels
  // it. The four lines expected below follow that path.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(dlg.deleted);
  std::vector<std::wstring> expected = {
      L"dialog \"Usuwanie\" shown",
      L"dialog \"Usuwanie\": pressed \"OK\" (1)",
      L"message box \"Pytanie\": \"Czy na pewno usunąć pozycję?\" answered No",
      L"dialog \"Usuwanie\": cancelled",
  };
  EXPECT_EQ(lines, expected);

  lines.clear();
  EXPECT_EQ(ShowMessageBox(nullptr, L"Zapisać zmiany?", L"Pytanie", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  EXPECT_EQ(AfxMessageBox(L"Gotowe."), IDOK);
  expected = {L"message box \"Pytanie\": \"Zapisać zmiany?\" answered Cancel",
              L"message box \"Pavento\": \"Gotowe.\" answered OK"};
  EXPECT_EQ(lines, expected);
}

// Neither button ends this dialog, so the driver gets to its last resort and ends it directly with
// IDCANCEL. That is why the final line says closed and not cancelled.
TEST(DefaultDriver, ClosesADialogThatRefusesOKAndCancel) {
  class Stubborn : public CDialog {
   public:
    Stubborn() : CDialog(NameDlg::Template()) {}
    void OnOK() override {}
    void OnCancel() override {}
  } dlg;
  std::vector<std::wstring> lines;
  DefaultDriver driver(CollectInto(lines));
  DriverScope scope(driver);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), L"dialog \"Pracownik\": closed");
}

TEST(Driver, ScopesNestAndRestoreThePreviousDriver) {
  ScriptDriver outer, inner;
  // Drivers are compared by address, so this must be the same object before and after the scopes.
  // The fallback driver qualifies because it lives as long as its thread.
  Driver* before = &CurrentDriver();
  {
    DriverScope a(outer);
    EXPECT_EQ(&CurrentDriver(), &outer);
    {
      DriverScope b(inner);
      EXPECT_EQ(&CurrentDriver(), &inner);
    }
    EXPECT_EQ(&CurrentDriver(), &outer);
  }
  EXPECT_EQ(&CurrentDriver(), before);
}

TEST(MessageBoxes, StylesOfferTheirButtonsAndDefault) {
  struct Case {
    UINT style;
    std::vector<int> buttons;
    int def;
  } cases[] = {
      {MB_OK, {IDOK}, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
      {MB_RETRYCANCEL | MB_DEFBUTTON4, {IDRETRY, IDCANCEL}, IDRETRY},  // no fourth button: the first
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> lines;
    struct Recorder : DefaultDriver {
      using DefaultDriver::DefaultDriver;
      // Keeps a copy of the box for the checks after the call, then lets the base class give the
      // default answer, so recording does not change the outcome.
      int AnswerMessageBox(const MessageBoxInfo& box) override {
        seen = box;
        return DefaultDriver::AnswerMessageBox(box);
      }
      MessageBoxInfo seen;
    } driver(CollectInto(lines));
    DriverScope scope(driver);
    EXPECT_EQ(ShowMessageBox(nullptr, L"?", L"t", c.style), c.def);
    EXPECT_EQ(driver.seen.buttons, c.buttons);
  }
  EXPECT_EQ(ShowMessageBox(nullptr, L"?", L"t", 0x7), 0);  // a style of no buttons
}

TEST(Routing, NotificationsGoToTheDialogAndUnhandledCommandsToItsParent) {
  CWnd frame;
  frame.Create(nullptr, 0, L"Okno główne");
  std::vector<std::wstring> seen;
  frame.MapCommand(5000, [&] { seen.push_back(L"frame 5000"); });

  class Dlg : public CDialog {
   public:
    Dlg(CWnd* parent, std::vector<std::wstring>& seen) : CDialog(NameDlg::Template(), parent), seen_(seen) {
      // The handler reads the edit when the notification arrives, so the text must already be the
      // new one. The single "Jan" entry expected below also shows that typing notifies once, not
      // once per character.
      MapControl(IDC_NAME, EN_CHANGE, [this] { seen_.push_back(L"dialog EN_CHANGE " + GetDlgItemText(IDC_NAME)); });
    }
    std::vector<std::wstring>& seen_;
  } dlg(&frame, seen);

  ScriptedUser user;
  // Command 5000 is mapped only on the frame, so a true result means that it travelled from the
  // dialog to its parent. Nobody maps 5001, so it must come back false and leave no entry in seen.
  user.Type(IDC_NAME, L"Jan")
      .Do(L"a command the dialog leaves", [](CDialog& d) { EXPECT_TRUE(d.SendCommand(5000)); })
      .Do(L"a command nobody handles", [](CDialog& d) { EXPECT_FALSE(d.SendCommand(5001)); })
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"dialog EN_CHANGE Jan", L"frame 5000"}));
}

TEST(Subclassing, AMemberControlTakesTheTemplateControlsPlace) {
  class Dlg : public CDialog {
   public:
    Dlg() : CDialog(NameDlg::Template()) {}
    BOOL OnInitDialog() override {
      // From here on a lookup by IDC_NAME yields the member itself, so text set through either is
      // seen by both.
      EXPECT_TRUE(name.SubclassDlgItem(IDC_NAME, this));
      name.SetWindowText(L"z kodu");
      return TRUE;
    }
    CEdit name;
  } dlg;
  ScriptedUser user;
  user.Do(L"the member is the control", [&](CDialog& d) {
        EXPECT_EQ(d.GetDlgItem(IDC_NAME), &dlg.name);
        EXPECT_EQ(d.GetDlgItemText(IDC_NAME), L"z kodu");
      })
      .Type(IDC_NAME, L"Jan")
      .Do(L"typed into the member", [&](CDialog&) { EXPECT_EQ(dlg.name.GetWindowText(), L"Jan"); })
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The member object outlives the run because dlg owns it, but its window must be gone once
  // DoModal returns.
  EXPECT_FALSE(dlg.name.IsWindow());
}
