// The payroll list's accounting hand-over statuses, driven by the host's
// accounting through IDokImportowalny.
#include "base/object/connection.h"
#include "base/object/importstate.h"
#include "payroll/lists/lista.h"
#include "platform/com/error.h"

namespace payroll::lists {

namespace {

using com::ComPtr;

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

// Sets the part's status (unconditionally, or only from `from`) under a
// temporary edit lock of the list, taken unless this object holds the edit
// lock of that very list.
HRESULT CCoListaPlacPQV::ChangeImportState(IUnknown* dataFactory, LONG kind, const VARIANT& documentId, LONG status,
                                           std::initializer_list<LONG> from) {
  if (!dataFactory || !is_long(documentId)) return E_INVALIDARG;
  const LONG id = documentId.lVal;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = pavento::RequireFactoryConnection(dataFactory);
    return WriteImportState(*this, dataFactory, *c, {L"plb_ListaPlac", L"lp_Id", kListaPlacLockType},
                            status_column(kind), id, status, from, LP_E_STATUSNOTCHANGED);
  }, iid_of<IDokImportowalny>());
}

HRESULT CCoListaPlacPQV::SetTransferred(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 1, {});
}
HRESULT CCoListaPlacPQV::SetImportPending(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 4, {});
}
HRESULT CCoListaPlacPQV::SetPosted(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 3, {});
}
HRESULT CCoListaPlacPQV::ClearImportState(IUnknown* dataFactory, LONG kind, VARIANT documentId) {
  return ChangeImportState(dataFactory, kind, documentId, 0, {});
}
HRESULT CCoListaPlacPQV::SetImportLock(IUnknown* dataFactory, LONG kind, VARIANT documentId, VARIANT_BOOL lock) {
  return ChangeImportState(dataFactory, kind, documentId, lock ? 5 : 0, {lock ? 0 : 5});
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
