// Test fixtures of list layouts: a column record by its main fields, and the
// list and table records of the fixture lists over tst_Pozycja.
#pragma once

#include "varimo/grid_config.h"

namespace varimo::testing {

// The colour that leaves a cell to the grid's defaults.
inline constexpr COLORREF kD = 0xFF000000;

// A read-only column; with no width it is loaded and never shown.
inline CBroColInfo Col(LONG id, const wchar_t* expr, const wchar_t* caption, LONG kind, LONG width) {
  CBroColInfo c{};
  c.bAvailable = width > 0;
  c.bReadOnly = 1;
  c.nKind = kind;
  c.lpszExpression = expr;
  c.lpszCaption = caption;
  c.nWidth = width;
  c.bShown = width > 0;
  c.nColumnId = id;
  for (auto& clr : c.clrColors) clr = kD;
  return c;
}

inline const CBroListInfo kList{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 18, 18, 15, L"Pozycje", kD, kD, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
// tst_Pozycja, keyed by tp_Id.
inline const CBroTableInfo kTables[] = {{0, 0, 0, L"P", L"tst_Pozycja", L"tp_Id", nullptr, nullptr, 0, 0, nullptr}};

}  // namespace varimo::testing
