// The SMS category and template choice lists the SMS windows share, and the
// rows of the template selection list. Each list has "(brak)" first, with
// the item data PTX_NO_IDENT (0x80000000), which the data exchange reads as
// NULL and selects for NULL; the rows follow in the database's order. The
// queries run on the running host's connection; a failed query leaves
// "(brak)" only.
#pragma once

#include "platform/db/ado.h"
#include "varimo/dlg_exchange.h"

namespace nimbex {

inline constexpr wchar_t kSmsNoChoiceText[] = L"(brak)";

// The active categories.
void FillSmsCategoryCombo(CPtxDataExchange& dx, UINT id);
// The templates of the object type and of type 0.
void FillSmsTemplateCombo(CPtxDataExchange& dx, UINT id, LONG objectType);
// The active categories and the record's own one (the column of data set
// rs), inactive or not.
void DdxSmsCategoryCombo(CPtxDataExchange& dx, UINT id, db::Recordset* rs, const wchar_t* column);

// The category filter of the SMS lists: "(dowolna)" with -2 (any
// category), then every category, active or not; a failed query leaves the
// control unfilled.
void DdxSmsCategoryFilterCombo(CPtxDataExchange& dx, UINT id);
inline constexpr LONG kSmsAnyCategory = -2;

// The condition of the templates for an object type: its own and type 0.
std::wstring SmsTemplateTypeCondition(LONG objectType);
// The rows the template selection list shows (smstt_* with the category's
// slks_CategoryName, empty without one) for the object type, in id order;
// all templates for a type below 0. Raises a com_error.
com::ComPtr<db::Recordset> OpenSmsTemplateRows(com::ComPtr<db::Connection> connection, LONG objectType);

}  // namespace nimbex
