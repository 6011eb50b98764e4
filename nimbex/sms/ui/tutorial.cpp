#include "nimbex/sms/ui/tutorial.h"

#include "platform/settings/settings.h"
#include "platform/ui/controls.h"
#include "platform/ui/shell.h"

namespace nimbex {

namespace tids = tutorial_ids;

namespace {

constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Nimbex\\SMS";

ui::DialogTemplate tutorial_template() {
  ui::DialogTemplate t;
  t.caption = kSmsTutorialCaption;
  t.rect = {0, 0, 251, 110};
  t.controls = {
      {ui::Kind::Static, tids::kBackground, L""},
      {ui::Kind::Static, 0,
       L"Aby skorzystać z mechanizmów służących do wysyłania wiadomości SMS  z programu, konieczne jest założenie "
       L"Konta Brontel i aktywowanie pakietu usług. Zalecamy zapoznanie się z następującymi tematami e-Pomocy:"},
      {ui::Kind::Hyperlink, tids::kAccountLink, L"Jak założyć konto w serwisie Konto Brontel z poziomu programu?",
       WS_TABSTOP | 1},
      {ui::Kind::Hyperlink, tids::kFirstStepLink, L"Wysyłka SMS z systemu Brontel Qv - pierwszy krok", WS_TABSTOP | 1},
      {ui::Kind::Button, tids::kDoNotShow, L"Nie pokazuj ponownie", BS_AUTOCHECKBOX | WS_TABSTOP},
      {ui::Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP}};
  return t;
}

}  // namespace

CSMSTutorialDlg::CSMSTutorialDlg(ui::CWnd* parent) : CPtxDialog(tutorial_template(), parent) {
  SetColorWindowBkgnd(tids::kBackground);
  MapNotify(tids::kAccountLink, HLN_CLICKED, [this] {
    OpenHelp(kSmsHelpAccountSetting);
    return LRESULT{0};
  });
  MapNotify(tids::kFirstStepLink, HLN_CLICKED, [this] {
    OpenHelp(kSmsHelpFirstStepSetting);
    return LRESULT{0};
  });
}

BOOL CSMSTutorialDlg::OnInitDialog() {
  CPtxDialog::OnInitDialog();
  SetWindowText(kSmsTutorialCaption);
  return TRUE;
}

void CSMSTutorialDlg::OpenHelp(const wchar_t* setting) {
  auto address = settings::store().get_string(settings::Root::LocalMachine, kSettingsKey, setting);
  if (address && !address->empty()) ui::ShellOpen(*address);
}

void CSMSTutorialDlg::OnSaveData(CPtxDataExchange&) {
  auto* box = GetDlgItemAs<ui::CButton>(tids::kDoNotShow);
  doNotShow_ = box && box->GetCheck() == BST_CHECKED;
}

}  // namespace nimbex
