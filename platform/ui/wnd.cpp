/*
 * Implements a window system in plain C++ with Win32-style calls: a locked table maps each handle
 * to its CWnd, its queue and the thread that registered it. SendMessage calls WindowProc directly
 * on that thread; from another thread it queues the message and blocks until the owner pumps.
 * WindowProc tries mapped handlers first, turns WM_COMMAND and WM_NOTIFY into a CmdMsg that climbs
 * the parent chain, and leaves the rest to DefWindowProc. The child_ flag decides how far walks
 * go: a top-level window may have a parent_, yet most state walks end at it while command routing
 * goes on.
 */
#include "platform/ui/wnd.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/help.h"

namespace ui {

// The queue of one thread's windows: messages posted to them, and messages
// sent to them from other threads (the sender waits for the reply).
class MessageQueue {
 public:
  struct Entry {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    // Null for a posted message. Dispatch reads its presence as "a sender is blocked on this", so
    // each path that drops an entry with a reply must still set a value.
    std::shared_ptr<std::promise<LRESULT>> reply;
  };

  ~MessageQueue() { Close(); }

  // The closed_ test shares the lock with Close, so an entry is either refused here or found by
  // Close. Without that, a sender could wait on a promise that nobody fulfils.
  bool Push(Entry e) {
    std::lock_guard lock(m_);
    if (closed_) return false;
    q_.push_back(std::move(e));
    cv_.notify_all();
    return true;
  }

  // Handles the messages queued when it starts; later ones wait for the next pump.
  size_t Pump() {
    // Taking the count first keeps a handler that posts to its own thread from extending this
    // pump. With 3 messages queued and the first posting a fourth, this returns 3.
    size_t count;
    {
      std::lock_guard lock(m_);
      count = q_.size();
    }
    size_t handled = 0;
    for (; handled < count; ++handled) {
      Entry e;
      {
        std::lock_guard lock(m_);
        // A handler may itself pump and drain the queue, so fewer than count messages can be left.
        if (q_.empty()) break;
        e = std::move(q_.front());
        q_.pop_front();
      }
      // Runs with m_ released, because handlers may post or pump on this same queue and std::mutex
      // can't be locked twice by one thread.
      Dispatch(e);
    }
    return handled;
  }

  // True means a message is ready; a timeout or a queue closed while empty gives false.
  bool Wait(int milliseconds) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return !q_.empty() || closed_; }) &&
           !q_.empty();
  }

  // The owner thread ended: senders still waiting get 0.
  void Close() {
    // The entries are moved out so that the promises are fulfilled after the lock is released. A
    // second Close finds the queue empty and does nothing.
    std::deque<Entry> left;
    {
      std::lock_guard lock(m_);
      closed_ = true;
      left.swap(q_);
    }
    for (auto& e : left)
      if (e.reply) e.reply->set_value(0);
  }

 private:
  static void Dispatch(Entry& e) {
    // The handle is looked up at dispatch time because the window may have been destroyed while
    // the message was queued.
    CWnd* wnd = CWnd::FromHandle(e.hwnd);
    if (!wnd) {
      if (e.reply) e.reply->set_value(0);
      return;
    }
    LRESULT r = 0;
    try {
      if (e.reply) {
        // A sent message goes straight to WindowProc, while a posted one goes through
        // DispatchInput, so PreTranslateMessage can consume it first.
        r = wnd->WindowProc(e.msg, e.wParam, e.lParam);
      } else {
        MSG m{e.hwnd, e.msg, e.wParam, e.lParam};
        r = DispatchInput(m);
      }
    } catch (...) {
      // The sender is released with 0 before the exception continues out of Pump on the owner
      // thread. Messages not yet handled stay queued.
      if (e.reply) e.reply->set_value(0);
      throw;
    }
    if (e.reply) e.reply->set_value(r);
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Entry> q_;
  bool closed_ = false;
};

namespace {

// Closes the queue when its thread ends. Windows and table entries share the queue and may outlive
// the thread, so its own destructor could come too late for blocked senders.
struct ThreadQueueHolder {
  std::shared_ptr<MessageQueue> queue = std::make_shared<MessageQueue>();
  ~ThreadQueueHolder() { queue->Close(); }
};

std::shared_ptr<MessageQueue> ThreadQueue() {
  thread_local ThreadQueueHolder holder;
  return holder.queue;
}

struct HandleEntry {
  CWnd* wnd;
  std::shared_ptr<MessageQueue> queue;
  std::thread::id owner;
};

struct Handles {
  std::mutex m;
  std::unordered_map<HWND, HandleEntry> map;
  // Handles run 0x10000, 0x10004, 0x10008 and so on. The counter isn't wound back when a window
  // goes, so an old handle doesn't come to name a newer window.
  uintptr_t next = 0x10000;
};

Handles& handles() {
  static Handles h;
  return h;
}

// Each thread has its own focus window. This pointer owns nothing; Detach clears it when the
// focused window goes.
thread_local CWnd* t_focus = nullptr;
std::atomic<CWnd*> g_mainWnd{nullptr};

}  // namespace

const wchar_t* IconName(IconKind kind) {
  switch (kind) {
    case IconKind::None: return L"none";
    case IconKind::Information: return L"information";
    case IconKind::Warning: return L"warning";
    case IconKind::Error: return L"error";
    case IconKind::Question: return L"question";
  }
  return L"?";
}

// The icon is a number within the masked bits, not a set of flags, so the masked value is compared
// as a whole.
IconKind IconFromStyle(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return IconKind::Error;
    case MB_ICONQUESTION: return IconKind::Question;
    case MB_ICONWARNING: return IconKind::Warning;
    case MB_ICONINFORMATION: return IconKind::Information;
    default: return IconKind::None;
  }
}

CWnd::CWnd() = default;

// Virtual calls made from here reach CWnd's own versions, because the derived part of the object
// is already gone.
CWnd::~CWnd() { DestroyWindow(); }

// Ties the window to the calling thread: messages from other threads are handled when this thread
// pumps.
void CWnd::Register() {
  queue_ = ThreadQueue();
  auto& h = handles();
  std::lock_guard lock(h.m);
  hwnd_ = reinterpret_cast<HWND>(h.next);
  h.next += 4;
  h.map[hwnd_] = HandleEntry{this, queue_, std::this_thread::get_id()};
}

void CWnd::Detach() {
  if (!hwnd_) return;
  auto& h = handles();
  {
    std::lock_guard lock(h.m);
    h.map.erase(hwnd_);
  }
  hwnd_ = nullptr;
  queue_.reset();
  if (t_focus == this) t_focus = nullptr;
  // The exchange clears the main window only if it is this one. It writes the current value into
  // its first argument on a mismatch, hence the local copy.
  CWnd* self = this;
  g_mainWnd.compare_exchange_strong(self, nullptr);
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  auto& h = handles();
  std::lock_guard lock(h.m);
  auto it = h.map.find(hwnd);
  return it == h.map.end() ? nullptr : it->second.wnd;
}

BOOL CWnd::Create(CWnd* parent, UINT id, std::wstring_view text, DWORD style, const RECT& rect) {
  if (IsWindow()) return FALSE;
  parent_ = parent;
  child_ = parent != nullptr;
  id_ = id;
  text_ = std::wstring(text);
  // These bits live in visible_, enabled_ and child_, not in style_; GetStyle puts them back.
  style_ = style & ~(WS_VISIBLE | WS_DISABLED | WS_CHILD);
  enabled_ = (style & WS_DISABLED) == 0;
  visible_ = true;
  rect_ = rect;
  // The handle and the parent's list entry exist before OnCreate runs, so code there can send
  // messages and look the window up.
  Register();
  if (parent_) parent_->children_.push_back(this);
  OnCreate();
  return TRUE;
}

// The parent is kept as an owner: commands still route to it, but the window isn't added to its
// children_. OnCreate isn't called here.
void CWnd::CreateTopLevel(CWnd* parent, std::wstring_view text, const RECT& rect) {
  parent_ = parent;
  child_ = false;
  id_ = 0;
  text_ = std::wstring(text);
  rect_ = rect;
  enabled_ = true;
  visible_ = true;
  Register();
}

// Copies what the user sees and leaves out identity: handle, id, parent, children and handler maps
// stay with their own window.
void CWnd::TakeStateFrom(const CWnd& other) {
  text_ = other.text_;
  style_ = other.style_;
  enabled_ = other.enabled_;
  visible_ = other.visible_;
  readOnly_ = other.readOnly_;
  rect_ = other.rect_;
  info_ = other.info_;
  balloon_ = other.balloon_;
}

// Swaps this object in for an existing control of the same kind. It takes over the control's
// state, id and place in the parent's child order, which matters because GetDlgItem returns the
// first match.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent || IsWindow()) return FALSE;
  CWnd* old = parent->GetDlgItem(id);
  if (!old || old == this || old->GetKind() != GetKind()) return FALSE;
  TakeStateFrom(*old);
  parent_ = parent;
  child_ = true;
  id_ = id;
  Register();
  auto& kids = parent->children_;
  *std::find(kids.begin(), kids.end(), old) = this;
  // The old control is cut off from the parent before it is destroyed, so its teardown can't route
  // commands there or touch the child list.
  old->parent_ = nullptr;
  old->child_ = false;
  old->DestroyWindow();
  // Deletes the old object if the parent owned it, so old must not be used after this. One owned
  // elsewhere is destroyed as a window but not deleted here.
  auto& owned = parent->owned_;
  owned.erase(std::remove_if(owned.begin(), owned.end(), [&](const auto& p) { return p.get() == old; }),
              owned.end());
  OnCreate();
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!IsWindow()) return FALSE;
  // Runs first, while the handle, the children and the parent link still exist.
  OnDestroy();
  // Iterates over a copy because each child removes itself from children_ as it is destroyed.
  std::vector<CWnd*> kids = children_;
  for (CWnd* c : kids) c->DestroyWindow();
  children_.clear();
  // Deletes the adopted objects. Those destroyed in the loop above have no handle left, so
  // DestroyWindow in their destructors returns at once.
  owned_.clear();
  if (parent_ && child_) parent_->RemoveChild(this);
  Detach();
  return TRUE;
}

void CWnd::RemoveChild(CWnd* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

// Takes ownership only; the child enters children_ through Create or SubclassDlgItem.
void CWnd::Adopt(std::unique_ptr<CWnd> child) { owned_.push_back(std::move(child)); }

std::wstring CWnd::KindName() const { return L"window"; }

std::wstring CWnd::Describe() const {
  if (!child_) return KindName() + L" \"" + GetWindowText() + L"\"";
  return KindName() + L" " + std::to_wstring(static_cast<int>(id_));
}

void CWnd::SetDlgCtrlID(UINT id) { id_ = id; }

// Stops at the first window that isn't a child, even if that window has an owner in parent_.
CWnd* CWnd::GetTopLevelParent() {
  CWnd* w = this;
  while (w->child_ && w->parent_) w = w->parent_;
  return w;
}

const CWnd* CWnd::GetTopLevelParent() const { return const_cast<CWnd*>(this)->GetTopLevelParent(); }

// Looks at direct children only; with duplicate ids the first one in child order wins.
CWnd* CWnd::GetDlgItem(UINT id) const {
  for (CWnd* c : children_)
    if (c->id_ == id) return c;
  return nullptr;
}

// Searches depth first: a child is tested, then its whole subtree, then its next sibling.
CWnd* CWnd::FindDescendant(UINT id) const {
  for (CWnd* c : children_) {
    if (c->id_ == id) return c;
    if (CWnd* d = c->FindDescendant(id)) return d;
  }
  return nullptr;
}

// Climbs from the given window. A window contains itself, but not a top-level window it merely
// owns.
bool CWnd::Contains(HWND hwnd) const {
  if (!hwnd_ || !hwnd) return false;
  for (const CWnd* w = FromHandle(hwnd); w; w = w->child_ ? w->parent_ : nullptr)
    if (w == this) return true;
  return false;
}

void CWnd::SetWindowText(std::wstring_view text) { text_ = std::wstring(text); }

std::wstring CWnd::GetWindowText() const { return text_; }

BOOL CWnd::SetDlgItemText(UINT id, std::wstring_view text) {
  CWnd* c = GetDlgItem(id);
  if (!c) return FALSE;
  c->SetWindowText(text);
  return TRUE;
}

std::wstring CWnd::GetDlgItemText(UINT id) const {
  CWnd* c = GetDlgItem(id);
  return c ? c->GetWindowText() : std::wstring();
}

BOOL CWnd::SetDlgItemInt(UINT id, int value, BOOL isSigned) {
  if (isSigned) return SetDlgItemText(id, std::to_wstring(value));
  // With isSigned false, -1 is written as 4294967295.
  return SetDlgItemText(id, std::to_wstring(static_cast<UINT>(value)));
}

// Accepts the whole text or nothing: optional spaces, one sign, digits, optional spaces. Failure
// returns 0, so only translated tells a failure from a real 0.
UINT CWnd::GetDlgItemInt(UINT id, BOOL* translated, BOOL isSigned) const {
  if (translated) *translated = FALSE;
  CWnd* c = GetDlgItem(id);
  if (!c) return 0;
  std::wstring t = c->GetWindowText();
  size_t i = 0;
  while (i < t.size() && t[i] == L' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == L'-' || t[i] == L'+')) {
    if (t[i] == L'-' && !isSigned) return 0;
    negative = t[i] == L'-';
    ++i;
  }
  int64_t v = 0;
  size_t digits = 0;
  for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i, ++digits) {
    v = v * 10 + (t[i] - L'0');
    // Stopping past 32 bits on each digit keeps the next multiplication by ten well inside
    // int64_t, however long the text is.
    if (v > 0xFFFFFFFFll) return 0;
  }
  while (i < t.size() && t[i] == L' ') ++i;
  // Rejects text without digits and text with anything left over, such as "12a".
  if (digits == 0 || i != t.size()) return 0;
  if (negative) v = -v;
  if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : v > UINT32_MAX) return 0;
  if (translated) *translated = TRUE;
  // A negative result comes back as its unsigned bit pattern: "-5" gives 4294967291, which the
  // caller casts back to int.
  return static_cast<UINT>(static_cast<int64_t>(v));
}

com::Variant CWnd::GetValue() const { return com::Variant(GetWindowText()); }

bool CWnd::SetValue(const VARIANT& value) {
  if (value.vt != VT_BSTR) return false;
  // A null BSTR counts as empty text. The length comes from SysStringLen, so embedded null
  // characters don't cut the text short.
  SetWindowText(value.bstrVal ? std::wstring_view(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring_view());
  return true;
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
BOOL CWnd::EnableWindow(BOOL enable) {
  BOOL was = !enabled_;
  enabled_ = enable != FALSE;
  return was;
}

// A disabled ancestor blocks its children too. The walk ends at the first top-level window, so a
// disabled owner has no effect.
bool CWnd::IsEnabledForUser() const {
  for (const CWnd* w = this; w; w = w->parent_) {
    if (!w->enabled_) return false;
    if (!w->child_) break;
  }
  return true;
}

BOOL CWnd::ShowWindow(int cmd) {
  BOOL was = visible_;
  visible_ = cmd != SW_HIDE;
  return was;
}

BOOL CWnd::IsWindowVisible() const {
  for (const CWnd* w = this; w; w = w->parent_) {
    if (!w->visible_) return FALSE;
    if (!w->child_) break;
  }
  return TRUE;
}

BOOL CWnd::SetReadOnly(BOOL readOnly) {
  readOnly_ = readOnly != FALSE;
  return TRUE;
}

DWORD CWnd::GetStyle() const {
  DWORD s = style_;
  if (child_) s |= WS_CHILD;
  if (visible_) s |= WS_VISIBLE;
  if (!enabled_) s |= WS_DISABLED;
  return s;
}

// Additions are applied after removals, so a bit in both arguments ends up set. WS_CHILD is
// ignored, as child_ is set only when the window is created or attached.
void CWnd::ModifyStyle(DWORD remove, DWORD add) {
  if (remove & WS_VISIBLE) visible_ = false;
  if (add & WS_VISIBLE) visible_ = true;
  if (remove & WS_DISABLED) enabled_ = true;
  if (add & WS_DISABLED) enabled_ = false;
  const DWORD state = WS_VISIBLE | WS_DISABLED | WS_CHILD;
  style_ = (style_ & ~(remove & ~state)) | (add & ~state);
}

CWnd* CWnd::SetFocus() {
  CWnd* prev = t_focus;
  t_focus = this;
  return prev;
}

CWnd* CWnd::GetFocus() { return t_focus; }

void CWnd::MoveWindow(const RECT& rect) { rect_ = rect; }

void CWnd::MoveWindow(int x, int y, int width, int height) { rect_ = RECT{x, y, x + width, y + height}; }

void CWnd::GetWindowRect(RECT* rect) const {
  if (rect) *rect = rect_;
}

void CWnd::GetClientRect(RECT* rect) const {
  if (rect) *rect = RECT{0, 0, rect_.Width(), rect_.Height()};
}

// Calls the control's WindowProc directly, so it runs on the caller's thread instead of going
// through the owner's queue.
BOOL CWnd::CheckDlgButton(UINT id, int state) {
  CWnd* c = GetDlgItem(id);
  if (!c) return FALSE;
  c->WindowProc(BM_SETCHECK, static_cast<WPARAM>(state), 0);
  return TRUE;
}

UINT CWnd::IsDlgButtonChecked(UINT id) const {
  CWnd* c = GetDlgItem(id);
  return c ? static_cast<UINT>(c->WindowProc(BM_GETCHECK, 0, 0)) : 0;
}

// Checks the one matching id and unchecks the other direct children within first to last. It
// returns TRUE even if none matches.
BOOL CWnd::CheckRadioButton(UINT first, UINT last, UINT check) {
  for (CWnd* c : children_)
    if (c->id_ >= first && c->id_ <= last)
      c->WindowProc(BM_SETCHECK, c->id_ == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

UINT CWnd::GetCheckedRadioButton(UINT first, UINT last) const {
  for (CWnd* c : children_)
    if (c->id_ >= first && c->id_ <= last && c->WindowProc(BM_GETCHECK, 0, 0) == BST_CHECKED) return c->id_;
  return 0;
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return IsWindow() ? ::SendMessage(hwnd_, msg, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return IsWindow() ? ::PostMessage(hwnd_, msg, wParam, lParam) : FALSE;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = messages_.find(msg);
  // A handler set with MapMessage replaces the built-in treatment, including the routing of
  // WM_COMMAND and WM_NOTIFY below.
  if (it != messages_.end()) return it->second(wParam, lParam);
  if (msg == WM_COMMAND) {
    CmdMsg m;
    // The low word is the id and the high word the code: 0x00010005 gives id 5, code 1. The reply
    // is 0 if some window handled it, else 1.
    m.id = LOWORD(wParam);
    m.code = HIWORD(wParam);
    return RouteCmdMsg(m) ? 0 : 1;
  }
  if (msg == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    CmdMsg m;
    m.id = static_cast<UINT>(h->idFrom);
    m.code = static_cast<int>(h->code);
    RouteCmdMsg(m);
    return m.result;
  }
  return DefWindowProc(msg, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers the message to the target and then to each ancestor until one consumes it. The stop
// window is tested after its own turn, so it still gets the message.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
  if (!msg) return FALSE;
  for (CWnd* w = FromHandle(msg->hwnd); w; w = w->parent_) {
    if (w->PreTranslateMessage(msg)) return TRUE;
    if ((stop && w->hwnd_ == stop) || !w->child_) break;  // a top-level window ends the walk
  }
  return FALSE;
}

LRESULT DispatchInput(MSG& msg, bool* translated) {
  if (translated) *translated = false;
  if (CWnd::WalkPreTranslateTree(nullptr, &msg)) {
    if (translated) *translated = true;
    return 0;
  }
  // Looked up after the walk, since a PreTranslateMessage override may have destroyed the window
  // or changed the message.
  CWnd* wnd = CWnd::FromHandle(msg.hwnd);
  return wnd ? wnd->WindowProc(msg.message, msg.wParam, msg.lParam) : 0;
}

namespace {
// Modifiers of the simulated key press in progress on this thread; GetKeyState reads them.
thread_local UINT t_heldModifiers = 0;
}

LRESULT PressKey(HWND hwnd, UINT vk, UINT modifiers, bool* translated) {
  // Restores the earlier modifiers on scope exit, so nested key presses and handlers that throw
  // leave the state as it was. previous is initialized before the constructor body overwrites the
  // global.
  struct Held {
    UINT previous = t_heldModifiers;
    explicit Held(UINT m) { t_heldModifiers = m; }
    ~Held() { t_heldModifiers = previous; }
  } held(modifiers);
  const bool alt = (modifiers & MOD_ALT) != 0;
  // With Alt held the message is WM_SYSKEYDOWN, so the F1 case in DefWindowProc doesn't apply.
  MSG m{hwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, alt ? KF_ALTDOWN_LPARAM : 0};
  return DispatchInput(m, translated);
}

// Knows only Ctrl, Shift and Alt; other keys read as up. 0x8000 is the sign bit of a SHORT, so a
// held key reads as negative.
SHORT GetKeyState(int vk) {
  UINT bit = 0;
  switch (static_cast<UINT>(vk)) {
    case VK_CONTROL: bit = MOD_CONTROL; break;
    case VK_SHIFT: bit = MOD_SHIFT; break;
    case VK_MENU: bit = MOD_ALT; break;
    default: return 0;
  }
  return (t_heldModifiers & bit) ? static_cast<SHORT>(0x8000) : SHORT{0};
}

const std::wstring& CWnd::HelpTopic() const {
  static const std::wstring none;
  return none;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
      // Sent as a message rather than calling RequestHelp, so a mapped WM_HELP handler gets its
      // turn first.
      if (wParam == VK_F1) SendMessage(WM_HELP);
      return 0;
    case WM_HELP:
      return RequestHelp(*this) ? TRUE : FALSE;
    case WM_CONTEXTMENU:
    case WM_TOOLTIP_REQUEST:
      // Each parent receives this as a message of its own, so the nearest ancestor with a mapped
      // handler answers. A top-level window ends the climb with 0.
      return child_ && parent_ ? parent_->SendMessage(msg, wParam, lParam) : 0;
    case WM_SETTEXT:
      SetWindowText(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
      return TRUE;
    case WM_GETTEXTLENGTH:
      return GetWindowTextLength();
    default:
      return 0;
  }
}

// Follows parent_ without testing child_, so a command from an owned window reaches its owner. The
// first window to accept it ends the routing.
BOOL CWnd::RouteCmdMsg(CmdMsg& msg) {
  for (CWnd* w = this; w; w = w->parent_)
    if (w->OnCmdMsg(msg)) return TRUE;
  return FALSE;
}

BOOL CWnd::SendCommand(UINT id, int code) {
  CmdMsg m;
  m.id = id;
  m.code = code;
  return RouteCmdMsg(m);
}

// The control's own OnChildNotify comes first; if it declines, the notification is routed from the
// parent upwards.
LRESULT CWnd::NotifyParent(int code) {
  LRESULT r = 0;
  if (OnChildNotify(code, &r)) return r;
  if (!parent_) return 0;
  CmdMsg m;
  m.id = id_;
  m.code = code;
  parent_->RouteCmdMsg(m);
  return m.result;
}

BOOL CWnd::OnChildNotify(int, LRESULT*) { return FALSE; }

// A probe asks only whether a handler exists: it gets the same TRUE or FALSE, but no handler runs.
// Within each list the first matching entry wins, and notify entries are tried before commands.
BOOL CWnd::OnCmdMsg(CmdMsg& msg) {
  if (msg.code == CN_UPDATE_COMMAND_UI) {
    for (auto& u : updates_) {
      if (msg.id < u.first || msg.id > u.last) continue;
      if (!msg.probe && msg.cmdUI) u.fn(*msg.cmdUI);
      return TRUE;
    }
    return FALSE;
  }
  for (auto& n : notifies_) {
    if (n.id != msg.id || n.code != msg.code) continue;
    if (!msg.probe) msg.result = n.fn();
    return TRUE;
  }
  for (auto& c : commands_) {
    if (msg.id < c.first || msg.id > c.last || c.code != msg.code) continue;
    if (!msg.probe) c.fn(msg.id);
    return TRUE;
  }
  return FALSE;
}

void CWnd::MapCommand(UINT id, std::function<void()> fn) { MapControl(id, CN_COMMAND, std::move(fn)); }

void CWnd::MapControl(UINT id, int code, std::function<void()> fn) {
  commands_.push_back(CommandEntry{id, id, code, [fn = std::move(fn)](UINT) { fn(); }});
}

void CWnd::MapCommandRange(UINT first, UINT last, std::function<void(UINT)> fn) {
  commands_.push_back(CommandEntry{first, last, CN_COMMAND, std::move(fn)});
}

void CWnd::MapNotify(UINT id, int code, std::function<LRESULT()> fn) {
  notifies_.push_back(NotifyEntry{id, code, std::move(fn)});
}

void CWnd::MapUpdateUI(UINT id, std::function<void(CCmdUI&)> fn) { MapUpdateUIRange(id, id, std::move(fn)); }

void CWnd::MapUpdateUIRange(UINT first, UINT last, std::function<void(CCmdUI&)> fn) {
  updates_.push_back(UpdateEntry{first, last, std::move(fn)});
}

// A second mapping for the same message replaces the first, unlike the command, notify and update
// lists, where the earlier entry wins.
void CWnd::MapMessage(UINT msg, std::function<LRESULT(WPARAM, LPARAM)> fn) { messages_[msg] = std::move(fn); }

bool CWnd::UpdateCmdUI(CCmdUI& cmdUI) {
  CmdMsg m;
  m.id = cmdUI.m_nID;
  m.code = CN_UPDATE_COMMAND_UI;
  m.cmdUI = &cmdUI;
  return RouteCmdMsg(m) != FALSE;
}

void CWnd::UpdateMenu(CMenu& menu) { UpdateMenuItems(menu); }

void CWnd::UpdateMenuItems(CMenu& menu) {
  for (auto& item : menu.Items()) {
    // An item that opens a submenu is never updated itself; only the items inside it are.
    if (item.popup) {
      UpdateMenuItems(*item.popup);
      continue;
    }
    if (item.flags & MF_SEPARATOR) continue;
    CCmdUI cmdUI(item.id);
    UpdateCmdUI(cmdUI);
    bool enabled;
    // An explicit choice by an update handler decides. Otherwise a probe enables the item only if
    // some window on the route would handle its id.
    if (cmdUI.enabled()) {
      enabled = *cmdUI.enabled();
    } else {
      CmdMsg probe;
      probe.id = item.id;
      probe.probe = true;
      enabled = RouteCmdMsg(probe) != FALSE;
    }
    item.flags = enabled ? (item.flags & ~(MF_GRAYED | MF_DISABLED)) : (item.flags | MF_GRAYED);
    // If the update handler set no check state or text, the item keeps what it had.
    if (cmdUI.check()) item.flags = *cmdUI.check() ? (item.flags | MF_CHECKED) : (item.flags & ~MF_CHECKED);
    if (cmdUI.text()) item.text = *cmdUI.text();
  }
}

void CWnd::SetInfoIcon(std::wstring_view text, IconKind kind) {
  info_.text = std::wstring(text);
  info_.kind = kind;
  // Showing it again logs the new text; while the icon is hidden, a change of text leaves no
  // entry.
  if (info_.shown) ShowInfoIcon(true);
}

void CWnd::ShowInfoIcon(bool show) {
  info_.shown = show;
  if (show) {
    ShownEntry e;
    e.what = ShownEntry::What::InfoIcon;
    e.controlId = id_;
    e.text = info_.text;
    e.icon = info_.kind;
    RecordShown(std::move(e));
  }
}

void CWnd::ShowBalloon(std::wstring_view title, std::wstring_view text, IconKind kind) {
  balloon_ = Balloon{std::wstring(title), std::wstring(text), kind, true};
  ShownEntry e;
    e.what = ShownEntry::What::Balloon;
  e.controlId = id_;
  e.caption = balloon_.title;
  e.text = balloon_.text;
  e.icon = kind;
  RecordShown(std::move(e));
}

void CWnd::HideBalloon() { balloon_.shown = false; }

int CWnd::MessageBox(std::wstring_view text, std::wstring_view caption, UINT style) {
  return ShowMessageBox(this, text, caption, style);
}

// The log is kept on the top-level window, so entries from its controls share one list in the
// order shown and are told apart by controlId.
void CWnd::RecordShown(ShownEntry entry) { GetTopLevelParent()->log_.push_back(std::move(entry)); }

CWnd* AfxGetMainWnd() { return g_mainWnd.load(); }
void SetMainWnd(CWnd* wnd) { g_mainWnd.store(wnd); }

// Handles only the calling thread's messages, so each thread that owns windows has to pump for
// itself.
size_t PumpMessages() { return ThreadQueue()->Pump(); }

bool WaitForMessage(int milliseconds) { return ThreadQueue()->Wait(milliseconds); }

// Maps one character to one, so the length never changes. Letters outside the ranges below stay as
// they are.
std::wstring FoldCase(std::wstring_view text) {
  std::wstring r(text);
  for (auto& c : r) {
    const unsigned u = static_cast<unsigned>(c);
    // Latin-1 capitals also sit 32 below their small letters, except 0xD7, the multiplication
    // sign. Later letters come in pairs: where capitals are even, u | 1 turns 0x100 into 0x101;
    // where they are odd, u + (u & 1) turns 0x139 into 0x13A. Small letters map to themselves.
    if (u >= L'A' && u <= L'Z') c = static_cast<wchar_t>(u + 32);
    else if (u >= 0xC0 && u <= 0xDE && u != 0xD7) c = static_cast<wchar_t>(u + 32);
    else if ((u >= 0x100 && u <= 0x137) || (u >= 0x14A && u <= 0x177)) c = static_cast<wchar_t>(u | 1);
    else if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E)) c = static_cast<wchar_t>(u + (u & 1));
  }
  return r;
}

std::string Utf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    uint32_t c = static_cast<uint32_t>(wc);
    // Each wchar_t is taken as a whole code point; surrogates and values beyond Unicode become
    // U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes hold 5 and 6 bits: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes hold 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace ui

namespace {

// A copy of the table entry taken under the lock. Its share of the queue keeps the queue alive
// after the lock is released, even if the owner thread ends.
struct Target {
  ui::CWnd* wnd = nullptr;
  std::shared_ptr<ui::MessageQueue> queue;
  bool sameThread = false;
};

Target Find(HWND hwnd) {
  auto& h = ui::handles();
  std::lock_guard lock(h.m);
  auto it = h.map.find(hwnd);
  if (it == h.map.end()) return {};
  return Target{it->second.wnd, it->second.queue, it->second.owner == std::this_thread::get_id()};
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Target t = Find(hwnd);
  if (!t.wnd) return 0;
  // A direct call skips the queue, so it overtakes messages already posted to the window.
  if (t.sameThread) return t.wnd->WindowProc(msg, wParam, lParam);
  auto reply = std::make_shared<std::promise<LRESULT>>();
  auto result = reply->get_future();
  if (!t.queue->Push({hwnd, msg, wParam, lParam, reply})) return 0;
  // Blocks with no time limit until the owner thread pumps or its queue closes, so an owner that
  // stops pumping holds up its senders.
  return result.get();
}

// Queues even when the caller owns the window, so the handler runs at a later pump. TRUE means
// queued, not handled.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Target t = Find(hwnd);
  if (!t.wnd) return FALSE;
  return t.queue->Push({hwnd, msg, wParam, lParam, nullptr}) ? TRUE : FALSE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd).wnd ? TRUE : FALSE; }
