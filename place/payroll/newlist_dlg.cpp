/*
 * Asks for a new payroll list's month and kind, then shows the list itself for editing. The
 * parameters window works out which month to propose and gives month and flag back through its
 * public members. The list window reads and writes one CCoListaPlac: its basic page exchanges
 * values with the object's data set, and its contracts page ticks rows in the object's contract
 * choice. The object turns the ticks into payouts in its own save, so nothing here writes to the
 * database.
 */
#include "place/payroll/newlist_dlg.h"

#include "base/object/connection.h"
#include "base/object/sqlhelpers.h"
#include "base/service/commop.h"
#include "host/itf/dictionaries.h"
#include "host/itf/item.h"
#include "place/payroll/grid.h"
#include "place/payroll/implementation.h"
#include "place/payroll/list.h"
#include "place/vedor_ids.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "platform/ui/wnd.h"
#include "varimo/dlg_tips.h"
#include "varimo/fillers.h"
#include "varimo/grid_format.h"
#include "varimo/recordset.h"

namespace vedor::payroll {

using com::ComPtr;
using com::Variant;
using ui::Kind;

// Named apart: the basic payroll's sources are built as one unit.
namespace newlist_dlg {
namespace {

namespace ld = lpn_dlg;

// Passes an empty rectangle, so templates built with it give no coordinates, unlike
// window_template, which places its controls itself.
ui::DialogItem control(Kind k, UINT id, std::wstring text = {}, DWORD style = 0) {
  return ui::DialogItem(k, id, std::move(text), style, RECT{}, true);
}

ui::DialogTemplate param_template() {
  ui::DialogTemplate t;
  t.caption = L"Generuj listę płac";
  t.controls = {control(Kind::Button, IDC_LPN_MAIN, L"Główna lista płac", BS_AUTOCHECKBOX | WS_TABSTOP),
                control(Kind::Static, IDC_STATIC, L"Miesiąc:"),
                control(Kind::ComboBox, IDC_LPN_MONTH, {}, CBS_DROPDOWNLIST | WS_TABSTOP),
                control(Kind::Static, IDC_LPN_INFO),
                control(Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP),
                control(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", BS_PUSHBUTTON | WS_TABSTOP),
                control(Kind::Button, ID_HELP, L"Pomoc", BS_PUSHBUTTON | WS_TABSTOP)};
  return t;
}

ui::DialogTemplate window_template() {
  ui::DialogTemplate t;
  t.caption = L"Lista płac";
  t.rect = {0, 0, 320, 240};
  t.controls = {{Kind::Static, ld::kHeader, L"", 0, {7, 7, 313, 19}},
                {Kind::Tab, AFX_IDC_TAB_CONTROL, L"", 0, {7, 22, 313, 212}},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, {149, 218, 199, 232}},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", WS_TABSTOP, {205, 218, 255, 232}},
                {Kind::Button, ID_HELP, L"Pomoc", WS_TABSTOP, {261, 218, 311, 232}}};
  return t;
}

// The spin control has to stay right behind the year box: UDS_AUTOBUDDY takes the window before it
// in z-order as its buddy, and UDS_SETBUDDYINT then writes the number there.
ui::DialogTemplate basic_template() {
  ui::DialogTemplate t;
  t.caption = L"Podstawowe";
  t.controls = {control(Kind::Static, IDC_STATIC, L"&Tytuł:"),
                control(Kind::Edit, ld::kTitle, {}, WS_TABSTOP),
                control(Kind::Static, ld::kNumberLabel, L"&Numer:"),
                control(Kind::Edit, ld::kNumber, {}, WS_TABSTOP),
                control(Kind::Static, ld::kPaymentDateLabel, L"&Data wypłaty:"),
                control(Kind::DateEdit, ld::kPaymentDate, {}, WS_TABSTOP),
                control(Kind::Static, ld::kYearLabel, L"P&rzychód należny za rok:"),
                control(Kind::Edit, ld::kYear, {}, WS_TABSTOP),
                control(Kind::Spin, ld::kYearSpin, {}, UDS_AUTOBUDDY | UDS_SETBUDDYINT),
                control(Kind::Static, IDC_STATIC, L"&Kategoria:"),
                control(Kind::ComboBox, ld::kCategory, {}, CBS_DROPDOWNLIST | WS_TABSTOP),
                control(Kind::Button, ld::kAddCategory, L"+", BS_PUSHBUTTON)};
  return t;
}

ui::DialogTemplate contracts_template() {
  ui::DialogTemplate t;
  t.caption = L"Pracownicy";
  t.controls = {control(Kind::Static, ld::kGrid),
                control(Kind::Hyperlink, ld::kSelectAll, L"Zaznacz wszystko", WS_TABSTOP),
                control(Kind::Hyperlink, ld::kSelectNone, L"Odznacz wszystko", WS_TABSTOP)};
  return t;
}

// The list's business-object core (the window serves only CCoListaPlac).
CCoListaPlac* list_of(IUnknown* object) {
  // The cast is right only because CCoListaPlac is the class that answers IListaPlac here. The
  // reference taken by the query is dropped on return, so the result is borrowed and lives only as
  // long as the caller's `object`. Null means there is no list, and the callers check for it.
  ComPtr<IListaPlac> itf;
  if (!object || FAILED(object->QueryInterface(iid_of<IListaPlac>(), itf.put_void())) || !itf) return nullptr;
  return static_cast<CCoListaPlac*>(itf.get());
}

ComPtr<db::Recordset> main_set(IUnknown* list) { return DataSetRecordset(list, 0, L"the list has no data set"); }

void enable(ui::CWnd& dlg, UINT id, bool on) {
  if (ui::CWnd* c = dlg.GetDlgItem(id)) c->EnableWindow(on ? TRUE : FALSE);
}

// "Marzec 2024 - ".
std::wstring month_prefix(const CBroOleDateTime& d) {
  return NazwaMiesiaca(d.GetMonth(), 21) + L" " + std::to_wstring(d.GetYear()) + L" - ";
}

// The contract choice in its grid.
using grid::formatted;
using grid::grid_column;
using grid::kDefault;

// Works on a copy and clears its read-only flag. Wybrany is the one column passed through it,
// since the tick is what the user may change in a contract row.
CBroColInfo editable(CBroColInfo c) {
  c.bReadOnly = 0;
  return c;
}

const CBroColInfo kChoiceColumns[] = {
    grid_column(1, 0, L"Id", L"Id", bftText, 0, false),
    editable(formatted(grid_column(2, 0, L"Wybrany", L"Wybrany", bftBool, 50, true), szFormatBoolPlusMinus)),
    grid_column(3, 0, L"Umowa", L"Numer umowy", bftText, 80, true),
    grid_column(4, 1, L"Pracownik", L"Pracownik", bftText, 200, true),
};
const CBroListInfo kChoiceList{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 18, 18, 15, L"Umowy pracowników do listy płac",
                               kDefault, kDefault, L"", L"", 0, L"", 0, nullptr, {0, 0, 0, 0, 0}};
const CBroTableInfo kChoiceTables[] = {
    {0, 0, 0, L"UP", L"pl_UmowaOPrace", L"up_ID", nullptr, nullptr, 0, 0, nullptr},
    {1, 0, 0, L"Prac", L"pr_Pracownik", L"pr_Id", L"up_IdPracownika", nullptr, 0, 0, nullptr},
};

}  // namespace
}  // namespace newlist_dlg

namespace nld = newlist_dlg;
namespace ld = lpn_dlg;

// ---- "Generuj listę płac" ----------------------------------------------------------

CListaPlacNowa_ParamDlg::CListaPlacNowa_ParamDlg(IUnknown* instance, ui::CWnd* parent)
    : CPtxDialog(nld::param_template(), parent), instance_(instance) {
  // The tick decides which month is preselected, whether it can be changed and whether OK is
  // enabled, so a click runs the whole proposal again.
  MapCommand(IDC_LPN_MAIN, [this] {
    CPtxDataExchange dx(this, false);
    Propose(dx);
  });
}

// Implementation data gives a single line; otherwise there is one line on main payouts and one on
// unapproved lists. For March 2024 with no reason set, both lines name February, the month already
// finished. With unapproved lists alone both name March, and with unpaid contracts alone the first
// names March and the second February.
std::wstring CListaPlacNowa_ParamDlg::InformationText(const CBroOleDateTime& proposed, const CBroOleDateTime& before,
                                                      const ProposalReasons& why) {
  const std::wstring a = nld::month_prefix(proposed), b = nld::month_prefix(before);
  if (why.fromImplementationData) return a + L"Miesiąc pobrany z danych wdrożeniowych.\n";
  std::wstring text;
  if (why.contractsWithoutMainPayout)
    text = a + L"Znaleziono pracowników bez wypłaty głównej.\n";
  else
    text = (why.unapprovedLists ? a : b) + L"Wszystkie wypłaty główne zostały naliczone.\n";
  if (why.unapprovedLists)
    text += a + L"Znaleziono niezatwierdzone listy płac.\n";
  else
    text += b + L"Nie znaleziono niezatwierdzonych list płac.\n";
  return text;
}

// Works out the month and fills the list, the buttons and the text from it. The tick is read from
// the control, not from m_bGlowna, because after a click the member still has the old value.
void CListaPlacNowa_ParamDlg::Propose(CPtxDataExchange& dx) {
  const bool main = IsDlgButtonChecked(IDC_LPN_MAIN) == BST_CHECKED;
  CBroOleDateTime proposed;
  ProposalReasons why;
  // The proposal's result is not judged: a failed one leaves its reasons unset.
  ProposeNewListMonth(instance_.get(), &proposed, &why);
  CBroOleDateTime first;
  // A failure in here is swallowed: the window still proposes a month when the implementation data
  // cannot be read.
  com::guard([&]() -> HRESULT {
    ComPtr<IDaneWdrozeniowe> data;
    com::throw_if_failed(CoCreateInstance(CLSID_CoDaneWdrozeniowe, nullptr, CLSCTX_ALL, iid_of<IDaneWdrozeniowe>(),
                                          data.put_void()));
    Variant dpw;
    com::throw_if_failed(data->get_DPW(instance_.get(), &dpw));
    if (dpw.vt == VT_DATE) first = CBroOleDateTime(static_cast<const VARIANT&>(dpw).date);
    else first.SetStatus(CBroOleDateTime::null);
    return S_OK;
  });
  com::take_error_description();
  // Without a month to propose (no list, no first payout month) the window's own.
  if (!proposed.IsValid())
    proposed = m_dtMiesiac.IsValid() ? m_dtMiesiac : CBroOleDateTime::GetCurrentDate();
  // q is the first day of the proposed month and r the day before it, used for its month: 17 March
  // 2024 gives 1 March and 29 February.
  const CBroOleDateTime q(GetDateOnly(GDO_MONTH_FIRST, proposed));
  CBroOleDateTime r(q);
  r.AddDays(-1);
  const bool sameMonth = first.IsValid() && BroDateDiff(BRO_DATEDIFF_MONTH, proposed, first) == 0;
  // The list offers the month before and the proposed one, say February and March. If March is
  // itself the first payout month, there is nothing earlier to offer and the list holds March
  // alone.
  const CBroOleDateTime from = sameMonth ? q : r;
  CB_FillMiesiace(dx, IDC_LPN_MONTH, from, q);
  // An additional list usually belongs to a month already paid, so with no unpaid contracts and no
  // unapproved lists the earlier month is preselected. A main list takes the proposed month.
  const CBroOleDateTime chosen = !main && !why.contractsWithoutMainPayout && !why.unapprovedLists ? from : proposed;
  DLX_CBIdent(dx, IDC_LPN_MONTH, LONG{chosen.GetYear() * 65536 + chosen.GetMonth()});
  // A main list's month is fixed by the proposal; only an additional list lets the user choose.
  nld::enable(*this, IDC_LPN_MONTH, !main);
  // OK is disabled in one case: a main list when no contract lacks its main payout and unapproved
  // lists exist.
  nld::enable(*this, static_cast<UINT>(IDOK), !main || why.contractsWithoutMainPayout || !why.unapprovedLists);
  SetDlgItemText(IDC_LPN_INFO, InformationText(proposed, r, why));
}

void CListaPlacNowa_ParamDlg::OnLoadData(CPtxDataExchange& dx) {
  // The tick has to be in the control before Propose runs, since Propose reads it from there.
  DLX_Check(dx, IDC_LPN_MAIN, m_bGlowna != FALSE);
  Propose(dx);
}

void CListaPlacNowa_ParamDlg::OnSaveData(CPtxDataExchange& dx) {
  LONG ident = 0;
  bool main = true;
  DSX_Check(dx, IDC_LPN_MAIN, main);
  // The chosen entry is split back into its parts: 132644866 / 65536 = 2024 and the remainder is
  // 2, giving 1 February 2024. Without a chosen month the method returns before either member is
  // set, so the caller's values stay.
  if (!DSX_CBIdent(dx, IDC_LPN_MONTH, ident) || ident <= 0) {
    dx.AddError(IDC_LPN_MONTH, L"Proszę wybrać miesiąc listy płac.");
    return;
  }
  // The first day of the chosen month.
  m_dtMiesiac = CBroOleDateTime(static_cast<int>(ident / 65536), static_cast<int>(ident % 65536), 1);
  m_bGlowna = main ? TRUE : FALSE;
}

// ---- "Podstawowe" ------------------------------------------------------------------

CListaPlacNowaPP_Podst::CListaPlacNowaPP_Podst(IUnknown* list) : CPtxObjectPropertyPage(list, nld::basic_template()) {
  // Names the notifications that count as a change by the user; the spin control needs none, as it
  // changes the year through its edit box.
  SetCtrlIdsForModified({{ld::kTitle, EN_CHANGE}, {ld::kNumber, EN_CHANGE}, {ld::kPaymentDate, EN_CHANGE},
                         {ld::kYear, EN_CHANGE}, {ld::kCategory, CBN_SELCHANGE}});
}

void CListaPlacNowaPP_Podst::SubclassControls() {
  CPtxObjectPropertyPage::SubclassControls();
  addCategory_.SubclassDlgItem(ld::kAddCategory, this);
}

// A missing list, a failed read and an empty value all count as not main. Converting to VT_I4
// makes the test independent of how the flag is stored: 1 and -1 both mean true.
bool CListaPlacNowaPP_Podst::MainList() const {
  CCoListaPlac* list = nld::list_of(GetObject());
  Variant main;
  if (!list || FAILED(list->GetFieldVariant(L"lp_Glowna", &main)) || main.is_empty_or_null()) return false;
  Variant l;
  return SUCCEEDED(VariantChangeType(&l, &main, 0, VT_I4)) && l.to_long() != 0;
}

BOOL CListaPlacNowaPP_Podst::OnInitDialog() {
  const BOOL ok = CPtxObjectPropertyPage::OnInitDialog();
  CCoListaPlac* list = nld::list_of(GetObject());
  if (list && GetDlgItem(ld::kCategory)) {
    // The button receives borrowed values: `host` must live until SendMessage returns, because
    // info.provider is a bare pointer to it. The creation value was detached from its Variant, so
    // nothing frees it automatically and it is cleared by hand below.
    BRO_ADDBTN_INFO info;
    info.hwndCombo = GetDlgItem(ld::kCategory)->GetSafeHwnd();
    info.clsid = CLSID_HostCategories;
    info.creation = Variant(int32_t{0}).detach();
    ComPtr<IUnknown> host = list->GetProviderUnknown();
    info.provider = host.get();
    addCategory_.SendMessage(BRO_ADDBTN_BIND, 0, reinterpret_cast<LPARAM>(&info));
    VariantClear(&info.creation);
  }
  for (UINT id : {ld::kNumberLabel, ld::kPaymentDateLabel}) SetBold(id);
  if (auto* spin = GetDlgItemAs<ui::CSpinButtonCtrl>(ld::kYearSpin)) spin->SetRange32(ld::kFirstYear, ld::kLastYear);
  ApplyYearRule();
  return ok;
}

// The income year can be typed only for an additional list that is not read-only. A main list gets
// an icon explaining why the box is disabled; the icon is taken away otherwise, so the method can
// be run again after a change.
void CListaPlacNowaPP_Podst::ApplyYearRule() {
  const bool main = MainList();
  const bool on = !main && !GetReadOnly();
  for (UINT id : {ld::kYearLabel, ld::kYear, ld::kYearSpin}) nld::enable(*this, id, on);
  ui::CWnd* year = GetDlgItem(ld::kYear);
  if (!year) return;
  if (main)
    ::ShowInfoIcon(year, ld::kYearIconTitle, ld::kYearIconText, IDI_ASTERISK);
  else
    ::HideInfoIcon(year);
}

void CListaPlacNowaPP_Podst::OnLoadData(CPtxDataExchange& dx) {
  CCoListaPlac* list = nld::list_of(GetObject());
  if (!list) return;
  ComPtr<db::Connection> c = list->GetDataConnection();
  // The categories are filled in before DLX_CBIdent selects the list's own one, as there would be
  // no entry to select in an empty box. Without a connection the box stays empty and the other
  // fields still load.
  CB_ResetContent(dx, ld::kCategory);
  if (c) CB_FillKategoria(c.get(), dx, ld::kCategory, 1, FALSE);
  auto rs = nld::main_set(GetObject());
  CPtxFields f(rs.get());
  DLX_Text(dx, ld::kTitle, f, L"lp_Tytul");
  DLX_Text(dx, ld::kNumber, f, L"lp_Numer");
  DLX_Text(dx, ld::kPaymentDate, f, L"lp_DataWyplaty");
  DLX_CBIdent(dx, ld::kCategory, f, L"lp_IdKategorii");
  DLV_MaxChars(dx, ld::kYear, 4);
  DLX_Text(dx, ld::kYear, f, L"lp_RokPrzychodu");
}

void CListaPlacNowaPP_Podst::OnSaveData(CPtxDataExchange& dx) {
  auto rs = nld::main_set(GetObject());
  CPtxFields f(rs.get());
  DSX_Text(dx, ld::kTitle, f, L"lp_Tytul", VT_BSTR);
  DSX_Text(dx, ld::kNumber, f, L"lp_Numer", VT_BSTR);
  DSX_Text(dx, ld::kPaymentDate, f, L"lp_DataWyplaty", VT_DATE);
  DSX_CBIdent(dx, ld::kCategory, f, L"lp_IdKategorii", VT_I4);
  // The year is checked before it is converted to VT_I4: it must be present and lie between
  // kFirstYear and kLastYear. If a check fails, the year in the set is left alone, while the
  // fields above have already been written.
  if (!DV_Required(dx, ld::kYear, ld::kYearRequired)) return;
  if (!DV_MinMaxLong(dx, ld::kYear, ld::kFirstYear, ld::kLastYear)) return;
  DSX_Text(dx, ld::kYear, f, L"lp_RokPrzychodu", VT_I4);
}

// ---- "Pracownicy" ------------------------------------------------------------------

CListaPlacNowaPP_Umowy::CListaPlacNowaPP_Umowy(IUnknown* list) : CPtxObjectPropertyPage(list, nld::contracts_template()) {
  MapControl(ld::kSelectAll, HLN_CLICKED, [this] { SelectAll(true); });
  MapControl(ld::kSelectNone, HLN_CLICKED, [this] { SelectAll(false); });
}

// The set belongs to the list object and is only borrowed, so ticks made here are what its save
// reads. Null when there is no list or the list has no choice.
db::Recordset* CListaPlacNowaPP_Umowy::Choice() const {
  CCoListaPlac* list = nld::list_of(GetObject());
  return list ? list->ContractChoice() : nullptr;
}

BOOL CListaPlacNowaPP_Umowy::OnInitDialog() {
  CCoListaPlac* list = nld::list_of(GetObject());
  ComPtr<IUnknown> host = list ? list->GetProviderUnknown() : nullptr;
  // The grid is configured before the base class initialises the page, so it is ready when
  // OnLoadData attaches it to its control.
  com::throw_if_failed(cnt_.SetConfig(&nld::kChoiceList, nld::kChoiceColumns,
                                      static_cast<int>(std::size(nld::kChoiceColumns)), nld::kChoiceTables, 2,
                                      host.get(), L"UmowyPrac"));
  cnt_.SetTitle(L"Umowy pracowników do listy płac");
  return CPtxObjectPropertyPage::OnInitDialog();
}

BOOL CListaPlacNowaPP_Umowy::DestroyWindow() {
  // The control goes with the window, so a page created again must attach the grid to the new one.
  attached_ = false;
  return CPtxObjectPropertyPage::DestroyWindow();
}

void CListaPlacNowaPP_Umowy::OnLoadData(CPtxDataExchange&) {
  // Attaching is done once for each window, while the record set is handed over at every load,
  // because the list may give a different one.
  if (!attached_) {
    attached_ = true;
    cnt_.Init(GetDlgItem(ld::kGrid));
  }
  if (db::Recordset* choice = Choice()) com::throw_if_failed(cnt_.SetMainRecordset(choice));
}

// Ticks or unticks all the contracts straight in the list's set; a read-only page leaves it
// untouched.
void CListaPlacNowaPP_Umowy::SelectAll(bool chosen) {
  db::Recordset* choice = Choice();
  if (!choice || GetReadOnly()) return;
  com::guard([&]() -> HRESULT {
    {
      // The inner block ends before Refresh, so the current row is restored first and the grid
      // redraws around the contract the user was on.
      CBroRsPosKeeper keep(choice);
      // MoveFirst fails on an empty ADO record set, so the count is checked first.
      if (choice->RecordCount() > 0)
        for (choice->MoveFirst(); !choice->EndOfFile(); choice->MoveNext()) {
          choice->Fields()->Item(L"Wybrany")->Value(Variant(chosen));
          choice->Update();
        }
    }
    SetModified();
    return cnt_.Refresh();
  });
  com::take_error_description();
}

// Ticks the set has already taken need no work here; only the pending cells are left. The first
// one that cannot be converted or stored puts an error on the grid and ends the loop. The text
// left by the failing call is preferred to the general one for its code.
void CListaPlacNowaPP_Umowy::OnSaveData(CPtxDataExchange& dx) {
  CEditGrid* grid = Grid();
  db::Recordset* choice = Choice();
  if (!grid || !choice) return;
  // A value the set did not take when it was typed: once more, as a tick.
  for (const CEditGrid::PendingCell& cell : grid->GetPendingCells()) {
    Variant typed = cell.value, tick;
    HRESULT hr = VariantChangeType(&tick, &typed, 0, VT_BOOL);
    if (SUCCEEDED(hr)) hr = grid->SetCellValue(cell.row, cell.columnId, tick);
    if (FAILED(hr)) {
      std::wstring why = com::take_error_description();
      dx.AddError(ld::kGrid, why.empty() ? ErrorText(hr) : why);
      return;
    }
  }
}

// ---- the window --------------------------------------------------------------------

CListaPlacNowaDlg::CListaPlacNowaDlg(IUnknown* list, ui::CWnd* parent)
    : CPtxObjectPropertyDlg(list, nld::window_template(), parent, 0, AFX_IDC_TAB_CONTROL),
      basic_(list),
      contracts_(list) {
  CCoListaPlac* core = nld::list_of(list);
  if (core) SetHostInstance(core->GetProviderUnknown().get());
  SetFlxProfileSection(L"CListaPlacNowaDlg");
  AttachPage(&basic_);
  // Contracts can be chosen only while the list is new. A stored list opens with the basic page
  // alone, which ShowObjectErrors has to allow for.
  if (GetObjectState() == PTX_STATE_NEW) AttachPage(&contracts_);
}

std::wstring CListaPlacNowaDlg::HeaderText(bool main, DATE month) {
  const CBroOleDateTime d(month);
  return std::wstring(L"Lista płac ") + (main ? L"główna" : L"dodatkowa") + L" za miesiąc " +
         NazwaMiesiaca(d.GetMonth(), 21) + L" " + std::to_wstring(d.GetYear());
}

// The heading is an extra: if the list or its fields cannot be read, it stays empty and the window
// opens all the same with the base class's result.
BOOL CListaPlacNowaDlg::OnInitDialog() {
  const BOOL ok = CPtxObjectPropertyDlg::OnInitDialog();
  com::guard([&]() -> HRESULT {
    CCoListaPlac* list = nld::list_of(GetObject());
    if (!list) return E_NOINTERFACE;
    Variant main, month;
    com::throw_if_failed(list->GetFieldVariant(L"lp_Glowna", &main));
    com::throw_if_failed(list->GetFieldVariant(L"lp_Data", &month));
    Variant isMain, date;
    // Goes through VT_I4 as MainList does, so 1 and -1 both give a main list.
    const bool m = SUCCEEDED(VariantChangeType(&isMain, &main, 0, VT_I4)) && isMain.to_long() != 0;
    if (FAILED(VariantChangeType(&date, &month, 0, VT_DATE))) return S_FALSE;
    SetBold(ld::kHeader);
    SetDlgItemText(ld::kHeader, HeaderText(m, static_cast<const VARIANT&>(date).date));
    return S_OK;
  });
  com::take_error_description();
  return ok;
}

// Gives errors that carry no page number the index of the page their template id belongs to, so
// that the base class can lead the user there. A number already present is kept.
void CListaPlacNowaDlg::ShowObjectErrors(const PtxErrorList& errors) {
  PtxErrorList routed;
  // Taken by value, since the page number is written into the copy and the caller's list is const.
  for (PTX_OBJECT_ERROR_INFO e : errors) {
    if (e.vData.vt != VT_I4) {
      const int index = e.nTemplateId == static_cast<LONG>(ld::kBasicPage)       ? 0
                        : e.nTemplateId == static_cast<LONG>(ld::kContractsPage) ? 1
                                                                                 : -1;
      // The index must be an attached page. For a stored list the count is 1, so an error of the
      // contracts page keeps its data unchanged instead of pointing to a missing page.
      if (index >= 0 && index < GetPropertyTab().GetPageCount()) e.vData = Variant(int32_t{index});
    }
    routed.push_back(std::move(e));
  }
  CPtxObjectPropertyDlg::ShowObjectErrors(routed);
}

// The window lives on the stack for the modal run and is gone on return, so the caller gets
// nothing but the DoModal result, such as IDOK.
INT_PTR RunListaPlacNowaDlg(IUnknown* list, ui::CWnd* parent) {
  CListaPlacNowaDlg dlg(list, parent);
  return dlg.DoModal();
}

// Lets the list object open its own window. A null handle means no parent, and the LONG returned
// is the button code from DoModal.
LONG CCoListaPlac::ShowDialog(HWND parent) {
  return static_cast<LONG>(RunListaPlacNowaDlg(GetUnknown(), parent ? ui::CWnd::FromHandle(parent) : nullptr));
}

}  // namespace vedor::payroll
