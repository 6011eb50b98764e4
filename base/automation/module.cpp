#include "base/automation/module.h"

#include "base/service/cmdhash.h"

namespace qva {

QVACommandTable::QVACommandTable(std::initializer_list<std::pair<const wchar_t*, UINT>> commands) {
  entries_.reserve(commands.size());
  for (const auto& [name, id] : commands) {
    std::string upper = CommandNameUpper(name);
    entries_.push_back(Entry{CommandNameHashBytes(upper), std::move(upper), id});
  }
}

bool QVACommandTable::Resolve(LONG kind, std::wstring_view text, UINT* id) const {
  if (!id) return false;
  auto number = [&](std::wstring_view digits) {
    if (digits.empty()) return false;
    uint64_t value = 0;
    for (wchar_t c : digits) {
      if (c < L'0' || c > L'9') return false;
      value = value * 10 + static_cast<uint64_t>(c - L'0');
      if (value > 0xFFFFFFFFu) return false;
    }
    *id = static_cast<UINT>(value);
    return true;
  };
  if (kind == 11) return number(text);
  if (kind != 1) return false;
  if (!text.empty() && text[0] == L'#') return number(text.substr(1));
  std::string upper = CommandNameUpper(text);
  uint32_t hash = CommandNameHashBytes(upper);
  for (const Entry& e : entries_)
    if (e.hash == hash && e.name == upper) {
      *id = e.id;
      return true;
    }
  return false;
}

}  // namespace qva
