#include "varimo/system.h"

#include <unistd.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The folder's text ending with '/'; empty when it is not valid UTF-8.
std::wstring folder_text(const fs::path& folder) {
  std::wstring text;
  try {
    text = folder.wstring();
  } catch (const std::exception&) {
    return {};
  }
  if (text.empty() || text.back() != L'/') text += L'/';
  return text;
}

// The first executable "mono" on PATH, empty when there is none.
fs::path mono_program() {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view rest(path);
  for (;;) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) {
      const fs::path program = fs::path(dir) / "mono";
      std::error_code ec;
      if (fs::is_regular_file(program, ec) && ::access(program.c_str(), X_OK) == 0) return program;
    }
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

// The framework folder of the Mono installation whose program is on PATH:
// PREFIX/lib/mono/4.5 beside PREFIX/bin/mono.
fs::path installed_framework(const fs::path& program) {
  std::error_code ec;
  const fs::path real = fs::canonical(program, ec);
  return (ec ? program : real).parent_path().parent_path() / "lib" / "mono" / "4.5";
}

struct Finding {
  std::wstring folder;  // ending with '/', empty when not present
  std::wstring missing;  // what is missing, when not present
};

// PAVENTO_DOTNET names the run time's folder; unset, the installed Mono's
// framework folder serves; set but empty, scripts are off.
Finding find_dotnet(const wchar_t* version) {
  if (!version || std::wcscmp(version, kDotNetVersion4) != 0)
    return {{}, L"Brak środowiska uruchomieniowego skryptów w wersji " + std::wstring(version ? version : L"") + L"."};
  std::error_code ec;
  if (const char* value = std::getenv("PAVENTO_DOTNET")) {
    if (!*value) return {{}, L"Skrypty składników są wyłączone: PAVENTO_DOTNET jest puste."};
    const fs::path folder(value);
    if (!fs::is_directory(folder, ec))
      return {{}, L"Brak katalogu środowiska skryptów " + folder_text(folder) + L" wskazanego przez PAVENTO_DOTNET."};
    const std::wstring text = folder_text(folder);
    return {text, text.empty() ? L"Nazwa katalogu w PAVENTO_DOTNET nie jest poprawnym tekstem UTF-8." : L""};
  }
  const fs::path program = mono_program();
  if (program.empty())
    return {{}, L"Brak środowiska Mono: nie znaleziono programu mono w PATH (pakiet mono-runtime)."};
  const fs::path framework = installed_framework(program);
  if (!fs::is_directory(framework, ec))
    return {{}, L"Brak bibliotek Mono 4.5: nie ma katalogu " + folder_text(framework) + L" (pakiet mono-runtime)."};
  return {folder_text(framework), {}};
}

}  // namespace

bool BroJestDotNet(const wchar_t* version) { return !find_dotnet(version).folder.empty(); }

std::wstring BroGetDotNetPath(const wchar_t* version) { return find_dotnet(version).folder; }

std::wstring BroDotNetMissingText(const wchar_t* version) {
  Finding f = find_dotnet(version);
  return f.folder.empty() ? f.missing : std::wstring();
}
