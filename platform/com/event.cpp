/*
 * Sets and waits on events and keeps the process-wide table of names, which holds weak references
 * so that an event ends with its last holder.
 */
#include "platform/com/event.h"

#include <chrono>
#include <map>

namespace com {

void NamedEvent::Set() {
  {
    // Without the lock a waiter could miss the notify between its check and its sleep.
    std::lock_guard g(mu_);
    set_.store(true);
  }
  cv_.notify_all();
}

void NamedEvent::Reset() {
  std::lock_guard g(mu_);
  set_.store(false);
}

bool NamedEvent::Wait(DWORD milliseconds) {
  // Must come before mu_ is locked, as Set locks it too.
  if (milliseconds > 0 && set_at_wait_.load()) Set();
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock l(mu_);
  while (!set_.load()) {
    const auto now = clock::now();
    if (now >= end) return false;
    // A bounded step, so that a set from a signal handler is seen.
    cv_.wait_for(l, std::min<clock::duration>(end - now, std::chrono::milliseconds(10)));
  }
  return true;
}

std::shared_ptr<NamedEvent> CreateNamedEvent(const std::wstring& name) {
  if (name.empty()) return std::make_shared<NamedEvent>();
  static std::mutex mu;
  static std::map<std::wstring, std::weak_ptr<NamedEvent>> events;
  std::lock_guard g(mu);
  auto& slot = events[name];
  if (auto e = slot.lock()) return e;
  auto e = std::make_shared<NamedEvent>();
  slot = e;
  // Drops names nobody holds; e keeps the new entry alive.
  for (auto it = events.begin(); it != events.end();) it = it->second.expired() ? events.erase(it) : std::next(it);
  return e;
}

}  // namespace com
