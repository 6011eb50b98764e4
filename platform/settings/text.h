// Text helpers of the settings store (internal).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings/utf8.h"

namespace settings::detail {

// Upper-case form for name comparison: ASCII, Latin-1 and Latin Extended-A
// (the Polish letters among them).
wchar_t fold(wchar_t c);
int compare_names(std::wstring_view a, std::wstring_view b);
bool same_name(std::wstring_view a, std::wstring_view b);

struct NameLess {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const { return compare_names(a, b) < 0; }
};

// nullopt for bytes that are not UTF-8.
std::optional<std::wstring> from_utf8(std::string_view bytes);

}  // namespace settings::detail
