// The column configuration of a grid over an SQL text of its own (a grid
// tab a script adds): one column record per field of the text's rows, in
// field order. The first field is the row key (loaded, never shown); a
// currency field is of kind bftCurrency and summed, a date field bftDate, a
// boolean bftBool, any other bftText. Column ids are the field positions
// from 1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/types.h"
#include "varimo/grid_config.h"

namespace db {
class Recordset;
}

class PAVENTO_API CMapCustGridCfg {
 public:
  // The text and the columns of its rows' fields (the recordset's fields;
  // its rows are not read). E_POINTER without a recordset.
  HRESULT SetSql(std::wstring_view sql, db::Recordset* rows);
  const std::wstring& GetSql() const { return sql_; }
  // The records point into the configuration's own texts.
  const std::vector<CBroColInfo>& Columns() const { return columns_; }

  // Whether the grid shows a summary row (set by its owner).
  BOOL m_bSummary = FALSE;

 private:
  std::wstring sql_;
  std::vector<std::wstring> names_;
  std::vector<CBroColInfo> columns_;
};
