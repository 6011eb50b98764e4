// For tests and fuzzing of the text fillers: records held in memory.
#pragma once

#include <initializer_list>
#include <utility>

#include "platform/db/ado.h"

namespace vedor::payroll::testing {

// A record of one row: each column a currency or a text of up to 200
// characters (by its value's type), updatable and nullable; at its row.
inline com::ComPtr<db::Recordset> OneRowRecord(std::initializer_list<std::pair<const wchar_t*, com::Variant>> columns) {
  com::ComPtr<db::Recordset> rs = db::Recordset::Create();
  for (const auto& [name, value] : columns)
    rs->Fields()->Append(name, value.vt == VT_CY ? db::adCurrency : db::adVarWChar, 200,
                         db::adFldUpdatable | db::adFldMayBeNull);
  rs->Open();
  rs->AddNew();
  for (const auto& [name, value] : columns) rs->Fields()->Item(name)->Value(value);
  rs->Update();
  rs->MoveFirst();
  return rs;
}

// A further row of the values, column by column.
inline void AddRow(db::Recordset* rs, std::initializer_list<com::Variant> values) {
  rs->AddNew();
  LONG i = 0;
  for (const com::Variant& v : values) rs->Fields()->Item(i++)->Value(v);
  rs->Update();
}

}  // namespace vedor::payroll::testing
