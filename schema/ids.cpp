#include "schema/ids.h"

#include <limits>

#include "platform/com/error.h"
#include "platform/db/transaction.h"

namespace db {

namespace {

std::wstring key_of(std::wstring_view table) {
  std::wstring key(table);
  for (wchar_t& ch : key)
    if (ch >= L'A' && ch <= L'Z') ch = static_cast<wchar_t>(ch - L'A' + L'a');
  return key;
}

LONG read_long(const com::Variant& value) {
  com::Variant v(value);
  com::throw_if_failed(VariantChangeType(&v, &v, 0, VT_I4));
  return v.lVal;
}

}  // namespace

LONG reserve_ids(Connection& connection, std::wstring_view table, LONG count) {
  if (table.empty()) com::throw_error(E_INVALIDARG, L"reserve_ids: no table named");
  if (count < 1) com::throw_error(E_INVALIDARG, L"reserve_ids: the count must be at least 1");
  const std::wstring key = key_of(table);
  // Every transaction of the data layer takes the database's write lock at its
  // start, so the read and the write below see no other connection between them.
  auto reserve = [&] {
    auto rs = connection.Execute(L"SELECT pvn_NastepnyId FROM pv_NastepnyId WHERE pvn_Tabela = ?",
                                 {com::Variant(key)});
    const bool known = rs && !rs->EndOfFile();
    const LONG first = known ? read_long(rs->Fields()->Item(0)->Value()) : 1;
    if (first < 1 || count > std::numeric_limits<LONG>::max() - first)
      com::throw_error(DB_E_DATAOVERFLOW, L"reserve_ids: the ids of " + std::wstring(table) +
                                              L" would pass 2147483647");
    const LONG next = first + count;
    if (known)
      connection.Execute(L"UPDATE pv_NastepnyId SET pvn_NastepnyId = ? WHERE pvn_Tabela = ?",
                         {com::Variant(next), com::Variant(key)}, nullptr, adExecuteNoRecords);
    else
      connection.Execute(L"INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) VALUES (?, ?)",
                         {com::Variant(key), com::Variant(next)}, nullptr, adExecuteNoRecords);
    return first;
  };
  // In the caller's transaction no savepoint is needed: a failure comes before
  // the one statement that writes, or is that statement's and undoes it.
  if (connection.InTransaction()) return reserve();
  return db::InTransactionScope(connection, reserve);
}

}  // namespace db
