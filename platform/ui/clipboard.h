// The clipboard's text, one per process; empty when it holds none.
#pragma once

#include <string>

#include "platform/com/types.h"

namespace ui {

PAVENTO_API void SetClipboardText(std::wstring text);
PAVENTO_API std::wstring GetClipboardText();
PAVENTO_API bool IsClipboardTextAvailable();
PAVENTO_API void EmptyClipboard();

}  // namespace ui
