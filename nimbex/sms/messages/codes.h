// The SMS function's names and code tables: message and sender-name state
// names, the texts and HRESULTs of the service's error codes, the
// conversions between recipient kinds, address-book types, object kinds and
// the party types of dues, the choice lists of template kinds and message
// states, the joining of filters and the set-up and freeing of the
// service's records.
#pragma once

#include <string>

#include "host/itf/sms.h"
#include "varimo/dlg_exchange.h"

namespace nimbex {

// The SMS function's system codes.
inline constexpr HRESULT SMS_E_BADPHONE = static_cast<HRESULT>(0x800418CBL);
inline constexpr HRESULT SMS_E_NOACCOUNT_SEND = static_cast<HRESULT>(0x800418CCL);
inline constexpr HRESULT SMS_E_NOACCOUNT_STATUS = static_cast<HRESULT>(0x800418CDL);
inline constexpr HRESULT SMS_E_NOTACTIVE = static_cast<HRESULT>(0x800418D5L);
inline constexpr HRESULT SMS_E_DENIED = static_cast<HRESULT>(0x800418D6L);
inline constexpr HRESULT SMS_E_BUSY = static_cast<HRESULT>(0x800418D7L);
inline constexpr HRESULT SMS_E_EXPIRED = static_cast<HRESULT>(0x800418D8L);

std::wstring GetSmsStatusName(LONG status);
std::wstring GetSenderNameStatusText(LONG status);
std::wstring GetServiceErrorText(LONG code);
HRESULT ServiceErrorToHResult(LONG code);

// Each gives 0 for a value it does not list.
LONG RecipientKindToAddressType(LONG kind);
LONG AddressTypeToRecipientKind(LONG type);
LONG MapObjectTypeToRecipientType(LONG addressType);
LONG DuePartyTypeToRecipientKind(LONG partyType);
LONG DuePartyTypeToAddressType(LONG partyType);

// "Dowolny" for 0, then the six kinds of templates; empty for another value.
std::wstring GetSmsTemplateTypeName(LONG type);
void FillSmsTemplateTypeCombo(CPtxDataExchange& dx, UINT id, LONG kind);
void FillSmsTemplateTypeFilterList(CPtxDataExchange& dx, UINT id);
void FillSmsStatusFilterList(CPtxDataExchange& dx, UINT id);

std::wstring CombineSqlFilters(const std::wstring& first, const std::wstring& second);
bool IsNotDigit(wchar_t c);

void InitAccountInfo(sms::AccountInfo* info);
void ClearAccountInfo(sms::AccountInfo* info);
void ClearTextMessage(sms::TextMessage* message);
void ClearTextMessagesResponse(sms::TextMessagesResponse* response);
void ClearTextMessageStatusResponse(sms::TextMessageStatusResponse* response);

}  // namespace nimbex
