#include <limits>

#include "host/data/provider.h"
#include "platform/com/error.h"

namespace host::data {

// The allocator's table pv_NastepnyId (next free id by lower-case table name).
LONG reserve_ids(db::Connection& c, std::wstring_view table, LONG count) {
  if (table.empty() || count < 1) com::throw_error(E_INVALIDARG, L"reserve_ids: a table and a count of 1 or more are needed.");
  std::wstring key(table);
  for (wchar_t& ch : key)
    if (ch >= L'A' && ch <= L'Z') ch = static_cast<wchar_t>(ch - L'A' + L'a');
  const bool own = !c.InTransaction();
  if (own) c.BeginTrans();
  try {
    auto rs = c.Execute(L"SELECT pvn_NastepnyId FROM pv_NastepnyId WHERE pvn_Tabela = ?", {com::Variant(key)});
    const bool known = rs && !rs->EndOfFile();
    const LONG first = known ? rs->Fields()->Item(0)->Value().to_long() : 1;
    if (first < 1 || count > std::numeric_limits<LONG>::max() - first)
      com::throw_error(db::DB_E_DATAOVERFLOW, L"reserve_ids: the ids of " + key + L" would pass 2147483647");
    if (known)
      c.Execute(L"UPDATE pv_NastepnyId SET pvn_NastepnyId = ? WHERE pvn_Tabela = ?",
                {com::Variant(first + count), com::Variant(key)}, nullptr, db::adExecuteNoRecords);
    else
      c.Execute(L"INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) VALUES (?, ?)",
                {com::Variant(key), com::Variant(first + count)}, nullptr, db::adExecuteNoRecords);
    if (own) c.CommitTrans();
    return first;
  } catch (...) {
    if (own && c.InTransaction()) c.RollbackTrans();
    throw;
  }
}

}  // namespace host::data
