/*
 * Carries one SMS message from draft through sending to its delivery status, with every step kept
 * in the fields of one sms_Messages row. Hooks called by the base object fill defaults, refresh
 * the tariff, check the phone and text, and stamp the row before a write. The ISMS operations
 * change those fields and end in a save, either by the object itself or by the list it was opened
 * from. A send goes through two commits, one before the service call and one for its answer, and
 * smsm_Guid with smsm_Resend ties a repeated send to the first. The property getters and setters
 * at the end reach the same fields, so they see whatever the operations left there.
 */
#include "nimbex/sms/messages/sms.h"

#include <boost/regex.hpp>

#include <cmath>
#include <cwctype>

#include "nimbex/account/session.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/helpers.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/params.h"
#include "nimbex/sms/messages/service.h"
#include "nimbex/sync/classes.h"
#include "platform/com/error.h"
#include "varimo/errors.h"
#include "varimo/messages.h"
#include "varimo/recordset.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::Variant;

namespace {

// The single entry here must agree with the count of 1 that the constructor passes to
// SetTableDescriptors.
const PTX_TABLE_DESCRIPTOR kSmsTables[] = {
    {0, PTX_DATASET_MAIN, -1, L"Wiadomości", L"sms_Messages", L"smsm_Id", nullptr, L"*", nullptr},
};

// A DATE counts days, and a day has 1440 minutes, so five minutes are 5/1440, about 0.00347.
constexpr double kFiveMinutes = 5.0 / 1440.0;
// The value of smsm_ClientType for which ShowDialog asks for CRM.
constexpr LONG kStaffRecipient = 6;

// Anything but a filled string becomes an empty one, so a null column and an empty column compare
// as equal in AttemptChanged.
std::wstring bstr_text(const Variant& v) { return v.vt == VT_BSTR && v.bstrVal ? std::wstring(v.bstrVal) : L""; }

// Compares without regard to letter case, because a UID read back from the database may be written
// in another case than the one held in the field.
bool same_uid(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// A new UID in the registry form without braces: 36 upper-case characters.
std::wstring new_uid() {
  GUID g{};
  // A failed call throws, so a zero GUID is not handed out as the UID of a message.
  com::throw_if_failed(CoCreateGuid(&g));
  std::wstring s = com::to_wstring(g);
  // Drops the first and the last character, the braces: 38 characters become 36.
  return s.substr(1, s.size() - 2);
}

// Gives a pointer into the array's own memory, not a copy, so it must not be used after the
// response that owns the array is cleared. A missing or empty array gives nullptr, which callers
// take as an answer without an entry. T must be the element type the array was built with, since
// nothing here checks it.
template <class T>
const T* first_entry(SAFEARRAY* array) {
  if (!array || array->rgsabound[0].cElements == 0 || !array->pvData) return nullptr;
  return static_cast<const T*>(array->pvData);
}

// Day zero of a DATE is 30 December 1899; stored as it is, it would look like a real delivery
// time.
Variant date_or_null(DATE d) { return d == 0 ? Variant::null() : Variant::from_date(d); }
// An empty reason is no reason.
Variant text_or_null(BSTR b) { return SysStringLen(b) ? Variant(std::wstring(b)) : Variant::null(); }

}  // namespace

// The expression is built once, on the first call. "123456789" and "+48123456789" match;
// "48123456789" does not, as it has eleven digits and no plus, and neither does a number with
// spaces. Validate therefore normalizes the number before asking.
bool IsValidSmsPhoneNumber(const std::wstring& text) {
  static const boost::wregex rule(L"^(\\+48)?[0-9]{9}$");
  return boost::regex_match(text, rule);
}

// Both lists of numbers run add, edit, delete, show, so 9813 stands before 9812; sorting them
// would swap the rights to delete and to show.
CCoSMS::CCoSMS() {
  SetTableDescriptors(kSmsTables, 1);
  SetObjectType(kSmsLockType);
  SetImageIds(9810, 9811, 9813, 9812, 0);
  SetOperationRightIds(9810, 9811, 9813, 9812, 0);
}

CCoSMS::~CCoSMS() {
  for (auto& v : remembered_) v = Variant();
}

HRESULT CCoSMS::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CoSMS;
  return S_OK;
}

// A pointer handed out counts as a reference of the caller, hence AddRef in each branch. Other
// interfaces are left to the base.
HRESULT CCoSMS::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == iid_of<ISMS>()) {
    *ppv = static_cast<ISMS*>(this);
    AddRef();
    return S_OK;
  }
  if (riid == iid_of<IPtxSourceService>()) {
    *ppv = static_cast<IPtxSourceService*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxObjectWith::QueryExtraInterface(riid, ppv);
}

// Besides naming the list, the answer decides who saves: with kSmsFromNone the ISMS operations
// save the object themselves, otherwise they change the fields and leave the saving to the caller.
// A source without IPersist, or with a class id not known here, counts as none.
LONG CCoSMS::GetSmsSourceKind() const {
  if (!source_) return kSmsFromNone;
  com::ComPtr<IPersist> persist;
  CLSID clsid{};
  if (FAILED(source_->QueryInterface(IID_IPersist, persist.put_void())) || !persist ||
      FAILED(persist->GetClassID(&clsid)))
    return kSmsFromNone;
  if (clsid == CLSID_CoSMSDraftsSvc) return kSmsFromDrafts;
  if (clsid == CLSID_CoSMSOutboxSvc) return kSmsFromOutbox;
  if (clsid == CLSID_CoSMSSentSvc) return kSmsFromSent;
  return kSmsFromNone;
}

// ---- hooks ----------------------------------------------------------------

HRESULT CCoSMS::InitNew(const VARIANT&) {
  // The first put that fails ends the whole initialization: throw_if_failed throws, and guard
  // turns the exception into the returned HRESULT. The other hooks and operations work the same
  // way.
  return com::guard([&]() -> HRESULT {
    com::throw_if_failed(PutFieldLong(L"smsm_CurrentStatus", sms::Draft));
    com::throw_if_failed(PutFieldBool(L"smsm_Resend", FALSE));
    com::throw_if_failed(PutFieldLong(L"smsm_CheckStatusCount", 0));
    com::throw_if_failed(PutFieldLong(L"smsm_MinuteDiffCheckSend", 0));
    com::throw_if_failed(PutFieldLong(L"smsm_CreatorId", GetUserId()));
    // Content and phone start as empty strings rather than nulls, and the two counts below are the
    // counts of that empty text.
    com::throw_if_failed(PutFieldString(L"smsm_Content", L""));
    com::throw_if_failed(PutFieldString(L"smsm_ClientPhoneNo", L""));
    com::throw_if_failed(PutFieldLong(L"smsm_Characters", 0));
    com::throw_if_failed(PutFieldLong(L"smsm_Parts", 0));
    // The parameter values are copied into the row, so a later change of sms_Params does not alter
    // a message already created.
    auto f = SmsParamsRecord()->Fields();
    com::throw_if_failed(PutFieldVariant(L"smsm_Diacritics", Variant(f->Item(L"sms_Diacriticts")->Value())));
    com::throw_if_failed(PutFieldVariant(L"smsm_Flash", Variant(f->Item(L"sms_FlashMessages")->Value())));
    com::throw_if_failed(PutFieldVariant(L"smsm_CategoryId", Variant(f->Item(L"sms_CategoryId")->Value())));
    com::throw_if_failed(PutFieldLong(L"smsm_TariffId", GetCurrentTariffId(GetDataConnection())));
    return S_OK;
  });
}

// Moves a message that has not gone out yet to the tariff valid now and remembers in
// tariff_changed_ that it did so. The new tariff is put in the field; nothing is saved here.
HRESULT CCoSMS::ReadData() {
  return com::guard([&]() -> HRESULT {
    LONG status = 0, tariff = 0;
    com::throw_if_failed(GetFieldLong(L"smsm_CurrentStatus", &status));
    // A message already sent keeps the tariff it was sent under. The test relies on the order of
    // the enumeration: each status with a value from Sent to SentWithUnknownResult is left alone.
    if (status >= sms::Sent && status <= sms::SentWithUnknownResult) return S_OK;
    com::throw_if_failed(GetFieldLong(L"smsm_TariffId", &tariff));
    const LONG current = GetCurrentTariffId(GetDataConnection());
    tariff_changed_ = tariff != current;
    if (tariff_changed_) com::throw_if_failed(PutFieldLong(L"smsm_TariffId", current));
    return S_OK;
  });
}

// Works on the fields the object already holds, not on the data set passed in. It drops what
// belongs to the original message alone and brings category, tariff and counts up to date.
HRESULT CCoSMS::CopyDataFrom(IPtxDataSet*) {
  copied_ = true;
  return com::guard([&]() -> HRESULT {
    auto connection = GetDataConnection();
    Variant category;
    com::throw_if_failed(GetFieldVariant(L"smsm_CategoryId", &category));
    // A category that has been deleted or switched off since the original was written must not
    // pass to the copy, so it becomes null. A value of another type, such as null, stays as it is.
    if (category.vt == VT_I4) {
      com::ComPtr<db::Recordset> rs;
      com::throw_if_failed(OpenRS(connection.get(), rs.put(),
                                  L"SELECT slks_Id FROM sl_KategorieSMS WHERE slks_Id=? AND slks_Active=1",
                                  {category}));
      if (rs && !rs->EndOfFile())
        com::throw_if_failed(PutFieldVariant(L"smsm_CategoryId", Variant(rs->Fields()->Item(L"slks_Id")->Value())));
      else
        com::throw_if_failed(PutFieldVariant(L"smsm_CategoryId", Variant::null()));
    }
    LONG tariff = 0;
    com::throw_if_failed(GetFieldLong(L"smsm_TariffId", &tariff));
    const LONG current = GetCurrentTariffId(connection);
    tariff_changed_ = tariff != current;
    if (tariff_changed_) {
      com::throw_if_failed(PutFieldLong(L"smsm_TariffId", current));
      // Characters and parts depend on the tariff's limits, so they are counted again when the
      // tariff differs. The account state is loaded and the tariff selected before CountParts,
      // which works with those limits.
      SmsLimits limits(connection);
      limits.LoadAccountState();
      limits.SelectTariff(current);
      com::Bstr content;
      com::throw_if_failed(GetFieldBSTR(L"smsm_Content", content.put()));
      std::string narrow;
      ToSmsText(content.str(), &narrow);
      const SmsParts p = limits.CountParts(narrow);
      // Full parts plus the last one: with 150 characters per part, 3 parts and 10 characters in
      // the last, the sum is 150 * 2 + 10 = 310. No parts gives 0 and avoids a negative product.
      const LONG whole = p.parts > 0 ? limits.CharsPerPart() * (p.parts - 1) + p.last : 0;
      com::throw_if_failed(PutFieldLong(L"smsm_Characters", whole));
      com::throw_if_failed(PutFieldLong(L"smsm_Parts", p.parts));
    }
    // The copy must not share the original's UID, or the service could take its sending for a
    // repeat of the original.
    return ClearSendingData(GetRecordset(0).get());
  });
}

// Makes the row look as if no send had been tried. With smsm_Resend false, the next SendSingle
// creates a new UID. The status is not touched, so WithdrawMessage and SubmitMessage set it
// themselves. A null recordset gives E_POINTER.
HRESULT CCoSMS::ClearSendingData(db::Recordset* rs) {
  return com::guard([&]() -> HRESULT {
    if (!rs) return E_POINTER;
    auto f = rs->Fields();
    for (const wchar_t* column : {L"smsm_SubmitterId", L"smsm_Submitted", L"smsm_Sent", L"smsm_Guid", L"smsm_Delivered",
                                  L"smsm_LastError", L"smsm_LastCheckStatus"})
      f->Item(column)->Value(Variant::null());
    f->Item(L"smsm_Resend")->Value(Variant(false));
    f->Item(L"smsm_CheckStatusCount")->Value(Variant(int32_t{0}));
    f->Item(L"smsm_MinuteDiffCheckSend")->Value(Variant(int32_t{0}));
    return S_OK;
  });
}

// A bad phone number ends the check at once with SMS_E_BADPHONE. A bad content is only added to
// the errors, and the result then comes from the base's Validate, which runs in that case too.
HRESULT CCoSMS::Validate() {
  com::Bstr phone;
  HRESULT hr = GetFieldBSTR(L"smsm_ClientPhoneNo", phone.put());
  if (FAILED(hr)) return hr;
  const std::wstring cleaned = NormalizePhoneNumber(phone.str());
  if (!IsValidSmsPhoneNumber(cleaned)) {
    AddError(kSmsDialog, kSmsPhoneControl, varimo::message_text(SMS_E_BADPHONE), E_FAIL);
    return SMS_E_BADPHONE;
  }
  // The cleaned number replaces the typed one, so the form that was checked is the form that gets
  // stored and sent.
  hr = PutFieldString(L"smsm_ClientPhoneNo", cleaned.c_str());
  if (FAILED(hr)) return hr;
  com::Bstr content;
  hr = GetFieldBSTR(L"smsm_Content", content.put());
  if (FAILED(hr)) return hr;
  const std::wstring text = content.str();
  // An empty string and one of spaces, tabs and line ends both give npos. Blank text is reported
  // as empty and skips the character check.
  const bool blank = text.find_first_not_of(L" \t\r\n") == std::wstring::npos;
  std::string narrow;
  wchar_t bad = 0;
  if (blank) {
    AddError(kSmsDialog, kSmsContentControl, kSmsEmptyContentText, E_FAIL);
  } else if (!ToSmsText(text, &narrow, &bad)) {
    AddError(kSmsDialog, kSmsContentControl,
             std::wstring(L"Treść SMS zawiera znak, którego nie można wysłać: „") + bad + L"”.", E_FAIL);
  }
  return CComPtxObjectWith::Validate();
}

HRESULT CCoSMS::OnBeforeWrite() {
  HRESULT hr = com::guard([&]() -> HRESULT {
    // The link to another object was made for the recipient the message had when its window
    // opened. If the client, the address or the client type differs now, the link no longer fits
    // and both of its columns are cleared; one difference is enough, so the loop stops there.
    if (remembered_flag_) {
      const wchar_t* columns[] = {L"smsm_ClientId", L"smsm_ClientAddressId", L"smsm_ClientType"};
      for (int i = 0; i < 3; ++i) {
        Variant now;
        com::throw_if_failed(GetFieldVariant(columns[i], &now));
        if (!(now == remembered_[i])) {
          com::throw_if_failed(PutFieldVariant(L"smsm_ObjectId", Variant::null()));
          com::throw_if_failed(PutFieldVariant(L"smsm_ObjectType", Variant::null()));
          break;
        }
      }
    }
    if (GetState() == PTX_STATE_NEW) com::throw_if_failed(PutFieldVariant(L"smsm_Created", Variant::from_date(SmsNow())));
    // Passing false keeps StampModified from saving: a write is already under way, and a save from
    // here would start another inside it. Messages without a source list are stamped by the
    // operations instead.
    if (GetSmsSourceKind() != kSmsFromNone && stamp_) com::throw_if_failed(StampModified(false, true));
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return CComPtxObjectWith::OnBeforeWrite();
}

HRESULT CCoSMS::OnBeforeShowDialog() {
  HRESULT hr = com::guard([&]() -> HRESULT {
    Variant object, type;
    com::throw_if_failed(GetFieldVariant(L"smsm_ObjectId", &object));
    com::throw_if_failed(GetFieldVariant(L"smsm_ObjectType", &type));
    // Without a linked object there is nothing for OnBeforeWrite to clear, so the recipient is not
    // remembered.
    if (!object.is_null() && !type.is_null()) {
      com::throw_if_failed(GetFieldVariant(L"smsm_ClientId", &remembered_[0]));
      com::throw_if_failed(GetFieldVariant(L"smsm_ClientAddressId", &remembered_[1]));
      com::throw_if_failed(GetFieldVariant(L"smsm_ClientType", &remembered_[2]));
      remembered_flag_ = true;
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return ShowSmsTutorialIfEnabled();
}

namespace {
// One runner shared by all message objects of the process; while it is null, ShowDialog uses the
// base's dialog.
SmsWindowRunner g_window = nullptr;
}  // namespace

LONG CCoSMS::ShowDialog(HWND parent) {
  HRESULT hr = com::guard([&]() -> HRESULT {
    Variant kind;
    com::throw_if_failed(GetFieldVariant(L"smsm_ClientType", &kind));
    // The notice and the state are set before the window runs, so that it opens with them already
    // in place. The notice tells the user that editing is blocked, and the object goes to the
    // loaded state to match.
    if (kind.vt == VT_I4 && kind.lVal == kStaffRecipient && !IsCrmAvailable()) {
      m_strNoticeCaption = L"Informacja";
      m_strNoticeText = kSmsStaffNoticeText;
      SetState(PTX_STATE_LOADED);
    }
    return S_OK;
  });
  if (FAILED(hr)) return 2;
  if (g_window) return g_window(*this, parent);
  return CComPtxObjectWith::ShowDialog(parent);
}

void SetSmsWindowRunner(SmsWindowRunner runner) { g_window = runner; }

// Sets the two fields in each case but saves only if asked and if stamp_ is on. With the switch
// off, an operation such as SubmitMessage changes the fields and returns without writing the row.
// The second parameter has no effect.
HRESULT CCoSMS::StampModified(bool saveItself, bool) {
  HRESULT hr = PutFieldLong(L"smsm_ModifierId", GetUserId());
  if (SUCCEEDED(hr)) hr = PutFieldVariant(L"smsm_Modified", Variant::from_date(SmsNow()));
  if (FAILED(hr) || !saveItself || !stamp_) return hr;
  return SaveAndEnd();
}

HRESULT CCoSMS::SaveAndEnd() {
  // Read before Edit and Save, either of which may change the state.
  const bool wasNew = GetState() == PTX_STATE_NEW;
  HRESULT hr = Edit();
  if (FAILED(hr)) return hr;
  hr = Save();
  // A new object that could not be saved stays new with what it holds.
  if (wasNew && FAILED(hr)) return hr;
  // Taken before CancelEdit, which could replace the error information, and set again afterwards
  // so the caller gets the reason of the failed save.
  std::wstring description = FAILED(hr) ? com::take_error_description() : L"";
  HRESULT ended = CancelEdit();
  if (FAILED(hr)) return com::set_error_info(hr, description, iid_of<ISMS>());
  return ended;
}

// ---- ISMS operations --------------------------------------------------------

template <class F>
HRESULT CCoSMS::Operation(F&& f) {
  // The former setting is put back after a failure too, since guard returns an HRESULT instead of
  // letting the exception through. Operations may nest: when ResubmitMessage calls SubmitMessage,
  // the inner one finds follow-up updates off and leaves them off, and the outer one restores the
  // first setting.
  const bool followUp = FollowUpUpdates();
  GetItem()->SetFollowUpUpdates(0);
  HRESULT hr = com::guard(std::forward<F>(f), iid_of<ISMS>());
  GetItem()->SetFollowUpUpdates(followUp ? 1 : 0);
  return hr;
}

// Only marks the message as waiting and records who submitted it and when; SendMessage does the
// sending later. The row is saved here only for a message without a source list.
HRESULT CCoSMS::SubmitMessage() {
  return Operation([&]() -> HRESULT {
    com::throw_if_failed(PutFieldLong(L"smsm_CurrentStatus", sms::PendingSend));
    com::throw_if_failed(PutFieldLong(L"smsm_SubmitterId", GetUserId()));
    com::throw_if_failed(PutFieldVariant(L"smsm_Submitted", Variant::from_date(SmsNow())));
    return StampModified(GetSmsSourceKind() == kSmsFromNone, false);
  });
}

HRESULT CCoSMS::WithdrawMessage() {
  return Operation([&]() -> HRESULT {
    LONG status = 0;
    bool resend = false;
    // Status and Resend are read before the status is overwritten with Draft, because the decision
    // below needs the old values.
    com::throw_if_failed(GetFieldLong(L"smsm_CurrentStatus", &status));
    com::throw_if_failed(GetFieldBool(L"smsm_Resend", &resend));
    com::throw_if_failed(PutFieldLong(L"smsm_CurrentStatus", sms::Draft));
    // An attempted send that may have reached the service keeps its UID,
    // so that sending it again cannot deliver it twice.
    const bool keepAttempt = status == sms::PendingSend && resend && !AttemptChanged();
    // Clearing the data makes the next send a new message with a new UID. That is right for a
    // message not yet tried and for one whose content or phone differ from the attempt.
    if (!keepAttempt) com::throw_if_failed(ClearSendingData(GetRecordset(0).get()));
    return StampModified(GetSmsSourceKind() == kSmsFromNone, false);
  });
}

HRESULT CCoSMS::ResubmitMessage() {
  return Operation([&]() -> HRESULT {
    // The id is read first, as the object stops being the old message once CopyAsNew has run.
    // SubmitMessage then acts on the copy.
    Variant id = GetId();
    com::ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
    HRESULT hr = GetItem()->CopyAsNew(factory.get(), id);
    if (FAILED(hr)) return hr;
    return SubmitMessage();
  });
}

HRESULT CCoSMS::SendMessage() {
  return Operation([&]() -> HRESULT {
    // Checked before the status, so a missing account is reported even for a message that is not
    // waiting.
    if (!HasClientAccountCompany())
      return com::set_error_info(SMS_E_NOACCOUNT_SEND, varimo::message_text(SMS_E_NOACCOUNT_SEND), iid_of<ISMS>());
    LONG status = 0;
    com::throw_if_failed(GetFieldLong(L"smsm_CurrentStatus", &status));
    // A message in SendError may be sent again without being submitted anew.
    if (status != sms::PendingSend && status != sms::SendError) return S_FALSE;
    return SendSingle();
  });
}

HRESULT CCoSMS::SyncMessage() {
  return Operation([&]() -> HRESULT {
    if (!HasClientAccountCompany())
      return com::set_error_info(SMS_E_NOACCOUNT_STATUS, varimo::message_text(SMS_E_NOACCOUNT_STATUS),
                                 iid_of<ISMS>());
    LONG status = 0;
    com::throw_if_failed(GetFieldLong(L"smsm_CurrentStatus", &status));
    if (status != sms::Sent) return S_FALSE;
    Variant last;
    com::throw_if_failed(GetFieldVariant(L"smsm_LastCheckStatus", &last));
    // Before the first check the wait counts from the send time. With neither date there is
    // nothing to count from, and no check is made.
    if (last.vt != VT_DATE) com::throw_if_failed(GetFieldVariant(L"smsm_Sent", &last));
    // A check made at 10:00 is followed by S_FALSE at 10:04 and by a new check at 10:06.
    if (last.vt != VT_DATE || !(last.date + kFiveMinutes < SmsNow())) return S_FALSE;
    return CheckSingleStatus();
  });
}

// Compares the fields of the object with the stored row. It answers false when there is nothing to
// compare: an object not stored yet, a missing row, a row without an attempt, or a row with
// another UID. Phone numbers are normalized on both sides, so a different way of writing the same
// number is not a change.
bool CCoSMS::AttemptChanged() {
  if (!IsStored()) return false;
  auto connection = GetDataConnection();
  com::ComPtr<db::Recordset> rs;
  com::throw_if_failed(OpenRS(connection.get(), rs.put(),
                              L"SELECT smsm_Guid, smsm_Resend, smsm_Content, smsm_ClientPhoneNo FROM sms_Messages "
                              L"WHERE smsm_Id = ?",
                              {GetId()}));
  if (!rs || rs->EndOfFile()) return false;
  auto f = rs->Fields();
  if (!f->Item(L"smsm_Resend")->Value().to_bool()) return false;
  Variant guid, content, phone;
  com::throw_if_failed(GetFieldVariant(L"smsm_Guid", &guid));
  com::throw_if_failed(GetFieldVariant(L"smsm_Content", &content));
  com::throw_if_failed(GetFieldVariant(L"smsm_ClientPhoneNo", &phone));
  if (!same_uid(bstr_text(guid), bstr_text(Variant(f->Item(L"smsm_Guid")->Value())))) return false;
  return bstr_text(content) != bstr_text(Variant(f->Item(L"smsm_Content")->Value())) ||
         NormalizePhoneNumber(bstr_text(phone)) !=
             NormalizePhoneNumber(bstr_text(Variant(f->Item(L"smsm_ClientPhoneNo")->Value())));
}

// Runs in two edits. The first commits UID, Resend and send time; the second records what the
// service answered. The status is changed only by an answer that holds a message header, so after
// a failed call the message stays as it was and can be sent again with the same UID.
HRESULT CCoSMS::SendSingle() {
  HRESULT hr = Edit();
  if (FAILED(hr)) return hr;
  // Zeroed at the start, so that the clearing calls after the guard find valid contents even if
  // the block ends before filling them.
  sms::TextMessage message{};
  sms::TextMessagesResponse response{};
  bool failedCall = false;
  std::wstring callError;
  hr = com::guard([&]() -> HRESULT {
    bool resend = false;
    com::throw_if_failed(GetFieldBool(L"smsm_Resend", &resend));
    // A content or phone changed since the last attempt makes a new message.
    if (resend && AttemptChanged()) {
      com::throw_if_failed(ClearSendingData(GetRecordset(0).get()));
      resend = false;
    }
    std::wstring uid;
    // Reusing the stored UID lets the service recognize a repeat of a message it may already have.
    if (resend) {
      com::Bstr stored;
      com::throw_if_failed(GetFieldBSTR(L"smsm_Guid", stored.put()));
      uid = stored.str();
    } else {
      uid = new_uid();
      com::throw_if_failed(PutFieldString(L"smsm_Guid", uid.c_str()));
    }
    com::Bstr content, phone;
    bool diacritics = false, flash = false;
    com::throw_if_failed(GetFieldBSTR(L"smsm_Content", content.put()));
    com::throw_if_failed(GetFieldBSTR(L"smsm_ClientPhoneNo", phone.put()));
    com::throw_if_failed(GetFieldBool(L"smsm_Diacritics", &diacritics));
    com::throw_if_failed(GetFieldBool(L"smsm_Flash", &flash));
    // These strings belong to the message structure and are released by ClearTextMessage on every
    // path out of the block.
    message.MessageUID = SysAllocString(uid.c_str());
    message.Content = SysAllocString(content.str().c_str());
    message.ClientPhoneNo = SysAllocString(phone.str().c_str());
    message.Diacritics = diacritics ? VARIANT_TRUE : VARIANT_FALSE;
    message.Flash = flash ? VARIANT_TRUE : VARIANT_FALSE;
    // Carries the value from before this attempt: false on a first send, although the column is
    // set to true two lines below.
    message.Resend = resend ? VARIANT_TRUE : VARIANT_FALSE;
    com::throw_if_failed(PutFieldVariant(L"smsm_Sent", Variant::from_date(SmsNow())));
    com::throw_if_failed(PutFieldBool(L"smsm_Resend", TRUE));
    // The UID, Resend and the time are stored before the service hears of the message.
    HRESULT saved = Save();
    // Returning with failedCall false leads to the branch that cancels the edit, and the service
    // is not called.
    if (FAILED(saved)) return saved;
    HRESULT call = S_OK;
    // An exception from opening the service or from the call is turned into a failed call here.
    // Left to the outer guard it would skip the code that stores the reason in smsm_LastError.
    try {
      SmsServiceHandle service;
      call = service->SendSingleMessage(&message, VARIANT_FALSE, &response);
      if (FAILED(call)) callError = CGetErrorInfo(call).Description();
    } catch (const com::com_error& e) {
      call = e.hr();
      callError = e.description().empty() ? varimo::message_text(call) : e.description();
    }
    // The save above closed the first round; the result needs an edit of its own.
    com::throw_if_failed(Edit());
    if (FAILED(call)) {
      failedCall = true;
      com::throw_if_failed(PutFieldString(L"smsm_LastError", callError.c_str()));
      return call;
    }
    // Applied before the error code is looked at, so account data that came with a refusal is
    // taken over as well.
    com::throw_if_failed(ApplySendAccountState(response));
    HRESULT result = S_OK;
    if (response.ErrorCode != sms::NoError) {
      const std::wstring text = GetServiceErrorText(response.ErrorCode);
      com::throw_if_failed(PutFieldString(L"smsm_LastError", text.c_str()));
      result = ServiceErrorToHResult(response.ErrorCode);
      // A code the table does not name is a failure, not a send.
      if (!FAILED(result)) result = E_FAIL;
      com::set_error_info(result, text, iid_of<ISMS>());
      failedCall = true;
      callError = text;
      return result;
    }
    // One message was sent, so only the first header matters. Without a header the status stays
    // unchanged and the call still counts as successful.
    if (const auto* h = first_entry<sms::TextMessageHeader>(response.Messages)) {
      com::throw_if_failed(PutFieldLong(L"smsm_CurrentStatus", h->MessageStatus.DeliveryStatus));
      com::throw_if_failed(PutFieldVariant(L"smsm_Delivered", date_or_null(h->MessageStatus.TimeOfDelivery)));
      com::throw_if_failed(PutFieldVariant(L"smsm_LastError", text_or_null(h->MessageStatus.DeliveryFailureReason)));
    }
    return result;
  });
  // Done after the block because the header read above points into the response.
  ClearTextMessage(&message);
  ClearTextMessagesResponse(&response);
  if (failedCall) {
    // The reason is stored with the message; the failure is returned.
    HRESULT saved = SaveAndEnd();
    // Set after the save, which could have replaced the error information. The caller gets the
    // service's failure even if storing the reason failed too.
    com::set_error_info(hr, callError, iid_of<ISMS>());
    (void)saved;
    return hr;
  }
  if (FAILED(hr)) {
    // The description is saved before CancelEdit for the same reason as in SaveAndEnd.
    std::wstring description = com::take_error_description();
    CancelEdit();
    return com::set_error_info(hr, description, iid_of<ISMS>());
  }
  HRESULT ended = SaveAndEnd();
  return FAILED(ended) ? ended : hr;
}

// Asks the service about the stored UID and writes the answer to the row. A failed call stores its
// reason but leaves the count and the time of the last check alone, so it does not start a new
// five-minute wait.
HRESULT CCoSMS::CheckSingleStatus() {
  HRESULT hr = Edit();
  if (FAILED(hr)) return hr;
  sms::TextMessageStatusResponse response{};
  bool failedCall = false;
  std::wstring callError;
  hr = com::guard([&]() -> HRESULT {
    com::Bstr guid;
    com::throw_if_failed(GetFieldBSTR(L"smsm_Guid", guid.put()));
    HRESULT call = S_OK;
    try {
      SmsServiceHandle service;
      call = service->CheckSingleStatus(guid.get(), VARIANT_FALSE, &response);
      if (FAILED(call)) callError = CGetErrorInfo(call).Description();
    } catch (const com::com_error& e) {
      call = e.hr();
      callError = e.description().empty() ? varimo::message_text(call) : e.description();
    }
    if (FAILED(call)) {
      failedCall = true;
      com::throw_if_failed(PutFieldString(L"smsm_LastError", callError.c_str()));
      return call;
    }
    com::throw_if_failed(ApplyStatusAccountState(response));
    // The count, the check time and the status change together, and only when the answer holds an
    // entry.
    if (const auto* s = first_entry<sms::TextMessageStatus>(response.DeliveryStatuses)) {
      const DATE now = SmsNow();
      LONG count = 0;
      com::throw_if_failed(GetFieldLong(L"smsm_CheckStatusCount", &count));
      Variant sent;
      com::throw_if_failed(GetFieldVariant(L"smsm_Sent", &sent));
      com::throw_if_failed(PutFieldLong(L"smsm_CurrentStatus", s->DeliveryStatus));
      com::throw_if_failed(PutFieldVariant(L"smsm_Delivered", date_or_null(s->TimeOfDelivery)));
      com::throw_if_failed(PutFieldVariant(L"smsm_LastError", text_or_null(s->DeliveryFailureReason)));
      com::throw_if_failed(PutFieldLong(L"smsm_CheckStatusCount", count + 1));
      com::throw_if_failed(PutFieldVariant(L"smsm_LastCheckStatus", Variant::from_date(now)));
      const double span = sent.vt == VT_DATE ? now - sent.date : 0.0;
      // Half a second is added before the fraction is cut off, because the difference of two dates
      // can fall just short of a whole minute. Seven minutes computed as 6.9999999 gives 7, while
      // 6 minutes 59 seconds comes to about 6.99 and gives 6. Without a send time the result is 0.
      const auto minutes = static_cast<LONG>((span + 0.5 / 86400.0) * 1440.0);
      com::throw_if_failed(PutFieldLong(L"smsm_MinuteDiffCheckSend", minutes));
    }
    return S_OK;
  });
  ClearTextMessageStatusResponse(&response);
  if (failedCall) {
    SaveAndEnd();
    com::set_error_info(hr, callError, iid_of<ISMS>());
    return hr;
  }
  if (FAILED(hr)) {
    std::wstring description = com::take_error_description();
    CancelEdit();
    return com::set_error_info(hr, description, iid_of<ISMS>());
  }
  return SaveAndEnd();
}

// Takes the tariff from an account update only if that update returned S_OK; another result, even
// a failure, is passed over, so trouble with the account data does not spoil a send or a check
// already made. An equal tariff is not written again.
HRESULT CCoSMS::ApplyAccountTariff(HRESULT updated, LONG tariffId) {
  if (updated != S_OK) return S_OK;
  LONG stored = 0;
  HRESULT hr = GetFieldLong(L"smsm_TariffId", &stored);
  if (FAILED(hr)) return hr;
  return stored == tariffId ? S_OK : PutFieldLong(L"smsm_TariffId", tariffId);
}

HRESULT CCoSMS::ApplySendAccountState(const sms::TextMessagesResponse& response) {
  LONG tariff = 0;
  HRESULT updated = UpdateAccountFromSendResponse(response, &tariff);
  return ApplyAccountTariff(updated, tariff);
}

HRESULT CCoSMS::ApplyStatusAccountState(const sms::TextMessageStatusResponse& response) {
  LONG tariff = 0;
  HRESULT updated = UpdateAccountFromStatusResponse(response, &tariff);
  return ApplyAccountTariff(updated, tariff);
}

// ---- ISMS properties ----------------------------------------------------------

namespace {

// Common entry of the getters: a null output pointer gives E_INVALIDARG before anything is read,
// and COM errors are reported under the ISMS interface.
template <class T, class F>
HRESULT getter(T* out, F&& read) {
  if (!out) return E_INVALIDARG;
  return com::guard(std::forward<F>(read), iid_of<ISMS>());
}

}  // namespace

// A null BSTR is a valid empty string in COM, so the setter stores it as empty text, not as a null
// column.
#define SMS_TEXT_PROPERTY(Name, column)                                                   \
  HRESULT CCoSMS::get_##Name(BSTR* value) {                                               \
    return getter(value, [&] { return GetFieldBSTR(column, value); });                    \
  }                                                                                       \
  HRESULT CCoSMS::put_##Name(BSTR value) { return PutFieldString(column, value ? value : L""); }

// The field calls work with a C++ bool while the interface uses the wider BOOL, so the getter
// reads into a local and converts it.
#define SMS_BOOL_PROPERTY(Name, column)                                                   \
  HRESULT CCoSMS::get_##Name(BOOL* value) {                                               \
    return getter(value, [&] {                                                            \
      bool b = false;                                                                     \
      HRESULT hr = GetFieldBool(column, &b);                                              \
      *value = b ? TRUE : FALSE;                                                          \
      return hr;                                                                          \
    });                                                                                   \
  }                                                                                       \
  HRESULT CCoSMS::put_##Name(BOOL value) { return PutFieldBool(column, value); }

#define SMS_LONG_PROPERTY(Name, column)                                                   \
  HRESULT CCoSMS::get_##Name(LONG* value) {                                               \
    return getter(value, [&] { return GetFieldLong(column, value); });                    \
  }                                                                                       \
  HRESULT CCoSMS::put_##Name(LONG value) { return PutFieldLong(column, value); }

#define SMS_VARIANT_PROPERTY(Name, column)                                                \
  HRESULT CCoSMS::get_##Name(VARIANT* value) {                                            \
    return getter(value, [&] { return GetFieldVariant(column, value); });                 \
  }                                                                                       \
  HRESULT CCoSMS::put_##Name(VARIANT value) { return PutFieldVariant(column, value); }

// Each line defines a get_ and put_ pair, whose names and types must match the declarations in
// ISMS.
SMS_TEXT_PROPERTY(Guid, L"smsm_Guid")
SMS_TEXT_PROPERTY(Content, L"smsm_Content")
SMS_TEXT_PROPERTY(ClientPhoneNo, L"smsm_ClientPhoneNo")
SMS_BOOL_PROPERTY(Diacritics, L"smsm_Diacritics")
SMS_BOOL_PROPERTY(Flash, L"smsm_Flash")
SMS_BOOL_PROPERTY(Resend, L"smsm_Resend")
SMS_VARIANT_PROPERTY(Delivered, L"smsm_Delivered")
SMS_VARIANT_PROPERTY(LastError, L"smsm_LastError")
SMS_LONG_PROPERTY(TariffId, L"smsm_TariffId")
SMS_LONG_PROPERTY(CheckStatusCount, L"smsm_CheckStatusCount")
SMS_VARIANT_PROPERTY(LastCheckStatus, L"smsm_LastCheckStatus")
SMS_LONG_PROPERTY(MinuteDiffCheckSend, L"smsm_MinuteDiffCheckSend")

HRESULT CCoSMS::get_Status(sms::EnumTextMessageDeliveryStatus* value) {
  return getter(value, [&] {
    // Read through a LONG because the field call takes a LONG pointer, not one to the enumeration.
    LONG status = 0;
    HRESULT hr = GetFieldLong(L"smsm_CurrentStatus", &status);
    *value = static_cast<sms::EnumTextMessageDeliveryStatus>(status);
    return hr;
  });
}
HRESULT CCoSMS::put_Status(sms::EnumTextMessageDeliveryStatus value) {
  return PutFieldLong(L"smsm_CurrentStatus", value);
}
HRESULT CCoSMS::get_Sent(DATE* value) {
  return getter(value, [&] {
    Variant v;
    HRESULT hr = GetFieldVariant(L"smsm_Sent", &v);
    *value = v.vt == VT_DATE ? v.date : 0;
    return hr;
  });
}
HRESULT CCoSMS::put_Sent(DATE value) { return PutFieldVariant(L"smsm_Sent", Variant::from_date(value)); }

// Links the class id with the function that creates the object.
void UseSmsMessages() { ServeClass(CLSID_CoSMS, &CPtxComObject<CCoSMS>::CreateInstance); }

}  // namespace nimbex
