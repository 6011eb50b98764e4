// A business object in its edit windows: its menu, its commands and keys
// before the window's, and its window-event sink at opening, OK and closing;
// in the tabbed window the keys that switch tabs after the object's.
#include <gtest/gtest.h>

#include <deque>

#include "base/object/object_testing.h"
#include "base/service/objectdlg.h"
#include "base/service/propsheet.h"
#include "platform/ui/testing.h"

using namespace pavento::testing;
using ui::testing::ScriptedUser;

namespace {

constexpr UINT IDC_NUMER = 1001;
constexpr UINT IDC_OPIS = 1002;
constexpr UINT ID_RECALC = 0x6001;    // the object's own command
constexpr UINT ID_SHARED = 0x6002;    // the window has it too; the object takes it
constexpr UINT ID_WINDOWS = 0x6003;   // only the window's
constexpr UINT ID_FAILING = 0x6004;   // the object's, and it fails

// A document that has a menu, takes some keys and commands, and answers
// window events from a script; each event and offered key is logged.
class WindowDoc : public FixtureDoc {
 public:
  bool hasMenu = true;
  bool hasSink = true;
  bool recalcEnabled = false;
  int recalcs = 0;
  int sharedByObject = 0;
  std::vector<std::wstring> keys;             // keys offered, with the modifiers held
  std::vector<std::wstring> takes;            // keys it takes
  std::vector<LONG> events;
  std::map<LONG, std::deque<HRESULT>> answers;  // per event: S_OK 0, 2 or a failure; empty: 0

  bool OnGetWindowMenu(ui::CMenu& menu) override {
    if (!hasMenu) return false;
    ui::CMenu popup;
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_STRING, ID_RECALC, L"&Przelicz");
    popup.AppendMenu(MF_STRING, ID_SHARED, L"&Wspólne");
    menu.AppendMenu(MF_POPUP, std::move(popup), L"&Dokument");
    return true;
  }
  bool OnPreTranslateWindowMessage(HWND, MSG& msg) override {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    std::wstring k = std::wstring(ui::GetKeyState(VK_CONTROL) < 0 ? L"Ctrl+" : L"") +
                     (ui::GetKeyState(VK_SHIFT) < 0 ? L"Shift+" : L"") + (msg.message == WM_SYSKEYDOWN ? L"Alt+" : L"") +
                     std::to_wstring(msg.wParam);
    keys.push_back(k);
    return std::find(takes.begin(), takes.end(), k) != takes.end();
  }
  bool OnWindowCommand(HWND, ui::CmdMsg& msg) override {
    if (msg.id != ID_RECALC && msg.id != ID_SHARED && msg.id != ID_FAILING) return false;
    if (msg.probe) return true;
    if (msg.code == CN_UPDATE_COMMAND_UI) {
      if (msg.cmdUI) msg.cmdUI->Enable(msg.id == ID_RECALC ? recalcEnabled : TRUE);
      return true;
    }
    if (msg.code != CN_COMMAND) return false;
    if (msg.id == ID_FAILING) throw com::com_error(E_FAIL, L"Przeliczenie się nie udało.");
    (msg.id == ID_RECALC ? recalcs : sharedByObject)++;
    return true;
  }
  HRESULT OnWindowEvent(LONG event, HWND, LONG* answer) override {
    events.push_back(event);
    if (!hasSink) return S_FALSE;
    auto& queue = answers[event];
    if (queue.empty()) return S_OK;
    const HRESULT a = queue.front();
    queue.pop_front();
    if (FAILED(a)) return com::set_error_info(a, L"Dokument jest zablokowany.", IID_IPtxObjectWindow);
    *answer = a;
    return S_OK;
  }
};

ui::DialogTemplate DocTemplate() { return ui::testing::OkCancelTemplate(L"Dokument", {{ui::Kind::Edit, IDC_NUMER}}); }

void LoadNumber(CComPtxObject& doc, CPtxDataExchange& dx) {
  Variant v;
  doc.GetFieldVariant(L"td_Numer", &v);
  DLX_Text(dx, IDC_NUMER, v.is_empty_or_null() ? std::wstring() : v.to_wstring());
}

void SaveNumber(CComPtxObject& doc, CPtxDataExchange& dx) {
  std::wstring number;
  DSX_Text(dx, IDC_NUMER, number);
  doc.PutFieldString(L"td_Numer", number.c_str());
}

// The edit window of the document; it has commands and a key of its own.
class DocDlg : public CPtxObjectDlg {
 public:
  explicit DocDlg(WindowDoc& doc) : CPtxObjectDlg(doc.GetUnknown(), DocTemplate(), nullptr), doc_(doc) {
    MapCommand(ID_SHARED, [this] { ++sharedByWindow; });
    MapCommand(ID_WINDOWS, [this] { ++windowsOwn; });
  }
  BOOL OnInitDialog() override {
    CPtxObjectDlg::OnInitDialog();
    GetDlgItem(IDC_NUMER)->MapMessage(WM_KEYDOWN, [this](WPARAM k, LPARAM) -> LRESULT {
      reached.push_back(static_cast<UINT>(k));
      return 0;
    });
    return TRUE;
  }
  void OnLoadData(CPtxDataExchange& dx) override { LoadNumber(doc_, dx); }
  void OnSaveData(CPtxDataExchange& dx) override { SaveNumber(doc_, dx); }
  int sharedByWindow = 0;
  int windowsOwn = 0;
  std::vector<UINT> reached;  // keys the control got

 private:
  WindowDoc& doc_;
};

class ObjectWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_company(folder.file("firma.db"));
    host = ComPtr<FixtureHost>(new FixtureHost(folder.file("firma.db"), 3));
    doc = ComPtr<WindowDoc>(new WindowDoc);
    ASSERT_EQ(doc->New(host->unknown(), Variant()), S_OK);
  }
  LONG Stored() { return scalar(host->write(), L"SELECT COUNT(*) FROM tst_Dok"); }
  std::vector<std::wstring> HostTexts() const {
    std::vector<std::wstring> out;
    for (const auto& m : host->messages) out.push_back(m.text);
    return out;
  }

  TempFolder folder;
  ComPtr<FixtureHost> host;
  ComPtr<WindowDoc> doc;
};

using Events = std::vector<LONG>;
using Texts = std::vector<std::wstring>;

TEST_F(ObjectWindowTest, TheObjectsMenuAndCommandsComeBeforeTheWindows) {
  DocDlg dlg(*doc);
  ScriptedUser user;
  user.Do(L"the menu and its commands",
            [&](ui::CDialog& d) {
              ui::CMenu* menu = d.GetMenu();
              ASSERT_NE(menu, nullptr);
              ASSERT_NE(menu->FindItem(ID_RECALC), nullptr);
              EXPECT_EQ(menu->FindItem(ID_RECALC)->text, L"&Przelicz");
              // A menu choice arrives as WM_COMMAND.
              d.SendMessage(WM_COMMAND, MAKEWPARAM(ID_RECALC, 0), 0);
              EXPECT_EQ(doc->recalcs, 1);
              d.SendMessage(WM_COMMAND, MAKEWPARAM(ID_SHARED, 0), 0);
              EXPECT_EQ(doc->sharedByObject, 1);
              EXPECT_EQ(dlg.sharedByWindow, 0) << "the object took it first";
              d.SendMessage(WM_COMMAND, MAKEWPARAM(ID_WINDOWS, 0), 0);
              EXPECT_EQ(dlg.windowsOwn, 1) << "what the object leaves goes to the window";
              // The object sets the state of its commands.
              d.UpdateMenu(*menu);
              EXPECT_TRUE(menu->GetMenuState(ID_RECALC, MF_BYCOMMAND) & MF_GRAYED);
              EXPECT_FALSE(menu->GetMenuState(ID_SHARED, MF_BYCOMMAND) & MF_GRAYED);
              // A failing command of the object is shown through the host.
              d.SendMessage(WM_COMMAND, MAKEWPARAM(ID_FAILING, 0), 0);
              EXPECT_EQ(HostTexts(), Texts{L"Przeliczenie się nie udało."});
            })
      .Cancel();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(user.Check());

  // An object without a menu leaves the window without one.
  doc->hasMenu = false;
  DocDlg plain(*doc);
  ScriptedUser user2;
  user2.Do(L"no menu", [](ui::CDialog& d) { EXPECT_EQ(d.GetMenu(), nullptr); }).Cancel();
  plain.DoModal();
  EXPECT_TRUE(user2.Check());
}

TEST_F(ObjectWindowTest, KeysGoToTheObjectBeforeTheWindow) {
  doc->takes = {L"113"};  // F2
  DocDlg dlg(*doc);
  ScriptedUser user;
  user.Key(IDC_NUMER, VK_F2).Key(IDC_NUMER, VK_DELETE).Key(IDC_NUMER, VK_DELETE, MOD_CONTROL).Cancel();
  dlg.DoModal();
  EXPECT_TRUE(user.Check());
  EXPECT_EQ(doc->keys, (Texts{L"113", L"46", L"Ctrl+46"}));
  EXPECT_EQ(dlg.reached, (std::vector<UINT>{VK_DELETE, VK_DELETE})) << "the key the object took never reaches the control";
}

TEST_F(ObjectWindowTest, TheSinkAtOpeningCanCloseTheWindowAgain) {
  struct Case {
    const char* name;
    bool hasSink;
    HRESULT answer;
    bool runs;             // the user gets the window
    Events events;
    Texts hostTexts;
  };
  const Case cases[] = {
      {"no sink", false, S_OK, true, {PTX_WND_OPENED}, {}},
      {"goes on", true, S_OK, true, {PTX_WND_OPENED, PTX_WND_CLOSED}, {}},
      {"answer 2", true, PTX_WND_ANSWER_CANCEL, false, {PTX_WND_OPENED, PTX_WND_CLOSED}, {}},
      {"failure", true, E_ACCESSDENIED, false, {PTX_WND_OPENED}, {L"Dokument jest zablokowany."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc->events.clear();
    doc->hasSink = c.hasSink;
    doc->answers[PTX_WND_OPENED] = {c.answer};
    host->messages.clear();
    DocDlg dlg(*doc);
    ScriptedUser user;
    if (c.runs) user.Cancel();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Check());
    EXPECT_EQ(doc->events, c.events);
    EXPECT_EQ(HostTexts(), c.hostTexts);
  }
}

TEST_F(ObjectWindowTest, TheSinkDecidesWhetherOKClosesTheWindow) {
  doc->answers[PTX_WND_CLOSING] = {PTX_WND_ANSWER_CANCEL, E_ACCESSDENIED, S_OK};
  DocDlg dlg(*doc);
  ScriptedUser user;
  user.Type(IDC_NUMER, L"D/1/2026")
      .Press(IDOK)
      .Do(L"kept open by answer 2", [&](ui::CDialog&) { EXPECT_EQ(Stored(), 0); })
      .Press(IDOK)
      .Do(L"kept open by the failure, which is shown",
          [&](ui::CDialog&) {
            EXPECT_EQ(Stored(), 0);
            EXPECT_EQ(HostTexts(), Texts{L"Dokument jest zablokowany."});
          })
      .Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(user.Check());
  EXPECT_EQ(Stored(), 1);
  EXPECT_EQ(doc->events, (Events{PTX_WND_OPENED, PTX_WND_CLOSING, PTX_WND_CLOSING, PTX_WND_CLOSING, PTX_WND_CLOSED}));
}

// ---- the tabbed window

ui::DialogTemplate PageTemplate(const wchar_t* caption, UINT control) {
  ui::DialogTemplate t;
  t.caption = caption;
  t.controls = {{ui::Kind::Edit, control}};
  return t;
}

// The first page cannot be left while the number is empty.
class NumberPage : public CPtxObjectPropertyPage {
 public:
  explicit NumberPage(WindowDoc& doc) : CPtxObjectPropertyPage(doc.GetUnknown(), PageTemplate(L"Ogólne", IDC_NUMER)), doc_(doc) {}
  void OnLoadData(CPtxDataExchange& dx) override { LoadNumber(doc_, dx); }
  void OnSaveData(CPtxDataExchange& dx) override { SaveNumber(doc_, dx); }
  BOOL OnKillActive() override { return GetDlgItemText(IDC_NUMER).empty() ? FALSE : TRUE; }

 private:
  WindowDoc& doc_;
};

class DocSheet : public CPtxObjectPropertyDlg {
 public:
  explicit DocSheet(WindowDoc& doc)
      : CPtxObjectPropertyDlg(doc.GetUnknown(), Template(), nullptr),
        number(doc),
        notes(doc.GetUnknown(), PageTemplate(L"Opis", IDC_OPIS)) {
    AttachPage(&number);
    AttachPage(&notes);
  }
  static ui::DialogTemplate Template() { return ui::testing::SheetTemplate(L"Dokument"); }
  NumberPage number;
  CPtxObjectPropertyPage notes;
};

TEST_F(ObjectWindowTest, TabbedWindowSwitchesTabsByKeyAfterTheObjectHadThem) {
  doc->takes = {L"Ctrl+34"};  // Ctrl+PageDown is the object's
  DocSheet sheet(*doc);
  std::vector<int> pages;
  auto page = [&](ui::CDialog&) { pages.push_back(sheet.GetPropertyTab().GetActivePage()); };
  ScriptedUser user;
  user.Key(IDC_NUMER, VK_TAB, MOD_CONTROL)
      .Do(L"refused: the number is empty", page)
      .Type(IDC_NUMER, L"D/7")
      .Key(IDC_NUMER, VK_TAB, MOD_CONTROL)
      .Do(L"next", page)
      .Key(IDC_OPIS, VK_NEXT, MOD_CONTROL)
      .Do(L"the object took it", page)
      .Key(IDC_OPIS, VK_TAB, MOD_CONTROL | MOD_SHIFT)
      .Do(L"previous", page)
      .Key(IDC_NUMER, '2', MOD_ALT)
      .Do(L"the second by number", page)
      .Key(0, VK_TAB)
      .Do(L"a plain Tab switches nothing", page)
      .Key(0, '9', MOD_ALT)
      .Do(L"there is no ninth", page)
      .Key(0, VK_PRIOR, MOD_CONTROL)
      .Do(L"previous again", page)
      .Cancel();
  sheet.DoModal();
  EXPECT_TRUE(user.Check());
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 1, 0, 1, 1, 1, 0}));
  // Each key reached the object once: the pages leave it to their window.
  EXPECT_EQ(doc->keys, (Texts{L"Ctrl+9", L"Ctrl+9", L"Ctrl+34", L"Ctrl+Shift+9", L"Alt+50", L"9", L"Alt+57", L"Ctrl+33"}));
  // The window, not each page, told the sink.
  EXPECT_EQ(doc->events, (Events{PTX_WND_OPENED, PTX_WND_CLOSED}));
}

}  // namespace
