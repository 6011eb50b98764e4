// The host stand-in of the document-numbering component (itf.h): formats
// and counters of host_FormatNumeracji and host_LicznikNumeracji in the
// company database of the provider it is given. Every call is logged with
// host::payroll's call log (component CLSID_PtxNumbering, interface
// IPtxNumbering, slots 3 to 6), and a test makes a slot fail or answer
// S_FALSE with host::payroll::fail_call: the slot then does nothing.
//
// The log's arguments: slot 3 and 4 "format", slot 5 "\"column\", format,
// maxLength, flags", slot 6 "takes"; the answer of slots 3 to 5 is the text
// in quotes followed by the numbering data asked for, as in
// "\"LP/1/02/2024\" from 2=2024-02-29".
#pragma once

#include "host/itf/numbering.h"

namespace host::numbering {

// Registers the component in the program's class table under its class id
// ("Pavento.HostNumeracja.1"); the cookie for com::revoke_class.
DWORD register_numbering();

}  // namespace host::numbering
