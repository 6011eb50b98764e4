/*
 * Opens recordsets, reads single values out of them, and turns a user-written filter into the set
 * of ids a list may offer. The typed column readers go through value() and differ in how they
 * treat NULL. offered_ids() runs the filter and offered_condition() turns its result into a WHERE
 * clause, so both keep one convention: no set means no restriction, an empty set means no rows.
 */
#include "host/payroll/sql.h"

#include <mutex>

#include "base/object/connection.h"
#include "base/object/sqlhelpers.h"
#include "platform/com/error.h"
#include "platform/db/transaction.h"

namespace host::payroll {

com::ComPtr<db::Recordset> open_rows(db::Connection& connection, const std::wstring& sql) {
  auto rs = db::Recordset::Create();
  rs->Open(sql, &connection, db::adOpenStatic, db::adLockReadOnly);
  return rs;
}

com::ComPtr<db::Recordset> open_rows(db::Connection& connection, const std::wstring& sql,
                                     const std::vector<com::Variant>& params) {
  com::ComPtr<db::Recordset> rs = connection.Execute(sql, params);
  if (!rs) com::throw_error(E_UNEXPECTED, L"The query gave no rows: " + sql);
  return rs;
}

com::ComPtr<db::Recordset> rows_to_keep(db::Connection& connection, const std::wstring& sql) {
  auto rs = open_rows(connection, sql);
  // Comes after the opening, which still needs the connection.
  rs->ActiveConnection(nullptr);
  return rs;
}

com::ComPtr<db::Recordset> clone_of_kept(db::Recordset& kept) {
  // One mutex serves every kept recordset, so clones of unrelated recordsets also wait for each
  // other.
  static std::mutex cloning;
  std::lock_guard lock(cloning);
  return kept.Clone(db::adLockReadOnly);
}

com::Variant value(db::Recordset* rs, const wchar_t* column) { return rs->Fields()->Item(column)->Value(); }

LONG integer(db::Recordset* rs, const wchar_t* column) {
  com::Variant v = value(rs, column);
  return v.is_empty_or_null() ? 0 : v.to_long();
}

DATE date(db::Recordset* rs, const wchar_t* column) {
  com::Variant v = value(rs, column);
  // A missing date is an error, since no DATE could stand for it; integer() and text() have 0 and
  // "" to fall back on.
  if (v.is_empty_or_null()) com::throw_error(E_UNEXPECTED, std::wstring(column) + L" holds no date");
  return v.to_date();
}

std::wstring text(db::Recordset* rs, const wchar_t* column) {
  com::Variant v = value(rs, column);
  return v.is_empty_or_null() ? std::wstring() : v.to_wstring();
}

com::ComPtr<db::Connection> connection_of(IUnknown* source) {
  if (auto c = pavento::FactoryConnection(source)) return c;
  com::throw_error(E_INVALIDARG, L"Brak połączenia z bazą danych firmy.");
}

void in_transaction(db::Connection& connection, const std::function<void()>& work, bool own) {
  if (!own) {
    work();
    return;
  }
  db::InTransactionScope(connection, work);
}

bool is_query_filter(const std::wstring& filter) {
  // Leading blanks and opening brackets are skipped, so "(select Id ..." is also taken as a query.
  size_t at = filter.find_first_not_of(L" \t\r\n(");
  if (at == std::wstring::npos || filter.size() - at < 6) return false;
  std::wstring head = filter.substr(at, 6);
  for (wchar_t& c : head) c = com::to_upper(c);
  return head == L"SELECT";
}

std::optional<std::set<LONG>> offered_ids(db::Connection& connection, const std::wstring& filter,
                                          const wchar_t* table, const wchar_t* key) {
  if (filter.find_first_not_of(L" \t\r\n") == std::wstring::npos) return std::nullopt;
  const std::wstring sql = is_query_filter(filter)
                               ? filter
                               : std::wstring(L"SELECT ") + key + L" FROM " + table + L" WHERE (" + filter + L")";
  // From here on an empty set means that no record is offered, so a refused text narrows the list
  // to nothing instead of lifting the filter.
  std::set<LONG> ids;
  // Filters are user-written SQL: only one that reads may run.
  if (!IsReadOnlyQuery(sql)) return ids;
  auto rs = open_rows(connection, sql);
  for (; rs && !rs->EndOfFile(); rs->MoveNext()) {
    // Read by position, because a user's query may name its column freely.
    const com::Variant v = rs->Fields()->Item(LONG{0})->Value();
    if (!v.is_empty_or_null()) ids.insert(v.to_long());
  }
  return ids;
}

std::wstring offered_condition(const std::optional<std::set<LONG>>& ids, const wchar_t* key) {
  if (!ids) return {};
  // IN () with no ids is not valid SQL, hence a condition no row meets. Ids 7 and 3 give "IN (3,
  // 7)" below, as the set is ordered.
  if (ids->empty()) return L" WHERE 1 = 0";
  std::wstring out = std::wstring(L" WHERE ") + key + L" IN (";
  bool first = true;
  for (LONG id : *ids) {
    out += (first ? L"" : L", ") + std::to_wstring(id);
    first = false;
  }
  return out + L")";
}

com::ComPtr<db::Recordset> search_result(db::Recordset* rows, const wchar_t* idColumn, BSTR typed, LONG max) {
  auto upper = [](std::wstring_view t) {
    std::wstring out(t);
    for (wchar_t& c : out) c = com::to_upper(c);
    return out;
  };
  // A null typed text becomes an empty key, which lets every name through.
  const std::wstring key = upper(typed ? std::wstring_view(typed, SysStringLen(typed)) : std::wstring_view());
  auto out = db::Recordset::Create();
  out->Fields()->Append(idColumn, db::adInteger);
  out->Fields()->Append(L"Nazwa", db::adVarWChar, 255);
  out->Open();
  // n counts matches, not rows read: with max 2, typed "a" and the names A, B, AB, reading goes on
  // to the third row. It starts at the current position of rows and moves it.
  for (LONG n = 0; !rows->EndOfFile() && n < max; rows->MoveNext()) {
    const std::wstring name = text(rows, L"Nazwa");
    if (!key.empty() && upper(name).find(key) == std::wstring::npos) continue;
    out->AddNew();
    out->Fields()->Item(idColumn)->Value(com::Variant(integer(rows, idColumn)));
    out->Fields()->Item(L"Nazwa")->Value(com::Variant(name));
    out->Update();
    ++n;
  }
  return out;
}

}  // namespace host::payroll
