// CSMSParamsDlg: the window of the SMS parameters (the one row of
// sms_Params) over CoSMSParams, with the pages "Stan usługi" (the account
// at the SMS service and its refresh) and "Podstawowe" (the sender name and
// the defaults of new messages with the send interval).
//
// The refresh asks the service for the account (signed in to the customer
// account only), writes it into the object's row at once and adds the
// tariff-history row through the object, whatever OK or Cancel follows.
// OK stores the defaults always; the account part of the row only after a
// refresh or a sender name sent in this window. The account columns are
// then the service's record as the refresh put it (its active flag and its
// expiry with the time of day), never read back from the shown texts; the
// sender status is read back from its shown text (so 2 and 6 become 1 and 5).
//
// The interval is shown in minutes and stored in seconds: a ticked interval
// outside 1 to kMaxIntervalMinutes (what 32-bit seconds hold) is refused at
// its field and nothing is stored.
#pragma once

#include <string>

#include "base/service/propsheet.h"
#include "host/itf/sms.h"
#include "platform/ui/controls.h"

namespace nimbex {

namespace sms_params_ids {
inline constexpr UINT kDialog = 30027, kServicePage = 30025, kBasicPage = 30026, kPanel = 13108;
// Stan usługi
inline constexpr UINT kServiceGroup = 13428, kStatusLabel = 13423, kStatus = 13016, kBalanceLabel = 13424,
                      kBalance = 13437, kExpiryLabel = 13425, kExpiry = 13438, kTariffGroup = 13429,
                      kTariffLabel = 13430, kTariff = 13015, kDiacriticsAllowed = 13050, kPartLimitLabel = 13433,
                      kPartLimit = 13011, kPartLimitPlLabel = 13435, kPartLimitPl = 13013, kPartCharsLabel = 13434,
                      kPartChars = 13012, kPartCharsPlLabel = 13436, kPartCharsPl = 13014, kRefreshLabel = 13440,
                      kLastRefresh = 13439, kRefresh = 13443;
// Podstawowe
inline constexpr UINT kSenderGroup = 13440, kSenderLabel = 13431, kSender = 13018, kSenderLink = 13109,
                      kNewSenderLabel = 13432, kNewSender = 13019, kSenderStatusLabel = 13427, kSenderStatus = 13017,
                      kDefaultsGroup = 13441, kFlash = 13060, kDiacritics = 13056, kCategoryLabel = 3048,
                      kCategory = 229, kIntervalOn = 13050, kInterval = 299, kIntervalSpin = 451,
                      kMinutesLabel = 13442;
}  // namespace sms_params_ids

inline constexpr wchar_t kSmsParamsHelpTopic[] = L"Parametry_wiadomosci_SMS";
inline constexpr LONG kMaxIntervalMinutes = 35791394;  // INT32_MAX / 60

inline constexpr wchar_t kServiceActiveText[] = L"aktywna";
inline constexpr wchar_t kServiceExpiredText[] = L"wygasła";
inline constexpr wchar_t kServiceInactiveText[] = L"nieaktywna";
inline constexpr wchar_t kNoRefreshText[] = L"brak";
inline constexpr wchar_t kHintTitle[] = L"Informacja";
inline constexpr wchar_t kHintNotConnected[] =
    L"Odświeżenie danych dotyczących usługi SMS wymaga zalogowania do Konta Brontel.";
inline constexpr wchar_t kHintInactive[] =
    L"Usługa SMS jest nieaktywna.\nZaloguj się do serwisu Konta Brontel i aktywuj usługę.";
// With a non-breaking space after the first "Konto".
inline constexpr wchar_t kHintNoCompany[] =
    L"Podłączone Konto\u00A0Brontel nie jest powiązane z Twoją firmą.\nDodaj firmę do Konta Brontel i zaloguj się "
    L"ponownie.";
inline constexpr wchar_t kRefreshFailed[] = L"Nie udało się odświeżyć danych usługi SMS.\n";
inline constexpr wchar_t kSendNameFailed[] = L"Nie udało się zmienić nazwy nadawcy.\n";
inline constexpr wchar_t kTariffHint[] =
    L"Zmiana nazwy nadawcy oraz wysyłanie wiadomości zawierających polskie znaki\nsą dostępne wyłącznie w ramach "
    L"taryfy PRO.";
inline constexpr wchar_t kDenialTitle[] = L"Błąd";
inline constexpr wchar_t kOpenSenderLink[] = L"Zmień nazwę nadawcy";
inline constexpr wchar_t kSaveSenderLink[] = L"Zapisz nazwę nadawcy";
inline constexpr wchar_t kIntervalRangeText[] = L"Podaj liczbę minut od 1 do 35791394.";

class CSMSParamsDlg;

class CSMSParamsServicePage : public CPtxObjectPropertyPage {
 public:
  CSMSParamsServicePage(IUnknown* object, CSMSParamsDlg& dlg);
  void OnLoadData(CPtxDataExchange& dx) override;
  // The account columns are in the row already (ApplyAccountInfo): nothing
  // of this page is stored from its texts.
  void OnSaveData(CPtxDataExchange&) override {}
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

  // The service's record into the row, shown now or when the page is shown.
  void ApplyAccountInfo(const sms::AccountInfo& info);
  void EnableControls(bool serviceActive);

 private:
  CSMSParamsDlg& dlg_;
  bool reload_ = false;
  bool shown_ = false;
};

class CSMSParamsBasicPage : public CPtxObjectPropertyPage {
 public:
  CSMSParamsBasicPage(IUnknown* object, CSMSParamsDlg& dlg);
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

  void ApplyAccountInfo(const sms::AccountInfo& info);
  void EnableControls(bool serviceActive);
  void ShowTariffHint();
  // The link 13109: opens the name field, then sends the name typed.
  void OnSenderNameLink();

  const std::wstring& DenialText() const { return denial_; }
  bool SenderNameSent() const { return nameSent_; }

 private:
  void OnIntervalClicked();
  void CloseNameField();

  CSMSParamsDlg& dlg_;
  std::wstring denial_;
  bool categoriesFilled_ = false;
  bool shown_ = false;
  bool reload_ = false;
  bool nextClickOpens_ = true;
  bool nameSent_ = false;
};

class CSMSParamsDlg : public CPtxObjectPropertyDlg {
 public:
  CSMSParamsDlg(IUnknown* params, ::ui::CWnd* parent);
  ~CSMSParamsDlg() override;

  BOOL OnInitDialog() override;
  // The hint of the account at field 13016: always while the service is not
  // active; with alsoWhenActive also when the user is not signed in.
  void ShowAccountHint(bool alsoWhenActive);
  // The refresh of link 13443.
  void RefreshAccount();

  CSMSParamsServicePage& ServicePage() { return service_; }
  CSMSParamsBasicPage& BasicPage() { return basic_; }
  const std::wstring& HelpTopic() const override { return help_; }

  // Shared with the pages.
  bool serviceActive = false;
  bool customSenderAllowed = false;
  bool diacriticsAllowed = false;
  bool refreshedWhileOpen = false;

 private:
  CSMSParamsServicePage service_;
  CSMSParamsBasicPage basic_;
  std::wstring help_ = kSmsParamsHelpTopic;
};

// Runs the window modally over the parameter object; its result.
LONG RunSMSParamsDlg(IUnknown* params, HWND parent);
// Serves CoSMSParams with this window from the module's class map.
void UseSmsParamsWindow();

}  // namespace nimbex
