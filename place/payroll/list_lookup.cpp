/*
 * Lets the user choose one payroll list from the rows of pl_ListaPlac and gives the choice back
 * under its number. The lookup object runs the dialog modally; the dialog gets its grid from the
 * constant tables here and its instance and skin from the lookup, and copes with having neither.
 * Adding a list creates the list object, initialises it and opens its view, and the grid is read
 * again only when each of these steps has succeeded.
 */
#include "place/payroll/list_lookup.h"

#include "host/itf/instance.h"
#include "host/itf/item.h"
#include "place/payroll/grid.h"
#include "place/vedor_ids.h"
#include "platform/com/api.h"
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

// lp_Id is described but not shown, as its last argument is false. lp_Data holds a date yet is
// formatted as month and year only, so a list dated 1 January 2024 shows just its month.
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
// SetupGrid passes the number of these entries as a literal 1, unlike the columns, which it counts
// with std::size; a second table needs that literal changed too.
const CBroTableInfo kTables[] = {{0, 0, 0, L"LP", L"pl_ListaPlac", L"lp_ID", nullptr, nullptr, 0, 0, nullptr}};

ui::DialogTemplate Template() {
  ui::DialogTemplate t;
  t.caption = L"Listy płac";
  t.rect = {0, 0, 400, 250};
  t.controls = {{ui::Kind::Grid, IDC_LISTY_GRID, L"", 0, {7, 7, 330, 220}},
                {ui::Kind::DateEdit, IDC_LISTY_DATE, L"", WS_TABSTOP, {336, 7, 393, 21}},
                {ui::Kind::Button, ID_LISTY_ADD, L"Dodaj", 0, {7, 228, 57, 242}},
                {ui::Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON, {231, 228, 281, 242}},
                {ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", 0, {287, 228, 337, 242}},
                {ui::Kind::Button, ID_HELP, L"Pomoc", 0, {343, 228, 393, 242}}};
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

BOOL CListaPlacLookupDlg::OnInitDialog() {
  if (CComPtxLookup* lookup = GetLookup())
    if (com::ComPtr<IUnknown> instance = lookup->GetInstance()) {
      // An instance that does not offer IPtxSkin is no error: the window then opens without a skin
      // being set here.
      com::ComPtr<IPtxSkin> skin;
      if (SUCCEEDED(instance->QueryInterface(iid_of<IPtxSkin>(), skin.put_void()))) SetSkin(skin.get());
    }
  const BOOL result = CPtxLookupDlg::OnInitDialog();
  if (GetGrid()) GetGrid()->SetFocus();
  return result;
}

void CListaPlacLookupDlg::AddFlexConstraints() {
  CPtxLookupDlg::AddFlexConstraints();
  namespace f = ::payroll::bank;
  // Cleared first, so that a repeated call does not add the same controls twice. With the window
  // 50 wider and 20 taller, the grid gains both, the date box shifts 50 right, "Dodaj" 20 down,
  // and the other three buttons shift both ways.
  flex_.Clear();
  flex_.Add(IDC_LISTY_GRID, f::kFlexGrowX | f::kFlexGrowY);
  flex_.Add(IDC_LISTY_DATE, f::kFlexMoveX);
  flex_.Add(ID_LISTY_ADD, f::kFlexMoveY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

BOOL CListaPlacLookupDlg::OnCmdMsg(ui::CmdMsg& msg) {
  if (msg.id == ID_LISTY_ADD && msg.code == CN_COMMAND) {
    // A probe only asks whether the command is handled, so it gets TRUE without a list being made.
    // The result of AddList is dropped here, and the command counts as handled even after a
    // failure or a cancel.
    if (!msg.probe) AddList();
    return TRUE;
  }
  return CPtxLookupDlg::OnCmdMsg(msg);
}

HRESULT CListaPlacLookupDlg::AddList() {
  // The guard turns a throw from the steps inside into an HRESULT, so that no exception leaves
  // through the window's message handling.
  const HRESULT hr = com::guard([&]() -> HRESULT {
    CComPtxLookup* lookup = GetLookup();
    com::ComPtr<IUnknown> instance = lookup ? lookup->GetInstance() : nullptr;
    com::ComPtr<IUnknown> unknown;
    com::throw_if_failed(CoCreateInstance(CLSID_CoListaPlac, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void()));
    OleRun(unknown.get());
    com::ComPtr<IPtxItem> item = unknown.query<IPtxItem>();
    if (!item) return E_NOINTERFACE;
    // 1: the list asks for its month in its parameters' window (0 makes no list).
    HRESULT made = item->New(instance.get(), com::Variant(int32_t{1}));
    // Compared with S_OK rather than tested with FAILED: a success code such as S_FALSE also ends
    // the work here, before a window is opened.
    if (made != S_OK) return made;
    com::ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
    if (!view) return E_NOINTERFACE;
    com::ComPtr<IPtxView> owner;
    // The result is not checked: without a lookup or its view, owner stays empty and the list's
    // window is opened with a null owner.
    if (lookup) lookup->QueryInterface(IID_IPtxView, owner.put_void());
    made = view->OpenView(owner.get(), instance.get());
    if (made != S_OK) return made;
    com::throw_if_failed(Refresh());
    return S_OK;
  });
  // Caught: the grid stays as it was.
  com::take_error_description();
  return hr;
}

std::span<const CBroColInfo> CListaPlacLookupDlg::Columns() { return lists_grid::kColumns; }

HRESULT CCoListaPlacLookup::QueryInterface(REFIID riid, void** ppv) {
  // Just this interface is answered here. IUnknown goes to the base class, so a caller gets the
  // same identity pointer whichever interface it asks through.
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

// The row must carry lp_Numer; a list numbered LP/2 gives the result the name "LP/2".
void CCoListaPlacLookup::FillResultRow(db::Recordset* row) {
  SetResultName(row->Fields()->Item(L"lp_Numer")->Value().to_wstring());
}

HRESULT CreateListaPlacLookup(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoListaPlacLookup>(outer, riid, ppv);
}

}  // namespace vedor::payroll
