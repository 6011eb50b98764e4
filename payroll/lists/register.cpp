/*
 * Puts the payroll list and both template classes into the class table of the running process, so
 * that they can be made by CLSID or ProgID.
 */
#include "payroll/lists/register.h"

#include "payroll/lists/lista.h"
#include "payroll/lists/szablon.h"
#include "payroll/lists/szablonzp.h"
#include "platform/com/classtable.h"

namespace payroll::lists {

// The cookies come in the order list, template, pay set template. Each factory passes a null
// outer, so the objects are made on their own.
std::vector<DWORD> register_list_classes() {
  return {com::register_class(CLSID_CoListaPlacPQV, L"Pavento.ListaPlac.1", L"Pavento.ListaPlac",
                              [](REFIID r, void** p) { return CPtxComObject<CCoListaPlacPQV>::CreateInstance(nullptr, r, p); }),
          com::register_class(CLSID_CoSzablonLP, L"Pavento.SzablonLP.1", L"Pavento.SzablonLP",
                              [](REFIID r, void** p) { return CPtxComObject<CCoSzablonLP>::CreateInstance(nullptr, r, p); }),
          com::register_class(CLSID_CoSzablonZP, L"Pavento.SzablonZP.1", L"Pavento.SzablonZP",
                              [](REFIID r, void** p) { return CPtxComObject<CCoSzablonZP>::CreateInstance(nullptr, r, p); })};
}

}  // namespace payroll::lists
