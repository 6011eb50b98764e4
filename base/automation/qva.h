// The automation interfaces shared by every automation object (QVA and the
// engine's QVE ones), in slot order, with their IIDs; the IIDs of the
// class-specific interfaces; the host components the model calls; and the
// codes the model gives.
#pragma once

#include <cstdint>

#include "base/service/qve.h"
#include "host/itf/constants.h"
#include "platform/com/object.h"
#include "platform/com/slots.h"

// The outside automation type library the interfaces belong to (version 1.0).
inline constexpr GUID LIBID_QVA = make_guid("{F1E91071-83CC-4766-90BA-E038B005ACE5}");

namespace QVA {

struct Zakladki;
struct Kontrolki;

// Slots 7-11 of every automation object.
struct _QVA : IDispatch {
  virtual HRESULT get_Application(IDispatch** out) = 0;  // 7
  virtual HRESULT get_Parent(IDispatch** out) = 0;       // 8
  virtual HRESULT get_Description(BSTR* out) = 0;        // 9
  virtual HRESULT get_DescriptionXml(BSTR* out) = 0;     // 10
  virtual HRESULT get_ReservedLong(LONG* out) = 0;       // 11
 protected:
  ~_QVA() = default;
};

// Slots 12-21 of an object face (kinds 1 and 2).
struct _Obiekt : _QVA {
  virtual HRESULT get_Id(LONG* out) = 0;                       // 12
  virtual HRESULT Show(VARIANT_BOOL modal) = 0;                // 13
  virtual HRESULT Save() = 0;                                  // 14
  virtual HRESULT Print(VARIANT_BOOL print) = 0;               // 15
  virtual HRESULT Delete(VARIANT_BOOL confirm) = 0;            // 16
  virtual HRESULT Close() = 0;                                 // 17
  virtual HRESULT GetSetting(BSTR name, VARIANT* value) = 0;   // 18
  virtual HRESULT SetSetting(BSTR name, VARIANT value) = 0;    // 19
  virtual HRESULT get_CanEdit(VARIANT_BOOL* out) = 0;          // 20
  virtual HRESULT get_CanDelete(VARIANT_BOOL* out) = 0;        // 21
 protected:
  ~_Obiekt() = default;
};

// The second interface of an object face.
struct Obiekt2 : IDispatch {
  virtual HRESULT get_Connection(IUnknown** out) = 0;                   // 7
  virtual HRESULT get_ReadConnection(IUnknown** out) = 0;               // 8
  virtual HRESULT get_ConnectionContext(IDispatch** out) = 0;           // 9
  virtual HRESULT get_ReadConnectionContext(IDispatch** out) = 0;       // 10
  virtual HRESULT put_Tag(BSTR text) = 0;                               // 11
  virtual HRESULT get_Tag(BSTR* out) = 0;                               // 12
  virtual HRESULT put_TagValue(VARIANT value) = 0;                      // 13
  virtual HRESULT get_TagValue(VARIANT* out) = 0;                       // 14
  virtual HRESULT get_Tabs(Zakladki** out) = 0;                         // 15
  virtual HRESULT get_Controls(Kontrolki** out) = 0;                    // 16
  virtual HRESULT ShowMessage(BSTR text, BSTR title, LONG kind) = 0;    // 17
  virtual HRESULT get_ItemText(BSTR* out) = 0;                          // 18
  virtual HRESULT get_ConnectionContext2(IDispatch** out) = 0;          // 19
  virtual HRESULT get_ReadConnectionContext2(IDispatch** out) = 0;      // 20
 protected:
  ~Obiekt2() = default;
};

// Slots 12-16 of datasets and collections (kinds 3 and 4).
struct _Kolekcja : _QVA {
  virtual HRESULT ItemAt(LONG position, IDispatch** out) = 0;  // 12
  virtual HRESULT get_Count(LONG* out) = 0;                    // 13
  virtual HRESULT Add(VARIANT value, IDispatch** out) = 0;     // 14
  virtual HRESULT Item(VARIANT key, IDispatch** out) = 0;      // 15
  virtual HRESULT get__NewEnum(IUnknown** out) = 0;            // 16
 protected:
  ~_Kolekcja() = default;
};

// Slots 12-16 of a module (kind 6).
struct _Modul : _QVA {
  virtual HRESULT Refresh() = 0;                                 // 12
  virtual HRESULT get_Grid(IDispatch** out) = 0;                 // 13
  virtual HRESULT GridObject(VARIANT value, IDispatch** out) = 0;  // 14
  virtual HRESULT get_ModuleId(LONG* out) = 0;                   // 15
  virtual HRESULT RunModuleOperation(LONG operation) = 0;        // 16
 protected:
  ~_Modul() = default;
};
using Modul = _Modul;

// The tabs of an object face: slots 12-17 forward to the object's tab-page
// handler (operations 1, 3, 4, 5, 6 and 2).
struct Zakladki : _QVA {
  virtual HRESULT Operation1(VARIANT a, VARIANT b, VARIANT c, VARIANT d, VARIANT e, VARIANT f) = 0;  // 12
  virtual HRESULT Operation3(VARIANT a) = 0;  // 13
  virtual HRESULT Operation4(VARIANT a) = 0;  // 14
  virtual HRESULT Operation5(VARIANT a) = 0;  // 15
  virtual HRESULT Operation6(VARIANT a) = 0;  // 16
  virtual HRESULT Operation2(VARIANT a, VARIANT b, VARIANT c, VARIANT d, VARIANT e) = 0;  // 17
 protected:
  ~Zakladki() = default;
};

// The controls of an object face; nothing is implemented.
struct Kontrolki : IDispatch {
  virtual HRESULT Slot7() = 0;
  virtual HRESULT Slot8() = 0;
  virtual HRESULT Slot9() = 0;
  virtual HRESULT Slot10() = 0;
 protected:
  ~Kontrolki() = default;
};

}  // namespace QVA

namespace QVE {

// The filter (kind 0) and order (kind 1) texts of a collection.
struct IObjectContext : IUnknown {
  virtual HRESULT GetContext(LONG kind, VARIANT* value) = 0;  // 3
  virtual HRESULT SetContext(LONG kind, VARIANT value) = 0;   // 4
 protected:
  ~IObjectContext() = default;
};

// A manager's engine side. Failures are raised as com_error to the caller
// (the methods are called in process, never across a module boundary).
struct IObjectManager : IUnknown {
  virtual HRESULT OpenObject(REFIID riid, VARIANT key, void** out) = 0;                       // 3
  virtual HRESULT CreateObject(REFIID riid, VARIANT creation, void** out) = 0;                // 4
  virtual HRESULT CreateObjectOfClass(REFIID riid, REFCLSID clsid, VARIANT creation, void** out) = 0;  // 5
  virtual HRESULT ResolveKey(const VARIANT* key, VARIANT* id) = 0;                            // 6
 protected:
  ~IObjectManager() = default;
};

}  // namespace QVE

namespace System_Windows_Forms {
// The window handle of an object face (its object's window) or a module (its
// list window); 0 when there is none.
struct IWin32Window : IUnknown {
  virtual HRESULT get_Handle(intptr_t* handle) = 0;  // 3
 protected:
  ~IWin32Window() = default;
};
}  // namespace System_Windows_Forms

// Host components the model creates.
// The connection-context components: slot 3 makes the context object from
// the connection data, slot 4 gives it a bind token.
struct IScriptConnectionInfo : IUnknown {
  virtual HRESULT Create(BSTR server, BSTR database, VARIANT_BOOL trusted, BSTR user, BSTR password,
                         IDispatch** context) = 0;               // 3
  virtual HRESULT SetBindToken(IDispatch* context, BSTR token) = 0;  // 4
 protected:
  ~IScriptConnectionInfo() = default;
};
struct IScriptConnectionInfo2 : IScriptConnectionInfo {
 protected:
  ~IScriptConnectionInfo2() = default;
};

// The object-show component: slot 3 takes the query connection, slot 7 the id.
struct IObjectShow : IUnknown {
  virtual HRESULT SetConnection(IUnknown* connection) = 0;  // 3
  PAVENTO_RESERVED_SLOTS(4, 6)
  virtual HRESULT SetId(LONG id) = 0;                       // 7
 protected:
  ~IObjectShow() = default;
};

PAVENTO_IID(QVA::_QVA, "{EF8D68D0-265E-4D6F-9C3B-D677145CADB3}");
PAVENTO_IID(QVA::_Obiekt, "{BA076A35-78AF-4343-8511-14AEEAB126F9}");
PAVENTO_IID(QVA::Obiekt2, "{C78DF6FB-690A-42F2-9326-62F61FD1DA56}");
PAVENTO_IID(QVA::_Kolekcja, "{61B8C53A-7E8C-4E54-B882-FFB233289F0F}");
PAVENTO_IID(QVA::_Modul, "{F92B4BA6-EF21-47C4-B08E-804FC5D1B773}");
PAVENTO_IID(QVA::Zakladki, "{602434BC-56C5-47DF-98D3-1FE7E8F7B361}");
PAVENTO_IID(QVA::Kontrolki, "{FC859745-7E6E-4E23-AC8B-558DC071E876}");
PAVENTO_IID(QVE::IObjectContext, "{31DD5A85-F042-4240-AF0A-B504C29F9CF0}");
PAVENTO_IID(QVE::IObjectManager, "{A16D7AFF-CC30-425D-8272-808E0DA2151E}");
PAVENTO_IID(System_Windows_Forms::IWin32Window, "{458AB8A2-A1EA-4D7B-8EBE-DEE5D3D9442C}");
PAVENTO_IID(IScriptConnectionInfo, "{4AB74018-05C7-4E77-B5A4-C7C8FEC68985}");
PAVENTO_IID(IScriptConnectionInfo2, "{15EDA064-89C5-4A7A-A10E-0E35F59820D8}");
PAVENTO_IID(IObjectShow, "{83BBF73F-DF17-494F-8177-E799F8541E82}");

namespace com {
template <> struct interface_parent<QVA::_Obiekt> { using type = QVA::_QVA; };
template <> struct interface_parent<QVA::_Kolekcja> { using type = QVA::_QVA; };
template <> struct interface_parent<QVA::_Modul> { using type = QVA::_QVA; };
template <> struct interface_parent<QVA::Zakladki> { using type = QVA::_QVA; };
template <> struct interface_parent<IScriptConnectionInfo2> { using type = IUnknown; };
}  // namespace com

namespace qva {

// Outside interfaces the model hands out.
inline constexpr IID IID_QVAApplication = make_guid("{F86219C4-E1C0-47A7-BC55-3C0D03761F3D}");
inline constexpr IID IID_AdoConnection = make_guid("{00000550-0000-0010-8000-00AA006D2EA4}");

// Host components.
inline constexpr CLSID CLSID_ScriptConnectionInfo = make_guid("{7037D684-9486-4970-B890-AED939DC3407}");
inline constexpr CLSID CLSID_ScriptConnectionInfo2 = make_guid("{062496F3-2F64-4495-9F36-713CC06A0508}");
inline constexpr CLSID CLSID_ObjectShow = make_guid("{DCD63DC1-2BA4-4447-B940-4D9D4B5DF87A}");

// The source of error information when a caller names none.
inline constexpr CLSID CLSID_QVAErrorSource = make_guid("{F8605331-7454-4A45-98DB-A69EBB3D2947}");

// Codes.
constexpr HRESULT QVA_E_NORIGHT = PAVENTO_HR(0x800413F5);        // no product right to the class
constexpr HRESULT QVA_E_LOCKED = PAVENTO_HR(0x80040F19);         // locked by another user
constexpr HRESULT QVA_E_NOSETTING = PAVENTO_HR(0x800411EC);      // no per-object setting of that name
constexpr HRESULT QVA_E_NOOWNID = PAVENTO_HR(0x80041506);        // no id given and the object has none
constexpr HRESULT QVA_E_BADID = PAVENTO_HR(0x80041507);          // the given id is below 1
constexpr HRESULT QVA_E_FIELDLOCKED = PAVENTO_HR(0x8004134C);    // column locked for automation writes
constexpr HRESULT QVA_E_NOOPERATION = PAVENTO_HR(0x80041530);    // module operation unknown
constexpr HRESULT QVA_E_OPERATIONNOTINMODULE = PAVENTO_HR(0x80041531);
// Calls on an automation object after it disconnected (Delete, Close).
constexpr HRESULT CO_E_OBJNOTCONNECTED = PAVENTO_HR(0x800401FD);

// The texts of QVA::_QVA slots 9 and 10.
inline constexpr const wchar_t* kDescription = L"Obiekt Qv dla Aplikacji";
inline constexpr const wchar_t* kDescriptionXml = L"<xml>Obiekt Qv dla Aplikacji</xml>";

}  // namespace qva
