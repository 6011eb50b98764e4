// The bank transfer of a payout (or a bill): the payee and payer with their
// one primary account each, handed with the amount, title and date to the
// host's bank-transfer component, which prints it at once or through its
// window.
#pragma once

#include <string>

#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace vedor::payroll {

inline constexpr HRESULT WYP_E_NO_TRANSFER = static_cast<HRESULT>(0x80041024L);
inline constexpr HRESULT WYP_E_PAYEE_ACCOUNT = static_cast<HRESULT>(0x80041025L);
inline constexpr HRESULT WYP_E_COMPANY_ACCOUNT = static_cast<HRESULT>(0x80041026L);

inline constexpr wchar_t kNoTransferAmount[] = L"Brak kwoty do przelewu.";
inline constexpr wchar_t kPayeeAccount[] = L"Pracownik nie ma dokładnie jednego podstawowego rachunku bankowego.";
inline constexpr wchar_t kCompanyAccount[] = L"Firma nie ma dokładnie jednego podstawowego rachunku bankowego.";

// rb_TypObiektu of the host's bank accounts.
inline constexpr LONG kAccountOfCompany = 0;
inline constexpr LONG kAccountOfEmployee = 1;

struct TransferOrder {
  CY amount{};
  LONG employee = 0;
  std::wstring title;
  DATE date = 0;
};

// "Wynagrodzenie za grudzień 2023." for a list of December 2023.
std::wstring PayoutTransferTitle(DATE listMonth);

// Prints one transfer: the system's code (0x80041025, 0x80041026) with its
// text when an account is missing or not one, the component's failure, or
// S_OK. An amount not above 0 gives 0x80041024 before anything is read.
HRESULT PrintTransfer(db::Connection* connection, IUnknown* provider, const TransferOrder& order, bool silent);

}  // namespace vedor::payroll
