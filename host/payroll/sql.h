// Reading rows for the host's payroll components.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace host::payroll {

// A LONG as the VT_I4 value a bound parameter takes.
inline com::Variant long_value(LONG v) { return com::Variant(int32_t{v}); }

// A static read-only recordset of the text.
com::ComPtr<db::Recordset> open_rows(db::Connection& connection, const std::wstring& sql);
// The same for a query whose "?" take the values: a text that differs only in
// them is translated once.
com::ComPtr<db::Recordset> open_rows(db::Connection& connection, const std::wstring& sql,
                                     const std::vector<com::Variant>& params);

// Rows read now to be kept by a cache: they hold no connection open.
com::ComPtr<db::Recordset> rows_to_keep(db::Connection& connection, const std::wstring& sql);
// A read-only clone of kept rows with its own position and filter (kept
// rows are cloned one clone at a time).
com::ComPtr<db::Recordset> clone_of_kept(db::Recordset& kept);

// The found rows of a selection edit's search: of the rows (an id column
// and a "Nazwa" column), in their order, those whose name holds the typed
// text without regard to case, at most max; as a recordset of the id column
// (named idColumn) and "Nazwa".
com::ComPtr<db::Recordset> search_result(db::Recordset* rows, const wchar_t* idColumn, BSTR typed, LONG max);

// The records a selection list or search offers under a filter: the ids in
// the first column of a query (a text that begins with SELECT) or of the
// table's rows that meet a condition (any other text); none for a text that
// would change data; every record (nullopt) without a filter. The query's
// failure is raised.
std::optional<std::set<LONG>> offered_ids(db::Connection& connection, const std::wstring& filter,
                                          const wchar_t* table, const wchar_t* key);
// " WHERE <key> IN (...)" of the offered ids ("WHERE 1 = 0" for none); empty
// for every record.
std::wstring offered_condition(const std::optional<std::set<LONG>>& ids, const wchar_t* key);
// Whether a filter is a query of its own (it begins with SELECT).
bool is_query_filter(const std::wstring& filter);

com::Variant value(db::Recordset* rs, const wchar_t* column);
inline com::Variant value(const com::ComPtr<db::Recordset>& rs, const wchar_t* column) { return value(rs.get(), column); }
LONG integer(db::Recordset* rs, const wchar_t* column);  // NULL reads as 0
inline LONG integer(const com::ComPtr<db::Recordset>& rs, const wchar_t* column) { return integer(rs.get(), column); }
DATE date(db::Recordset* rs, const wchar_t* column);
inline DATE date(const com::ComPtr<db::Recordset>& rs, const wchar_t* column) { return date(rs.get(), column); }
std::wstring text(db::Recordset* rs, const wchar_t* column);  // NULL reads as ""
inline std::wstring text(const com::ComPtr<db::Recordset>& rs, const wchar_t* column) { return text(rs.get(), column); }

// The company database behind a source: a db::Connection, or an object
// answering IPtxDataFactory (the host instance, its data provider). Throws
// E_INVALIDARG when there is none.
com::ComPtr<db::Connection> connection_of(IUnknown* source);

// Runs work in a transaction scope (its own transaction, or a savepoint in the
// caller's) when own is set, else as it is; a throw rolls the scope back.
void in_transaction(db::Connection& connection, const std::function<void()>& work, bool own = true);

}  // namespace host::payroll
