// Automation records: the record info that describes a record type of a
// type library (its fields with their types and places), and the functions
// that find it and make arrays of records.
//
// A record type is described once with register_record_type, under its type
// library (GUID and version) and its own GUID; GetRecordInfoFromGuids finds
// it again (REGDB_E_CLASSNOTREG when it is not there). A record's fields are
// of the kinds VT_I2, VT_I4, VT_BOOL, VT_DATE, VT_R8, VT_CY, VT_BSTR, a
// nested record (VT_RECORD with the nested type's GUID) and an array
// (VT_ARRAY | kind, the field a SAFEARRAY*; for records the nested GUID
// names the element type).
//
// RecordInit zeroes a record; RecordClear frees its texts and arrays and
// clears its nested records (the record is left zeroed); RecordCopy clears
// the target, then copies deeply. A SAFEARRAY of VT_RECORD keeps its record
// info (one reference) and clears every element with it when destroyed.
#pragma once

#include <span>
#include <string_view>

#include "platform/com/api.h"

struct IRecordInfo : IUnknown {
  virtual HRESULT RecordInit(void* record) = 0;
  virtual HRESULT RecordClear(void* record) = 0;
  virtual HRESULT RecordCopy(void* source, void* target) = 0;
  virtual HRESULT GetGuid(GUID* guid) = 0;
  virtual HRESULT GetName(BSTR* name) = 0;
  virtual HRESULT GetSize(ULONG* size) = 0;
  virtual HRESULT GetTypeInfo(void** typeInfo) = 0;  // E_NOTIMPL: no type information here
  // A copy of the field's value (a nested record as VT_RECORD with its own copy).
  virtual HRESULT GetField(void* record, LPCOLESTR name, VARIANT* value) = 0;
  virtual HRESULT GetFieldNoCopy(void* record, LPCOLESTR name, VARIANT* value, void** field) = 0;  // E_NOTIMPL
  // The value converted to the field's kind (texts and numbers) and copied in.
  virtual HRESULT PutField(ULONG flags, void* record, LPCOLESTR name, VARIANT* value) = 0;
  virtual HRESULT PutFieldNoCopy(ULONG flags, void* record, LPCOLESTR name, VARIANT* value) = 0;  // E_NOTIMPL
  // With names null, the count; otherwise up to *count names the caller frees.
  virtual HRESULT GetFieldNames(ULONG* count, BSTR* names) = 0;
  virtual BOOL IsMatchingType(IRecordInfo* other) = 0;
  virtual void* RecordCreate() = 0;
  virtual HRESULT RecordCreateCopy(void* source, void** target) = 0;
  virtual HRESULT RecordDestroy(void* record) = 0;

 protected:
  ~IRecordInfo() = default;
};
PAVENTO_IID(IRecordInfo, "{0000002F-0000-0000-C000-000000000046}");

namespace com {

struct RecordField {
  const wchar_t* name;
  VARTYPE vt;
  size_t offset;
  const GUID* record = nullptr;  // the nested record type, for VT_RECORD and VT_ARRAY | VT_RECORD
};

struct RecordType {
  GUID library;
  WORD major = 1, minor = 0;
  GUID guid;
  const wchar_t* name;
  ULONG size;
  std::span<const RecordField> fields;
};

// Registers the type (a later registration of the same GUIDs wins). A nested
// type must be registered before a record of it is used. E_INVALIDARG for a
// field of a kind the records do not hold or outside the record.
PAVENTO_API HRESULT register_record_type(const RecordType& type);

}  // namespace com

extern "C" {
PAVENTO_API HRESULT GetRecordInfoFromGuids(REFGUID library, ULONG major, ULONG minor, LCID lcid, REFGUID type,
                                           IRecordInfo** info);
// extra is the IRecordInfo* of a VT_RECORD array (required for it).
PAVENTO_API SAFEARRAY* SafeArrayCreateEx(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds, void* extra);
PAVENTO_API SAFEARRAY* SafeArrayCreateVectorEx(VARTYPE vt, LONG lbound, ULONG count, void* extra);
PAVENTO_API HRESULT SafeArrayGetRecordInfo(SAFEARRAY* psa, IRecordInfo** info);
}
