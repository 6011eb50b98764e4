// The host stand-in of the grid-tab definition (CLSID_CustomGridDefinition):
// a business object over one fo_SiatkaDefinicja row, found by its key, with
// its named filters in fo_SiatkaFiltr. Load takes the key block of
// CustomGridDefinitionKey and fails with E_INVALIDARG for a key that has no
// row; New starts a definition that Save inserts (ids reserved through the
// provider); a later Save rewrites the row and counts the save
// (fsd_Zapisy). The setters change the object until Save; the named
// filters are written at once and need a saved definition (E_UNEXPECTED
// before). Edit and CancelEdit move between the loaded and the edited state.
//
// Every call is logged with host::payroll's call log (component
// CLSID_CustomGridDefinition; IID_IPtxItem slots 4, 5, 7, 8, 9 and
// IID_ICustomGridDefinition 3, 6, 7, 11, 17, 19, 21, 23), and a test makes a
// slot fail with host::payroll::fail_call.
#pragma once

#include "host/itf/customtabs.h"

namespace host::customtabs {

HRESULT create_grid_definition(REFIID riid, void** ppv);

// The filter panel of grid tabs (CLSID_CustomGridFilterPanel): a window
// "Filtry" whose list offers "(wszystkie wiersze)" and then the named
// filters of the definition with the tab's key, in the order they were
// added; OK gives the chosen one, "Zamknij" no choice.
inline constexpr UINT kFilterPanelList = 2101;
HRESULT create_grid_filter_panel(REFIID riid, void** ppv);

}  // namespace host::customtabs
