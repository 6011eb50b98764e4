// Control colours. Before a control paints, it asks its parent for its text
// and background colours with a colour message: a static, and an edit that is
// read-only or disabled, send WM_CTLCOLORSTATIC; an editable edit sends
// WM_CTLCOLOREDIT; a dialog asks itself with WM_CTLCOLORDLG. The message's
// wParam points at a CtlColorRequest that the handler fills, lParam is the
// asking window's handle; a handler that set colours answers non-zero.
//
// Number editors (date, currency and time edits) route their request further:
// a parent that does not answer passes it to its own parent, up to the
// top-level window, so an editor inside a child dialog of a page gets the
// page's colours.
#pragma once

#include "platform/ui/wnd.h"

namespace ui {

constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;

// The colour of a request that no handler set.
constexpr COLORREF kDefaultColor = 0xFF000000;

struct CtlColorRequest {
  CWnd* control = nullptr;   // the window that paints
  UINT message = 0;          // WM_CTLCOLOR...
  COLORREF text = kDefaultColor;
  COLORREF back = kDefaultColor;
  CWnd* answeredBy = nullptr;  // the window whose handler set the colours
};

// The colour message a window sends; 0 for a kind that asks for none.
PAVENTO_API UINT CtlColorMessage(const CWnd& wnd);
// Whether the window routes an unanswered request up its parents.
PAVENTO_API bool RoutesCtlColor(const CWnd& wnd);
// The colours the window paints with, as its parent (or the dialog itself)
// answers; the defaults when nobody does.
PAVENTO_API CtlColorRequest QueryCtlColors(CWnd& wnd);

}  // namespace ui
