#include "host/htmlfile.h"

#include <cstdlib>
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
    out.close();
    if (!out) com::throw_error(E_FAIL, failed);
  }
}

void convert_to_pdf(const std::filesystem::path& file) {
  if (const char* converter = std::getenv("PAVENTO_PDF_CONVERTER"); converter && *converter) {
    std::filesystem::path pdf = file;
    pdf.replace_extension(".pdf");
    auto quoted = [](const std::string& s) {
      std::string q = "'";
      for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
      return q + "'";
    };
    const std::string cmd = std::string(converter) + " " + quoted(file.string()) + " " + quoted(pdf.string());
    if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(pdf))
      com::throw_error(E_FAIL, L"Nie udało się utworzyć pliku PDF obok " + file.wstring() + L".");
  }
}

}  // namespace host
