// One clerk at the windows: a thread of the UI model of its own, the windows
// it opened, and the way the page's events come back to them. A modal
// dialog, message box or popup menu runs through the clerk's driver, which
// publishes the window tree and waits for the page's next event; each event
// is applied through the same user actions the tests use (ui::user).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/wnd.h"

namespace ui::web {

// An entry of the main window's menu: what it opens.
struct Entry {
  std::string name;    // the entry's key: data-open of the page
  std::wstring text;   // as the menu shows it
  std::wstring group;  // the menu it stands in
};

// What the host offers a clerk; made and used on the clerk's thread only.
class Office {
 public:
  virtual ~Office() = default;
  virtual std::wstring Company() const = 0;
  virtual std::wstring Period() const = 0;
  virtual std::vector<Entry> Entries() const = 0;
  // Opens an entry as the host does. A window that stays open beside the
  // main window (a list window) is given back with its title; a modal one
  // runs meanwhile, through the driver. std::runtime_error: the clerk is told.
  struct Opened {
    CWnd* window = nullptr;
    std::wstring title;
  };
  virtual std::optional<Opened> Open(const std::string& name) = 0;
  // Closes a window Open gave.
  virtual void Close(CWnd* window) = 0;
  // What the host told the user outside message boxes (its message
  // window), every one so far, in order.
  virtual std::vector<std::wstring> Messages() const { return {}; }
};
using OfficeFactory = std::function<std::unique_ptr<Office>()>;

// The outcome of one event: 200 done, 400 not an event, 404 no such window,
// control, item or entry (nothing changed), 409 the window is not the one
// that takes events now (a modal one is open above it), 422 the window
// refused it (the driver's text in error).
struct Reply {
  int status = 200;
  long long seq = 0;
  std::string error;
};

using Event = std::map<std::string, std::string>;

class Clerk {
 public:
  // published is called on the clerk's thread with each new state.
  Clerk(int id, OfficeFactory office, std::function<void(const std::string&)> published = {});
  ~Clerk();  // End() and waits for the thread
  Clerk(const Clerk&) = delete;
  Clerk& operator=(const Clerk&) = delete;

  int Id() const { return id_; }
  // Queues an event; done gets its reply on the clerk's thread once the
  // event was applied and the state after it published.
  void Post(Event event, std::function<void(const Reply&)> done);
  // The latest state (JSON) and its number.
  std::string State() const;
  long long Seq() const;
  // The tab went away: every open window ends as its Cancel would, the
  // innermost first; then the list windows close and the thread ends.
  void End();
  bool Ended() const;

 private:
  class Driver;
  struct Queued {
    Event event;
    std::function<void(const Reply&)> done;
  };
  struct Window {
    int key;
    CWnd* wnd;
    HWND hwnd;
    std::wstring title;
    bool modal;
    std::string entry;  // the main window's entry that opened it
  };

  void Run();
  // Publishes, completes the event in hand, and waits for the next event;
  // none once the clerk ends.
  std::optional<Queued> Next();
  void Publish();
  void Complete(int status, std::string error);
  // Applies an event addressed to a window; throws RefusedEvent.
  void Apply(const Event& event);
  void ApplyToWindow(Window& w, const Event& event);
  Window* Find(int key);

  const int id_;
  OfficeFactory makeOffice_;
  std::function<void(const std::string&)> published_;
  std::unique_ptr<Office> office_;
  std::unique_ptr<Driver> driver_;
  std::vector<Window> windows_;
  int nextKey_ = 1;
  std::string lastError_;
  std::optional<std::function<void(const Reply&)>> pending_;
  int pendingStatus_ = 200;
  std::string pendingError_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  bool ending_ = false;
  bool ended_ = false;
  std::string state_;
  std::string lastText_;
  long long seq_ = 0;
  std::thread thread_;

  // The clerk's thread's own: what the driver shows now.
  struct Box;
  struct Popup;
  std::unique_ptr<Box> box_;
  std::unique_ptr<Popup> popup_;
  std::map<HWND, std::string> progress_;
};

}  // namespace ui::web
