// The synchronisation errors window: its text shown in full and unchanged,
// closed by "Zamknij".
#include "nimbex/ui/errorsdlg.h"

#include <gtest/gtest.h>

#include "platform/ui/testing.h"
#include "platform/ui/flex_testing.h"

namespace nimbex {
namespace {


TEST(SyncErrorsWindow, ShowsItsTextReadOnlyUntilClosed) {
  std::wstring longText;
  for (int i = 0; i < 200; ++i) longText += L"Nieudany zapis dokumentu o identyfikatorze " + std::to_wstring(i) + L"\r\n";
  for (const std::wstring& text : {std::wstring(), longText}) {
    CSyncErrorsDlg dlg(text, nullptr);
    ::ui::testing::ScriptedUser user;
    std::wstring shown, caption;
    user.Do(L"read the window",
            [&](::ui::CDialog& d) {
              shown = d.GetDlgItemText(errors_ids::kText);
              caption = d.GetWindowText();
            })
        .Press(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(caption, L"Błędy synchronizacji");
  }
  // Typing into the text is refused.
  CSyncErrorsDlg dlg(longText, nullptr);
  ::ui::ScriptDriver user;
  user.Type(errors_ids::kText, L"zmiana");
  ::ui::DriverScope scope(user);
  EXPECT_THROW(dlg.DoModal(), ::ui::DriverError);
  ASSERT_EQ(user.Errors().size(), 1u);
  EXPECT_NE(user.Errors()[0].find(L"read-only"), std::wstring::npos);
}

}  // namespace

TEST(SyncErrorsWindow, TheTextGrowsAndTheButtonKeepsToTheCornerWhenResized) {
  CSyncErrorsDlg dlg(L"Błąd", nullptr);
  ::ui::testing::ScriptedUser user;
  user.Do(L"resized and back",
          [](::ui::CDialog& d) {
            ::ui::testing::ExpectLayoutRules(d, {{errors_ids::kText, ::ui::kFlexGrowX | ::ui::kFlexGrowY},
                                                 {IDCANCEL, ::ui::kFlexMoveX | ::ui::kFlexMoveY}});
          })
      .Cancel();
  dlg.DoModal();
}

}  // namespace nimbex
