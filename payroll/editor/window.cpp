/*
 * Builds and runs the payout window and the payroll calculator, two property sheets over one
 * payout object. Install hooks them into the payout's window requests; each sheet then attaches
 * the pages held by PayoutPages and shows totals listed in a Summary table. Pages keep no amounts
 * of their own: they write to the payout and then call Refresh, which reloads the page and its
 * parent window. Component pages also tell their grid about each added, changed or removed row,
 * and check Editable before changing anything.
 */
#include "payroll/editor/window.h"

#include "host/itf/lookup.h"
#include "payroll/components/probes.h"
#include "payroll/editor/dialogs.h"
#include "payroll/editor/grids.h"
#include "payroll/editor/support.h"
#include "payroll/editor/texts.h"
#include "payroll/payout/wyplata.h"
#include "payroll/ui/lookup.h"
#include "platform/com/classtable.h"
#include "platform/com/error.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/dlg_tips.h"
#include "varimo/recordset.h"
#include "varimo/rs_sql.h"
#include "varimo/stock.h"

namespace payroll::editor {

using ::ui::DialogTemplate;
using ::ui::Kind;
using com::ComPtr;
using com::Variant;
using payout::CCoWyplataPQV;

namespace {

// Lays out the gross page: the component grid, the link that opens the calculation description,
// and read-only totals which CWyplata2PP_Brutto::OnLoadData fills by the same control ids.
DialogTemplate GrossTemplate() {
  using P = CWyplata2PP_Brutto;
  DialogTemplate t;
  t.caption = L"Brutto";
  t.controls = {{Kind::Static, IDC_STATIC, L"Składniki dazirizedaror opodatkowane:"},
                {Kind::Grid, P::kGrid},
                {Kind::Hyperlink, P::kDescription, L"Opis obliczeń"},
                {Kind::Static, IDC_STATIC, L"Kwota zwolniona z podatku (do 26 lat):"},
                {Kind::CurrencyEdit, P::kExemptIncome, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"Brutto duże:"},
                {Kind::CurrencyEdit, P::kBigGross, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"-  Składki ZUS pracownika:"},
                {Kind::CurrencyEdit, P::kContributions, L"", ES_READONLY},
                {Kind::Static, IDC_STATIC, L"= Brutto małe:"},
                {Kind::CurrencyEdit, P::kSmallGross, L"", ES_READONLY}};
  return t;
}

DialogTemplate CustomTemplate() {
  DialogTemplate t;
  t.caption = L"Własne";
  t.rect = {0, 0, 261, 223};
  t.controls = {{Kind::Static, IDC_STATIC, L"&Pola własne:"}, {Kind::Grid, CWyplata2PP_Wlasne::kList}};
  return t;
}

// Gives each field a label and a read-only edit carrying the field's own control id. OnLoadData
// writes to those same ids, so the Summary table drives both the layout and the values.
void AddSummary(DialogTemplate& t, const std::vector<CWyplata2Dlg::SummaryField>& fields) {
  for (const auto& f : fields) {
    t.controls.emplace_back(Kind::Static, IDC_STATIC, f.label);
    t.controls.emplace_back(Kind::CurrencyEdit, f.control, L"", ES_READONLY);
  }
}

DialogTemplate WindowTemplate() {
  using D = CWyplata2Dlg;
  DialogTemplate t;
  t.caption = L"Wypłata";
  t.rect = {0, 0, 441, 341};
  t.controls = {{Kind::Static, D::kBand, L""}};
  AddPayoutHeader(t);
  t.controls.insert(t.controls.end(), {{Kind::Tab, AFX_IDC_TAB_CONTROL},
                {Kind::Static, D::kPageArea, L""},
                {Kind::Static, IDC_STATIC, L"W Y N A G R O D Z E N I E :"},
                {Kind::Static, IDC_STATIC, L"U B E Z P I E C Z E N I E :"},
                {Kind::Static, IDC_STATIC, L"P P K :"}});
  AddSummary(t, D::Summary());
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON);
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj");
  t.controls.emplace_back(Kind::Button, ID_HELP, L"Pomoc");
  return t;
}

// The calculator has neither the payout header nor the PPK heading, and its Summary leaves out the
// two PPK totals to match.
DialogTemplate CalculatorTemplate() {
  using D = CKalkulatorWyplatDlg;
  DialogTemplate t;
  t.caption = L"Kalkulator płacowy";
  t.rect = {0, 0, 441, 275};
  t.controls = {{Kind::Static, D::kBand, L""},
                {Kind::Tab, AFX_IDC_TAB_CONTROL},
                {Kind::Static, D::kPageArea, L""},
                {Kind::Static, IDC_STATIC, L"W Y N A G R O D Z E N I E :"},
                {Kind::Static, IDC_STATIC, L"U B E Z P I E C Z E N I E :"}};
  AddSummary(t, D::Summary());
  // "Ok" is the cancel command and the default button: Enter and Esc cancel too.
  t.controls.emplace_back(Kind::Button, static_cast<UINT>(IDCANCEL), L"Ok", BS_DEFPUSHBUTTON);
  return t;
}

// Adds the raw CY integers, so a total over several columns stays exact; a single column comes
// back unchanged. Amounts come from the payout's main data set.
CY Sum(CCoWyplataPQV& w, const std::vector<const wchar_t*>& columns) {
  CY sum{0};
  for (const wchar_t* c : columns) sum.int64 += Amount(w, c, payout::kSetWyplata).int64;
  return sum;
}

}  // namespace

// ---------------------------------------------------------------- page base

CWyplata2PP_Base::CWyplata2PP_Base(CCoWyplataPQV& payout, UINT templateId)
    : CPtxObjectPropertyPage(payout.GetUnknown(), templateId), payout_(payout) {
  ApplySkin(*this, payout.GetProviderUnknown().get());
}

BOOL CWyplata2PP_Base::OnInitDialog() {
  CHookSupp::SetVisualStyle(this, 1);
  return CPtxObjectPropertyPage::OnInitDialog();
}

// Reloading on every activation lets a page pick up what edits on another page have changed in the
// shared payout.
BOOL CWyplata2PP_Base::OnSetActive() {
  LoadData();
  return TRUE;
}

// New and edited payouts accept changes; in any other state the handlers return early, which
// leaves the payout untouched even though their controls and menu still respond.
bool CWyplata2PP_Base::Editable() const {
  const LONG state = payout_.GetState();
  return state == PTX_STATE_NEW || state == PTX_STATE_EDIT;
}

// Runs when an amount edit loses focus. The stored amount has to be read before EditValueFromPage,
// since afterwards there would be nothing left to compare with. The payout gets the edit in either
// case, but the costs update and the refresh follow just for a real change: leaving a field that
// holds 100,00 with 100,00 in it does not mark the page modified.
void CWyplata2PP_Base::EditAmount(const AmountEdit& e) {
  CCoWyplataPQV& w = Payout();
  if (!Editable()) return;
  const CY before = Amount(w, e.column, payout::kSetWyplata);
  // What the payout will compare: text that is no amount stays at its control.
  CY typed{};
  CPtxDataExchange read(this, true);
  const bool differs = DSX_Text(read, e.control, typed) && typed.int64 != before.int64;
  // The hint is meant to cover this one edit, so it is cleared straight after the call and does
  // not influence later calculations.
  if (e.keepHealth) w.SetHint(payout::whNieKontrolujZdr2);
  w.EditValueFromPage(this, e.control, e.column, e.stage, false);
  if (e.keepHealth) w.ClearHint(payout::whNieKontrolujZdr2);
  if (!differs) return;
  if (e.declaredCosts) (void)w.UpdateDeclaredAnnualCosts();
  Refresh();
}

void CWyplata2PP_Base::MapAmountEdits(std::span<const AmountEdit> edits) {
  // Each handler keeps a reference to its table entry, not a copy, so the array behind the span
  // must live as long as the page.
  for (const AmountEdit& e : edits) MapControl(e.control, EN_KILLFOCUS, [this, &e] { EditAmount(e); });
}

// Marks the page changed, reloads its own controls and then those of the parent window, whose
// summary depends on the same payout. Call it after the payout has accepted a change, or the old
// totals are shown again.
void CWyplata2PP_Base::Refresh() {
  SetModified(TRUE);
  LoadData();
  if (auto* window = dynamic_cast<CPtxDialog*>(GetParent())) window->LoadData();
}

// ---------------------------------------------------------------- gross page

const ComponentRows& GrossRows() {
  // One shared object per kind of row: the data set to show, the filter for choosing new
  // components, the name used as title and configuration key, and the parametric flag that selects
  // the columns. ContextMenu recognises the gross rows by this object's address, so callers must
  // pass the reference on and not a copy.
  static const ComponentRows rows{payout::kSetSkladnikiOpodatkowane,
                                  L"sp_Opodatkowany=1 AND sp_Rodzaj<>" + std::to_wstring(2), L"Składniki brutto", false};
  return rows;
}
const ComponentRows& NetRows() {
  // Differs from the gross rows in the taxed flag; both leave out kind 2, which ParametricRows
  // takes, so no component matches more than one of the three filters.
  static const ComponentRows rows{payout::kSetSkladnikiNieopodatkowane,
                                  L"sp_Opodatkowany=0 AND sp_Rodzaj<>" + std::to_wstring(2), L"Składniki netto", false};
  return rows;
}
const ComponentRows& ParametricRows() {
  static const ComponentRows rows{payout::kSetSkladnikiTyp2, L"sp_Rodzaj=" + std::to_wstring(2),
                                  L"Składniki parametryczne", true};
  return rows;
}

// Configures the grid before any window exists; the recordset and the control follow in
// OnInitDialog.
CWyplata2PP_Skladniki::CWyplata2PP_Skladniki(CCoWyplataPQV& payout, UINT templateId, const ComponentRows& rows)
    : CWyplata2PP_Base(payout, templateId), rows_(rows) {
  const auto columns = rows.parametric ? ParametricColumns() : ComponentColumns();
  com::throw_if_failed(cnt_.SetConfig(&ComponentList(rows.name), columns.data(), static_cast<int>(columns.size()),
                                      &ComponentTable(), 1, payout.GetInstanceUnknown().get(), rows.name));
  cnt_.SetTitle(rows.name);
  AddCtrlNoDisable(kGrid);
  // Each action is reachable two ways, as a notification from the grid and as a command from the
  // context menu, and both run the same method. Copying fn into the lambda keeps the method
  // pointer valid after the loop ends.
  for (auto [command, fn] :
       {std::pair<UINT, void (CWyplata2PP_Skladniki::*)()>{kAdd, &CWyplata2PP_Skladniki::AddComponent},
        {kChange, &CWyplata2PP_Skladniki::ChangeComponent},
        {kDelete, &CWyplata2PP_Skladniki::DeleteComponent}}) {
    MapControl(kGrid, static_cast<int>(command), [this, fn = fn] { (this->*fn)(); });
    MapCommand(command, [this, fn = fn] { (this->*fn)(); });
  }
  MapMessage(WM_CONTEXTMENU, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    // A right-click outside the grid goes to the default handling; wParam holds the window that
    // was clicked.
    if (!Grid() || !Grid()->Contains(reinterpret_cast<HWND>(wParam))) return DefWindowProc(WM_CONTEXTMENU, wParam, lParam);
    ShowContextMenu();
    return 0;
  });
}

// The base call comes first because GetDlgItem needs the created controls. The recordset is set
// before Init connects the grid to its control.
BOOL CWyplata2PP_Skladniki::OnInitDialog() {
  CWyplata2PP_Base::OnInitDialog();
  com::throw_if_failed(cnt_.SetMainRecordset(Payout().GetRecordset(rows_.set).get()));
  cnt_.Init(GetDlgItem(kGrid));
  return TRUE;
}

CWyplata2PP_Brutto::CWyplata2PP_Brutto(CCoWyplataPQV& payout, bool calculator)
    : CWyplata2PP_Skladniki(payout, Registered(kDialog, &GrossTemplate), GrossRows()), calculator_(calculator) {
  AddCtrlNoDisable(kDescription);
  MapCommand(kAddSpecial, [this] { AddSpecially(); });
  MapControl(kDescription, HLN_CLICKED, [this] { ShowDescription(); });
}

BOOL CWyplata2PP_Brutto::OnInitDialog() {
  CWyplata2PP_Skladniki::OnInitDialog();
  // Just the calculator warns about script components, and it does so after the grid exists, since
  // the icon is attached to it.
  if (calculator_) ScriptWarning();
  return TRUE;
}

// Catches Ctrl+Insert before it is dispatched, so the grid does not also take it as a plain Insert
// and open the ordinary add. A negative GetKeyState result means the key is down.
BOOL CWyplata2PP_Brutto::PreTranslateMessage(MSG* msg) {
  if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_INSERT && ::ui::GetKeyState(VK_CONTROL) < 0) {
    AddSpecially();
    return TRUE;
  }
  return CWyplata2PP_Base::PreTranslateMessage(msg);
}

// Tells whether some taxed component is flagged tax-exempt and has a non-zero amount; a Null or
// zero amount does not count. The search moves the cursor of the data set the grid is bound to,
// hence the position keeper created before the loop.
bool CWyplata2PP_Brutto::HasExemptComponent(CCoWyplataPQV& payout) {
  ComPtr<db::Recordset> rs = payout.GetRecordset(payout::kSetSkladnikiOpodatkowane);
  CBroRsPosKeeper keep(rs.get(), 0);
  if (rs->RecordCount() <= 0) return false;
  for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
    Variant value = rs->Fields()->Item(L"wyps_WartoscFin")->Value();
    if (payout::IsSetFlag(rs.get(), L"wyps_ZwolnienieZPodatku") && value.vt == VT_CY && value.cyVal.int64 != 0)
      return true;
  }
  return false;
}

void CWyplata2PP_Brutto::OnLoadData(CPtxDataExchange& dx) {
  CCoWyplataPQV& w = Payout();
  DLX_Text(dx, kExemptIncome, Sum(w, {L"wyp_PrzychodObjetyZwolnieniemZPIT"}));
  DLX_Text(dx, kBigGross, Sum(w, {L"wyp_BruttoDuze"}));
  CY contributions = Sum(w, {L"wyp_ZUSPrac"});
  // Contributions on exempt components are taken out here: a total of 1371,00 with 300,00 and
  // 100,00 from exempt ones shows 971,00.
  contributions.int64 -= Sum(w, {L"wyp_ZusPracEmReZeZwolnionych", L"wyp_ZusPracChWyZeZwolnionych"}).int64;
  DLX_Text(dx, kContributions, contributions);
  DLX_Text(dx, kSmallGross, Sum(w, {L"wyp_BruttoMale"}));
  const int show = HasExemptComponent(w) ? SW_SHOW : SW_HIDE;
  GetDlgItem(kDescription)->ShowWindow(show);
  // The tax page carries the same link, and its visibility follows the same test. Its window may
  // not have been created yet, in which case there is nothing to switch.
  if (taxPage_ && taxPage_->IsWindow())
    if (::ui::CWnd* link = taxPage_->GetDlgItem(kDescription)) link->ShowWindow(show);
}

void CWyplata2PP_Skladniki::ShowError(const wchar_t* caption, HRESULT hr) {
  ShowHostError(Payout(), caption, hr, Grid() ? static_cast<::ui::CWnd*>(Grid()) : this);
}

::ui::CMenu CWyplata2PP_Skladniki::ContextMenu() const {
  ::ui::CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, kAdd, L"&Dodaj\tInsert");
  menu.AppendMenu(MF_STRING, kChange, L"&Popraw\tEnter");
  menu.AppendMenu(MF_STRING, kDelete, L"&Usuń\tDelete");
  // Special adding is offered for gross rows alone, because its command is mapped in
  // CWyplata2PP_Brutto and not in the shared base page.
  if (&rows_ == &GrossRows()) {
    menu.AppendMenu(MF_STRING, CWyplata2PP_Brutto::kAddSpecial, L"D&odaj specjalnie\tCtrl+Insert");
    menu.AppendMenu(MF_SEPARATOR);
  }
  return menu;
}

void CWyplata2PP_Skladniki::ShowContextMenu() {
  ::ui::CMenu menu = ContextMenu();
  // TPM_RETURNCMD makes the menu return the chosen id instead of sending it; 0 means it was
  // dismissed. SendCommand then reaches the handlers mapped in the constructor.
  const UINT id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
  if (id) SendCommand(id);
}

// Lets the user pick a component from a filtered lookup, loads it into the payout and opens its
// value dialog. Backing out of the lookup or choosing nothing returns S_FALSE, which is not a
// failure and so shows no message.
void CWyplata2PP_Skladniki::AddComponent() {
  if (!Editable()) return;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    ComPtr<IUnknown> unknown;
    com::throw_if_failed(CoCreateInstance(payroll::ui::CLSID_CoSkladnikLookup, nullptr, CLSCTX_ALL, IID_IUnknown,
                                          unknown.put_void()));
    ComPtr<IPtxLookup> lookup = unknown.query<IPtxLookup>();
    if (!lookup) com::throw_error(E_NOINTERFACE);
    com::throw_if_failed(lookup->Init(Payout().GetInstanceUnknown().get(), Variant(int32_t{1})));
    com::throw_if_failed(lookup->SetFilter(com::Bstr(rows_.filter)));
    ComPtr<IPtxView> view = unknown.query<IPtxView>();
    if (!view || view->ShowModal(nullptr, Payout().GetInstanceUnknown().get()) != S_OK) return S_FALSE;
    ComPtr<IUnknown> result;
    com::throw_if_failed(lookup->GetResult(result.put()));
    ComPtr<db::Recordset> chosen = result.query<db::Recordset>();
    if (!chosen || chosen->EndOfFile()) return S_FALSE;
    // The first column of the lookup's result is taken as the component id, so the lookup must
    // keep it in that position.
    const LONG component = chosen->Fields()->Item(LONG{0})->Value().to_long();
    LONG row = 0;
    com::take_error_description();  // the list's own leftovers
    com::throw_if_failed(Payout().LoadComponentById(component, &row));
    // The grid has to learn of the new row first, because ChangeComponent asks the grid for the id
    // it should edit.
    Grid()->PostAdd(Variant(int32_t{row}));
    ChangeComponent();
    return S_OK;
  });
  if (FAILED(hr)) ShowError(L"Dodaj składnik", hr);
}

// Opens the value dialog for the grid's current row and does nothing when there is none. The grid
// and totals are updated after OK; a cancelled dialog leaves both alone.
void CWyplata2PP_Skladniki::ChangeComponent() {
  if (!Editable()) return;
  Variant id;
  if (!Grid() || !Grid()->GetID(&id)) return;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    CWyplata2Dlg_WartoscSkladnika dlg(Payout(), rows_.set, id.to_long(), this);
    if (dlg.DoModal() != IDOK) return S_FALSE;
    Grid()->PostEdit(id);
    Refresh();
    return S_OK;
  });
  if (FAILED(hr)) ShowError(L"Popraw składnik", hr);
}

void CWyplata2PP_Skladniki::DeleteComponent() {
  if (!Editable()) return;
  Variant id;
  if (!Grid() || !Grid()->GetID(&id)) return;
  // Drops any error text left by earlier calls, so that a failure reported below is described by
  // this deletion. The row leaves the grid after the payout has agreed to delete it, which keeps
  // the two in step when deletion is refused.
  com::take_error_description();
  const HRESULT hr = Payout().DeleteComponent(rows_.set, id.to_long());
  if (FAILED(hr)) {
    ShowError(L"Usuń składnik", hr);
    return;
  }
  Grid()->PostDel();
  Refresh();
}

// The dialog itself creates the row and reports its id, so unlike AddComponent this goes straight
// to the grid and Refresh without opening the value dialog.
void CWyplata2PP_Brutto::AddSpecially() {
  if (!Editable()) return;
  const HRESULT hr = com::guard([&]() -> HRESULT {
    CWyplata2Dlg_DodajSkladnikSpecjalnie dlg(Payout(), this);
    if (dlg.DoModal() != IDOK) return S_FALSE;
    Grid()->PostAdd(Variant(int32_t{dlg.NewRowId()}));
    Refresh();
    return S_OK;
  });
  if (FAILED(hr)) ShowError(L"Dodaj składnik specjalnie", hr);
}

// Looks for a zero-valued component whose definition has type 2 and shows one warning icon on the
// grid. The amount is tested first, so the database is asked only about rows at zero, and the
// search ends with the first hit.
void CWyplata2PP_Brutto::ScriptWarning() {
  try {
    ComPtr<db::Recordset> rs = Payout().GetRecordset(payout::kSetSkladnikiOpodatkowane);
    CBroRsPosKeeper keep(rs.get(), 0);
    if (rs->RecordCount() <= 0) return;
    bool found = false;
    for (rs->MoveFirst(); !found && !rs->EndOfFile(); rs->MoveNext()) {
      Variant value = rs->Fields()->Item(L"wyps_WartoscFin")->Value();
      if (value.vt != VT_CY || value.cyVal.int64 != 0) continue;
      const LONG component = rs->Fields()->Item(L"wyps_IdSkladnika")->Value().to_long();
      bool exists = false;
      com::throw_if_failed(exeExistSql(Payout().GetReadConnection().get(),
                                       L" SELECT 1 FROM plb_SkladnikDefinicja  WHERE spd_IdSkladnika = " +
                                           std::to_wstring(component) + L" AND spd_Typ = 2 ",
                                       &exists));
      found = exists;
    }
    if (found)
      ::ShowInfoIcon(GetDlgItem(kGrid), L"Uwaga!",
                   L"Składniki typu skrypt nie są obsługiwane przez kalkulator. Przypisano im wartości zerowe.",
                   IDI_EXCLAMATION);
  } catch (const com::com_error&) {
    // no warning
  }
}

// Hides a balloon already shown on the link before opening a new one, so repeated clicks do not
// stack them. CalculationDescription raises when the payout cannot supply a figure; the click then
// ends without a balloon.
void ShowDescriptionBalloon(CCoWyplataPQV& payout, ::ui::CWnd* link) {
  if (!link) return;
  HideBaloonWithInfo(link);
  try {
    ShowBaloonWithInfo(link, L"Opis obliczeń", CalculationDescription(payout), IDI_ASTERISK);
  } catch (const com::com_error&) {
    // the description decorates the page
  }
}

void CWyplata2PP_Brutto::ShowDescription() { ShowDescriptionBalloon(Payout(), GetDlgItem(kDescription)); }

// ---------------------------------------------------------------- custom fields

CWyplata2PP_Wlasne::CWyplata2PP_Wlasne(CCoWyplataPQV& payout)
    : CWyplata2PP_Base(payout, Registered(kDialog, &CustomTemplate)), list_(payout) {}

BOOL CWyplata2PP_Wlasne::OnInitDialog() {
  CWyplata2PP_Base::OnInitDialog();
  com::throw_if_failed(list_.Create(GetDlgItem(kList)));
  return TRUE;
}

// ---------------------------------------------------------------- the window

const std::vector<CWyplata2Dlg::SummaryField>& CWyplata2Dlg::Summary() {
  // Pairs each summary control with its label and the columns added up for it: health insurance,
  // for example, is the sum of two columns. Template, loading and resizing all walk this table, so
  // a new entry appears in each of them. The calculator filters it by control id, so changing 2273
  // or 2281 means changing that filter too.
  static const std::vector<SummaryField> fields = {
      {2019, L"Brutto duże:", {L"wyp_BruttoDuze"}},
      {2235, L"Brutto małe:", {L"wyp_BruttoMale"}},
      {2046, L"- Zaliczka na podatek:", {L"wyp_ZaliczkaNaPodatek"}},
      {2016, L"= Wynagrodzenie netto:", {L"wyp_Netto"}},
      {2278, L"+ Dodatki - potrącenia:", {L"wyp_NeRazem"}},
      {2018, L"= Pracownik otrzymuje:", {L"wyp_PracownikOtrzymuje"}},
      {2272, L"Składki ZUS pracownika:", {L"wyp_ZUSPrac"}},
      {2280, L"Składki ZUS pracodawcy:", {L"wyp_ZUSFirma"}},
      {2211, L"Razem składki ZUS:", {L"wyp_ZUS"}},
      {2212, L"- zasiłki ZUS:", {L"wyp_ZUSZasilki"}},
      {2214, L"= Razem ZUS:", {L"wyp_ZUSRazem"}},
      {2001, L"Ubezpieczenie zdrowotne:", {L"wyp_UbezpZdrowotne2", L"wyp_UbezpZdrowotne"}},
      {2273, L"PPK pracownika:", {L"wyp_WplataDodatkPracownikaPPK", L"wyp_WplataPodstPracownikaPPK"}},
      {2281, L"PPK pracodawcy:", {L"wyp_WplataDodatkPracodawcyPPK", L"wyp_WplataPodstPracodawcyPPK"}},
      {2215, L"Obciążenie pracodawcy:", {L"wyp_ObciazeniePracodawcy"}},
  };
  return fields;
}

PayoutPages::PayoutPages(CCoWyplataPQV& payout, bool calculator)
    : gross_(std::make_unique<CWyplata2PP_Brutto>(payout, calculator)),
      tax_(std::make_unique<CWyplata2PP_Podatek>(payout)),
      net_(std::make_unique<CWyplata2PP_Netto>(payout)),
      param_(std::make_unique<CWyplata2PP_Param>(payout)),
      zus_(std::make_unique<CWyplata2PP_Zus>(payout)),
      ppk_(std::make_unique<CWyplata2PP_PPK>(payout)),
      other_(std::make_unique<CWyplata2PP_Inne>(payout, calculator)) {
  // The gross page switches the tax page's description link and therefore needs a pointer to it.
  // Both pages belong to this object, so neither outlives the other's use.
  gross_->SetTaxPage(tax_.get());
}

PayoutPages::~PayoutPages() = default;

// Hands the sheet plain pointers while ownership stays with the unique_ptr members, so this object
// must exist as long as the sheet uses its pages.
void PayoutPages::AttachTo(CPtxObjectPropertyDlg& sheet) {
  for (CPtxObjectPropertyPage* page : std::initializer_list<CPtxObjectPropertyPage*>{
           gross_.get(), tax_.get(), net_.get(), param_.get(), zus_.get(), ppk_.get(), other_.get()})
    sheet.AttachPage(page);
}

// Attaches the shared pages first and then the custom-fields page, which the calculator does not
// have.
CWyplata2Dlg::CWyplata2Dlg(CCoWyplataPQV& payout, ::ui::CWnd* parent)
    : CPtxObjectPropertyDlg(payout.GetUnknown(), Registered(kDialog, &WindowTemplate), parent, 0, kPageArea),
      payout_(payout),
      pages_(payout, false),
      custom_(std::make_unique<CWyplata2PP_Wlasne>(payout)) {
  pages_.AttachTo(*this);
  AttachPage(custom_.get());
  SetColorWindowBkgnd(kBand);
}

CWyplata2Dlg::~CWyplata2Dlg() = default;

BOOL CWyplata2Dlg::OnInitDialog() {
  CPtxObjectPropertyDlg::OnInitDialog();
  FillHeader();
  return TRUE;
}

// Adds the four read-only header fields under CWyplata2Dlg's ids. FillPayoutHeader looks them up
// by those ids, so a dialog that is filled by it needs these controls.
void AddPayoutHeader(DialogTemplate& t) {
  using D = CWyplata2Dlg;
  t.controls.insert(t.controls.end(), {{Kind::Static, IDC_STATIC, L"Zatrudnienie:"},
                                       {Kind::Edit, D::kEmployment, L"", ES_READONLY},
                                       {Kind::Static, IDC_STATIC, L"Numer listy płac:"},
                                       {Kind::Edit, D::kListNumber, L"", ES_READONLY},
                                       {Kind::Static, IDC_STATIC, L"Data:"},
                                       {Kind::Edit, D::kDate, L"", ES_READONLY},
                                       {Kind::Static, IDC_STATIC, L"Miesiąc:"},
                                       {Kind::Edit, D::kMonth, L"", ES_READONLY}});
}

// Fills the header from two lookups, the contract's employment name and then the payroll list's
// number, month and payment date. A missing row leaves its fields as they are, and an error in the
// second lookup keeps the employment already shown.
void FillPayoutHeader(CPtxDialog& dialog, CCoWyplataPQV& payout) {
  using D = CWyplata2Dlg;
  try {
    Variant ecp;
    com::throw_if_failed(payout.GetFieldVariant(L"wyp_RozliczaECP", &ecp, payout::kSetWyplata));
    const bool isMain = ecp.vt == VT_BOOL && ecp.boolVal == VARIANT_TRUE;
    LONG contract = 0, list = 0;
    com::throw_if_failed(payout.GetFieldLong(L"wyp_IdUmowy", &contract, payout::kSetWyplata));
    ComPtr<db::Connection> c = payout.GetReadConnection();
    ComPtr<db::Recordset> rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(c.get(), rs.get(),
                                L"SELECT ZatrudnienieKrotkie FROM vwPavUmowy WHERE up_Id=" + std::to_wstring(contract)));
    if (!rs->EndOfFile())
      dialog.GetDlgItem(D::kEmployment)->SetWindowText(rs->Fields()->Item(L"ZatrudnienieKrotkie")->Value().to_wstring());
    rs->Close();
    com::throw_if_failed(payout.GetFieldLong(L"wyp_IdListyPlac", &list, payout::kSetWyplata));
    rs = db::Recordset::Create();
    com::throw_if_failed(OpenRS(c.get(), rs.get(),
                                L"SELECT lp_Numer, lp_Miesiac, lp_DataWyplaty FROM plb_ListaPlac WHERE lp_Id=" +
                                    std::to_wstring(list)));
    if (!rs->EndOfFile()) {
      dialog.GetDlgItem(D::kListNumber)->SetWindowText(rs->Fields()->Item(L"lp_Numer")->Value().to_wstring());
      int month = -1, year = -1;
      Variant m = rs->Fields()->Item(L"lp_Miesiac")->Value();
      if (m.vt == VT_DATE) {
        CBroOleDateTime d(m);
        month = d.GetMonth();
        year = d.GetYear();
      }
      // A March 2024 list gives the month name followed by 2024, and "(główna)" is appended when
      // the payout's wyp_RozliczaECP is true.
      dialog.GetDlgItem(D::kMonth)->SetWindowText(NazwaMiesiaca(month, 21) + L" " + std::to_wstring(year) + L" " +
                                        (isMain ? L"(główna)" : L""));
      Variant paid = rs->Fields()->Item(L"lp_DataWyplaty")->Value();
      // the user's (Polish) date form
      if (paid.vt == VT_DATE) dialog.GetDlgItem(D::kDate)->SetWindowText(CBroOleDateTime(paid).Format(L"%d.%m.%Y"));
    }
  } catch (const com::com_error&) {
    // what was set stays
  }
  // Placed after the catch so the fields turn bold even when a lookup failed.
  for (UINT id : {D::kEmployment, D::kListNumber, D::kDate, D::kMonth}) dialog.SetBold(id);
}

void CWyplata2Dlg::FillHeader() { FillPayoutHeader(*this, payout_); }

void CWyplata2Dlg::OnLoadData(CPtxDataExchange& dx) {
  for (const SummaryField& f : Summary()) DLX_Text(dx, f.control, Sum(payout_, f.columns));
}

// ---------------------------------------------------------------- calculator

const std::vector<CWyplata2Dlg::SummaryField>& CKalkulatorWyplatDlg::Summary() {
  // Built once, on first use, from the window's fifteen fields less the two PPK ones, which leaves
  // thirteen; a label or column changed there changes here as well.
  static const std::vector<CWyplata2Dlg::SummaryField> fields = [] {
    std::vector<CWyplata2Dlg::SummaryField> out;
    for (const auto& f : CWyplata2Dlg::Summary())
      if (f.control != 2273 && f.control != 2281) out.push_back(f);
    return out;
  }();
  return fields;
}

// The true passed to the pages reaches the gross page, which then shows its script warning, and
// the last page.
CKalkulatorWyplatDlg::CKalkulatorWyplatDlg(CCoWyplataPQV& payout, ::ui::CWnd* parent)
    : CPtxObjectPropertyDlg(payout.GetUnknown(), Registered(kDialog, &CalculatorTemplate), parent, 0, kPageArea),
      payout_(payout),
      pages_(payout, true) {
  pages_.AttachTo(*this);
  SetColorWindowBkgnd(kBand);
}

CKalkulatorWyplatDlg::~CKalkulatorWyplatDlg() = default;

void CKalkulatorWyplatDlg::OnLoadData(CPtxDataExchange& dx) {
  for (const auto& f : Summary()) DLX_Text(dx, f.control, Sum(payout_, f.columns));
}

// ---------------------------------------------------------------- hooks

void Install(payout::PayoutHooks& hooks) {
  // The earlier hook is copied into the new one before being replaced, so window numbers not
  // handled here still reach it; without one the answer is 2, the value of IDCANCEL. For its own
  // windows the hook blocks until the dialog closes and returns the DoModal result.
  auto before = hooks.edit_window;
  hooks.edit_window = [before](CCoWyplataPQV& w, LONG window, HWND parent) -> LONG {
    if (window == payout::kWindowSickHolidayBases) {
      CWyplata2_KwotyDoChorUrlDlg dlg(w, ::ui::CWnd::FromHandle(parent));
      return static_cast<LONG>(dlg.DoModal());
    }
    if (window == payout::kWindowPayrollCalculator) {
      CKalkulatorWyplatDlg dlg(w, ::ui::CWnd::FromHandle(parent));
      return static_cast<LONG>(dlg.DoModal());
    }
    if (window != payout::kWindowPayout) return before ? before(w, window, parent) : 2;
    CWyplata2Dlg dlg(w, ::ui::CWnd::FromHandle(parent));
    return static_cast<LONG>(dlg.DoModal());
  };
  payroll::SetPayoutDescriptionEditor(&EditCommentText);
}

// Rebuilds the resizing rules from scratch: Clear first removes entries already held. The page
// area and tab take up the extra space, the date and month and the summary shift right, and the
// buttons follow the lower right corner; the other header fields have no entry. Capture comes
// last, once all the controls are listed.
void CWyplata2Dlg::AddFlexConstraints() {
  CPtxObjectPropertyDlg::AddFlexConstraints();
  namespace f = ::ui;
  flex_.Clear();
  for (UINT id : {kPageArea, AFX_IDC_TAB_CONTROL}) flex_.Add(id, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {kDate, kMonth}) flex_.Add(id, f::kFlexMoveX);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  for (const SummaryField& s : Summary()) flex_.Add(s.control, f::kFlexMoveX);
  flex_.Capture(*this);
}

}  // namespace payroll::editor
