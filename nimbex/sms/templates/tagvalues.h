// What the tag providers share: creating and loading the host's objects,
// reading their data sets and the database, and the value formats.
#pragma once

#include <string>

#include "host/itf/item.h"
#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace nimbex::sms::tagvalues {

// A host object of the class, run and asked for IPtxItem; E_POINTER when any
// step fails.
HRESULT CreateItem(REFCLSID clsid, com::ComPtr<IPtxItem>& item);
// CreateItem, then Load with the host's data factory and the id as VT_I4.
HRESULT CreateAndLoad(REFCLSID clsid, LONG id, com::ComPtr<IPtxItem>& item);

// The object's data set as a recordset on its row; failures raised.
com::ComPtr<db::Recordset> DataSet(IUnknown* object, LONG n);
// A column of the current row; a missing column is raised.
com::Variant Column(db::Recordset* rs, const wchar_t* column);
inline com::Variant Column(const com::ComPtr<db::Recordset>& rs, const wchar_t* column) {
  return Column(rs.get(), column);
}

// The value as text: empty for EMPTY and NULL, else the standard conversion.
std::wstring Text(const com::Variant& v);
// A date as text in a strftime format (%d %m %Y %H %M %A %a); empty for a
// value that is no date.
std::wstring DateText(const com::Variant& v, const wchar_t* format);
std::wstring DateText(DATE d, const wchar_t* format);

// The SQL text with its one "%ld" or "%d" filled with the number.
std::wstring WithId(std::wstring_view format, LONG id);
// Rows of a query on the host's write connection; failures raised.
com::ComPtr<db::Recordset> Query(const std::wstring& sql);

// The wide text of a narrow UTF-8 text and back.
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);

}  // namespace nimbex::sms::tagvalues
