// The account state the SMS service reports, kept in sms_Params (its one
// row) and in the tariff history sms_TariffHist (one row per distinct
// tariff and sender name; the current tariff is the highest id).
//
// SaveAccountInfo copies the account into sms_Params (the four sender
// columns only when the tariff allows a custom sender, with "INFO" for an
// empty active name; NULL otherwise) and then records the tariff;
// SaveTariffInfo adds a history row when the account is active and its
// tariff name or sender name differs from the newest row's. A new row takes
// the newest id + 1, so a gap in the ids never gives a duplicate key. Both
// give the current tariff id; a database failure, or a missing row of
// either table, is E_UNEXPECTED with its description, and the rows of a
// failed step are not written.
//
// The UpdateAccountFrom... helpers store the account state a send or status
// answer carries when its UpdateTariffInfo is -1, or when a send was refused
// for an expired or used-up account (1004) (else S_FALSE, nothing done), the
// rest taken from the stored row (read through the host's record of kind
// 296), and then switch the timers as the stored account says
// (StartSMSTimers); a failed save is returned and leaves the tariff id as it
// was.
#pragma once

#include "host/itf/sms.h"
#include "platform/db/ado.h"

namespace nimbex {

inline constexpr LONG kSmsParamsType = 296;

// "INFO" for a null or empty ActiveCustomSenderName.
void ApplyDefaultSenderName(sms::AccountInfo* info);
// The sms_Params row the running host gives for object type 296; raises a
// com_error without an instance or the record.
com::ComPtr<db::Recordset> SmsParamsRecord();
// The highest smst_Id; 0 for an empty history. Raises a com_error.
LONG GetCurrentTariffId(com::ComPtr<db::Connection> connection = {});

HRESULT SaveAccountInfo(const sms::AccountInfo& info, LONG* tariffId, com::ComPtr<db::Connection> connection = {});
HRESULT SaveTariffInfo(const sms::AccountInfo& info, LONG* tariffId, com::ComPtr<db::Connection> connection = {});

// Switches the host's SMS timers (the window object of instance slot 34) on
// (-1, -1) when the stored account is active, not expired, has a balance
// and a send interval above 0, else off (0, 0); nothing in a PK host. A
// missing instance, timer object or row is E_UNEXPECTED.
HRESULT StartSMSTimers();
// Both timers on (-1, -1) or off (0, 0); E_UNEXPECTED as above.
HRESULT SwitchSmsTimers(bool on);
// Asks the service for the account (AccountInfo with -1), stores it and
// switches the timers. The service's failure is returned, nothing stored;
// otherwise S_OK whatever storing and switching gave.
HRESULT OnConnectToSMSService();

// The customer-account connection's SMS hooks: a connected account runs
// CoSMSParams' OnConnectToSMSService (its result ignored), the account
// window reads the account through the service, a disconnection switches the
// timers off.
void UseSmsAccountHooks();

HRESULT UpdateAccountFromSendResponse(const sms::TextMessagesResponse& response, LONG* tariffId);
HRESULT UpdateAccountFromStatusResponse(const sms::TextMessageStatusResponse& response, LONG* tariffId);

}  // namespace nimbex
