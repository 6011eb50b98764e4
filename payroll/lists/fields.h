// Field reads of the list and the templates as their interfaces give them,
// and the name of a template's copy.
#pragma once

#include "base/object/object.h"

namespace payroll::lists {

// A new BSTR of the column, an empty one for NULL; E_INVALIDARG for a null out.
inline HRESULT GetTextOrEmpty(CComPtxObject& o, const wchar_t* column, BSTR* value) {
  if (!value) return E_INVALIDARG;
  *value = nullptr;
  HRESULT hr = o.GetFieldBSTR(column, value);
  if (SUCCEEDED(hr) && !*value) *value = SysAllocString(L"");
  return hr;
}

// The column's VARIANT as stored; E_INVALIDARG for a null out.
inline HRESULT GetStored(CComPtxObject& o, const wchar_t* column, VARIANT* value) {
  if (!value) return E_INVALIDARG;
  VariantInit(value);
  return o.GetFieldVariant(column, value);
}

// A copy's name: the source's name in the column, cut to 46 characters,
// with "(1)" appended, written into the copy.
HRESULT PutCopyName(CComPtxObject& copy, IPtxDataSet* source, const wchar_t* column);

}  // namespace payroll::lists
