/*
 * Reads and changes the import state of one document row, in the table and columns that an
 * ImportableTable describes. The entry points check the id's type, then work inside com::guard,
 * where they get a connection, pick the column for the kind and pass on to WriteImportState or
 * ReadImportState. A plain change names no state it must start from, while switching the lock
 * names exactly one.
 */
#include "place/payroll/importable.h"

#include "base/object/connection.h"
#include "base/object/importstate.h"
#include "platform/com/error.h"

namespace vedor::payroll {

using com::ComPtr;

namespace {

// No kind is refused: whatever differs from firstKind falls to the second column, so with
// firstKind 106 both 111 and 545 share otherState.
const wchar_t* column_of(const ImportableTable& t, LONG kind) {
  return kind == t.firstKind ? t.firstState : t.otherState;
}

ImportStateRow row_of(const ImportableTable& t) { return {t.table, t.idColumn, t.lockType}; }

ComPtr<db::Connection> factory_connection(IUnknown* dataFactory) {
  ComPtr<db::Connection> c = pavento::FactoryConnection(dataFactory);
  // Throws, so it may only be called inside com::guard.
  if (!c) com::throw_error(E_POINTER, L"Brak połączenia z bazą danych.");
  return c;
}

}  // namespace

HRESULT SetImportState(const ImportableTable& t, CComPtxObject& owner, IUnknown* dataFactory, LONG kind,
                       const VARIANT& documentId, LONG state) {
  if (documentId.vt != VT_I4) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = factory_connection(dataFactory);
    return WriteImportState(owner, dataFactory, *c, row_of(t), column_of(t, kind), documentId.lVal, state, {},
                            IMP_E_NOT_CHANGED);
  }, iid_of<IDokImportowalny>());
}

HRESULT SwitchImportLock(const ImportableTable& t, CComPtxObject& owner, IUnknown* dataFactory, LONG kind,
                         const VARIANT& documentId, bool lock) {
  if (!dataFactory || documentId.vt != VT_I4) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = factory_connection(dataFactory);
    // Locking writes 5 over 0 and unlocking writes 0 over 5. Any other starting state, such as 5
    // when locking again, gives IMP_E_NOT_CHANGED.
    return WriteImportState(owner, dataFactory, *c, row_of(t), column_of(t, kind), documentId.lVal, lock ? 5 : 0,
                            {lock ? 0 : 5}, IMP_E_NOT_CHANGED);
  }, iid_of<IDokImportowalny>());
}

HRESULT GetImportState(const ImportableTable& t, CComPtxObject& owner, IUnknown* dataFactory, LONG kind,
                       const VARIANT& documentId, LONG* state, VARIANT* accountingDocumentId) {
  if (documentId.vt != VT_I4) return E_FAIL;
  if (!state) return E_POINTER;
  return com::guard([&]() -> HRESULT {
    // An object that was neither made nor read reads through the factory.
    ComPtr<db::Connection> c = owner.GetDataConnection();
    if (!c) c = factory_connection(dataFactory);
    return ReadImportState(*c, t.table, t.idColumn, column_of(t, kind), kind, documentId.lVal, IMP_E_NO_STATE, state,
                           accountingDocumentId);
  }, iid_of<IDokImportowalny>());
}

}  // namespace vedor::payroll
