/*
 * Drives wizards and a tabbed sheet through scripted users and checks page turning, refusal,
 * apply, cancel and finish. A test first queues the script's steps, then calls DoModal(), during
 * which they run, and finally reads the counters and results that the pages recorded. In the
 * three-page wizard the pages share state through DanePage: its skip box decides both the jump
 * forward to the summary and the summary's way back. The last test lets a worker thread reach its
 * page through window messages while the script waits.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

using namespace ui;
using ui::testing::ScriptedUser;

namespace {

// These ids double as return values of OnWizardNext() and OnWizardBack(), so they must differ from
// 0 (the adjacent page) and -1 (stay).
constexpr UINT IDD_DANE = 201, IDD_OPCJE = 202, IDD_PODSUM = 203;
constexpr UINT IDC_NAZWA = 2001, IDC_POMIN = 2002, IDC_BLOKADA = 2011;

DialogTemplate Tmpl(std::wstring caption, std::vector<DialogItem> controls) {
  DialogTemplate t;
  t.caption = std::move(caption);
  t.controls = std::move(controls);
  return t;
}

// init grows by one per window made, active by one per OnSetActive() call; after the long walk
// below DanePage stands at init 1 and active 3.
struct Counts {
  int init = 0, active = 0;
};

// First page: a required name; "skip options" jumps straight to the summary.
class DanePage : public CPropertyPage {
 public:
  DanePage()
      : CPropertyPage(IDD_DANE) {}
  BOOL OnInitDialog() override {
    ++counts.init;
    return TRUE;
  }
  BOOL OnSetActive() override {
    ++counts.active;
    return TRUE;
  }
  LRESULT OnWizardNext() override {
    // An empty name shows a message box and returns -1, so the wizard stays here. The box is
    // modal: the script has to answer it before this call goes on.
    if (GetDlgItemText(IDC_NAZWA).empty()) {
      MessageBox(L"Pole nazwa jest wymagane.", L"Informacja", MB_OK);
      return -1;
    }
    // Ticked gives 203, the summary's template id; unticked gives 0, which leads to the options
    // page added after this one.
    return IsDlgButtonChecked(IDC_POMIN) ? IDD_PODSUM : 0;
  }
  Counts counts;
};

// Second page: refuses to be left while "lock" is ticked.
class OpcjePage : public CPropertyPage {
 public:
  OpcjePage() : CPropertyPage(IDD_OPCJE) {}
  BOOL OnInitDialog() override {
    ++counts.init;
    return TRUE;
  }
  BOOL OnKillActive() override {
    // Raised before the answer is worked out, so refused attempts count too: one Next with the
    // lock ticked gives kills == 1.
    ++kills;
    return !IsDlgButtonChecked(IDC_BLOKADA);
  }
  Counts counts;
  int kills = 0;
};

// Last page: Back and Finish, posted as the system's pages do.
class PodsumPage : public CPropertyPage {
 public:
  // The first page has to outlive this one, whose OnWizardBack() and OnWizardFinish() read its
  // controls.
  explicit PodsumPage(DanePage& dane) : CPropertyPage(IDD_PODSUM), dane_(dane) {}
  BOOL OnInitDialog() override {
    ++counts.init;
    return TRUE;
  }
  BOOL OnSetActive() override {
    ++counts.active;
    // Being posted, the flags are handled from the queue after this callback has returned. They
    // make 1 | 4 = 5: Back and Finish without Next.
    GetSheet()->PostMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
    return TRUE;
  }
  // Mirrors the jump in DanePage::OnWizardNext(): when the options were skipped, Back must name
  // page 201, as 0 would lead to the options page at index 1.
  LRESULT OnWizardBack() override { return dane_.IsDlgButtonChecked(IDC_POMIN) ? IDD_DANE : 0; }
  BOOL OnWizardFinish() override {
    // Copied while the first page's window still exists; after DoModal() has returned the control
    // can no longer be read.
    finishedWith = dane_.GetDlgItemText(IDC_NAZWA);
    return TRUE;
  }
  Counts counts;
  std::wstring finishedWith;

 private:
  DanePage& dane_;
};

// Holds its pages as members and gives the sheet pointers to them; the order of the AddPage()
// calls makes them indexes 0, 1 and 2. The templates are registered first, because a page knows
// only its template id and needs the controls when its window is made.
class Wizard : public CPropertySheet {
 public:
  Wizard() : CPropertySheet(L"Generator"), podsum(dane) {
    RegisterDialogTemplate(IDD_DANE, Tmpl(L"Dane", {{Kind::Edit, IDC_NAZWA},
                                                   {Kind::Button, IDC_POMIN, L"Pomiń opcje", BS_AUTOCHECKBOX}}));
    RegisterDialogTemplate(IDD_OPCJE, Tmpl(L"Opcje", {{Kind::Button, IDC_BLOKADA, L"Zablokuj", BS_AUTOCHECKBOX}}));
    RegisterDialogTemplate(IDD_PODSUM, Tmpl(L"Podsumowanie", {{Kind::Static, IDC_STATIC, L"Gotowe"}}));
    AddPage(&dane);
    AddPage(&opcje);
    AddPage(&podsum);
    SetWizardMode();
  }
  DanePage dane;
  OpcjePage opcje;
  PodsumPage podsum;
};

void ExpectButtons(CDialog& d, bool back, bool next, bool finish) {
  EXPECT_EQ(user::CanPress(d, ID_WIZBACK), back);
  EXPECT_EQ(user::CanPress(d, ID_WIZNEXT), next);
  EXPECT_EQ(user::CanPress(d, ID_WIZFINISH), finish);
}

}  // namespace

TEST(Wizard, WalkedForwardAndBackWithAPageThatRefusesToBeLeft) {
  Wizard w;
  ScriptedUser user;
  // index is captured by value, since the parameter is gone once at() returns; w can be captured
  // by reference because the steps run during DoModal() below.
  auto at = [&](int index) {
    return [&w, index](CDialog& d) {
      EXPECT_EQ(w.GetActiveIndex(), index);
      EXPECT_TRUE(w.GetPage(index)->IsWindowVisible());
      // A page not shown yet has no window, so IsWindow() is asked before its visibility is
      // checked.
      for (int i = 0; i < w.GetPageCount(); ++i)
        if (i != index && w.GetPage(i)->IsWindow()) {
          EXPECT_FALSE(w.GetPage(i)->IsWindowVisible());
        }
      (void)d;
    };
  };
  user.Do(L"first page only", [&](CDialog& d) {
        at(0)(d);
        EXPECT_TRUE(w.dane.IsCreated());
        EXPECT_FALSE(w.opcje.IsCreated());
        EXPECT_FALSE(w.podsum.IsCreated());
        ExpectButtons(d, false, true, false);
      })
      .Press(ID_WIZNEXT)  // the name is required
      .Answer(IDOK, L"wymagane")
      .Do(L"still on the first page", at(0))
      .Type(IDC_NAZWA, L"Lista 1")
      .Press(ID_WIZNEXT)
      .Do(L"second page", [&](CDialog& d) {
        at(1)(d);
        ExpectButtons(d, true, true, false);
      })
      .Tick(IDC_BLOKADA)
      .Press(ID_WIZNEXT)  // refused: the page may not be left
      .Do(L"still on the second page", at(1))
      .Press(ID_WIZBACK)  // Back does not ask the page
      .Do(L"back on the first page, its text kept", [&](CDialog& d) {
        at(0)(d);
        EXPECT_EQ(d.FindDescendant(IDC_NAZWA)->GetWindowText(), L"Lista 1");
      })
      .Tick(IDC_POMIN)
      .Press(ID_WIZNEXT)  // jumps over the options
      .Do(L"summary: Back and Finish", [&](CDialog& d) {
        at(2)(d);
        ExpectButtons(d, true, false, true);
      })
      .Press(ID_WIZBACK)  // the summary's own Back target
      .Do(L"first page again", at(0))
      .Press(ID_WIZNEXT)
      .Press(ID_WIZFINISH);
  // The queued steps run inside this call. Finish ends the wizard with its own button id, not with
  // IDOK.
  EXPECT_EQ(w.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(w.podsum.finishedWith, L"Lista 1");
  EXPECT_EQ(w.dane.counts.init, 1);  // each page window is made once, on first show
  EXPECT_EQ(w.opcje.counts.init, 1);
  EXPECT_EQ(w.podsum.counts.init, 1);
  // Activated at the start, after Back from the options and after Back from the summary.
  EXPECT_EQ(w.dane.counts.active, 3);
  EXPECT_EQ(w.podsum.counts.active, 2);
  // This is the refused Next; Back then left the page without calling OnKillActive().
  EXPECT_EQ(w.opcje.kills, 1);
  EXPECT_FALSE(w.IsWindow());
  EXPECT_FALSE(w.dane.IsWindow());
}

TEST(Wizard, FinishIsNotOfferedBeforeTheLastPageAndTabsAreNotTurned) {
  Wizard w;
  // A plain ScriptDriver, because failures are expected here: ScriptedUser would turn them into
  // test failures when it is destroyed.
  ScriptDriver script;
  script.Type(IDC_NAZWA, L"x").Press(ID_WIZFINISH);
  {
    DriverScope scope(script);
    EXPECT_THROW(w.DoModal(), DriverError);
  }
  auto f = script.TakeFailures();
  ASSERT_EQ(f.size(), 1u);
  // Typing was step 1, so the press is step 2; 12325 is ID_WIZFINISH.
  EXPECT_EQ(f[0], L"script step 2 (press 12325): wizard \"Generator\": button 12325 is hidden");

  // The same wizard runs a second time, now to show that turning to a page by index is refused in
  // wizard mode although page 1 exists.
  script.TurnToPage(1);
  {
    DriverScope scope(script);
    EXPECT_THROW(w.DoModal(), DriverError);
  }
  f = script.TakeFailures();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_NE(f[0].find(L"it is a wizard: its pages are turned with Back and Next"), std::wstring::npos) << Utf8(f[0]);
}

TEST(Wizard, CancelAsksTheCurrentPage) {
  class Page : public CPropertyPage {
   public:
    Page() : CPropertyPage(Tmpl(L"Jedyna", {})) {}
    // The first call raises asked to 1 and refuses, the second raises it to 2 and agrees.
    // OnReset() follows the agreed Cancel alone, so resets ends at 1.
    BOOL OnQueryCancel() override { return ++asked > 1; }
    void OnReset() override { ++resets; }
    int asked = 0, resets = 0;
  } page;
  CPropertySheet sheet(L"Kreator");
  sheet.AddPage(&page);
  sheet.SetWizardMode();
  ScriptedUser user;
  user.Cancel().Do(L"refused once", [](CDialog& d) { EXPECT_FALSE(d.IsEnded()); }).Cancel();
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(page.asked, 2);
  EXPECT_EQ(page.resets, 1);
}

TEST(PropertySheet, PagesRefuseActivationAndApplyWhenModified) {
  constexpr UINT IDC_ZAAW = 3001, IDC_LIMIT = 3101;
  class Ogolne : public CPropertyPage {
   public:
    Ogolne() : CPropertyPage(Tmpl(L"Ogólne", {{Kind::Button, IDC_ZAAW, L"Zaawansowane", BS_AUTOCHECKBOX}})) {
      // The tick marks the page modified, which turns Apply on; without this mapping the script's
      // press of ID_APPLY_NOW would find the button off.
      MapControl(IDC_ZAAW, BN_CLICKED, [this] { SetModified(); });
    }
    BOOL OnApply() override {
      // Ends at 3: once for Apply, once for the OK that the second page refuses, and once for the
      // OK that closes the sheet.
      ++applied;
      advanced = IsDlgButtonChecked(IDC_ZAAW) == BST_CHECKED;
      return TRUE;
    }
    int applied = 0;
    bool advanced = false;
  } ogolne;
  class Zaawansowane : public CPropertyPage {
   public:
    explicit Zaawansowane(Ogolne& o) : CPropertyPage(Tmpl(L"Zaawansowane", {{Kind::Edit, IDC_LIMIT}})), o_(o) {}
    // Reads the other page's box directly; until it is ticked, activation is refused and this
    // page's window is not made.
    BOOL OnSetActive() override { return o_.IsDlgButtonChecked(IDC_ZAAW) == BST_CHECKED; }
    BOOL OnApply() override {
      // FALSE keeps the sheet open on this page. The first page's OnApply() has already run by
      // then.
      if (GetDlgItemText(IDC_LIMIT).empty()) return FALSE;
      limit = GetDlgItemText(IDC_LIMIT);
      return TRUE;
    }
    std::wstring limit;
    Ogolne& o_;
  } zaaw(ogolne);

  CPropertySheet sheet(L"Parametry");
  sheet.AddPage(&ogolne);
  sheet.AddPage(&zaaw);
  ScriptedUser user;
  user.Do(L"Apply is off", [](CDialog& d) { EXPECT_FALSE(user::CanPress(d, ID_APPLY_NOW)); })
      .TurnToPage(1)
      .Do(L"refused: still on the first page", [&](CDialog&) {
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 0);
        EXPECT_FALSE(zaaw.IsCreated());  // refused: never shown, so not made
      })
      .Tick(IDC_ZAAW)
      .Press(ID_APPLY_NOW)
      .Do(L"applied", [&](CDialog& d) {
        EXPECT_EQ(ogolne.applied, 1);
        EXPECT_TRUE(ogolne.advanced);
        EXPECT_FALSE(user::CanPress(d, ID_APPLY_NOW));
      })
      .TurnToPage(L"Zaawansowane")
      .Press(IDOK)  // the second page refuses to apply with an empty limit
      .Do(L"still open", [&](CDialog& d) {
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
      })
      .Type(IDC_LIMIT, L"5")
      .Press(IDOK);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(zaaw.limit, L"5");
  EXPECT_EQ(ogolne.applied, 3);
}

TEST(Wizard, AWorkerThreadDrivesAPageThroughMessages) {
  constexpr UINT IDC_POSTEP = 4001, IDC_RAPORT = 4002;
  class Generuj : public CPropertyPage {
   public:
    Generuj()
        : CPropertyPage(Tmpl(L"Generowanie", {{Kind::Progress, IDC_POSTEP}, {Kind::Edit, IDC_RAPORT, L"", ES_MULTILINE}})) {}
    ~Generuj() override {
      // Destroying a std::thread that is still joinable ends the program, so the worker is joined
      // first.
      if (worker.joinable()) worker.join();
    }
    BOOL OnSetActive() override {
      GetSheet()->GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
      GetSheet()->PostMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_DISABLEDFINISH);
      // The handles are fetched on the sheet's own thread before the worker starts; the worker
      // then reaches the windows through messages alone.
      HWND sheet = GetSheet()->GetSafeHwnd();
      HWND bar = GetDlgItem(IDC_POSTEP)->GetSafeHwnd();
      HWND log = GetDlgItem(IDC_RAPORT)->GetSafeHwnd();
      ::SendMessage(bar, PBM_SETRANGE32, 0, 5);
      ::SendMessage(bar, PBM_SETSTEP, 1, 0);
      // Takes the three handles by value, since the locals are gone once OnSetActive() returns.
      // SendMessage() waits for its answer, so the text in line stays alive while it is used; the
      // closing flags carry no pointer and can be posted.
      worker = std::thread([=] {
        for (int i = 0; i < 5; ++i) {
          std::wstring line = L"wiadomość " + std::to_wstring(i + 1) + L", ok\r\n";
          ::SendMessage(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
          ::SendMessage(bar, PBM_STEPIT, 0, 0);
        }
        ::SendMessage(sheet, PSM_SETHEADERSUBTITLE, 0, reinterpret_cast<LPARAM>(L"Podsumowanie"));
        ::PostMessage(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_FINISH);
      });
      return TRUE;
    }
    BOOL OnWizardFinish() override {
      // Finish is enabled by the worker's last message, so its work is in by now: five steps of 1
      // in the range 0 to 5 give 5.
      pos = static_cast<int>(GetDlgItem(IDC_POSTEP)->SendMessage(PBM_GETPOS));
      report = GetDlgItemText(IDC_RAPORT);
      return TRUE;
    }
    std::thread worker;
    int pos = -1;
    std::wstring report;
  } page;
  CPropertySheet sheet(L"Wysyłka zbiorcza");
  sheet.AddPage(&page);
  sheet.SetWizardMode();
  ScriptedUser user;
  user.Do(L"nothing to press yet", [](CDialog& d) {
        EXPECT_FALSE(user::CanPress(d, ID_WIZFINISH));
        EXPECT_FALSE(user::CanPress(d, IDCANCEL));
      })
      .WaitFor(L"Finish enabled", [](CDialog& d) { return user::CanPress(d, ID_WIZFINISH); })
      .Press(ID_WIZFINISH);
  EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(page.pos, 5);
  EXPECT_EQ(page.report, L"wiadomość 1, ok\r\nwiadomość 2, ok\r\nwiadomość 3, ok\r\nwiadomość 4, ok\r\nwiadomość 5, ok\r\n");
  EXPECT_EQ(page.GetHeaderSubTitle(), L"Podsumowanie");
}
