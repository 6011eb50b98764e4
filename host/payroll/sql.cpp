#include "host/payroll/sql.h"

#include <mutex>

#include "base/object/connection.h"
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
  rs->ActiveConnection(nullptr);
  return rs;
}

com::ComPtr<db::Recordset> clone_of_kept(db::Recordset& kept) {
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

com::ComPtr<db::Recordset> search_result(db::Recordset* rows, const wchar_t* idColumn, BSTR typed, LONG max) {
  auto upper = [](std::wstring_view t) {
    std::wstring out(t);
    for (wchar_t& c : out) c = com::to_upper(c);
    return out;
  };
  const std::wstring key = upper(typed ? std::wstring_view(typed, SysStringLen(typed)) : std::wstring_view());
  auto out = db::Recordset::Create();
  out->Fields()->Append(idColumn, db::adInteger);
  out->Fields()->Append(L"Nazwa", db::adVarWChar, 255);
  out->Open();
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
