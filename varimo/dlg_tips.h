// Tips of the dialog library: tip message boxes (balloons anchored at a
// window), information icons beside controls and balloons with information.
// Nothing is painted: the UI model keeps what is shown and records it in the
// window's shown log.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/wnd.h"

// Closing options of a balloon (TipMsgBoxEx).
struct CBalloonHelp {
  static constexpr unsigned unCLOSE_ON_LBUTTON_UP = 0x0001;
  static constexpr unsigned unCLOSE_ON_MBUTTON_UP = 0x0002;
  static constexpr unsigned unCLOSE_ON_RBUTTON_UP = 0x0004;
  static constexpr unsigned unCLOSE_ON_LBUTTON_DOWN = 0x0008;
  static constexpr unsigned unCLOSE_ON_MBUTTON_DOWN = 0x0010;
  static constexpr unsigned unCLOSE_ON_RBUTTON_DOWN = 0x0020;
  static constexpr unsigned unCLOSE_ON_DOWN_MBUTTONS = 0x0038;
  static constexpr unsigned unCLOSE_ON_KEYPRESS = 0x0100;
};

// The icon of a stock icon id (32513 error, 32514 question, 32515 warning,
// 32516 information) or of an MB_ICON* style; anything else: information.
PAVENTO_API ui::IconKind IconKindOf(UINT iconOrStyle);

// A tip: a balloon at the window with the title, the text and the icon of
// the style (MB_ICONINFORMATION, MB_ICONWARNING, MB_ICONERROR). It does not
// wait for the user and answers IDOK. Without a window it is shown at the
// application's main window, and without one as a message box.
PAVENTO_API int TipMsgBox(ui::CWnd* wnd, std::wstring_view text, std::wstring_view title, UINT style,
                          UINT flags = 0);
// The same with the balloon's closing options (CBalloonHelp::unCLOSE_ON_*).
PAVENTO_API int TipMsgBoxEx(ui::CWnd* wnd, std::wstring_view text, std::wstring_view title, UINT style,
                            unsigned closeOptions);

// The information icon beside a control, with a title and a text shown as
// its tip; icon is a stock icon id or an MB_ICON* style.
PAVENTO_API void ShowInfoIcon(ui::CWnd* ctrl, std::wstring_view title, std::wstring_view text,
                              UINT icon = IDI_EXCLAMATION);
PAVENTO_API void HideInfoIcon(ui::CWnd* ctrl);
// The title of the control's information icon; empty when none is shown.
PAVENTO_API std::wstring GetInfoIconTitle(const ui::CWnd* ctrl);

// A balloon at a control with a title, a text and an icon.
PAVENTO_API void ShowBaloonWithInfo(ui::CWnd* ctrl, std::wstring_view title, std::wstring_view text,
                                    UINT icon = IDI_ASTERISK);
PAVENTO_API void HideBaloonWithInfo(ui::CWnd* ctrl);
