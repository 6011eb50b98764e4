// CCoSMS, the SMS message object over one row of sms_Messages, served as
// CoSMS. Its rights check takes the operations 9810 (add), 9811 (edit), 9813
// (delete) and 9812 (show) from the host; the same numbers are its image
// numbers. Its edit locks are of object type 297.
//
// A new message is a draft with the defaults of sms_Params and the current
// tariff. Validation cleans the phone number (a leading "+" and digits) and
// asks for nine digits with an optional "+48", then a content that is not
// blank and holds only characters of code page 1250.
//
// The ISMS operations: SubmitMessage hands the message over (status 2),
// WithdrawMessage takes it back to the drafts, ResubmitMessage turns the
// object into a new waiting copy (the old row stays), SendMessage sends a
// waiting message once through the SMS service, SyncMessage checks a sent
// one at most every 5 minutes. A send commits the message's UID, Resend
// flag and send time before the service is called; a message that cannot be
// edited or saved is not sent. A later send of the same message carries the
// same UID with Resend set. Withdrawing a message whose send was attempted
// keeps that UID while its content and phone are those of the attempt.
#pragma once

#include "base/object/object.h"
#include "host/itf/sms.h"

// Slots 3 to 35; every method answers an HRESULT with the error information set.
struct ISMS : IUnknown {
  virtual HRESULT SubmitMessage() = 0;
  virtual HRESULT ResubmitMessage() = 0;
  virtual HRESULT WithdrawMessage() = 0;
  // 0 after a check, 1 when none was due, 0x800418CD without an account.
  virtual HRESULT SyncMessage() = 0;
  // 0 after a send, 1 when the message is not waiting, 0x800418CC without an account.
  virtual HRESULT SendMessage() = 0;
  virtual HRESULT get_Guid(BSTR* value) = 0;
  virtual HRESULT put_Guid(BSTR value) = 0;
  virtual HRESULT get_Content(BSTR* value) = 0;
  virtual HRESULT put_Content(BSTR value) = 0;
  virtual HRESULT get_ClientPhoneNo(BSTR* value) = 0;
  virtual HRESULT put_ClientPhoneNo(BSTR value) = 0;
  virtual HRESULT get_Diacritics(BOOL* value) = 0;
  virtual HRESULT put_Diacritics(BOOL value) = 0;
  virtual HRESULT get_Flash(BOOL* value) = 0;
  virtual HRESULT put_Flash(BOOL value) = 0;
  virtual HRESULT get_Status(sms::EnumTextMessageDeliveryStatus* value) = 0;
  virtual HRESULT put_Status(sms::EnumTextMessageDeliveryStatus value) = 0;
  virtual HRESULT get_Resend(BOOL* value) = 0;
  virtual HRESULT put_Resend(BOOL value) = 0;
  virtual HRESULT get_Sent(DATE* value) = 0;
  virtual HRESULT put_Sent(DATE value) = 0;
  virtual HRESULT get_Delivered(VARIANT* value) = 0;
  virtual HRESULT put_Delivered(VARIANT value) = 0;
  virtual HRESULT get_LastError(VARIANT* value) = 0;
  virtual HRESULT put_LastError(VARIANT value) = 0;
  virtual HRESULT get_TariffId(LONG* value) = 0;
  virtual HRESULT put_TariffId(LONG value) = 0;
  virtual HRESULT get_CheckStatusCount(LONG* value) = 0;
  virtual HRESULT put_CheckStatusCount(LONG value) = 0;
  virtual HRESULT get_LastCheckStatus(VARIANT* value) = 0;
  virtual HRESULT put_LastCheckStatus(VARIANT value) = 0;
  virtual HRESULT get_MinuteDiffCheckSend(LONG* value) = 0;
  virtual HRESULT put_MinuteDiffCheckSend(LONG value) = 0;

 protected:
  ~ISMS() = default;
};
PAVENTO_IID(ISMS, "{1D92E798-CA3D-4866-81F7-045ECB040B10}");

namespace nimbex {

inline constexpr CLSID CLSID_CoSMS = make_guid("{310D90D8-CA66-4EBB-B197-0C4A4447B31C}");
inline constexpr CLSID CLSID_CoSMSDraftsSvc = make_guid("{48CEC8DD-333B-447C-B5BA-5D222FB45673}");
inline constexpr CLSID CLSID_CoSMSOutboxSvc = make_guid("{940928BE-FA16-4517-B3C6-D3C772F78B44}");
inline constexpr CLSID CLSID_CoSMSSentSvc = make_guid("{E654D812-BFF7-4FDE-8257-0E5CB5063E2F}");

inline constexpr LONG kSmsLockType = 297;
// The message window's dialog and the controls of its error entries.
inline constexpr LONG kSmsDialog = 16540, kSmsPhoneControl = 3043, kSmsContentControl = 1044;
inline constexpr wchar_t kSmsEmptyContentText[] = L"Zawartość SMS nie może być pusta.";
inline constexpr wchar_t kSmsStaffNoticeText[] =
    L"Wiadomość SMS jest powiązana z obiektem typu Personel.\nNie posiadasz uprawnień do produktu CRM.\n"
    L"Edycja wiadomości jest zablokowana.";

// The SMS list a message belongs to.
enum SmsSourceKind : LONG { kSmsFromNone = 0, kSmsFromDrafts = 1, kSmsFromOutbox = 2, kSmsFromSent = 3 };

// The whole text matches "^(\+48)?[0-9]{9}$".
bool IsValidSmsPhoneNumber(const std::wstring& text);

class CCoSMS : public CComPtxObjectWith<CComPtxObject, ISMS, IPtxSourceService> {
 public:
  CCoSMS();
  ~CCoSMS() override;
  HRESULT GetClassId(CLSID* clsid) override;

  // IPtxSourceService: the list service the message was opened from (its
  // IPersist class id tells which); none clears it.
  HRESULT SetSourceService(IUnknown* service) override {
    source_ = service;
    return S_OK;
  }
  LONG GetSmsSourceKind() const;

  // Whether the object is a copy of another message (copy-as-new).
  bool IsCopy() const { return copied_; }
  // Whether the message was written under another tariff or sender name
  // than the current one and took the current tariff when it was loaded or
  // copied.
  bool TariffChanged() const { return tariff_changed_; }
  // The stamp switch: on at construction; the editor turns it off while it saves.
  bool StampSwitch() const { return stamp_; }
  void SetStampSwitch(bool on) { stamp_ = on; }
  // The recipient remembered when the window opened (client id, address
  // type, client kind), empty until then.
  bool RecipientRemembered() const { return remembered_flag_; }
  const com::Variant& RememberedClientId() const { return remembered_[0]; }
  const com::Variant& RememberedAddressId() const { return remembered_[1]; }
  const com::Variant& RememberedClientType() const { return remembered_[2]; }

  // Hooks.
  HRESULT InitNew(const VARIANT& creation) override;
  HRESULT ReadData() override;
  HRESULT CopyDataFrom(IPtxDataSet* source) override;
  HRESULT Validate() override;
  HRESULT OnBeforeWrite() override;
  HRESULT OnBeforeShowDialog() override;
  LONG ShowDialog(HWND parent) override;

  // ISMS
  HRESULT SubmitMessage() override;
  HRESULT ResubmitMessage() override;
  HRESULT WithdrawMessage() override;
  HRESULT SyncMessage() override;
  HRESULT SendMessage() override;
  HRESULT get_Guid(BSTR* value) override;
  HRESULT put_Guid(BSTR value) override;
  HRESULT get_Content(BSTR* value) override;
  HRESULT put_Content(BSTR value) override;
  HRESULT get_ClientPhoneNo(BSTR* value) override;
  HRESULT put_ClientPhoneNo(BSTR value) override;
  HRESULT get_Diacritics(BOOL* value) override;
  HRESULT put_Diacritics(BOOL value) override;
  HRESULT get_Flash(BOOL* value) override;
  HRESULT put_Flash(BOOL value) override;
  HRESULT get_Status(sms::EnumTextMessageDeliveryStatus* value) override;
  HRESULT put_Status(sms::EnumTextMessageDeliveryStatus value) override;
  HRESULT get_Resend(BOOL* value) override;
  HRESULT put_Resend(BOOL value) override;
  HRESULT get_Sent(DATE* value) override;
  HRESULT put_Sent(DATE value) override;
  HRESULT get_Delivered(VARIANT* value) override;
  HRESULT put_Delivered(VARIANT value) override;
  HRESULT get_LastError(VARIANT* value) override;
  HRESULT put_LastError(VARIANT value) override;
  HRESULT get_TariffId(LONG* value) override;
  HRESULT put_TariffId(LONG value) override;
  HRESULT get_CheckStatusCount(LONG* value) override;
  HRESULT put_CheckStatusCount(LONG value) override;
  HRESULT get_LastCheckStatus(VARIANT* value) override;
  HRESULT put_LastCheckStatus(VARIANT value) override;
  HRESULT get_MinuteDiffCheckSend(LONG* value) override;
  HRESULT put_MinuteDiffCheckSend(LONG value) override;

  // The single send and status check behind SendMessage and SyncMessage.
  HRESULT SendSingle();
  HRESULT CheckSingleStatus();
  HRESULT ApplySendAccountState(const sms::TextMessagesResponse& response);
  HRESULT ApplyStatusAccountState(const sms::TextMessageStatusResponse& response);
  // The modifier and time of the last change; then, when asked and the
  // stamp switch is on, Edit, Save and CancelEdit on itself.
  HRESULT StampModified(bool saveItself, bool rowBeingWritten);
  // Clears the columns of a send and its status checks.
  static HRESULT ClearSendingData(db::Recordset* rs);

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  // Runs an ISMS operation with follow-up updates off, its COM errors returned.
  template <class F>
  HRESULT Operation(F&& f);
  HRESULT ApplyAccountTariff(HRESULT updated, LONG tariffId);
  // Whether the stored row holds an attempted send of this UID whose
  // content or phone number differ from the object's (a new message).
  bool AttemptChanged();
  // Saves and ends the edit; the first failure.
  HRESULT SaveAndEnd();

  com::ComPtr<IUnknown> source_;
  bool stamp_ = true;
  bool copied_ = false;
  bool tariff_changed_ = false;
  bool remembered_flag_ = false;
  com::Variant remembered_[3];
};

// Serves CoSMS from the module's object map.
void UseSmsMessages();

// The message's window: runs it modally over the parent and answers its
// result; without one the base's answer.
using SmsWindowRunner = LONG (*)(CCoSMS& message, HWND parent);
void SetSmsWindowRunner(SmsWindowRunner runner);

}  // namespace nimbex
