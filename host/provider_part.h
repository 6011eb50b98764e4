// The host data provider as a part of the running instance: the instance
// then answers IPtxDataFactory and IHostDataSets over its own two
// connections, and business objects load and save through it.
#pragma once

#include "host/instance.h"

namespace host {

// The part made by host::data::create_data_provider over the instance's
// connections, the instance its outer object.
std::unique_ptr<InstancePart> make_data_provider_part(HostInstance& instance);

// Sets make_data_provider_part as the process's data provider maker.
void use_host_data_provider();

}  // namespace host
