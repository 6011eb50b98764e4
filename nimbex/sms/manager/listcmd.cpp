/*
 * Runs an operation or a delete over the rows chosen in an SMS list window, and creates the host
 * object behind a recipient kind. Both commands pass through Command, which holds the running mark
 * and turns raised errors into an HRESULT, and then branch on the number of ids. One message is
 * handled through its own object; several go as a SAFEARRAY to a new manager under the refresh
 * guard. Told shows the failure of a single message, ShowSummary the manager's result text, and
 * Command the errors that were raised.
 */
#include "nimbex/sms/manager/listcmd.h"

#include "base/service/stateguard.h"
#include "host/itf/payroll.h"
#include "host/itf/sync.h"
#include "host/itf/tags.h"
#include "nimbex/sms/messages/codes.h"
#include "platform/com/error.h"
#include "platform/ui/dialog.h"
#include "varimo/messages.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::ComPtr;
using com::Variant;

namespace {

bool NoAccount(HRESULT hr) { return hr == SMS_E_NOACCOUNT_SEND || hr == SMS_E_NOACCOUNT_STATUS; }

HWND WindowOf(const SmsListCommandContext& c) { return c.window ? c.window->GetSafeHwnd() : nullptr; }

// "Informacja" with the text through the host site.
void Inform(const SmsListCommandContext& c, const std::wstring& text) {
  ComPtr<IPtxInstance> site;
  // The window's own site comes first. If it is absent or lacks IPtxInstance the running instance
  // shows the message, and without that a plain message box does, so the text is shown even with
  // no host.
  if (c.site) c.site->QueryInterface(IID_IPtxInstance, site.put_void());
  if (!site) site = CRtInstance::GetInstance();
  if (site) {
    site->ShowMessage(com::Bstr(L"Informacja").get(), com::Bstr(text).get(), WindowOf(c));
  } else {
    ui::ShowMessageBox(c.window, text, L"Informacja", MB_OK | MB_ICONINFORMATION);
  }
}

// A failure of one message's operation is shown (the missing-account codes
// only when asked); the result as it came.
HRESULT Told(const SmsListCommandContext& c, HRESULT hr, bool skipNoAccount) {
  if (FAILED(hr)) {
    // The description is taken even when it will not be shown; left behind, it could be read as
    // the text of a later failure.
    std::wstring text = com::take_error_description();
    if (!(skipNoAccount && NoAccount(hr))) Inform(c, text.empty() ? varimo::message_text(hr) : text);
  }
  return hr;
}

// Sets the mark for its life.
class RunningMark {
 public:
  // A null mark is allowed and makes the object do nothing. Copying is barred because the first
  // copy to die would clear the mark while the command still runs.
  explicit RunningMark(bool* mark) : mark_(mark) {
    if (mark_) *mark_ = true;
  }
  ~RunningMark() {
    if (mark_) *mark_ = false;
  }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  bool* mark_;
};

std::vector<LONG> Selected(const SmsListCommandContext& c) {
  std::vector<LONG> ids;
  // A context without a grid yields no ids, which both commands treat like an empty choice and
  // answer with S_OK.
  if (c.grid) com::throw_if_failed(c.grid->GetSelectedRowIDs(ids));
  return ids;
}

// Holds the ids as the one-dimensional VT_I4 array that the manager's CopyIds insists on. The
// array belongs to this object, so it must outlive the manager's call, which only reads it.
struct IdArray {
  explicit IdArray(const std::vector<LONG>& ids)
      : sa(SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(ids.size()))) {
    if (!sa) com::throw_error(E_OUTOFMEMORY, L"");
    for (LONG i = 0; i < static_cast<LONG>(ids.size()); ++i)
      com::throw_if_failed(SafeArrayPutElement(sa, &i, const_cast<LONG*>(&ids[static_cast<size_t>(i)])));
  }
  ~IdArray() { SafeArrayDestroy(sa); }
  IdArray(const IdArray&) = delete;
  IdArray& operator=(const IdArray&) = delete;
  SAFEARRAY* sa;
};

// The message of the id, loaded.
ComPtr<IPtxItem> LoadMessage(LONG id) {
  ComPtr<IPtxItem> item;
  com::throw_if_failed(CoCreateInstance(CLSID_CoSMS, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
  ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
  HRESULT hr = item->Load(factory.get(), Variant(int32_t{id}));
  if (FAILED(hr)) com::throw_error(hr, com::take_error_description());
  return item;
}

// Each command gets a new manager, so no counts carry over. The progress window has to be asked
// for before the operation starts, since the manager turns the setting off again when its progress
// ends.
ComPtr<ISMSManager> MakeManager() {
  ComPtr<ISMSManager> m;
  com::throw_if_failed(CoCreateInstance(CLSID_CoSMSManager, nullptr, CLSCTX_ALL, iid_of<ISMSManager>(), m.put_void()));
  com::throw_if_failed(m->put_ShowProgressBar(VARIANT_TRUE));
  return m;
}

void ShowSummary(const SmsListCommandContext& c, ISMSManager* m) {
  com::Bstr text;
  // The manager hands its result text out once per operation, so this must be the only reader. If
  // there is none, the error left by the getter is dropped and nothing is shown.
  if (SUCCEEDED(m->get_LastCollectiveActionResultMessage(text.put()))) Inform(c, text.str());
  else com::take_error_description();
}

// Runs the command; an error raised inside is its HRESULT and is shown.
template <class F>
HRESULT Command(const SmsListCommandContext& c, F&& body) {
  // Declared first and therefore destroyed last: the mark is still set while a failure's message
  // is on the screen.
  RunningMark mark(c.running);
  HRESULT hr = S_OK;
  std::wstring failure;
  try {
    hr = body();
  } catch (const com::com_error& e) {
    hr = e.hr();
    failure = e.description();
  } catch (const std::exception&) {
    hr = E_FAIL;
  }
  // Only raised errors are shown here. A failure that the body returned has already been dealt
  // with by Told or the summary, and showing it again would tell the user twice.
  if (FAILED(hr) && !failure.empty() && !NoAccount(hr)) Inform(c, failure);
  return hr;
}

}  // namespace

HRESULT RunSmsListCommand(const SmsListCommandContext& context, SmsSingleOperation single, SmsManyOperation many) {
  return Command(context, [&]() -> HRESULT {
    const std::vector<LONG> ids = Selected(context);
    if (ids.empty()) return S_OK;
    if (ids.size() == 1) {
      ComPtr<IPtxItem> item = LoadMessage(ids[0]);
      ComPtr<ISMS> sms = item.query<ISMS>();
      if (!sms) com::throw_error(E_NOINTERFACE, L"");
      return Told(context, (sms.get()->*single)(), true);
    }
    // Taken before the manager exists and released after it and the array are gone, so the list's
    // refresh stays off during the whole operation and its summary.
    HostStateGuard guard(context.service);
    ComPtr<ISMSManager> manager = MakeManager();
    IdArray array(ids);
    HRESULT hr = (manager.get()->*many)(array.sa);
    // Without an account no message was handled and a summary would only count zeros, so the
    // leftover description is dropped and the code alone goes back.
    if (!NoAccount(hr)) ShowSummary(context, manager.get());
    else com::take_error_description();
    return hr;
  });
}

HRESULT DeleteSelectedSmsMessages(const SmsListCommandContext& context) {
  return Command(context, [&]() -> HRESULT {
    const std::vector<LONG> ids = Selected(context);
    if (ids.empty()) return S_OK;
    if (ids.size() == 1) {
      ComPtr<IPtxItem> item = LoadMessage(ids[0]);
      ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
      if (!view) com::throw_error(E_NOINTERFACE, L"");
      ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
      return Told(context, view->DeleteWithConfirmation(context.site, factory.get()), false);
    }
    // Asked before the guard and the manager are created, so a No leaves the list's refresh
    // untouched. The second button is the default: pressing Enter deletes nothing.
    const std::wstring question =
        L"Czy chcesz usunąć wybrane pozycje (" + std::to_wstring(ids.size()) + L") ?";
    if (ui::ShowMessageBox(context.window, question, ui::GetAppTitle(),
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      return S_OK;
    HostStateGuard guard(context.service);
    ComPtr<ISMSManager> manager = MakeManager();
    IdArray array(ids);
    HRESULT hr = manager->DeleteSpecificMessages(array.sa);
    ShowSummary(context, manager.get());
    return hr;
  });
}

namespace {

// How to create one recipient kind and which of its data sets hold the address and the phones. The
// table below is indexed by kind - 1, so its rows must stay in the order of kinds 1 to 6; kind 2,
// for example, takes the second row, with phones in set 8.
struct RecipientClass {
  CLSID clsid;
  IID iid;
  LONG first, phones;
};

// The employee's phones are its data set 8 in this host: its 4 is taken by
// the author's costs the payroll reads.
const RecipientClass kRecipientClasses[] = {
    {host::sync::CLSID_Kontrahent, iid_of<IHostContractor>(), 1, 3},
    {CLSID_HostEmployee, iid_of<IEmployeeData>(), 1, 8},
    {host::tags::CLSID_HostPartyInstitution, iid_of<IHostInstitutionParty>(), 1, 2},
    {host::tags::CLSID_HostPartner, iid_of<IHostPartner>(), 1, 2},
    {host::tags::CLSID_HostContactPerson, iid_of<IHostContactPerson>(), 1, 2},
    {host::tags::CLSID_HostUser, iid_of<IHostUser>(), 2, 3},
};

}  // namespace

void CreateRecipientObject(LONG kind, ComPtr<IPtxItem>* object, LONG* firstDataSet, LONG* phoneDataSet) {
  if (kind < 1 || kind > 6) return;
  const RecipientClass& r = kRecipientClasses[kind - 1];
  ComPtr<IUnknown> created;
  HRESULT hr = CoCreateInstance(r.clsid, nullptr, CLSCTX_ALL, r.iid, created.put_void());
  if (hr == E_NOINTERFACE) {
    com::take_error_description();
    return;
  }
  if (FAILED(hr)) com::throw_error(hr, com::take_error_description());
  com::throw_if_failed(OleRun(created.get()));
  ComPtr<IPtxItem> item = created.query<IPtxItem>();
  if (!item) com::throw_error(E_NOINTERFACE, L"the recipient's object is no business object");
  // The outputs are written only here, after the last step that can fail, so a raised error leaves
  // them as they were. Each pointer may be null if the caller has no use for it.
  if (object) *object = item;
  if (firstDataSet) *firstDataSet = r.first;
  if (phoneDataSet) *phoneDataSet = r.phones;
}

}  // namespace nimbex
