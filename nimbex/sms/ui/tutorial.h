// CSMSTutorialDlg, "Wiadomości SMS - jak zacząć": what a user needs before
// sending SMS messages, with two links to help pages (their addresses are
// deployment settings, SOFTWARE\Nimbex\SMS AccountHelpAddress and
// FirstStepHelpAddress; a link without one opens nothing) and the box
// "Nie pokazuj ponownie", whose state OK leaves in DoNotShowAgain(). A link
// opens its page through the shell and leaves the window open.
#pragma once

#include <string>

#include "varimo/dialog.h"

namespace nimbex {

namespace tutorial_ids {
inline constexpr UINT kDialog = 3113, kBackground = 13108, kAccountLink = 3083, kFirstStepLink = 3085,
                      kDoNotShow = 3082;
}  // namespace tutorial_ids

inline constexpr wchar_t kSmsTutorialCaption[] = L"Wiadomości SMS - jak zacząć";
inline constexpr wchar_t kSmsHelpAccountSetting[] = L"AccountHelpAddress";
inline constexpr wchar_t kSmsHelpFirstStepSetting[] = L"FirstStepHelpAddress";

class CSMSTutorialDlg : public CPtxDialog {
 public:
  explicit CSMSTutorialDlg(ui::CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnSaveData(CPtxDataExchange& dx) override;
  bool DoNotShowAgain() const { return doNotShow_; }

 private:
  void OpenHelp(const wchar_t* setting);
  bool doNotShow_ = false;
};

}  // namespace nimbex
