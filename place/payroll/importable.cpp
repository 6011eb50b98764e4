#include "place/payroll/importable.h"

#include <array>

#include "base/object/connection.h"
#include "base/object/lock.h"
#include "platform/com/error.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

namespace {

const wchar_t* column_of(const ImportableTable& t, LONG kind) {
  return kind == t.firstKind ? t.firstState : t.otherState;
}

// The temporary edit lock of the document, unless its object holds its own.
HRESULT take_lock(const ImportableTable& t, CComPtxObject& owner, IUnknown* dataFactory, LONG id,
                  CObjectLock& lock) {
  if (owner.HoldsLock() && owner.GetObjectIdLong() == id) return S_OK;
  const HRESULT hr = lock.Lock(dataFactory, t.lockType, id, 0);
  if (FAILED(hr)) com::set_error_info(hr, lock.GetMessage(), iid_of<IDokImportowalny>());
  return hr;
}

ComPtr<db::Connection> factory_connection(IUnknown* dataFactory) {
  ComPtr<db::Connection> c = pavento::FactoryConnection(dataFactory);
  if (!c) com::throw_error(E_POINTER, L"Brak połączenia z bazą danych.");
  return c;
}

}  // namespace

HRESULT SetImportState(const ImportableTable& t, CComPtxObject& owner, IUnknown* dataFactory, LONG kind,
                       const VARIANT& documentId, LONG state, bool underLock) {
  if (documentId.vt != VT_I4) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = factory_connection(dataFactory);
    CObjectLock lock;
    if (underLock) {
      const HRESULT hr = take_lock(t, owner, dataFactory, documentId.lVal, lock);
      if (FAILED(hr)) return hr;
    }
    const std::wstring sql = std::wstring(L"UPDATE ") + t.table + L" SET " + column_of(t, kind) + L" = " +
                             std::to_wstring(state) + L" WHERE " + t.idColumn + L" = " +
                             std::to_wstring(documentId.lVal);
    LONG changed = 0;
    c->Execute(sql, &changed, db::adCmdText | db::adExecuteNoRecords);
    return changed == 1 ? S_OK : IMP_E_NOT_CHANGED;
  }, iid_of<IDokImportowalny>());
}

HRESULT SwitchImportLock(const ImportableTable& t, CComPtxObject& owner, IUnknown* dataFactory, LONG kind,
                         const VARIANT& documentId, bool lock) {
  if (!dataFactory || documentId.vt != VT_I4) return E_INVALIDARG;
  return com::guard([&]() -> HRESULT {
    ComPtr<db::Connection> c = factory_connection(dataFactory);
    CObjectLock edit;
    HRESULT hr = take_lock(t, owner, dataFactory, documentId.lVal, edit);
    if (FAILED(hr)) return hr;
    const wchar_t* column = column_of(t, kind);
    // One conditional statement: of two callers only one wins.
    const std::wstring sql = std::wstring(L"UPDATE ") + t.table + L" SET " + column + L" = ? WHERE " + column +
                             L" = ? AND " + t.idColumn + L" = ?";
    LONG changed = 0;
    c->Execute(sql, {Variant(int32_t{lock ? 5 : 0}), Variant(int32_t{lock ? 0 : 5}), Variant(int32_t{documentId.lVal})},
               &changed, db::adCmdText | db::adExecuteNoRecords);
    return changed == 1 ? S_OK : IMP_E_NOT_CHANGED;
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
    const LONG id = documentId.lVal;
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    rs->CursorLocation(db::adUseClient);
    com::throw_if_failed(OpenRS(c.get(), rs.get(),
                                std::wstring(L"SELECT ") + column_of(t, kind) + L" FROM " + t.table + L" WHERE " +
                                    t.idColumn + L" = " + std::to_wstring(id)));
    if (rs->EndOfFile()) return IMP_E_NO_STATE;
    const Variant value = rs->Fields()->Item(LONG{0})->Value();
    if (value.vt != VT_I4 && value.vt != VT_I2 && value.vt != VT_UI1) return IMP_E_NO_STATE;
    *state = value.to_long();
    if (!accountingDocumentId) return S_OK;
    ComPtr<db::Recordset> doc = db::Recordset::Create();
    com::throw_if_failed(OpenRS(c.get(), doc.get(),
                                L"SELECT dkr_Id FROM dkr__Dokument WHERE dkr_TypDokImport=" + std::to_wstring(kind) +
                                    L" AND dkr_IdDokImport=" + std::to_wstring(id)));
    Variant out = doc->EndOfFile() ? Variant::null() : doc->Fields()->Item(LONG{0})->Value();
    *accountingDocumentId = out.detach();
    return S_OK;
  }, iid_of<IDokImportowalny>());
}

}  // namespace vedor::payroll
