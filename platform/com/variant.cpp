/*
 * Carries out the ownership rules of VARIANT. VariantClear gives up what the type tag says is
 * owned, VariantCopy builds an independent copy before it touches the destination, and both treat
 * VT_BYREF contents as borrowed. The to_ methods of com::Variant convert into a temporary and
 * throw on failure. Equality goes by type, with equal_values and equal_arrays calling each other
 * for arrays nested in variants.
 */
#include "platform/com/variant.h"

#include <cstring>
#include <cwchar>

#include "platform/com/error.h"
#include "platform/com/record.h"

extern "C" {

// Releases nothing, so it is for raw memory or for contents already handed on; on a live value it
// would leak them.
void VariantInit(VARIANT* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->llVal = 0;
  // With 8-byte pointers this lies beyond the bytes that llVal covers, so it needs its own reset.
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
        case VT_RECORD:
          if (v->rec.pRecInfo) {
            // The record goes first: destroying it needs pRecInfo, and the Release below may drop
            // the last reference to that.
            if (v->rec.pvRecord) v->rec.pRecInfo->RecordDestroy(v->rec.pvRecord);
            v->rec.pRecInfo->Release();
          }
          break;
        default: break;
      }
    }
  }
  // Leaves the value empty, so clearing it again does no harm.
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  // Starts as a bitwise copy whose owned parts are then replaced by duplicates. Until that has
  // succeeded dest is untouched, so a failure leaves its old value intact.
  VARIANT tmp = *src;
  if (!(src->vt & VT_BYREF)) {
    if (src->vt & VT_ARRAY) {
      tmp.parray = nullptr;
      if (src->parray) {
        HRESULT hr = SafeArrayCopy(src->parray, &tmp.parray);
        if (FAILED(hr)) return hr;
      }
    } else if (src->vt == VT_BSTR) {
      // Copies by stored length, so zeros inside the text survive. A null string stays null and is
      // not taken for an allocation failure.
      tmp.bstrVal = src->bstrVal ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal)) : nullptr;
      if (src->bstrVal && !tmp.bstrVal) return E_OUTOFMEMORY;
    } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
      src->punkVal->AddRef();
    } else if (src->vt == VT_RECORD && src->rec.pRecInfo) {
      tmp.rec.pvRecord = nullptr;
      if (src->rec.pvRecord) {
        HRESULT hr = src->rec.pRecInfo->RecordCreateCopy(src->rec.pvRecord, &tmp.rec.pvRecord);
        if (FAILED(hr)) return hr;
      }
      // Counted only after the record was copied, so the failure return above has no reference to
      // give back.
      src->rec.pRecInfo->AddRef();
    }
  }
  // Must come last: src may live inside something dest owns, such as an element of its array, and
  // is no longer needed by now.
  VariantClear(dest);
  *dest = tmp;
  return S_OK;
}

}  // extern "C"

namespace com {

Variant::Variant(IDispatch* p) {
  VariantInit(this);
  // A null p still gives a VT_DISPATCH value, which is_empty() does not report as empty.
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
  // A string needs no conversion, and a null one reads as empty text.
  if (vt == VT_BSTR) return bstrVal ? std::wstring(bstrVal, SysStringLen(bstrVal)) : std::wstring();
  Variant s = convert(*this, VT_BSTR);
  return s.bstrVal ? std::wstring(s.bstrVal, SysStringLen(s.bstrVal)) : std::wstring();
}

}  // namespace com

namespace com {
namespace {

bool equal_values(const VARIANT& a, const VARIANT& b);

bool equal_arrays(SAFEARRAY* a, SAFEARRAY* b) {
  if (!a || !b) return a == b;
  if (a->cDims != b->cDims || a->vt != b->vt) return false;
  size_t n = 1;
  for (USHORT d = 0; d < a->cDims; ++d) {
    if (a->rgsabound[d].cElements != b->rgsabound[d].cElements ||
        a->rgsabound[d].lLbound != b->rgsabound[d].lLbound)
      return false;
    // A dimension with no elements makes n zero, so two such arrays of the same shape are equal
    // without their data being read.
    n *= a->rgsabound[d].cElements;
  }
  for (size_t i = 0; i < n; ++i) {
    const char* pa = static_cast<const char*>(a->pvData) + i * a->cbElements;
    const char* pb = static_cast<const char*>(b->pvData) + i * b->cbElements;
    VARIANT va, vb;
    VariantInit(&va);
    VariantInit(&vb);
    // Elements that are VARIANTs themselves are compared in place, as they carry their own type
    // and are larger than the union the copies below go into.
    if (a->vt == VT_VARIANT) {
      if (!equal_values(*reinterpret_cast<const VARIANT*>(pa), *reinterpret_cast<const VARIANT*>(pb))) return false;
      continue;
    }
    va.vt = vb.vt = a->vt;
    // Union members share one address, so the raw bytes land in the member for this type: two
    // bytes of a VT_I2 become iVal. No reference is taken.
    std::memcpy(&va.llVal, pa, a->cbElements);
    std::memcpy(&vb.llVal, pb, b->cbElements);
    if (!equal_values(va, vb)) return false;  // views only: nothing to clear
  }
  return true;
}

bool equal_values(const VARIANT& a, const VARIANT& b) {
  // Nothing is converted: a VT_I2 of 5 and a VT_I4 of 5 are unequal.
  if (a.vt != b.vt) return false;
  if (a.vt & VT_BYREF) return a.byref == b.byref;
  if (a.vt & VT_ARRAY) return equal_arrays(a.parray, b.parray);
  switch (a.vt) {
    case VT_EMPTY: case VT_NULL: return true;
    case VT_I1: case VT_UI1: return a.bVal == b.bVal;
    case VT_I2: case VT_UI2: return a.iVal == b.iVal;
    // Any nonzero value is true, so 1 equals VARIANT_TRUE (-1).
    case VT_BOOL: return (a.boolVal != 0) == (b.boolVal != 0);
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: return a.lVal == b.lVal;
    case VT_R4: return a.fltVal == b.fltVal;
    // Floating-point rules apply: a NaN is unequal even to its own copy.
    case VT_R8: case VT_DATE: return a.dblVal == b.dblVal;
    case VT_I8: case VT_UI8: case VT_CY: return a.llVal == b.llVal;
    case VT_BSTR:
      // A null string has length 0 and so equals an empty one.
      return SysStringLen(a.bstrVal) == SysStringLen(b.bstrVal) &&
             std::wmemcmp(a.bstrVal ? a.bstrVal : L"", b.bstrVal ? b.bstrVal : L"", SysStringLen(a.bstrVal)) == 0;
    case VT_UNKNOWN: case VT_DISPATCH: return same_object(a.punkVal, b.punkVal);
    default: return false;
  }
}

}  // namespace

bool operator==(const Variant& a, const Variant& b) { return equal_values(a, b); }

}  // namespace com
