// The host's custom-tab definition object (CLSID_FactoryObjectDefinition):
// Load (after SetLoadOption) reads the fo_ObiektDefinicja row of the id on
// the provider's connection; IPtxData::GetRecordset 1 gives its fo_Zakladka
// rows (by foz_Kolejnosc) and 2 the fo_Pole rows of all its tabs (in no
// particular order: the reader filters and sorts them per tab), both
// static and read-only; IFactoryObjectDefinitionInfo its texts and numbers.
// An id with no row fails Load with E_INVALIDARG; before Load every getter
// fails with E_UNEXPECTED.
#pragma once

#include <vector>

#include "host/itf/customtabs.h"

namespace host::customtabs {

HRESULT create_definition_object(REFIID riid, void** ppv);
// Registers the host's custom-tab classes (the definition object and the
// record's data object, record.h, the grid-tab definition and its filter
// panel, griddef.h, and the record searches, search.h) in the process's
// class table.
std::vector<DWORD> register_customtab_classes();

}  // namespace host::customtabs
