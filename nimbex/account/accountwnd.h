// The customer-account window over the account parameter object: the tabbed
// window 16744 with its status fields and the "Podłącz" and "Odłącz" links,
// the SMS page (16745) and the Sync page (16738), driven by the window logic
// of window.h. Also the account-creation command (CoCreateClientAccount) and
// the hand-over of both to the module's class map.
#pragma once

#include <string>

#include "base/service/propsheet.h"
#include "nimbex/account/window.h"

// The account-creation command's own face; its work is IErpAppCmd's Run.
struct ICreateClientAccount : IUnknown {
 protected:
  ~ICreateClientAccount() = default;
};
PAVENTO_IID(ICreateClientAccount, "{1555B098-792A-40B8-9079-569F0E2FCCCA}");

namespace nimbex {

// Control ids of the window and its pages.
namespace account_ids {
inline constexpr UINT kDialog = 16744, kSmsPage = 16745, kSyncPage = 16738;
inline constexpr UINT kStatusLabel = 3079, kStatus = 3077, kLogin = 3009, kCompany = 3080;
inline constexpr UINT kPanel = 13108, kConnect = 13109, kDisconnect = 13110;
inline constexpr UINT kSmsStatus = 3077, kSmsExpiry = 3078, kSmsRemaining = 3079;
inline constexpr UINT kSyncChannel = 3081, kSyncRole = 3078;
}  // namespace account_ids

class CClientAccountParamsDlg;

// A page of the window: its fields show the window's state the first time
// the page is shown and on every refresh after that.
class CClientAccountParamsPage : public CPtxObjectPropertyPage {
 public:
  CClientAccountParamsPage(IUnknown* object, UINT templateId, CClientAccountParamsDlg& dlg);
  BOOL OnInitDialog() override;
  // Shows the texts again when the page has been loaded.
  void Refresh();

 protected:
  virtual void Show() = 0;
  CClientAccountParamsDlg& dlg_;
};

class CClientAccountParamsSMSPage : public CClientAccountParamsPage {
 public:
  CClientAccountParamsSMSPage(IUnknown* object, CClientAccountParamsDlg& dlg);

 protected:
  void Show() override;
};

class CClientAccountParamsSyncPage : public CClientAccountParamsPage {
 public:
  CClientAccountParamsSyncPage(IUnknown* object, CClientAccountParamsDlg& dlg);

 protected:
  void Show() override;
};

class CClientAccountParamsDlg : public CPtxObjectPropertyDlg {
 public:
  static constexpr const wchar_t* kHelpTopic = L"Konto_klienta";
  CClientAccountParamsDlg(IUnknown* object, ui::CWnd* parent);

  // Loads the connection state under the wait cursor.
  BOOL OnInitDialog() override;
  // The window edits nothing of the object: its links follow the
  // connection whatever the object's state, and it stores nothing.
  BOOL HandleApply() override { return TRUE; }

  const CClientAccountWindow& State() const { return state_; }
  CClientAccountParamsSMSPage& SmsPage() { return sms_; }
  CClientAccountParamsSyncPage& SyncPage() { return sync_; }
  const std::wstring& HelpTopic() const override { return help_; }

 private:
  void OnConnect();
  void OnDisconnect();
  // The status fields, the links and every loaded page.
  void ShowStatus();

  CClientAccountWindow state_;
  CClientAccountParamsSMSPage sms_;
  CClientAccountParamsSyncPage sync_;
  std::wstring help_ = kHelpTopic;
};

// Runs the window modally over the parameter object; its result.
LONG RunClientAccountParamsDlg(IUnknown* params, HWND parent);

// The creator of CoCreateClientAccount (a host command: Run creates the
// account through the account-creation component and tells the result).
HRESULT CreateClientAccountCommand(IUnknown* outer, REFIID riid, void** ppv);

// Gives the window and the command to the module's class map.
void UseAccountClasses();

}  // namespace nimbex
