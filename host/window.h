// The host's window object: owner of the windows the modules open (their
// parent window), answering IPtxWnd with the main window's handle,
// IHostWindow with the object that owns the window and IHostFrame for the
// list windows that join the main window's menu bar and toolbar while they
// are active. Also the running of a host command component (IErpAppCmd) in a
// window. Its IPtxRefresh records each switch of the host's state (a command
// that changes many objects holds it off) and passes it to the owner object
// when that answers IPtxRefresh. As the host's operation runner it records
// each operation it is asked to run and answers what the test set.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/itf/itf.h"
#include "platform/com/object.h"
#include "platform/ui/menu.h"
#include "platform/ui/wnd.h"

namespace host {

// The control id of the main window's toolbar.
constexpr UINT kMainToolBarId = 0xE800;

class HostWindow
    : public com::Object<IPtxWnd, IHostWindow, IHostFrame, IHostSmsTimers, IPtxRefresh, IOx2OperationRunner,
                         IHostModuleWindow, com::SupportErrorInfo<IPtxWnd, IHostWindow, IHostFrame>> {
 public:
  // A window object over a main window of its own, titled caption.
  explicit HostWindow(std::wstring_view caption = L"Pavento");
  ~HostWindow() override;

  ui::CWnd& window() { return *window_; }
  // The main window's menu bar and toolbar: the items of the merged windows,
  // in the order they were merged. A command chosen there (the main window's
  // commands) goes to the merged windows first, the last merged first.
  const ui::CMenu& menu() const;
  ui::CToolBar& toolbar();

  // The object that owns the window (held); null clears it.
  void set_owner(IUnknown* owner) { owner_ = owner; }

  // IOleWindow
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enter) override;
  // IHostWindow
  // 10: the owner object; E_FAIL when the window has none.
  HRESULT GetOwnerObject(IUnknown** owner) override;
  // IHostFrame
  HRESULT MergeWindow(HWND window) override;
  HRESULT RemoveWindow(HWND window) override;
  // IHostSmsTimers: records each switch (the timers run nothing here).
  HRESULT SwitchTimers(VARIANT_BOOL send, VARIANT_BOOL status) override;
  const std::vector<std::pair<VARIANT_BOOL, VARIANT_BOOL>>& sms_timer_switches() const { return timer_switches_; }
  // IPtxRefresh: each switch recorded (FALSE: the state off), then the
  // owner's answer, or S_OK without one; change notifications go to the owner.
  HRESULT SetAutoRefresh(BOOL on) override;
  HRESULT ObjectChanged(REFCLSID objectClass, LONG kind, VARIANT id) override;
  const std::vector<BOOL>& state_switches() const { return state_switches_; }
  bool state_off() const { return !state_switches_.empty() && !state_switches_.back(); }
  // IOx2OperationRunner: recorded; answers the result set (S_OK at first).
  struct OperationRun {
    LONG kind, id;
    std::wstring key;
    LONG reserved;
  };
  HRESULT RunOperation(LONG kind, LONG id, BSTR key, LONG reserved) override;
  const std::vector<OperationRun>& operations_run() const { return operations_; }
  // 9: recorded.
  struct ModuleWindowOpened {
    CLSID serviceClass;
    com::Variant argument;
  };
  HRESULT OpenModuleWindow(REFCLSID serviceClass, VARIANT argument) override;
  const std::vector<ModuleWindowOpened>& module_windows_opened() const { return module_windows_; }
  // IHostModuleWindow: the module id set for the window (0 at first).
  HRESULT GetModuleId(LONG* moduleId) override;
  void set_module_id(LONG id) { module_id_ = id; }
  void set_operation_result(HRESULT hr) { operation_result_ = hr; }

 private:
  com::ComPtr<IPtxRefresh> owner_refresh() const;
  std::vector<BOOL> state_switches_;
  std::vector<OperationRun> operations_;
  std::vector<ModuleWindowOpened> module_windows_;
  LONG module_id_ = 0;
  HRESULT operation_result_ = S_OK;
  std::vector<std::pair<VARIANT_BOOL, VARIANT_BOOL>> timer_switches_;
  std::unique_ptr<ui::CWnd> window_;
  com::ComPtr<IUnknown> owner_;
};

// Runs a host command component: the class of the ProgID (or "{clsid}") is
// created, asked for IErpAppCmd and run (slot 3) with the value, the
// caller's window object (may be null) and the argument. Returns the
// command's result, or the failure of finding or creating it.
HRESULT RunAppCommand(std::wstring_view progid, LONG value, IUnknown* window, const VARIANT& argument);

}  // namespace host
