// HTML documents the host's print stand-ins write: text escaped for HTML,
// and a document written to a file in UTF-8 with a PDF beside it when
// PAVENTO_PDF_CONVERTER names a converter (called with the HTML and the PDF
// path).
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
// The PDF beside the file when PAVENTO_PDF_CONVERTER is set; throws
// com::com_error (E_FAIL) when the converter fails or leaves no PDF.
void convert_to_pdf(const std::filesystem::path& file);

}  // namespace host
