// The payroll list's accounting hand-over statuses, driven by the host's
// accounting through IDokImportowalny.
#include "base/object/connection.h"
#include "base/object/importstate.h"
#include "base/object/lock.h"
#include "payroll/lists/lista.h"
#include "platform/com/error.h"

namespace payroll::lists {

namespace {

using com::ComPtr;
using com::Variant;

// The status column of the document kind; null for another kind.
const wchar_t* status_column(LONG kind) {
  switch (kind) {
    case kDocPayrollWages: return L"lp_StatusKsiegowyLP";
    case kDocPayrollContributions: return L"lp_StatusKsiegowySkladki";
    case kDocPayrollAdvances: return L"lp_StatusKsiegowyZaliczki";
    default: return nullptr;
  }
}

bool is_long(const VARIANT& v) { return v.vt == VT_I4; }

}  // namespace

// Sets the part's status (unconditionally, or only from `expected`) under a
// temporary edit lock of the list, taken unless this object holds the edit
// lock of that very list.
HRESULT CCoListaPlacPQV::ChangeImportState(IUnknown* dataFactory, LONG kind, const VARIANT& documentId, LONG status,
                                           const LONG* expected) {
  if (!dataFactory || !is_long(documentId)) return E_INVALIDARG;
  const LONG id = documentId.lVal;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = pavento::RequireFactoryConnection(dataFactory);
    CObjectLock lock;
    if (!(HoldsLock() && GetObjectIdLong() == id)) {
      const HRESULT hr = lock.Lock(dataFactory, kListaPlacLockType, id, 0);
      if (FAILED(hr)) return com::set_error_info(hr, lock.GetMessage(), iid_of<IDokImportowalny>());
    }
    const wchar_t* column = status_column(kind);
    if (!column) return E_FAIL;
    LONG changed = 0;
    if (!expected) {
      c->Execute(L"UPDATE plb_ListaPlac SET " + std::wstring(column) + L" = " + std::to_wstring(status) +
                     L" WHERE lp_Id = " + std::to_wstring(id),
                 &changed, db::adExecuteNoRecords);
    } else {
      auto command = db::Command::Create();
      command->ActiveConnection(c.get());
      command->CommandText(L"UPDATE plb_ListaPlac SET " + std::wstring(column) + L" = ? WHERE " + column +
                           L" = ? AND lp_Id = ?");
      command->CommandType(db::adCmdText);
      auto params = command->Parameters();
      params->Append(command->CreateParameter(L"@newStatus", db::adInteger, db::adParamInput, 4, Variant(int32_t{status})).get());
      params->Append(
          command->CreateParameter(L"@currentStatus", db::adInteger, db::adParamInput, 4, Variant(int32_t{*expected})).get());
      params->Append(command->CreateParameter(L"@dokId", db::adInteger, db::adParamInput, 4, Variant(int32_t{id})).get());
      command->Execute(&changed, db::adExecuteNoRecords);
    }
    return changed == 1 ? S_OK : LP_E_STATUSNOTCHANGED;
  }, iid_of<IDokImportowalny>());
}

HRESULT CCoListaPlacPQV::SetTransferred(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 1, nullptr);
}
HRESULT CCoListaPlacPQV::SetImportPending(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 4, nullptr);
}
HRESULT CCoListaPlacPQV::SetPosted(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 3, nullptr);
}
HRESULT CCoListaPlacPQV::ClearImportState(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 0, nullptr);
}
HRESULT CCoListaPlacPQV::SetImportLock(IUnknown* dataFactory, LONG kind, VARIANT documentId, VARIANT_BOOL lock) {
  const LONG from = lock ? 0 : 5;
  return ChangeImportState(dataFactory, kind, documentId, lock ? 5 : 0, &from);
}

HRESULT CCoListaPlacPQV::GetImportState(IUnknown* dataFactory, LONG kind, VARIANT documentId, LONG* status,
                                        VARIANT* accountingId) {
  if (!is_long(documentId) || !status) return E_INVALIDARG;
  const LONG id = documentId.lVal;
  return com::guard([&]() -> HRESULT {
    const wchar_t* column = status_column(kind);
    if (!column) return E_FAIL;
    // The object's own connection; a fresh object reads through the factory.
    ComPtr<db::Connection> c = GetDataConnection();
    if (!c) {
      if (!dataFactory) return E_INVALIDARG;
      c = pavento::RequireFactoryConnection(dataFactory);
    }
    // A part with several accounting documents names the lowest.
    return ReadImportState(*c, L"plb_ListaPlac", L"lp_Id", column, kind, id, LP_E_STATUSNOTREAD, status, accountingId);
  }, iid_of<IDokImportowalny>());
}

}  // namespace payroll::lists
