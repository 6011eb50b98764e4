// The interfaces of a list service and its window, change notifications and
// host commands.
#pragma once

#include "host/itf/constants.h"
#include "host/itf/project_iids.h"
#include "host/itf/wnd.h"
#include "platform/com/slots.h"

// A list service as the host creates it.
struct IPtxService : IUnknown {
  // 3 (own position): initialises the service with the host site and a parameter.
  virtual HRESULT Init(IUnknown* site, VARIANT parameter) = 0;
  // 4 (own position): the service's automation object (its module).
  virtual HRESULT GetAutomationObject(IUnknown** object) = 0;
 protected:
  ~IPtxService() = default;
};

// The list window of a service.
struct IPtxServiceView : IPtxWnd {
  // 5: creates the list window in the host's window.
  virtual HRESULT CreateView(IUnknown* site, IUnknown* context) = 0;
  // 6: closes and destroys the list window.
  virtual HRESULT CloseView() = 0;
  PAVENTO_RESERVED_SLOTS(7, 10)
  // 11: the window becomes active; its menu and toolbar join the host's.
  virtual HRESULT Activate() = 0;
  // 12: the window is no longer active.
  virtual HRESULT Deactivate() = 0;
 protected:
  ~IPtxServiceView() = default;
};

// Context of a list service; no methods are called.
struct IPtxServiceCtx : IUnknown {
 protected:
  ~IPtxServiceCtx() = default;
};

// Change notifications to list services and selection lists.
struct IPtxRefresh : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 3)
  // 4: FALSE queues change notifications; TRUE replays the queued ones.
  virtual HRESULT SetAutoRefresh(BOOL on) = 0;
  // 5 (own position): objects of a class changed (PTX_CHANGE_...); GUID_NULL and a null id
  // mean every list.
  virtual HRESULT ObjectChanged(REFCLSID objectClass, LONG kind, VARIANT id) = 0;
 protected:
  ~IPtxRefresh() = default;
};
PAVENTO_IID(IPtxRefresh, "{B321D356-8597-46A9-9CDF-E409019065F4}");
inline constexpr IID IID_IPtxRefresh = iid_of<IPtxRefresh>();

// A list service as a module of the host.
struct IErpService : IUnknown {
  // 3: the module id (uim_Id of ui_Modul).
  virtual HRESULT SetModuleId(LONG id) = 0;
  // 4: the module id set by the host.
  virtual HRESULT GetModuleId(LONG* id) = 0;
  PAVENTO_RESERVED_SLOTS(5, 13)
  // 14: the fixed number of the open list window; E_FAIL without one.
  virtual HRESULT GetWindowNumber(LONG* number) = 0;
  // 15: the module's title.
  virtual HRESULT GetModuleTitle(BSTR* title) = 0;
  // 16 (own position): runs a command named by text (kind 1) or by its decimal id (kind 11)
  // in the window; E_FAIL when no command matches.
  virtual HRESULT RunNamedCommand(LONG kind, BSTR text) = 0;
 protected:
  ~IErpService() = default;
};

// The commands of the host's module definition that a service lacks.
struct IErpQueryNotImplemented : IUnknown {
  // 3: gives the sink the module's title, then every command of the module
  // window that the service's command table does not name.
  virtual HRESULT QueryNotImplemented(IUnknown* viewInfo, IUnknown* sink) = 0;
 protected:
  ~IErpQueryNotImplemented() = default;
};

// The command map of a list window; defined by the window library.
struct ERP_COMMAND_INFO_MAP;

// What a list window knows of its commands.
struct IErpViewInfo : IUnknown {
  // 3: empties the map and fills it with the window's menu commands.
  virtual HRESULT GetCommandInfo(ERP_COMMAND_INFO_MAP* map) = 0;
 protected:
  ~IErpViewInfo() = default;
};

// A host command component.
struct IErpAppCmd : IUnknown {
  // 3: runs the command; window is the caller's window object (IOleWindow)
  // or null.
  virtual HRESULT Run(LONG value, IUnknown* window, VARIANT argument) = 0;
 protected:
  ~IErpAppCmd() = default;
};
PAVENTO_IID(IErpAppCmd, "{3CBD5335-A6C3-4748-A86A-6BFA2F9AD79D}");
inline constexpr IID IID_IErpAppCmd = iid_of<IErpAppCmd>();

// The host's dictionary window: an IErpAppCmd whose value is the dictionary's number.
inline constexpr CLSID CLSID_HostDictionaryWindow = make_guid("{26DE5043-4284-43D7-A846-36E0858B49E6}");
