// Configuration records of the grid containers and the query built from them.
//
// A list window describes its grid by one list record, an array of table
// records (the main source and the tables joined to it) and an array of
// column records, constants of the program handed to CBaseCnt::SetConfig.
// The container copies them into GridColumnDef / GridTableDef, which own
// their texts, and builds its SELECT from those.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/types.h"

using COLORREF = uint32_t;

// Kind of a column (CBroColInfo::nKind).
enum BroFieldType : LONG {
  bftText = 0,
  bftCurrency = 1,
  bftDate = 2,
  bftBool = 3,         // yes/no shown as a word or sign of the format or value-text table
  bftEnum = 4,         // values with explicit texts ("E" value-text table)
  bftStatus = 6,       // a cell control (check box, image) with the value-text table as texts
  bftCustomRef = 10,   // a reference held in custom-field data
  bftDateEdit = 12,    // a date an edit grid's cell takes as typed
};

// List record: settings of the whole grid (28 fields).
struct CBroListInfo {
  LONG nOption0;
  LONG nOption1;
  LONG nOption2;
  LONG nOption3;
  LONG nOption4;
  LONG nOption5;
  LONG nOption6;
  LONG nOption7;
  LONG nOption8;
  LONG nSortColumn;       // column id of the initial order; 0 none
  LONG nSortAscending;    // 1 ascending, 0 descending
  LONG nRowHeight;
  LONG nHeaderHeight;
  LONG nRowHeaderWidth;
  const wchar_t* lpszTitle;
  COLORREF clrColor1;
  COLORREF clrColor2;
  const wchar_t* lpszText1;
  const wchar_t* lpszText2;
  LONG nOption19;
  const wchar_t* lpszText3;
  LONG nFrozenColumns;    // leading columns of the column array that stay in place, hidden ones counted
  const wchar_t* lpszText4;
  LONG nReserved[5];
};

// Table record: the main source (id 0) or a joined table (11 fields).
struct CBroTableInfo {
  LONG nId;
  LONG nJoinKind;         // 0 main or joined to the main, 1 joined to a joined table, 2 custom-field data
  LONG nParentId;         // the table holding the referencing column
  const wchar_t* lpszAlias;
  const wchar_t* lpszSource;
  // The key column of this table, optionally followed by " AND " and a
  // further condition; for the main source its key; for custom-field data its key.
  const wchar_t* lpszKey;
  // The parent's column that equals the key; for custom-field data this
  // table's column holding the main record's id.
  const wchar_t* lpszRefColumn;
  const wchar_t* lpszCondition;   // condition on the table ("sp_Aktywny = 1")
  LONG bOuter;                    // 1 outer join
  LONG nReserved;
  const wchar_t* lpszCustomCondition;  // condition on custom-field data ("pwd_TypObiektu = -23")
};

// Column record (38 fields).
struct CBroColInfo {
  LONG nFlag0;
  LONG nFlag1;
  LONG bAvailable;        // 0: key and auxiliary columns, loaded and never shown
  LONG nFlag3;
  LONG bReadOnly;
  LONG nRole;             // 0 ordinary, 1 custom field, 3 computed, 4 technical
  LONG nKind;             // BroFieldType
  const wchar_t* lpszExpression;  // column, SQL expression, "expr AS alias", or a recordset field
  const wchar_t* lpszCaption;
  const wchar_t* lpszOrderAsc;
  const wchar_t* lpszOrderDesc;
  LONG bHasAlias;
  const wchar_t* lpszAlias;
  LONG nWidth;
  const wchar_t* lpszFormat;      // display format or value-text table
  const wchar_t* lpszControl;     // cell control properties or image list
  LONG nControlId;                // 46 check box, 61, 30003, 30009 images, 132 flag; 0 ordinary
  LONG nOption17;
  LONG nAlign;                    // 0 left, 1 centre, 2 right
  LONG nAlign2;
  LONG bSum;                      // summed in the summary row
  LONG bShown;                    // in the default layout
  const wchar_t* lpszHeader;
  const wchar_t* lpszText23;
  const wchar_t* lpszText24;
  const wchar_t* lpszText25;
  COLORREF clrColors[6];
  const wchar_t* lpszPrintTable;  // value-text table of printouts
  LONG nTableId;
  LONG nColumnId;                 // stable id; the stored layouts refer to it; 0 nobody addresses
  LONG nReserved[3];
};

namespace varimo {

// The container's own copy of a column record.
struct PAVENTO_API GridColumnDef {
  LONG columnId = 0;
  LONG tableId = 0;
  LONG kind = bftText;
  LONG role = 0;
  LONG width = 0;
  LONG align = 0;
  LONG controlId = 0;
  bool available = true;
  bool readOnly = true;
  bool sum = false;
  bool shownByDefault = false;
  std::wstring expression;
  std::wstring caption;
  std::wstring header;
  std::wstring orderAsc;
  std::wstring orderDesc;
  std::wstring alias;
  std::wstring format;
  std::wstring control;
  std::wstring printTable;

  static GridColumnDef From(const CBroColInfo& rec);
  // The name under which the value arrives: the alias, else the expression.
  const std::wstring& FieldName() const { return alias.empty() ? expression : alias; }
  // Header text: the header, else the caption.
  const std::wstring& Title() const { return header.empty() ? caption : header; }
  // ORDER BY text for the direction: the order text, else the field name;
  // a descending sort without its own text puts DESC after each term of the
  // ascending one.
  std::wstring OrderText(bool ascending) const;
};

struct PAVENTO_API GridTableDef {
  LONG id = 0;
  LONG joinKind = 0;
  LONG parentId = 0;
  bool outer = false;
  std::wstring alias;
  std::wstring source;
  std::wstring key;
  std::wstring refColumn;
  std::wstring condition;
  std::wstring customCondition;

  static GridTableDef From(const CBroTableInfo& rec);
};

// The SELECT of a database-fed grid:
//   SELECT <expressions> FROM <main> <alias>
//     [LEFT OUTER | INNER] JOIN <source> <alias> ON <parent>.<ref> = <alias>.<key> [AND <condition>] ...
//     WHERE (<main table condition>) AND (<condition>) ...
//     ORDER BY <order text>
// Plain column names on either side of a join are qualified by their
// tables' aliases; expressions are used as written. Joined tables come in
// array order, a parent before its children. Custom-field data (join kind 2)
// is an outer join on its column holding the main key. Throws com_error
// E_INVALIDARG for records that give no query (no main source, a parent
// that is not there, a join without a key or referencing column).
class PAVENTO_API GridQuery {
 public:
  GridQuery(std::span<const GridColumnDef> columns, std::span<const GridTableDef> tables);

  // The main source, its alias and its key (qualified when plain).
  const GridTableDef& Main() const { return *main_; }
  std::wstring KeyExpression() const;

  std::wstring SelectList() const;
  std::wstring From() const;
  // Non-empty conditions in parentheses joined by " AND "; empty when none.
  std::wstring Where(std::span<const std::wstring> conditions) const;
  std::wstring Text(std::span<const std::wstring> conditions, std::wstring_view orderBy) const;
  // The same query restricted to one row: "... AND (<key> = ?)", without order.
  std::wstring RowText(std::span<const std::wstring> conditions) const;

 private:
  std::span<const GridColumnDef> columns_;
  std::span<const GridTableDef> tables_;
  const GridTableDef* main_ = nullptr;
};

// Whether the text is a plain column name (letters, digits, '_', '@', '#', '$').
PAVENTO_API bool IsPlainIdentifier(std::wstring_view text);

// The cell of a column of a recordset field (FieldColumn).
enum class FieldCell { Hidden, Text, Currency, Status };
// A read-only column of a recordset field, with the container's default
// colours. Hidden: neither available nor shown, width 0. Text: shown with
// its width. Currency: two decimals, right-aligned. Status: the value texts
// `format` in the cell control `control` (its lines, such as
// "cx=15\ncy=15\nval=0\n1") of id `controlId`, centred. The caption is the
// field's name unless one is given.
PAVENTO_API CBroColInfo FieldColumn(LONG id, const wchar_t* field, FieldCell cell, const wchar_t* caption = nullptr,
                                    const wchar_t* header = nullptr, LONG width = 0, const wchar_t* format = nullptr,
                                    const wchar_t* control = nullptr, LONG controlId = 0);

}  // namespace varimo
