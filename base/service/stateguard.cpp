#include "base/service/stateguard.h"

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
