#include "varimo/system.h"

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <system_error>

namespace {

// The folder the environment names for the version, ending with '/'; empty
// when none (also when the name is not valid UTF-8).
std::wstring dotnet_folder(const wchar_t* version) {
  if (!version || std::wcscmp(version, kDotNetVersion4) != 0) return {};
  const char* value = std::getenv("PAVENTO_DOTNET");
  if (!value || !*value) return {};
  const std::filesystem::path folder(value);
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return {};
  std::wstring text;
  try {
    text = folder.wstring();
  } catch (const std::exception&) {
    return {};
  }
  if (text.back() != L'/') text += L'/';
  return text;
}

}  // namespace

bool BroJestDotNet(const wchar_t* version) { return !dotnet_folder(version).empty(); }

std::wstring BroGetDotNetPath(const wchar_t* version) { return dotnet_folder(version); }
