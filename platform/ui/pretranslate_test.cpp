/*
 * Tests the walk that offers a key message to windows before it is dispatched. The walk starts at
 * the target window and climbs through its parents until one returns TRUE, which also keeps the
 * key from the target's own handler. Posted input takes this route when the queue is pumped, while
 * sent messages go straight to the handler. The later tests run scripted keys through a dialog and
 * check which modifiers appear held during delivery.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/testing.h"
#include "platform/ui/ui.h"

using namespace ui;
using ui::testing::ScriptedUser;

namespace {

// Records the keys offered to it and takes the one it is told to.
class Taker : public CWnd {
 public:
  // The log is held by reference, so several takers write into one list and its order shows the
  // order of the walk. The list has to outlive them.
  Taker(std::wstring name, std::vector<std::wstring>& log) : name_(std::move(name)), log_(log) {}
  UINT take = 0;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_KEYDOWN) return FALSE;
    log_.push_back(name_ + L":" + std::to_wstring(msg->wParam));
    // The key is logged before this decision, so the window that takes a key appears in the log
    // too.
    return msg->wParam == take;
  }

 private:
  std::wstring name_;
  std::vector<std::wstring>& log_;
};

}  // namespace

TEST(PreTranslate, AKeyIsOfferedFromTheTargetUpToTheTopLevelWindowThenDispatched) {
  std::vector<std::wstring> log;
  // owner is a separate top-level window with no tie to top, so it must stay out of the log.
  Taker owner(L"owner", log), top(L"top", log), mid(L"mid", log), leaf(L"leaf", log);
  owner.Create(nullptr, 0, L"Właściciel");
  top.Create(nullptr, 0, L"Okno");
  mid.Create(&top, 10, L"");
  leaf.Create(&mid, 11, L"");
  int dispatched = 0;
  leaf.MapMessage(WM_KEYDOWN, [&](WPARAM, LPARAM) -> LRESULT { return ++dispatched; });

  struct Case {
    UINT key;
    UINT midTakes, topTakes;
    std::vector<std::wstring> offered;
    bool translated;
  };
  // In the second case mid takes Delete (46): leaf and mid are logged, top is not asked and the
  // handler does not run. In the third, top is the last one asked and still prevents dispatch.
  const Case cases[] = {
      {VK_RETURN, 0, 0, {L"leaf:13", L"mid:13", L"top:13"}, false},
      {VK_DELETE, VK_DELETE, 0, {L"leaf:46", L"mid:46"}, true},
      {VK_F2, 0, VK_F2, {L"leaf:113", L"mid:113", L"top:113"}, true},
  };
  for (const Case& c : cases) {
    log.clear();
    dispatched = 0;
    mid.take = c.midTakes;
    top.take = c.topTakes;
    MSG m{leaf.GetSafeHwnd(), WM_KEYDOWN, c.key, 0};
    bool translated = false;
    DispatchInput(m, &translated);
    EXPECT_EQ(log, c.offered) << c.key;
    EXPECT_EQ(translated, c.translated) << c.key;
    EXPECT_EQ(dispatched, c.translated ? 0 : 1) << c.key;
  }
  // A stop window ends the walk early.
  log.clear();
  MSG m{leaf.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0};
  // The stop window is itself offered the key; only the windows above it are skipped. The result
  // is FALSE because nobody took Escape.
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(mid.GetSafeHwnd(), &m));
  EXPECT_EQ(log, (std::vector<std::wstring>{L"leaf:27", L"mid:27"}));
}

TEST(PreTranslate, PostedMessagesGoThroughTheWalkSentOnesDoNot) {
  std::vector<std::wstring> log;
  Taker parent(L"parent", log), child(L"child", log);
  parent.Create(nullptr, 0, L"Okno");
  child.Create(&parent, 5, L"");
  parent.take = VK_INSERT;
  int handled = 0;
  child.MapMessage(WM_KEYDOWN, [&](WPARAM, LPARAM) -> LRESULT { return ++handled; });

  EXPECT_TRUE(child.PostMessage(WM_KEYDOWN, VK_INSERT));
  EXPECT_TRUE(child.PostMessage(WM_KEYDOWN, VK_SPACE));
  // The count includes the message the parent took, so it is 2 although the handler ran once.
  EXPECT_EQ(PumpMessages(), 2u);
  EXPECT_EQ(handled, 1);  // the parent took Insert
  EXPECT_EQ(log, (std::vector<std::wstring>{L"child:45", L"parent:45", L"child:32", L"parent:32"}));

  log.clear();
  // The handler already ran once for Space, so this call returns 2. The parent is still set to
  // take Insert, and the empty log shows it was not asked.
  EXPECT_EQ(child.SendMessage(WM_KEYDOWN, VK_INSERT), 2);
  EXPECT_TRUE(log.empty());
}

namespace {

constexpr UINT IDC_LIST = 1200;

class KeyDlg : public CDialog {
 public:
  KeyDlg() : CDialog(Template()) {}
  static DialogTemplate Template() {
    DialogTemplate t;
    t.caption = L"Lista";
    t.controls = {{Kind::Edit, IDC_LIST}, {Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON}, {Kind::Button, IDCANCEL, L"Anuluj"}};
    return t;
  }
  std::vector<UINT> keys;
  // Returning TRUE consumes Delete before the control sees it; other messages are left to go on as
  // usual.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_DELETE) {
      keys.push_back(static_cast<UINT>(msg->wParam));
      return TRUE;
    }
    return FALSE;
  }
};

}  // namespace

TEST(PreTranslate, AScriptedKeyReachesTheDialogThroughItsControl) {
  KeyDlg dlg;
  ScriptedUser user;
  // The first Delete is aimed at the edit and climbs to the dialog. The second gives 0 in place of
  // a control, and the dialog has to receive it as well.
  user.Key(IDC_LIST, VK_DELETE).Key(0, VK_DELETE).Press(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.keys, (std::vector<UINT>{VK_DELETE, VK_DELETE}));
}

TEST(PreTranslate, ModifiersAreHeldOnlyWhileTheirKeyIsDelivered) {
  CWnd wnd;
  wnd.Create(nullptr, 0, L"Okno");
  struct Seen {
    UINT message;
    bool ctrl, shift, alt, altBit;
  };
  std::vector<Seen> seen;
  // message is captured by value because the parameter is gone once record returns; seen outlives
  // the handlers' use and is taken by reference. GetKeyState is negative while a key is down.
  auto record = [&](UINT message) {
    return [&, message](WPARAM, LPARAM lParam) -> LRESULT {
      seen.push_back({message, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_MENU) < 0,
                      (lParam & KF_ALTDOWN_LPARAM) != 0});
      return 0;
    };
  };
  wnd.MapMessage(WM_KEYDOWN, record(WM_KEYDOWN));
  wnd.MapMessage(WM_SYSKEYDOWN, record(WM_SYSKEYDOWN));

  PressKey(wnd.GetSafeHwnd(), VK_TAB, MOD_CONTROL | MOD_SHIFT);
  // With Alt alone the key arrives as WM_SYSKEYDOWN and lParam carries the Alt bit. The plain Tab
  // after it shows that no modifier is left over.
  PressKey(wnd.GetSafeHwnd(), '3', MOD_ALT);
  PressKey(wnd.GetSafeHwnd(), VK_TAB);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].message == WM_KEYDOWN && seen[0].ctrl && seen[0].shift && !seen[0].alt && !seen[0].altBit);
  EXPECT_TRUE(seen[1].message == WM_SYSKEYDOWN && !seen[1].ctrl && !seen[1].shift && seen[1].alt && seen[1].altBit);
  EXPECT_TRUE(seen[2].message == WM_KEYDOWN && !seen[2].ctrl && !seen[2].shift && !seen[2].alt);
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0) << "nothing is held after the key";
  EXPECT_EQ(GetKeyState('A'), 0);
}
