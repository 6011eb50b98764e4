/*
 * Checks which colour message a window sends and which window answers it. Answering maps a single
 * message and notes who asked, while Nested sits between it and the controls, so a request from
 * inside Nested is answered only if it climbs past its direct parent.
 */
#include "platform/ui/ctlcolor.h"

#include <gtest/gtest.h>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace ui {
namespace {

// A child dialog that answers one colour message with fixed colours.
class Answering : public CDialog {
 public:
  Answering(UINT answers, COLORREF text) {
    MapMessage(answers, [this, text](WPARAM w, LPARAM l) -> LRESULT {
      auto* r = reinterpret_cast<CtlColorRequest*>(w);
      asker = reinterpret_cast<HWND>(l);
      r->text = text;
      r->back = 0x010101;
      return 1;
    });
  }
  // The window handle that came in lParam with the latest request; null until one arrives.
  HWND asker = nullptr;
};

// Makes the protected CreateDialogWindow callable with child set, which Create does not do. Being
// a child is what lets a request pass on to outer.
class Nested : public CDialog {
 public:
  void Make(CWnd* parent) { CreateDialogWindow(parent, true); }
};

TEST(CtlColor, MessageByKindAndState) {
  CDialog dlg(DialogTemplate{L"Okno", {}, {}});
  dlg.Create();
  auto& label = dlg.AddControl<CStatic>(1);
  auto& edit = dlg.AddControl<CEdit>(2);
  auto& amount = dlg.AddControl<CCurrencyEdit>(3);
  auto& button = dlg.AddControl<CButton>(4);
  EXPECT_EQ(CtlColorMessage(dlg), WM_CTLCOLORDLG);
  EXPECT_EQ(CtlColorMessage(label), WM_CTLCOLORSTATIC);
  EXPECT_EQ(CtlColorMessage(edit), WM_CTLCOLOREDIT);
  // The message is worked out anew on each call, so a change of state shows without making the
  // control again.
  edit.SetReadOnly(TRUE);
  EXPECT_EQ(CtlColorMessage(edit), WM_CTLCOLORSTATIC) << "read-only edits ask as statics";
  EXPECT_EQ(CtlColorMessage(amount), WM_CTLCOLOREDIT);
  amount.EnableWindow(FALSE);
  EXPECT_EQ(CtlColorMessage(amount), WM_CTLCOLORSTATIC) << "so do disabled ones";
  EXPECT_EQ(CtlColorMessage(button), 0u);
  EXPECT_TRUE(RoutesCtlColor(amount));
  EXPECT_FALSE(RoutesCtlColor(edit));
}

TEST(CtlColor, TheParentAnswersAndOnlyNumberEditorsGoFurther) {
  Answering outer(WM_CTLCOLORSTATIC, 0x00AA00);
  outer.Create();
  Nested inner;
  inner.Make(&outer);
  // Both start read-only, so both ask with the one message outer answers, and only routing tells
  // them apart.
  auto& edit = inner.AddControl<CEdit>(1, L"", ES_READONLY);
  auto& date = inner.AddControl<CDateEdit>(2, L"", ES_READONLY);
  auto& direct = outer.AddControl<CStatic>(3);

  CtlColorRequest r = QueryCtlColors(direct);
  EXPECT_EQ(r.answeredBy, &outer);
  EXPECT_EQ(r.text, 0x00AA00u);
  EXPECT_EQ(outer.asker, direct.GetSafeHwnd()) << "lParam names the asking window";

  r = QueryCtlColors(edit);
  EXPECT_EQ(r.answeredBy, nullptr) << "a plain edit asks its own parent only";
  EXPECT_EQ(r.text, kDefaultColor);
  EXPECT_EQ(r.back, kDefaultColor);

  r = QueryCtlColors(date);
  EXPECT_EQ(r.answeredBy, &outer);
  EXPECT_EQ(r.text, 0x00AA00u);

  // An editable one asks with another message, which nobody answers.
  date.SetReadOnly(FALSE);
  r = QueryCtlColors(date);
  EXPECT_EQ(r.message, WM_CTLCOLOREDIT);
  EXPECT_EQ(r.answeredBy, nullptr);
}

TEST(CtlColor, ADialogAsksItself) {
  Answering dlg(WM_CTLCOLORDLG, 0x123456);
  dlg.Create();
  CtlColorRequest r = QueryCtlColors(dlg);
  EXPECT_EQ(r.answeredBy, &dlg);
  EXPECT_EQ(r.text, 0x123456u);
  // Never created, so the query returns before it looks for a parent.
  CEdit loose;
  EXPECT_EQ(QueryCtlColors(loose).answeredBy, nullptr) << "no window, no question";
}

}  // namespace
}  // namespace ui
