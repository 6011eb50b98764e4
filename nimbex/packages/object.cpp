// The object package: writing a change of a business object, and applying a
// received one (the decision table, the business object's reading and save,
// the local change record marked as received).
#include <algorithm>
#include <cwctype>

#include "host/itf/sync.h"
#include "nimbex/packages/kinds.h"
#include "nimbex/sync/context.h"
#include "nimbex/sync/divisions.h"
#include "nimbex/sync/objects.h"
#include "nimbex/sync/params.h"
#include "nimbex/sync/routing.h"
#include "nimbex/sync/seekers.h"
#include "nimbex/sync/types.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"

namespace nimbex {

namespace {

// Hands the object the context of the change and access mode 0.
void SetUpSyncObject(IPtxItem* item, LONG branch, const std::wstring& syncId, bool update) {
  auto context = com::ComPtr<IPtxItem>(item).query<IPtxSyncContext>();
  if (!context) return;
  com::throw_if_failed(context->SetSyncContext(branch, com::Bstr(syncId), update ? 1 : 0));
  com::throw_if_failed(context->SetAccessMode(0));
}

std::wstring blanked_line_breaks(std::wstring text) {
  for (size_t p; (p = text.find(L"\r\n")) != std::wstring::npos;) text.replace(p, 2, L" ");
  return text;
}

void raise_if_failed(HRESULT hr) {
  if (FAILED(hr)) com::throw_error(hr);
}

LONG pdm_mode() {
  LONG mode = 0;
  com::throw_if_failed(ReadSyncPdmType(&mode));
  return mode;
}

}  // namespace

// ---- the header ----

bool CSyncObjectChangePackageBase::WriteObjectHeader(IXMLDOMElement* root) {
  com::ComPtr<ISyncObjectChange> change = objectId_ > 0 ? FindSyncObjectChangeByObjectId(type_, typeEx_, objectId_)
                                                        : FindSyncObjectChangeBySyncId(type_, typeEx_, syncId_);
  if (!change) return false;
  com::throw_if_failed(change->GetChangeType(&change_));
  com::throw_if_failed(change->GetChangeDate(&date_));
  com::throw_if_failed(change->GetChangeOwner(&owner_));
  if (syncId_.empty()) {
    com::Bstr s;
    com::throw_if_failed(change->GetSyncId(s.put()));
    syncId_ = s.str();
  }
  auto header = AddElement(root, L"objectHeader");
  AddValue(header.get(), L"type", LongValue(type_));
  AddValue(header.get(), L"typeEx", LongValue(typeEx_));
  AddValue(header.get(), L"remoteId", LongValue(objectId_));
  AddValue(header.get(), L"syncId", com::Variant(syncId_));
  AddValue(header.get(), L"changeType", LongValue(change_));
  AddValue(header.get(), L"changeDate", com::Variant::from_date(date_));
  if (owner_ != 0) AddValue(header.get(), L"changeOwner", LongValue(owner_));
  return true;
}

bool CSyncObjectChangePackageBase::ReadObjectHeader(IXMLDOMElement* root) {
  static const wchar_t* const kPaths[] = {L"objectHeader/type",       L"objectHeader/typeEx",
                                          L"objectHeader/remoteId",   L"objectHeader/syncId",
                                          L"objectHeader/changeType", L"objectHeader/changeDate"};
  std::wstring values[6];
  for (int i = 0; i < 6; ++i) {
    auto node = SelectNode(root, kPaths[i]);
    if (!node) return false;
    values[i] = NodeText(node.get());
  }
  type_ = DecimalPrefix(values[0]);
  typeEx_ = DecimalPrefix(values[1]);
  objectId_ = DecimalPrefix(values[2]);
  syncId_ = values[3];
  const LONG change = DecimalPrefix(values[4]);
  if (change != socUpdate && change != socDelete) return false;
  change_ = static_cast<SyncObjectChangeType>(change);
  dateValid_ = com::date_from_iso(values[5], &date_);
  if (!dateValid_) date_ = 0;
  auto owner = SelectNode(root, L"objectHeader/changeOwner");
  owner_ = owner ? DecimalPrefix(NodeText(owner.get())) : 0;
  return true;
}

// ---- writing ----

CSyncPtxObjectPackage::~CSyncPtxObjectPackage() { ReleaseDocument(); }

void CSyncPtxObjectPackage::ReleaseDocument() {
  if (item_ && inEdit_) item_->CancelEdit();
  inEdit_ = false;
  item_ = nullptr;
  local_ = nullptr;
  data_ = context_ = initNew_ = nullptr;
  CSyncPackageBase::ReleaseDocument();
}

bool CSyncPtxObjectPackage::WriteBody(IXMLDOMElement* root) {
  if (objectId_ <= 0 && syncId_.empty()) return false;
  if (!WriteObjectHeader(root)) return false;
  if (change_ == socDelete) return true;
  com::ComPtr<IPtxItem> item = CreateSyncTypeObject(type_, typeEx_);
  if (!item) return false;
  SetUpSyncObject(item.get(), branch_, syncId_, true);
  if (FAILED(LoadOrNewSyncObject(item.get(), objectId_, com::Variant()))) return false;
  auto context = AddElement(root, L"objectContext");
  auto initNew = AddElement(root, L"initNewContext");
  auto sync = item.query<ISyncObjectData>();
  if (sync && (FAILED(sync->WriteContext(context.get())) || FAILED(sync->WriteInitNewContext(initNew.get()))))
    return false;
  auto data = AddElement(root, L"objectData");
  if (auto text = item.query<IPtxText>()) {
    com::Bstr t;
    if (SUCCEEDED(text->GetText(0, t.put())) && !t.empty()) AddValue(data.get(), L"objectText", com::Variant(t.view()));
  }
  if (sync && FAILED(sync->WriteData(data.get()))) return false;
  return true;
}

bool CSyncPtxObjectPackage::ReadBody(IXMLDOMElement* root) {
  if (!ReadObjectHeader(root)) return false;
  data_ = SelectNode(root, L"objectData");
  context_ = SelectNode(root, L"objectContext");
  initNew_ = SelectNode(root, L"initNewContext");
  if (data_) objectText_ = NodeText(SelectNode(data_.get(), L"objectText").get());
  // A type outside the table is refused here.
  item_ = CreateSyncTypeObject(type_, typeEx_);
  if (!item_) return false;
  SetUpSyncObject(item_.get(), branch_, syncId_, change_ == socUpdate);
  return data_ || change_ == socDelete;
}

bool CSyncPtxObjectPackage::CanSkip() {
  if (change_ == socDelete || !item_) return false;
  auto sync = item_.query<ISyncObjectData>();
  return sync && sync->CheckPackage(document_.get()) == S_FALSE;
}

// ---- applying ----

void CSyncPtxObjectPackage::DecideAction() {
  if (decision_ != opdNone) return;
  local_ = FindSyncObjectChangeBySyncId(type_, typeEx_, syncId_);
  if (!local_) {
    if (ObjectSeeker seek = GetObjectSeeker(type_, typeEx_)) local_ = seek(syncId_, objectId_, data_.get());
  }
  LONG localId = 0, localOwner = 0;
  SyncObjectChangeType localChange = socUpdate;
  DATE localDate = 0;
  std::wstring localPackage;
  if (local_) {
    com::throw_if_failed(local_->GetObjectId(&localId));
    com::throw_if_failed(local_->GetChangeType(&localChange));
    com::throw_if_failed(local_->GetChangeDate(&localDate));
    com::throw_if_failed(local_->GetChangeOwner(&localOwner));
    com::Bstr p;
    com::throw_if_failed(local_->GetPackageId(p.put()));
    localPackage = p.str();
  }
  // Dates are UTC at whole seconds on both sides.
  const DATE received = WholeSeconds(date_);
  localDate = WholeSeconds(localDate);
  if (dateValid_ && received < localDate) {
    decision_ = opdLocalNewer;
  } else if (dateValid_ && received == localDate && !localPackage.empty() && localPackage == id_) {
    decision_ = opdAlreadyApplied;
  } else if (dateValid_ && received == localDate && !localPackage.empty() && LocalWinsTie(localOwner, localPackage)) {
    decision_ = opdLocalNewer;
  } else if (localChange == socDelete) {
    decision_ = change_ == socUpdate ? opdRecreate : opdBothDeleted;
  } else if (localId <= 0 && change_ == socDelete) {
    decision_ = opdRecordDeletion;
  } else {
    decision_ = opdApply;
    localId_ = localId;
  }
}

namespace {

// Package ids compared as text, case folded, so that every side orders them
// alike.
bool GreaterPackageId(const std::wstring& a, const std::wstring& b) {
  auto upper = [](std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
  };
  return upper(a) > upper(b);
}

}  // namespace

// The head office's own version wins a tie, and between two branches' versions
// the greater package id, on every side alike: the head office keeps its own
// change and takes a branch's version over another branch's only with a greater
// id; a branch takes what the head office holds (its own change, or a version
// that already won there), but keeps its own change against another branch's
// with a smaller id.
bool CSyncPtxObjectPackage::LocalWinsTie(LONG localOwner, const std::wstring& localPackage) const {
  if (pdm_mode() == pdmHeadOffice) return localOwner == 0 || !GreaterPackageId(id_, localPackage);
  if (localOwner != 0 || owner_ == 0) return false;
  return !GreaterPackageId(id_, localPackage);
}

HRESULT CSyncPtxObjectPackage::PrepareObject() {
  return com::guard(
      [&]() -> HRESULT {
        if (!item_) return E_FAIL;
        auto sync = item_.query<ISyncObjectData>();
        if (!sync) return com::set_error_info(E_FAIL, L"Obiekt tego typu nie przyjmuje pakietów.", IID_IPtxItem);
        HRESULT hr = S_OK;
        if (context_ && FAILED(hr = sync->ReadContext(context_.get()))) return hr;
        com::Variant creation = com::Variant::null();
        if (initNew_) {
          creation.clear();
          if (FAILED(hr = sync->ReadInitNewContext(initNew_.get(), &creation))) return hr;
        }
        if (KeepsIdInAllDatabases(type_) && localId_ <= 0) {
          auto setup = item_.query<IPtxDataSetup>();
          if (setup && FAILED(hr = setup->SetPresetId(objectId_))) return hr;
        }
        if (FAILED(hr = LoadOrNewSyncObject(item_.get(), localId_, creation))) return hr;
        if (FAILED(hr = item_->Edit())) return hr;
        inEdit_ = true;
        if (FAILED(hr = item_->SetOwnTransaction(0))) return hr;
        if (change_ == socUpdate) {
          hr = data_ ? sync->ReadData(data_.get()) : E_FAIL;
          if (FAILED(hr)) {
            std::wstring text = com::take_error_description();
            if (!text.empty()) objectText_ = blanked_line_breaks(text);
            return com::set_error_info(hr, objectText_, IID_IPtxItem);
          }
        }
        return S_OK;
      },
      IID_IPtxItem);
}

HRESULT CSyncPtxObjectPackage::CheckSender(LONG objectId) {
  HRESULT hr = CanReceiveObjectFromDivision(type_, typeEx_, objectId, branch_);
  if (hr == S_FALSE) {
    objectText_ = L"Oddział nie może przesyłać zmian tego obiektu.";
    return com::set_error_info(E_ACCESSDENIED, objectText_, IID_IPtxItem);
  }
  return hr;
}

HRESULT CSyncPtxObjectPackage::CheckSenderBeforeCorrection() { return CheckSender(std::max<LONG>(localId_, 0)); }

HRESULT CSyncPtxObjectPackage::CheckSenderOfSaved() {
  com::Variant id;
  HRESULT hr = item_ ? item_.query<IPtxData>()->GetId(&id) : E_FAIL;
  if (FAILED(hr)) return hr;
  if (id.vt != VT_I4 || id.lVal <= 0) return E_FAIL;
  return CheckSender(id.lVal);
}

HRESULT CSyncPtxObjectPackage::SaveObject() {
  return com::guard(
      [&]() -> HRESULT {
        if (!item_) return E_FAIL;
        HRESULT hr = S_OK;
        if (change_ == socDelete) {
          if (FAILED(hr = CheckSender(localId_))) return hr;
          hr = item_->CanDelete();
          if (SUCCEEDED(hr)) hr = item_->Delete(data_factory(), LongValue(localId_));
        } else {
          // An object held here must be one the sender may hold before the
          // change too, so that no branch takes over another's object.
          if (localId_ > 0 && FAILED(hr = CheckSender(localId_))) return hr;
          if (localId_ > 0) hr = item_->CanEdit();
          if (SUCCEEDED(hr)) hr = item_->Validate();
          if (SUCCEEDED(hr)) hr = item_->Save();
        }
        if (FAILED(hr)) {
          std::wstring text = com::take_error_description();
          if (hr == E_FAIL) {
            if (auto errors = item_.query<IPtxObjectErrors>()) {
              std::vector<PTX_OBJECT_ERROR_INFO> entries;
              HRESULT result = S_OK;
              if (SUCCEEDED(errors->GetErrorEntries(&entries, &result)) && !entries.empty())
                text = entries.front().strMessage;
            }
          }
          if (!text.empty()) objectText_ = text;
          return com::set_error_info(hr, objectText_, IID_IPtxItem);
        }
        inEdit_ = false;
        if (hr == S_FALSE) return hr;
        // The rows as the save left them: the sender must be one that may
        // hold the object.
        if (change_ == socUpdate && FAILED(hr = CheckSenderOfSaved())) return hr;
        return MarkLocalChangeReceived();
      },
      IID_IPtxItem);
}

HRESULT CSyncPtxObjectPackage::MarkLocalChangeReceived() {
  return com::guard(
      [&]() -> HRESULT {
        LONG id = localId_;
        if (change_ == socUpdate || id <= 0) {
          com::Variant v;
          HRESULT hr = item_ ? item_.query<IPtxData>()->GetId(&v) : E_FAIL;
          if (FAILED(hr)) return hr;
          if (v.vt != VT_I4 || v.lVal <= 0) return E_FAIL;
          id = v.lVal;
        }
        auto change = FindSyncObjectChangeByObjectId(type_, typeEx_, id);
        if (!change) return E_FAIL;
        return RecordReceivedSyncObjectChange(change.get(), branch_, syncId_, id_, date_, false);
      },
      IID_IPtxItem);
}

HRESULT CSyncPtxObjectPackage::ApplyChangeRecord() {
  return com::guard(
      [&]() -> HRESULT {
        if (decision_ == opdRecreate) {
          if (!local_) return E_FAIL;
          return DeleteSyncObject(local_.query<IPtxItem>().get());
        }
        if (decision_ == opdRecordDeletion) {
          HRESULT hr = PutSyncObjectChangeEx(type_, typeEx_, syncId_.c_str(), change_, date_, false, false);
          if (FAILED(hr)) return hr;
          auto change = FindSyncObjectChangeBySyncId(type_, typeEx_, syncId_);
          if (!change) return E_FAIL;
          return RecordReceivedSyncObjectChange(change.get(), branch_, syncId_, id_, date_, false);
        }
        return S_OK;
      },
      IID_IPtxItem);
}

bool CSyncPtxObjectPackage::Prepare() {
  DecideAction();
  if (decision_ == opdApply || decision_ == opdRecreate) raise_if_failed(PrepareObject());
  return true;
}

bool CSyncPtxObjectPackage::Apply() {
  if (decision_ == opdNone) Prepare();
  if (decision_ == opdRecreate || decision_ == opdRecordDeletion) raise_if_failed(ApplyChangeRecord());
  if (decision_ == opdApply || decision_ == opdRecreate) raise_if_failed(SaveObject());
  if (decision_ == opdAlreadyApplied) raise_if_failed(ConfirmAgain());
  return true;
}

HRESULT CSyncPtxObjectPackage::ConfirmAgain() {
  // The sender did not hear of it (its package was sent again): the
  // confirmation of a change it owns here is due once more.
  return com::guard(
      [&]() -> HRESULT {
        LONG owner = 0;
        if (!local_ || FAILED(local_->GetChangeOwner(&owner)) || owner != branch_) return S_OK;
        HRESULT hr = local_->UpdateDivisionSyncStatus(branch_, dssSynchronized);
        if (SUCCEEDED(hr)) hr = local_->UpdateDivisionConfirmationStatus(branch_, dcsNotConfirmed);
        if (SUCCEEDED(hr)) hr = SaveSyncObject(local_.query<IPtxItem>().get(), false);
        return hr;
      },
      IID_IPtxItem);
}

// ---- the sender's right ----

HRESULT CanReceiveObjectFromDivision(LONG type, LONG typeEx, LONG objectId, LONG sender) {
  const LONG mode = pdm_mode();
  if (mode == pdmBranch) return sender == 1 ? S_OK : S_FALSE;
  if (mode != pdmHeadOffice || sender == 1) return S_FALSE;
  if (type == -186) return S_FALSE;
  if (type == -200) return S_OK;
  if (objectId <= 0) return S_OK;
  return CanSyncObjectWithDivision(type, typeEx, objectId, sender) == S_OK ? S_OK : S_FALSE;
}

}  // namespace nimbex
