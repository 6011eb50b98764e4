/*
 * Carries out the SMS manager's collective work: rounds that send messages or ask for their
 * statuses, actions that repeat one operation over chosen ids, and queries on the link between
 * messages and recipients. A round passes through RunRound, which selects ids, loads the messages,
 * takes them into edit and hands them in packages to SendPackage or CheckStatusPackage; those
 * write the service's answer back to each message. Counters, handled ids, result text and the
 * progress window are state of the object, so the slots that report on them call Reset first.
 */
#include "nimbex/sms/manager/manager.h"

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <set>
#include <string>

#include "base/object/lock.h"
#include "nimbex/account/session.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/limits.h"
#include "nimbex/sms/messages/params.h"
#include "nimbex/sms/messages/service.h"
#include "nimbex/sms/messages/sms.h"
#include "nimbex/sync/classes.h"
#include "nimbex/sync/tools.h"
#include "platform/com/error.h"
#include "platform/com/record.h"
#include "varimo/errors.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"
#include "varimo/sqltext.h"

namespace nimbex {

using com::ComPtr;
using com::Variant;

namespace {

// One section per kind of round, held for the whole round.
std::mutex g_send_section, g_status_section;

// The environment is read at the first use and kept for the life of the process; a later change of
// the variable has no effect.
const std::string& crash_setting() {
  static const std::string point = [] {
    const char* p = std::getenv("PAVENTO_SMS_CRASH_POINT");
    return std::string(p ? p : "");
  }();
  return point;
}

// Ends the process with SIGKILL when the set point is reached, so no destructor, rollback or
// unlock of this process runs. What remains is what had been committed by then, as after a real
// crash.
void crash_point(const char* point) {
  if (crash_setting() == point) ::kill(::getpid(), SIGKILL);
}

// Compares the lengths and then the characters without regard to case, so "ab12" equals "AB12".
// The service may answer in another case than the UID was sent in.
bool same_uid(const wchar_t* a, const wchar_t* b) {
  const UINT n = SysStringLen(const_cast<BSTR>(a));
  if (n != SysStringLen(const_cast<BSTR>(b))) return false;
  for (UINT i = 0; i < n; ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// A new UID without braces: 36 upper-case characters.
std::wstring new_uid() {
  std::wstring s = CreateGuidString();
  // The generated text is in braces, 38 characters; dropping the first and the last leaves 36.
  return s.substr(1, s.size() - 2);
}

// A DATE counts days, so it is scaled by 86400 seconds, rounded to the nearest and scaled back.
// Noon plus 0.4 s becomes 43200.4, then 43200, which is noon again.
DATE whole_seconds(DATE d) { return std::floor(d * 86400.0 + 0.5) / 86400.0; }

std::wstring description_of(HRESULT hr) {
  std::wstring d = CGetErrorInfo(hr).Description();
  return d.empty() ? varimo::message_text(hr) : d;
}

// The round's guard: its section and its lock row, from the selection to the end.
class RoundGuard {
 public:
  // The mutex is tried and not waited for. A caller who comes second is told at once that a round
  // is running instead of hanging until it ends.
  explicit RoundGuard(bool send) : section_(send ? g_send_section : g_status_section, std::try_to_lock),
                                   lock_(kSmsRoundLockConflict), type_(send ? kSmsSendRoundLockType
                                                                            : kSmsStatusRoundLockType) {}
  HRESULT Take() {
    if (!section_.owns_lock()) return E_FAIL;
    ComPtr<IUnknown> factory = CRtInstance::GetDataFactory().query<IUnknown>();
    return FAILED(lock_.Lock(factory.get(), type_, 1, 0)) ? E_FAIL : S_OK;
  }
  // The body runs before the members are destroyed, so the lock row is given up while the mutex is
  // still held. A thread that gets the mutex next does not meet this round's own row.
  ~RoundGuard() { lock_.Unlock(); }

 private:
  std::unique_lock<std::mutex> section_;
  CObjectLock lock_;
  LONG type_;
};

const wchar_t kSendRoundBusy[] = L"Zbiorcze wysyłanie wiadomości SMS jest już wykonywane.";
const wchar_t kStatusRoundBusy[] = L"Zbiorcze sprawdzanie statusów wiadomości SMS jest już wykonywane.";

}  // namespace

CoSMSManager::CoSMSManager() { result_ = com::Bstr(L""); }

CoSMSManager::~CoSMSManager() {
  progress_ = nullptr;
  result_ = com::Bstr();
}

HRESULT CoSMSManager::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CoSMS;
  return S_OK;
}

// Each pointer is cast to its own interface before it is stored: the bases lie at different places
// in the object, and ppv carries no type that would adjust it. AddRef gives the caller a reference
// of its own.
HRESULT CoSMSManager::QueryExtraInterface(REFIID riid, void** ppv) {
  if (riid == iid_of<ISMSManager>()) {
    *ppv = static_cast<ISMSManager*>(this);
    AddRef();
    return S_OK;
  }
  if (riid == iid_of<ISMSManagerHandled>()) {
    *ppv = static_cast<ISMSManagerHandled*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxObjectWith::QueryExtraInterface(riid, ppv);
}

// Clears what the previous operation left and makes the result text available again. It leaves
// show_progress_ alone, because the caller sets that just before starting the operation.
void CoSMSManager::Reset() {
  prefix_.clear();
  result_ = com::Bstr(L"");
  has_result_ = true;
  failures_ = 0;
  skipped_ = 0;
  handled_.clear();
}

// Accepts only a one-dimensional array of VT_I4, since SafeArrayGetElement copies the element's
// own size into a LONG. The bounds are inclusive and need not start at 0; an array with bounds 0
// and -1 gives an empty list.
HRESULT CoSMSManager::CopyIds(SAFEARRAY* ids, std::vector<LONG>* out) {
  VARTYPE vt = VT_EMPTY;
  if (SafeArrayGetDim(ids) != 1 || FAILED(SafeArrayGetVartype(ids, &vt)) || vt != VT_I4)
    return com::set_error_info(E_INVALIDARG, L"Identyfikatory wiadomości nie są liczbami całkowitymi.",
                               iid_of<ISMSManager>());
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(ids, 1, &lower);
  SafeArrayGetUBound(ids, 1, &upper);
  out->clear();
  for (LONG i = lower; i <= upper; ++i) {
    LONG v = 0;
    SafeArrayGetElement(ids, &i, &v);
    out->push_back(v);
  }
  return S_OK;
}

// ---- the four round slots ----------------------------------------------------

HRESULT CoSMSManager::RunAllRound(bool send) {
  Reset();
  // A round over all messages shows no window, even if a caller had asked for one.
  show_progress_ = false;
  const HRESULT none = send ? SMS_E_NOACCOUNT_SEND : SMS_E_NOACCOUNT_STATUS;
  if (!HasClientAccountCompany()) return com::set_error_info(none, varimo::message_text(none), iid_of<ISMSManager>());
  return RunRound(send, L"");
}

// Runs a round over the given ids and builds the summary from what is left in the counters. The
// text is set for a failed round as well, so the user learns how many messages went through before
// the failure.
HRESULT CoSMSManager::RunChosenRound(bool send, SAFEARRAY* ids) {
  Reset();
  const HRESULT none = send ? SMS_E_NOACCOUNT_SEND : SMS_E_NOACCOUNT_STATUS;
  if (!HasClientAccountCompany()) return com::set_error_info(none, varimo::message_text(none), iid_of<ISMSManager>());
  if (!ids) return S_FALSE;
  std::vector<LONG> chosen;
  if (HRESULT hr = CopyIds(ids, &chosen); FAILED(hr)) return hr;
  const LONG n = static_cast<LONG>(chosen.size());
  // Every chosen message counts as skipped until the round takes it.
  skipped_ = n;
  if (n == 0) return S_FALSE;
  BeginProgress(send ? L"Zbiorcze wysyłanie wiadomości." : L"Zbiorcze sprawdzanie statusów wiadomości.");
  const HRESULT result = RunRound(send, BuildInListFromRange(L"smsm_Id", chosen));
  // The error text is taken out before the progress window is closed, since calls made there could
  // replace it, and is set again just before returning.
  const std::wstring description = FAILED(result) ? com::take_error_description() : L"";
  EndProgress();
  wchar_t text[128];
  swprintf(text, 128, send ? L"Wysłano %ld z %ld wiadomości." : L"Uaktualniono %ld z %ld wiadomości.",
           static_cast<long>(n - skipped_ - failures_), static_cast<long>(n));
  std::wstring message = text;
  // The added line explains skipped rows, which the status query drops by status or because they
  // were checked too recently. It is left out when the round itself failed.
  if (!send && result >= 0 && skipped_ > 0)
    message += L"\nOdświeżanie statusu jest dostępne tylko dla wiadomości wysłanych.";
  result_ = com::Bstr(message);
  if (FAILED(result)) com::set_error_info(result, description, iid_of<ISMSManager>());
  return result;
}

HRESULT CoSMSManager::SyncAllMessages() { return RunAllRound(false); }
HRESULT CoSMSManager::SendAllMessages() { return RunAllRound(true); }
HRESULT CoSMSManager::SyncSpecificMessages(SAFEARRAY* ids) { return RunChosenRound(false, ids); }
HRESULT CoSMSManager::SendSpecificMessages(SAFEARRAY* ids) { return RunChosenRound(true, ids); }

// ---- properties ----------------------------------------------------------------

HRESULT CoSMSManager::get_ShowProgressBar(VARIANT_BOOL* show) {
  if (!show) return E_POINTER;
  *show = show_progress_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CoSMSManager::put_ShowProgressBar(VARIANT_BOOL show) {
  show_progress_ = show == VARIANT_TRUE;
  return S_OK;
}

HRESULT CoSMSManager::get_LastCollectiveActionResultMessage(BSTR* message) {
  if (!message) return E_POINTER;
  if (!has_result_) return E_POINTER;
  *message = result_.get() ? result_.detach() : SysAllocString(L"");
  has_result_ = false;
  return S_OK;
}

// The ids which the last round loaded and took into edit, including those whose sending failed
// afterwards. RunChosenAction does not fill them. The new array belongs to the caller, and is
// empty when there are none.
HRESULT CoSMSManager::GetHandledIds(SAFEARRAY** ids) {
  if (!ids) return E_POINTER;
  *ids = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(handled_.size()));
  if (!*ids) return E_OUTOFMEMORY;
  for (LONG i = 0; i < static_cast<LONG>(handled_.size()); ++i) SafeArrayPutElement(*ids, &i, &handled_[i]);
  return S_OK;
}

// Runs action on a separate message object for each id. One failure is counted and the loop goes
// on, so the method answers S_OK even if every message failed; only the result text tells. That
// text must hold two %ld: the messages done and the messages chosen.
HRESULT CoSMSManager::RunChosenAction(SAFEARRAY* ids, const wchar_t* title, const wchar_t* text,
                                      HRESULT (*action)(IPtxItem* item, ISMS* sms, IUnknown* factory, LONG id)) {
  Reset();
  if (!ids) return S_FALSE;
  std::vector<LONG> chosen;
  if (HRESULT hr = CopyIds(ids, &chosen); FAILED(hr)) return hr;
  const LONG n = static_cast<LONG>(chosen.size());
  if (n == 0) return S_FALSE;
  BeginCountedProgress(title, n);
  ComPtr<IUnknown> factory = CRtInstance::GetDataFactory().query<IUnknown>();
  for (LONG i = 0; i < n; ++i) {
    ComPtr<IUnknown> unknown;
    HRESULT hr = CoCreateInstance(CLSID_CoSMS, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
    if (SUCCEEDED(hr)) {
      auto item = unknown.query<IPtxItem>();
      auto sms = unknown.query<ISMS>();
      hr = item && sms ? action(item.get(), sms.get(), factory.get(), chosen[i]) : E_NOINTERFACE;
    }
    if (FAILED(hr)) ++failures_;
    // The range was set to 0 and n in BeginCountedProgress, while i ends at n - 1; closing the
    // window follows at once.
    if (show_progress_ && progress_) progress_->SetPosition(i);
  }
  EndProgress();
  wchar_t message[160];
  swprintf(message, 160, text, static_cast<long>(n - failures_), static_cast<long>(n));
  result_ = com::Bstr(std::wstring(message));
  return S_OK;
}

namespace {

// The operation is a template argument and not a captured value, because RunChosenAction takes a
// plain function pointer. Each instantiation loads the message first, as the operations work on
// the loaded record, and skips the operation if that fails.
template <HRESULT (ISMS::*Operation)()>
HRESULT load_and(IPtxItem* item, ISMS* sms, IUnknown* factory, LONG id) {
  HRESULT hr = item->Load(factory, Variant(int32_t{id}));
  return FAILED(hr) ? hr : (sms->*Operation)();
}

// Deletes by id without loading, so a message whose record no longer loads can still be passed to
// Delete.
HRESULT delete_message(IPtxItem* item, ISMS*, IUnknown* factory, LONG id) {
  return item->Delete(factory, Variant(int32_t{id}));
}

}  // namespace

HRESULT CoSMSManager::SubmitSpecificMessages(SAFEARRAY* ids) {
  return RunChosenAction(ids, L"Zbiorcze przekazywanie wiadomości do wysyłki.",
                         L"Przekazano do wysyłki %ld z %ld wiadomości.", &load_and<&ISMS::SubmitMessage>);
}
HRESULT CoSMSManager::ResubmitSpecificMessages(SAFEARRAY* ids) {
  return RunChosenAction(ids, L"Zbiorcze przesyłanie ponownie wiadomości.", L"Przesłano ponownie %ld z %ld wiadomości.",
                         &load_and<&ISMS::ResubmitMessage>);
}
HRESULT CoSMSManager::WithdrawSpecificMessages(SAFEARRAY* ids) {
  return RunChosenAction(ids, L"Zbiorcze cofanie wiadomości do roboczych.",
                         L"Cofnięto do roboczych %ld z %ld wiadomości.", &load_and<&ISMS::WithdrawMessage>);
}
HRESULT CoSMSManager::DeleteSpecificMessages(SAFEARRAY* ids) {
  return RunChosenAction(ids, L"Zbiorcze usuwanie wiadomości.", L"Usunięto %ld z %ld wiadomości.", &delete_message);
}

// ---- recipients and phone numbers ---------------------------------------------------

HRESULT CoSMSManager::RecipientHasAtLeastOneMessage(LONG objectId, LONG addressTypeId, VARIANT_BOOL* has) {
  // The output is tested before the guard, so a null pointer costs no query. TOP 1 is enough,
  // since only the existence of a row matters.
  if (!has) return E_INVALIDARG;
  return com::guard(
      [&]() -> HRESULT {
        auto rs = CRtInstance::GetConnectionSelect()->Execute(
            L"SELECT TOP 1 smsm_Id FROM sms_Messages WHERE smsm_ClientId = ? AND smsm_ClientAddressId = ?",
            {Variant(int32_t{objectId}), Variant(int32_t{addressTypeId})});
        *has = rs && !rs->EndOfFile() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      },
      iid_of<ISMSManager>());
}

// Cuts the tie but keeps the messages: the client, address type, client type and phone id become
// null together, so none is left pointing at a recipient that the others no longer name. No
// matching message is also S_OK.
HRESULT CoSMSManager::RecipientDetachMessages(LONG objectId, LONG addressTypeId) {
  return com::guard(
      [&]() -> HRESULT {
        CRtInstance::GetConnection()->Execute(
            L"UPDATE sms_Messages SET smsm_ClientId=NULL,smsm_ClientAddressId=NULL,smsm_ClientType=NULL,"
            L"smsm_ClientPhoneId=NULL WHERE smsm_ClientId = ? AND smsm_ClientAddressId = ?",
            {Variant(int32_t{objectId}), Variant(int32_t{addressTypeId})});
        return S_OK;
      },
      iid_of<ISMSManager>());
}

HRESULT CoSMSManager::PhoneNumberHasAtLeastOneMessage(LONG phoneNumberId, VARIANT_BOOL* has) {
  if (!has) return E_INVALIDARG;
  return com::guard(
      [&]() -> HRESULT {
        auto rs = CRtInstance::GetConnectionSelect()->Execute(
            L"SELECT TOP 1 smsm_Id FROM sms_Messages WHERE smsm_ClientPhoneId = ?", {Variant(int32_t{phoneNumberId})});
        *has = rs && !rs->EndOfFile() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      },
      iid_of<ISMSManager>());
}

// Cuts the messages from the numbers that an address is about to lose. Those are found as the
// stored numbers less the ones that stay: with 11, 12 and 13 stored and 11 and 13 kept, only 12 is
// detached. It must run before the rows leave tel__Ewid, as a number already deleted there is not
// found.
HRESULT CoSMSManager::PhoneNumbersDetachMessages(IDispatch* phoneNumbers, LONG recipientAddressId) {
  if (!phoneNumbers) return E_INVALIDARG;
  return com::guard(
      [&]() -> HRESULT {
        // The caller's record set of the numbers that stay.
        ComPtr<db::Recordset> kept;
        com::throw_if_failed(phoneNumbers->QueryInterface(iid_of<db::Recordset>(), kept.put_void()));
        std::set<LONG> stay;
        if (kept->RecordCount() > 0) {
          kept->MoveFirst();
          for (; !kept->EndOfFile(); kept->MoveNext())
            stay.insert(Variant(kept->Fields()->Item(L"tel_Id")->Value()).to_long());
        }
        std::vector<LONG> gone;
        auto rs = CRtInstance::GetConnection()->Execute(
            L"SELECT tel_Id FROM tel__Ewid WHERE tel_IdAdresu = ? ORDER BY tel_Id", {Variant(int32_t{recipientAddressId})});
        for (; rs && !rs->EndOfFile(); rs->MoveNext()) {
          const LONG id = Variant(rs->Fields()->Item(LONG{0})->Value()).to_long();
          if (!stay.count(id)) gone.push_back(id);
        }
        // Without this test the update would be built on an empty list of ids. S_FALSE tells the
        // caller that nothing had to be detached.
        if (gone.empty()) return S_FALSE;
        CRtInstance::GetConnection()->Execute(L"UPDATE sms_Messages SET smsm_ClientPhoneId=NULL WHERE " +
                                              BuildInListFromRange(L"smsm_ClientPhoneId", gone));
        return S_OK;
      },
      iid_of<ISMSManager>());
}

// ---- rounds ----------------------------------------------------------------------

HRESULT CoSMSManager::RunSendRound(const std::wstring& filter) { return RunRound(true, filter); }
HRESULT CoSMSManager::RunStatusRound(const std::wstring& filter) { return RunRound(false, filter); }

// The core of both kinds of round. A filter must be a complete SQL condition, because it is joined
// to the query with AND; a round without one is the automatic round, with stricter selection.
// S_FALSE means that no message qualified.
HRESULT CoSMSManager::RunRound(bool send, const std::wstring& filter) {
  // Stands outside the guarded body, so the section and lock row are held until the counters and
  // messages are settled, and also when an error is raised inside.
  RoundGuard guard(send);
  if (FAILED(guard.Take()))
    return com::set_error_info(E_FAIL, send ? kSendRoundBusy : kStatusRoundBusy, iid_of<ISMSManager>());
  return com::guard(
      [&]() -> HRESULT {
        const bool automatic = filter.empty();
        const DATE now = SmsNow();
        std::wstring query;
        // The automatic round leaves messages scheduled for later alone. The chosen one does not
        // look at smsm_ScheduledSend, so choosing such a message sends it at once.
        if (send) {
          // A chosen message that ended in a send error is sent again; the unattended round takes waiting ones.
          query = automatic ? L"SELECT smsm_Id FROM sms_Messages WHERE smsm_CurrentStatus = 2"
                              L" AND (smsm_ScheduledSend IS NULL OR smsm_ScheduledSend <= " +
                                  Sql2005OkDateTime(now) + L")"
                            : L"SELECT smsm_Id FROM sms_Messages WHERE smsm_CurrentStatus IN (2, 7) AND " + filter;
        } else if (automatic) {
          query = L"SELECT smsm_Id FROM sms_Messages WHERE smsm_CurrentStatus = 3 AND smsm_MinuteDiffCheckSend < 30"
                  L" AND smsm_Sent > " +
                  Sql2005OkDateTime(now - 7) +
                  L" AND DATEADD(minute, smsm_CheckStatusCount * 15, ISNULL(smsm_LastCheckStatus, smsm_Sent)) < " +
                  Sql2005OkDateTime(now - 5.0 / 1440.0) +
                  L" AND smsm_CheckStatusCount < 3 ORDER BY smsm_MinuteDiffCheckSend";
        } else {
          // A chosen message need only be unchecked for five minutes. Those checked more recently
          // drop out of the query and remain in skipped_.
          query = L"SELECT smsm_Id FROM sms_Messages WHERE smsm_CurrentStatus = 3 AND " + filter +
                  L" AND DATEADD(minute, 5, ISNULL(smsm_LastCheckStatus, smsm_Sent)) < " + Sql2005OkDateTime(now);
        }
        ComPtr<db::Connection> connection = CRtInstance::GetConnection();
        if (!connection) com::throw_error(E_UNEXPECTED, L"Brak połączenia z bazą danych.");
        std::vector<LONG> ids;
        {
          // All ids are read before the first message is touched, and the record set goes out of
          // scope with this block. The messages' own saves then cannot disturb the set being read.
          auto rs = connection->Execute(query);
          for (; rs && !rs->EndOfFile(); rs->MoveNext())
            ids.push_back(Variant(rs->Fields()->Item(LONG{0})->Value()).to_long());
        }
        const LONG count = static_cast<LONG>(ids.size());
        // Only the chosen messages the round takes count as handled.
        if (!automatic) skipped_ -= count;
        if (count <= 0) return S_FALSE;
        const LONG packageSize = Variant(SmsParamsRecord()->Fields()->Item(L"sms_PackageSize")->Value()).to_long();
        // A size of 0 would divide by zero below. The messages just taken off skipped_ are put
        // back, so the summary does not count them as done.
        if (packageSize < 1) {
          skipped_ += count;
          return com::set_error_info(E_INVALIDARG,
                                     L"Rozmiar paczki wiadomości SMS (" + std::to_wstring(packageSize) +
                                         L") musi być większy od zera.",
                                     iid_of<ISMSManager>());
        }
        // Rounds up: 5 messages in packages of 2 make 3. Messages that fail to load or are locked
        // take no place in a package, so fewer packages may run than the progress text announced.
        const LONG packageCount = (count + packageSize - 1) / packageSize;
        LONG packageNo = 1;
        std::vector<Entry> package;
        ComPtr<IUnknown> factory = CRtInstance::GetDataFactory().query<IUnknown>();
        // Runs the collected package and empties it. next is the index of the first id not yet
        // looked at; on a failure the ids from there on count as skipped. With 5 ids and a failure
        // after the fourth, next is 4 and one is added.
        auto run_package = [&](size_t next) -> HRESULT {
          HRESULT r = send ? SendPackage(package, automatic) : CheckStatusPackage(package, automatic);
          // Ends the edit of whatever the package left open. Entries already finished have a null
          // item and are passed over.
          for (auto& e : package) Finish(e);
          package.clear();
          if (FAILED(r)) {
            skipped_ += static_cast<LONG>(ids.size() - next);
            return r;
          }
          EndPackageProgress();
          ++packageNo;
          return S_OK;
        };
        for (size_t i = 0; i < ids.size(); ++i) {
          if (package.empty())
            BeginPackageProgress(send ? L"Przygotowywanie do wysyłki..." : L"Przygotowywanie do sprawdzenia statusów...",
                                 packageNo, packageCount);
          Entry e;
          ComPtr<IUnknown> unknown;
          HRESULT hr = CoCreateInstance(CLSID_CoSMS, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
          if (SUCCEEDED(hr)) {
            e.item = unknown.query<IPtxItem>();
            e.sms = unknown.query<ISMS>();
            hr = e.item && e.sms ? e.item->Load(factory.get(), Variant(int32_t{ids[i]})) : E_NOINTERFACE;
          }
          // Two outcomes are kept apart for the summary: a message that cannot be created or
          // loaded is a failure, one that cannot be edited is only skipped. Neither stops the
          // round.
          if (FAILED(hr)) {
            ++failures_;
          } else {
            e.item->SetFollowUpUpdates(0);
            // A message held in edit elsewhere is not touched.
            if (FAILED(e.item->Edit())) {
              ++skipped_;
            } else {
              handled_.push_back(ids[i]);
              package.push_back(std::move(e));
            }
          }
          // Tested after every id, but only a full package runs here; the last, smaller one is run
          // after the loop.
          if (static_cast<LONG>(package.size()) == packageSize)
            if (HRESULT r = run_package(i + 1); FAILED(r)) return r;
        }
        if (!package.empty())
          if (HRESULT r = run_package(ids.size()); FAILED(r)) return r;
        return S_OK;
      },
      iid_of<ISMSManager>());
}

// Gives up the edit and releases both references. The null item marks the entry as done, which is
// why it may be called again and why the methods that write results test for it first.
void CoSMSManager::Finish(Entry& message) {
  if (!message.item) return;
  message.item->CancelEdit();
  message.item = nullptr;
  message.sms = nullptr;
}

// Sends in two phases: first every message's UID and Resend flag are saved, then the service is
// called and its answer is saved in a new edit. If the process dies in between, the next attempt
// finds Resend set and repeats the same UID instead of inventing another.
HRESULT CoSMSManager::SendPackage(std::vector<Entry>& package, bool automatic) {
  StepProgress(L"", 30);
  const DATE now = whole_seconds(SmsNow());
  // Points into package, so no entry may be added to or removed from that vector before this
  // method returns.
  std::vector<Entry*> sent;
  for (auto& e : package) {
    BOOL resend = FALSE;
    e.sms->get_Resend(&resend);
    com::Bstr uid;
    // Only a message marked by an earlier attempt keeps its UID. A first sending gets a new one,
    // and so does a marked message whose UID is empty.
    if (resend) e.sms->get_Guid(uid.put());
    if (!resend || uid.empty()) uid = com::Bstr(new_uid());
    HRESULT hr = e.sms->put_Resend(TRUE);
    if (SUCCEEDED(hr)) hr = e.sms->put_Guid(uid);
    if (SUCCEEDED(hr)) hr = e.sms->put_Sent(now);
    // The UID, Resend and the time are committed before the service hears of the message.
    if (SUCCEEDED(hr)) hr = e.item->Save();
    if (FAILED(hr)) {
      ++failures_;
      Finish(e);
      continue;
    }
    e.sent = true;
    // Keeps the flag as it was before this attempt. The stored record already says TRUE, but the
    // service must hear FALSE for a message that goes out for the first time.
    e.resend = resend != FALSE;
    sent.push_back(&e);
  }
  crash_point("saved");
  // If no message could be saved the service is not called; the failures are counted and the round
  // goes on to the next package.
  if (sent.empty()) return S_OK;

  auto info = sms::record_info(sms::GUID_TextMessage);
  if (!info) com::throw_error(E_FAIL, L"Brak opisu rekordu usługi SMS.");
  // The record description lets SafeArrayDestroy release the strings inside the records. The
  // getters below therefore write into the array's fields directly and nothing is freed by hand.
  SAFEARRAY* messages = SafeArrayCreateVectorEx(VT_RECORD, 0, static_cast<ULONG>(sent.size()), info.get());
  if (!messages) com::throw_error(E_OUTOFMEMORY);
  sms::TextMessage* data = nullptr;
  SafeArrayAccessData(messages, reinterpret_cast<void**>(&data));
  for (size_t i = 0; i < sent.size(); ++i) {
    ISMS* s = sent[i]->sms.get();
    BOOL diacritics = FALSE, flash = FALSE;
    s->get_Guid(&data[i].MessageUID);
    s->get_Content(&data[i].Content);
    s->get_ClientPhoneNo(&data[i].ClientPhoneNo);
    s->get_Diacritics(&diacritics);
    s->get_Flash(&flash);
    data[i].Diacritics = diacritics ? VARIANT_TRUE : VARIANT_FALSE;
    data[i].Flash = flash ? VARIANT_TRUE : VARIANT_FALSE;
    data[i].Resend = sent[i]->resend ? VARIANT_TRUE : VARIANT_FALSE;
  }
  SafeArrayUnaccessData(messages);

  StepProgress(L"Wysyłanie wiadomości...", 40);
  sms::TextMessagesResponse response{};
  HRESULT call = S_OK;
  std::wstring callError;
  // Creating the service handle is inside the try as well. An error raised there becomes the
  // result of the call, so the array is still destroyed and the messages are marked with the error
  // text.
  try {
    SmsServiceHandle service;
    call = service->SendMessages(messages, automatic ? VARIANT_TRUE : VARIANT_FALSE, &response);
    if (FAILED(call)) callError = description_of(call);
  } catch (const com::com_error& e) {
    call = e.hr();
    callError = e.description().empty() ? varimo::message_text(call) : e.description();
  }
  SafeArrayDestroy(messages);
  crash_point("answered");
  // The pre-send save ended the edit; the answer is written in a new one.
  for (Entry* e : sent) e->item->Edit();
  StepProgress(L"Zapisywanie rezultatu wysyłki...", 60);
  // Clears the response on each way out from here. The statuses gathered further down borrow its
  // strings and must not be used after the method returns.
  struct ResponseFree {
    sms::TextMessagesResponse* r;
    ~ResponseFree() { ClearTextMessagesResponse(r); }
  } freeResponse{&response};
  // The call as a whole failed, so each message sent gets the same text. The failing result makes
  // RunRound stop and count the ids not yet looked at as skipped.
  if (FAILED(call)) {
    for (Entry* e : sent) MarkPackageFailed(callError, *e);
    return com::set_error_info(call, callError, iid_of<ISMSManager>());
  }
  StepProgress(L"", 80);
  LONG tariff = 0;
  HRESULT updated = UpdateAccountFromSendResponse(response, &tariff);
  if (FAILED(updated)) return updated;
  // Only S_OK brings a tariff to apply. It is written where it differs, and is stored by the save
  // that follows in ApplyDeliveryStatus or MarkPackageFailed.
  if (updated == S_OK)
    for (Entry* e : sent) {
      LONG stored = 0;
      e->sms->get_TariffId(&stored);
      if (stored != tariff) e->sms->put_TariffId(tariff);
    }
  // The service answered but refused the package. A code that maps to a failure stops the round;
  // any other gives S_FALSE, and the round continues with the next package.
  if (response.ErrorCode != sms::NoError) {
    const std::wstring text = GetServiceErrorText(response.ErrorCode);
    for (Entry* e : sent) MarkPackageFailed(text, *e);
    const HRESULT r = ServiceErrorToHResult(response.ErrorCode);
    if (FAILED(r)) com::set_error_info(r, text, iid_of<ISMSManager>());
    return FAILED(r) ? r : S_FALSE;
  }
  std::vector<sms::TextMessageStatus> statuses;
  if (response.Messages && response.Messages->pvData) {
    const auto* h = static_cast<const sms::TextMessageHeader*>(response.Messages->pvData);
    for (ULONG i = 0; i < response.Messages->rgsabound[0].cElements; ++i) {
      sms::TextMessageStatus s = h[i].MessageStatus;
      // The UID stands in the header, while ApplyDeliveryStatus looks for it in the status, so it
      // is copied over.
      s.MessageUID = h[i].MessageUID;
      statuses.push_back(s);
    }
  }
  bool first = true;
  for (Entry* e : sent) {
    ApplyDeliveryStatus(statuses, *e, false);
    // Reached after the first message only, which leaves a package with one answer stored and the
    // rest not.
    if (first) crash_point("applied");
    first = false;
  }
  return S_OK;
}

// Asks the service about the whole package by UID and writes each answer back. Nothing is saved
// before the call, so the edit taken in RunRound is still the open one when the answers arrive.
HRESULT CoSMSManager::CheckStatusPackage(std::vector<Entry>& package, bool automatic) {
  StepProgress(L"", 30);
  SAFEARRAY* guids = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(package.size()));
  if (!guids) com::throw_error(E_OUTOFMEMORY);
  for (LONG i = 0; i < static_cast<LONG>(package.size()); ++i) {
    com::Bstr guid;
    package[i].sms->get_Guid(guid.put());
    // SafeArrayPutElement copies the string, so guid may be released at the end of each pass.
    SafeArrayPutElement(guids, &i, guid.get() ? guid.get() : com::Bstr(L"").get());
    package[i].sent = true;
  }
  StepProgress(L"Sprawdzanie statusów wiadomości...", 40);
  sms::TextMessageStatusResponse response{};
  HRESULT call = S_OK;
  std::wstring callError;
  try {
    SmsServiceHandle service;
    call = service->CheckStatus(guids, automatic ? VARIANT_TRUE : VARIANT_FALSE, &response);
    if (FAILED(call)) callError = description_of(call);
  } catch (const com::com_error& e) {
    call = e.hr();
    callError = e.description().empty() ? varimo::message_text(call) : e.description();
  }
  SafeArrayDestroy(guids);
  StepProgress(L"Zapisywanie rezultatu sprawdzenia statusów...", 60);
  struct ResponseFree {
    sms::TextMessageStatusResponse* r;
    ~ResponseFree() { ClearTextMessageStatusResponse(r); }
  } freeResponse{&response};
  if (FAILED(call)) {
    for (auto& e : package) MarkPackageFailed(callError, e);
    return com::set_error_info(call, callError, iid_of<ISMSManager>());
  }
  StepProgress(L"", 80);
  LONG tariff = 0;
  HRESULT updated = UpdateAccountFromStatusResponse(response, &tariff);
  if (FAILED(updated)) return updated;
  if (updated == S_OK)
    for (auto& e : package) {
      LONG stored = 0;
      e.sms->get_TariffId(&stored);
      if (stored != tariff) e.sms->put_TariffId(tariff);
    }
  std::vector<sms::TextMessageStatus> statuses;
  if (response.DeliveryStatuses && response.DeliveryStatuses->pvData) {
    const auto* s = static_cast<const sms::TextMessageStatus*>(response.DeliveryStatuses->pvData);
    statuses.assign(s, s + response.DeliveryStatuses->rgsabound[0].cElements);
  }
  for (auto& e : package) ApplyDeliveryStatus(statuses, e, true);
  return S_OK;
}

// Finds the answer by UID, since the service's order need not be that of the package. A message
// without an answer gives up its edit and stays as it was last saved. With statusCheck the check's
// count and time are recorded too.
void CoSMSManager::ApplyDeliveryStatus(std::vector<sms::TextMessageStatus>& statuses, Entry& message,
                                       bool statusCheck) {
  if (!message.item) return;
  com::Bstr uid;
  message.sms->get_Guid(uid.put());
  auto found = statuses.begin();
  for (; found != statuses.end(); ++found)
    if (same_uid(found->MessageUID ? found->MessageUID : L"", uid.get() ? uid.get() : L"")) break;
  if (found == statuses.end()) {
    Finish(message);
    return;
  }
  message.sms->put_Status(found->DeliveryStatus);
  // A time of 0 means not delivered yet and is stored as null; written as a date it would read as
  // 30 December 1899.
  message.sms->put_Delivered(found->TimeOfDelivery != 0 ? Variant::from_date(found->TimeOfDelivery) : Variant::null());
  message.sms->put_LastError(SysStringLen(found->DeliveryFailureReason)
                                 ? Variant(std::wstring(found->DeliveryFailureReason))
                                 : Variant::null());
  if (statusCheck) {
    const DATE now = SmsNow();
    LONG checks = 0;
    DATE sent = 0;
    message.sms->get_CheckStatusCount(&checks);
    message.sms->get_Sent(&sent);
    message.sms->put_CheckStatusCount(checks + 1);
    message.sms->put_LastCheckStatus(Variant::from_date(now));
    const double span = sent != 0 ? now - sent : 0.0;
    // Half a second is added away from zero before the cut to whole minutes, because a difference
    // of DATEs may fall just short. Ten minutes held as 9.9999 would be cut to 9; with the
    // addition it gives 10. The automatic round selects and orders by this number.
    const double moved = span + (span < 0 ? -0.5 : 0.5) / 86400.0;
    message.sms->put_MinuteDiffCheckSend(static_cast<LONG>(moved * 1440.0));
  }
  message.item->Save();
  Finish(message);
  // A used answer is removed, so it cannot be applied to a second message and the later searches
  // get shorter.
  statuses.erase(found);
}

// Stores the error text and leaves the status as it is. An entry that is already finished is
// passed over, so no message is counted as failed twice.
void CoSMSManager::MarkPackageFailed(const std::wstring& text, Entry& message) {
  if (!message.item) return;
  message.sms->put_LastError(Variant(text));
  message.item->Save();
  Finish(message);
  ++failures_;
}

// ---- progress ------------------------------------------------------------------------

void CoSMSManager::BeginProgress(const std::wstring& title) {
  if (!show_progress_) return;
  // The data factory may not offer a progress window. progress_ is then null and the operation
  // runs without one, which is why the other progress methods test both the setting and the
  // pointer.
  progress_ = CRtInstance::GetDataFactory().query<IPtxProgress>();
  if (!progress_) return;
  progress_->Open();
  progress_->SetCaption(com::Bstr(title), 1);
}

void CoSMSManager::BeginCountedProgress(const std::wstring& title, LONG count) {
  if (!show_progress_) return;
  BeginProgress(title);
  if (progress_) progress_->SetRange(com::Bstr(L""), 0, count);
}

// Starts the bar anew for each package and keeps the prefix, such as "[Paczka 2/3] ", for the step
// texts that StepProgress sets later. Preparation stands at 20; the package methods go on with 30,
// 40, 60 and 80.
void CoSMSManager::BeginPackageProgress(const std::wstring& text, LONG packageNo, LONG packageCount) {
  if (!show_progress_) return;
  wchar_t prefix[64];
  swprintf(prefix, 64, L"[Paczka %ld/%ld] ", static_cast<long>(packageNo), static_cast<long>(packageCount));
  prefix_ = prefix;
  if (!progress_) return;
  progress_->SetStepText(com::Bstr(prefix_ + text));
  progress_->SetRange(com::Bstr(L""), 0, 100);
  progress_->SetPosition(20);
}

void CoSMSManager::StepProgress(const std::wstring& text, LONG position) {
  if (!show_progress_ || !progress_) return;
  // An empty text moves the bar only and leaves the previous step's text standing.
  if (!text.empty()) progress_->SetStepText(com::Bstr(prefix_ + text));
  progress_->SetPosition(position);
}

void CoSMSManager::EndPackageProgress() {
  if (!show_progress_ || !progress_) return;
  // Full and then back to 0, so the next package starts from an empty bar in the same window.
  progress_->SetPosition(100);
  progress_->SetPosition(0);
}

void CoSMSManager::EndProgress() {
  if (!show_progress_) return;
  if (progress_) {
    progress_->EndFirst();
    progress_->EndSecond();
    progress_->EndLast();
  }
  // The setting lasts for one operation: a caller who wants the window again must set
  // ShowProgressBar before the next one.
  show_progress_ = false;
  progress_ = nullptr;
}

// Offers the manager under the class id by which the list commands create it, so it has to be
// called before the first of them runs.
void UseSmsManager() { ServeClass(CLSID_CoSMSManager, &CPtxComObject<CoSMSManager>::CreateInstance); }

}  // namespace nimbex
