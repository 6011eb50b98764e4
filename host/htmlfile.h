// HTML documents the host's stand-ins write: text escaped for HTML, and a
// document written to a file in UTF-8. Printouts go through the document
// model (host/document.h), which writes their PDF beside.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// &, <, > and " as entities, a line break as <br>.
std::wstring html_escaped(std::wstring_view text);

// Writes the document; throws com::com_error (E_FAIL) naming `what` ("wydruku")
// when the file is not written.
void write_html_file(const std::filesystem::path& file, const std::wstring& html, std::wstring_view what);

}  // namespace host
