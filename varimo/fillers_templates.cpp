/*
 * Fills list boxes with contract templates through LB_Fill, each function running one query;
 * employment templates are narrowed by a bound kind, civil-law ones are not, and the id settles
 * equal names in both.
 */
#include "varimo/fillers_templates.h"

#include "varimo/fillers.h"

int LB_FillSzablonyUmowOPrace(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG kind) {
  return LB_Fill(dx, id, connection,
                 L"SELECT sup_Id, sup_Nazwa FROM sl_SzablonUmowyOPrace WHERE sup_Rodzaj = ? ORDER BY sup_Nazwa, sup_Id",
                 L"sup_Id", L"%1", {L"sup_Nazwa"}, {com::Variant(int32_t{kind})});
}

int LB_FillSzablonyUmowCP(db::Connection* connection, CPtxDataExchange& dx, UINT id) {
  return LB_Fill(dx, id, connection, L"SELECT sucp_Id, sucp_Nazwa FROM sl_SzablonUmowyCP ORDER BY sucp_Nazwa, sucp_Id",
                 L"sucp_Id", L"%1", {L"sucp_Nazwa"});
}
