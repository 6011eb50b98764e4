// The bills grid's static tables: the list record, the five table records
// (the bills view "RUCP", the flag values of flag group 3 with their flag and
// user, the custom fields of object type -23) and the 105 column records
// (40 bill columns, 4 technical flag columns, 61 custom fields), with the
// configuration name under which the grid container keeps a user's layout.
// Beside them, the constants the bill code shares. All are read-only module
// data, complete before first use.
#pragma once

#include <string>

#include "platform/com/variant.h"
#include "varimo/dates.h"
#include "varimo/grid_records.h"

namespace payroll::bills {

inline constexpr LONG kBillFlagGroup = 3;
inline constexpr LONG kBillCustomFieldType = -23;
// As the stored layouts know it.
inline constexpr wchar_t kBillsGridConfigName[] = L"Pavnteo.Rachunki";
// The columns of the view that the filter restricts.
inline constexpr wchar_t kContractKindColumn[] = L"RODZAJ_UMOWY_ID";
inline constexpr wchar_t kCategoryColumn[] = L"ID_KATEGORIA";
inline constexpr wchar_t kBillDateColumn[] = L"DATA";

const varimo::StaticGrid& BillsListGrid();

// The list text of a contract kind (1 "o dzieło", 2 "zlecenie", 3
// "kontrakt"), as the kind column shows it; the number for another value.
std::wstring ContractKindText(LONG kind);

// The shared constants of the bill code.
struct BillConstants {
  com::Variant null;       // VT_NULL
  com::Variant yes;        // VT_BOOL -1
  com::Variant no;         // VT_BOOL 0
  com::Variant zero;       // VT_CY 0
  // The issue dates the bill window compares with.
  CBroOleDateTime window2011{2011, 1, 1};
  CBroOleDateTime window2016{2016, 1, 1};
  // The dates of the amount calculator.
  CBroOleDateTime calculator2007{2007, 7, 1};
  CBroOleDateTime calculatorEnd{3018, 1, 1};
};
const BillConstants& Constants();

}  // namespace payroll::bills
