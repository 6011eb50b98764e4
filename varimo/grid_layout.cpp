/*
 * Writes a grid layout as lines of text, reads it back, and builds the query for a user's
 * configuration row. Load is strict: one bad line refuses the whole layout, so callers get a
 * complete layout or none.
 */
#include "varimo/grid_layout.h"

#include <charconv>

#include "varimo/sqltext.h"

namespace varimo {

// The pointer leads into columns, so adding or removing columns can make it invalid.
const GridLayoutColumn* GridLayout::Find(LONG id) const {
  for (const auto& c : columns)
    if (c.columnId == id) return &c;
  return nullptr;
}

GridLayoutColumn* GridLayout::Find(LONG id) {
  for (auto& c : columns)
    if (c.columnId == id) return &c;
  return nullptr;
}

// Sort column 7 descending with column 12, 80 wide and shown, gives "GL1", "7 0" and "12 80 1",
// each ended by a line feed.
std::vector<uint8_t> GridLayout::Save() const {
  std::string s = "GL1\n" + std::to_string(sortColumn) + (sortAscending ? " 1\n" : " 0\n");
  for (const auto& c : columns)
    s += std::to_string(c.columnId) + " " + std::to_string(c.width) + (c.shown ? " 1\n" : " 0\n");
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::optional<GridLayout> GridLayout::Load(std::span<const uint8_t> bytes) {
  std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Cuts the next line off s; false only when nothing is left. The last line may lack its line
  // feed.
  auto line = [&](std::string_view& out) {
    if (s.empty()) return false;
    size_t nl = s.find('\n');
    out = s.substr(0, nl);
    s.remove_prefix(nl == std::string_view::npos ? s.size() : nl + 1);
    return true;
  };
  // Numbers of one line, separated by single spaces.
  auto numbers = [](std::string_view l, LONG* out, int n) {
    const char* p = l.data();
    const char* end = l.data() + l.size();
    for (int i = 0; i < n; ++i) {
      if (i && (p == end || *p++ != ' ')) return false;
      // from_chars skips no blanks and reports a number out of range, so a double space or an
      // overflow refuses the line.
      auto r = std::from_chars(p, end, out[i]);
      if (r.ec != std::errc()) return false;
      p = r.ptr;
    }
    return p == end;
  };
  std::string_view l;
  if (!line(l) || l != "GL1") return std::nullopt;
  GridLayout layout;
  LONG sort[2];
  if (!line(l) || !numbers(l, sort, 2) || (sort[1] != 0 && sort[1] != 1)) return std::nullopt;
  layout.sortColumn = sort[0];
  layout.sortAscending = sort[1] == 1;
  while (line(l)) {
    LONG c[3];
    // Find searches the columns read so far, which refuses a repeated id.
    if (!numbers(l, c, 3) || c[0] == 0 || c[1] < 0 || (c[2] != 0 && c[2] != 1) || layout.Find(c[0]))
      return std::nullopt;
    layout.columns.push_back({c[0], c[1], c[2] == 1});
  }
  return layout;
}

}  // namespace varimo

std::wstring MakeSQLForViewCfg(std::wstring_view section, LONG userId, LONG kind) {
  if (section.empty() || (kind != 0 && kind != 1)) return {};
  return std::wstring(L"SELECT vwcg_Section, vwcg_User, ") + (kind == 0 ? L"vwcg_FiltersData" : L"vwcg_ViewData") +
         L" FROM vwcg_Konfiguracja WHERE vwcg_Section = '" + SqlOkStringW(section) +
         L"' AND vwcg_User = " + std::to_wstring(userId);
}
