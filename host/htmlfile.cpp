/*
 * Escapes text for HTML and writes a finished document as UTF-8, turning a failed open or write
 * into a com_error that names the document and the file.
 */
#include "host/htmlfile.h"

#include <fstream>

#include "platform/com/error.h"

namespace host {

std::wstring html_escaped(std::wstring_view text) {
  std::wstring out;
  for (wchar_t ch : text) {
    switch (ch) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\n': out += L"<br>"; break;
      default: out += ch;
    }
  }
  return out;
}

void write_html_file(const std::filesystem::path& file, const std::wstring& html, std::wstring_view what) {
  const std::string text = com::to_utf8(html);
  const std::wstring failed = L"Nie można zapisać " + std::wstring(what) + L" do pliku " + file.wstring() + L".";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) com::throw_error(E_FAIL, failed);
    out << text;
    // Closing flushes the buffer, so a full disk shows in the check below instead of passing
    // unseen in the destructor.
    out.close();
    if (!out) com::throw_error(E_FAIL, failed);
  }
}

}  // namespace host
