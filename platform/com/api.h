// The runtime's functions: BSTR, VARIANT, SAFEARRAY, GUID text, currency and
// date conversions, error information, activation and registration.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/unknown.h"

extern "C" {
// BSTR: a length-prefixed wchar_t buffer; a null BSTR is the empty text.
PAVENTO_API BSTR SysAllocString(const OLECHAR* text);
PAVENTO_API BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
PAVENTO_API BSTR SysAllocStringByteLen(const char* bytes, UINT len);
PAVENTO_API int SysReAllocString(BSTR* target, const OLECHAR* text);
PAVENTO_API void SysFreeString(BSTR text);
PAVENTO_API UINT SysStringLen(BSTR text);
PAVENTO_API UINT SysStringByteLen(BSTR text);

// VARIANT
PAVENTO_API void VariantInit(VARIANT* v);
PAVENTO_API HRESULT VariantClear(VARIANT* v);
PAVENTO_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
PAVENTO_API HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// The fixed locale of every text conversion (the lcid arguments are not used):
// - numbers are written with '.' as the decimal separator and no grouping
//   (R8 with up to 15 significant digits, R4 with 7, "1E+20" above that);
//   read with '.' or ',' as the separator, an optional sign and exponent,
//   spaces around allowed, no grouping;
// - currency is written with up to four decimals, trailing zeros dropped
//   ("1.2346", "12.5", "-3");
// - dates are written "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD" at midnight and
//   "HH:MM:SS" on day 0 (1899-12-30); read as YYYY-MM-DD or YYYY/MM/DD or
//   DD.MM.YYYY, each with an optional time H:MM[:SS[.fff]] after a space or
//   'T', or as a time alone;
// - VT_BOOL is written "-1"/"0", or "True"/"False" with VARIANT_ALPHABOOL;
//   read from "True"/"False" (any case) or from a number (non-zero is true).
PAVENTO_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
PAVENTO_API HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);

// Currency and dates
PAVENTO_API HRESULT VarCyFromR8(double value, CY* out);
PAVENTO_API HRESULT VarR8FromCy(CY value, double* out);
PAVENTO_API HRESULT VarCyFromStr(const OLECHAR* text, LCID lcid, ULONG flags, CY* out);
PAVENTO_API HRESULT VarBstrFromCy(CY value, LCID lcid, ULONG flags, BSTR* out);
PAVENTO_API HRESULT VarDateFromStr(const OLECHAR* text, LCID lcid, ULONG flags, DATE* out);
PAVENTO_API HRESULT VarBstrFromDate(DATE value, LCID lcid, ULONG flags, BSTR* out);

// SAFEARRAY of one or two dimensions. indices[k] is the index in dimension
// k + 1 (the order given to SafeArrayCreate); dimension 1 varies fastest in
// memory; SafeArrayRedim changes the last dimension.
PAVENTO_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
PAVENTO_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lbound, ULONG count);
PAVENTO_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
PAVENTO_API HRESULT SafeArrayCopy(SAFEARRAY* src, SAFEARRAY** out);
PAVENTO_API UINT SafeArrayGetDim(SAFEARRAY* psa);
PAVENTO_API UINT SafeArrayGetElemsize(SAFEARRAY* psa);
PAVENTO_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt);
PAVENTO_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* lbound);
PAVENTO_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* ubound);
PAVENTO_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* out);
PAVENTO_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* value);
PAVENTO_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** out);
PAVENTO_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
PAVENTO_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
PAVENTO_API HRESULT SafeArrayLock(SAFEARRAY* psa);
PAVENTO_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
PAVENTO_API HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* newBound);

// GUID text: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case.
PAVENTO_API int StringFromGUID2(REFGUID guid, LPOLESTR out, int size);
PAVENTO_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
PAVENTO_API HRESULT IIDFromString(LPCOLESTR text, IID* out);
PAVENTO_API HRESULT CoCreateGuid(GUID* out);

// Error information, one slot per thread.
PAVENTO_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
PAVENTO_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
PAVENTO_API HRESULT CreateErrorInfo(ICreateErrorInfo** out);

// Memory streams
PAVENTO_API HRESULT CreateStreamOnHGlobal(void* reserved, BOOL deleteOnRelease, IStream** out);

// Activation through the class table.
PAVENTO_API HRESULT CoInitialize(void* reserved);
PAVENTO_API HRESULT CoInitializeEx(void* reserved, DWORD flags);
PAVENTO_API void CoUninitialize();
PAVENTO_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
PAVENTO_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** ppv);
PAVENTO_API HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* out);
PAVENTO_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* out);  // out freed with CoTaskMemFree
PAVENTO_API HRESULT OleRun(IUnknown* object);
PAVENTO_API HRESULT CoDisconnectObject(IUnknown* object, DWORD reserved);
PAVENTO_API void CoFreeUnusedLibraries();
PAVENTO_API void* CoTaskMemAlloc(size_t size);
PAVENTO_API void CoTaskMemFree(void* p);
}

// Entry points that every module exports.
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();

namespace com {

// GUID text helpers.
PAVENTO_API std::wstring to_wstring(REFGUID guid);
PAVENTO_API std::string to_string(REFGUID guid);
// Parses "{...}" (braces optional, either case); false on bad text.
PAVENTO_API bool parse_guid(std::wstring_view text, GUID* out);

// Text conversions at the edges.
PAVENTO_API std::string to_utf8(std::wstring_view text);
PAVENTO_API std::wstring from_utf8(std::string_view text);
// Code page 1250 (Central European). Characters without a byte become '?'.
PAVENTO_API std::string to_cp1250(std::wstring_view text);
PAVENTO_API std::wstring from_cp1250(std::string_view bytes);
// Upper case over the whole wchar_t range (Polish letters included), whatever
// the process locale; iequals compares with it.
PAVENTO_API wchar_t to_upper(wchar_t c);
PAVENTO_API bool iequals(std::wstring_view a, std::wstring_view b);

}  // namespace com
