/*
 * Puts one employment contract into a tabbed edit window and carries its values between the
 * contract's record sets and the controls. The window and page constructors register the dialog
 * templates before their base class asks for one, then map clicks and selections to handlers. The
 * first and last pages copy data set 0 into their controls in OnLoadData, apply their enabling
 * rules to the loaded values and copy everything back in OnSaveData. The components page works on
 * data set 1 directly: its handlers change the rows at once and then tell the grid, so it has no
 * saving step of its own.
 */
#include "place/payroll/contract_dlg.h"

#include <mutex>

#include "base/object/connection.h"
#include "base/object/object.h"
#include "base/object/sqlhelpers.h"
#include "host/itf/item.h"
#include "host/itf/lookup.h"
#include "host/itf/wnd.h"
#include "place/dialogs.h"
#include "place/payroll/component_dlg.h"
#include "place/payroll/contract.h"
#include "place/payroll/contract_text_dlg.h"
#include "place/payroll/grid.h"
#include "place/vedor_ids.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "varimo/fillers.h"

namespace vedor::payroll {

namespace upd = up_dlg;
using com::ComPtr;
using com::Variant;
using ui::Kind;

// Named apart: the basic payroll's sources are built as one unit.
namespace contract_dlg {
namespace {

// The frame is laid out by fixed rectangles, unlike the pages, which chain labels and fields
// through the builder. AddFlexConstraints later moves or stretches these same four controls, so a
// control added here needs an entry there too if it is to follow the window's size.
ui::DialogTemplate window_template() {
  DialogBuilder t(L"Umowa o pracę");
  t.t.rect = {0, 0, 360, 280};
  t.t.controls = {{Kind::Tab, AFX_IDC_TAB_CONTROL, L"", 0, {7, 7, 353, 250}},
                  {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, {189, 258, 239, 272}},
                  {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", WS_TABSTOP, {245, 258, 295, 272}},
                  {Kind::Button, ID_HELP, L"Pomoc", WS_TABSTOP, {301, 258, 351, 272}}};
  return t.t;
}

ui::DialogTemplate basic_template() {
  DialogBuilder t(L"Podstawowe");
  contract_page::AddParties(t);
  contract_page::AddKindAndDates(t);
  t.label(L"Wymiar &czasu pracy:", upd::kTimeLabel).edit(upd::kNumerator);
  t.label(L"/").edit(upd::kDenominator);
  contract_page::AddTermination(t);
  return std::move(t.t);
}

// The three links share their ids with the handlers mapped in the page's constructor. kEdit serves
// twice, as this link and as the command of the grid's context menu.
ui::DialogTemplate components_template() {
  DialogBuilder t(L"Składniki");
  t.label(L"&Składniki płacowe:")
      .add(Kind::Static, upd::kGrid)
      .add(Kind::Hyperlink, upd::kAdd, L"Dodaj", WS_TABSTOP)
      .add(Kind::Hyperlink, upd::kEdit, L"Popraw", WS_TABSTOP)
      .add(Kind::Hyperlink, upd::kDelete, L"Usuń", WS_TABSTOP);
  return std::move(t.t);
}

ui::DialogTemplate other_template() {
  DialogBuilder t(L"Inne");
  contract_page::AddTitleAndReport(t);
  t.label(L"Koszty &uzyskania przychodu:").add(Kind::ComboBox, upd::kCosts, {}, CBS_DROPDOWNLIST | WS_TABSTOP);
  t.check(upd::kRelief, L"&Odliczaj ustawową ulgę podatkową").check(upd::kTax, L"Nalic&zaj podatek");
  t.label(L"Część kwoty &zmniejszającej (PIT-2):").add(Kind::ComboBox, upd::kReliefPart, {}, CBS_DROPDOWNLIST | WS_TABSTOP);
  t.check(upd::kMiddleClass, L"Ulga dla klasy śre&dniej (I-VI 2022)")
      .check(upd::kNoAdvanceLimit, L"Bez limitu zaliczki według zasad z 2021 r. (wniosek pracownika)");
  t.group(L"Naliczaj składki na ubezpieczenie", 16807).check(upd::kFP, L"&FP i FS").check(upd::kFGSP, L"FGŚ&P");
  contract_page::AddTransferAndText(t, 16808);
  return std::move(t.t);
}

// The templates under their ids: the contract's error entries name the pages by them.
UINT registered(UINT id) {
  // The id is handed back unchanged so that the call can stand in a constructor's initialiser,
  // before the base class needs the template. Whichever window or page is built first registers
  // all four; later calls just return their id. If a registration throws, call_once stays open and
  // the next call tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    ui::RegisterDialogTemplate(upd::kWindow, window_template());
    ui::RegisterDialogTemplate(upd::kBasicPage, basic_template());
    ui::RegisterDialogTemplate(upd::kComponentsPage, components_template());
    ui::RegisterDialogTemplate(upd::kOtherPage, other_template());
  });
  return id;
}

// Set 0 is the contract's own row with the up_ columns, set 1 its components with the ups_
// columns.
ComPtr<db::Recordset> data_set(IUnknown* contract, LONG n) {
  return DataSetRecordset(contract, n, L"the contract has no such data set");
}

// The contract's business-object core (the window serves only CCoUmowaOPrace).
CComPtxObject* core_of(IUnknown* contract) {
  // The downcast holds because the object behind the interface is a CCoUmowaOPrace. The result
  // carries no reference: itf lets go on return, so the pointer is good only while the caller's
  // contract is held. A null or foreign contract gives nullptr, which Shown takes as "not
  // editable" and the changing handlers answer with E_UNEXPECTED.
  ComPtr<IUmowaOPrace> itf;
  if (!contract || FAILED(contract->QueryInterface(iid_of<IUmowaOPrace>(), itf.put_void())) || !itf) return nullptr;
  return static_cast<CCoUmowaOPrace*>(itf.get());
}

// The components grid: data set 1 itself.
using grid::formatted;
using grid::grid_column;
using grid::kDefault;
// The names must be columns of data set 1, since the grid is fed from that set. ups_Id is the one
// column passed with false at the end; it still has to be there, because the handlers find their
// row by it.
const CBroColInfo kColumns[] = {
    grid_column(1, 0, L"ups_Id", L"Identyfikator", bftText, 0, false),
    grid_column(2, 0, L"ups_IdWzorca", L"IdWzorca", bftText, 365, true),
    grid_column(3, 0, L"ups_IdUmowy", L"IdUmowy", bftText, 365, true),
    grid_column(4, 0, L"ups_NazwaSkladnika", L"Nazwa", bftText, 100, true),
    grid_column(5, 0, L"ups_Wartosc", L"Wartość", bftCurrency, 75, true),
    grid_column(6, 0, L"ups_Parametr", L"Parametr", bftCurrency, 75, true),
    formatted(grid_column(7, 0, L"ups_DataOd", L"Data od", bftDate, 75, true), szFormatDateLongYear),
    formatted(grid_column(8, 0, L"ups_DataDo", L"Data do", bftDate, 75, true), szFormatDateLongYear),
};
const CBroListInfo kList{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 18, 18, 15, L"Składniki płacowe", kDefault,
                         kDefault, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
// The components are keyed by ups_Id, and the templates' wsp_Id is paired with ups_IdWzorca.
// SetConfig receives the number of these entries as a plain 2, so a table added here must be
// counted there as well; the columns are counted by std::size.
const CBroTableInfo kTables[] = {
    {0, 0, 0, L"UmowaSkladnikiPlacowe", L"pl_UmowaOPraceSkladnik", L"ups_Id", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"WzorceSkladnikowPlacowych", L"sl_WzorzecSkladnikaPlacowego", L"wsp_Id", L"ups_IdWzorca", nullptr, 1,
     0, nullptr},
};

// The components page as the template list's owner and call-back.
class PageSite final : public com::Object<IPtxWnd, IPtxLookupCallback> {
 public:
  explicit PageSite(CUmowaPracPP_Skladniki* page) : page_(page) {}
  // Before the page has a window the handle is null and the answer is E_FAIL, with the out value
  // set to null as well.
  HRESULT GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = page_ ? page_->GetSafeHwnd() : nullptr;
    return *window ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // Runs while the template list is still open, and the page's result goes back to the list as it
  // is.
  HRESULT OnSelected(IUnknown* row) override { return page_ ? page_->OnTemplateChosen(row) : E_UNEXPECTED; }

 private:
  // A plain pointer back to the page, which holds this object through site_. It is not cleared, so
  // the site may be used only during the page's life; the template list keeps to that by being
  // modal inside OnAdd.
  CUmowaPracPP_Skladniki* page_;
};

// The first row of the set whose ups_Id is id; false at the end.
bool seek_component(db::Recordset& rs, LONG id) {
  // BOF and EOF together mean an empty set, on which ADO's MoveFirst would raise an error. The
  // search moves the shared cursor: on true the set stands on the row found, which OnEdit relies
  // on for reading and writing, and on false it stands at the end. Rows with a null id are passed
  // over, as they have no number to compare.
  if (rs.BOF() && rs.EndOfFile()) return false;
  for (rs.MoveFirst(); !rs.EndOfFile(); rs.MoveNext()) {
    const Variant v = rs.Fields()->Item(L"ups_Id")->Value();
    if (!v.is_empty_or_null() && v.to_long() == id) return true;
  }
  return false;
}

// An empty date field may hold VT_EMPTY or another type; whatever is not a VT_DATE becomes
// VT_NULL, so the column is explicitly set to no date.
Variant date_or_null(const Variant& v) { return v.vt == VT_DATE ? v : Variant::null(); }

}  // namespace
}  // namespace contract_dlg

namespace cd = contract_dlg;

// ---- "Podstawowe" ----

CUmowaPracPP_Podstawowe::CUmowaPracPP_Podstawowe(IUnknown* contract)
    : CPtxObjectPropertyPage(contract, cd::registered(upd::kBasicPage)) {
  // The UI model ends a selection with CBN_SELCHANGE.
  SetCtrlIdsForModified({{upd::kEmployee, CBN_SELCHANGE}, {upd::kKind, CBN_SELCHANGE}, {upd::kNumber, EN_CHANGE},
                         {upd::kFrom, EN_CHANGE}, {upd::kTo, EN_CHANGE}, {upd::kTermination, EN_CHANGE},
                         {upd::kNumerator, EN_CHANGE}, {upd::kDenominator, EN_CHANGE}, {upd::kTerminated, BN_CLICKED},
                         {upd::kReason, CBN_EDITCHANGE}, {upd::kReason, CBN_SELCHANGE}});
  // Both rules run here on the user's change and once more at the end of OnLoadData for the stored
  // values.
  MapCommand(upd::kTerminated, [this] { ApplyTerminationRule(); });
  MapControl(upd::kKind, CBN_SELCHANGE, [this] { ApplyKindRule(); });
}

// The lists are filled before the columns are read, because DLX_CBIdent selects an entry by its
// stored id and needs that entry to exist.
void CUmowaPracPP_Podstawowe::OnLoadData(CPtxDataExchange& dx) {
  contract_page::FillEmployees(dx, GetObject());
  // Emptied first so that a repeated load starts from a clean list.
  CB_ResetContent(dx, upd::kKind);
  CB_FillRodzajUmowyPrac(dx, upd::kKind);
  contract_page::FillReasons(dx);
  for (UINT id : {upd::kEmployeeLabel, upd::kNumberLabel, upd::kTimeLabel}) SetBold(id);
  // rs keeps the set alive while f works on its raw pointer, so it must be declared before f.
  auto rs = cd::data_set(GetObject(), 0);
  CPtxFields f(rs.get());
  DLX_CBIdent(dx, upd::kEmployee, f, L"up_IdPracownika");
  DLX_Text(dx, upd::kNumber, f, L"up_Numer");
  DLX_CBIdent(dx, upd::kKind, f, L"up_Rodzaj");
  DLX_Text(dx, upd::kFrom, f, L"up_DataOd");
  DLX_Text(dx, upd::kTo, f, L"up_DataDo");
  DLX_Text(dx, upd::kNumerator, f, L"up_EtatLicznik");
  DLX_Text(dx, upd::kDenominator, f, L"up_EtatMianownik");
  DLX_Check(dx, upd::kTerminated, f, L"up_Rozwiazana");
  DLX_Text(dx, upd::kTermination, f, L"up_DataRozwiazania");
  DLX_Text(dx, upd::kReason, f, L"up_PowodRozwiazania");
  // The rules read the check box and the kind from the controls, so they come after the loading. A
  // stored contract of kind 1 therefore shows an empty end date at once, even if its column holds
  // one.
  ApplyTerminationRule();
  ApplyKindRule();
}

// Mirrors OnLoadData with the type each column takes. Nothing is left out for being disabled: a
// termination date still standing in its locked field is written too, and dropping it is left to
// the contract.
void CUmowaPracPP_Podstawowe::OnSaveData(CPtxDataExchange& dx) {
  auto rs = cd::data_set(GetObject(), 0);
  CPtxFields f(rs.get());
  DSX_CBIdent(dx, upd::kEmployee, f, L"up_IdPracownika", VT_I4);
  DSX_Text(dx, upd::kNumber, f, L"up_Numer", VT_BSTR);
  DSX_CBIdent(dx, upd::kKind, f, L"up_Rodzaj", VT_I4);
  DSX_Text(dx, upd::kFrom, f, L"up_DataOd", VT_DATE);
  DSX_Text(dx, upd::kTo, f, L"up_DataDo", VT_DATE);
  DSX_Text(dx, upd::kNumerator, f, L"up_EtatLicznik", VT_I4);
  DSX_Text(dx, upd::kDenominator, f, L"up_EtatMianownik", VT_I4);
  DSX_Check(dx, upd::kTerminated, f, L"up_Rozwiazana", VT_BOOL);
  DSX_Text(dx, upd::kTermination, f, L"up_DataRozwiazania", VT_DATE);
  DSX_Text(dx, upd::kReason, f, L"up_PowodRozwiazania", VT_BSTR);
}

// Changes the enabling and leaves the text alone, so unticking and ticking again brings back a
// date already typed.
void CUmowaPracPP_Podstawowe::ApplyTerminationRule() { contract_page::ApplyTerminationRule(*this); }

// Emptying is final for the control: going from kind 2 with 2024-06-30 to kind 1 and back to 2
// enables the field again, but the date has to be retyped.
void CUmowaPracPP_Podstawowe::ApplyKindRule() {
  // An open-ended contract has no end: the disabled field holds none.
  if (contract_page::ApplyOpenEndedRule(*this)) SetDlgItemText(upd::kTo, L"");
}

// ---- "Składniki" ----

CUmowaPracPP_Skladniki::CUmowaPracPP_Skladniki(IUnknown* contract)
    : CPtxObjectPropertyPage(contract, cd::registered(upd::kComponentsPage)) {
  auto site = com::make<cd::PageSite>(this);
  // PageSite has two COM interfaces, each with its own IUnknown base, so a direct conversion to
  // IUnknown would be ambiguous; the cast picks one path.
  site_ = static_cast<IPtxWnd*>(site.get());
  AddCtrlNoDisable(upd::kGrid);
  MapControl(upd::kAdd, HLN_CLICKED, [this] { OnAdd(); });
  // Editing is reached in two ways: the link reports HLN_CLICKED, while the context menu sends
  // kEdit as a command. Dropping either mapping would silence one of them.
  MapControl(upd::kEdit, HLN_CLICKED, [this] { OnEdit(); });
  MapCommand(upd::kEdit, [this] { OnEdit(); });
  MapControl(upd::kDelete, HLN_CLICKED, [this] { OnDelete(); });
  // The grid reports its insert and delete keys under these codes; they end in the same handlers
  // as the links.
  MapControl(upd::kGrid, upd::kGridAdd, [this] { OnAdd(); });
  MapControl(upd::kGrid, upd::kGridDelete, [this] { OnDelete(); });
  // The grid's view menu carries "Popraw".
  cnt_.SetViewAppendMenu(0, 0, upd::kEdit, L"&Popraw");
  // wParam is the window that was clicked. A click outside the grid, or before there is a grid,
  // gets the default treatment.
  MapMessage(WM_CONTEXTMENU, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (!Grid() || !Grid()->Contains(reinterpret_cast<HWND>(wParam)))
      return DefWindowProc(WM_CONTEXTMENU, wParam, lParam);
    ui::CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, cnt_.GetViewAppendCommand(), cnt_.GetViewAppendText());
    // TPM_RETURNCMD makes the call return the chosen id instead of posting it, so it has to be
    // sent on by hand below; 0 means the menu was closed without a choice.
    const UINT id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
    if (id) SendCommand(id);
    return 0;
  });
}

CUmowaPracPP_Skladniki::~CUmowaPracPP_Skladniki() = default;

// The container is configured before the base class sets up the page, so columns and tables are
// known by the time OnLoadData attaches it to the control.
BOOL CUmowaPracPP_Skladniki::OnInitDialog() {
  com::throw_if_failed(cnt_.SetConfig(&cd::kList, cd::kColumns, static_cast<int>(std::size(cd::kColumns)), cd::kTables,
                                      2, pavento::ObjectDataFactory(GetObject()).get(), L"UmowaPracPP_SkladnikiGrid"));
  cnt_.SetTitle(L"Składniki płacowe");
  return CPtxObjectPropertyPage::OnInitDialog();
}

// A page window created again has a new grid control, so the next OnLoadData must attach the
// container afresh.
BOOL CUmowaPracPP_Skladniki::DestroyWindow() {
  attached_ = false;
  return CPtxObjectPropertyPage::DestroyWindow();
}

// The container is attached once for each page window, but the record set is handed over on every
// load. The order matters: the container needs its control before it gets rows to show.
void CUmowaPracPP_Skladniki::OnLoadData(CPtxDataExchange&) {
  if (!attached_) {
    attached_ = true;
    cnt_.Init(GetDlgItem(upd::kGrid));
  }
  com::throw_if_failed(cnt_.SetMainRecordset(cd::data_set(GetObject(), 1).get()));
}

// True means hands off: the contract is merely loaded, not opened for editing, or it is not an
// employment contract at all. The three commands ask this first.
bool CUmowaPracPP_Skladniki::Shown() const {
  CComPtxObject* core = cd::core_of(GetObject());
  return !core || core->GetState() == PTX_STATE_LOADED;
}

// False when there is no grid, no current row or a null id; *id is then left untouched.
bool CUmowaPracPP_Skladniki::CurrentId(LONG* id) const {
  Variant v;
  if (!Grid() || !Grid()->GetID(&v) || v.is_empty_or_null()) return false;
  *id = v.to_long();
  return true;
}

// Builds the template list, gives it the contract's data provider and shows it modally. Nothing is
// added here: the list calls OnTemplateChosen through site_ during ShowModal, and since it stays
// open after a choice, one call of OnAdd can add several components.
void CUmowaPracPP_Skladniki::OnAdd() {
  if (Shown()) return;
  com::guard([&]() -> HRESULT {
    ComPtr<IUnknown> object;
    com::throw_if_failed(CoCreateInstance(CLSID_CoWzSklPlacLookup, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void()));
    com::throw_if_failed(OleRun(object.get()));
    ComPtr<IPtxLookup> lookup;
    ComPtr<IPtxView> view;
    com::throw_if_failed(object->QueryInterface(IID_IPtxLookup, lookup.put_void()));
    ComPtr<IUnknown> provider = pavento::ObjectDataFactory(GetObject());
    com::throw_if_failed(lookup->Init(provider.get(), Variant()));
    com::throw_if_failed(object->QueryInterface(IID_IPtxView, view.put_void()));
    com::throw_if_failed(view->ShowModal(site_.get(), provider.get()));
    return S_OK;
  });
  com::take_error_description();
}

HRESULT CUmowaPracPP_Skladniki::OnTemplateChosen(IUnknown* row) {
  if (!row) return E_INVALIDARG;
  ComPtr<db::Recordset> rs;
  if (FAILED(row->QueryInterface(iid_of<db::Recordset>(), rs.put_void())) || !rs) return E_POINTER;
  // Failures inside are thrown and guard turns them into the HRESULT the list receives: S_OK for a
  // row added, S_FALSE for a cancelled dialog.
  const HRESULT hr = com::guard([&]() -> HRESULT {
    CComPtxObject* core = cd::core_of(GetObject());
    if (!core) return E_UNEXPECTED;
    const Variant templateId = rs->Fields()->Item(LONG{0})->Value();
    const Variant name = rs->Fields()->Item(LONG{1})->Value();
    CDaneSkladnikaPlacDlg dlg(GetObject(), this);
    dlg.m_strNazwa = name.is_empty_or_null() ? std::wstring() : name.to_wstring();
    // The period proposed is the contract's own: 2024-01-01 to 2024-06-30 for a fixed term, or up
    // to the termination day for an open-ended contract that was terminated.
    ContractPeriod(GetObject(), &dlg.m_vDataOd, &dlg.m_vDataDo);
    dlg.m_cyWartosc = CY{0};
    // CY counts ten-thousandths, so CY_SCALE stands for 1, whereas CY{1} would be 0.0001.
    dlg.m_cyParametr = CY{CY_SCALE};
    if (dlg.DoModal() != IDOK) return S_FALSE;
    // The row is created after OK, so a cancelled dialog leaves the set as it was. It becomes the
    // current row of set 1, and the writes below, like the reading of its id, depend on that.
    com::throw_if_failed(core->AddDetailRow(1));
    com::throw_if_failed(core->PutFieldVariant(L"ups_IdWzorca", Variant(templateId), 1));
    com::throw_if_failed(core->PutFieldString(L"ups_NazwaSkladnika", dlg.m_strNazwa.c_str(), 1));
    com::throw_if_failed(core->PutFieldVariant(L"ups_DataOd", cd::date_or_null(dlg.m_vDataOd), 1));
    com::throw_if_failed(core->PutFieldVariant(L"ups_DataDo", cd::date_or_null(dlg.m_vDataDo), 1));
    com::throw_if_failed(core->PutFieldCurrency(L"ups_Wartosc", dlg.m_cyWartosc, 1));
    com::throw_if_failed(core->PutFieldCurrency(L"ups_Parametr", dlg.m_cyParametr, 1));
    const Variant id = cd::data_set(GetObject(), 1)->Fields()->Item(L"ups_Id")->Value();
    // The grid is told by id after the fields are filled, so that it shows the finished row.
    if (Grid()) Grid()->PostAdd(id);
    // No control of this page is bound to a column, so the change has to be reported explicitly.
    SetModified();
    return S_OK;
  });
  if (FAILED(hr)) com::take_error_description();
  return hr;
}

// Takes the id from the grid, finds that row in the set, lets the dialog change a copy of its
// values and writes them back on OK. The template id is not among them, so renaming a component
// keeps its link to the template.
void CUmowaPracPP_Skladniki::OnEdit() {
  LONG id = 0;
  if (Shown() || !CurrentId(&id)) return;
  com::guard([&]() -> HRESULT {
    auto rs = cd::data_set(GetObject(), 1);
    if (!cd::seek_component(*rs, id)) return S_FALSE;
    auto fields = rs->Fields();
    CDaneSkladnikaPlacDlg dlg(GetObject(), this);
    const Variant name = fields->Item(L"ups_NazwaSkladnika")->Value();
    dlg.m_strNazwa = name.is_empty_or_null() ? std::wstring() : name.to_wstring();
    Variant value = fields->Item(L"ups_Wartosc")->Value(), param = fields->Item(L"ups_Parametr")->Value(), cy;
    // A null amount cannot be converted to currency; the dialog then keeps the value it was
    // constructed with.
    if (SUCCEEDED(VariantChangeType(&cy, &value, 0, VT_CY))) dlg.m_cyWartosc = cy.cyVal;
    if (SUCCEEDED(VariantChangeType(&cy, &param, 0, VT_CY))) dlg.m_cyParametr = cy.cyVal;
    dlg.m_vDataOd = cd::date_or_null(fields->Item(L"ups_DataOd")->Value());
    dlg.m_vDataDo = cd::date_or_null(fields->Item(L"ups_DataDo")->Value());
    if (dlg.DoModal() != IDOK) return S_FALSE;
    // The dialog may have moved the set: write to the row of the id.
    if (!cd::seek_component(*rs, id)) return S_FALSE;
    CPtxFields f(rs.get());
    f.Put(L"ups_NazwaSkladnika", Variant(dlg.m_strNazwa));
    f.Put(L"ups_Wartosc", Variant(dlg.m_cyWartosc));
    f.Put(L"ups_Parametr", Variant(dlg.m_cyParametr));
    f.Put(L"ups_DataOd", cd::date_or_null(dlg.m_vDataOd));
    f.Put(L"ups_DataDo", cd::date_or_null(dlg.m_vDataDo));
    // Grid() needs no check here, because CurrentId has already required it.
    Grid()->PostEdit(Variant(int32_t{id}));
    SetModified();
    return S_OK;
  });
  com::take_error_description();
}

void CUmowaPracPP_Skladniki::OnDelete() {
  LONG id = 0;
  if (Shown() || !CurrentId(&id)) return;
  com::guard([&]() -> HRESULT {
    CComPtxObject* core = cd::core_of(GetObject());
    if (!core) return E_UNEXPECTED;
    // Deletes by id, so the position of the set's cursor does not matter. A failure throws before
    // the grid and the modified mark are touched.
    com::throw_if_failed(core->DeleteDetailRow(1, Variant(int32_t{id})));
    Grid()->PostDel(Variant(int32_t{id}));
    SetModified();
    return S_OK;
  });
  com::take_error_description();
}

// ---- "Inne" ----

CUmowaPracPP_Zus::CUmowaPracPP_Zus(IUnknown* contract) : CPtxObjectPropertyPage(contract, cd::registered(upd::kOtherPage)) {
  // The text link is in the list as well: clicking it marks the page as modified, even if the
  // editor is then cancelled.
  SetCtrlIdsForModified({{upd::kTitle, CBN_SELCHANGE}, {upd::kReport, CBN_SELCHANGE}, {upd::kCosts, CBN_SELCHANGE},
                         {upd::kRelief, BN_CLICKED}, {upd::kTax, BN_CLICKED}, {upd::kNoTransfer, BN_CLICKED},
                         {upd::kTransferAll, BN_CLICKED}, {upd::kTransferAmount, BN_CLICKED}, {upd::kFP, BN_CLICKED},
                         {upd::kFGSP, BN_CLICKED}, {upd::kTransferSum, EN_CHANGE}, {upd::kText, HLN_CLICKED},
                         {upd::kReliefPart, CBN_SELCHANGE}, {upd::kMiddleClass, BN_CLICKED},
                         {upd::kNoAdvanceLimit, BN_CLICKED}});
  for (UINT id : {upd::kNoTransfer, upd::kTransferAll, upd::kTransferAmount})
    MapCommand(id, [this] { UpdateTransferSumEditEnabled(*this); });
  // Both boxes lead to the same rule, since the part of the reducing amount depends on the two
  // together.
  MapCommand(upd::kTax, [this] { ApplyTaxRule(); });
  MapCommand(upd::kRelief, [this] { ApplyTaxRule(); });
  MapControl(upd::kText, HLN_CLICKED, [this] { ShowContractText(); });
}

void CUmowaPracPP_Zus::OnLoadData(CPtxDataExchange& dx) {
  contract_page::FillTitlesAndReports(dx);
  CB_ResetContent(dx, upd::kCosts);
  CB_FillKUP(dx, upd::kCosts);
  SetBold(upd::kTitleLabel);
  auto rs = cd::data_set(GetObject(), 0);
  CPtxFields f(rs.get());
  DLX_CB_Zus(dx, upd::kTitle, f, L"up_TytulUbezp", -1);
  DLX_CBIdent(dx, upd::kReport, f, L"up_GenerowanyRaport");
  DLX_CBIdent(dx, upd::kCosts, f, L"up_KosztyUzyskania");
  DLX_Check(dx, upd::kRelief, f, L"up_CzyOdliczacUlge");
  CB_ResetContent(dx, upd::kReliefPart);
  // The entry's value is the denominator itself: a stored 12 selects "1/12", and choosing "1/36"
  // stores 36.
  for (LONG part : {12, 24, 36}) CB_Add(dx, upd::kReliefPart, L"1/" + std::to_wstring(part), part);
  DLX_CBIdent(dx, upd::kReliefPart, f, L"up_KwotaZmniejszajacaCzesc");
  DLX_Check(dx, upd::kMiddleClass, f, L"up_UlgaKlasySredniej");
  DLX_Check(dx, upd::kNoAdvanceLimit, f, L"up_BezLimituZaliczki2021");
  DLX_Check(dx, upd::kTax, f, L"up_CzyNaliczacPodatek");
  DLX_Check(dx, upd::kFP, f, L"up_CzyNaliczacFP");
  DLX_Check(dx, upd::kFGSP, f, L"up_CzyNaliczacFGSP");
  // The radio group is addressed by its first button, and the column holds a number for the
  // choice; kTransferAll is stored as 1.
  DLX_Radio(dx, upd::kNoTransfer, f, L"up_PrzelewNaKonto");
  DLX_Text(dx, upd::kTransferSum, f, L"up_PrzelewKwota");
  // The amount is loaded whatever the radio says and only then locked or unlocked.
  UpdateTransferSumEditEnabled(*this);
  ApplyTaxRule();
}

// Locked fields are written too. The transfer amount survives a switch to another kind of
// transfer, and the part of the reducing amount stays stored while the relief is off.
void CUmowaPracPP_Zus::OnSaveData(CPtxDataExchange& dx) {
  auto rs = cd::data_set(GetObject(), 0);
  CPtxFields f(rs.get());
  DSX_CB_Zus(dx, upd::kTitle, f, L"up_TytulUbezp");
  DSX_CBIdent(dx, upd::kReport, f, L"up_GenerowanyRaport", VT_I4);
  DSX_CBIdent(dx, upd::kCosts, f, L"up_KosztyUzyskania", VT_I4);
  DSX_Check(dx, upd::kRelief, f, L"up_CzyOdliczacUlge", VT_BOOL);
  DSX_CBIdent(dx, upd::kReliefPart, f, L"up_KwotaZmniejszajacaCzesc", VT_I4);
  DSX_Check(dx, upd::kMiddleClass, f, L"up_UlgaKlasySredniej", VT_BOOL);
  DSX_Check(dx, upd::kNoAdvanceLimit, f, L"up_BezLimituZaliczki2021", VT_BOOL);
  DSX_Check(dx, upd::kTax, f, L"up_CzyNaliczacPodatek", VT_BOOL);
  DSX_Check(dx, upd::kFP, f, L"up_CzyNaliczacFP", VT_BOOL);
  DSX_Check(dx, upd::kFGSP, f, L"up_CzyNaliczacFGSP", VT_BOOL);
  DSX_Radio(dx, upd::kNoTransfer, f, L"up_PrzelewNaKonto", VT_I4);
  DSX_Text(dx, upd::kTransferSum, f, L"up_PrzelewKwota", VT_CY);
}

// The relief is unticked before its state is read for the part, so tax off locks both in one pass.
// Tax on again unlocks the relief but does not tick it, so the part stays locked until the user
// ticks the relief.
void CUmowaPracPP_Zus::ApplyTaxRule() {
  const bool tax = IsDlgButtonChecked(upd::kTax) == BST_CHECKED;
  if (!tax) CheckDlgButton(upd::kRelief, BST_UNCHECKED);
  contract_page::Enable(*this, upd::kRelief, tax);
  // "None" is the relief switch off: the part needs it on.
  contract_page::Enable(*this, upd::kReliefPart, tax && IsDlgButtonChecked(upd::kRelief) == BST_CHECKED);
}

// The editor is given the up_Tresc field itself, not a copy of its text. The employee is read from
// the data set rather than from the combo box on the first page.
void CUmowaPracPP_Zus::ShowContractText() {
  com::guard([&]() -> HRESULT {
    auto rs = cd::data_set(GetObject(), 0);
    ComPtr<db::Field> text(rs->Fields()->Item(L"up_Tresc"));
    RunEdytorUmowyDlg(GetObject(), text.get(), upd::kEditorKindEmployment,
                      contract_page::EmployeeOf(*rs, L"up_IdPracownika"), this);
    return S_OK;
  });
  com::take_error_description();
}

// ---- the window ----

CUmowaPracDlg::CUmowaPracDlg(IUnknown* contract, ui::CWnd* parent)
    : CPtxObjectPropertyDlg(contract, cd::registered(upd::kWindow), parent, 0, AFX_IDC_TAB_CONTROL),
      basic_(contract),
      components_(contract),
      other_(contract) {
  // The pages are members, so they live as long as the window and AttachPage only needs their
  // addresses. The order of attaching is the order of the tabs.
  SetHostInstance(pavento::ObjectDataFactory(contract).get());
  SetFlxProfileSection(upd::kProfileSection);
  AttachPage(&basic_);
  AttachPage(&components_);
  AttachPage(&other_);
}

// The base class's constraints come first; flex_ is then emptied, so a second call does not double
// the entries. Capture comes last because the positions it takes are those from which Resize works
// out the growth.
void CUmowaPracDlg::AddFlexConstraints() {
  CPtxObjectPropertyDlg::AddFlexConstraints();
  flex_.Clear();
  flex_.Add(AFX_IDC_TAB_CONTROL, ::payroll::bank::kFlexGrowX | ::payroll::bank::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, ::payroll::bank::kFlexMoveX | ::payroll::bank::kFlexMoveY);
  flex_.Capture(*this);
}

// The window lives on the stack for the length of the modal loop, and the caller gets the id that
// closed it.
INT_PTR RunUmowaPracDlg(IUnknown* contract, ui::CWnd* parent) {
  CUmowaPracDlg dlg(contract, parent);
  return dlg.DoModal();
}

}  // namespace vedor::payroll
