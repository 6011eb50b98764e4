// The shell's "open" of an address (a web page in the user's browser, in a
// normal window). The stand-in opens nothing: it records each address, in
// order, for the program and its tests to read.
#pragma once

#include <string>
#include <vector>

#include "platform/com/types.h"

namespace ui {

// S_OK for a non-empty address; E_INVALIDARG (nothing recorded) otherwise.
PAVENTO_API HRESULT ShellOpen(const std::wstring& address);
PAVENTO_API std::vector<std::wstring> ShellOpenedAddresses();
PAVENTO_API void ClearShellOpenedAddresses();

}  // namespace ui
