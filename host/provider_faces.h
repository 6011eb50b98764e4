// The interfaces by which the host data provider tells what kind of company
// it serves (IHostProviderFep, IHostProviderTransferA, IHostProviderTransferB
// of host/itf/parameters.h). The running instance answers one of them when
// the product profile (pd_ProduktProfil) holds its interface id in braces
// (IHostProviderFep's, for example); the profile is read at each query, so a
// change applies to the next window opened.
#pragma once

#include <memory>
#include <vector>

#include "host/instance.h"

namespace host {

// The part of an instance that answers the three interfaces (the third, the
// financial year of host/itf/periods.h, over host_RokObrotowy), its context
// switch (IHostContextSwitch of host/payroll/itf.h) and its lock date
// (host/itf/periods.h, host_DataBlokady).
std::unique_ptr<InstancePart> make_provider_faces(HostInstance& instance);

// The employees the instances of this process switched their context to.
std::vector<LONG> employee_context_switches();
void clear_employee_context_switches();

}  // namespace host
