/*
 * Finds a window's colours by sending its colour message to the parent and, for number editors, on
 * up the chain until a handler returns non-zero. The request itself travels as wParam, so handlers
 * write straight into the result.
 */
#include "platform/ui/ctlcolor.h"

namespace ui {

UINT CtlColorMessage(const CWnd& wnd) {
  switch (wnd.GetKind()) {
    case Kind::Dialog:
      return WM_CTLCOLORDLG;
    case Kind::Static:
      return WM_CTLCOLORSTATIC;
    case Kind::Edit:
    case Kind::DateEdit:
    case Kind::CurrencyEdit:
    case Kind::TimeEdit:
      return wnd.IsReadOnly() || !wnd.IsWindowEnabled() ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    default:
      return 0;
  }
}

bool RoutesCtlColor(const CWnd& wnd) {
  const Kind k = wnd.GetKind();
  return k == Kind::DateEdit || k == Kind::CurrencyEdit || k == Kind::TimeEdit;
}

CtlColorRequest QueryCtlColors(CWnd& wnd) {
  CtlColorRequest r;
  r.control = &wnd;
  r.message = CtlColorMessage(wnd);
  // A kind without a colour message, or a control without a window, gets the defaults.
  if (!r.message || !wnd.IsWindow()) return r;
  const bool route = RoutesCtlColor(wnd);
  CWnd* target = r.message == WM_CTLCOLORDLG ? &wnd : wnd.GetParent();
  const auto self = reinterpret_cast<LPARAM>(wnd.GetSafeHwnd());
  while (target) {
    if (target->SendMessage(r.message, reinterpret_cast<WPARAM>(&r), self)) {
      r.answeredBy = target;
      return r;
    }
    // A window that is not a child is the last one asked.
    if (!route || !target->IsChild()) break;
    target = target->GetParent();
  }
  // Nobody answered: what a handler may have written does not count.
  r.text = r.back = kDefaultColor;
  return r;
}

}  // namespace ui
