// The host data provider and data factory: the two connections of the
// running instance, new record ids, and the data-set engine under every
// business object (IHostDataSets).
//
// The provider is the same COM object as the running host instance: the
// instance aggregates it and hands IPtxDataFactory and IHostDataSets on to
// the inner object that create_data_provider gives. The provider asks its
// outer object for IPtxInstance (change notifications) and IHostUserInfo.
#pragma once

#include "host/data/datasets.h"
#include "platform/db/ado.h"

namespace host::data {

// Makes the provider over the write and read connections (read may be null:
// reads then use the write connection). outer is the aggregating instance
// (not held: it owns the provider), or null for a provider of its own.
// *inner receives the provider's own IUnknown: the outer object keeps it
// and forwards QueryInterface for IPtxDataFactory and IHostDataSets to it.
HRESULT create_data_provider(db::Connection* write, db::Connection* read, IUnknown* outer,
                             IUnknown** inner);

// The select list of a descriptor's column list: "*" or names as given, and
// "{name#adType#size}" parts as columns the table does not have
// ("CAST(NULL AS nvarchar(255)) AS name"). Throws E_INVALIDARG for a bad part.
std::wstring select_list(std::wstring_view columns);

}  // namespace host::data
