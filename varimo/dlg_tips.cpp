/*
 * Shows balloons, message boxes and information icons through the calls of ui::CWnd. SetInfoIcon
 * takes no title, so titles are kept here in one map keyed by window handle and guarded by its
 * mutex. ShowInfoIcon writes an entry, HideInfoIcon erases it and GetInfoIconTitle reads it. The
 * tip functions fall back when the window is missing, while the show and hide functions throw
 * E_POINTER.
 */
#include "varimo/dlg_tips.h"

#include <map>
#include <mutex>

#include "platform/com/error.h"
#include "platform/ui/dialog.h"

namespace {

// Titles of the information icons shown, by window handle.
struct Titles {
  std::mutex m;
  std::map<HWND, std::wstring> byWnd;
};

// Built on the first call, which C++ makes thread-safe, so start-up order does not matter.
Titles& titles() {
  static Titles t;
  return t;
}

ui::CWnd& Need(ui::CWnd* wnd) {
  if (!wnd || !wnd->IsWindow()) com::throw_error(E_POINTER, L"Brak okna.");
  return *wnd;
}

}  // namespace

ui::IconKind IconKindOf(UINT icon) {
  switch (icon) {
    case IDI_HAND: return ui::IconKind::Error;
    case IDI_QUESTION: return ui::IconKind::Question;
    case IDI_EXCLAMATION: return ui::IconKind::Warning;
    case IDI_ASTERISK: return ui::IconKind::Information;
    default: break;
  }
  // What is no stock id is read as a style; None is turned into Information, so callers never get
  // None.
  ui::IconKind k = ui::IconFromStyle(icon);
  return k == ui::IconKind::None ? ui::IconKind::Information : k;
}

int TipMsgBox(ui::CWnd* wnd, std::wstring_view text, std::wstring_view title, UINT style, UINT) {
  return TipMsgBoxEx(wnd, text, title, style, CBalloonHelp::unCLOSE_ON_KEYPRESS);
}

int TipMsgBoxEx(ui::CWnd* wnd, std::wstring_view text, std::wstring_view title, UINT style, unsigned) {
  if (!wnd || !wnd->IsWindow()) wnd = ui::AfxGetMainWnd();
  if (!wnd || !wnd->IsWindow()) {
    // Only the icon bits pass: MB_YESNO in the style still gives a single OK button, in keeping
    // with the fixed IDOK.
    ui::ShowMessageBox(nullptr, text, title, MB_OK | (style & MB_ICONMASK));
    return IDOK;
  }
  wnd->ShowBalloon(title, text, IconKindOf(style & MB_ICONMASK));
  return IDOK;
}

void ShowInfoIcon(ui::CWnd* ctrl, std::wstring_view title, std::wstring_view text, UINT icon) {
  ui::CWnd& c = Need(ctrl);
  {
    auto& t = titles();
    std::lock_guard lock(t.m);
    // A second call for the same window replaces its title. The lock ends before the window is
    // called.
    t.byWnd[c.GetSafeHwnd()] = std::wstring(title);
  }
  c.SetInfoIcon(text, IconKindOf(icon));
  c.ShowInfoIcon(true);
}

void HideInfoIcon(ui::CWnd* ctrl) {
  ui::CWnd& c = Need(ctrl);
  {
    auto& t = titles();
    std::lock_guard lock(t.m);
    t.byWnd.erase(c.GetSafeHwnd());
  }
  c.ShowInfoIcon(false);
}

std::wstring GetInfoIconTitle(const ui::CWnd* ctrl) {
  // The window's own flag decides: a title still in the map is not reported while the icon is
  // hidden.
  if (!ctrl || !ctrl->IsWindow() || !ctrl->GetInfoIcon().shown) return {};
  auto& t = titles();
  std::lock_guard lock(t.m);
  auto it = t.byWnd.find(ctrl->GetSafeHwnd());
  return it == t.byWnd.end() ? std::wstring() : it->second;
}

void ShowBaloonWithInfo(ui::CWnd* ctrl, std::wstring_view title, std::wstring_view text, UINT icon) {
  Need(ctrl).ShowBalloon(title, text, IconKindOf(icon));
}

void HideBaloonWithInfo(ui::CWnd* ctrl) { Need(ctrl).HideBalloon(); }
