// Named events of the process, as the platform's kernel events serve them:
// an event is created under a name, or opened when one of that name exists;
// every holder of the name shares it. Events reset by hand (manual reset):
// once set, every wait returns at once until Reset. A name given by no one
// (empty) makes an event of its own.
//
// The events live in this process only; a service's stop comes in from
// outside through a signal handler that sets its event (SetFromSignal is
// safe to call there).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/api.h"
#include "platform/com/types.h"

namespace com {

class PAVENTO_API NamedEvent {
 public:
  NamedEvent() = default;
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const { return set_.load(); }
  // True when the event is (or becomes) set within the milliseconds.
  bool Wait(DWORD milliseconds);
  // Only an atomic store; a waiter notices it within its poll (10 ms).
  void SetFromSignal() { set_.store(true); }
  // The event sets itself at the first wait for a time (a Wait(0) only
  // looks): a task that looks at it before each row and waits on it between
  // rounds ends after its first round.
  void SetAtFirstWait() { set_at_wait_.store(true); }

 private:
  std::atomic<bool> set_{false};
  std::atomic<bool> set_at_wait_{false};
  std::mutex mu_;
  std::condition_variable cv_;
};

// Creates the event of the name, or opens it while anyone holds it.
PAVENTO_API std::shared_ptr<NamedEvent> CreateNamedEvent(const std::wstring& name);

}  // namespace com
