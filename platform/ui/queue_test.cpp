/*
 * Tests message delivery between threads. A window's messages are handled on the thread that
 * created it, when that thread pumps: a post returns at once, while a send from another thread
 * blocks until the result is ready. The last two tests check that a send ends with 0 when the
 * window or its thread is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui/ui.h"

using namespace ui;

TEST(MessageQueue, PostedMessagesFromAnotherThreadAreHandledInOrderWhenTheOwnerPumps) {
  CWnd wnd;
  wnd.Create(nullptr, 0, L"Okno");
  std::vector<WPARAM> got;
  std::thread::id handledOn;
  wnd.MapMessage(WM_APP, [&](WPARAM w, LPARAM) -> LRESULT {
    got.push_back(w);
    handledOn = std::this_thread::get_id();
    return 0;
  });
  HWND h = wnd.GetSafeHwnd();
  std::thread poster([h] {
    for (WPARAM i = 0; i < 200; ++i) EXPECT_TRUE(::PostMessage(h, WM_APP, i, 0));
  });
  // After the join all 200 posts are queued, so the empty result below cannot be a matter of
  // timing.
  poster.join();
  EXPECT_TRUE(got.empty());  // nothing before the owner pumps
  EXPECT_EQ(PumpMessages(), 200u);
  ASSERT_EQ(got.size(), 200u);
  for (WPARAM i = 0; i < 200; ++i) EXPECT_EQ(got[i], i);
  EXPECT_EQ(handledOn, std::this_thread::get_id());
  EXPECT_EQ(PumpMessages(), 0u);
}

TEST(MessageQueue, ASentMessageWaitsForItsResult) {
  CWnd wnd;
  wnd.Create(nullptr, 0, L"Okno");
  std::atomic<bool> handled{false};
  wnd.MapMessage(WM_APP + 1, [&](WPARAM w, LPARAM l) -> LRESULT {
    handled = true;
    // With 20 and 1 this gives 41, which shows that both parameters and the result crossed between
    // threads.
    return static_cast<LRESULT>(w) * 2 + l;
  });
  std::atomic<bool> returned{false};
  LRESULT result = 0;
  HWND h = wnd.GetSafeHwnd();
  std::thread sender([&] {
    result = ::SendMessage(h, WM_APP + 1, 20, 1);
    returned = true;
  });
  // The sender waits while the owner does not pump.
  ASSERT_TRUE(WaitForMessage(5000));
  // Gives the sender time to return wrongly before the flags are checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned);
  EXPECT_FALSE(handled);
  EXPECT_EQ(PumpMessages(), 1u);
  sender.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(result, 41);
  // On the owner's own thread a send is a direct call.
  EXPECT_EQ(wnd.SendMessage(WM_APP + 1, 1, 0), 2);
}

TEST(MessageQueue, MessagesToAWindowThatIsGoneGiveZero) {
  auto wnd = std::make_unique<CWnd>();
  wnd->Create(nullptr, 0, L"Okno");
  int handled = 0;
  wnd->MapMessage(WM_APP, [&](WPARAM, LPARAM) -> LRESULT { return ++handled; });
  HWND h = wnd->GetSafeHwnd();
  LRESULT result = -1;
  std::thread sender([&] { result = ::SendMessage(h, WM_APP, 0, 0); });
  // Makes sure the send is queued before the window is destroyed; otherwise it might arrive only
  // afterwards and test a different path.
  ASSERT_TRUE(WaitForMessage(5000));
  EXPECT_TRUE(::PostMessage(h, WM_APP, 0, 0));
  wnd.reset();  // destroyed with a send and a post queued
  PumpMessages();
  sender.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(handled, 0);
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_FALSE(::PostMessage(h, WM_APP, 0, 0));
  EXPECT_EQ(::SendMessage(h, WM_APP, 0, 0), 0);
}

TEST(MessageQueue, ASendToAWindowWhoseThreadEndedReturnsZero) {
  std::unique_ptr<CWnd> wnd;
  std::thread owner([&] {
    auto w = std::make_unique<CWnd>();
    w->Create(nullptr, 0, L"Okno wątku");
    w->MapMessage(WM_APP, [](WPARAM, LPARAM) -> LRESULT { return 7; });
    wnd = std::move(w);
  });
  owner.join();
  // The window object outlives the thread that created it, so the zero below comes from the ended
  // thread and not from a missing window.
  ASSERT_TRUE(wnd->IsWindow());
  // Nobody will pump that thread's queue again: the send must not wait for ever.
  EXPECT_EQ(::SendMessage(wnd->GetSafeHwnd(), WM_APP, 0, 0), 0);
  EXPECT_FALSE(::PostMessage(wnd->GetSafeHwnd(), WM_APP, 0, 0));
}
