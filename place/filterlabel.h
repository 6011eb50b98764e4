// The label routine of Vedor's filter panels: a link's text is replaced and
// its line of controls laid out again (VrmLineLayout, mode 2).
#pragma once

#include <string>

#include "platform/ui/wnd.h"

namespace vedor {

void SetItemTextAndRelayout(ui::CWnd& window, UINT id, const std::wstring& text);

}  // namespace vedor
