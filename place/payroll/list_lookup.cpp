#include "place/payroll/list_lookup.h"

#include "place/payroll/grid.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "varimo/grid_format.h"

namespace vedor::payroll {

namespace {

using grid::formatted;
using grid::grid_column;
using grid::kDefault;

// Named apart: the basic payroll's sources are built as one unit.
namespace lists_grid {

const CBroColInfo kColumns[] = {
    grid_column(1, 0, L"lp_Id", L"Identyfikator", bftText, 0, false),
    formatted(grid_column(2, 0, L"lp_Glowna", L"Główna", bftBool, 75, true), szFormatBoolYesNo),
    formatted(grid_column(3, 0, L"lp_Data", L"Miesiąc", bftDate, 150, true), szFormatDateMonthNameYear),
    formatted(grid_column(4, 0, L"lp_DataWyplaty", L"Data wypłaty", bftDate, 100, true), szFormatDateLongYear),
    grid_column(5, 0, L"lp_Numer", L"Numer", bftText, 50, true),
    grid_column(6, 0, L"lp_RokPrzychodu", L"Rok przychodu", bftText, 100, true),
};

const CBroListInfo kList{0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 18, 18, 15, L"Listy płac", kDefault,
                         kDefault, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
const CBroTableInfo kTables[] = {{0, 0, 0, L"LP", L"pl_ListaPlac", L"lp_ID", nullptr, nullptr, 0, 0, nullptr}};

ui::DialogTemplate Template() {
  ui::DialogTemplate t;
  t.caption = L"Listy płac";
  t.controls = {{ui::Kind::Grid, IDC_LISTY_GRID},
                {ui::Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {ui::Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

}  // namespace lists_grid
}  // namespace

CListaPlacLookupDlg::CListaPlacLookupDlg(CComPtxLookup* lookup, ui::CWnd* parent)
    : CPtxLookupDlg(lookup, lists_grid::Template(), parent) {
  SetGridControl(IDC_LISTY_GRID);
  GetContainer().SetTitle(L"Listy płac");
  SetFlxProfileSection(L"CListaPlacLookupDlg");
}

void CListaPlacLookupDlg::SetupGrid() {
  com::ComPtr<IUnknown> instance = GetLookup() ? GetLookup()->GetInstance() : nullptr;
  namespace g = lists_grid;
  com::throw_if_failed(GetContainer().SetConfig(&g::kList, g::kColumns, static_cast<int>(std::size(g::kColumns)),
                                                g::kTables, 1, instance.get(), L"ListyPlac"));
}

std::span<const CBroColInfo> CListaPlacLookupDlg::Columns() { return lists_grid::kColumns; }

HRESULT CCoListaPlacLookup::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == iid_of<IListaPlacLookup>()) {
    *ppv = static_cast<IListaPlacLookup*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxLookup::QueryInterface(riid, ppv);
}

int CCoListaPlacLookup::ShowDialog(ui::CWnd* parent) {
  CListaPlacLookupDlg dlg(this, parent);
  return static_cast<int>(dlg.DoModal());
}

void CCoListaPlacLookup::FillResultRow(db::Recordset* row) {
  SetResultName(row->Fields()->Item(L"lp_Numer")->Value().to_wstring());
}

HRESULT CreateListaPlacLookup(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoListaPlacLookup>(outer, riid, ppv);
}

}  // namespace vedor::payroll
