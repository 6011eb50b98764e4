#include "base/object/importstate.h"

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
