/*
 * Runs one clerk's windows on a thread of its own and lets a web page act as the user. Post()
 * queues events from other threads; the clerk's thread takes them through Next(), which first
 * publishes the state as JSON and answers the previous event. Apply() picks the main window or an
 * open one, and ApplyToWindow() acts on the control. Dialogs, message boxes and menus run nested
 * loops in Driver on the same Next(), so the innermost loop receives the events. mutex_ guards the
 * queue, the end flags and the published state.
 */
#include "platform/ui/web/clerk.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/com/api.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/driver.h"
#include "platform/ui/flex.h"
#include "platform/ui/menu.h"
#include "platform/ui/progress.h"
#include "platform/ui/sheet.h"
#include "platform/ui/shell.h"
#include "platform/ui/web/json.h"
#include "platform/ui/web/state.h"

namespace ui::web {

// Exists while a message box is waiting, so that Publish() can show it; box_ is null otherwise.
struct Clerk::Box {
  MessageBoxInfo info;
};
struct Clerk::Popup {
  CMenu menu;
  CWnd* owner = nullptr;
};

namespace {

// Throws a status and text pair. It is not a std::exception, so handlers for that type let it
// pass; the event loops catch it and make it the event's reply.
[[noreturn]] void Refuse(int status, std::string error) { throw std::pair<int, std::string>(status, std::move(error)); }

// A missing field reads as an empty one. The returned reference lives as long as the event, or for
// good when it is the shared empty string.
const std::string& Field(const Event& e, const char* name) {
  static const std::string none;
  auto it = e.find(name);
  return it == e.end() ? none : it->second;
}

// The fallback covers a missing or empty field, not a malformed one, which is refused with 400 in
// either case.
long long Number(const Event& e, const char* name, std::optional<long long> fallback = std::nullopt) {
  const std::string& t = Field(e, name);
  if (t.empty()) {
    if (fallback) return *fallback;
    Refuse(400, std::string("the event has no ") + name);
  }
  size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(t, &used);
  } catch (...) {
    used = 0;
  }
  // stoll() stops at the first character that is no digit: "12x" gives used 2 against a size of 3
  // and is refused. Text that makes it throw leaves used at 0 and fails the same test.
  if (used != t.size() || t.empty()) Refuse(400, std::string("the event's ") + name + " is no whole number");
  return v;
}

// The visible control of that id in a window that is no dialog (a list window).
CWnd* LocateIn(CWnd& w, UINT id) {
  // Walks the tree with a stack of its own. A hidden match is only remembered, because a visible
  // control with the same id may still turn up; it leads to 422, while no match at all returns
  // null.
  std::vector<CWnd*> todo{&w};
  CWnd* hidden = nullptr;
  while (!todo.empty()) {
    CWnd* p = todo.back();
    todo.pop_back();
    for (CWnd* c : p->GetChildren()) {
      if (c->IsChild() && c->GetDlgCtrlID() == id) {
        if (c->IsWindowVisible()) return c;
        hidden = c;
      }
      todo.push_back(c);
    }
  }
  if (hidden) Refuse(422, Utf8(hidden->Describe() + L" is hidden"));
  return nullptr;
}

// False means disabled as well as absent; HasCommand() tells the two apart, so callers can answer
// 422 or 404.
bool Offers(const CMenu& menu, UINT cmd) {
  for (const auto& item : menu.Items()) {
    if (item.popup && Offers(*item.popup, cmd)) return true;
    if (!item.popup && !(item.flags & MF_SEPARATOR) && item.id == cmd) return !(item.flags & (MF_GRAYED | MF_DISABLED));
  }
  return false;
}

bool HasCommand(const CMenu& menu, UINT cmd) {
  for (const auto& item : menu.Items()) {
    if (item.popup && HasCommand(*item.popup, cmd)) return true;
    if (!item.popup && !(item.flags & MF_SEPARATOR) && item.id == cmd) return true;
  }
  return false;
}

}  // namespace

// The driver of the clerk's thread: each modal window waits for the page.
class Clerk::Driver : public ui::Driver {
 public:
  explicit Driver(Clerk& clerk) : clerk_(clerk) {}

  // Runs inside the call that opened the dialog, often Apply() itself, and returns once the dialog
  // has ended. Dialogs opened from here nest another such loop.
  void RunDialog(CDialog& dlg) override {
    Clerk& c = clerk_;
    const int key = c.nextKey_++;
    c.windows_.push_back({key, &dlg, dlg.GetSafeHwnd(), {}, true, {}});
    // Removes the entry however the loop is left, exceptions included. It goes by key, as
    // Publish() may already have erased the entry and positions shift.
    struct Pop {
      Clerk& c;
      int key;
      ~Pop() {
        c.windows_.erase(std::remove_if(c.windows_.begin(), c.windows_.end(), [&](const Window& w) { return w.key == key; }),
                         c.windows_.end());
      }
    } pop{c, key};
    // Handles messages posted while the dialog was being set up, so the first published state
    // shows their effect.
    PumpMessages();
    while (!dlg.IsEnded()) {
      auto next = c.Next();
      if (!next) {
        // The tab went away: Cancel, as the user would; closed if it stays.
        try {
          user::Cancel(dlg);
          PumpMessages();
        } catch (const std::exception&) {
        }
        // Ends a dialog that refused Cancel. Next() keeps returning nothing once the clerk is
        // ending, so the loops outside this one unwind in turn.
        if (!dlg.IsEnded()) dlg.EndDialog(IDCANCEL);
        return;
      }
      // The reply is kept for the next Next(), whichever loop calls it. If this event opens
      // another dialog, that dialog's loop answers it while Apply() is still running here.
      c.pending_ = std::move(next->done);
      c.pendingStatus_ = 200;
      c.pendingError_.clear();
      try {
        c.Apply(next->event);
        PumpMessages();
      } catch (const std::pair<int, std::string>& refused) {
        c.pendingStatus_ = refused.first;
        c.pendingError_ = refused.second;
      }
    }
  }

  // Blocks the code that asked until a button of the box is named. The accepted event is answered
  // later, at the following Next(), when that code has gone on.
  int AnswerMessageBox(const MessageBoxInfo& box) override {
    Clerk& c = clerk_;
    c.box_ = std::make_unique<Box>(Box{box});
    struct Clear {
      Clerk& c;
      ~Clear() { c.box_.reset(); }
    } clear{c};
    for (;;) {
      auto next = c.Next();
      if (!next) {
        // Closing: what Cancel would answer, else No, else the default.
        for (int answer : {IDCANCEL, IDNO})
          if (std::find(box.buttons.begin(), box.buttons.end(), answer) != box.buttons.end()) return answer;
        // Reached by a box with neither Cancel nor No, for example one with just OK.
        return box.defaultButton;
      }
      c.pending_ = std::move(next->done);
      c.pendingStatus_ = 200;
      c.pendingError_.clear();
      if (Field(next->event, "do") != "answer") {
        c.pendingStatus_ = 409;
        c.pendingError_ = "a message box is open: answer it first";
        // The refusal is delivered by Next() at the top of the loop, and the box stays open.
        continue;
      }
      try {
        const long long answer = Number(next->event, "answer");
        if (std::find(box.buttons.begin(), box.buttons.end(), answer) == box.buttons.end())
          Refuse(404, "the message box has no such button");
        return static_cast<int>(answer);
      } catch (const std::pair<int, std::string>& refused) {
        c.pendingStatus_ = refused.first;
        c.pendingError_ = refused.second;
      }
    }
  }

  // Returns the chosen command, or 0 when the menu is dismissed, which an event without cmd also
  // does.
  UINT ChooseMenuItem(const CMenu& menu, CWnd* owner) override {
    Clerk& c = clerk_;
    c.popup_ = std::make_unique<Popup>(Popup{menu, owner});
    struct Clear {
      Clerk& c;
      ~Clear() { c.popup_.reset(); }
    } clear{c};
    for (;;) {
      auto next = c.Next();
      if (!next) return 0;
      c.pending_ = std::move(next->done);
      c.pendingStatus_ = 200;
      c.pendingError_.clear();
      if (Field(next->event, "do") != "menu") {
        c.pendingStatus_ = 409;
        c.pendingError_ = "a menu is open: choose from it or dismiss it";
        continue;
      }
      try {
        const long long cmd = Number(next->event, "cmd", 0);
        if (cmd == 0) return 0;
        // Existence is checked first, so an unknown command gets 404 and a greyed one 422.
        if (!HasCommand(menu, static_cast<UINT>(cmd))) Refuse(404, "the menu has no such command");
        if (!Offers(menu, static_cast<UINT>(cmd))) Refuse(422, "the menu's command is disabled");
        return static_cast<UINT>(cmd);
      } catch (const std::pair<int, std::string>& refused) {
        c.pendingStatus_ = refused.first;
        c.pendingError_ = refused.second;
      }
    }
  }

  void ProgressChanged(CProgressWnd& progress) override {
    JsonWriter out;
    WriteProgress(out, progress);
    // Keeps the finished JSON under the window's handle, so Publish() need not touch the progress
    // window again and can drop the entry once the handle is dead.
    clerk_.progress_[progress.GetSafeHwnd()] = out.Text();
    // Publishes at once, without waiting for the running work to come back to Next().
    clerk_.Publish();
  }

 private:
  Clerk& clerk_;
};

// The driver and a first state with seq 0 are in place before the thread starts, since Run() uses
// the one and State() may be asked for the other right away.
Clerk::Clerk(int id, OfficeFactory office, std::function<void(const std::string&)> published)
    : id_(id), makeOffice_(std::move(office)), published_(std::move(published)) {
  driver_ = std::make_unique<Driver>(*this);
  {
    JsonWriter out;
    out.Open().Member("clerk", id_).Member("seq", 0).Member("starting", true).Close();
    state_ = out.Text();
  }
  thread_ = std::thread([this] { Run(); });
}

// Joining waits until the windows have been closed and the office released, so this must run on a
// thread other than the clerk's.
Clerk::~Clerk() {
  End();
  if (thread_.joinable()) thread_.join();
}

// Called from other threads. An accepted event's done runs later on the clerk's thread; after
// End() it is called here, on the caller's thread, with 404.
void Clerk::Post(Event event, std::function<void(const Reply&)> done) {
  std::unique_lock lock(mutex_);
  if (ending_) {
    // Released before the callback, which may call back into the clerk and lock mutex_ again.
    lock.unlock();
    if (done) done(Reply{404, seq_, "the clerk's windows are closed"});
    return;
  }
  queue_.push_back({std::move(event), std::move(done)});
  wake_.notify_all();
}

std::string Clerk::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

long long Clerk::Seq() const {
  std::lock_guard lock(mutex_);
  return seq_;
}

// Sets the flag and wakes the thread without waiting for it; Ended() turns true when the windows
// are closed.
void Clerk::End() {
  std::lock_guard lock(mutex_);
  ending_ = true;
  wake_.notify_all();
}

bool Clerk::Ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

void Clerk::Run() {
  // Installs the driver for this thread, so modal windows opened by the office come to Driver
  // instead of waiting for a real user.
  DriverScope scope(*driver_);
  try {
    office_ = makeOffice_();
  } catch (const std::exception& e) {
    // The thread carries on without an office: the message is published as the error, and an
    // attempt to open an entry is refused with 422.
    lastError_ = e.what();
  }
  while (auto next = Next()) {
    pending_ = std::move(next->done);
    pendingStatus_ = 200;
    pendingError_.clear();
    try {
      Apply(next->event);
      PumpMessages();
    } catch (const std::pair<int, std::string>& refused) {
      pendingStatus_ = refused.first;
      pendingError_ = refused.second;
    }
  }
  // The list windows close, the last opened first.
  while (!windows_.empty()) {
    Window w = windows_.back();
    windows_.pop_back();
    // Modal entries are left out, as their own loops remove them, and the handle is checked
    // because closing one window may have destroyed another.
    if (office_ && !w.modal && ::IsWindow(w.hwnd)) {
      try {
        office_->Close(w.wnd);
      } catch (const std::exception&) {
      }
    }
  }
  // Released on the thread that created it, before ended_ is set.
  office_.reset();
  std::deque<Queued> left;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    // ending_ is already set, so Post() adds nothing more. The events are swapped out under the
    // lock and refused after it is released.
    left.swap(queue_);
  }
  Complete(404, "the clerk's windows are closed");
  for (auto& q : left)
    if (q.done) q.done(Reply{404, seq_, "the clerk's windows are closed"});
}

// Publishes before it completes the previous event, so the seq in that reply belongs to a state
// that shows the event's effect. Returns nothing once the clerk is ending.
std::optional<Clerk::Queued> Clerk::Next() {
  Publish();
  Complete(pendingStatus_, pendingError_);
  std::unique_lock lock(mutex_);
  for (;;) {
    // Tested before the queue, so events still waiting at the end are left for Run() to refuse.
    if (ending_) return std::nullopt;
    if (!queue_.empty()) {
      Queued q = std::move(queue_.front());
      queue_.pop_front();
      return q;
    }
    // Post() and End() wake this early. Messages posted to the windows do not, hence the look
    // every 50 ms.
    wake_.wait_for(lock, std::chrono::milliseconds(50));
    if (ending_ || !queue_.empty()) continue;
    // Work other threads posted to this one's windows.
    lock.unlock();
    // Pumped without the lock: a handler may open a dialog, whose loop enters Next() and takes
    // mutex_ itself.
    const bool pumped = PumpMessages() > 0;
    if (pumped) Publish();
    lock.lock();
  }
}

void Clerk::Complete(int status, std::string error) {
  if (!pending_) return;
  auto done = std::move(*pending_);
  // Cleared before done is called, so the same event cannot be answered twice.
  pending_.reset();
  if (status != 200) lastError_ = error;
  else lastError_.clear();
  if (done) done(Reply{status, Seq(), std::move(error)});
}

void Clerk::Publish() {
  // Windows that closed themselves are gone.
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const Window& w) { return !::IsWindow(w.hwnd); }),
                 windows_.end());
  for (auto it = progress_.begin(); it != progress_.end();)
    it = ::IsWindow(it->first) ? std::next(it) : progress_.erase(it);
  std::string text;
  long long seq;
  {
    std::lock_guard lock(mutex_);
    // The number goes into the text now and into seq_ below, together with state_, so a reader can
    // match the two.
    seq = seq_ + 1;
  }
  JsonWriter out;
  out.Open().Member("clerk", id_).Member("seq", seq);
  if (!lastError_.empty() || !pendingError_.empty())
    out.Member("error", pendingError_.empty() ? lastError_ : pendingError_);
  out.Key("main").Open();
  if (office_) {
    out.Member("company", office_->Company()).Member("period", office_->Period()).Key("menu").OpenArray();
    for (const Entry& e : office_->Entries())
      out.Open().Member("open", e.name).Member("text", e.text).Member("group", e.group).Close();
    out.CloseArray();
    // The host's message window: its latest lines.
    const auto messages = office_->Messages();
    out.Key("messages").OpenArray();
    // Shows the last 20: with 25 messages i starts at 5. The comparison keeps the unsigned
    // subtraction from wrapping when there are fewer.
    for (size_t i = messages.size() > 20 ? messages.size() - 20 : 0; i < messages.size(); ++i) out.Value(messages[i]);
    out.CloseArray();
  }
  out.Close();
  out.Key("windows").OpenArray();
  for (const Window& w : windows_) {
    out.Open().Member("window", w.key).Member("modal", w.modal);
    WriteWindow(out, *w.wnd);
    if (!w.title.empty()) out.Member("caption", w.title);
    out.Close();
  }
  out.CloseArray();
  if (box_) {
    out.Key("messageBox");
    WriteMessageBox(out, box_->info);
  }
  if (popup_) {
    out.Key("popup");
    WriteMenu(out, popup_->menu, nullptr);
  }
  out.Key("progress").OpenArray();
  for (const auto& [hwnd, json] : progress_) out.Raw(json);
  out.CloseArray();
  out.Key("opened").OpenArray();
  // The list belongs to the whole process, so it holds addresses opened for other clerks too.
  for (const std::wstring& a : ShellOpenedAddresses()) out.Value(a);
  out.CloseArray();
  out.Close();
  text = out.Text();
  {
    std::lock_guard lock(mutex_);
    if (text == lastText_) return;
    lastText_ = text;
    seq_ = seq;
    state_ = text;
  }
  // Called after the lock is released, so the receiver may ask for State() or Seq().
  if (published_) published_(text);
}

// The pointer leads into windows_ and holds until that vector changes.
Clerk::Window* Clerk::Find(int key) {
  for (Window& w : windows_)
    if (w.key == key && ::IsWindow(w.hwnd)) return &w;
  return nullptr;
}

// Window 0, or none named, means the main window. Errors leave as a status and text pair: 400 for
// a malformed event, 404 for something unknown, 409 for the wrong moment and 422 for a refusal.
void Clerk::Apply(const Event& e) {
  const std::string& what = Field(e, "do");
  if (what.empty()) Refuse(400, "the event names nothing to do (do)");
  // An open box or menu takes its own events in Driver, so one that arrives here has nothing to
  // answer.
  if (what == "answer") Refuse(409, "no message box is open");
  if (what == "menu") Refuse(409, "no menu is open");
  const long long key = Number(e, "window", 0);
  const Window* top = nullptr;
  // Dialogs are appended as they open, so the last modal entry is the innermost one, the only
  // window that may be used.
  for (const Window& w : windows_)
    if (w.modal) top = &w;
  if (key == 0) {
    if (what != "open") Refuse(404, "the main window has no such action");
    if (!office_) Refuse(422, lastError_.empty() ? "the company is not open" : lastError_);
    if (top) Refuse(409, "a modal window is open");
    const std::string& name = Field(e, "name");
    const auto entries = office_->Entries();
    if (std::none_of(entries.begin(), entries.end(), [&](const Entry& x) { return x.name == name; }))
      Refuse(404, "the main window offers no " + name);
    // A list window already open is shown again, not opened twice.
    for (const Window& w : windows_)
      if (!w.modal && w.entry == name) return;
    std::optional<Office::Opened> opened;
    try {
      // May open modal dialogs, whose loops take further events before this call returns.
      opened = office_->Open(name);
    } catch (const std::exception& ex) {
      Refuse(422, ex.what());
    }
    // An entry that leaves no window behind needs no record.
    if (opened && opened->window)
      windows_.push_back({nextKey_++, opened->window, opened->window->GetSafeHwnd(), opened->title, false, name});
    return;
  }
  Window* w = Find(static_cast<int>(key));
  if (!w) Refuse(404, "no window " + std::to_string(key));
  if (top && top->key != w->key) Refuse(409, "a modal window is open above it");
  ApplyToWindow(*w, e);
}

// Works in two ways: a dialog's control is mostly operated through the user:: functions by id, a
// list window's control directly through UserTarget. Actions on the whole window come first, as
// they need no ctl.
void Clerk::ApplyToWindow(Window& w, const Event& e) {
  const std::string& what = Field(e, "do");
  CWnd& wnd = *w.wnd;
  auto* dlg = dynamic_cast<CDialog*>(&wnd);
  auto id = [&] { return static_cast<UINT>(Number(e, "ctl")); };
  // In a dialog hidden controls are found too, unlike in LocateIn(); the user:: call then decides
  // whether the control can be used.
  auto control = [&](UINT ctl) -> CWnd* {
    CWnd* c = dlg ? nullptr : LocateIn(wnd, ctl);
    if (dlg) {
      std::vector<CWnd*> todo{dlg};
      while (!todo.empty() && !c) {
        CWnd* p = todo.back();
        todo.pop_back();
        for (CWnd* k : p->GetChildren()) {
          if (k->IsChild() && k->GetDlgCtrlID() == ctl) c = k;
          todo.push_back(k);
        }
      }
    }
    return c;
  };
  auto missing = [&](UINT ctl) {
    Refuse(404, "no control " + std::to_string(ctl) + " in window " + std::to_string(w.key));
  };
  try {
    if (what == "command") {
      const UINT cmd = static_cast<UINT>(Number(e, "cmd"));
      CMenu* menu = wnd.GetMenu();
      if (!menu || !HasCommand(*menu, cmd)) Refuse(404, "the window's menu has no command " + std::to_string(cmd));
      CCmdUI state(cmd);
      // The window's update handler may disable the command or leave enabled() unset; in the
      // latter case the menu's own flags decide.
      if ((wnd.UpdateCmdUI(state) && state.enabled() && !*state.enabled()) || !Offers(*menu, cmd))
        Refuse(422, "the command " + std::to_string(cmd) + " is disabled");
      wnd.SendCommand(cmd);
      return;
    }
    if (what == "resize") {
      const long long width = Number(e, "width"), height = Number(e, "height");
      // Bounds the values before they are narrowed to int.
      if (width <= 0 || height <= 0 || width > 10000 || height > 10000) Refuse(400, "no such size");
      // As a corner drag: the window's layout rules and minimum size apply.
      ResizeWindow(wnd, static_cast<int>(width), static_cast<int>(height));
      return;
    }
    // With a ctl the key goes to that control further down; without one it goes to the window.
    if (what == "key" && Number(e, "ctl", 0) == 0) {
      if (dlg) user::Key(*dlg, 0, static_cast<UINT>(Number(e, "vk")), static_cast<UINT>(Number(e, "mods", 0)));
      else PressKey(wnd.GetSafeHwnd(), static_cast<UINT>(Number(e, "vk")), static_cast<UINT>(Number(e, "mods", 0)));
      return;
    }
    if (what == "cancel") {
      if (!dlg) Refuse(422, "a list window closes from the main window");
      user::Cancel(*dlg);
      return;
    }
    if (what == "page") {
      if (!dynamic_cast<CPropertySheet*>(&wnd)) Refuse(404, "the window has no pages");
      // dlg is not null here: a CPropertySheet is a CDialog, so both casts succeed together.
      user::TurnToPage(*dlg, static_cast<int>(Number(e, "index")));
      return;
    }
    if (what == "close") {
      if (w.modal) Refuse(422, "a modal window closes with its own buttons");
      // Copied first, because the erase removes the entry that w refers to.
      CWnd* closing = w.wnd;
      windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](const Window& x) { return x.wnd == closing; }),
                     windows_.end());
      office_->Close(closing);
      return;
    }
    const UINT ctl = id();
    CWnd* found = control(ctl);
    if (!found && dlg && what == "press") {
      // A toolbar button has no window of its own.
      try {
        user::Press(*dlg, ctl);
      } catch (const DriverError&) {
        missing(ctl);
      }
      return;
    }
    if (!found) missing(ctl);
    CWnd& c = *found;
    auto* target = dynamic_cast<UserTarget*>(&c);
    // The UserTarget calls return an empty text for success and the reason otherwise, which
    // becomes a 422.
    auto done = [&](const std::wstring& why) {
      if (!why.empty()) throw DriverError(c.Describe() + L": " + why);
    };
    // Makes the checks for controls used without the user:: functions. A read-only control is
    // refused just for actions that edit, so its rows can still be picked.
    auto usable = [&](bool editing) {
      if (!c.IsEnabledForUser()) throw DriverError(c.Describe() + L" is disabled");
      if (editing && c.IsReadOnly()) throw DriverError(c.Describe() + L" is read-only");
      if (!target) throw DriverError(c.Describe() + L" cannot be used");
    };
    const std::wstring text = com::from_utf8(Field(e, "text"));
    if (what == "type") {
      if (dlg) return user::Type(*dlg, ctl, text);
      usable(true);
      return done(target->UserType(text));
    }
    if (what == "choose") {
      // An index wins over the text when the event carries both.
      if (e.count("index")) {
        const int index = static_cast<int>(Number(e, "index"));
        if (dlg) return user::ChooseIndex(*dlg, ctl, index);
        usable(true);
        return done(target->UserChooseIndex(index));
      }
      if (dlg) return user::Choose(*dlg, ctl, text);
      usable(true);
      return done(target->UserChoose(text));
    }
    if (what == "tick") {
      const int state = static_cast<int>(Number(e, "state", 1));
      if (dlg) return user::Tick(*dlg, ctl, state);
      usable(true);
      return done(target->UserTick(state));
    }
    if (what == "radio") {
      if (dlg) return user::Radio(*dlg, ctl);
      usable(true);
      return done(target->UserClick());
    }
    if (what == "press") {
      if (dlg) return user::Press(*dlg, ctl);
      // In a list window ctl names the toolbar and cmd the button on it.
      if (auto* tb = dynamic_cast<CToolBar*>(&c)) {
        const UINT cmd = static_cast<UINT>(Number(e, "cmd"));
        const CToolBar::Button* b = tb->FindButton(cmd);
        if (!b) Refuse(404, "the toolbar has no button " + std::to_string(cmd));
        if (!b->visible || !b->enabled || !tb->IsEnabledForUser())
          throw DriverError(L"toolbar button " + std::to_wstring(cmd) + L" is disabled");
        tb->ClickButton(cmd);
        return;
      }
      usable(false);
      return done(target->UserClick());
    }
    if (what == "pick" || what == "dblclick") {
      const int row = static_cast<int>(Number(e, "row"));
      if (dlg) user::PickRow(*dlg, ctl, row);
      else {
        usable(false);
        done(target->UserPickRow(row));
      }
      // Sent after the row was picked, so the handler finds it current.
      if (what == "dblclick") c.NotifyParent(NM_DBLCLK);
      return;
    }
    if (what == "cell") {
      // Typed into a grid's cell and left: the grid's own editing takes it.
      usable(true);
      // Has no separate path for dialogs, so usable() is applied to both kinds of window.
      return done(target->UserEditCell(static_cast<int>(Number(e, "row")), static_cast<int>(Number(e, "col")), text));
    }
        if (what == "spin") {
      const int steps = static_cast<int>(Number(e, "steps"));
      if (dlg) return user::Spin(*dlg, ctl, steps);
      usable(false);
      return done(target->UserArrows(steps));
    }
    if (what == "rightclick") {
      // -1 stands for a click that names no row.
      const int row = static_cast<int>(Number(e, "row", -1));
      if (dlg) return user::RightClick(*dlg, ctl, row);
      usable(false);
      return done(target->UserRightClick(row));
    }
    if (what == "sort") {
      // A click on a grid's column head.
      const int col = static_cast<int>(Number(e, "col"));
      if (dlg) return user::SortColumn(*dlg, ctl, col);
      usable(false);
      return done(target->UserSortColumn(col));
    }
    if (what == "hover") {
      if (dlg) return user::Hover(*dlg, ctl);
      c.SendMessage(WM_TOOLTIP_REQUEST, 0, reinterpret_cast<LPARAM>(&c));
      return;
    }
    if (what == "key") {
      const UINT vk = static_cast<UINT>(Number(e, "vk")), mods = static_cast<UINT>(Number(e, "mods", 0));
      if (dlg) return user::Key(*dlg, ctl, vk, mods);
      PressKey(c.GetSafeHwnd(), vk, mods);
      return;
    }
    if (what == "leave") {
      // The field loses the focus to its window, and a field of text tells its window it was left.
      if (c.HasFocus()) {
        wnd.SetFocus();
        const Kind k = c.GetKind();
        // EN_KILLFOCUS is sent by hand for these kinds. A control without the focus is skipped, so
        // a repeated leave does not report twice.
        if (k == Kind::Edit || k == Kind::CurrencyEdit || k == Kind::DateEdit || k == Kind::TimeEdit)
          c.NotifyParent(EN_KILLFOCUS);
      }
      return;
    }
    Refuse(400, "no such action " + what);
  } catch (const DriverError& refused) {
    Refuse(422, Utf8(refused.message()));
  }
}

}  // namespace ui::web
