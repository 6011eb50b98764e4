/*
 * Sets up the window that dates the ZUS contributions of contract bills, leaving its behaviour to
 * CTransferDatesDlg. A grid description is built first, then wrapped with the texts, column names
 * and lock type in a TransferDatesKind, which the constructor passes to the base class. The kind
 * holds raw pointers into the grid's vectors, so both are function-local statics, built once on
 * first use and unchanged afterwards.
 */
#include "place/payroll/zusdate_dlg.h"

#include <vector>

#include "place/payroll/grid.h"
#include "place/payroll/queries.h"
#include "varimo/grid_config.h"
#include "varimo/grid_format.h"

namespace vedor::payroll {

namespace {

struct ZusGrid {
  CBroListInfo list{};
  std::vector<CBroTableInfo> tables;
  std::vector<CBroColInfo> columns;
};

const ZusGrid& zus_grid() {
  static const ZusGrid grid = [] {
    ZusGrid g;
    g.list.nSortAscending = 1;
    g.list.nRowHeight = g.list.nHeaderHeight = 18;
    g.list.nRowHeaderWidth = 15;
    g.list.lpszTitle = L"Daty przekazania składek ZUS";
    g.list.clrColor1 = g.list.clrColor2 = grid::kDefault;
    g.list.lpszText1 = g.list.lpszText2 = g.list.lpszText3 = L"DatyZusRa";
    g.list.lpszText4 = L"";
    // The joins lead from the bill through ru_IdUmowy to its contract, and through
    // ucp_IdPracownika to the employee. The first number of a row is the one that the columns
    // below name as their table.
    g.tables = {
        {0, 0, 0, L"R", L"pl_RachunekDoUmowyCP", L"ru_Id", nullptr, nullptr, 0, 0, nullptr},
        {1, 0, 0, L"U", L"pl_UmowaCP", L"ucp_Id", L"ru_IdUmowy", nullptr, 1, 0, nullptr},
        {2, 1, 1, L"P", L"pr_Pracownik", L"pr_Id", L"ucp_IdPracownika", nullptr, 1, 0, nullptr},
    };
    struct Column {
      const wchar_t* expression;
      const wchar_t* caption;
      LONG width, kind;
      const wchar_t* format;
      LONG table;
    };
    const Column columns[] = {
        {L"ru_Id", L"id (1)", 0, bftText, nullptr, 0},
        {L"(pr_Nazwisko+' '+pr_Imie) AS Pracownik", L"Pracownik", 150, bftText, nullptr, 2},
        {L"ucp_Numer", L"Nr umowy", 100, bftText, nullptr, 1},
        {L"ru_ZUSRazem", L"Składka", 100, bftCurrency, szFormatCy2Dec, 0},
        {L"ru_DataWystawienia", L"Data rachunku", 100, bftDate, szFormatDateLongYear, 0},
        {L"ru_DataZus", L"Data przekazania", 100, bftDate, szFormatDateLongYear, 0},
    };
    LONG id = 0;
    for (const Column& c : columns) {
      CBroColInfo r{};
      // The id is still zero-based here, so this hides ru_Id, the first column, which identifies
      // the rows. It is raised below, after which 2 means the employee column.
      r.bAvailable = id == 0 ? 0 : 1;
      r.bReadOnly = 1;
      r.nKind = c.kind;
      r.lpszExpression = c.expression;
      r.lpszCaption = r.lpszHeader = c.caption;
      r.nWidth = c.width;
      r.lpszFormat = c.format;
      r.nTableId = c.table;
      r.bShown = id == 0 ? 0 : 1;
      r.nColumnId = ++id;
      if (c.kind == bftCurrency) r.nAlign = 2, r.bSum = 1;
      // The employee column is an expression, so it needs an alias and its own sort orders.
      // Descending order reverses the surname while first names stay ascending.
      if (id == 2) {
        r.bHasAlias = 1;
        r.lpszAlias = L"Pracownik";
        r.lpszOrderAsc = L"pr_Nazwisko,pr_Imie";
        r.lpszOrderDesc = L"pr_Nazwisko DESC,pr_Imie";
      }
      for (auto& clr : r.clrColors) clr = grid::kDefault;
      g.columns.push_back(r);
    }
    return g;
  }();
  return grid;
}

const TransferDatesKind& bills_kind() {
  static const TransferDatesKind kind = [] {
    const ZusGrid& g = zus_grid();
    TransferDatesKind k{
        L"Data przekazania składek ZUS",
        L"Data_przekazania_skladek_ZUS",
        L"CDataZusRaDlg",
        L"&Za rachunki z miesiąca:",
        L"Ustaw datę wg daty wystawienia",
        &g.list,
        g.columns.data(),
        static_cast<int>(g.columns.size()),
        g.tables.data(),
        static_cast<int>(g.tables.size()),
        L"ru_Id",
        L"pl_RachunekDoUmowyCP",
        L"ru_DataZus",
        L"Year(ru_DataWystawienia)",
        L"Month(ru_DataWystawienia)",
        L"ru_DataWystawienia",
        L"Wystąpił błąd odczytu daty przekazania składki.",
        L"Data przekazania składek do ZUS",
        L"Wystąpił błąd ustawiania dat przekazania składki.",
        L"Wystąpił błąd ustawiania dat przekazania składek.",
        kBillLockType,
        GetBillIssueDateRange,
    };
    // Setting the issue dates reloads the grid even when the update was refused, so the rows shown
    // follow the database.
    k.resetAlwaysRefreshes = true;
    return k;
  }();
  return kind;
}

}  // namespace

CDataZusRaDlg::CDataZusRaDlg(IUnknown* instance, LONG period, ui::CWnd* parent)
    : CTransferDatesDlg(bills_kind(), kTemplate, instance, period, parent) {
  SetColorWindowBkgnd(16572);
  // A double click takes the same path as the "Ustaw datę" command.
  MapControl(kGrid, NM_DBLCLK, [this] { OnSetDate(); });
}

}  // namespace vedor::payroll
