// The host's sub-type handler of a custom-tab record: the sub-rows of one
// sub-type grid, each a record object (create_record_object) of the
// sub-type's definition, whose parent data is the owning record's.
//   3 GetSubObject: the sub-row of a key, loaded once and kept (the same
//     object each time); a key without a row gives the load's failure;
//   4 AddSubObject: keeps the sub-object among the added ones;
//   5 CreateSubObject: a new sub-row whose key is an id reserved at once
//     from the data factory, so its grid row has a key before it is saved;
//   6 SetRows: keeps the grid's rows.
// Each call is recorded (SubtypeState), and a slot can be made to fail.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "host/itf/customtabs.h"
#include "platform/com/ptr.h"

namespace host::customtabs {

struct SubtypeState {
  LONG definition_id = 0;
  std::vector<LONG> calls;                 // the slots, in order
  std::map<LONG, com::ComPtr<IUnknown>> objects;  // by key
  std::vector<com::ComPtr<IUnknown>> added;
  com::ComPtr<IUnknown> rows;
  std::map<LONG, HRESULT> fail;            // slot -> its answer
};

// A handler of the sub-type definition for the parent record's data (not
// held: the record holds its handlers).
com::ComPtr<IFactoryObjectSubtypeHandler> create_subtype_handler(LONG definitionId, IFactoryObjectData* parent);
// The state of a handler made above; null for any other object.
SubtypeState* subtype_state(IUnknown* handler);

}  // namespace host::customtabs
