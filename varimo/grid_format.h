// Display formats and value-text tables of the grid containers.
//
// A format is a text: a date pattern of %Y %m %d %H %M %S %B (month name)
// and %%; an amount pattern "0", "0,0" ... "0,0000", optionally led by "# ##"
// for thousands groups ("# ##0,00" gives "1 234,56"); or a value-text table.
// A value-text table is lines separated by line feeds: in the plain form line
// n (from 0) is the text of the value n; in the explicit form the text begins
// with "E" and every line is a value, a tab and the text.
// An image list / control properties text is "cx=15\ncy=15\nval=<first
// value>\n<next value>..." (a picture per listed value).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/variant.h"

// Named formats.
PAVENTO_API extern const wchar_t* const szFormatDateMonthNameYear;
PAVENTO_API extern const wchar_t* const szFormatDateLongYear;
PAVENTO_API extern const wchar_t* const szFormatDateLongYearHourMinuteSec;
PAVENTO_API extern const wchar_t* const szFormatCy0Dec;
PAVENTO_API extern const wchar_t* const szFormatCy1Dec;
PAVENTO_API extern const wchar_t* const szFormatCy2Dec;
PAVENTO_API extern const wchar_t* const szFormatCy3Dec;
PAVENTO_API extern const wchar_t* const szFormatCy4Dec;
PAVENTO_API extern const wchar_t* const szFormatBoolYesNo;
PAVENTO_API extern const wchar_t* const szFormatBoolPlusMinus;

// Value-text tables and image lists.
PAVENTO_API extern const wchar_t* const brel_lpszFlagi;
PAVENTO_API extern const wchar_t* const brel_lpszFlagiExt;
PAVENTO_API extern const wchar_t* const brel_lpszStatusZatwListyPlac;
PAVENTO_API extern const wchar_t* const brel_lpszStatusKsiegowyDok;
PAVENTO_API extern const wchar_t* const brel_lpszStatusKsiegowyIML;
PAVENTO_API extern const wchar_t* const brel_lpszStatusKsiegowyDokPrn;
PAVENTO_API extern const wchar_t* const brel_lpszStatusWyplaty;
PAVENTO_API extern const wchar_t* const brel_lpszStatusWyplatyIML;
PAVENTO_API extern const wchar_t* const brel_lpszStatusListyPlac;
PAVENTO_API extern const wchar_t* const brel_lpszStatusZatwRachunku;
PAVENTO_API extern const wchar_t* const brel_lpszStatusZpWypgen13;
PAVENTO_API extern const wchar_t* const brel_lpszStatusZpWypgen13IML;
PAVENTO_API extern const wchar_t* const brel_lpszStatusBoolTakNie;
PAVENTO_API extern const wchar_t* const brel_lpszStatusBoolNieTak;
PAVENTO_API extern const wchar_t* const brel_lpszStatusBoolNT;
PAVENTO_API extern const wchar_t* const brel_lpszStatusBoolPlusMinus;
PAVENTO_API extern const wchar_t* const brel_lpszStatusBoolMinusPlus;
PAVENTO_API extern const wchar_t* const brel_lpszStatusPodstawowy;
PAVENTO_API extern const wchar_t* const brel_lpszStatusAktywnosci;
PAVENTO_API extern const wchar_t* const brel_lpszStatusRodzajUP;
PAVENTO_API extern const wchar_t* const brel_lpszStatusTelFax;
PAVENTO_API extern const wchar_t* const brel_lpszEnumSPTypy;
PAVENTO_API extern const wchar_t* const brel_lpszEnumSPTypySortowanie;
PAVENTO_API extern const wchar_t* const brel_lpszSpRodzaj;

namespace varimo {

// A parsed value-text table.
class PAVENTO_API ValueTextTable {
 public:
  ValueTextTable() = default;
  explicit ValueTextTable(std::wstring_view table);

  bool empty() const { return entries_.empty(); }
  // The text of the value; none when the table has no line for it.
  std::optional<std::wstring> Text(LONG value) const;
  const std::vector<std::pair<LONG, std::wstring>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<LONG, std::wstring>> entries_;
};

// Whether the text is a value-text table rather than a date or amount pattern.
PAVENTO_API bool IsValueTextTable(std::wstring_view format);

// The display of the cells of one column, worked out once.
class PAVENTO_API GridCellFormat {
 public:
  GridCellFormat() = default;
  GridCellFormat(LONG kind, std::wstring_view format);
  std::wstring Format(const VARIANT& value) const;

 private:
  enum class Mode { Text, Amount, Date, Table };
  Mode mode_ = Mode::Text;
  std::wstring format_;
  ValueTextTable table_;
};

// The display text of a cell of the kind (BroFieldType) with the format:
// - NULL or empty gives an empty text;
// - an amount (kind 1, or any kind with an amount pattern) is rounded half
//   away from zero to the pattern's decimals (2 without a pattern);
// - a date (kind 2) by its pattern (szFormatDateLongYear without one);
// - yes/no, enumeration and status cells (kinds 3, 4, 6), and any cell with a
//   value-text table, by the table (booleans count as 0 and 1); a value the
//   table has no line for shows as its number;
// - anything else as its text.
PAVENTO_API std::wstring FormatGridValue(LONG kind, std::wstring_view format, const VARIANT& value);

// Amount text of the pattern.
PAVENTO_API std::wstring FormatAmount(CY value, std::wstring_view pattern);
// Date text of the pattern; empty for a date that is not valid.
PAVENTO_API std::wstring FormatDate(DATE value, std::wstring_view pattern);

}  // namespace varimo
