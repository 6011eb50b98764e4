// SAFEARRAY of one or two dimensions.
//
// Indices: indices[k] is the index in dimension k + 1, the dimensions in the
// order given to SafeArrayCreate. Elements lie with dimension 1 varying
// fastest, so SafeArrayRedim may change only the last dimension.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/com/api.h"
#include "platform/com/record.h"

namespace {

// Returns 0 for a kind that arrays cannot hold and for a record without a usable info; create
// turns that into a null result.
ULONG element_size(VARTYPE vt, IRecordInfo* info) {
  switch (vt) {
    case VT_RECORD: {
      ULONG size = 0;
      if (!info || FAILED(info->GetSize(&size))) return 0;
      return size;
    }
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_UNKNOWN: case VT_DISPATCH: return sizeof(IUnknown*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

// The flags tell which kind of owned content the elements have. A record array gets FADF_RECORD
// alone, without FADF_HAVEVARTYPE; its kind is still read from psa->vt.
USHORT features(VARTYPE vt) {
  USHORT f = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) f |= FADF_BSTR;
  if (vt == VT_UNKNOWN) f |= FADF_UNKNOWN;
  if (vt == VT_DISPATCH) f |= FADF_DISPATCH;
  if (vt == VT_VARIANT) f |= FADF_VARIANT;
  if (vt == VT_RECORD) f = FADF_RECORD;
  return f;
}

// Element count, or false when it overflows.
bool element_count(const SAFEARRAY* psa, size_t* count) {
  size_t n = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) {
    size_t c = psa->rgsabound[d].cElements;
    // Dividing first detects the overflow before the multiplication can wrap. A zero dimension
    // skips the division and makes the count 0.
    if (c != 0 && n > SIZE_MAX / c) return false;
    n *= c;
  }
  *count = n;
  return true;
}

// Gives 0 if the product overflows, as element_count then leaves n unwritten. create refuses such
// bounds, so for its arrays the count is exact.
size_t count_of(const SAFEARRAY* psa) {
  size_t n = 0;
  element_count(psa, &n);
  return n;
}

// Frees what the elements [first, last) own and zeroes them.
void free_elements(SAFEARRAY* psa, size_t first, size_t last) {
  char* base = static_cast<char*>(psa->pvData);
  // An array without elements has no data block, so there is nothing to free.
  if (!base) return;
  for (size_t i = first; i < last; ++i) {
    void* p = base + i * psa->cbElements;
    switch (psa->vt) {
      case VT_BSTR: SysFreeString(*static_cast<BSTR*>(p)); break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (auto* u = *static_cast<IUnknown**>(p)) u->Release();
        break;
      case VT_VARIANT: VariantClear(static_cast<VARIANT*>(p)); break;
      case VT_RECORD: psa->pRecInfo->RecordClear(p); break;
      default: break;
    }
  }
  // Zeroed slots read as null pointers, empty variants and empty records, so they can be freed or
  // filled again.
  std::memset(base + first * psa->cbElements, 0, (last - first) * psa->cbElements);
}

// Copies one element from src into the zeroed slot dst.
HRESULT copy_element(VARTYPE vt, void* dst, const void* src, ULONG size, IRecordInfo* info = nullptr) {
  switch (vt) {
    case VT_RECORD:
      // RecordCopy clears its target first, so stray bytes in dst would be freed as if they were
      // pointers. That is why the slot must be zeroed.
      return info->RecordCopy(const_cast<void*>(src), dst);
    case VT_BSTR: {
      BSTR s = *static_cast<const BSTR*>(src);
      BSTR copy = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
      if (s && !copy) return E_OUTOFMEMORY;
      *static_cast<BSTR*>(dst) = copy;
      return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* u = *static_cast<IUnknown* const*>(src);
      if (u) u->AddRef();
      *static_cast<IUnknown**>(dst) = u;
      return S_OK;
    }
    case VT_VARIANT:
      VariantInit(static_cast<VARIANT*>(dst));
      return VariantCopy(static_cast<VARIANT*>(dst), static_cast<const VARIANT*>(src));
    default:
      std::memcpy(dst, src, size);
      return S_OK;
  }
}

// Turns indices into a byte offset with dimension 1 varying fastest. With bounds of 3 elements
// from 0 and 4 elements from 1, indices (2, 3) give 2 + (3 - 1) * 3 = 8, so elements of 4 bytes
// lie at offset 32.
HRESULT offset_of(SAFEARRAY* psa, const LONG* indices, size_t* offset) {
  if (!psa || !indices) return E_INVALIDARG;
  size_t off = 0, stride = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) {
    const SAFEARRAYBOUND& b = psa->rgsabound[d];
    // The subtraction is done in 64 bits, because an index far from a negative lower bound could
    // overflow a LONG.
    int64_t i = int64_t(indices[d]) - b.lLbound;
    if (i < 0 || i >= int64_t(b.cElements)) return DISP_E_BADINDEX;
    off += size_t(i) * stride;
    stride *= b.cElements;
  }
  *offset = off * psa->cbElements;
  return S_OK;
}

// Shared by all creation functions and by SafeArrayCopy. Returns null for unsupported dimensions
// or kinds, for sizes that overflow and when memory runs out.
SAFEARRAY* create(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds, IRecordInfo* info = nullptr) {
  if (dims < 1 || dims > 2 || !bounds) return nullptr;
  ULONG size = element_size(vt, info);
  if (size == 0) return nullptr;
  auto* psa = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!psa) return nullptr;
  psa->cDims = USHORT(dims);
  psa->fFeatures = features(vt);
  psa->cbElements = size;
  psa->vt = vt;
  for (UINT d = 0; d < dims; ++d) psa->rgsabound[d] = bounds[d];
  size_t n;
  // The second test covers the byte size: the element count may fit in size_t while count times
  // element size does not.
  if (!element_count(psa, &n) || n > SIZE_MAX / size) {
    std::free(psa);
    return nullptr;
  }
  // calloc leaves each slot in the empty state that free_elements and copy_element rely on. With
  // no elements pvData stays null.
  if (n) {
    psa->pvData = std::calloc(n, size);
    if (!psa->pvData) {
      std::free(psa);
      return nullptr;
    }
  }
  // The reference is taken last, after all steps that can fail, so the error paths above have
  // nothing to release.
  if (vt == VT_RECORD) {
    psa->pRecInfo = info;
    info->AddRef();
  }
  return psa;
}

}  // namespace

extern "C" {

// No record info can be given here, so VT_RECORD yields null; such arrays come from
// SafeArrayCreateEx.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  return create(vt, dims, bounds);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG count) {
  SAFEARRAYBOUND b{count, lbound};
  return create(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  // A locked array is left whole, as someone may still hold a pointer into its data.
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  free_elements(psa, 0, count_of(psa));
  std::free(psa->pvData);
  // Released only after the elements are freed, because clearing record elements goes through this
  // info.
  if (psa->pRecInfo) psa->pRecInfo->Release();
  std::free(psa);
  return S_OK;
}

// A null source is a valid empty array: the result is S_OK with *out null. The copy starts
// unlocked, whatever the lock count of the source.
HRESULT SafeArrayCopy(SAFEARRAY* src, SAFEARRAY** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!src) return S_OK;
  SAFEARRAY* dst = create(src->vt, src->cDims, src->rgsabound, src->pRecInfo);
  if (!dst) return E_OUTOFMEMORY;
  size_t n = count_of(src);
  for (size_t i = 0; i < n; ++i) {
    size_t off = i * src->cbElements;
    HRESULT hr = copy_element(src->vt, static_cast<char*>(dst->pvData) + off,
                              static_cast<const char*>(src->pvData) + off, src->cbElements, src->pRecInfo);
    if (FAILED(hr)) {
      // Slots not yet reached are still zeroed, so destroying the partial copy frees just what was
      // copied.
      SafeArrayDestroy(dst);
      return hr;
    }
  }
  *out = dst;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) {
  if (!psa || !vt) return E_INVALIDARG;
  *vt = psa->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* lbound) {
  if (!psa || !lbound) return E_INVALIDARG;
  if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
  *lbound = psa->rgsabound[dim - 1].lLbound;
  return S_OK;
}

// An empty dimension ends one below its lower bound: from 0 with no elements the result is -1, so
// a loop from lower to upper bound does not run.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* ubound) {
  if (!psa || !ubound) return E_INVALIDARG;
  if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = psa->rgsabound[dim - 1];
  *ubound = static_cast<LONG>(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
  return S_OK;
}

// The pointer leads straight into the array and takes no lock, so a later redim or destroy makes
// it invalid.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  size_t off;
  HRESULT hr = offset_of(psa, indices, &off);
  if (FAILED(hr)) return hr;
  *out = static_cast<char*>(psa->pvData) + off;
  return S_OK;
}

// For VT_BSTR, VT_UNKNOWN and VT_DISPATCH, value is the BSTR or interface
// pointer itself; otherwise it points at the value.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* value) {
  size_t off;
  HRESULT hr = offset_of(psa, indices, &off);
  if (FAILED(hr)) return hr;
  // For texts and interfaces a null value is legal and empties the slot; for other kinds there
  // would be nothing to read from.
  if (!value && psa->vt != VT_BSTR && psa->vt != VT_UNKNOWN && psa->vt != VT_DISPATCH) return E_INVALIDARG;
  void* slot = static_cast<char*>(psa->pvData) + off;
  // The lock holds while foreign code may run, such as a Release that destroys an object. A
  // destroy or redim of this array from there fails with DISP_E_ARRAYISLOCKED.
  ++psa->cLocks;
  switch (psa->vt) {
    case VT_BSTR: {
      auto s = static_cast<BSTR>(const_cast<void*>(value));
      BSTR copy = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
      // The old text is freed only after the copy succeeds, so running out of memory keeps the
      // slot intact, and the value may even be the text already stored there.
      if (s && !copy) { hr = E_OUTOFMEMORY; break; }
      SysFreeString(*static_cast<BSTR*>(slot));
      *static_cast<BSTR*>(slot) = copy;
      break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      auto* u = static_cast<IUnknown*>(const_cast<void*>(value));
      // Adding the new reference before releasing the old keeps the object alive when the same
      // pointer is stored again.
      if (u) u->AddRef();
      IUnknown* old = *static_cast<IUnknown**>(slot);
      *static_cast<IUnknown**>(slot) = u;
      if (old) old->Release();
      break;
    }
    case VT_VARIANT:
      hr = VariantCopy(static_cast<VARIANT*>(slot), static_cast<const VARIANT*>(value));
      break;
    case VT_RECORD:
      hr = psa->pRecInfo->RecordCopy(const_cast<void*>(value), slot);
      break;
    default:
      std::memcpy(slot, value, psa->cbElements);
      break;
  }
  --psa->cLocks;
  return hr;
}

// The element is copied into out (a BSTR, an interface pointer with a new
// reference, a VARIANT the caller clears, a record the caller clears, or the
// plain value); out is overwritten, not cleared.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* out) {
  if (!out) return E_INVALIDARG;
  size_t off;
  HRESULT hr = offset_of(psa, indices, &off);
  if (FAILED(hr)) return hr;
  ++psa->cLocks;
  // Only records need this, because RecordCopy clears its target before filling it. The other
  // kinds are written without reading out.
  if (psa->vt == VT_RECORD) std::memset(out, 0, psa->cbElements);
  hr = copy_element(psa->vt, out, static_cast<char*>(psa->pvData) + off, psa->cbElements, psa->pRecInfo);
  --psa->cLocks;
  return hr;
}

// Each successful call must be paired with SafeArrayUnaccessData, or the array can be neither
// resized nor destroyed. For an empty array *data is null.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
  if (!psa || !data) return E_INVALIDARG;
  HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) return hr;
  *data = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // Refusing at the limit keeps the count from wrapping to zero, which would make a locked array
  // look free.
  if (psa->cLocks == 0xFFFF) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // An unlock without a matching lock is refused, so the count cannot drop below zero.
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

// Changes only the last dimension, so the elements that remain keep their offsets and no data has
// to be rearranged.
HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* newBound) {
  if (!psa || !newBound) return E_INVALIDARG;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  SAFEARRAYBOUND& last = psa->rgsabound[psa->cDims - 1];
  size_t old_count = count_of(psa);
  size_t inner = 1;
  // Elements in one step of the last dimension. In a 3 by 4 array this is 3; cutting the last
  // dimension to 2 takes the count from 12 to 6 and frees elements 6 to 11.
  for (USHORT d = 0; d + 1 < psa->cDims; ++d) inner *= psa->rgsabound[d].cElements;
  if (newBound->cElements != 0 && inner > SIZE_MAX / psa->cbElements / newBound->cElements)
    return E_OUTOFMEMORY;
  size_t new_count = inner * newBound->cElements;
  // Must come before realloc, which drops the tail without freeing the texts, references or
  // records in it.
  if (new_count < old_count) free_elements(psa, new_count, old_count);
  if (new_count != old_count) {
    void* data = nullptr;
    if (new_count) {
      // realloc leaves added memory undefined, so the new slots are zeroed below to count as
      // empty.
      data = std::realloc(psa->pvData, new_count * psa->cbElements);
      if (!data) return E_OUTOFMEMORY;
      if (new_count > old_count)
        std::memset(static_cast<char*>(data) + old_count * psa->cbElements, 0,
                    (new_count - old_count) * psa->cbElements);
    } else {
      std::free(psa->pvData);
    }
    psa->pvData = data;
  }
  // Runs even when the count is unchanged, so that a new lower bound alone takes effect.
  last = *newBound;
  return S_OK;
}

// extra matters only for VT_RECORD and is ignored for other kinds. The array adds its own
// reference, so the caller keeps the one it holds.
SAFEARRAY* SafeArrayCreateEx(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds, void* extra) {
  if (vt == VT_RECORD && !extra) return nullptr;
  return create(vt, dims, bounds, vt == VT_RECORD ? static_cast<IRecordInfo*>(extra) : nullptr);
}

SAFEARRAY* SafeArrayCreateVectorEx(VARTYPE vt, LONG lbound, ULONG count, void* extra) {
  SAFEARRAYBOUND b{count, lbound};
  return SafeArrayCreateEx(vt, 1, &b, extra);
}

HRESULT SafeArrayGetRecordInfo(SAFEARRAY* psa, IRecordInfo** info) {
  if (!psa || !info) return E_INVALIDARG;
  *info = psa->pRecInfo;
  // Arrays of other kinds have no info: the call fails and *info is left null. On success the
  // caller gets a new reference to release.
  if (!*info) return E_INVALIDARG;
  (*info)->AddRef();
  return S_OK;
}

}  // extern "C"
