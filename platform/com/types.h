// Basic types of the COM world: integers of fixed width, HRESULT and its codes,
// GUID, BSTR, CY, DATE, VARIANT and SAFEARRAY.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

// Gives the COM layer its shared vocabulary: fixed-width scalars, result codes whose sign tells
// success from failure, identifiers parsed at compile time, and the plain structs that carry
// values between callers and objects. In a VARIANT, vt says which union member is live, and its
// VT_ARRAY and VT_BYREF bits change that reading; a SAFEARRAY in turn records the type of its own
// elements. These structs have no constructors or destructors, so whoever holds one must set it up
// and release its contents, for a VARIANT with VariantInit and VariantClear.
#define PAVENTO_API __attribute__((visibility("default")))

using BYTE = uint8_t;
using CHAR = char;
using SHORT = int16_t;
using USHORT = uint16_t;
using WORD = uint16_t;
using LONG = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using FLOAT = float;
using DOUBLE = double;
using BOOL = int32_t;
using VARIANT_BOOL = int16_t;
using HRESULT = int32_t;
using SCODE = int32_t;
using LCID = uint32_t;
using DISPID = int32_t;
using MEMBERID = int32_t;
using VARTYPE = uint16_t;
using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using DATE = double;

// Has all 16 bits set, so a bitwise NOT turns it into VARIANT_FALSE. It differs from TRUE, which
// is 1: test a VARIANT_BOOL against VARIANT_FALSE, not for equality with TRUE.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Tests only the sign, so S_FALSE (1) counts as success too; compare with S_OK where the two
// answers differ.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// sev must be 0 or 1. Only code is masked: a fac above 0x7FFF would run into the severity bit.
// MAKE_HRESULT(1, 7, 5) gives 0x80070005, which is E_ACCESSDENIED.
constexpr HRESULT MAKE_HRESULT(uint32_t sev, uint32_t fac, uint32_t code) {
  return static_cast<HRESULT>((sev << 31) | (fac << 16) | (code & 0xFFFF));
}
constexpr uint32_t HRESULT_CODE(HRESULT hr) { return static_cast<uint32_t>(hr) & 0xFFFF; }
// The mask drops the severity bit and the two bits below it: 0x80070005 shifts down to 0x8007, and
// 0x1FFF leaves 7.
constexpr uint32_t HRESULT_FACILITY(HRESULT hr) { return (static_cast<uint32_t>(hr) >> 16) & 0x1FFF; }
// Zero needs its own case, or success would become the failure 0x80070000. Only the low 16 bits of
// err survive, so pass a plain Win32 code (2 gives 0x80070002), not an HRESULT.
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t err) {
  return err == 0 ? 0 : static_cast<HRESULT>((err & 0xFFFF) | 0x80070000u);
}

// The failure codes do not fit a positive int32_t, so the cast wraps them to negative numbers,
// which is what FAILED tests: 0x80004005 becomes -2147467259.
#define PAVENTO_HR(x) static_cast<HRESULT>(static_cast<uint32_t>(x))
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = PAVENTO_HR(0x8000FFFF);
constexpr HRESULT E_NOTIMPL = PAVENTO_HR(0x80004001);
constexpr HRESULT E_NOINTERFACE = PAVENTO_HR(0x80004002);
constexpr HRESULT E_POINTER = PAVENTO_HR(0x80004003);
constexpr HRESULT E_ABORT = PAVENTO_HR(0x80004004);
constexpr HRESULT E_FAIL = PAVENTO_HR(0x80004005);
constexpr HRESULT E_ACCESSDENIED = PAVENTO_HR(0x80070005);
constexpr HRESULT E_HANDLE = PAVENTO_HR(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = PAVENTO_HR(0x8007000E);
constexpr HRESULT E_INVALIDARG = PAVENTO_HR(0x80070057);
constexpr HRESULT E_FILE_NOT_FOUND = PAVENTO_HR(0x80070002);   // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
constexpr HRESULT E_PATH_NOT_FOUND = PAVENTO_HR(0x80070003);   // HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)
constexpr HRESULT E_MOD_NOT_FOUND = PAVENTO_HR(0x8007007E);    // HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)
constexpr HRESULT E_PROC_NOT_FOUND = PAVENTO_HR(0x8007007F);   // HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)
constexpr HRESULT E_BAD_FORMAT = PAVENTO_HR(0x8007000B);       // HRESULT_FROM_WIN32(ERROR_BAD_FORMAT)

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = PAVENTO_HR(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = PAVENTO_HR(0x80020003);
// Also serves as a value: a VT_ERROR variant holding this scode stands for an argument left out,
// the pair that Variant::is_missing looks for.
constexpr HRESULT DISP_E_PARAMNOTFOUND = PAVENTO_HR(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = PAVENTO_HR(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = PAVENTO_HR(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = PAVENTO_HR(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = PAVENTO_HR(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = PAVENTO_HR(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = PAVENTO_HR(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = PAVENTO_HR(0x8002000B);
constexpr HRESULT DISP_E_UNKNOWNLCID = PAVENTO_HR(0x8002000C);
constexpr HRESULT DISP_E_ARRAYISLOCKED = PAVENTO_HR(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = PAVENTO_HR(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = PAVENTO_HR(0x8002000F);
constexpr HRESULT DISP_E_DIVBYZERO = PAVENTO_HR(0x80020012);

constexpr HRESULT CLASS_E_NOAGGREGATION = PAVENTO_HR(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = PAVENTO_HR(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = PAVENTO_HR(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = PAVENTO_HR(0x80040151);
constexpr HRESULT REGDB_E_KEYMISSING = PAVENTO_HR(0x80040152);
constexpr HRESULT REGDB_E_CLASSNOTREG = PAVENTO_HR(0x80040154);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = PAVENTO_HR(0x8002802B);
constexpr HRESULT CO_E_CLASSSTRING = PAVENTO_HR(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = PAVENTO_HR(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = PAVENTO_HR(0x800401F9);
constexpr HRESULT SELFREG_E_TYPELIB = PAVENTO_HR(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = PAVENTO_HR(0x80040201);
constexpr HRESULT STG_E_INVALIDFUNCTION = PAVENTO_HR(0x80030001);
constexpr HRESULT STG_E_READFAULT = PAVENTO_HR(0x8003001E);
constexpr HRESULT STG_E_WRITEFAULT = PAVENTO_HR(0x8003001D);
constexpr HRESULT STG_E_INVALIDPOINTER = PAVENTO_HR(0x80030009);
constexpr HRESULT STG_E_MEDIUMFULL = PAVENTO_HR(0x80030070);

// GUID, with the {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} text form.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
  // Orders by the numeric value of each field, then by the bytes of Data4. On a little-endian
  // machine this is not the order memcmp would give, so do not mix the two in one sorted
  // container.
  friend constexpr bool operator<(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    return false;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr IID IID_NULL = GUID_NULL;
constexpr CLSID CLSID_NULL = GUID_NULL;

// Parses a GUID at compile time from its text form, braces optional.
namespace pavento::detail {
// Reaching the throw during constant evaluation is a compile error, which is how a mistyped GUID
// stops the build.
constexpr uint32_t hexval(char c) {
  return (c >= '0' && c <= '9') ? uint32_t(c - '0')
       : (c >= 'a' && c <= 'f') ? uint32_t(c - 'a' + 10)
       : (c >= 'A' && c <= 'F') ? uint32_t(c - 'A' + 10)
       : throw "bad hex digit in GUID";
}
constexpr uint32_t hexn(const char* s, int n) {
  uint32_t v = 0;
  // Each digit shifts the earlier ones up four bits, so n may be at most 8 before the first digits
  // are lost. "46" gives 4, then 4 * 16 + 6 = 70.
  for (int i = 0; i < n; ++i) v = (v << 4) | hexval(s[i]);
  return v;
}
}  // namespace pavento::detail

template <size_t N>
consteval GUID make_guid(const char (&text)[N]) {
  const char* s = text;
  // N counts the literal's terminating zero: a braced GUID arrives with N = 39 and len = 38.
  size_t len = N - 1;
  // The length alone decides that there are braces; stepping over the first one lets both forms
  // share the offsets below.
  if (len == 38) { ++s; len = 36; }
  if (len != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "bad GUID text";
  using pavento::detail::hexn;
  GUID g{};
  g.Data1 = hexn(s, 8);
  g.Data2 = static_cast<uint16_t>(hexn(s + 9, 4));
  g.Data3 = static_cast<uint16_t>(hexn(s + 14, 4));
  // The fourth group of the text fills the first two bytes and the last group the other six, each
  // in reading order, so "C000-000000000046" is stored as C0 00 00 00 00 00 00 46.
  g.Data4[0] = static_cast<uint8_t>(hexn(s + 19, 2));
  g.Data4[1] = static_cast<uint8_t>(hexn(s + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(hexn(s + 24 + 2 * i, 2));
  return g;
}

// Currency: signed 64-bit ten-thousandths.
struct CY {
  // An amount of 1.5 is held as 15000, so sums and comparisons are exact integer work.
  int64_t int64;
  friend constexpr bool operator==(CY a, CY b) { return a.int64 == b.int64; }
};
constexpr int64_t CY_SCALE = 10000;

// Variant types.
enum VARENUM : VARTYPE {
  // Being zero, this makes a zero-filled VARIANT a valid empty one.
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_RECORD = 36,
  // A flag added to the element type, not a type by itself: an array of BSTR has vt 0x2008, and
  // VT_TYPEMASK brings back 8. Test the flags before switching on vt, since no plain case matches
  // while one is set.
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;
struct VARIANT;
struct IRecordInfo;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  // With 8-byte pointers, rec makes this union 16 bytes, while llVal covers only the first 8. Code
  // that resets a VARIANT must therefore clear rec.pRecInfo as well.
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    BYTE bVal;
    CHAR cVal;
    SHORT iVal;
    USHORT uiVal;
    INT intVal;
    UINT uintVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    // IDispatch derives singly from IUnknown, so VariantClear and VariantCopy can count references
    // through this member for VT_DISPATCH as well.
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    // The pointer members from here to byref go with VT_BYREF. They borrow storage owned
    // elsewhere, which must outlive the VARIANT.
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    DOUBLE* pdblVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    CY* pcyVal;
    DATE* pdate;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
    struct {
      void* pvRecord;
      IRecordInfo* pRecInfo;
    } rec;
  };
};
using VARIANTARG = VARIANT;

// These accessors take a pointer and give an lvalue. They neither check nor set vt: after V_I4(&v)
// = 5, V_VT(&v) must still be set to VT_I4.
#define V_VT(v) ((v)->vt)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_I8(v) ((v)->llVal)
#define V_UI1(v) ((v)->bVal)
#define V_R8(v) ((v)->dblVal)
#define V_CY(v) ((v)->cyVal)
#define V_DATE(v) ((v)->date)
#define V_BSTR(v) ((v)->bstrVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_ERROR(v) ((v)->scode)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_ARRAY(v) ((v)->parray)
#define V_VARIANTREF(v) ((v)->pvarVal)
#define V_BYREF(v) ((v)->byref)

struct SAFEARRAYBOUND {
  ULONG cElements;
  // Indexes need not start at 0: five elements with a lower bound of 1 run from 1 to 5, the last
  // being lLbound + cElements - 1.
  LONG lLbound;
};

// fFeatures bits
constexpr USHORT FADF_BSTR = 0x0100;
constexpr USHORT FADF_UNKNOWN = 0x0200;
constexpr USHORT FADF_DISPATCH = 0x0400;
constexpr USHORT FADF_VARIANT = 0x0800;
constexpr USHORT FADF_RECORD = 0x0020;
constexpr USHORT FADF_HAVEVARTYPE = 0x0080;

struct SAFEARRAY {
  // Says how many entries of rgsabound are in use, so it must not exceed 2.
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  VARTYPE vt;  // element type (kept here in place of the hidden header word)
  SAFEARRAYBOUND rgsabound[2];  // at most two dimensions, in the order given to SafeArrayCreate
  IRecordInfo* pRecInfo;        // the element type of a VT_RECORD array (one reference)
};

struct DISPPARAMS {
  // For f(a, b, c), rgvarg[0] is c and the first argument is rgvarg[cArgs - 1]. Named arguments
  // come first, rgdispidNamedArgs[i] naming rgvarg[i].
  VARIANTARG* rgvarg;     // arguments in reverse order
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  void* pfnDeferredFillIn;
  SCODE scode;
};

// These are bits, not alternatives: a caller that cannot tell a method call from an indexed
// property read may pass both, 0x1 | 0x2 = 0x3.
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_UNKNOWN = -1;
// Names the new value in a property put, to tell it apart from any index arguments.
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LCID_POLISH = 0x0415;

// VariantChangeType flags
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;

// Class contexts
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
