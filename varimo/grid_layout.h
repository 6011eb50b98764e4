// A user's layout of a grid: column order, widths, hidden columns and the
// sort, kept per user and configuration name in the view-configuration table
// (vwcg_Konfiguracja.vwcg_ViewData; the row's filter state is left alone).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/types.h"

namespace db {
class Connection;
}

namespace varimo {

struct GridLayoutColumn {
  LONG columnId = 0;
  LONG width = 0;
  bool shown = true;
  friend bool operator==(const GridLayoutColumn&, const GridLayoutColumn&) = default;
};

struct PAVENTO_API GridLayout {
  std::vector<GridLayoutColumn> columns;  // in display order
  LONG sortColumn = 0;                    // 0: no sort
  bool sortAscending = true;

  const GridLayoutColumn* Find(LONG columnId) const;
  GridLayoutColumn* Find(LONG columnId);

  // The stored form: UTF-8 lines "GL1", "<sort column> <1|0>", then
  // "<column id> <width> <1|0>" per column.
  std::vector<uint8_t> Save() const;
  // None for bytes that are not a stored layout.
  static std::optional<GridLayout> Load(std::span<const uint8_t> bytes);

  friend bool operator==(const GridLayout&, const GridLayout&) = default;
};

// The stored layout of the user under the name; none when there is none or
// it cannot be read. Throws com_error for a failure of the data layer.
PAVENTO_API std::optional<GridLayout> LoadGridLayout(db::Connection* connection, std::wstring_view name,
                                                     LONG userId);
// Writes the layout: the user's row of the name gets the layout, or is added.
PAVENTO_API void SaveGridLayout(db::Connection* connection, std::wstring_view name, LONG userId,
                                const GridLayout& layout);

}  // namespace varimo

// The query of a user's row of the view-configuration table for a section:
// kind 0 its filter state (vwcg_Section, vwcg_User, vwcg_FiltersData), 1
// its layout (vwcg_Section, vwcg_User, vwcg_ViewData). The section goes in
// as a text literal (apostrophes doubled). Empty for an empty section or
// another kind.
PAVENTO_API std::wstring MakeSQLForViewCfg(std::wstring_view section, LONG userId, LONG kind);
