// The static grids of the pay-component windows: the value definitions on
// the pay-component page (CSkladnikPlacowyPP_Def, fed with the component's
// definitions recordset, one source "D") and the pay-components list window
// (CSkladnikiPlacoweSvcView: the view vwPavSkladnikiPlacowe with the flag
// values of flag group 40 and the custom fields of object type -149; 85
// columns, 14 in the default layout). The payroll-list templates list's grid
// is payroll::lists::SzablonyLPGrid() (payroll/lists/grids.h).
#pragma once

#include "varimo/grid_records.h"

namespace payroll::ui {

inline constexpr LONG kComponentFlagGroup = 40;
inline constexpr LONG kComponentCustomFieldType = -149;

const varimo::StaticGrid& ComponentDefinitionColumns();
const varimo::StaticGrid& PayComponentListColumns();

}  // namespace payroll::ui
