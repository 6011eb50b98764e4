// Column records of the basic payroll's grids.
#pragma once

#include "varimo/grid_config.h"
#include "varimo/grid_format.h"

namespace vedor::payroll::grid {

inline constexpr COLORREF kDefault = 0xFF000000;

inline CBroColInfo grid_column(LONG id, LONG table, const wchar_t* expr, const wchar_t* caption, LONG kind,
                               LONG width, bool shown, const wchar_t* asc = nullptr, const wchar_t* desc = nullptr) {
  CBroColInfo c{};
  c.bAvailable = shown;
  c.bReadOnly = 1;
  c.nKind = kind;
  c.lpszExpression = expr;
  c.lpszCaption = caption;
  c.lpszOrderAsc = asc;
  c.lpszOrderDesc = desc;
  c.nWidth = width;
  c.lpszFormat = kind == bftCurrency ? szFormatCy2Dec : nullptr;
  c.nAlign = kind == bftCurrency ? 2 : 0;
  c.bSum = kind == bftCurrency;
  c.bShown = shown;
  c.nTableId = table;
  c.nColumnId = id;
  for (auto& clr : c.clrColors) clr = kDefault;
  return c;
}

inline CBroColInfo aliased(CBroColInfo c, const wchar_t* alias) {
  c.bHasAlias = 1;
  c.lpszAlias = alias;
  return c;
}

inline CBroColInfo formatted(CBroColInfo c, const wchar_t* format) {
  c.lpszFormat = format;
  return c;
}

// A picture column: the texts of its values, the pictures drawn for them
// ("cx=15\ncy=15\nval=0\n1" or an image table) and their bitmap.
inline CBroColInfo pictured(CBroColInfo c, const wchar_t* texts, const wchar_t* pictures, LONG bitmap,
                            const wchar_t* header = nullptr, const wchar_t* print = nullptr) {
  c.lpszFormat = texts;
  c.lpszControl = pictures;
  c.nControlId = bitmap;
  c.nAlign = 1;
  c.lpszHeader = header;
  c.lpszPrintTable = print;
  return c;
}

}  // namespace vedor::payroll::grid
