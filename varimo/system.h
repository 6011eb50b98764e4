// The system around the program: the .NET run time that user scripts need.
//
// The run time of version "v4.0.30319" is the Mono installation whose mono
// program is on PATH, with its framework folder PREFIX/lib/mono/4.5. The
// environment may name another folder in PAVENTO_DOTNET, or switch scripts
// off with it set but empty; a folder that is not there is not present.
#pragma once

#include <string>

#include "platform/com/types.h"

constexpr const wchar_t kDotNetVersion4[] = L"v4.0.30319";

// Whether the run time of that version is installed.
PAVENTO_API bool BroJestDotNet(const wchar_t* version);
// Its folder, ending with the path separator; empty text when not installed.
PAVENTO_API std::wstring BroGetDotNetPath(const wchar_t* version);
// What is missing on this system for the run time, as a message; empty when
// it is installed.
PAVENTO_API std::wstring BroDotNetMissingText(const wchar_t* version);
