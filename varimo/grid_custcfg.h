// The column configuration of a grid over an SQL text of its own (a grid
// tab a script adds): one column record per field of the text's rows, in
// field order. The first field is the row key (loaded, never shown); a
// currency field is of kind bftCurrency and summed, a date field bftDate, a
// boolean bftBool, any other bftText. Column ids are the field positions
// from 1.
#pragma once

#include <list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/types.h"
#include "varimo/grid_config.h"

namespace db {
class Recordset;
}
struct IStream;

class PAVENTO_API CMapCustGridCfg {
 public:
  CMapCustGridCfg() = default;
  // The records point into the object's own texts: no copies.
  CMapCustGridCfg(const CMapCustGridCfg&) = delete;
  CMapCustGridCfg& operator=(const CMapCustGridCfg&) = delete;
  // The text and the columns of its rows' fields (the recordset's fields;
  // its rows are not read). E_POINTER without a recordset.
  HRESULT SetSql(std::wstring_view sql, db::Recordset* rows);
  const std::wstring& GetSql() const { return sql_; }
  // The default columns of a recordset's fields for a grid that picks their
  // cells itself: as SetSql, but the columns other than the key editable and
  // a boolean field left without a kind (bftText). E_POINTER without a
  // recordset.
  HRESULT GenerateDefaultColumnsInfo(db::Recordset* rows);
  // The records point into the configuration's own texts.
  const std::vector<CBroColInfo>& Columns() const { return columns_; }

  // Whether the grid shows a summary row (set by its owner).
  BOOL m_bSummary = FALSE;

  // The table and list records (copied with their texts).
  void SetTables(std::span<const CBroTableInfo> tables);
  const std::vector<CBroTableInfo>& Tables() const { return tables_; }
  void SetListInfo(const CBroListInfo& list);
  const CBroListInfo& ListInfo() const { return list_; }
  // Shows or hides the column of the id; FALSE for an unknown id.
  BOOL SetColumnShown(LONG columnId, bool shown);
  // The width of the column of the id; FALSE for an unknown id.
  BOOL SetColumnWidth(LONG columnId, LONG width);

  // The four settings to and from streams: the table records, the list
  // record, the column records (all but whether each is shown) and the
  // columns' visibility (by column id). A save writes at the stream's
  // position; the column of the current row of a recordset gets the bytes
  // (the row is not written). A load reads from the stream's position: a
  // null or empty stream changes nothing (S_FALSE); bytes that are not such
  // settings change nothing and give STG_E_READFAULT. Visibility applies to
  // the columns held, by id; ids not held are passed over.
  HRESULT SaveTableInfo(IStream* stream) const;
  HRESULT SaveListInfo(IStream* stream) const;
  HRESULT SaveColInfo(IStream* stream) const;
  HRESULT SaveColVisibility(IStream* stream) const;
  HRESULT SaveTableInfo(db::Recordset* row, const wchar_t* column) const;
  HRESULT SaveListInfo(db::Recordset* row, const wchar_t* column) const;
  HRESULT SaveColInfo(db::Recordset* row, const wchar_t* column) const;
  HRESULT SaveColVisibility(db::Recordset* row, const wchar_t* column) const;
  HRESULT LoadTableInfo(IStream* stream);
  HRESULT LoadListInfo(IStream* stream);
  HRESULT LoadColInfo(IStream* stream);
  HRESULT LoadColVisibility(IStream* stream);

 private:
  const wchar_t* Keep(const wchar_t* text);

  std::wstring sql_;
  std::vector<std::wstring> names_;
  std::vector<CBroColInfo> columns_;
  std::vector<CBroTableInfo> tables_;
  CBroListInfo list_{};
  // Texts the records point into; a list keeps their addresses.
  std::list<std::wstring> texts_;
};

// A grid container whose settings object is a CMapCustGridCfg.
class ICustGridCfgSource {
 public:
  virtual CMapCustGridCfg* GetCustGridCfg() = 0;

 protected:
  ~ICustGridCfgSource() = default;
};
