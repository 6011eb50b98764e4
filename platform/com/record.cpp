// Record infos of registered record types.
#include "platform/com/record.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/com/object.h"

namespace {

// Map key of a registration. The minor version is not part of it, so registrations that differ
// only there replace one another. GUIDs are ordered by raw bytes, which is enough for a map.
struct Key {
  GUID library;
  WORD major;
  GUID type;
  bool operator<(const Key& o) const {
    int c = std::memcmp(&library, &o.library, sizeof(GUID));
    if (c) return c < 0;
    if (major != o.major) return major < o.major;
    return std::memcmp(&type, &o.type, sizeof(GUID)) < 0;
  }
};

class RecordInfo;

// Guards table(). It is not recursive, so find must not be called while it is held.
std::mutex g_mu;
std::map<Key, com::ComPtr<RecordInfo>>& table() {
  static auto* t = new std::map<Key, com::ComPtr<RecordInfo>>;  // lives to the process's end
  return *t;
}

// Declared early because nested_of calls it, while its body stands after the class.
com::ComPtr<RecordInfo> find(const GUID& library, WORD major, const GUID& type);

// Matches the exact kind, so a value with VT_ARRAY still set is not plain; callers mask that bit
// off to test an element kind.
bool plain_kind(VARTYPE vt) {
  switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_BOOL:
    case VT_DATE:
    case VT_R8:
    case VT_CY:
    case VT_BSTR:
      return true;
    default:
      return false;
  }
}

// Bytes the field takes inside the record, not the size of what it refers to: VT_ARRAY | VT_I4
// gives the size of a pointer, not 4. VT_RECORD gives 0, because its size is known only to the
// nested type's info.
size_t kind_size(VARTYPE vt) {
  switch (vt) {
    case VT_I2:
    case VT_BOOL:
      return 2;
    case VT_I4:
      return 4;
    case VT_DATE:
    case VT_R8:
    case VT_CY:
      return 8;
    case VT_BSTR:
      return sizeof(BSTR);
    default:
      return (vt & VT_ARRAY) ? sizeof(SAFEARRAY*) : 0;
  }
}

// Describes one layout and does not change after construction. Nested types are kept as GUIDs and
// looked up on each use, so a nested type registered again later is picked up by records that
// already refer to it.
class RecordInfo final : public com::Object<IRecordInfo> {
 public:
  explicit RecordInfo(const com::RecordType& type)
      : library_(type.library),
        major_(type.major),
        guid_(type.guid),
        name_(type.name),
        size_(type.size),
        fields_(type.fields.begin(), type.fields.end()) {
    // Own copies of the names and nested GUIDs: the description may live in a
    // module that is unloaded before the record info is gone.
    names_.reserve(fields_.size());
    // Both reserves are required: fields_ keeps pointers into these vectors, and growth during the
    // loop would move the elements and leave those pointers dangling.
    guids_.reserve(fields_.size());
    for (auto& f : fields_) {
      f.name = names_.emplace_back(f.name).c_str();
      if (f.record) f.record = &guids_.emplace_back(*f.record);
    }
  }

  // Meant for raw memory: it frees nothing, so texts or arrays already in the record would be
  // lost.
  HRESULT RecordInit(void* record) override {
    if (!record) return E_INVALIDARG;
    std::memset(record, 0, size_);
    return S_OK;
  }

  // Frees field by field, then wipes the whole record, plain fields included. After success the
  // pointers are null, so clearing again does no harm. Memory that was never initialised must not
  // be passed.
  HRESULT RecordClear(void* record) override {
    if (!record) return E_INVALIDARG;
    for (const auto& f : fields_) {
      char* p = static_cast<char*>(record) + f.offset;
      if (f.vt == VT_BSTR) {
        SysFreeString(*reinterpret_cast<BSTR*>(p));
      } else if (f.vt & VT_ARRAY) {
        // Destroying an array of records also clears each element, through the record info that
        // the array holds.
        if (auto* sa = *reinterpret_cast<SAFEARRAY**>(p)) SafeArrayDestroy(sa);
      } else if (f.vt == VT_RECORD) {
        auto nested = nested_of(f);
        if (!nested) return TYPE_E_ELEMENTNOTFOUND;
        HRESULT hr = nested->RecordClear(p);
        if (FAILED(hr)) return hr;
      }
    }
    std::memset(record, 0, size_);
    return S_OK;
  }

  // Works in passes: clear the target, copy all bytes, zero the owning fields, then fill those
  // with deep copies. The target must be zeroed or hold a valid record, because its old contents
  // are freed.
  HRESULT RecordCopy(void* source, void* target) override {
    if (!source || !target) return E_INVALIDARG;
    // Without this check the clear below would destroy the source.
    if (source == target) return S_OK;
    HRESULT hr = RecordClear(target);
    if (FAILED(hr)) return hr;
    // This carries over the plain fields such as VT_I4 and VT_DATE, which the last loop does not
    // handle.
    std::memcpy(target, source, size_);
    // The target shares the source's texts, arrays and nested records: zero
    // them all first, so that a failure leaves only what the target owns.
    for (const auto& f : fields_) {
      char* t = static_cast<char*>(target) + f.offset;
      if (f.vt == VT_RECORD)
        std::memset(t, 0, nested_size(nested_of(f).get()));
      else if (f.vt == VT_BSTR || (f.vt & VT_ARRAY))
        std::memset(t, 0, sizeof(void*));
    }
    // A failure does not stop the loop. The remaining fields are still tried, the last error is
    // kept in hr, and the cleanup follows at the end.
    for (const auto& f : fields_) {
      char* t = static_cast<char*>(target) + f.offset;
      char* s = static_cast<char*>(source) + f.offset;
      if (f.vt == VT_BSTR) {
        BSTR b = *reinterpret_cast<BSTR*>(s);
        // Copying by stored length keeps null characters inside the text. A null BSTR stays null
        // and is no error.
        if (b && !(*reinterpret_cast<BSTR*>(t) = SysAllocStringLen(b, SysStringLen(b)))) hr = E_OUTOFMEMORY;
      } else if (f.vt & VT_ARRAY) {
        if (auto* sa = *reinterpret_cast<SAFEARRAY**>(s);
            sa && FAILED(SafeArrayCopy(sa, reinterpret_cast<SAFEARRAY**>(t))))
          hr = E_OUTOFMEMORY;
      } else if (f.vt == VT_RECORD) {
        auto nested = nested_of(f);
        HRESULT h = nested ? nested->RecordCopy(s, t) : TYPE_E_ELEMENTNOTFOUND;
        if (FAILED(h)) hr = h;
      }
    }
    // The result of the clear is dropped so that the caller gets the error of the copy.
    if (FAILED(hr)) RecordClear(target);
    return hr;
  }

  HRESULT GetGuid(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetName(BSTR* name) override {
    if (!name) return E_INVALIDARG;
    *name = SysAllocString(name_.c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetSize(ULONG* size) override {
    if (!size) return E_INVALIDARG;
    *size = size_;
    return S_OK;
  }
  HRESULT GetTypeInfo(void**) override { return E_NOTIMPL; }

  // Builds a temporary VARIANT that borrows the field's contents and lets VariantCopy make the
  // caller's own copy.
  HRESULT GetField(void* record, LPCOLESTR name, VARIANT* value) override {
    if (!record || !name || !value) return E_INVALIDARG;
    const com::RecordField* f = field(name);
    if (!f) return DISP_E_UNKNOWNNAME;
    char* p = static_cast<char*>(record) + f->offset;
    // The caller's value must be initialised, since its old contents are freed here. An unknown
    // name returns earlier and leaves it untouched.
    VariantClear(value);
    // It must not be passed to VariantClear, which would free texts or arrays that still belong to
    // the record.
    VARIANT v;
    VariantInit(&v);
    switch (f->vt) {
      case VT_I2:
      case VT_BOOL:
        std::memcpy(&v.iVal, p, 2);
        break;
      case VT_I4:
        std::memcpy(&v.lVal, p, 4);
        break;
      case VT_DATE:
      case VT_R8:
      case VT_CY:
        // The VARIANT members share their storage, so eight raw bytes serve a double, a date and a
        // currency alike.
        std::memcpy(&v.llVal, p, 8);
        break;
      case VT_BSTR:
        v.bstrVal = *reinterpret_cast<BSTR*>(p);
        break;
      case VT_RECORD: {
        auto nested = nested_of(*f);
        if (!nested) return TYPE_E_ELEMENTNOTFOUND;
        v.rec.pvRecord = p;
        v.rec.pRecInfo = nested.get();
        break;
      }
      default:
        v.parray = *reinterpret_cast<SAFEARRAY**>(p);
        break;
    }
    v.vt = f->vt;
    return VariantCopy(value, &v);  // copies what v only borrows
  }
  HRESULT GetFieldNoCopy(void*, LPCOLESTR, VARIANT*, void**) override { return E_NOTIMPL; }

  // The flags are ignored. The old field value is freed only once the new one is ready, so a
  // failed conversion leaves the field as it was.
  HRESULT PutField(ULONG, void* record, LPCOLESTR name, VARIANT* value) override {
    if (!record || !name || !value) return E_INVALIDARG;
    const com::RecordField* f = field(name);
    if (!f) return DISP_E_UNKNOWNNAME;
    char* p = static_cast<char*>(record) + f->offset;
    // Nested records are not converted: the value must carry a record of the same type, which is
    // copied deeply into place.
    if (f->vt == VT_RECORD) {
      auto nested = nested_of(*f);
      if (!nested || value->vt != VT_RECORD || !value->rec.pRecInfo || !nested->IsMatchingType(value->rec.pRecInfo))
        return DISP_E_TYPEMISMATCH;
      return nested->RecordCopy(value->rec.pvRecord, p);
    }
    VARIANT v;
    VariantInit(&v);
    // An array must have exactly the field's type and is copied. Other kinds are converted, so the
    // text "12" put into a VT_I4 field is stored as the number 12.
    HRESULT hr = (f->vt & VT_ARRAY) ? (value->vt == f->vt ? VariantCopy(&v, value) : DISP_E_TYPEMISMATCH)
                                    : VariantChangeType(&v, value, 0, f->vt);
    if (FAILED(hr)) return hr;
    if (f->vt == VT_BSTR) {
      // The record takes over the text or array held by v, which is why v is not cleared
      // afterwards.
      SysFreeString(*reinterpret_cast<BSTR*>(p));
      *reinterpret_cast<BSTR*>(p) = v.bstrVal;
    } else if (f->vt & VT_ARRAY) {
      if (auto* old = *reinterpret_cast<SAFEARRAY**>(p)) SafeArrayDestroy(old);
      *reinterpret_cast<SAFEARRAY**>(p) = v.parray;
    } else {
      // Only the field's own width is written, for example 2 bytes for VT_BOOL, so neighbouring
      // fields stay intact.
      std::memcpy(p, &v.llVal, kind_size(f->vt));
    }
    return S_OK;
  }
  HRESULT PutFieldNoCopy(ULONG, void*, LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

  HRESULT GetFieldNames(ULONG* count, BSTR* names) override {
    if (!count) return E_INVALIDARG;
    if (!names) {
      *count = ULONG(fields_.size());
      return S_OK;
    }
    // With five fields and *count 2, the first two names are written and *count stays 2; with
    // *count 9 it becomes 5.
    ULONG n = std::min<ULONG>(*count, ULONG(fields_.size()));
    for (ULONG i = 0; i < n; ++i) names[i] = SysAllocString(fields_[i].name);
    *count = n;
    return S_OK;
  }

  // Only the type GUID is compared, so infos of different library versions match when that GUID is
  // the same.
  BOOL IsMatchingType(IRecordInfo* other) override {
    GUID g{};
    return other && SUCCEEDED(other->GetGuid(&g)) && g == guid_;
  }

  // Zeroed memory is a valid empty record. At least one byte is requested, so null means that the
  // allocation failed.
  void* RecordCreate() override { return std::calloc(1, size_ ? size_ : 1); }
  HRESULT RecordCreateCopy(void* source, void** target) override {
    if (!target) return E_INVALIDARG;
    *target = RecordCreate();
    if (!*target) return E_OUTOFMEMORY;
    HRESULT hr = RecordCopy(source, *target);
    if (FAILED(hr)) {
      std::free(*target);
      *target = nullptr;
    }
    return hr;
  }
  // The block goes to std::free, so the record must come from RecordCreate or RecordCreateCopy,
  // not from the stack or the inside of an array.
  HRESULT RecordDestroy(void* record) override {
    if (!record) return S_OK;
    HRESULT hr = RecordClear(record);
    std::free(record);
    return hr;
  }

 private:
  // The first matching field wins. The pointer leads into fields_ and is valid as long as this
  // object lives.
  const com::RecordField* field(LPCOLESTR name) const {
    for (const auto& f : fields_)
      if (com::iequals(f.name, name)) return &f;
    return nullptr;
  }
  // Searches under the enclosing type's library and major version, so a nested type registered
  // only under major 2 is not found from a record of major 1. The result is null for that and for
  // a field without a GUID.
  com::ComPtr<RecordInfo> nested_of(const com::RecordField& f) const {
    return f.record ? find(library_, major_, *f.record) : nullptr;
  }
  static size_t nested_size(RecordInfo* info) {
    ULONG n = 0;
    if (info) info->GetSize(&n);
    return n;
  }

  GUID library_;
  WORD major_;
  GUID guid_;
  std::wstring name_;
  ULONG size_;
  std::vector<com::RecordField> fields_;
  std::vector<std::wstring> names_;
  std::vector<GUID> guids_;
};

// The result is a counted copy made under the lock, so it stays usable even if another thread
// replaces the entry.
com::ComPtr<RecordInfo> find(const GUID& library, WORD major, const GUID& type) {
  std::lock_guard g(g_mu);
  auto it = table().find(Key{library, major, type});
  return it == table().end() ? nullptr : it->second;
}

}  // namespace

namespace com {

HRESULT register_record_type(const RecordType& type) {
  if (!type.name || type.size == 0) return E_INVALIDARG;
  for (const auto& f : type.fields) {
    const VARTYPE base = f.vt & VT_TYPEMASK;
    // VT_ARRAY is the only flag allowed beside the element kind, so VT_BYREF is refused. Elements
    // may also be VT_VARIANT, which is not accepted as a field by itself.
    const bool array = (f.vt & VT_ARRAY) && (f.vt & ~(VT_ARRAY | VT_TYPEMASK)) == 0 &&
                       (plain_kind(base) || base == VT_RECORD || base == VT_VARIANT);
    const bool nested = f.vt == VT_RECORD;
    // A GUID must be given exactly when the field is a nested record or an array of records; one
    // on a VT_I4 field is refused too.
    if (!f.name || !(plain_kind(f.vt) || array || nested) || ((array && base == VT_RECORD) || nested) != !!f.record)
      return E_INVALIDARG;
    // In a record of 8 bytes a VT_I4 fits at offset 4, as 4 + 4 is 8, but not at 6, where it would
    // end at 10.
    if (!nested && f.offset + kind_size(f.vt) > type.size) return E_INVALIDARG;
  }
  auto info = make<RecordInfo>(type);
  std::lock_guard g(g_mu);
  // Infos already handed out keep their old layout; only later lookups see the new one.
  table()[Key{type.library, type.major, type.guid}] = info;
  return S_OK;
}

}  // namespace com

// The minor version and the locale play no part in the search. The reference that find took passes
// to the caller, who must release it.
extern "C" HRESULT GetRecordInfoFromGuids(REFGUID library, ULONG major, ULONG, LCID, REFGUID type, IRecordInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = nullptr;
  auto found = find(library, WORD(major), type);
  if (!found) return REGDB_E_CLASSNOTREG;
  *info = found.detach();
  return S_OK;
}
