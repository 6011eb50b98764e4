#include "nimbex/packages/received.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "base/object/answers.h"
#include "host/itf/sync.h"
#include "nimbex/account/crypto.h"
#include "nimbex/account/keys.h"
#include "nimbex/packages/header.h"
#include "nimbex/sync/classes.h"
#include "nimbex/sync/context.h"
#include "nimbex/sync/divisions.h"
#include "nimbex/sync/objects.h"
#include "nimbex/sync/params.h"
#include "nimbex/sync/tools.h"
#include "platform/com/error.h"
#include "platform/db/transaction.h"
#include "varimo/rs_stream.h"

namespace nimbex {

namespace {

using com::Variant;

const PTX_TABLE_DESCRIPTOR kReceivedTable{.index = 0,
                                          .kind = PTX_DATASET_MAIN,
                                          .alias = L"SyncObj",
                                          .table = L"sy_SyncReceived",
                                          .key = L"syr_Id",
                                          .columns = L"*"};

std::mutex& viewer_mutex() {
  static std::mutex m;
  return m;
}
PackageViewer& viewer() {
  static PackageViewer v;
  return v;
}

}  // namespace

void SetPackageViewer(PackageViewer v) {
  std::lock_guard lock(viewer_mutex());
  viewer() = std::move(v);
}

// ---- the queued package ----

HRESULT CCoSyncObjectPackage::GetData(LONG accountId, SAFEARRAY** data) {
  if (!data) return E_POINTER;
  *data = nullptr;
  if (!package_) return S_OK;
  return com::guard([&]() -> HRESULT {
    LONG mode = 0;
    const ChannelEnd end =
        SUCCEEDED(ReadSyncPdmType(&mode)) && mode == pdmBranch ? ChannelEnd::Branch : ChannelEnd::HeadOffice;
    Bytes out;
    HRESULT hr = CExchangeKeys(SyncConnection())
                     .ProtectPayload(reinterpret_cast<const uint8_t*>(package_->GetText()), package_->GetTextSize(),
                                     accountId, end, out, DataTypeOfPackageKind(package_->GetType()));
    if (FAILED(hr)) return hr;
    *data = BytesToSafeArray(out.data(), out.size());
    return *data ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT CCoSyncObjectPackage::WasSentTo(LONG accountId, VARIANT_BOOL* sent) {
  if (!sent) return E_POINTER;
  *sent = std::find(sentTo_.begin(), sentTo_.end(), accountId) != sentTo_.end() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CCoSyncObjectPackage::SetSentTo(LONG accountId) {
  sentTo_.push_back(accountId);
  return S_OK;
}

// ---- the received row ----

CCoReceived::CCoReceived() : descriptor_(kReceivedTable), queued_(com::make<CCoSyncObjectPackage>()) {
  SetTableDescriptors(&descriptor_, 1);
  pavento::set_type(*this, kReceivedType);
}

CCoReceived::~CCoReceived() = default;

HRESULT CCoReceived::GetClassId(CLSID* clsid) { return pavento::class_id(clsid, CLSID_CoReceived); }

HRESULT CCoReceived::QueryExtraInterface(REFIID riid, void** ppv) {
  HRESULT hr = pavento::answer<IReceived>(this, riid, ppv);
  if (hr == E_NOINTERFACE) hr = pavento::answer<IStateChangeObserver>(this, riid, ppv);
  if (hr == E_NOINTERFACE) hr = pavento::answer<ISyncPackageSource>(this, riid, ppv);
  return hr == E_NOINTERFACE ? CComPtxObject::QueryExtraInterface(riid, ppv) : hr;
}

HRESULT CCoReceived::ReadData() {
  buffer_.clear();
  return com::guard(
      [&]() -> HRESULT {
        auto rs = GetRecordset(0);
        com::ComPtr<IStream> stream;
        HRESULT hr = StreamFromRs(rs.get(), L"syr_Package", stream.put());
        if (FAILED(hr) || hr == S_FALSE || !stream) return FAILED(hr) ? hr : S_OK;
        uint8_t chunk[8192];
        for (;;) {
          ULONG read = 0;
          hr = stream->Read(chunk, sizeof chunk, &read);
          if (FAILED(hr)) return hr;
          if (read == 0) break;
          buffer_.insert(buffer_.end(), chunk, chunk + read);
          if (buffer_.size() > kMaxPackageBytes) return com::set_error_info(E_FAIL, L"Pakiet jest za duży.");
        }
        return S_OK;
      },
      iid_of<IReceived>());
}

HRESULT CCoReceived::Long(const wchar_t* column, LONG* value) {
  if (!value) return E_INVALIDARG;
  Variant v;
  HRESULT hr = GetFieldVariant(column, &v);
  if (FAILED(hr)) return hr;
  *value = v.is_empty_or_null() ? 0 : v.to_long();
  return S_OK;
}

HRESULT CCoReceived::Text(const wchar_t* column, BSTR* value) {
  if (!value) return E_INVALIDARG;
  *value = nullptr;
  Variant v;
  HRESULT hr = GetFieldVariant(column, &v);
  if (FAILED(hr)) return hr;
  if (!v.is_empty_or_null()) *value = com::Bstr(v.to_wstring()).detach();
  return S_OK;
}

HRESULT CCoReceived::GetPackageData(const uint8_t** data) {
  if (!data) return E_INVALIDARG;
  *data = buffer_.empty() ? nullptr : buffer_.data();
  return S_OK;
}
HRESULT CCoReceived::GetPackageSize(LONG* size) {
  if (!size) return E_INVALIDARG;
  *size = static_cast<LONG>(buffer_.size());
  return S_OK;
}
HRESULT CCoReceived::SetPackage(IUnknown* unk) {
  if (!unk) return E_INVALIDARG;
  return com::guard(
      [&]() -> HRESULT {
        com::ComPtr<IStream> stream;
        HRESULT hr = unk->QueryInterface(IID_IStream, stream.put_void());
        if (FAILED(hr)) return hr;
        return StreamToRs(GetRecordset(0).get(), L"syr_Package", stream.get());
      },
      iid_of<IReceived>());
}
HRESULT CCoReceived::GetReceivedDate(DATE* date) {
  if (!date) return E_INVALIDARG;
  Variant v;
  HRESULT hr = GetFieldVariant(L"syr_ReceivedDate", &v);
  if (FAILED(hr)) return hr;
  return com::guard([&] {
    *date = v.is_empty_or_null() ? 0 : v.to_date();
    return S_OK;
  });
}
HRESULT CCoReceived::SetReceivedDate(DATE date) { return PutFieldDouble(L"syr_ReceivedDate", date); }
HRESULT CCoReceived::GetType(LONG* type) { return Long(L"syr_Type", type); }
HRESULT CCoReceived::SetType(LONG type) { return PutFieldLong(L"syr_Type", type); }
HRESULT CCoReceived::GetTypeEx(LONG* typeEx) { return Long(L"syr_TypeEx", typeEx); }
HRESULT CCoReceived::SetTypeEx(LONG typeEx) { return PutFieldLong(L"syr_TypeEx", typeEx); }
HRESULT CCoReceived::GetSyncId(BSTR* syncId) { return Text(L"syr_SyncId", syncId); }
HRESULT CCoReceived::SetSyncId(BSTR syncId) { return PutFieldString(L"syr_SyncId", com::Bstr(syncId).c_str()); }
HRESULT CCoReceived::GetChangeType(SyncObjectChangeType* change) {
  LONG v = 0;
  HRESULT hr = Long(L"syr_ChangeType", change ? &v : nullptr);
  if (SUCCEEDED(hr)) *change = static_cast<SyncObjectChangeType>(v);
  return hr;
}
HRESULT CCoReceived::SetChangeType(SyncObjectChangeType change) { return PutFieldLong(L"syr_ChangeType", change); }
HRESULT CCoReceived::GetError(BSTR* error) { return Text(L"syr_Error", error); }
HRESULT CCoReceived::SetError(BSTR error) {
  return PutFieldVariant(L"syr_Error", error ? Variant(com::Bstr(error).view()) : Variant::null());
}
HRESULT CCoReceived::GetDivisionId(LONG* division) { return Long(L"syr_DivisionId", division); }
HRESULT CCoReceived::SetDivisionId(LONG division) { return PutFieldLong(L"syr_DivisionId", division); }
HRESULT CCoReceived::GetPackageId(BSTR* packageId) { return Text(L"syr_PackageId", packageId); }
HRESULT CCoReceived::SetPackageId(BSTR packageId) {
  return PutFieldString(L"syr_PackageId", com::Bstr(packageId).c_str());
}
HRESULT CCoReceived::GetPackageType(SyncPackageType* type) {
  LONG v = 0;
  HRESULT hr = Long(L"syr_PackageType", type ? &v : nullptr);
  if (SUCCEEDED(hr)) *type = static_cast<SyncPackageType>(v);
  return hr;
}
HRESULT CCoReceived::SetPackageType(SyncPackageType type) { return PutFieldLong(L"syr_PackageType", type); }
HRESULT CCoReceived::GetSyncStatus(LONG* status) { return Long(L"syr_SyncStatus", status); }
HRESULT CCoReceived::SetSyncStatus(LONG status) { return PutFieldLong(L"syr_SyncStatus", status); }
HRESULT CCoReceived::GetInternalDate(DATE* date) {
  if (!date) return E_INVALIDARG;
  Variant v;
  HRESULT hr = GetFieldVariant(L"syr_InternalDate", &v);
  if (FAILED(hr)) return hr;
  return com::guard([&] {
    *date = v.is_empty_or_null() ? 0 : v.to_date();
    return S_OK;
  });
}
HRESULT CCoReceived::SetInternalDate(DATE date) {
  return PutFieldVariant(L"syr_InternalDate", date == 0 ? Variant::null() : Variant::from_date(date));
}
HRESULT CCoReceived::GetInternalText(BSTR* text) { return Text(L"syr_InternalText", text); }
HRESULT CCoReceived::SetInternalText(BSTR text) {
  return PutFieldVariant(L"syr_InternalText", text ? Variant(com::Bstr(text).view()) : Variant::null());
}

// ---- showing and correcting ----

HRESULT CCoReceived::ShowModalView(IUnknown*, IUnknown*) {
  return com::guard(
      [&]() -> HRESULT {
        SyncPackagePtr p = CreatePackageFromReceived(this);
        if (!p) return E_FAIL;
        std::string tmpl = (std::filesystem::temp_directory_path() / "pakiet_XXXXXX.txt").string();
        const int fd = ::mkstemps(tmpl.data(), 4);
        if (fd < 0) return E_FAIL;
        const size_t size = p->GetTextSize();
        const bool written = ::write(fd, p->GetText(), size) == static_cast<ssize_t>(size);
        ::close(fd);
        if (written) {
          PackageViewer v;
          {
            std::lock_guard lock(viewer_mutex());
            v = viewer();
          }
          if (v) v(com::from_utf8(tmpl));
        }
        // The text holds the company's data: it does not stay on disk.
        std::remove(tmpl.c_str());
        return written ? S_OK : E_FAIL;
      },
      IID_IPtxItemView);
}

HRESULT CCoReceived::OpenView(IUnknown* owner, IUnknown* instance) {
  HRESULT hr = GetItem()->Edit();
  if (FAILED(hr)) return hr;
  return com::guard(
      [&]() -> HRESULT {
        SyncPackagePtr p = CreatePackageFromReceived(this);
        if (p && p->GetType() != sptPtxObject)
          return com::set_error_info(NIMBEX_E_NOMANUALFIX, L"Nie można poprawić ręcznie", IID_IPtxItem);
        auto* object = dynamic_cast<CSyncPtxObjectPackage*>(p.get());
        if (!object) return E_UNEXPECTED;
        correction_ = std::move(p);
        correctionPackage_ = object;
        corrected_ = false;
        object->DecideAction();
        if (object->Decision() != opdApply && object->Decision() != opdRecreate) {
          correction_.reset();
          correctionPackage_ = nullptr;
          return com::set_error_info(NIMBEX_E_NOMANUALFIX, L"Nie można poprawić ręcznie", IID_IPtxItem);
        }
        // A correction by hand is no way round the sender's right.
        hr = object->CheckSenderBeforeCorrection();
        if (SUCCEEDED(hr)) hr = object->PrepareObject();
        if (FAILED(hr)) {
          const std::wstring text = object->GetObjectText();
          correction_.reset();
          correctionPackage_ = nullptr;
          if (!text.empty()) return com::set_error_info(hr, text, IID_IPtxItem);
          return hr;
        }
        IPtxItem* item = object->BusinessObject();
        // A failing step before the save must refuse it.
        com::throw_if_failed(item->SetOwnTransaction(1));
        auto sync = com::ComPtr<IPtxItem>(item).query<ISyncObjectData>();
        if (!sync) return E_NOINTERFACE;
        IStateChangeObserver* self = this;
        com::throw_if_failed(sync->AddObserver(self));
        auto view = com::ComPtr<IPtxItem>(item).query<IPtxItemView>();
        HRESULT window = view ? view->OpenView(owner, instance) : E_NOINTERFACE;
        hr = sync->RemoveObserver(self);
        const bool corrected = corrected_;
        correction_.reset();
        correctionPackage_ = nullptr;
        if (FAILED(hr)) return hr;
        if (GetState() == PTX_STATE_EDIT) {
          hr = GetItem()->CancelEdit();
          if (FAILED(hr)) return hr;
        }
        if (window == S_OK && corrected) {
          if (auto host = GetInstance()) host->NotifyObjectsChanged(CLSID_CoReceived, PTX_CHANGE_DELETED, GetId());
        }
        return window;
      },
      IID_IPtxItem);
}

HRESULT CCoReceived::OnBeforeSave(IUnknown*) {
  if (!correctionPackage_) return E_FAIL;
  return correctionPackage_->ApplyChangeRecord();
}

HRESULT CCoReceived::OnAfterWrite(IUnknown*) {
  if (!correctionPackage_) return E_FAIL;
  return com::guard(
      [&]() -> HRESULT {
        HRESULT hr = correctionPackage_->CheckSenderOfSaved();
        if (SUCCEEDED(hr)) hr = correctionPackage_->MarkLocalChangeReceived();
        if (FAILED(hr)) return hr;
        Variant id;
        if (FAILED(hr = GetFieldVariant(L"syr_Id", &id))) return hr;
        if (FAILED(hr = GetItem()->SetOwnTransaction(0))) return hr;
        if (FAILED(hr = GetItem()->Delete(data_factory(), Variant(int32_t{id.to_long()})))) return hr;
        corrected_ = true;
        return S_OK;
      },
      iid_of<IStateChangeObserver>());
}

HRESULT CCoReceived::OnAfterSave(IUnknown*) { return S_OK; }

HRESULT CCoReceived::OnSaveFailed(IUnknown*, HRESULT) {
  corrected_ = false;
  return S_OK;
}

// ---- the error confirmation ----

HRESULT CCoReceived::GetPackage(LONG, IUnknown** package) {
  if (!package) return E_POINTER;
  *package = nullptr;
  return com::guard(
      [&]() -> HRESULT {
        if (!queued_->Package()) {
          com::Bstr id, error;
          HRESULT hr = GetPackageId(id.put());
          if (SUCCEEDED(hr)) hr = GetError(error.put());
          if (FAILED(hr)) return hr;
          SyncPackagePtr confirmation = CreateConfirmationPackage(id.view(), dcsErrorReceived, error.view());
          if (!confirmation) return E_FAIL;
          queued_->SetPackage(std::move(confirmation));
        }
        return queued_->QueryInterface(iid_of<ISyncObjectPackage>(), reinterpret_cast<void**>(package));
      },
      iid_of<ISyncPackageSource>());
}

HRESULT CCoReceived::MarkPackageSent(LONG, LONG) { return SetSyncStatus(kReceivedErrorSent); }

void InstallPackages() {
  ServeClass(CLSID_CoReceived, &CPtxComObject<CCoReceived>::CreateInstance);
  ServeClass(CLSID_CoContentHandler, [](IUnknown* outer, REFIID riid, void** ppv) {
    return com::create_instance<CCoContentHandler>(outer, riid, ppv);
  });
  SetChangePackageMaker(&MakeChangePackage);
}

HRESULT MakeChangePackage(ISyncObjectChange* change, LONG kind, IUnknown** package) {
  if (!change || !package) return E_POINTER;
  *package = nullptr;
  return com::guard(
      [&]() -> HRESULT {
        LONG type = 0, typeEx = 0, id = 0;
        com::Bstr syncId, packageId;
        com::throw_if_failed(change->GetObjectType(&type));
        com::throw_if_failed(change->GetObjectTypeEx(&typeEx));
        com::throw_if_failed(change->GetObjectId(&id));
        com::throw_if_failed(change->GetSyncId(syncId.put()));
        com::throw_if_failed(change->GetPackageId(packageId.put()));
        SyncPackagePtr p;
        // Kind 4 is what the sending round asks of a system change; kind 0
        // of a system change gives the same package.
        if (kind == sptSystem || (kind == sptPtxObject && type == kSystemPackageObjectType)) {
          if (type != kSystemPackageObjectType) return E_INVALIDARG;
          p = CreateSystemPackage(typeEx, id, syncId.view(), packageId.view());
        } else if (kind == sptPtxObject) {
          p = CreateObjectPackage(type, typeEx, id, syncId.view(), packageId.view());
        } else if (kind == sptConfirmation) {
          p = CreateConfirmationPackage(packageId.view(), dcsConfirmationReceived, L"");
        } else {
          return E_INVALIDARG;
        }
        if (!p) return com::set_error_info(E_FAIL, L"Nie można utworzyć pakietu zmiany.");
        auto queued = com::make<CCoSyncObjectPackage>();
        queued->SetPackage(std::move(p));
        return queued->QueryInterface(iid_of<ISyncObjectPackage>(), reinterpret_cast<void**>(package));
      },
      iid_of<ISyncPackageSource>());
}

// ---- the package of a row, and its application ----

SyncPackagePtr CreatePackageFromReceived(IReceived* received) {
  SyncPackagePtr none;
  if (!received) return none;
  LONG branch = 0, size = 0;
  const uint8_t* data = nullptr;
  if (FAILED(received->GetDivisionId(&branch)) || FAILED(received->GetPackageData(&data)) ||
      FAILED(received->GetPackageSize(&size)) || !data || size <= 0)
    return none;
  return CreatePackageFromText(data, static_cast<size_t>(size), branch);
}

HRESULT ApplyReceivedPackage(IPtxItem* received, std::wstring& error) {
  error.clear();
  if (!received) return E_POINTER;
  SyncPackagePtr p;
  HRESULT hr = com::guard([&]() -> HRESULT {
    auto row = com::ComPtr<IPtxItem>(received).query<IReceived>();
    if (!row) return E_NOINTERFACE;
    p = CreatePackageFromReceived(row.get());
    if (!p) return com::set_error_info(E_FAIL, L"Nie można odczytać pakietu.");
    com::Variant id;
    com::throw_if_failed(com::ComPtr<IPtxItem>(received).query<IPtxData>()->GetId(&id));
    auto c = SyncConnection();
    db::TransactionScope scope(*c);
    if (!p->CanSkip()) {
      if (!p->Prepare() || !p->Apply()) return com::set_error_info(E_FAIL, L"Pakiet nie został zastosowany.");
    }
    com::throw_if_failed(received->SetOwnTransaction(0));
    com::throw_if_failed(received->Delete(data_factory(), id));
    scope.Commit();
    return S_OK;
  });
  if (FAILED(hr)) {
    error = com::take_error_description();
    if (p && !p->GetObjectText().empty() && p->GetType() == sptPtxObject) error = p->GetObjectText();
    if (error.empty()) error = L"Błąd przetwarzania pakietu.";
    com::set_error_info(hr, error);
  }
  return hr;
}

}  // namespace nimbex
