// A user's entries for single columns of a grid configuration, kept per
// user and configuration name in vwcg_Kolumna: the class name of the cell
// control the user chose for the column (empty: the program's own) and the
// entry's override flag. The grid configuration owns the flag's meaning;
// grids only read it.
//
// The functions throw com_error: E_POINTER without a connection, the data
// layer's failure otherwise. Names and texts are bound, never pasted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/types.h"

namespace db {
class Connection;
}

namespace varimo {

struct GridColumnEntry {
  LONG columnId = 0;
  std::wstring className;
  bool override = false;
  friend bool operator==(const GridColumnEntry&, const GridColumnEntry&) = default;
};

// A cell control a user may choose for a column: the class name stored in
// the entry and the text the choice shows.
struct GridCellChoice {
  std::wstring className;
  std::wstring caption;
};

// The user's entries of the configuration, by column id; none for an empty name.
PAVENTO_API std::vector<GridColumnEntry> LoadGridColumnEntries(db::Connection* connection, std::wstring_view name,
                                                               LONG userId);
// Writes the entry of its column: the user's row of the column gets it, or is added.
PAVENTO_API void SaveGridColumnEntry(db::Connection* connection, std::wstring_view name, LONG userId,
                                     const GridColumnEntry& entry);
// The entry of the column id among the entries; null when none.
PAVENTO_API const GridColumnEntry* FindGridColumnEntry(const std::vector<GridColumnEntry>& entries, LONG columnId);

}  // namespace varimo
