// CoSMSManager, the object that acts on many SMS messages at once: the send
// round hands the outbox's waiting messages to the SMS service and the
// status round fetches the delivery state of sent ones, both in packages of
// sms_PackageSize messages, one service call per package, each message
// handled through CoSMS.
//
// A round holds its round lock (bro_blokada, object type 731 for sending,
// 732 for status checks, id 1) and a process-wide section of its kind from
// its selection to its end: a second round of the kind, in this process or
// another, gets E_FAIL and selects nothing. A message whose edit lock
// cannot be taken is skipped; one whose UID, Resend and send time cannot be
// committed before the call counts as failed and is not sent. UIDs of the
// answers are matched without regard to letter case. A send retried after
// a crash carries the committed UID with Resend set, so the service never
// delivers a message twice.
//
// With PAVENTO_SMS_CRASH_POINT set to "saved" (a package's pre-send commit
// done), "answered" (the service answered, nothing applied) or "applied"
// (the package's first message saved) the process kills itself there.
#pragma once

#include <vector>

#include "base/object/object.h"
#include "host/itf/sms.h"
#include "nimbex/sms/messages/sms.h"

// Slots 3 to 23.
struct ISMSManager : IUnknown {
  virtual HRESULT SyncAllMessages() = 0;
  virtual HRESULT SyncSpecificMessages(SAFEARRAY* ids) = 0;
  virtual HRESULT SendAllMessages() = 0;
  virtual HRESULT SendSpecificMessages(SAFEARRAY* ids) = 0;
  virtual HRESULT SubmitSpecificMessages(SAFEARRAY* ids) = 0;
  virtual HRESULT ResubmitSpecificMessages(SAFEARRAY* ids) = 0;
  virtual HRESULT WithdrawSpecificMessages(SAFEARRAY* ids) = 0;
  virtual HRESULT DeleteSpecificMessages(SAFEARRAY* ids) = 0;
  virtual HRESULT get_ShowProgressBar(VARIANT_BOOL* show) = 0;
  virtual HRESULT put_ShowProgressBar(VARIANT_BOOL show) = 0;
  virtual HRESULT get_LastCollectiveActionResultMessage(BSTR* message) = 0;
  virtual HRESULT RecipientHasAtLeastOneMessage(LONG objectId, LONG addressTypeId, VARIANT_BOOL* has) = 0;
  virtual HRESULT RecipientDetachMessages(LONG objectId, LONG addressTypeId) = 0;
  virtual HRESULT PhoneNumberHasAtLeastOneMessage(LONG phoneNumberId, VARIANT_BOOL* has) = 0;
  virtual HRESULT PhoneNumbersDetachMessages(IDispatch* phoneNumbers, LONG recipientAddressId) = 0;
  virtual HRESULT GenerateSingleMessageForRecipient(LONG recipientAddressId) = 0;
  virtual HRESULT GenerateMessagesForRecipients(SAFEARRAY* recipientAddressIds, LONG recipientType) = 0;
  virtual HRESULT GenerateSingleMessageForDue(LONG dueObjectId) = 0;
  virtual HRESULT GenerateMessagesForDues(SAFEARRAY* dueObjectIds) = 0;
  virtual HRESULT GenerateSingleMessageForDocument(LONG documentObjectId) = 0;
  virtual HRESULT GenerateMessagesForDocuments(SAFEARRAY* documentObjectIds) = 0;

 protected:
  ~ISMSManager() = default;
};
PAVENTO_IID(ISMSManager, "{61C11820-5C28-405F-9F18-BF1157A8D1D3}");

// The ids of the messages the last action handled (loaded and put into a
// package), in the order of its selection; for the command line.
struct ISMSManagerHandled : IUnknown {
  virtual HRESULT GetHandledIds(SAFEARRAY** ids) = 0;

 protected:
  ~ISMSManagerHandled() = default;
};
PAVENTO_IID(ISMSManagerHandled, "{3B0E5A2C-8F41-4D7A-9C1E-6A2D4F8B9E10}");

namespace nimbex {

inline constexpr CLSID CLSID_CoSMSManager = make_guid("{ECA6AA23-C1D7-4087-9802-FEA5493122C8}");
inline constexpr LONG kSmsSendRoundLockType = 731, kSmsStatusRoundLockType = 732;
// The conflict code of a round lock held elsewhere.
inline constexpr HRESULT kSmsRoundLockConflict = static_cast<HRESULT>(0x80040F19L);

class CoSMSManager : public CComPtxObjectWith<CComPtxObject, ISMSManager, ISMSManagerHandled> {
 public:
  CoSMSManager();
  ~CoSMSManager() override;
  HRESULT GetClassId(CLSID* clsid) override;

  HRESULT SyncAllMessages() override;
  HRESULT SyncSpecificMessages(SAFEARRAY* ids) override;
  HRESULT SendAllMessages() override;
  HRESULT SendSpecificMessages(SAFEARRAY* ids) override;
  HRESULT SubmitSpecificMessages(SAFEARRAY* ids) override;
  HRESULT ResubmitSpecificMessages(SAFEARRAY* ids) override;
  HRESULT WithdrawSpecificMessages(SAFEARRAY* ids) override;
  HRESULT DeleteSpecificMessages(SAFEARRAY* ids) override;
  HRESULT get_ShowProgressBar(VARIANT_BOOL* show) override;
  HRESULT put_ShowProgressBar(VARIANT_BOOL show) override;
  HRESULT get_LastCollectiveActionResultMessage(BSTR* message) override;
  HRESULT RecipientHasAtLeastOneMessage(LONG objectId, LONG addressTypeId, VARIANT_BOOL* has) override;
  HRESULT RecipientDetachMessages(LONG objectId, LONG addressTypeId) override;
  HRESULT PhoneNumberHasAtLeastOneMessage(LONG phoneNumberId, VARIANT_BOOL* has) override;
  HRESULT PhoneNumbersDetachMessages(IDispatch* phoneNumbers, LONG recipientAddressId) override;
  HRESULT GenerateSingleMessageForRecipient(LONG recipientAddressId) override;
  HRESULT GenerateMessagesForRecipients(SAFEARRAY* recipientAddressIds, LONG recipientType) override;
  HRESULT GenerateSingleMessageForDue(LONG dueObjectId) override;
  HRESULT GenerateMessagesForDues(SAFEARRAY* dueObjectIds) override;
  HRESULT GenerateSingleMessageForDocument(LONG documentObjectId) override;
  HRESULT GenerateMessagesForDocuments(SAFEARRAY* documentObjectIds) override;
  HRESULT GetHandledIds(SAFEARRAY** ids) override;

  LONG FailureCount() const { return failures_; }
  LONG SkippedCount() const { return skipped_; }

  // The collective generation of slots 19, 21 and 23 over the chosen ids.
  HRESULT RunGenerationWizard(SAFEARRAY* ids, LONG kind);
  // Opens the drafts (1) or the outbox (any other but 0) after a finished
  // wizard and refreshes every open list.
  static HRESULT OpenGeneratedList(LONG list);

  // The rounds; an empty filter is the unattended round.
  HRESULT RunSendRound(const std::wstring& filter);
  HRESULT RunStatusRound(const std::wstring& filter);

  // The progress display; nothing while the progress is off.
  void BeginProgress(const std::wstring& title);
  void BeginCountedProgress(const std::wstring& title, LONG count);
  void BeginPackageProgress(const std::wstring& text, LONG packageNo, LONG packageCount);
  void StepProgress(const std::wstring& text, LONG position);
  void EndPackageProgress();
  void EndProgress();

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;

 private:
  struct Entry {
    com::ComPtr<IPtxItem> item;
    com::ComPtr<ISMS> sms;
    bool sent = false;    // in the service call
    bool resend = false;  // sent before, under the same UID
  };
  void Reset();
  HRESULT RunRound(bool send, const std::wstring& filter);
  // The unattended round; the round of the chosen ids with its result message.
  HRESULT RunAllRound(bool send);
  HRESULT RunChosenRound(bool send, SAFEARRAY* ids);
  // Runs the action on each chosen message; the text takes the done and the chosen count.
  HRESULT RunChosenAction(SAFEARRAY* ids, const wchar_t* title, const wchar_t* text,
                          HRESULT (*action)(IPtxItem* item, ISMS* sms, IUnknown* factory, LONG id));
  HRESULT SendPackage(std::vector<Entry>& package, bool automatic);
  HRESULT CheckStatusPackage(std::vector<Entry>& package, bool automatic);
  // Applies the first status whose UID is the message's and removes it.
  void ApplyDeliveryStatus(std::vector<sms::TextMessageStatus>& statuses, Entry& message, bool statusCheck);
  void MarkPackageFailed(const std::wstring& text, Entry& message);
  void Finish(Entry& message);
  // The chosen ids of a slot; E_INVALIDARG when they are not 32-bit integers.
  HRESULT CopyIds(SAFEARRAY* ids, std::vector<LONG>* out);

  com::ComPtr<IPtxProgress> progress_;
  std::wstring prefix_;
  bool show_progress_ = false;
  com::Bstr result_;
  bool has_result_ = true;
  LONG failures_ = 0, skipped_ = 0;
  std::vector<LONG> handled_;
};

// The collective-sending wizard over the ids of a source kind: it returns
// ID_WIZFINISH with the list to open (0 none, 1 drafts, 2 outbox) or
// another end; a loading error is raised as a com_error.
using SmsCollectiveWizard = INT_PTR (*)(const std::vector<LONG>& ids, LONG kind, LONG* listToOpen);
// Set by the wizard's library when the module starts.
void SetSmsCollectiveWizard(SmsCollectiveWizard wizard);

// Serves CoSMSManager from the module's object map.
void UseSmsManager();

}  // namespace nimbex
