/*
 * Looks up the refresh interface once, in the constructor, and keeps it until the destructor, so
 * both switches reach the same object even if the window gets another owner in between.
 */
#include "base/service/stateguard.h"

#include "host/itf/instance.h"
#include "host/itf/wnd.h"
#include "platform/com/error.h"

HostStateGuard::HostStateGuard(IUnknown* window) {
  if (!window) return;
  if (FAILED(window->QueryInterface(IID_IPtxRefresh, refresh_.put_void())) || !refresh_) {
    refresh_ = nullptr;
    com::ComPtr<IHostWindow> host;
    com::ComPtr<IUnknown> owner;
    if (SUCCEEDED(window->QueryInterface(IID_IHostWindow, host.put_void())) && host &&
        SUCCEEDED(host->GetOwnerObject(owner.put())) && owner) {
      if (FAILED(owner->QueryInterface(IID_IPtxRefresh, refresh_.put_void()))) refresh_ = nullptr;
    } else {
      com::take_error_description();
    }
  }
  if (refresh_ && FAILED(refresh_->SetAutoRefresh(FALSE))) com::take_error_description();
}

HostStateGuard::~HostStateGuard() {
  if (refresh_ && FAILED(refresh_->SetAutoRefresh(TRUE))) com::take_error_description();
}

com::ComPtr<IUnknown> HostStateGuard::CurrentWindow(IUnknown* instance) {
  com::ComPtr<IPtxInstance> host;
  com::ComPtr<IUnknown> window;
  if (instance && SUCCEEDED(instance->QueryInterface(IID_IPtxInstance, host.put_void())) && host &&
      FAILED(host->GetHostObject(window.put())))
    com::take_error_description();
  // Stays null without an instance or without IPtxInstance on it; the constructor accepts null, so
  // the result can be passed on unchecked.
  return window;
}
