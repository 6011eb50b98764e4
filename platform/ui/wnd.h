// CWnd: a window of the model. It keeps what a window holds (text, state,
// geometry, children by control id) and does what it does (routes commands,
// handles messages); nothing is painted.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"
#include "platform/ui/types.h"

namespace ui {

class CMenu;
class CCmdUI;
class MessageQueue;

// A control's tool-tip request (lParam: the control), as the pointer rests on
// it; a window that answers maps it (MapMessage).
constexpr UINT WM_TOOLTIP_REQUEST = 0x0400 + 0x7A1;

enum class Kind {
  Window, Dialog, Static, Edit, DateEdit, CurrencyEdit, TimeEdit, Button, ComboBox, ListBox,
  Hyperlink, ComboHyperlink, Tab, RichEdit, Tree, Grid, Progress, ToolBar, Spin,
};

enum class IconKind { None, Information, Warning, Error, Question };
PAVENTO_API const wchar_t* IconName(IconKind kind);
// The icon that an MB_ICON* style asks for.
PAVENTO_API IconKind IconFromStyle(UINT style);

// What a window showed the user; kept for tests.
struct ShownEntry {
  enum class What { MessageBox, InfoIcon, Balloon };
  What what = What::MessageBox;
  UINT controlId = 0;       // the control of an info icon or balloon
  std::wstring caption;     // message box caption or balloon title
  std::wstring text;
  IconKind icon = IconKind::None;
  UINT style = 0;           // message box style
  int answer = 0;           // message box answer
};

// The information icon beside a control and its tip.
struct InfoIcon {
  std::wstring text;
  IconKind kind = IconKind::None;
  bool shown = false;
};
struct Balloon {
  std::wstring title;
  std::wstring text;
  IconKind kind = IconKind::None;
  bool shown = false;
};

// One command or notification on its way through the windows.
struct CmdMsg {
  UINT id = 0;
  int code = CN_COMMAND;         // notification code; CN_UPDATE_COMMAND_UI for state updates
  CCmdUI* cmdUI = nullptr;       // the state to fill for CN_UPDATE_COMMAND_UI
  bool probe = false;            // only ask whether a handler exists
  LRESULT result = 0;            // what a notification handler answered
};

class PAVENTO_API CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // A child window of parent with a control id. A window made in code is
  // visible and enabled unless the style has WS_DISABLED.
  BOOL Create(CWnd* parent, UINT id, std::wstring_view text = {}, DWORD style = 0, const RECT& rect = {});
  // Takes the place of the parent's control of that id (made from a template),
  // with its text, style, geometry and state. False when there is none.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  virtual BOOL DestroyWindow();
  BOOL IsWindow() const { return hwnd_ != nullptr; }
  HWND GetSafeHwnd() const { return hwnd_; }
  static CWnd* FromHandle(HWND hwnd);

  virtual Kind GetKind() const { return Kind::Window; }
  // "edit", "check box", ... for messages.
  virtual std::wstring KindName() const;
  // How the window is named in messages: dialog "Caption", edit 1001 ...
  virtual std::wstring Describe() const;

  // Family.
  UINT GetDlgCtrlID() const { return id_; }
  void SetDlgCtrlID(UINT id);
  CWnd* GetParent() const { return parent_; }
  void SetParent(CWnd* parent) { parent_ = parent; }
  bool IsChild() const { return child_; }
  // The window that is not a child: the dialog the control lives in.
  CWnd* GetTopLevelParent();
  const CWnd* GetTopLevelParent() const;
  // A direct child by control id; null when none.
  CWnd* GetDlgItem(UINT id) const;
  template <class T>
  T* GetDlgItemAs(UINT id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
  // The first descendant with that id, depth first; null when none.
  CWnd* FindDescendant(UINT id) const;
  // Whether the window of `hwnd` is this one or lies inside it (as a
  // WM_CONTEXTMENU's clicked window lies inside the control that shows a menu).
  bool Contains(HWND hwnd) const;
  const std::vector<CWnd*>& GetChildren() const { return children_; }
  // A control made and owned by this window.
  template <class T, class... A>
  T& AddControl(UINT id, std::wstring_view text = {}, DWORD style = 0, const RECT& rect = {}, A&&... args) {
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *owned;
    ref.Create(this, id, text, style, rect);
    Adopt(std::move(owned));
    return ref;
  }
  void Adopt(std::unique_ptr<CWnd> child);

  // Text.
  virtual void SetWindowText(std::wstring_view text);
  virtual std::wstring GetWindowText() const;
  void GetWindowText(std::wstring& out) const { out = GetWindowText(); }
  int GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }
  BOOL SetDlgItemText(UINT id, std::wstring_view text);
  std::wstring GetDlgItemText(UINT id) const;
  BOOL SetDlgItemInt(UINT id, int value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(UINT id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;

  // Value: the control's content as a VARIANT (text, date, amount, check
  // state, item data of the selection, ...).
  virtual com::Variant GetValue() const;
  virtual bool SetValue(const VARIANT& value);

  // State.
  BOOL EnableWindow(BOOL enable = TRUE);   // returns whether it was disabled
  BOOL IsWindowEnabled() const { return enabled_; }
  // Enabled with every parent up to its dialog.
  bool IsEnabledForUser() const;
  BOOL ShowWindow(int cmd);                // returns whether it was visible
  // Visible with every parent up to its dialog.
  BOOL IsWindowVisible() const;
  bool IsShown() const { return visible_; }
  virtual BOOL SetReadOnly(BOOL readOnly = TRUE);

  // The window's help topic, as a window keeps it (either form); none here.
  virtual const wchar_t* GetHelpTopic() const { return nullptr; }
  virtual const std::wstring& HelpTopic() const;
  bool IsReadOnly() const { return readOnly_; }
  DWORD GetStyle() const;
  void ModifyStyle(DWORD remove, DWORD add);
  CWnd* SetFocus();                        // returns the window that had it
  static CWnd* GetFocus();                 // of the calling thread
  bool HasFocus() const { return GetFocus() == this; }

  // Geometry: kept as set.
  void MoveWindow(const RECT& rect);
  void MoveWindow(int x, int y, int width, int height);
  void GetWindowRect(RECT* rect) const;
  void GetClientRect(RECT* rect) const;

  // Buttons of a dialog.
  BOOL CheckDlgButton(UINT id, int state);
  UINT IsDlgButtonChecked(UINT id) const;
  BOOL CheckRadioButton(UINT first, UINT last, UINT check);
  UINT GetCheckedRadioButton(UINT first, UINT last) const;

  // Messages. SendMessage and PostMessage may be called from any thread; the
  // message is handled on the thread that made the window (posted ones when
  // that thread pumps, see PumpMessages).
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // A queued or input message before it is dispatched: TRUE takes it (it is
  // not dispatched). The pump offers it to the target window, then to each
  // parent up to the top-level window.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Offers the message to its window and its parents up to and including
  // `stop` or the top-level window (a dialog, not its owner); TRUE when one
  // of them took it.
  static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

  // Command routing: a window handles (id, code); what it leaves goes to its
  // parent. Returns whether some window handled it.
  BOOL RouteCmdMsg(CmdMsg& msg);
  BOOL SendCommand(UINT id, int code = CN_COMMAND);
  // Offers a control's notification to the control (reflection), then routes
  // it from the control's parent. The result is what the handler answered.
  LRESULT NotifyParent(int code);
  virtual BOOL OnCmdMsg(CmdMsg& msg);
  virtual BOOL OnChildNotify(int code, LRESULT* result);
  // Message map entries.
  void MapCommand(UINT id, std::function<void()> fn);
  void MapControl(UINT id, int code, std::function<void()> fn);
  void MapCommandRange(UINT first, UINT last, std::function<void(UINT)> fn);
  void MapNotify(UINT id, int code, std::function<LRESULT()> fn);
  void MapUpdateUI(UINT id, std::function<void(CCmdUI&)> fn);
  void MapUpdateUIRange(UINT first, UINT last, std::function<void(CCmdUI&)> fn);
  void MapMessage(UINT msg, std::function<LRESULT(WPARAM, LPARAM)> fn);

  // Menu of the window and command-state updates.
  void SetMenu(CMenu* menu) { menu_ = menu; }
  CMenu* GetMenu() const { return menu_; }
  // Sets each item's enabled and checked state by the update handlers along
  // the route; an item without one is enabled when a window handles its
  // command, else grayed.
  void UpdateMenu(CMenu& menu);
  // One command's state; false when no window has an update handler for it.
  bool UpdateCmdUI(CCmdUI& cmdUI);

  // Information icon and balloon of this control.
  void SetInfoIcon(std::wstring_view text, IconKind kind);
  void ShowInfoIcon(bool show = true);
  const InfoIcon& GetInfoIcon() const { return info_; }
  void ShowBalloon(std::wstring_view title, std::wstring_view text, IconKind kind = IconKind::Information);
  void HideBalloon();
  const Balloon& GetBalloon() const { return balloon_; }

  // Message box owned by this window (see ShowMessageBox).
  int MessageBox(std::wstring_view text, std::wstring_view caption = {}, UINT style = MB_OK);

  // What was shown in this window and its controls.
  const std::vector<ShownEntry>& ShownLog() const { return log_; }
  void ClearShownLog() { log_.clear(); }
  void RecordShown(ShownEntry entry);

 protected:
  // Makes the window handle of a top-level window (dialogs).
  void CreateTopLevel(CWnd* parent, std::wstring_view text, const RECT& rect);
  virtual void OnCreate() {}
  virtual void OnDestroy() {}
  // Copies what a template control holds into this control when subclassing.
  virtual void TakeStateFrom(const CWnd& other);

  std::wstring text_;
  DWORD style_ = 0;

 private:
  friend class MessageQueue;
  struct CommandEntry {
    UINT first, last;
    int code;
    std::function<void(UINT)> fn;
  };
  struct NotifyEntry {
    UINT id;
    int code;
    std::function<LRESULT()> fn;
  };
  struct UpdateEntry {
    UINT first, last;
    std::function<void(CCmdUI&)> fn;
  };
  void Register();
  void Detach();
  void RemoveChild(CWnd* child);
  void UpdateMenuItems(CMenu& menu);

  HWND hwnd_ = nullptr;
  std::shared_ptr<MessageQueue> queue_;
  UINT id_ = 0;
  CWnd* parent_ = nullptr;
  bool child_ = false;
  std::vector<CWnd*> children_;
  std::vector<std::unique_ptr<CWnd>> owned_;
  bool enabled_ = true;
  bool visible_ = true;
  bool readOnly_ = false;
  RECT rect_{};
  CMenu* menu_ = nullptr;
  InfoIcon info_;
  Balloon balloon_;
  std::vector<ShownEntry> log_;
  std::vector<CommandEntry> commands_;
  std::vector<NotifyEntry> notifies_;
  std::vector<UpdateEntry> updates_;
  std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> messages_;
};

// The application's main window: owner of message boxes shown without one, and
// the window that title-window links send their commands to. Null when none.
PAVENTO_API CWnd* AfxGetMainWnd();
PAVENTO_API void SetMainWnd(CWnd* wnd);

// Handles the messages posted (and sent from other threads) to the calling
// thread's windows, in order. Returns how many were handled.
PAVENTO_API size_t PumpMessages();
// Waits until a message for the calling thread's windows is queued or the
// time has passed; true when one is there.
PAVENTO_API bool WaitForMessage(int milliseconds);

// Case-insensitive comparison of texts as list boxes do it (Polish letters included).
PAVENTO_API std::wstring FoldCase(std::wstring_view text);
// UTF-8 form of a text, for logs and test messages.
PAVENTO_API std::string Utf8(std::wstring_view text);

// Delivers an input message (a key, a posted message) as the pump does: the
// pre-translate walk first, then the window procedure. `translated` tells
// whether a window took it in the walk. Same thread as the window only.
PAVENTO_API LRESULT DispatchInput(MSG& msg, bool* translated = nullptr);

// A key pressed in a window with modifiers held (MOD_ALT, MOD_CONTROL,
// MOD_SHIFT): WM_KEYDOWN, or WM_SYSKEYDOWN with the Alt bit when Alt is held,
// delivered by DispatchInput while GetKeyState reports the modifiers down.
PAVENTO_API LRESULT PressKey(HWND hwnd, UINT vk, UINT modifiers = 0, bool* translated = nullptr);
// The state of a key on the calling thread: negative (high bit) while it is
// held. Only the modifier keys of a PressKey are ever down.
PAVENTO_API SHORT GetKeyState(int vk);

}  // namespace ui

// Messages to a window by handle, from any thread. A handle of a window that
// is gone gives 0 / FALSE.
PAVENTO_API LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
PAVENTO_API BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
PAVENTO_API BOOL IsWindow(HWND hwnd);
