// CSyncParamsDlg: the window of the synchronisation parameters (the row of
// sy_SyncParams) over the parameter object, with three pages:
// "Podstawowe" (mode, switch, receiving and sending schedule, command mode,
// locks and the service links), "Dodatkowe" (prices and stock levels) and
// "Obsługa błędów" (error logging and who is told of errors).
//
// Intervals are stored in seconds and shown in minutes (the stock period in
// minutes, shown in hours), by integer division; the daily times are stored
// as 1900-01-01 with the hour and minute. Choosing the head-office mode warns
// when the signed-in customer account has another role; saving it makes the
// warehouse, cash desk and user with id 1 that a head office needs.
//
// The error-notice users are stored as a 32-bit count and the ids. An empty
// list tells every user (the service reads it so): the link then reads
// "(wszyscy)", as it does when every user is chosen; it reads "(wybrani)"
// for some and "(nie wybrano użytkowników)" when the stored users are none
// of the company's. An empty list is stored again unless the user chose.
#pragma once

#include <string>
#include <vector>

#include "base/service/propsheet.h"
#include "nimbex/sms/ui/multiselect.h"
#include "platform/ui/controls.h"

namespace nimbex {

namespace params_ids {
inline constexpr UINT kDialog = 16736, kBasicPage = 16737, kExtraPage = 16741, kErrorsPage = 16742;
inline constexpr UINT kBackground = 13108;
// Podstawowe
inline constexpr UINT kPdmType = 13050, kEnabled = 16578;
inline constexpr UINT kReceiveEvery = 13032, kReceiveDaily = 13033, kReceiveInterval = 16512, kReceiveHour = 13011;
inline constexpr UINT kSendEvery = 13034, kSendDaily = 13035, kSendInterval = 13012, kSendHour = 16513;
inline constexpr UINT kCmdTaskMode = 13051;
inline constexpr UINT kSaveStartFile = 3021, kInstall = 3024, kStart = 3026, kStop = 3027, kRemove = 3025;
inline constexpr UINT kBlockMag = 3023, kBlockKasa = 3028;
// Dodatkowe
inline constexpr UINT kPriceSend = 3029, kPriceReceive = 3030, kPriceBlock = 3031, kStockEnabled = 3032,
                      kStockPeriod = 3062;
// Obsługa błędów
inline constexpr UINT kLogging = 3029, kBlockSave = 3030, kInfoType = 3017, kInfoUsers = 3032, kInfoText = 3033,
                      kPreview = 3036;
}  // namespace params_ids

// The time-of-day edit: minutes since midnight in with message 1111
// (WPARAM), out with message 1112 (the result).
class CBroTimeEdit : public ::ui::CTimeEdit {
 public:
  static constexpr UINT kSetMinutes = 1111, kGetMinutes = 1112;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

inline constexpr wchar_t kModeWarningTitle[] = L"Uwaga";
inline constexpr wchar_t kModeWarning[] =
    L"Tryb pracy podmiotu jako centrala nie jest zgodny z rolą zalogowanego Konta Brontel";
inline constexpr wchar_t kHeadOfficeObjectsMessage[] =
    L"Synchronizacji w trybie centrali wymaga, aby w podmiocie istniał magazyn, kasa oraz użytkownik z "
    L"identyfikatorem 1. Brakujące obiekty zostaną teraz dodane.";
inline constexpr wchar_t kPreviewFirstLine[] =
    L"Nieudany zapis dokumentu {Nr dokumentu} o identyfikatorze {GUID obiektu} z oddziału {Nazwa oddziału}";
inline constexpr wchar_t kUsersAll[] = L"(wszyscy)";
inline constexpr wchar_t kUsersSome[] = L"(wybrani)";
inline constexpr wchar_t kUsersNone[] = L"(nie wybrano użytkowników)";

class CSyncParamsPodstawowe : public CPtxObjectPropertyPage {
 public:
  explicit CSyncParamsPodstawowe(IUnknown* object);
  void SubclassControls() override;
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  const std::wstring& DatabaseName() const { return database_; }
  LONG AccountRole() const { return role_; }
  // The warehouse, cash desk and user with id 1, made where missing.
  void EnsureHeadOfficeObjects();

 private:
  void EnableSchedule();
  void EnableReceive();
  void EnableSend();
  void OnModeChange();
  void OnServiceLink(UINT id);

  CBroTimeEdit receiveHour_;
  CBroTimeEdit sendHour_;
  std::wstring database_;
  LONG role_ = -1;
};

class CSyncParamsDodatkowe : public CPtxObjectPropertyPage {
 public:
  explicit CSyncParamsDodatkowe(IUnknown* object);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;
  BOOL OnSetActive() override;

 private:
  void EnablePeriod();
};

class CSyncParamsBledy : public CPtxObjectPropertyPage {
 public:
  explicit CSyncParamsBledy(IUnknown* object);
  void OnLoadData(CPtxDataExchange& dx) override;
  void OnSaveData(CPtxDataExchange& dx) override;

  const std::vector<WybraneEntry>& Users() const { return users_; }
  std::wstring UsersLinkText() const;
  std::wstring PreviewText() const;

 private:
  void EnableInfo();
  void ChooseUsers();

  std::vector<WybraneEntry> users_;
  bool storedEmpty_ = true;  // the stored list was empty: every user is told
  bool chosen_ = false;      // the user confirmed a choice
};

class CSyncParamsDlg : public CPtxObjectPropertyDlg {
 public:
  CSyncParamsDlg(IUnknown* params, ::ui::CWnd* parent);
  CSyncParamsPodstawowe& Basic() { return basic_; }
  CSyncParamsDodatkowe& Extra() { return extra_; }
  CSyncParamsBledy& Errors() { return errors_; }

 private:
  CSyncParamsPodstawowe basic_;
  CSyncParamsDodatkowe extra_;
  CSyncParamsBledy errors_;
};

LONG RunSyncParamsDlg(IUnknown* params, HWND parent);
// Serves CoSyncParams with this window from the module's class map.
void UseSyncParamsWindow();

}  // namespace nimbex
