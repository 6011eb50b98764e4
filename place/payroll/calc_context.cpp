/*
 * Answers three questions from three sources: the general parameters, the implementation data
 * object and the host's employee object. Each function makes what it needs and keeps nothing
 * between calls; failures leave as exceptions, so callers must be ready to catch them.
 */
#include "place/payroll/calc_context.h"

#include "base/object/sqlhelpers.h"
#include "host/itf/payroll.h"
#include "place/payroll/calc_helpers.h"
#include "place/payroll/implementation.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "varimo/dates.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;

bool PaysLabourFunds(db::Connection* c, const VARIANT& born, const VARIANT& sex, DATE at) {
  ComPtr<db::Recordset> general = db::Recordset::Create();
  com::throw_if_failed(OpenRS(c, general.get(), L"SELECT * FROM plb_Parametr"));
  LONG woman = 0;
  // The funds stay due when no parameters exist, the age rule is off, or the sex or birth date is
  // unknown.
  if (general->EndOfFile() || !calc::True(general->Fields()->Item(L"gp_NieNaliczajFPFGSP")->Value()) ||
      !calc::Integer(sex, &woman) || Variant(born).is_empty_or_null())
    return true;
  LONG limit = 0;
  calc::Integer(
      general->Fields()->Item(woman == 1 ? L"gp_LimitWiekuFPFGSPKobiet" : L"gp_LimitWiekuFPFGSPMezczyzn")->Value(),
      &limit);
  CBroOleDateTime reached(Variant(born).to_date());
  reached.AddYears(limit);
  const com::DateParts p = calc::Parts(at);
  // Born 10 May 1970 with a limit of 55, the person reaches it on 10 May 2025. That is not before
  // 1 May, so May still pays; it is before 1 June, so June doesn't.
  return !(reached.IsValid() && static_cast<DATE>(reached) < calc::Day(p.year, p.month, 1));
}

int FirstPayoutYear(IUnknown* provider) {
  ComPtr<IDaneWdrozeniowe> implementation;
  com::throw_if_failed(CoCreateInstance(CLSID_CoDaneWdrozeniowe, nullptr, CLSCTX_ALL, iid_of<IDaneWdrozeniowe>(),
                                        implementation.put_void()));
  Variant first;
  com::throw_if_failed(implementation->get_DPW(provider, &first));
  return first.vt == VT_DATE ? calc::Parts(static_cast<const VARIANT&>(first).date).year : -1;
}

bool YoungExemptByAge(IUnknown* provider, LONG person, DATE at) {
  ComPtr<IPtxItem> employee;
  HRESULT hr = CoCreateInstance(CLSID_HostEmployee, nullptr, CLSCTX_ALL, IID_IPtxItem, employee.put_void());
  // An employee class without IPtxItem is reported as E_POINTER.
  com::throw_if_failed(hr == E_NOINTERFACE ? E_POINTER : hr);
  com::throw_if_failed(employee->Load(provider, Variant(int32_t{person})));
  ComPtr<IEmployeeYoungExemption> young = employee.query<IEmployeeYoungExemption>();
  if (!young) com::throw_error(E_POINTER, L"the employee object answers no exemption of the young");
  VARIANT_BOOL exempt = VARIANT_FALSE;
  com::throw_if_failed(young->IsExempt(at, &exempt));
  return exempt != VARIANT_FALSE;
}

}  // namespace vedor::payroll
