// What the basic payroll's objects share of printing and of their delete:
// a printout through the host's print component, and the accounting
// component told of a deleted document.
#pragma once

#include <functional>
#include <span>

#include "base/object/object.h"
#include "payroll/components/faces.h"

namespace vedor::payroll {

// Printout `kind` of a stored object: the host's print component made
// (E_POINTER when it cannot be), run, given the object's data factory, then
// `fill` (its parameters or printed object), the kind, and run. 1 printed;
// otherwise 2 with the reason in the error information (`failed` when the
// component names none), so that no "printed" audit entry is written.
LONG PrintWithHost(CComPtxObject& object, LONG kind, const std::function<void(IHostPrintComponent&)>& fill,
                   const wchar_t* notStored, const wchar_t* failed);

// Tells the host's accounting component that the object's document was
// deleted, once per kind in order; the first failure is returned.
HRESULT TellAccountingDeleted(CComPtxObject& object, std::span<const LONG> kinds);

}  // namespace vedor::payroll
