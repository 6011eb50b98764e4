// HostStateGuard: holds the host's automatic refresh off while a command
// changes many objects. Given a list service, or the host's window object
// (whose owner object is then asked), it takes that object's IPtxRefresh and
// switches it off (SetAutoRefresh(FALSE)); when the guard ends the refresh is
// switched on again, which replays the change notifications queued
// meanwhile, and the reference is released. An object that leads to no
// IPtxRefresh (or none at all) makes a guard that does nothing.
#pragma once

#include "host/itf/service.h"
#include "platform/com/ptr.h"

class HostStateGuard {
 public:
  explicit HostStateGuard(IUnknown* window);
  ~HostStateGuard();
  HostStateGuard(const HostStateGuard&) = delete;
  HostStateGuard& operator=(const HostStateGuard&) = delete;

  // The guard on the host instance's current window object (instance slot
  // 34); a guard that does nothing without one.
  static com::ComPtr<IUnknown> CurrentWindow(IUnknown* instance);

  // Whether the guard holds a refresh switched off.
  bool Holds() const { return refresh_ != nullptr; }

 private:
  com::ComPtr<IPtxRefresh> refresh_;
};
