// The basic payroll's pay-component template, read-only: data set 0 is its
// row of sl_WzorzecSkladnikaPlacowego.
#include "host/payroll/components.h"
#include "host/itf/payroll.h"
#include "host/payroll/objects.h"

#include <string>

namespace host::payroll {

namespace {

// Gives the base its class id, the name used in error messages and two queries; loading, states
// and kept recordsets come from ReadOnlyObject.
class PayTemplate : public ReadOnlyObject<PayTemplate> {
 public:
  static const CLSID& clsid() { return CLSID_HostPayTemplate; }
  static const wchar_t* what() { return L"pay-component template"; }
  static std::wstring exists_sql(LONG id) {
    return L"SELECT wsp_Id FROM sl_WzorzecSkladnikaPlacowego WHERE wsp_Id = " + std::to_wstring(id);
  }
  static std::wstring data_set_sql(LONG set, LONG id) {
    // Any number but 0 gives an empty text, which open_set answers with E_INVALIDARG. The id is a
    // LONG, so only digits and a sign enter the SQL.
    return set == 0 ? L"SELECT * FROM sl_WzorzecSkladnikaPlacowego WHERE wsp_Id = " + std::to_wstring(id) : L"";
  }
};

}  // namespace

HRESULT create_pay_template(REFIID riid, void** ppv) { return com::create_instance<PayTemplate>(nullptr, riid, ppv); }

}  // namespace host::payroll
