/*
 * Checks which object a guard switches and in what order. Refresh logs the switches it receives,
 * and the tests compare that log with FALSE while a guard lives and FALSE, TRUE once it is gone.
 * The guard is given a refresh directly, a real host window, and a window that can only name its
 * owner.
 */
#include "base/service/stateguard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "host/itf/wnd.h"
#include "host/window.h"
#include "platform/com/object.h"

namespace {

using com::ComPtr;

class Refresh final : public com::Object<IPtxRefresh> {
 public:
  HRESULT SetAutoRefresh(BOOL on) override {
    switches.push_back(on);
    return S_OK;
  }
  HRESULT ObjectChanged(REFCLSID, LONG, VARIANT) override { return S_OK; }
  std::vector<BOOL> switches;
};

// A window object that only leads to its owner.
class OwnerOnly final : public com::Object<IHostWindow> {
 public:
  HRESULT GetOwnerObject(IUnknown** owner) override {
    *owner = nullptr;
    // With no owner set the call fails and leaves a null pointer, so the guard finds nothing to
    // switch and Holds() is false.
    if (!owner_) return E_FAIL;
    *owner = owner_.get();
    (*owner)->AddRef();
    return S_OK;
  }
  ComPtr<IUnknown> owner_;
};

TEST(HostStateGuard, SwitchesTheRefreshOffForItsLifeAndOnAfterAnError) {
  auto r = com::make<Refresh>();
  try {
    HostStateGuard guard(static_cast<IPtxRefresh*>(r.get()));
    EXPECT_TRUE(guard.Holds());
    EXPECT_EQ(r->switches, (std::vector<BOOL>{FALSE}));
    // Unwinding destroys the guard before the handler is entered, which is what adds TRUE to the
    // log.
    throw std::runtime_error("the command failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(r->switches, (std::vector<BOOL>{FALSE, TRUE}));
}

TEST(HostStateGuard, TheHostWindowRecordsItsStateAndPassesItToItsOwner) {
  auto window = com::make<host::HostWindow>();
  auto owner = com::make<Refresh>();
  {
    HostStateGuard guard(static_cast<IPtxWnd*>(window.get()));
    EXPECT_TRUE(window->state_off());
  }
  EXPECT_FALSE(window->state_off());
  EXPECT_EQ(window->state_switches(), (std::vector<BOOL>{FALSE, TRUE}));
  // The owner exists but is not yet attached, so the first guard must not have reached it;
  // set_owner below makes the second one do so.
  EXPECT_TRUE(owner->switches.empty());

  window->set_owner(static_cast<IPtxRefresh*>(owner.get()));
  { HostStateGuard guard(static_cast<IPtxWnd*>(window.get())); }
  EXPECT_EQ(owner->switches, (std::vector<BOOL>{FALSE, TRUE}));
}

TEST(HostStateGuard, AWindowWithoutRefreshAsksItsOwnerOrDoesNothing) {
  auto window = com::make<OwnerOnly>();
  {
    HostStateGuard guard(static_cast<IHostWindow*>(window.get()));
    EXPECT_FALSE(guard.Holds());
  }
  auto owner = com::make<Refresh>();
  window->owner_ = static_cast<IPtxRefresh*>(owner.get());
  {
    HostStateGuard guard(static_cast<IHostWindow*>(window.get()));
    EXPECT_TRUE(guard.Holds());
    EXPECT_EQ(owner->switches, (std::vector<BOOL>{FALSE}));
  }
  EXPECT_EQ(owner->switches, (std::vector<BOOL>{FALSE, TRUE}));
  HostStateGuard none(nullptr);
  EXPECT_FALSE(none.Holds());
}

}  // namespace
