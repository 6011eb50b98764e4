// The data provider as a part of the running host instance:
//
//   host::set_data_provider_maker(&host::data::make_instance_part);
//
// or host::data::install(). The instance then answers IPtxDataFactory and
// IHostDataSets over its own write and read connections.
#pragma once

#include <memory>

#include "host/instance.h"

namespace host::data {

std::unique_ptr<host::InstancePart> make_instance_part(host::HostInstance& instance);
// Sets make_instance_part as the maker of the instances opened from now on.
void install();

}  // namespace host::data
