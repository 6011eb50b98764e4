/*
 * Enters the bill, its cap and the creation-parameter classes in the class table, so that other
 * code can create them by class id without knowing their C++ types. Each entry pairs a class id
 * and its two names with a function that makes a new, unaggregated object. The caller must keep
 * the returned cookies, since nothing here remembers them.
 */
#include "payroll/bills/register.h"

#include "payroll/bills/bill.h"
#include "payroll/bills/cap.h"
#include "payroll/bills/params.h"
#include "platform/com/classtable.h"

namespace payroll::bills {

DWORD register_bill_class() {
  return com::register_class(CLSID_CoRachunekDoUmowyCPPQV, L"Pavento.RachunekDoUmowyCPPQV.1",
                             L"Pavento.RachunekDoUmowyCPPQV", [](REFIID r, void** p) {
                               return CPtxComObject<CCoRachunekDoUmowyCPPQV>::CreateInstance(nullptr, r, p);
                             });
}

DWORD register_cap_class() {
  return com::register_class(CLSID_CoRachunekKorekta, L"Dazirizedaror.CoRachunekKorekta.1",
                             L"Dazirizedaror.CoRachunekKorekta",
                             [](REFIID r, void** p) { return CreateRachunekKorekta(nullptr, r, p); });
}

// The cookie of the plain parameter class comes first, that of the schedule variant second.
std::vector<DWORD> register_creation_classes() {
  return {com::register_class(CLSID_CoParamTworzeniaRach, L"Dazirizedaror.ParamTworzeniaRach.1",
                              L"Dazirizedaror.ParamTworzeniaRach",
                              [](REFIID r, void** p) { return CreateParamTworzeniaRach(nullptr, r, p); }),
          com::register_class(CLSID_CoParamTworzeniaRachHarmonogram, L"Pavento.ParamTworzeniaRach_Harmo.1",
                              L"Pavento.ParamTworzeniaRach_Harmo",
                              [](REFIID r, void** p) { return CreateParamTworzeniaRachHarmonogram(nullptr, r, p); })};
}

}  // namespace payroll::bills
