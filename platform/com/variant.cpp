#include "platform/com/variant.h"

#include "platform/com/error.h"

extern "C" {

void VariantInit(VARIANT* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
  v->rec.pRecInfo = nullptr;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      if (v->parray) SafeArrayDestroy(v->parray);
    } else {
      switch (v->vt) {
        case VT_BSTR: SysFreeString(v->bstrVal); break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
          if (v->punkVal) v->punkVal->Release();
          break;
        default: break;
      }
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  VARIANT tmp = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      tmp.parray = nullptr;
      if (src->parray) {
        HRESULT hr = SafeArrayCopy(src->parray, &tmp.parray);
        if (FAILED(hr)) return hr;
      }
    } else if (src->vt == VT_BSTR) {
      tmp.bstrVal = src->bstrVal ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal)) : nullptr;
      if (src->bstrVal && !tmp.bstrVal) return E_OUTOFMEMORY;
    } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
      src->punkVal->AddRef();
    }
  }
  VariantClear(dest);
  *dest = tmp;
  return S_OK;
}

}  // extern "C"

namespace com {

Variant::Variant(IDispatch* p) {
  VariantInit(this);
  vt = VT_DISPATCH;
  pdispVal = p;
  if (p) p->AddRef();
}

HRESULT Variant::change_type(VARTYPE to, Variant* out) const {
  return VariantChangeType(out, this, 0, to);
}

namespace {
Variant convert(const Variant& v, VARTYPE to) {
  Variant out;
  throw_if_failed(v.change_type(to, &out));
  return out;
}
}  // namespace

int32_t Variant::to_long() const { return convert(*this, VT_I4).lVal; }
int16_t Variant::to_short() const { return convert(*this, VT_I2).iVal; }
double Variant::to_double() const { return convert(*this, VT_R8).dblVal; }
bool Variant::to_bool() const { return convert(*this, VT_BOOL).boolVal != VARIANT_FALSE; }
CY Variant::to_cy() const { return convert(*this, VT_CY).cyVal; }
DATE Variant::to_date() const { return convert(*this, VT_DATE).date; }
std::wstring Variant::to_wstring() const {
  Variant s = convert(*this, VT_BSTR);
  return s.bstrVal ? std::wstring(s.bstrVal, SysStringLen(s.bstrVal)) : std::wstring();
}

}  // namespace com
