// The base interfaces: IUnknown and the standard interfaces the system uses.
// Each is an abstract class in slot order (IUnknown is slots 0 to 2).
#pragma once

#include "platform/com/types.h"

// Sets out the contracts through which components call each other without knowing each other's
// classes. The interfaces derive singly from IUnknown, directly or through another interface, so a
// pointer to any of them can be counted and queried alike. Declaration order is the binary layout:
// adding, moving or overloading a method breaks callers already built. The templates at the end
// tie an interface type to its IID in one place, from which the IID_ constants are taken.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
 protected:
  // Protected, so nobody can delete through an interface pointer instead of calling Release. It is
  // not virtual because a virtual destructor would take up vtable slots and push the methods of
  // derived interfaces out of place.
  ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
  // A non-null outer asks for aggregation; a class that does not support it answers
  // CLASS_E_NOAGGREGATION.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
 protected:
  ~IClassFactory() = default;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  // names[0] is the member and any further names are its parameters, with ids filled in the same
  // order.
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  // argErr receives an index into rgvarg, so it counts from the last argument. When the result is
  // DISP_E_EXCEPTION, the details are in excep, whose strings the caller must free.
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excep, UINT* argErr) = 0;
 protected:
  ~IDispatch() = default;
};

struct ISupportErrorInfo : IUnknown {
  // Answers S_OK for yes and S_FALSE for no. Both pass SUCCEEDED, so compare with S_OK.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
 protected:
  ~ISupportErrorInfo() = default;
};

struct IErrorInfo : IUnknown {
  virtual HRESULT GetGUID(GUID* guid) = 0;
  // The caller owns the returned string and frees it with SysFreeString.
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* file) = 0;
  virtual HRESULT GetHelpContext(DWORD* context) = 0;
 protected:
  ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(LPOLESTR source) = 0;
  virtual HRESULT SetDescription(LPOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR file) = 0;
  virtual HRESULT SetHelpContext(DWORD context) = 0;
 protected:
  ~ICreateErrorInfo() = default;
};

struct IEnumVARIANT : IUnknown {
  // Gives S_FALSE when fewer than celt items were left: asking for 5 with 3 remaining sets fetched
  // to 3. The caller must clear the items it received.
  virtual HRESULT Next(ULONG celt, VARIANT* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumVARIANT** ppenum) = 0;
 protected:
  ~IEnumVARIANT() = default;
};

struct ISequentialStream : IUnknown {
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* read) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* written) = 0;
 protected:
  ~ISequentialStream() = default;
};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

struct STATSTG {
  ULONGLONG cbSize;
};

struct IStream : ISequentialStream {
  // move is signed and counts from origin; moving by 0 from STREAM_SEEK_CUR just reports the
  // position.
  virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPos) = 0;
  virtual HRESULT SetSize(ULONGLONG size) = 0;
  virtual HRESULT CopyTo(IStream* target, ULONGLONG cb, ULONGLONG* read, ULONGLONG* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULONGLONG offset, ULONGLONG cb, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULONGLONG offset, ULONGLONG cb, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  virtual HRESULT Clone(IStream** ppstm) = 0;
 protected:
  ~IStream() = default;
};

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
 protected:
  ~IPersist() = default;
};

// iid_of<T>(): the IID of an interface type. An interface declares it with
// PAVENTO_IID(Interface, "{...}") after its definition.
template <class T> struct iid_traits;
// The primary template has no definition, so asking for the IID of an interface that never
// declared one fails to compile.
template <class T> constexpr const IID& iid_of() { return iid_traits<T>::value; }
// Use it at global scope, since it specialises a global template; the db interfaces do so after
// their namespace closes. A malformed text stops the build in make_guid.
#define PAVENTO_IID(Itf, text)                                  \
  template <> struct iid_traits<Itf> {                          \
    static constexpr IID value = make_guid(text);               \
  }

PAVENTO_IID(IUnknown, "{00000000-0000-0000-C000-000000000046}");
PAVENTO_IID(IClassFactory, "{00000001-0000-0000-C000-000000000046}");
PAVENTO_IID(IDispatch, "{00020400-0000-0000-C000-000000000046}");
PAVENTO_IID(IEnumVARIANT, "{00020404-0000-0000-C000-000000000046}");
PAVENTO_IID(ISupportErrorInfo, "{DF0B3D60-548F-101B-8E65-08002B2BD119}");
PAVENTO_IID(IErrorInfo, "{1CF2B120-547D-101B-8E65-08002B2BD119}");
PAVENTO_IID(ICreateErrorInfo, "{22F03340-547D-101B-8E65-08002B2BD119}");
PAVENTO_IID(ISequentialStream, "{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
PAVENTO_IID(IStream, "{0000000C-0000-0000-C000-000000000046}");
PAVENTO_IID(IPersist, "{0000010C-0000-0000-C000-000000000046}");

// Their IID_ names, from the one declaration above.
inline constexpr IID IID_IUnknown = iid_of<IUnknown>();
inline constexpr IID IID_IClassFactory = iid_of<IClassFactory>();
inline constexpr IID IID_IDispatch = iid_of<IDispatch>();
inline constexpr IID IID_IEnumVARIANT = iid_of<IEnumVARIANT>();
inline constexpr IID IID_ISupportErrorInfo = iid_of<ISupportErrorInfo>();
inline constexpr IID IID_IErrorInfo = iid_of<IErrorInfo>();
inline constexpr IID IID_ICreateErrorInfo = iid_of<ICreateErrorInfo>();
inline constexpr IID IID_ISequentialStream = iid_of<ISequentialStream>();
inline constexpr IID IID_IStream = iid_of<IStream>();
inline constexpr IID IID_IPersist = iid_of<IPersist>();
