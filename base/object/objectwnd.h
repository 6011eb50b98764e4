// IPtxObjectWindow: what a business object does in the edit window that
// shows it (CPtxObjectDlg and the tabbed windows on it). The window asks the
// object it edits for this interface once; an object without it behaves as
// one that has no menu and no window-event sink.
//
// - The object's menu: asked when the window opens (before the data are
//   loaded); when the object has one, the window shows it as its menu.
// - Messages and commands go to the object first: every queued or input
//   message of the window (a key press, ...) before the window translates it,
//   and every command routed through the window (its menu's, its buttons',
//   their state updates and probes) before the window handles it.
// - The window-event sink: told that the window opened (after the data were
//   loaded; the answer PTX_WND_ANSWER_CANCEL or a failure closes the window
//   again), asked when the user presses OK whether the window may close (the
//   object finishes its pending input first; PTX_WND_ANSWER_CANCEL keeps the
//   window open, a failure is shown through the host and keeps it open) and
//   told when the window is gone (its answer is not used).
//
// A tab page of a tabbed window is a part of its window: only the window
// itself asks the object.
#pragma once

#include "host/itf/itf.h"
#include "platform/ui/types.h"

namespace ui {
class CMenu;
struct CmdMsg;
}  // namespace ui

// The window events of WindowEvent.
enum PtxWindowEvent : LONG {
  PTX_WND_OPENED = 1,
  PTX_WND_CLOSING = 2,
  PTX_WND_CLOSED = 3,
};
// The sink's answer that stops what the event announces.
constexpr LONG PTX_WND_ANSWER_CANCEL = 2;

struct IPtxObjectWindow : IUnknown {
  // 3: fills the menu of the object's window: S_OK, or S_FALSE (the menu left
  // empty) when the object has none.
  virtual HRESULT GetWindowMenu(ui::CMenu* menu) = 0;
  // 4: a message of the window before it is translated: S_OK when the object
  // took it (the window does nothing more with it), S_FALSE otherwise.
  virtual HRESULT PreTranslateWindowMessage(HWND window, MSG* msg) = 0;
  // 5: a command routed through the window: S_OK when the object handled it
  // (for a probe: would handle it; for a state update: set the state),
  // S_FALSE when the window goes on with it.
  virtual HRESULT WindowCommand(HWND window, ui::CmdMsg* msg) = 0;
  // 6: a window event (PtxWindowEvent) to the object's window-event sink:
  // S_OK with the sink's answer (0: go on), S_FALSE when the object has no
  // sink, or the sink's failure.
  virtual HRESULT WindowEvent(LONG event, HWND window, LONG* answer) = 0;
 protected:
  ~IPtxObjectWindow() = default;
};
PAVENTO_IID(IPtxObjectWindow, "{6F1B0E5C-2A9D-4C77-B3E8-91D4A6C02F35}");
inline constexpr IID IID_IPtxObjectWindow = iid_of<IPtxObjectWindow>();
