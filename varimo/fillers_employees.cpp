// The host's employee list.
#include "varimo/fillers.h"

// The query sorts namesakes by pr_Id, so their order stays the same; the unnamed LONG has no
// effect.
int CB_FillPracownik(db::Connection* connection, CPtxDataExchange& dx, UINT id, LONG) {
  return CB_Fill(dx, id, connection,
                 L"SELECT pr_Id, pr_Nazwisko, pr_Imie FROM pr_Pracownik ORDER BY pr_Nazwisko, pr_Imie, pr_Id", L"pr_Id",
                 L"%1 %2", {L"pr_Nazwisko", L"pr_Imie"});
}
