#include "base/object/importstate.h"

#include <vector>

#include "base/object/lock.h"
#include "base/object/object.h"
#include "host/itf/accounting.h"
#include "platform/com/error.h"

HRESULT ReadImportState(db::Connection& connection, const wchar_t* table, const wchar_t* key, const wchar_t* column,
                        LONG kind, LONG id, HRESULT notRead, LONG* status, VARIANT* accountingId) {
  auto rs = connection.Execute(L"SELECT " + std::wstring(column) +
                                   L" AS s, (SELECT MIN(dkr_Id) FROM dkr__Dokument WHERE dkr_IdDokImport = " + key +
                                   L" AND dkr_TypDokImport = ?) AS d FROM " + table + L" WHERE " + key + L" = ?",
                               {com::Variant(int32_t{kind}), com::Variant(int32_t{id})});
  if (rs->EndOfFile()) return notRead;
  const com::Variant s = rs->Fields()->Item(L"s")->Value();
  if (s.is_empty_or_null()) return notRead;
  *status = s.to_long();
  if (accountingId) {
    const com::Variant d = rs->Fields()->Item(L"d")->Value();
    VariantClear(accountingId);
    *accountingId = d.is_empty_or_null() ? com::Variant::null().detach() : com::Variant(int32_t{d.to_long()}).detach();
  }
  return S_OK;
}

HRESULT WriteImportState(CComPtxObject& owner, IUnknown* dataFactory, db::Connection& connection,
                         const ImportStateRow& row, const wchar_t* column, LONG id, LONG status,
                         std::initializer_list<LONG> from, HRESULT notChanged) {
  CObjectLock lock;
  if (!(owner.HoldsLock() && owner.GetObjectIdLong() == id)) {
    const HRESULT hr = lock.Lock(dataFactory, row.lockType, id, 0);
    if (FAILED(hr)) return com::set_error_info(hr, lock.GetMessage(), iid_of<IDokImportowalny>());
  }
  if (!column) return E_FAIL;
  std::wstring sql = L"UPDATE " + std::wstring(row.table) + L" SET " + column + L" = ? WHERE ";
  std::vector<com::Variant> params{com::Variant(int32_t{status})};
  if (from.size() > 0) {
    std::wstring states;
    for (LONG s : from) {
      states += states.empty() ? L"?" : L", ?";
      params.emplace_back(int32_t{s});
    }
    sql += column + (from.size() == 1 ? L" = " + states : L" IN (" + states + L")") + L" AND ";
  }
  sql += std::wstring(row.key) + L" = ?";
  params.emplace_back(int32_t{id});
  LONG changed = 0;
  connection.Execute(sql, params, &changed, db::adCmdText | db::adExecuteNoRecords);
  return changed == 1 ? S_OK : notChanged;
}

HRESULT NotifyAccountingDeleted(db::Connection* connection, LONG documentId, std::span<const LONG> kinds) {
  com::ComPtr<IHostAccounting> accounting;
  com::throw_if_failed(CoCreateInstance(CLSID_HostAccounting, nullptr, CLSCTX_ALL, iid_of<IHostAccounting>(),
                                        accounting.put_void()));
  for (LONG kind : kinds) {
    const HRESULT hr = accounting->DocumentDeleted(connection, documentId, kind);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
