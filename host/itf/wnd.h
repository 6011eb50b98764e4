// Window interfaces: the window of an object, the host's window object and
// the marker interface of dialog-library windows.
#pragma once

#include "host/itf/constants.h"
#include "host/itf/project_iids.h"
#include "platform/com/object.h"
#include "platform/com/slots.h"

// An object that has a window.
struct IOleWindow : IUnknown {
  virtual HRESULT GetWindow(HWND* window) = 0;           // 3: the window handle
  virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;  // 4
 protected:
  ~IOleWindow() = default;
};
PAVENTO_IID(IOleWindow, "{00000114-0000-0000-C000-000000000046}");
inline constexpr IID IID_IOleWindow = iid_of<IOleWindow>();

// The window object of a business object, list service, selection list or
// page; slot 3 (GetWindow) gives its handle.
struct IPtxWnd : IOleWindow {
 protected:
  ~IPtxWnd() = default;
};
PAVENTO_IID(IPtxWnd, "{CECB0848-1B7A-4F5A-ADFA-B6979F584D13}");
inline constexpr IID IID_IPtxWnd = iid_of<IPtxWnd>();
PAVENTO_INTERFACE_PARENT(IPtxWnd, IOleWindow);

// The host's window object; leads to the object that owns the window.
struct IHostWindow : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 9)
  // 10: the object that owns the window (a list service answers IPtxRefresh);
  // the top owner of automation objects.
  virtual HRESULT GetOwnerObject(IUnknown** owner) = 0;
 protected:
  ~IHostWindow() = default;
};
PAVENTO_IID(IHostWindow, "{DD95F89F-215B-47C6-AA41-14FC0AD5F00C}");
inline constexpr IID IID_IHostWindow = iid_of<IHostWindow>();

// The host's main window as the list windows join it. The window object of
// the host that a list window is created in (its site) offers it.
struct IHostFrame : IUnknown {
  // 3: puts the items of the window's menu into the main window's menu bar
  // and the buttons of its toolbar (its first child toolbar) into the main
  // toolbar, after what is there; the commands of the main window then go
  // to the window first, until it is removed. A window merged already is
  // merged again with what it holds now.
  virtual HRESULT MergeWindow(HWND window) = 0;
  // 4: takes the window's items and buttons out again; S_FALSE when it was
  // not merged.
  virtual HRESULT RemoveWindow(HWND window) = 0;
 protected:
  ~IHostFrame() = default;
};

// The host's SMS timers (the send and the status round), which the host's
// window object offers; the modules only switch them.
struct IHostSmsTimers : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 10)
  // 11: -1 switches a timer on, 0 off.
  virtual HRESULT SwitchTimers(VARIANT_BOOL send, VARIANT_BOOL status) = 0;
 protected:
  ~IHostSmsTimers() = default;
};
PAVENTO_IID(IHostSmsTimers, "{FDBFDC49-3DD8-45D6-A956-D541D311F4DE}");

// Second base of every dialog, page, filter panel and title window of the
// dialog library; it has no methods of its own.
struct ITodayWindow : IUnknown {
 protected:
  ~ITodayWindow() = default;
};

// The host's operation runner, reached through the host instance's slot 34
// (the host's window object answers it).
struct IOx2OperationRunner : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 6)
  // 7: runs the operation of that kind, id and text key; the last argument
  // is 0.
  virtual HRESULT RunOperation(LONG kind, LONG id, BSTR key, LONG reserved) = 0;
  PAVENTO_RESERVED_SLOTS(8, 8)
  // 9: opens the module window of a list service with its argument.
  virtual HRESULT OpenModuleWindow(REFCLSID /*serviceClass*/, VARIANT /*argument*/) { return E_NOTIMPL; }
 protected:
  ~IOx2OperationRunner() = default;
};

// A window object the host made for a list service: the id of the module
// that serves the class in the host's current composition, 0 when none.
struct IHostModuleWindow : IUnknown {
  virtual HRESULT GetModuleId(LONG* moduleId) = 0;
 protected:
  ~IHostModuleWindow() = default;
};
PAVENTO_IID(IHostModuleWindow, "{6F2B9E41-3C7D-4A58-B1E6-92D4C0A7F583}");
PAVENTO_IID(IOx2OperationRunner, "{AD653FDB-628B-4E1B-A3D7-D7EDB3A4533E}");
