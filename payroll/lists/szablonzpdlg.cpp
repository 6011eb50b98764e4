/*
 * Shows one pay-set template in a modal window and writes the user's changes back into the
 * template object. The name and the fields of the first page are copied from data set 0 by the
 * OnLoadData methods and back by the OnSaveData methods. The components page works differently:
 * its grid is bound to data set 1, and adding or removing a component changes that set at once
 * through DodajSkladnik and UsunSkladnik. Components come from a separate selection list, which
 * calls back through a small COM object that stands for the page. ShowDialog ties it together and
 * returns the button that closed the window.
 */
#include "payroll/lists/szablonzpdlg.h"

#include "host/itf/lookup.h"
#include "payroll/lists/grids.h"
#include "platform/com/api.h"
#include "platform/com/error.h"
#include "platform/com/object.h"
#include "platform/db/ado.h"
#include "platform/ui/dialog.h"
#include "varimo/dlg_tips.h"
#include "varimo/fillers.h"

namespace payroll::lists {

using com::ComPtr;
using com::Variant;
using ::ui::Kind;
namespace zd = zpdlg;

namespace {

// The pay-component selection list (its class id).
constexpr CLSID CLSID_PayComponentLookup = make_guid("{E4220194-1DD9-4B84-B29D-4E5E942BF7D2}");
// Notification codes the grid sends to its page. They are mapped to the same handlers as the two
// links, so both ways pass the same checks.
constexpr int kListAdd = 0x3400, kListDelete = 0x3420;

// Paired by index with kSwitchIds below, so an entry added to one needs its partner at the same
// place in the other. The ECP and overtime switches are left out because overtime depends on ECP
// and is handled apart.
const wchar_t* const kSwitchColumns[] = {L"zpl_RozliczacAkordy", L"zpl_RozliczacProwizje",
                                         L"zpl_RozliczacNaliczeniaPotracenia", L"zpl_RozliczacPotraceniaKomornicze",
                                         L"zpl_UzupelniacDoMinimalnej"};
constexpr UINT kSwitchIds[] = {zd::kPiecework, zd::kCommission, zd::kAccruals, zd::kBailiff, zd::kMinimumWage};

// Takes an index from 0, while the columns count from 1: index 0 gives zpl_McWyplacania1 and index
// 11 gives zpl_McWyplacania12.
std::wstring MonthColumn(int i) { return L"zpl_McWyplacania" + std::to_wstring(i + 1); }

// A control's place in dialog units: left, top, width, height.
RECT At(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

::ui::DialogTemplate WindowTemplate() {
  ::ui::DialogTemplate t;
  t.caption = L"Definicja zestawu płacowego";
  t.rect = {0, 0, 275, 258};
  // The kPageArea static marks the rectangle for the pages; the window's constructor hands its id
  // to the base class.
  t.controls = {{Kind::Static, zd::kNameLabel, L"&Nazwa:", 0, At(7, 18, 25, 8)},
                {Kind::Edit, zd::kName, L"", WS_TABSTOP, At(42, 16, 219, 12)},
                {Kind::Static, zd::kPageArea, L"", 0, At(14, 35, 260, 193)},
                {Kind::Tab, AFX_IDC_TAB_CONTROL, L"", 0, At(1, 0, 274, 230)},
                {Kind::Button, static_cast<UINT>(IDOK), L"OK", BS_DEFPUSHBUTTON, At(109, 237, 50, 14)},
                {Kind::Button, static_cast<UINT>(IDCANCEL), L"Anuluj", 0, At(163, 237, 50, 14)},
                {Kind::Button, ID_HELP, L"Pomoc", 0, At(218, 237, 50, 14)}};
  return t;
}

::ui::DialogTemplate BasicTemplate() {
  ::ui::DialogTemplate t;
  t.caption = L"Podstawowe";
  t.rect = {0, 0, 261, 197};
  auto box = [](UINT id, const wchar_t* text, RECT at) {
    return ::ui::DialogItem(Kind::Button, id, text, BS_AUTOCHECKBOX, at);
  };
  t.controls = {{Kind::Static, IDC_STATIC, L"&Definicja listy płac:", 0, At(6, 7, 64, 8)},
                {Kind::ComboBox, zd::kListTemplate, L"", CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP, At(73, 6, 164, 85)},
                {Kind::Button, zd::kAddListTemplate, L"", 0, At(237, 6, 13, 13)},
                box(zd::kEcp, L"Wypłata główna - rozliczenie ewidencji &czasu pracy (G)", At(6, 20, 191, 10)),
                box(zd::kOvertime, L"Ro&zliczenie nadgodzin i godzin absencji do rozliczenia (NAdR)", At(16, 32, 209, 10)),
                box(zd::kPiecework, L"Rozliczenie ewidencji &akordów (EA)", At(6, 43, 127, 10)),
                box(zd::kCommission, L"Rozliczenie ewidencji &prowizji (EP)", At(6, 55, 123, 10)),
                box(zd::kAccruals, L"Rozliczenie &ewidencji naliczeń i potrąceń (ENiP)", At(6, 66, 165, 10)),
                box(zd::kBailiff, L"Rozliczenie ewidencji potrąceń &komorniczych", At(6, 77, 157, 10)),
                box(zd::kMinimumWage, L"Uzupełnienie do płacy &minimalnej", At(6, 88, 121, 10)),
                {Kind::Button, 2469, L"Obowiązywanie w miesiącach:", BS_GROUPBOX, At(7, 102, 247, 62)}};
  const wchar_t* const names[] = {L"styczeń", L"luty",     L"marzec",   L"kwiecień",    L"maj",      L"czerwiec",
                                  L"lipiec",  L"sierpień", L"wrzesień", L"październik", L"listopad", L"grudzień"};
  // Three months a column, four columns.
  const int left[] = {17, 79, 143, 201}, width[] = {41, 28, 39, 43, 27, 43, 31, 41, 44, 51, 41, 43};
  // The index picks the column by i / 3 and the row by i % 3. For August, i = 7, that is column 2
  // and row 1: left 143, top 113 + 11 = 124, width 41. The order of kMonths, names and width must
  // stay the same, since one index serves all three.
  for (int i = 0; i < 12; ++i) t.controls.push_back(box(zd::kMonths[i], names[i], At(left[i / 3], 113 + 11 * (i % 3), width[i], 10)));
  t.controls.emplace_back(Kind::Hyperlink, zd::kCheckAll, L"Zaznacz wszystkie", 0, At(55, 148, 72, 10));
  t.controls.emplace_back(Kind::Hyperlink, zd::kUncheckAll, L"Odznacz wszystkie", 0, At(131, 148, 72, 10));
  t.controls.emplace_back(Kind::Static, IDC_STATIC, L"&Opis:", 0, At(7, 173, 18, 8));
  t.controls.emplace_back(Kind::Edit, zd::kDescription, L"", WS_TABSTOP, At(37, 172, 217, 12));
  return t;
}

::ui::DialogTemplate ComponentsTemplate() {
  ::ui::DialogTemplate t;
  t.caption = L"Składniki";
  t.rect = {0, 0, 261, 191};
  t.controls = {{Kind::Hyperlink, zd::kAdd, L"Dodaj", 0, At(6, 7, 34, 10)},
                {Kind::Hyperlink, zd::kRemove, L"Usuń", 0, At(6, 18, 34, 10)},
                {Kind::Static, zd::kGrid, L"", 0, At(43, 7, 211, 177)}};
  return t;
}

// The components page as the owner of the selection list.
class PageSite final : public com::Object<IPtxWnd, IPtxLookupCallback> {
 public:
  // Does not own the page. The page holds this object through site_, so an owning pointer back
  // would be a cycle.
  explicit PageSite(CSzablonZPPPSkladniki* page) : page_(page) {}
  HRESULT GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = page_ ? page_->GetSafeHwnd() : nullptr;
    // A page without a window, for instance before it was created, answers E_FAIL along with a
    // null handle.
    return *window ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // The result of adding goes back to the selection list, which thus learns whether the chosen row
  // was taken.
  HRESULT OnSelected(IUnknown* row) override { return page_ ? page_->OnComponentChosen(row) : E_UNEXPECTED; }

 private:
  CSzablonZPPPSkladniki* page_;
};

}  // namespace

// ---- "Podstawowe" ----

CSzablonZPPPPodst::CSzablonZPPPPodst(CCoSzablonZP& templ)
    : CPtxObjectPropertyPage(templ.GetUnknown(), BasicTemplate()), templ_(templ) {
  // Each control is listed with the notification it sends on a change: the edit box EN_CHANGE, the
  // combo box CBN_SELCHANGE, the check boxes BN_CLICKED. A new field has to be added here too, or
  // changing it does not mark the page as modified.
  std::vector<CTRL_ID_TO_CMD> modified = {{zd::kDescription, EN_CHANGE}, {zd::kListTemplate, CBN_SELCHANGE}};
  for (UINT id : {zd::kEcp, zd::kOvertime, zd::kPiecework, zd::kCommission, zd::kAccruals, zd::kBailiff,
                  zd::kMinimumWage})
    modified.push_back({id, BN_CLICKED});
  for (UINT id : zd::kMonths) modified.push_back({id, BN_CLICKED});
  SetCtrlIdsForModified(modified.data(), modified.size());
  MapControl(zd::kEcp, BN_CLICKED, [this] { OnClickedEcp(); });
  MapControl(zd::kCheckAll, HLN_CLICKED, [this] { CheckMonths(true); });
  MapControl(zd::kUncheckAll, HLN_CLICKED, [this] { CheckMonths(false); });
}

void CSzablonZPPPPodst::SubclassControls() {
  addList_.SubclassDlgItem(zd::kAddListTemplate, this);
  BRO_ADDBTN_INFO info;
  info.hwndCombo = GetDlgItem(zd::kListTemplate)->GetSafeHwnd();
  info.clsid = CLSID_CoSzablonLP;
  // The instance is preferred and the provider is used when there is none; the components page
  // chooses its host the same way.
  ComPtr<IUnknown> provider = templ_.GetInstanceUnknown();
  if (!provider) provider = templ_.GetProviderUnknown();
  info.provider = provider.get();
  // The structure carries a bare pointer, and the local ComPtr keeps the object alive during the
  // call. SendMessage returns after the button has handled the message, so both locals last long
  // enough.
  addList_.SendMessage(BRO_ADDBTN_BIND, 0, reinterpret_cast<LPARAM>(&info));
}

BOOL CSzablonZPPPPodst::OnInitDialog() {
  CPtxObjectPropertyPage::OnInitDialog();
  return 1;
}

// The order matters in two places: the list of payroll-list templates is filled before its stored
// id is selected, and the ECP rule is applied last, when the boxes already show the stored values.
void CSzablonZPPPPodst::OnLoadData(CPtxDataExchange& dx) {
  CPtxFields f(templ_.GetRecordset(0).get());
  DLX_Text(dx, zd::kDescription, f, L"zpl_Opis");
  DLX_Check(dx, zd::kEcp, f, L"zpl_RozliczacECP");
  DLX_Check(dx, zd::kOvertime, f, L"zpl_RozliczacNadgodziny");
  for (size_t i = 0; i < std::size(kSwitchIds); ++i) DLX_Check(dx, kSwitchIds[i], f, kSwitchColumns[i]);
  CB_Fill(dx, zd::kListTemplate, templ_.GetDataConnection().get(), L"select slp_Id,slp_Nazwa from plb_SzablonLP",
          L"slp_Id", L"%1!ls!", {L"slp_Nazwa"});
  // Inserted after the fill and at index 0, so it stands first although the combo box sorts its
  // entries. It carries PTX_NO_IDENT instead of a template id, and choosing it stores an empty
  // column.
  CB_Insert(dx, zd::kListTemplate, 0, L"(brak)", PTX_NO_IDENT);
  DLX_CBIdent(dx, zd::kListTemplate, f, L"zpl_IdSzablonuListPlac");
  for (int i = 0; i < 12; ++i) DLX_Check(dx, zd::kMonths[i], f, MonthColumn(i));
  // Sets the overtime box to match the ECP value just loaded; without it the box would keep its
  // state from the template until the first click.
  OnClickedEcp();
}

void CSzablonZPPPPodst::OnSaveData(CPtxDataExchange& dx) {
  CPtxFields f(templ_.GetRecordset(0).get());
  DSX_Text(dx, zd::kDescription, f, L"zpl_Opis");
  DSX_Check(dx, zd::kEcp, f, L"zpl_RozliczacECP");
  DSX_Check(dx, zd::kOvertime, f, L"zpl_RozliczacNadgodziny");
  // Read back from the field after the exchange, so the stored value decides and not the state of
  // the box. If ECP is off while overtime is still ticked, the exchange first writes false and
  // true, and the overtime field is then set to false. A null or empty ECP counts as off.
  const Variant ecp = f.Get(L"zpl_RozliczacECP");
  if (ecp.is_empty_or_null() || (ecp.vt == VT_BOOL && ecp.boolVal == VARIANT_FALSE))
    f.Put(L"zpl_RozliczacNadgodziny", Variant(false));
  for (size_t i = 0; i < std::size(kSwitchIds); ++i) DSX_Check(dx, kSwitchIds[i], f, kSwitchColumns[i]);
  DSX_CBIdent(dx, zd::kListTemplate, f, L"zpl_IdSzablonuListPlac");
  for (int i = 0; i < 12; ++i) DSX_Check(dx, zd::kMonths[i], f, MonthColumn(i));
}

// Unticking ECP clears the overtime box as well as disabling it, so ticking ECP again brings back
// an enabled but empty box.
void CSzablonZPPPPodst::OnClickedEcp() {
  const bool ecp = IsDlgButtonChecked(zd::kEcp) == BST_CHECKED;
  if (!ecp) CheckDlgButton(zd::kOvertime, BST_UNCHECKED);
  // Skipped for a read-only page: a ticked ECP would otherwise enable a box that the user may not
  // change.
  if (!GetReadOnly()) GetDlgItem(zd::kOvertime)->EnableWindow(ecp ? TRUE : FALSE);
}

// Serves both links and goes through kMonths alone, so the settlement switches above keep their
// state.
void CSzablonZPPPPodst::CheckMonths(bool checked) {
  for (UINT id : zd::kMonths) CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// ---- "Składniki" ----

CSzablonZPPPSkladniki::CSzablonZPPPSkladniki(CCoSzablonZP& templ)
    : CPtxObjectPropertyPage(templ.GetUnknown(), ComponentsTemplate()), templ_(templ) {
  auto site = com::make<PageSite>(this);
  // The object has two interfaces and so two IUnknown bases; the cast picks one of them, as the
  // plain conversion would be ambiguous. The page keeps this reference for its whole life and
  // passes it as owner whenever the list is opened.
  site_ = static_cast<IPtxWnd*>(site.get());
  AddCtrlNoDisable(zd::kGrid);
  MapControl(zd::kAdd, HLN_CLICKED, [this] { OnAddComponent(); });
  MapControl(zd::kRemove, HLN_CLICKED, [this] { OnDeleteComponent(); });
  MapControl(zd::kGrid, kListAdd, [this] { OnAddComponent(); });
  MapControl(zd::kGrid, kListDelete, [this] { OnDeleteComponent(); });
}

CSzablonZPPPSkladniki::~CSzablonZPPPSkladniki() = default;

IUnknown* CSzablonZPPPSkladniki::Site() const { return site_.get(); }

BOOL CSzablonZPPPSkladniki::OnInitDialog() {
  ComPtr<IUnknown> host = templ_.GetInstanceUnknown();
  if (!host) host = templ_.GetProviderUnknown();
  // The grid gets its definition and host before the base class initialises the page. A failure
  // throws, so the page does not come up with a half-configured grid.
  com::throw_if_failed(ConfigureGrid(cnt_, SzablonZPSkladnikiGrid(), host.get()));
  cnt_.SetTitle(L"Składniki płacowe");
  return CPtxObjectPropertyPage::OnInitDialog();
}

BOOL CSzablonZPPPSkladniki::DestroyWindow() {
  // The grid control goes away with the window. Resetting the flag makes the next load attach the
  // container to the new control.
  attached_ = false;
  return CPtxObjectPropertyPage::DestroyWindow();
}

void CSzablonZPPPSkladniki::OnLoadData(CPtxDataExchange&) {
  // Loading can happen more than once for one window, but the container is attached to the control
  // the first time only; later loads just replace the recordset.
  if (!attached_) {
    attached_ = true;
    cnt_.Init(GetDlgItem(zd::kGrid));
  }
  // This is the same data set that DodajSkladnik and UsunSkladnik change, so after either of them
  // a Refresh is enough to show the result.
  com::throw_if_failed(cnt_.SetMainRecordset(templ_.GetRecordset(1).get()));
}

// Loaded but not put into edit state. Adding and deleting both ask this first, since the grid's
// own commands reach them without going through the links.
bool CSzablonZPPPSkladniki::Shown() const { return templ_.GetState() == PTX_STATE_LOADED; }

// Marks the whole window when SetWindow has given one, otherwise just the page. These changes
// bypass the monitored controls, so they have to be reported by hand.
void CSzablonZPPPSkladniki::Changed() {
  if (dlg_) dlg_->SetModified();
  else SetModified();
}

void CSzablonZPPPSkladniki::OnAddComponent() {
  if (Shown()) return;
  // The steps depend on each other, and a failed one ends the sequence: the list is not shown
  // unless it was created, answered both interfaces and accepted Init.
  com::guard([&]() -> HRESULT {
    ComPtr<IUnknown> object;
    com::throw_if_failed(
        CoCreateInstance(CLSID_PayComponentLookup, nullptr, CLSCTX_ALL, IID_IUnknown, object.put_void()));
    com::throw_if_failed(OleRun(object.get()));
    ComPtr<IPtxLookup> lookup;
    ComPtr<IPtxView> view;
    com::throw_if_failed(object->QueryInterface(IID_IPtxLookup, lookup.put_void()));
    com::throw_if_failed(object->QueryInterface(IID_IPtxView, view.put_void()));
    ComPtr<IUnknown> provider = templ_.GetInstanceUnknown();
    if (!provider) provider = templ_.GetProviderUnknown();
    com::throw_if_failed(lookup->Init(provider.get(), Variant()));
    // The chosen rows arrive through OnSelected on the site while this call is still running,
    // possibly several in one session. Nothing is left to collect when it returns.
    com::throw_if_failed(view->ShowModal(site_.get(), provider.get()));
    return S_OK;
  });
}

HRESULT CSzablonZPPPSkladniki::OnComponentChosen(IUnknown* row) {
  if (!row) return E_INVALIDARG;
  ComPtr<db::Recordset> rs;
  // Checked before any field is read, so an owner callback with some other object gets E_POINTER
  // and leaves the template untouched.
  if (FAILED(row->QueryInterface(iid_of<db::Recordset>(), rs.put_void())) || !rs) return E_POINTER;
  return com::guard([&] { return AddChosenComponent(*rs); });
}

HRESULT CSzablonZPPPSkladniki::AddChosenComponent(db::Recordset& row) {
  // Fields are read by position: column 0 must be the component id and column 1, further down, its
  // name. The selection list has to deliver them in that order.
  const LONG id = row.Fields()->Item(LONG{0})->Value().to_long();
  const HRESULT hr = templ_.DodajSkladnik(id);
  // A refused component, such as one the template already has, ends here: no tip, no refresh and
  // no modified mark. The code still goes back to the list.
  if (FAILED(hr)) {
    com::take_error_description();
    return hr;
  }
  const Variant name = row.Fields()->Item(LONG{1})->Value();
  // The tip confirms the component while the list is still open, so the user can go on choosing. A
  // null name gives an empty text.
  TipMsgBox(this, name.is_empty_or_null() ? std::wstring() : name.to_wstring(), zd::kAddedTitle, MB_ICONINFORMATION);
  com::throw_if_failed(cnt_.Refresh());
  Changed();
  return hr;
}

void CSzablonZPPPSkladniki::OnDeleteComponent() {
  if (Shown() || !Grid()) return;
  Variant id;
  // Without a current row there is nothing to ask about. The id is that of the linking row, which
  // UsunSkladnik matches, and not the id of the pay component.
  if (!Grid()->GetID(&id) || id.is_empty_or_null()) return;
  // Closing the question in any way other than Yes leaves both the rows and the modified state as
  // they were.
  if (::ui::ShowMessageBox(this, zd::kRemoveQuestion, ::ui::GetAppTitle(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (SUCCEEDED(templ_.UsunSkladnik(id.to_long()))) {
    if (FAILED(cnt_.Refresh())) com::take_error_description();
  } else {
    com::take_error_description();
  }
  Changed();
}

// ---- the window ----

CSzablonZPDlg::CSzablonZPDlg(CCoSzablonZP& templ, ::ui::CWnd* parent)
    : CPtxObjectPropertyDlg(templ.GetUnknown(), WindowTemplate(), parent, 0, zd::kPageArea),
      basic(templ),
      components(templ),
      templ_(templ) {
  // Both pages are declared before templ_ and so are built before it, which is why they take the
  // constructor's argument and not the member. The link set here lets the components page mark the
  // window as modified.
  components.SetWindow(this);
  // The order of attaching is the order of the tabs: the basic page has index 0 and the components
  // page index 1.
  AttachPage(&basic);
  AttachPage(&components);
  SetCtrlIdsForModified({{zd::kName, EN_CHANGE}});
}

CSzablonZPDlg::~CSzablonZPDlg() = default;

BOOL CSzablonZPDlg::OnInitDialog() {
  CPtxObjectPropertyDlg::OnInitDialog();
  SetBold(zd::kNameLabel);
  return TRUE;
}

// The window itself exchanges just the name, as it stands above the tabs; it shares data set 0
// with the basic page, which handles the other fields.
void CSzablonZPDlg::OnLoadData(CPtxDataExchange& dx) {
  DLX_Text(dx, zd::kName, CPtxFields(templ_.GetRecordset(0).get()), L"zpl_Nazwa");
}

void CSzablonZPDlg::OnSaveData(CPtxDataExchange& dx) {
  DSX_Text(dx, zd::kName, CPtxFields(templ_.GetRecordset(0).get()), L"zpl_Nazwa");
}

LONG CCoSzablonZP::ShowDialog(HWND) {
  CSzablonZPDlg dlg(*this, nullptr);
  // The window and its pages live on the stack, so all of them are gone when this returns. They
  // refer to this object, which has to stay alive for the whole modal run.
  return static_cast<LONG>(dlg.DoModal());
}

void CSzablonZPDlg::AddFlexConstraints() {
  CPtxObjectPropertyDlg::AddFlexConstraints();
  namespace f = ::ui;
  // Cleared first, so calling this again does not pile up constraints. Capture comes last, once
  // they are all in place. The name grows in width, the tab and page area in both directions, and
  // the buttons move with the lower right corner.
  flex_.Clear();
  flex_.Add(zpdlg::kName, f::kFlexGrowX);
  for (UINT id : {zpdlg::kPageArea, AFX_IDC_TAB_CONTROL}) flex_.Add(id, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), ID_HELP})
    flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

void CSzablonZPPPPodst::AddFlexConstraints() {
  CPtxObjectPropertyPage::AddFlexConstraints();
  namespace f = ::ui;
  flex_.Clear();
  for (UINT id : {zpdlg::kListTemplate, zpdlg::kDescription}) flex_.Add(id, f::kFlexGrowX);
  // The button moves by what the combo box to its left grows, so it stays at that box's right
  // edge.
  flex_.Add(zpdlg::kAddListTemplate, f::kFlexMoveX);
  flex_.Capture(*this);
}

void CSzablonZPPPSkladniki::AddFlexConstraints() {
  CPtxObjectPropertyPage::AddFlexConstraints();
  namespace f = ::ui;
  flex_.Clear();
  // The links keep their place and size, and the grid takes all the room that resizing adds.
  flex_.Add(zpdlg::kGrid, f::kFlexGrowX | f::kFlexGrowY);
  flex_.Capture(*this);
}

}  // namespace payroll::lists
