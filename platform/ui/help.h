// A window's help. F1 in a window and its "Pomoc" button (ID_HELP 57670, or
// IDHELP) ask for the help of the nearest window, from the one that has the
// focus up to the top-level one, that names a topic (its HelpTopic or
// GetHelpTopic). The host's help component answers through the handler it
// installs; without one nothing opens.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/wnd.h"

namespace ui {

constexpr UINT WM_HELP = 0x0053;
constexpr UINT ID_HELP_COMMAND = 0xE146;  // 57670, the "Pomoc" button

using HelpHandler = std::function<void(CWnd* owner, const std::wstring& topic)>;
PAVENTO_API void SetHelpHandler(HelpHandler handler);

// The topic of the window or of its nearest parent that names one; empty: none.
PAVENTO_API std::wstring FindHelpTopic(const CWnd* wnd);
// Asks the handler for the topic of wnd (as FindHelpTopic finds it); false
// when there is no topic or no handler.
PAVENTO_API bool RequestHelp(CWnd& wnd);

}  // namespace ui
