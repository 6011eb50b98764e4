// The manager's single generation: a new message that names its recipient
// and the object it is about, opened in its window (which saves it or not).
// The collective generation: the collective-sending wizard over the chosen
// ids, then the list the generated messages went to.
#include <atomic>
#include <memory>

#include "base/object/rights.h"
#include "nimbex/sms/manager/manager.h"
#include "nimbex/sms/messages/codes.h"
#include "nimbex/sms/messages/helpers.h"
#include "nimbex/sms/messages/sms.h"
#include "platform/ui/types.h"
#include "platform/com/error.h"
#include "varimo/rtinstance.h"

namespace nimbex {

using com::ComPtr;
using com::Variant;

namespace {

// The right is checked for the single and the collective way alike, before a source is read, a
// message created or the wizard shown.
constexpr LONG kGenerationRight = 235;
constexpr LONG kDueObjectType = 5, kDocumentObjectType = 6;

// The values of the five columns that tie a message to its recipient and object. A callback given
// to Generate has to fill all of them, because OpenNewMessage writes every one without testing
// whether it was set.
struct NewMessageFields {
  Variant clientId, addressType, clientType, objectId, objectType;
};

// Brings a column of whatever numeric type to a 32-bit integer and turns an empty value into a
// database null, so that a due or document without a party gives a message with no client instead
// of client 0.
Variant AsLong(const Variant& v) {
  if (v.is_empty_or_null()) return Variant::null();
  return Variant(int32_t{v.to_long()});
}

// The source's one row, or none (S_FALSE); the id ends the text.
HRESULT ReadSource(const wchar_t* sql, LONG id, com::ComPtr<db::Recordset>* out) {
  auto connection = CRtInstance::GetConnection();
  if (!connection) com::throw_error(E_POINTER, L"Brak uruchomionej instancji programu.");
  auto rs = db::Recordset::Create();
  // RecordCount is tested below. The static cursor on the client side knows its number of rows,
  // where a forward-only cursor on the server would report -1 and every source would look absent.
  rs->CursorLocation(db::adUseClient);
  // The id is a LONG turned to digits, so the text passed in sql must end right where a number can
  // follow, as "WHERE adr_Id=" does.
  rs->Open(std::wstring(sql) + std::to_wstring(id), connection.get(), db::adOpenStatic, db::adLockReadOnly);
  if (rs->RecordCount() != 1) return S_FALSE;
  *out = rs;
  return S_OK;
}

// Creates an unsaved message, writes the link columns straight into its data set 0 and only then
// opens its view, so the window starts with the recipient and object in place. New has to come
// first: it prepares the record that GetRecordset hands out here.
HRESULT OpenNewMessage(const NewMessageFields& f) {
  ComPtr<IPtxItem> item;
  com::throw_if_failed(CoCreateInstance(CLSID_CoSMS, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()));
  ComPtr<IUnknown> factory = CRtInstance::GetDataFactory();
  HRESULT hr = item->New(factory.get(), Variant::null());
  if (FAILED(hr)) return hr;
  ComPtr<IPtxData> data = item.query<IPtxData>();
  if (!data) com::throw_error(E_NOINTERFACE, L"");
  ComPtr<IUnknown> unk;
  com::throw_if_failed(data->GetRecordset(0, unk.put()));
  ComPtr<db::Recordset> rs = unk.query<db::Recordset>();
  if (!rs) com::throw_error(E_NOINTERFACE, L"");
  auto fields = rs->Fields();
  fields->Item(L"smsm_ClientId")->Value(f.clientId);
  fields->Item(L"smsm_ClientAddressId")->Value(f.addressType);
  fields->Item(L"smsm_ClientType")->Value(f.clientType);
  fields->Item(L"smsm_ObjectId")->Value(f.objectId);
  fields->Item(L"smsm_ObjectType")->Value(f.objectType);
  ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
  if (!view) com::throw_error(E_NOINTERFACE, L"");
  ComPtr<IUnknown> instance = CRtInstance::GetInstance();
  return view->OpenView(nullptr, instance.get());
}

// The frame of the three single generations: right, source, window. The callback fills the fields
// from its own table. Errors raised in any step leave through com::guard as an HRESULT with the
// manager's interface as their source.
template <class F>
HRESULT Generate(F&& fields) {
  return com::guard(
      [&]() -> HRESULT {
        ComPtr<IUnknown> instance = CRtInstance::GetInstance();
        HRESULT hr = CheckOperationRight(instance.get(), kGenerationRight, nullptr);
        if (FAILED(hr)) return hr;
        NewMessageFields f;
        hr = fields(f);
        // Tests for S_OK and not for FAILED, because ReadSource answers S_FALSE when the id has no
        // row. That S_FALSE goes back to the caller and no window is opened for an object that is
        // gone.
        if (hr != S_OK) return hr;
        return OpenNewMessage(f);
      },
      iid_of<ISMSManager>());
}

// Null until SetSmsCollectiveWizard puts a wizard in. It is atomic because setting and use may
// come from different threads; the user loads it once and tests and calls that same copy.
std::atomic<SmsCollectiveWizard> g_wizard{nullptr};

}  // namespace

void SetSmsCollectiveWizard(SmsCollectiveWizard wizard) { g_wizard = wizard; }

// Checks go from right to tutorial to ids to kind to wizard, and the first that does not pass
// decides the answer. An empty array therefore gives S_FALSE even with a kind that would be
// refused, while a null array is an error.
HRESULT CoSMSManager::RunGenerationWizard(SAFEARRAY* ids, LONG kind) {
  return com::guard(
      [&]() -> HRESULT {
        ComPtr<IUnknown> instance = CRtInstance::GetInstance();
        HRESULT hr = CheckOperationRight(instance.get(), kGenerationRight, nullptr);
        if (FAILED(hr)) return hr;
        hr = ShowSmsTutorialIfEnabled();
        if (FAILED(hr)) return hr;
        if (!ids) return com::set_error_info(E_INVALIDARG, L"Nie podano identyfikatorów.", iid_of<ISMSManager>());
        std::vector<LONG> chosen;
        hr = CopyIds(ids, &chosen);
        if (FAILED(hr)) return hr;
        if (chosen.empty()) return S_FALSE;
        if (kind < 1 || kind > 6)
          return com::set_error_info(E_INVALIDARG, L"Nieprawidłowy rodzaj odbiorców.", iid_of<ISMSManager>());
        const SmsCollectiveWizard wizard = g_wizard.load();
        if (!wizard)
          return com::set_error_info(E_NOTIMPL, L"Kreator wysyłki zbiorczej SMS jest niedostępny.",
                                     iid_of<ISMSManager>());
        // The wizard reports through this variable where the messages went. It stays 0 if the
        // wizard sets nothing, and OpenGeneratedList then opens no window.
        LONG list = 0;
        // Leaving the wizard by anything but its finish button is no error: the caller gets
        // S_FALSE and no list is opened.
        if (wizard(chosen, kind, &list) != ID_WIZFINISH) return S_FALSE;
        OpenGeneratedList(list);
        return S_OK;
      },
      iid_of<ISMSManager>());
}

// List 1 opens the drafts, any other number but 0 opens the outbox. Where the instance offers
// IHostRightsBypass the window object is created through it and shown by its module number;
// otherwise the runner opens the service's window by its class id.
HRESULT CoSMSManager::OpenGeneratedList(LONG list) {
  if (list == 0) return S_OK;
  return com::guard([&]() -> HRESULT {
    const CLSID service = list == 1 ? CLSID_CoSMSDraftsSvc : CLSID_CoSMSOutboxSvc;
    ComPtr<IPtxInstance> instance = CRtInstance::GetInstance();
    if (!instance) com::throw_error(E_POINTER, L"Brak uruchomionej instancji programu.");
    ComPtr<IUnknown> host;
    com::throw_if_failed(instance->GetHostObject(host.put()));
    auto runner = host.query<IOx2OperationRunner>();
    if (!runner) com::throw_error(E_NOINTERFACE, L"");
    HRESULT hr = S_OK;
    if (auto bypass = instance.query<IHostRightsBypass>()) {
      ComPtr<IUnknown> window;
      com::throw_if_failed(bypass->CreateWindowObject(service, window.put()));
      // The host's runner shows a window object by its module.
      LONG module = 0;
      if (auto m = window.query<IHostModuleWindow>()) m->GetModuleId(&module);
      hr = runner->RunOperation(2, module, nullptr, 0);
    } else {
      hr = runner->OpenModuleWindow(service, Variant::null());
    }
    // The notice goes out whether or not the window opened, and the result of the opening is still
    // what the caller gets.
    instance->NotifyObjectsChanged(GUID_NULL, 0, Variant::null());
    return hr;
  });
}

HRESULT CoSMSManager::GenerateMessagesForRecipients(SAFEARRAY* recipientAddressIds, LONG recipientType) {
  // Only the recipient kinds 1 to 4 are address sources; 5 and 6 would
  // name dues and documents and are refused like any other kind.
  return RunGenerationWizard(recipientAddressIds, recipientType >= 1 && recipientType <= 4 ? recipientType : 0);
}

HRESULT CoSMSManager::GenerateMessagesForDues(SAFEARRAY* dueObjectIds) { return RunGenerationWizard(dueObjectIds, 5); }

HRESULT CoSMSManager::GenerateMessagesForDocuments(SAFEARRAY* documentObjectIds) {
  return RunGenerationWizard(documentObjectIds, 6);
}

// The address row gives both its owner, who becomes the client, and its type, from which the
// recipient kind and object type are mapped. The object the message is about is the address
// itself, so objectId is the id passed in and not the owner's.
HRESULT CoSMSManager::GenerateSingleMessageForRecipient(LONG recipientAddressId) {
  return Generate([&](NewMessageFields& f) -> HRESULT {
    ComPtr<db::Recordset> rs;
    HRESULT hr = ReadSource(L"SELECT TOP 1 adr_IdObiektu, adr_TypAdresu FROM adr__Ewid WHERE adr_Id=",
                            recipientAddressId, std::addressof(rs));
    if (hr != S_OK) return hr;
    const Variant owner(rs->Fields()->Item(L"adr_IdObiektu")->Value());
    const Variant type(rs->Fields()->Item(L"adr_TypAdresu")->Value());
    // An address without a type is mapped as type 0, while the message's address column still
    // receives the null as it was read.
    const LONG addressType = type.is_empty_or_null() ? 0 : type.to_long();
    f.clientId = owner;
    f.addressType = type;
    f.clientType = Variant(int32_t{AddressTypeToRecipientKind(addressType)});
    f.objectId = Variant(int32_t{recipientAddressId});
    f.objectType = Variant(int32_t{MapObjectTypeToRecipientType(addressType)});
    return S_OK;
  });
}

// The due's party type decides both the address type and the recipient kind, with a null taken as
// 0. The client may be null when the due names no party; the due itself is kept as object type 5.
HRESULT CoSMSManager::GenerateSingleMessageForDue(LONG dueObjectId) {
  return Generate([&](NewMessageFields& f) -> HRESULT {
    ComPtr<db::Recordset> rs;
    HRESULT hr = ReadSource(L"SELECT TOP 1 nzf_IdObiektu, nzf_TypObiektu, nzf_IdAdresu FROM nz__Finanse WHERE nzf_Id=",
                            dueObjectId, std::addressof(rs));
    if (hr != S_OK) return hr;
    const Variant party(rs->Fields()->Item(L"nzf_TypObiektu")->Value());
    const LONG partyType = party.is_empty_or_null() ? 0 : party.to_long();
    f.clientId = AsLong(Variant(rs->Fields()->Item(L"nzf_IdObiektu")->Value()));
    f.addressType = Variant(int32_t{DuePartyTypeToAddressType(partyType)});
    f.clientType = Variant(int32_t{DuePartyTypeToRecipientKind(partyType)});
    f.objectId = Variant(int32_t{dueObjectId});
    f.objectType = Variant(int32_t{kDueObjectType});
    return S_OK;
  });
}

HRESULT CoSMSManager::GenerateSingleMessageForDocument(LONG documentObjectId) {
  return Generate([&](NewMessageFields& f) -> HRESULT {
    ComPtr<db::Recordset> rs;
    HRESULT hr = ReadSource(L"SELECT TOP 1 dok_PlatnikId FROM dok__Dokument WHERE dok_Id=", documentObjectId, std::addressof(rs));
    if (hr != S_OK) return hr;
    f.clientId = AsLong(Variant(rs->Fields()->Item(L"dok_PlatnikId")->Value()));
    // A document's client is its payer, so no type is read: the kind is fixed at 1, the contractor
    // in the table of CreateRecipientObject, and the address type at 1 with it.
    f.addressType = Variant(int32_t{1});
    f.clientType = Variant(int32_t{1});
    f.objectId = Variant(int32_t{documentObjectId});
    f.objectType = Variant(int32_t{kDocumentObjectType});
    return S_OK;
  });
}

}  // namespace nimbex
