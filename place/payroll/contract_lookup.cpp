/*
 * Offers the employment contracts that can still be paid on one payroll list and hands back the
 * one picked. ShowDialog turns the lookup's parameter into a ContractLookupList read from
 * pl_ListaPlac, then opens the dialog on a copy of it. The dialog gives its static grid tables to
 * the container in SetupGrid and narrows the rows through GetExtraCondition, while Description
 * puts the same list into words. The payroll list has to be read before the dialog is built,
 * because both the filter and the text come from it. "Dodaj" goes through
 * NewObjectThroughItsWindow and refreshes the grid unless that fails.
 */
#include "place/payroll/contract_lookup.h"

#include "base/object/connection.h"
#include "place/payroll/grid.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "varimo/dates.h"
#include "varimo/dlg_tips.h"
#include "varimo/grid_format.h"
#include "varimo/recordset.h"
#include "varimo/sqltext.h"

namespace vedor::payroll {

namespace {

using com::ComPtr;
using com::Variant;

// Named apart: the basic payroll's sources are built as one unit.
namespace contract_lookup_grid {

using grid::aliased;
using grid::formatted;
using grid::grid_column;
using grid::kDefault;

constexpr const wchar_t* kKindImages = L"cx=15\ncy=15\nval=1\n2\n3";

CBroColInfo kinds(CBroColInfo c) {
  c.lpszFormat = brel_lpszStatusRodzajUP;
  c.lpszControl = kKindImages;
  return c;
}

// The second argument matches a row of kTables: 0 for the contract, 1 for the employee. Pracownik
// is computed from two fields, so it carries an alias and sorts by the fields themselves. up_Id is
// loaded as the key but not shown.
const CBroColInfo kColumns[] = {
    grid_column(1, 0, L"up_Id", L"id (1)", bftText, 0, false),
    aliased(grid_column(2, 1, L"(pr_Nazwisko+' '+pr_Imie) AS Pracownik", L"Pracownik", bftText, 200, true,
                        L"pr_Nazwisko,pr_Imie", L"pr_Nazwisko DESC,pr_Imie"),
            L"Pracownik"),
    grid_column(3, 0, L"up_Numer", L"Numer umowy", bftText, 80, true),
    formatted(grid_column(4, 0, L"up_DataOd", L"Data zatrudnienia", bftDate, 100, true), szFormatDateLongYear),
    kinds(grid_column(5, 0, L"up_Rodzaj", L"Rodzaj umowy", bftStatus, 80, true)),
    formatted(grid_column(6, 0, L"up_DataDo", L"Data końca umowy", bftDate, 100, true), szFormatDateLongYear),
};

const CBroListInfo kList{0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 18, 18, 15, L"Umowy o pracę", kDefault,
                         kDefault, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
// The contract's up_IdPracownika is matched with pr_Id, which is where the Pracownik column gets
// its name.
const CBroTableInfo kTables[] = {
    {0, 0, 0, L"UP", L"pl_UmowaOPrace", L"up_ID", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"Prac", L"pr_Pracownik", L"pr_Id", L"up_IdPracownika", nullptr, 0, 0, nullptr},
};

// The constructor, OnInitDialog, OnCmdMsg and AddFlexConstraints address these controls by id, so
// a changed id has to change there too.
ui::DialogTemplate Template() {
  ui::DialogTemplate t;
  t.caption = L"Lista umów o pracę";
  t.controls = {{ui::Kind::Static, IDC_UOP_LOOKUP_TEXT},
                {ui::Kind::Grid, IDC_UOP_LOOKUP_GRID},
                {ui::Kind::Static, IDC_UOP_LOOKUP_PANEL},
                {ui::Kind::Button, ID_UOP_LOOKUP_ADD, L"Dodaj"},
                {ui::Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON},
                {ui::Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj"},
                {ui::Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

}  // namespace contract_lookup_grid

namespace clg = contract_lookup_grid;

}  // namespace

CUmowaOPraceLookupDlg::CUmowaOPraceLookupDlg(CComPtxLookup* lookup, const ContractLookupList& list,
                                             ui::CWnd* parent)
    : CPtxLookupDlg(lookup, clg::Template(), parent), list_(list) {
  SetGridControl(IDC_UOP_LOOKUP_GRID);
  GetContainer().SetTitle(L"Umowy o pracę");
  SetColorWindowBkgnd(IDC_UOP_LOOKUP_PANEL);
  SetFlxProfileSection(L"CUmowaOPraceLookupDlg");
}

void CUmowaOPraceLookupDlg::SetupGrid() {
  ComPtr<IUnknown> instance = GetLookup() ? GetLookup()->GetInstance() : nullptr;
  // The columns are counted from their array, but the table count is a literal 2 that must follow
  // kTables.
  com::throw_if_failed(GetContainer().SetConfig(&clg::kList, clg::kColumns, static_cast<int>(std::size(clg::kColumns)),
                                                clg::kTables, 2, instance.get(), L"Lookup_umow_o_prace"));
}

// DateDiff counts month boundaries, not days, so one day in the list's month is enough. For a list
// dated 2025-03-01, a start on 2025-03-31 gives 0 and passes, a start on 2025-04-01 gives -1 and
// fails, and an end on 2025-02-28 gives 1 and fails. A null end or termination date sets no limit.
std::wstring CUmowaOPraceLookupDlg::Condition(const ContractLookupList& list) {
  const std::wstring d = SqlOkDateW(list.date);
  // A payout without a contract names none: it must not empty the NOT IN.
  std::wstring sql = L"DateDiff(month,up_DataOd," + d + L")>=0 and (up_DataDo is null OR DateDiff(month,up_DataDo," +
                     d + L")<=0) and (up_DataRozwiazania is null OR DateDiff(month,up_DataRozwiazania," + d +
                     L")<=0) AND up_Id NOT IN (SELECT wyp_IdUmowy FROM pl_Wyplata INNER JOIN pl_ListaPlac ON "
                     L"pl_Wyplata.wyp_IdListyPlac=pl_ListaPlac.lp_Id WHERE wyp_IdUmowy IS NOT NULL AND ";
  // If contract 7 is paid on additional list 12 in March, the main list of March leaves it out,
  // but additional list 11 still offers it, because there only lp_Id=11 is searched.
  if (list.main) sql += L"DateDiff(month,lp_Data," + d + L")=0)";
  else sql += L"lp_Id=" + std::to_wstring(list.id) + L")";
  return sql;
}

std::wstring CUmowaOPraceLookupDlg::GetExtraCondition() { return Condition(list_); }

// Without a valid date, month and year stay -1 and the month is printed as a number instead of
// being looked up by name.
std::wstring CUmowaOPraceLookupDlg::Description(const ContractLookupList& list) {
  int month = -1, year = -1;
  if (list.dateValid) {
    const CBroOleDateTime d(list.date);
    month = d.GetMonth();
    year = d.GetYear();
  }
  const std::wstring monthName = list.dateValid ? NazwaMiesiaca(month, 21) : std::to_wstring(month);
  return L"Lista płac " + std::wstring(list.main ? L"główna" : L"dodatkowa") + L" '" + list.number +
         L"' za miesiąc " + monthName + L" " + std::to_wstring(year);
}

BOOL CUmowaOPraceLookupDlg::OnInitDialog() {
  const BOOL result = CPtxLookupDlg::OnInitDialog();
  try {
    SetBold(IDC_UOP_LOOKUP_TEXT);
    SetDlgItemText(IDC_UOP_LOOKUP_TEXT, Description(list_));
    if (GetGrid()) GetGrid()->SetFocus();
  } catch (...) {
    // the window stays open with what was set
  }
  return result;
}

BOOL CUmowaOPraceLookupDlg::OnCmdMsg(ui::CmdMsg& msg) {
  if (msg.id == ID_UOP_LOOKUP_ADD && msg.code == CN_COMMAND) {
    // A probe gets the same TRUE as a real command but must not create a contract.
    if (!msg.probe) AddContract();
    return TRUE;
  }
  return CPtxLookupDlg::OnCmdMsg(msg);
}

// A null lookup is accepted and simply means no instance and no owner. The steps depend on each
// other: the object is created, initialised with New, and only then asked for its view. The first
// failure is returned and no window opens.
HRESULT NewObjectThroughItsWindow(CComPtxLookup* lookup, REFCLSID clsid) {
  ComPtr<IUnknown> instance = lookup ? lookup->GetInstance() : nullptr;
  ComPtr<IUnknown> unknown;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.put_void());
  if (FAILED(hr)) return hr;
  OleRun(unknown.get());
  ComPtr<IPtxItem> item = unknown.query<IPtxItem>();
  if (!item) return E_NOINTERFACE;
  if (FAILED(hr = item->New(instance.get(), Variant(int32_t{0})))) return hr;
  ComPtr<IPtxItemView> view = item.query<IPtxItemView>();
  if (!view) return E_NOINTERFACE;
  ComPtr<IPtxView> owner;
  if (lookup) lookup->QueryInterface(IID_IPtxView, owner.put_void());
  return view->OpenView(owner.get(), instance.get());
}

void CUmowaOPraceLookupDlg::AddContract() {
  com::guard([&]() -> HRESULT {
    const HRESULT hr = NewObjectThroughItsWindow(GetLookup(), CLSID_CoUmowaOPrace);
    // Refresh runs the query again, so a new contract appears only if it also meets Condition.
    return FAILED(hr) ? hr : Refresh();
  });
}

std::span<const CBroColInfo> CUmowaOPraceLookupDlg::Columns() { return clg::kColumns; }

// The class inherits IUnknown along two paths, so the cast chooses the IUmowaOPraceLookup part
// explicitly. A null ppv and other interfaces are left to the base.
HRESULT CCoUmowaOPraceLookup::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == iid_of<IUmowaOPraceLookup>()) {
    *ppv = static_cast<IUmowaOPraceLookup*>(this);
    AddRef();
    return S_OK;
  }
  return CComPtxLookup::QueryInterface(riid, ppv);
}

int CCoUmowaOPraceLookup::ShowDialog(ui::CWnd* parent) {
  const HRESULT read = com::guard([&]() -> HRESULT {
    Variant id;
    com::throw_if_failed(VariantChangeType(&id, &GetParameter(), 0, VT_I4));
    ComPtr<db::Connection> c = pavento::FactoryConnection(GetInstance().get());
    if (!c) return E_POINTER;
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(c.get(), rs.get(),
                                L"SELECT lp_Numer, lp_Data, lp_Glowna FROM pl_ListaPlac WHERE lp_Id=" +
                                    std::to_wstring(id.to_long())));
    // An id that matches no payroll list gives zero rows and ends here.
    if (rs->RecordCount() != 1) return E_FAIL;
    rs->MoveFirst();
    ContractLookupList list;
    list.id = id.to_long();
    const Variant number = rs->Fields()->Item(L"lp_Numer")->Value();
    list.number = number.is_empty_or_null() ? std::wstring() : number.to_wstring();
    const Variant date = rs->Fields()->Item(L"lp_Data")->Value();
    list.dateValid = !date.is_empty_or_null();
    list.date = list.dateValid ? date.to_date() : 0;
    const Variant main = rs->Fields()->Item(L"lp_Glowna")->Value();
    // A null flag means an additional list, and any nonzero value a main one.
    list.main = !main.is_empty_or_null() && main.to_long() != 0;
    // Assigned only after every field was read, so a failure halfway leaves list_ as it was.
    list_ = list;
    return S_OK;
  });
  if (FAILED(read)) {
    com::take_error_description();
    TipMsgBox(parent, kListUnreadable, kPayoutsHeadline, MB_ICONSTOP);
    return 2;
  }
  CUmowaOPraceLookupDlg dlg(this, list_, parent);
  return static_cast<int>(dlg.DoModal());
}

void CCoUmowaOPraceLookup::FillResultRow(db::Recordset* row) {
  SetResultName(row->Fields()->Item(L"up_Numer")->Value().to_wstring());
}

HRESULT CreateUmowaOPraceLookup(IUnknown* outer, REFIID riid, void** ppv) {
  return com::create_instance<CCoUmowaOPraceLookup>(outer, riid, ppv);
}

// Clearing flex_ first keeps a repeated call from adding the same controls twice. Capture comes
// last, once the rules are in place.
void CUmowaOPraceLookupDlg::AddFlexConstraints() {
  CPtxLookupDlg::AddFlexConstraints();
  namespace f = ::ui;
  flex_.Clear();
  flex_.Add(IDC_UOP_LOOKUP_TEXT, f::kFlexGrowX);
  flex_.Add(IDC_UOP_LOOKUP_GRID, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace vedor::payroll
