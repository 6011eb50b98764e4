// The host's data object of one custom-tab record (CLSID_FactoryObjectData):
// a business object over one row of a definition's data table (its id
// column the key; fo_ObiektGlownyId and fo_ObiektGlownyTyp the business
// object it belongs to). SetDefinitionId loads the definition (mode 3) and
// must come before New, Load or CopyAsNew. Edits take no lock of their own
// (the owning object holds its lock). Validate runs every data field's
// Validate and remembers the failing column (GetErrorColumn). The record is
// untouched while every field's column holds what New, Load or Reset left
// there. SetMainObject writes the two link columns; its own transaction is
// switched off by the owner before Save and Delete. While the owner has
// custom fields (IPtxPolaWlasne) the record offers them too, as the owner's:
// a computation's SQL gets the owner's declarations in front.
#pragma once

#include "host/itf/customtabs.h"

namespace host::customtabs {

HRESULT create_record_object(REFIID riid, void** ppv);

}  // namespace host::customtabs
