// The grid configurations of the payroll-list windows, the template lists,
// the two pay-set selection lists, the components page of a pay-set
// template and the pages of the payout-generation wizard: each a list
// record, its table records and column records, with the configuration name
// under which the grid container keeps a user's layout (null: none). The
// records are constants; a window hands them to CBaseCnt::SetConfig.
#pragma once

#include "varimo/grid_records.h"

class CBaseCnt;

namespace payroll::lists {

using GridTables = varimo::StaticGrid;

// The payroll-list register (CLpEwidDlg), "Ewidencja_list_plac".
const GridTables& LpEwidGrid();
// The payroll-list template list (CSzablonyLPSvcView), "Pavenot.SzablonyLP".
const GridTables& SzablonyLPGrid();
// The pay-set template list (CZestawyPlacoweView) and the pay-set selection
// list (CZestawyLookupDlg): one table, two configuration names.
const GridTables& ZestawyPlacoweGrid();
const GridTables& ZestawyLookupGrid();
// The contract pay-set selection list (CUmowaZpLookupDlg).
const GridTables& UmowaZpLookupGrid();
// The components page of a pay-set template (fed with its recordset).
const GridTables& SzablonZPSkladnikiGrid();

// The payout-generation wizard's pages and report, fed with recordsets.
const GridTables& WyplatyGenSkladnikiGrid();       // CWyplatyGen_PpSP
const GridTables& WyplatyGenSpWartosciGrid();      // CWyplatyGen_PpSpWartosci
const GridTables& WyplatyGenSzablonyLPGrid();      // CWyplatyGen_PpSzLP, no name, no instance
const GridTables& WyplatyGenUmowyGrid();           // CWyplatyGen_PpUP
const GridTables& WyplatyGenZestawyGrid();         // CWyplatyGen_PpZP1 and CWyplatyGen_PpZP3
const GridTables& WyplatyGenRaportGrid();          // CWyplatyGenRaportDlg

// Hands the grid's records to the container.
HRESULT ConfigureGrid(CBaseCnt& container, const GridTables& grid, IUnknown* instance);

}  // namespace payroll::lists
