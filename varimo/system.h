// The system around the program: the .NET run time that user scripts need.
//
// The run time is told by the environment: PAVENTO_DOTNET names the folder of
// the run time of version "v4.0.30319" (on Linux, for example, a Mono
// framework folder). It is present when that variable names an existing
// folder; unset, empty or a folder that is not there means not present.
#pragma once

#include <string>

#include "platform/com/types.h"

constexpr const wchar_t kDotNetVersion4[] = L"v4.0.30319";

// Whether the run time of that version is installed.
PAVENTO_API bool BroJestDotNet(const wchar_t* version);
// Its folder, ending with the path separator; empty text when not installed.
PAVENTO_API std::wstring BroGetDotNetPath(const wchar_t* version);
