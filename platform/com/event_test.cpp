/*
 * Tests sharing by name, manual reset and waking of waiters. Time limits far below the wait's own
 * timeout show that a set ended the wait.
 */
#include "platform/com/event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(NamedEvent, OneNameIsOneEventWhileHeldAndAManualResetStaysSet) {
  auto a = com::CreateNamedEvent(L"stop-1");
  auto b = com::CreateNamedEvent(L"stop-1");
  auto other = com::CreateNamedEvent(L"stop-2");
  auto unnamed = com::CreateNamedEvent(L"");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, other);
  // The first unnamed event is still held, so two empty names really give two events.
  EXPECT_NE(unnamed, com::CreateNamedEvent(L""));
  EXPECT_FALSE(a->Wait(1));
  b->Set();
  EXPECT_TRUE(a->Wait(0));
  EXPECT_TRUE(a->Wait(0));  // stays set
  EXPECT_FALSE(other->IsSet());
  a->Reset();
  EXPECT_FALSE(b->Wait(1));
  // Once nobody holds the name, it names a new event.
  a.reset();
  // Both holders must let go; either one alone would keep the old event alive.
  b.reset();
  auto again = com::CreateNamedEvent(L"stop-1");
  EXPECT_FALSE(again->IsSet());
}

TEST(NamedEvent, AWaiterWakesWhenAnotherThreadOrASignalSetsIt) {
  for (bool from_signal : {false, true}) {
    auto e = com::CreateNamedEvent(L"");
    const auto start = std::chrono::steady_clock::now();
    std::thread t([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      if (from_signal) e->SetFromSignal();
      else e->Set();
    });
    // The set comes after about 30 ms, by notify in one round and by polling in the other.
    EXPECT_TRUE(e->Wait(5000));
    t.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
}

TEST(NamedEvent, OneSetAtTheFirstWaitOnlyLooksUntilThen) {
  auto e = com::CreateNamedEvent(L"");
  e->SetAtFirstWait();
  EXPECT_FALSE(e->Wait(0));
  EXPECT_FALSE(e->IsSet());
  const auto start = std::chrono::steady_clock::now();
  // The first wait with a time sets the event itself, so the minute never passes.
  EXPECT_TRUE(e->Wait(60000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(e->Wait(0));
}

}  // namespace
