// The outside SMS service as Nimbex sees it: the automation records and
// enums of its type library, ISMSService and the class id it is served
// under. The records are plain automation records (BSTR texts, SAFEARRAYs of
// records); register_sms_records describes them to the runtime so that
// arrays of them can be made with GetRecordInfoFromGuids.
//
// Every call returns an HRESULT: a failure carries a description in the
// thread's error information; a success hands over an answer whose ErrorCode
// tells whether the service took the request (0) or why not. The caller owns
// the texts and arrays of every answer and frees them (RecordClear of the
// record's info, or the Clear... helpers of the SMS code).
#pragma once

#include "platform/com/com.h"
#include "platform/com/record.h"

namespace sms {

// Nimbex's type library, which declares the records.
inline constexpr GUID LIBID_Nimbex = make_guid("{7FB8B6E1-A1DE-4DBB-B8A3-CCA03FC514B0}");
inline constexpr WORD kLibMajor = 1, kLibMinor = 0;

enum EnumResponseErrorCode : LONG {
  NoError = 0,
  NoAccountAtProvider = 1000,
  ActivationAtProviderInProgress = 1001,
  UserActivationDenied = 1002,
  ServiceBusy = 1003,
  LicExpired = 1004,
  CustomError = 9999,
};

enum EnumTextMessageDeliveryStatus : LONG {
  UnknownDeliveryStatus = 0,
  Draft = 1,
  PendingSend = 2,
  Sent = 3,
  Delivered = 4,
  Undelivered = 5,
  SentWithUnknownResult = 6,
  SendError = 7,
};

enum EnumCustomSenderNameActivationStatus : LONG {
  UnknownActivationStatus = 0,
  AcceptationPending = 1,
  AcceptationInProgess = 2,
  WaitingForAdditionalInfo = 3,
  Accepted = 4,
  Denied = 5,
  Abandoned = 6,
};

struct TariffInfo {
  LONG CharactersInMessagePart;
  LONG CharactersInMessagePartWithDiactricts;
  VARIANT_BOOL CustomSenderAllowed;
  VARIANT_BOOL DiacriticsAllowed;
  LONG MessagePartLimit;
  LONG MessagePartLimitWithDiactricts;
  BSTR TariffName;
};

struct AccountInfo {
  VARIANT_BOOL IsActive;
  LONG CurrentBalance;
  DATE ExpirationDate;
  BSTR ActivationDenialReason;
  EnumCustomSenderNameActivationStatus ActivationStatus;
  BSTR ActiveCustomSenderName;
  BSTR MostRecentCustomSenderName;
  TariffInfo Tariff;
};

struct SMSAccountBalance {
  LONG CurrentBalance;
  DATE ExpirationDate;
};

struct TextMessage {
  BSTR MessageUID;
  BSTR Content;
  BSTR ClientPhoneNo;
  VARIANT_BOOL Diacritics;
  VARIANT_BOOL Flash;
  VARIANT_BOOL Resend;
};

struct TextMessageStatus {
  BSTR DeliveryFailureReason;
  EnumTextMessageDeliveryStatus DeliveryStatus;
  BSTR MessageUID;
  DATE TimeOfDelivery;  // 0: none
};

struct TextMessageHeader {
  TextMessageStatus MessageStatus;
  BSTR MessageUID;
};

struct TextMessagesResponse {
  SMSAccountBalance Balance;
  EnumResponseErrorCode ErrorCode;
  SAFEARRAY* Messages;  // of TextMessageHeader
  TariffInfo Tariff;
  BSTR UsedSenderName;
  VARIANT_BOOL UpdateTariffInfo;
};

struct TextMessageStatusResponse {
  SMSAccountBalance Balance;
  SAFEARRAY* DeliveryStatuses;  // of TextMessageStatus
  TariffInfo Tariff;
  VARIANT_BOOL UpdateTariffInfo;
};

struct CustomSenderApplication {
  EnumCustomSenderNameActivationStatus ActivationStatus;
  BSTR ApplicationDenialReason;
};

// The records' own GUIDs in the type library.
inline constexpr GUID GUID_TariffInfo = make_guid("{B0535674-65F9-4D70-933D-F5ECC59418FB}");
inline constexpr GUID GUID_AccountInfo = make_guid("{47956FA6-8872-4778-8895-6DE0F8E79375}");
inline constexpr GUID GUID_SMSAccountBalance = make_guid("{6928CCDB-B13E-45B8-8837-1CBDC2B5F33C}");
inline constexpr GUID GUID_TextMessage = make_guid("{4095D678-E84D-4366-9D44-333DE41B7E1A}");
inline constexpr GUID GUID_TextMessageStatus = make_guid("{B84D6433-5DA4-4F38-AF49-EA5BF18694C4}");
inline constexpr GUID GUID_TextMessageHeader = make_guid("{D8E8C785-B2CC-449B-9C15-C8553C382976}");
inline constexpr GUID GUID_TextMessagesResponse = make_guid("{9B058071-FE87-4FD4-9088-ADB1C379CAB7}");
inline constexpr GUID GUID_TextMessageStatusResponse = make_guid("{AC56F325-7DAC-475D-9AF6-CD625279F3E7}");
inline constexpr GUID GUID_CustomSenderApplication = make_guid("{AD03D37D-9E71-4F30-B378-7664A2B6FEF7}");

// Describes every record above to the runtime (once per process; later calls
// do nothing).
HRESULT register_sms_records();
// The record info of one of the GUIDs above (registering them first); null
// when it cannot be had.
com::ComPtr<IRecordInfo> record_info(REFGUID type);

}  // namespace sms

// Slots 3 to 9; slot 3 is not used by Nimbex.
struct ISMSService : IUnknown {
  virtual HRESULT Reserved() = 0;  // E_NOTIMPL
  virtual HRESULT AccountInfo(VARIANT_BOOL checkSenderNameStatus, sms::AccountInfo* info) = 0;
  virtual HRESULT SendMessages(SAFEARRAY* messages, VARIANT_BOOL automatic, sms::TextMessagesResponse* response) = 0;
  virtual HRESULT SendName(BSTR name, sms::CustomSenderApplication* application) = 0;
  virtual HRESULT CheckStatus(SAFEARRAY* guids, VARIANT_BOOL automatic, sms::TextMessageStatusResponse* response) = 0;
  virtual HRESULT SendSingleMessage(sms::TextMessage* message, VARIANT_BOOL automatic,
                                    sms::TextMessagesResponse* response) = 0;
  virtual HRESULT CheckSingleStatus(BSTR guid, VARIANT_BOOL automatic, sms::TextMessageStatusResponse* response) = 0;

 protected:
  ~ISMSService() = default;
};
PAVENTO_IID(ISMSService, "{BD5CCDBC-30EA-404C-BB9C-F989139DDF0B}");

namespace sms {
inline constexpr CLSID CLSID_CoSMSService = make_guid("{014930ED-42D9-4FD2-ADF3-E930F82E9B9B}");
}  // namespace sms
