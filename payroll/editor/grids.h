// The component grids of the payout pages: the gross (and net) page's 17
// columns, the parametric page's 8, and the 6 of the "Dodaj specjalnie"
// dialog's local rows. Each table is declared once and used by name.
#pragma once

#include <span>

#include "varimo/grid_config.h"

namespace payroll::editor {

std::span<const CBroColInfo> ComponentColumns();       // "Składniki brutto" / "Składniki netto"
std::span<const CBroColInfo> ParametricColumns();      // "Składniki parametryczne"
std::span<const CBroColInfo> SpecialAddColumns();      // "Lista składników"
const CBroListInfo& ComponentList(const wchar_t* title);
// The payout row tables (alias "WS", key wyps_Id) and the local rows
// (alias "LS", key wyps_IdSkladnika).
const CBroTableInfo& ComponentTable();
const CBroTableInfo& SpecialAddTable();

}  // namespace payroll::editor
