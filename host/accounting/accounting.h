// The host stand-in of the accounting component (itf.h): a deleted
// document's rows of dkr__Dokument lose their link (dkr_IdDokImport NULL).
// Every call is logged with host::payroll's call log (component
// CLSID_HostAccounting, interface IHostAccounting, slot 83, arguments
// "id, kind"); fail_kind makes the calls of one kind fail.
#pragma once

#include "host/itf/accounting.h"

namespace host::accounting {

// Registers the component in the program's class table under its class id
// ("Pavento.HostKsiegowosc.1"); the cookie for com::revoke_class.
DWORD register_accounting();

// The calls of the kind answer code, doing nothing (S_OK: they work again).
void fail_kind(LONG kind, HRESULT code);
void clear_failures();

}  // namespace host::accounting
