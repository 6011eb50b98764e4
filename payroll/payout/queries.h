// Reading rows for a payout's making.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "varimo/recordset.h"

namespace payout {

// The ids as the VT_I4 values of bound parameters, in order.
inline std::vector<com::Variant> IdParams(std::initializer_list<LONG> ids) {
  std::vector<com::Variant> params;
  params.reserve(ids.size());
  for (LONG id : ids) params.emplace_back(static_cast<int32_t>(id));
  return params;
}

// The read-only rows of a query whose "?" take the ids in order. The ids stay
// out of the text, so a text that differs only in them is translated once.
inline com::ComPtr<db::Recordset> OpenWithIds(db::Connection* c, const std::wstring& sql,
                                              std::initializer_list<LONG> ids) {
  com::ComPtr<db::Recordset> rs;
  com::throw_if_failed(OpenRS(c, rs.put(), sql, IdParams(ids)));
  if (!rs) com::throw_error(E_UNEXPECTED, L"The query gave no rows: " + sql);
  return rs;
}

// Whether the employee has a bill of a civil-law contract of theirs
// (plb_RachunekDoUmowyCP of a plb_UmowaCP): the sums over the bills of one
// who has none are 0 without reading them. The employees with bills are
// kept while both tables stand; without a connection, true.
bool HasBills(db::Connection* c, LONG employee);

// The payroll list's number and title ("" when NULL or the list is not
// there), kept while plb_ListaPlac stands.
struct ListTexts {
  std::wstring number, title;
};
std::shared_ptr<const ListTexts> ListTextsOf(db::Connection* c, LONG list);

}  // namespace payout
