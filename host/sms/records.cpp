/*
 * Describes the structures of the SMS interface as COM record types, so that they can be cleared,
 * put into SAFEARRAYs and looked up by GUID. Each table gives a structure's fields by name,
 * variant type and byte offset, and type() joins a table with the GUID, name and size.
 * record_info() is the way in for a caller: it runs the registration first and then asks for the
 * IRecordInfo. The registration runs once per process and its result is kept, so every later call
 * gets the same answer.
 */
#include <cstddef>
#include <mutex>

#include "host/itf/sms.h"

namespace sms {

namespace {

// Each variant type has to match the member at its offset, since the offset alone leads to the
// data. VT_BSTR marks a string that the record owns and that clearing it frees.
const com::RecordField kTariff[] = {
    {L"CharactersInMessagePart", VT_I4, offsetof(TariffInfo, CharactersInMessagePart)},
    {L"CharactersInMessagePartWithDiactricts", VT_I4, offsetof(TariffInfo, CharactersInMessagePartWithDiactricts)},
    {L"CustomSenderAllowed", VT_BOOL, offsetof(TariffInfo, CustomSenderAllowed)},
    {L"DiacriticsAllowed", VT_BOOL, offsetof(TariffInfo, DiacriticsAllowed)},
    {L"MessagePartLimit", VT_I4, offsetof(TariffInfo, MessagePartLimit)},
    {L"MessagePartLimitWithDiactricts", VT_I4, offsetof(TariffInfo, MessagePartLimitWithDiactricts)},
    {L"TariffName", VT_BSTR, offsetof(TariffInfo, TariffName)},
};
// Tariff lies inside the account by value. Its entry therefore gives the offset of the nested
// structure itself, and the GUID tells which table describes it.
const com::RecordField kAccount[] = {
    {L"IsActive", VT_BOOL, offsetof(AccountInfo, IsActive)},
    {L"CurrentBalance", VT_I4, offsetof(AccountInfo, CurrentBalance)},
    {L"ExpirationDate", VT_DATE, offsetof(AccountInfo, ExpirationDate)},
    {L"ActivationDenialReason", VT_BSTR, offsetof(AccountInfo, ActivationDenialReason)},
    {L"ActivationStatus", VT_I4, offsetof(AccountInfo, ActivationStatus)},
    {L"ActiveCustomSenderName", VT_BSTR, offsetof(AccountInfo, ActiveCustomSenderName)},
    {L"MostRecentCustomSenderName", VT_BSTR, offsetof(AccountInfo, MostRecentCustomSenderName)},
    {L"Tariff", VT_RECORD, offsetof(AccountInfo, Tariff), &GUID_TariffInfo},
};
const com::RecordField kBalance[] = {
    {L"CurrentBalance", VT_I4, offsetof(SMSAccountBalance, CurrentBalance)},
    {L"ExpirationDate", VT_DATE, offsetof(SMSAccountBalance, ExpirationDate)},
};
const com::RecordField kMessage[] = {
    {L"MessageUID", VT_BSTR, offsetof(TextMessage, MessageUID)},
    {L"Content", VT_BSTR, offsetof(TextMessage, Content)},
    {L"ClientPhoneNo", VT_BSTR, offsetof(TextMessage, ClientPhoneNo)},
    {L"Diacritics", VT_BOOL, offsetof(TextMessage, Diacritics)},
    {L"Flash", VT_BOOL, offsetof(TextMessage, Flash)},
    {L"Resend", VT_BOOL, offsetof(TextMessage, Resend)},
};
// Serves twice: as the record nested in a message header and as the element type of the status
// answer's array.
const com::RecordField kStatus[] = {
    {L"DeliveryFailureReason", VT_BSTR, offsetof(TextMessageStatus, DeliveryFailureReason)},
    {L"DeliveryStatus", VT_I4, offsetof(TextMessageStatus, DeliveryStatus)},
    {L"MessageUID", VT_BSTR, offsetof(TextMessageStatus, MessageUID)},
    {L"TimeOfDelivery", VT_DATE, offsetof(TextMessageStatus, TimeOfDelivery)},
};
const com::RecordField kHeader[] = {
    {L"MessageStatus", VT_RECORD, offsetof(TextMessageHeader, MessageStatus), &GUID_TextMessageStatus},
    {L"MessageUID", VT_BSTR, offsetof(TextMessageHeader, MessageUID)},
};
// Messages is a SAFEARRAY pointer, not a nested record; with VT_ARRAY the GUID names the type of
// the elements.
const com::RecordField kSendAnswer[] = {
    {L"Balance", VT_RECORD, offsetof(TextMessagesResponse, Balance), &GUID_SMSAccountBalance},
    {L"ErrorCode", VT_I4, offsetof(TextMessagesResponse, ErrorCode)},
    {L"Messages", VT_ARRAY | VT_RECORD, offsetof(TextMessagesResponse, Messages), &GUID_TextMessageHeader},
    {L"Tariff", VT_RECORD, offsetof(TextMessagesResponse, Tariff), &GUID_TariffInfo},
    {L"UsedSenderName", VT_BSTR, offsetof(TextMessagesResponse, UsedSenderName)},
    {L"UpdateTariffInfo", VT_BOOL, offsetof(TextMessagesResponse, UpdateTariffInfo)},
};
const com::RecordField kStatusAnswer[] = {
    {L"Balance", VT_RECORD, offsetof(TextMessageStatusResponse, Balance), &GUID_SMSAccountBalance},
    {L"DeliveryStatuses", VT_ARRAY | VT_RECORD, offsetof(TextMessageStatusResponse, DeliveryStatuses),
     &GUID_TextMessageStatus},
    {L"Tariff", VT_RECORD, offsetof(TextMessageStatusResponse, Tariff), &GUID_TariffInfo},
    {L"UpdateTariffInfo", VT_BOOL, offsetof(TextMessageStatusResponse, UpdateTariffInfo)},
};
const com::RecordField kSenderApplication[] = {
    {L"ActivationStatus", VT_I4, offsetof(CustomSenderApplication, ActivationStatus)},
    {L"ApplicationDenialReason", VT_BSTR, offsetof(CustomSenderApplication, ApplicationDenialReason)},
};

// Taking the table by reference to an array of N keeps its length with it, so a field added to a
// table needs no count changed here.
template <class R, size_t N>
com::RecordType type(const GUID& guid, const wchar_t* name, const com::RecordField (&fields)[N]) {
  return {LIBID_Nimbex, kLibMajor, kLibMinor, guid, name, sizeof(R), fields};
}

}  // namespace

// Threads that arrive during the first call wait in call_once, so they read the result only after
// it is final.
HRESULT register_sms_records() {
  static std::once_flag once;
  static HRESULT result = S_OK;
  std::call_once(once, [] {
    // Nested types stand before the types that hold them, for instance TextMessageStatus, then
    // TextMessageHeader, then TextMessagesResponse.
    const com::RecordType types[] = {
        type<TariffInfo>(GUID_TariffInfo, L"TariffInfo", kTariff),
        type<AccountInfo>(GUID_AccountInfo, L"AccountInfo", kAccount),
        type<SMSAccountBalance>(GUID_SMSAccountBalance, L"SMSAccountBalance", kBalance),
        type<TextMessage>(GUID_TextMessage, L"TextMessage", kMessage),
        type<TextMessageStatus>(GUID_TextMessageStatus, L"TextMessageStatus", kStatus),
        type<TextMessageHeader>(GUID_TextMessageHeader, L"TextMessageHeader", kHeader),
        type<TextMessagesResponse>(GUID_TextMessagesResponse, L"TextMessagesResponse", kSendAnswer),
        type<TextMessageStatusResponse>(GUID_TextMessageStatusResponse, L"TextMessageStatusResponse", kStatusAnswer),
        type<CustomSenderApplication>(GUID_CustomSenderApplication, L"CustomSenderApplication", kSenderApplication),
    };
    // The first failure ends the loop and stays in result. Returning normally counts as done for
    // call_once, so a failed registration is not tried again.
    for (const auto& t : types)
      if (FAILED(result = com::register_record_type(t))) return;
  });
  return result;
}

// Gives null both when the registration failed and when the type is not found; the HRESULT is not
// passed on.
com::ComPtr<IRecordInfo> record_info(REFGUID type) {
  com::ComPtr<IRecordInfo> info;
  if (FAILED(register_sms_records()) ||
      FAILED(GetRecordInfoFromGuids(LIBID_Nimbex, kLibMajor, kLibMinor, 0, type, info.put())))
    return nullptr;
  return info;
}

}  // namespace sms
