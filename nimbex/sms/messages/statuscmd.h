// The account-state command "Stan konta SMS": CoSMSStatusCmd asks the SMS
// service for the account (with the sender-name state) and shows it in
// CSMSStatusDlg; a failure is shown in a warning box instead. The command
// answers 0 whatever happens.
#pragma once

#include <string>

#include "host/itf/service.h"
#include "host/itf/sms.h"
#include "varimo/dialog.h"

// No methods of its own.
struct ISMSStatusCmd : IUnknown {
 protected:
  ~ISMSStatusCmd() = default;
};
PAVENTO_IID(ISMSStatusCmd, "{AAA44DF8-F069-42E6-B1AB-03841A720084}");

namespace nimbex {

namespace status_ids {
inline constexpr UINT kDialog = 16746, kTariff = 3114, kExpiry = 3115, kBalance = 3116, kSender = 3117,
                      kSenderLabel = 3118, kBackground = 13428;
}  // namespace status_ids

inline constexpr wchar_t kSmsStatusCaption[] = L"Stan konta SMS";

// The four texts of the window, from the account record.
struct SmsStatusTexts {
  std::wstring tariff, expiry, balance, sender;
  bool senderAvailable = true;
};
SmsStatusTexts MakeSmsStatusTexts(const sms::AccountInfo& info);

class CSMSStatusDlg : public CPtxDialog {
 public:
  CSMSStatusDlg(const sms::AccountInfo& info, ui::CWnd* parent = nullptr);
  ~CSMSStatusDlg() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  const SmsStatusTexts& Texts() const { return texts_; }

 private:
  SmsStatusTexts texts_;
};

class CCoSMSStatusCmd : public com::Object<ISMSStatusCmd, IErpAppCmd> {
 public:
  CCoSMSStatusCmd();
  ~CCoSMSStatusCmd() override;
  HRESULT Run(LONG value, IUnknown* window, VARIANT argument) override;
};

// Serves CoSMSStatusCmd from the module's object map.
void UseSmsStatusCommand();

}  // namespace nimbex
