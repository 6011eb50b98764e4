// The SMS text edit: the keys it lets through at its limit, paste and undo
// at the limit, its context menu and its two SMS commands, and the drag of
// its left border.
#include "nimbex/sms/templates/editsms.h"

#include <gtest/gtest.h>

#include "platform/ui/clipboard.h"
#include "platform/ui/ui.h"

namespace nimbex {
namespace {

constexpr UINT kText = 10;

// A window with the edit in place of its template control; it records the
// template-placement message.
class Host : public ui::CDialog {
 public:
  Host() : CDialog(Template()) {
    Create();
    EXPECT_TRUE(edit.SubclassDlgItem(kText, this));
  }
  static ui::DialogTemplate Template() {
    ui::DialogTemplate t;
    t.controls = {{ui::Kind::Edit, kText, L"", ES_MULTILINE}};
    return t;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == kSmsEditFromTemplate) ++placements;
    if (msg == kEditMayMoveTo) {
      asked.push_back({static_cast<LONG>(wParam), static_cast<LONG>(lParam)});
      return static_cast<LONG>(wParam) >= leftLimit ? 1 : 0;
    }
    if (msg == kEditBorderMoved) told.push_back({static_cast<LONG>(wParam), static_cast<LONG>(lParam)});
    return CDialog::WindowProc(msg, wParam, lParam);
  }
  CBroEditSMS edit;
  int placements = 0;
  LONG leftLimit = 0;
  std::vector<POINT> asked, told;
};

TEST(SmsTextEdit, KeysAtTheLimit) {
  struct Case {
    const wchar_t* text;  // its SMS length against the limit of 10
    wchar_t key;
    bool ctrl;
    bool passes;
  } cases[] = {
      {L"123456789", L'a', false, true},    // 10
      {L"1234567890", L'a', false, false},  // 11
      {L"1234567", L'[', false, true},      // 7 + 3
      {L"12345678", L'[', false, false},    // limit - 2: a doubled character is refused
      {L"12345678", L'\\', false, false},
      {L"1234567", L'\r', false, true},     // 7 + 3: a line end counts 3
      {L"12345678", L'\r', false, false},   // Enter at limit - 2 would overshoot
      {L"1234567890", L'\b', false, true},  // Backspace always
      {L"1234567890", L'v', true, true},    // Ctrl combinations always
      {L"1234\r\n567", L'a', false, false}, // the line end already counts 3: 10
  };
  for (const Case& c : cases) {
    Host h;
    h.edit.SetSmsLimit(10);
    h.edit.SetWindowText(c.text);
    EXPECT_EQ(h.edit.KeyPasses(c.key, c.ctrl), c.passes) << static_cast<int>(c.key) << " after " << h.edit.SmsLength();
    const std::wstring before = h.edit.GetWindowText();
    EXPECT_EQ(h.edit.TypeKey(c.key, c.ctrl), c.passes);
    if (!c.passes || c.ctrl) EXPECT_EQ(h.edit.GetWindowText(), before);
    EXPECT_LE(h.edit.SmsLength(), 10);
  }
}

TEST(SmsTextEdit, TypingBackspaceUndoAndPaste) {
  Host h;
  h.edit.SetSmsLimit(6);
  EXPECT_TRUE(h.edit.TypeKey(L'a'));
  EXPECT_TRUE(h.edit.TypeKey(L'\r'));
  EXPECT_EQ(h.edit.GetWindowText(), L"a\r\n");
  EXPECT_EQ(h.edit.SmsLength(), 4);
  EXPECT_TRUE(h.edit.TypeKey(L'\b'));  // the line end goes whole
  EXPECT_EQ(h.edit.GetWindowText(), L"a");
  EXPECT_TRUE(h.edit.Undo());
  EXPECT_EQ(h.edit.GetWindowText(), L"a\r\n");
  EXPECT_TRUE(h.edit.Paste(L"xy"));
  EXPECT_EQ(h.edit.GetWindowText(), L"a\r\nxy");
  EXPECT_EQ(h.edit.SmsLength(), 6);
  // At the limit: neither paste nor undo does anything.
  EXPECT_FALSE(h.edit.CanGrow());
  EXPECT_FALSE(h.edit.Paste(L"z"));
  EXPECT_FALSE(h.edit.Undo());
  EXPECT_EQ(h.edit.GetWindowText(), L"a\r\nxy");
  EXPECT_TRUE(h.edit.TypeKey(L'\b'));
  EXPECT_TRUE(h.edit.CanGrow());
  EXPECT_TRUE(h.edit.Undo());
  EXPECT_EQ(h.edit.GetWindowText(), L"a\r\nxy");
  // Typing a whole text over the limit is refused.
  EXPECT_FALSE(h.edit.UserType(L"{}{}").empty());
  EXPECT_TRUE(h.edit.UserType(L"{}a").empty());
  // Read-only takes nothing.
  h.edit.SetReadOnly(TRUE);
  EXPECT_FALSE(h.edit.TypeKey(L'a'));
  EXPECT_FALSE(h.edit.Paste(L"a"));
}

TEST(SmsTextEdit, ContextMenuAndItsCommands) {
  Host h;
  h.edit.SetSmsLimit(20);
  auto enabled = [&](bool clipboard) {
    std::vector<std::pair<UINT, bool>> out;
    for (const auto& item : h.edit.ContextMenu(clipboard))
      if (item.command) out.emplace_back(item.command, item.enabled);
    return out;
  };
  using List = std::vector<std::pair<UINT, bool>>;
  // Empty, nothing done yet, no clipboard text.
  EXPECT_EQ(enabled(false), (List{{kEditUndo, false}, {kEditCopy, false}, {kEditCut, false}, {kEditClear, false},
                                  {kEditPaste, false}, {kEditSelectAll, false}, {kSmsEditFromTemplate, true},
                                  {kSmsEditFlatten, true}}));
  ASSERT_TRUE(h.edit.UserType(L"Żółć").empty());
  h.edit.RunCommand(kEditSelectAll);
  EXPECT_EQ(enabled(true), (List{{kEditUndo, true}, {kEditCopy, true}, {kEditCut, true}, {kEditClear, true},
                                 {kEditPaste, true}, {kEditSelectAll, false}, {kSmsEditFromTemplate, true},
                                 {kSmsEditFlatten, true}}));
  h.edit.RunCommand(kSmsEditFlatten);
  EXPECT_EQ(h.edit.GetWindowText(), L"Zolc");
  h.edit.RunCommand(kSmsEditFromTemplate);
  EXPECT_EQ(h.placements, 1);
  h.edit.RunCommand(kEditSelectAll);
  h.edit.RunCommand(kEditClear);
  EXPECT_EQ(h.edit.GetWindowText(), L"");
  h.edit.SetReadOnly(TRUE);
  for (const auto& [command, on] : enabled(true))
    if (command != kEditCopy && command != kEditSelectAll) EXPECT_FALSE(on) << command;
}

TEST(SmsTextEdit, CutAndPasteGoThroughTheClipboardAndPasteStopsAtTheLimit) {
  Host h;
  h.edit.SetSmsLimit(6);
  ui::EmptyClipboard();
  ASSERT_TRUE(h.edit.UserType(L"abcd").empty());
  h.edit.RunCommand(kEditCopy);  // nothing selected: nothing copied
  EXPECT_FALSE(ui::IsClipboardTextAvailable());
  h.edit.RunCommand(kEditSelectAll);
  h.edit.RunCommand(kEditCut);
  EXPECT_EQ(h.edit.GetWindowText(), L"");
  EXPECT_EQ(ui::GetClipboardText(), L"abcd");
  h.edit.RunCommand(kEditPaste);
  EXPECT_EQ(h.edit.GetWindowText(), L"abcd");
  h.edit.RunCommand(kEditPaste);
  EXPECT_EQ(h.edit.GetWindowText(), L"abcdabcd");
  h.edit.RunCommand(kEditPaste);  // at the limit nothing more goes in
  EXPECT_EQ(h.edit.GetWindowText(), L"abcdabcd");
  ui::EmptyClipboard();
}

TEST(SmsTextEdit, OnlyItsLeftBorderDragsWithinTheWidthAndWhereTheParentAllows) {
  struct Case {
    const char* what;
    POINT from, to;
    LONG leftLimit;
    bool moves;
    LONG left;  // afterwards
  } cases[] = {
      {"left border to the left", {300, 250}, {250, 260}, 0, true, 250},
      {"left border to the right, 200 wide", {302, 250}, {400, 250}, 0, true, 400},
      {"narrower than 200", {300, 250}, {401, 250}, 0, false, 300},
      {"refused by the parent", {300, 250}, {243, 250}, 244, false, 300},
      {"allowed by the parent at its limit", {300, 250}, {244, 250}, 244, true, 244},
      {"the right border does not drag", {600, 250}, {650, 250}, 0, false, 300},
      {"nor the top", {400, 100}, {400, 50}, 0, false, 300},
      {"nor the top-left corner", {300, 100}, {250, 50}, 0, false, 300},
      {"nor a point inside", {400, 250}, {350, 250}, 0, false, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host h;
    h.leftLimit = c.leftLimit;
    h.edit.MoveWindow(300, 100, 300, 300);
    EXPECT_EQ(h.edit.DragBorder(c.from, c.to), c.moves);
    ui::PumpMessages();
    RECT r{};
    h.edit.GetWindowRect(&r);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.right, 600);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.bottom, 400);
    EXPECT_FALSE(h.edit.dragging);
    if (c.moves) {
      // The parent is asked with the new left and top, then told the old size.
      ASSERT_EQ(h.asked.size(), 1u);
      EXPECT_EQ(h.asked[0].x, c.left);
      EXPECT_EQ(h.asked[0].y, 100);
      ASSERT_EQ(h.told.size(), 1u);
      EXPECT_EQ(h.told[0].x, 300);
      EXPECT_EQ(h.told[0].y, 300);
    } else {
      EXPECT_TRUE(h.told.empty());
    }
  }
}

}  // namespace
}  // namespace nimbex
