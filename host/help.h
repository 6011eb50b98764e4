// The host's help component stand-in (host/itf/help.h): the page of a topic is
// TOPIC.html in the help folder, the machine setting
// SOFTWARE\Pavento\Help\Folder; it is opened with the shell's "open"
// (ui::ShellOpen). A topic without a page (or no folder set) shows
// "Brak pomocy: TOPIC" and opens nothing.
#pragma once

#include <filesystem>
#include <string>

#include "host/itf/help.h"

namespace host {

inline constexpr wchar_t kHelpFolderKey[] = L"SOFTWARE\\Pavento\\Help";
inline constexpr wchar_t kHelpFolderValue[] = L"Folder";

// Registers the component in the program's class table ("Pavento.HostPomoc.1")
// and makes the windows' F1 and "Pomoc" ask it; the cookie for
// com::revoke_class.
DWORD register_help();

// The page of a topic in the help folder; empty when the folder is not set or
// the topic is no plain name.
std::filesystem::path help_page(const std::wstring& topic);

}  // namespace host
