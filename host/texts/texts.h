// The host stand-in of the text component (itf.h): the text of the id given,
// its tags filled from the printed object's data set 0 and its contract.
// Tags of a bill: {NUMER} ru_Numer, {DATA} ru_DataWystawienia, {KWOTA}
// ru_KwotaRachunku, {DO_WYPLATY} ru_PracownikOtrzymuje, {UMOWA} the
// contract's number, {PRACOWNIK} the employee's name; another tag stays as
// it is. Every call is logged with host::payroll's call log (component
// CLSID_HostTextComponent, interface IHostTextComponent, slots 3, 4, 15, 17
// and 51), where a test can make a call fail.
#pragma once

#include "host/texts/itf.h"

namespace host::texts {

// Registers the component in the program's class table
// ("Pavento.HostTresc.1"); the cookie for com::revoke_class.
DWORD register_text_component();

}  // namespace host::texts
