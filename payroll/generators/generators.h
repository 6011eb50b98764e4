// The payout generators: generator 0 (a list per chosen list template of a
// month, from the templates' pay sets), generator 1 (one list from the pay
// sets put into it), generator 2 (one list from chosen components),
// generator 3 (pay sets into an existing list), generator 4 (chosen
// components into an existing list) and the calculator's. All refuse
// aggregation.
#pragma once

#include <vector>

#include "platform/com/com.h"

namespace payroll::generators {

HRESULT CreateGeneratorWyplat0(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateGeneratorWyplat1(IUnknown* outer, REFIID riid, void** ppv);
// The automation generator: the month's automatic lists in one run.
HRESULT CreateGeneratorWyplat(IUnknown* outer, REFIID riid, void** ppv);
// Generator 2: a new list from chosen components.
HRESULT CreateGeneratorWyplat2(IUnknown* outer, REFIID riid, void** ppv);
// Generator 3: the pay sets into an existing list.
HRESULT CreateGeneratorWyplat3(IUnknown* outer, REFIID riid, void** ppv);
// Generator 4: chosen components into an existing list or for one contract.
HRESULT CreateGeneratorWyplat4(IUnknown* outer, REFIID riid, void** ppv);
// The creation parameter of a payroll-calculator payout.
HRESULT CreateGeneratorWyplatKalkulatorPlacowy(IUnknown* outer, REFIID riid, void** ppv);

// The generators and the report in the program's class table, for a process
// that links them; the cookies for com::revoke_class.
std::vector<DWORD> register_generator_classes();

}  // namespace payroll::generators
