#include "payroll/bills/register.h"

#include "payroll/bills/bill.h"
#include "platform/com/classtable.h"

namespace payroll::bills {

DWORD register_bill_class() {
  return com::register_class(CLSID_CoRachunekDoUmowyCPPQV, L"Pavento.RachunekDoUmowyCPPQV.1",
                             L"Pavento.RachunekDoUmowyCPPQV", [](REFIID r, void** p) {
                               return CPtxComObject<CCoRachunekDoUmowyCPPQV>::CreateInstance(nullptr, r, p);
                             });
}

}  // namespace payroll::bills
