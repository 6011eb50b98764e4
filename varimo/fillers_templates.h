// Fillers of the host's dictionaries of contract texts: the templates of an
// employment contract of one kind (sl_SzablonUmowyOPrace, sup_Rodzaj as
// up_Rodzaj) and of a civil-law contract (sl_SzablonUmowyCP), each entry the
// template's name with its id as item data, in name order.
#pragma once

#include "platform/db/ado.h"
#include "varimo/dlg_exchange.h"

PAVENTO_API int LB_FillSzablonyUmowOPrace(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG kind);
PAVENTO_API int LB_FillSzablonyUmowCP(db::Connection* connection, CPtxDataExchange& dx, UINT id);
