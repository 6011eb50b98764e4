// The pay-set data set of the generators of contract pay sets (Id, IdUmowy,
// Status, Zatrudnienie, Zestaw and the six switches), with the adding of a
// pay set and its status for a month and list template, the loading of the
// template's pay sets and the removals.
#pragma once

#include <string>

#include "host/itf/instance.h"
#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace payroll::generators {

// Where a pay set's contract is read: the contract view (the employment's
// short text as Zatrudnienie) or the contract table (the employee and the
// contract number).
enum class ContractSource { View, Table };

class PaySetTable {
 public:
  PaySetTable();
  // Fields appended and opened; a data set already prepared is made anew.
  void Prepare();
  bool Prepared() const;
  db::Recordset& rows() { return *rs_; }
  HRESULT Give(IUnknown** out) const;
  bool Has(LONG id);
  // The pay set with its status for the month and template; S_FALSE when
  // only free ones are taken and its status is not 0.
  HRESULT Add(db::Connection& c, ContractSource source, LONG id, bool onlyIfFree, DATE month,
              const VARIANT& templateId);
  // The pay sets of the template paid in the month on active contracts,
  // free ones only, under the progress caption.
  HRESULT Load(db::Connection& c, ContractSource source, IUnknown* instance, DATE month, const VARIANT& templateId);
  HRESULT Remove(LONG id);
  HRESULT RemoveAll();

 private:
  com::ComPtr<db::Recordset> rs_;
};

}  // namespace payroll::generators
