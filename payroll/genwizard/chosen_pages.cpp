// The pages of the chosen pay components: parameters, contracts,
// components and their values, and the "Dodaj umowy" dialog.
#include <cwchar>

#include "base/object/connection.h"
#include "base/object/errorlist.h"
#include "host/itf/item.h"
#include "host/itf/payroll.h"
#include "payroll/components/faces.h"
#include "payroll/generators/core.h"
#include "payroll/genwizard/sheet.h"
#include "payroll/lists/grids.h"
#include "payroll/ui/lookup.h"
#include "platform/com/api.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/dates.h"
#include "varimo/fillers.h"
#include "varimo/messages.h"
#include "varimo/sqltext.h"

namespace payroll::genwizard {

using com::Bstr;
using com::ComPtr;
using com::Variant;
using ::ui::DialogItem;
using ::ui::DialogTemplate;
using ::ui::Kind;

using detail::AsRecordset;
using detail::Page;

namespace {

// The head shared by all the wizard pages here. Each builder gets its own copy and appends to it;
// the two empty texts have ids so that they can be filled at run time.
std::vector<DialogItem> Labels() {
  return {{Kind::Static, IDC_STATIC, L"Definicja listy płac:"},
          {Kind::Static, ctl::kTemplateName, L""},
          {Kind::Static, IDC_STATIC, L"Lista płac:"},
          {Kind::Static, ctl::kList, L""}};
}

DialogTemplate ParamsPage() {
  std::vector<DialogItem> c = Labels();
  c.push_back({Kind::Static, IDC_STATIC, L"Podaj parametry generowanych wypłat:"});
  // This is the order on the page. Loading and saving follow kParams, which has another order, so
  // a new parameter needs an entry in both tables.
  const std::pair<UINT, const wchar_t*> boxes[] = {
      {ctl::kMainPayout, L"Wypłaty &główne - rozliczenie ewidencji czasu pracy (ECP)"},
      {ctl::kOvertime, L"Rozliczenie nadgodzin i godzin absencji do &rozliczenia (NAdR)"},
      {ctl::kPieceWork, L"Rozliczenie ewidencji &akordów (EA)"},
      {ctl::kCommission, L"Rozliczenie ewidencji &prowizji (EP)"},
      {ctl::kCharges, L"Rozliczenie ewidencji &naliczeń i potrąceń (ENiP)"},
      {ctl::kBailiff, L"Rozliczenie ewidencji potrąceń &komorniczych"},
      {ctl::kMinimum, L"Uzupełnienie do płacy &minimalnej"}};
  for (const auto& [id, text] : boxes) c.push_back({Kind::Button, id, text, BS_AUTOCHECKBOX | WS_TABSTOP});
  return Page(L"Lista płac - określanie parametrów wypłat", std::move(c));
}

// One template serves both choosers. The components page lacks the bulk-add link, and both use the
// same id for the show link, so its handler has to tell the pages apart.
DialogTemplate ChosenPage(bool contracts) {
  std::vector<DialogItem> c = Labels();
  c.push_back({Kind::Static, ctl::kGrid, L""});
  if (contracts) c.push_back({Kind::Hyperlink, ctl::kAddAll, L"Dodaj zbiorczo"});
  c.push_back({Kind::Hyperlink, ctl::kAdd, L"Dodaj"});
  c.push_back({Kind::Hyperlink, ctl::kRemove, L"Usuń"});
  c.push_back({Kind::Hyperlink, ctl::kRemoveAll, L"Usuń wszystkie"});
  c.push_back({Kind::Hyperlink, ctl::kShowContract, contracts ? L"Pokaż umowę" : L"Pokaż składnik"});
  return Page(contracts ? L"Lista płac - wybór umów o pracę" : L"Lista płac - wybór składników płacowych",
              std::move(c));
}

DialogTemplate ValuesPage() {
  std::vector<DialogItem> c = Labels();
  c.push_back({Kind::Static, ctl::kGrid, L""});
  return Page(L"Lista płac - określanie wartości składników płacowych", std::move(c));
}

DialogTemplate AddContractsDialog() {
  DialogTemplate t;
  t.caption = L"Dodaj umowy";
  t.rect = {0, 0, 240, 140};
  // WS_GROUP on the first button of each radio pair starts a new group: departments first, then
  // contracts. The data exchange names just the first button of a pair, so the order of the
  // buttons matters. The empty caption of the second contract button is set on load, as it depends
  // on the kind of payout.
  t.controls = {{Kind::Button, ctl::kAllDepartments, L"&Wszystkie", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
                {Kind::Button, ctl::kOneDepartment, L"Dla pracowników z &działu:", BS_AUTORADIOBUTTON},
                {Kind::ComboBox, ctl::kDepartment, L"", CBS_DROPDOWNLIST | WS_TABSTOP},
                {Kind::Button, ctl::kAllContracts, L"wszystkie &umowy", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
                {Kind::Button, ctl::kWithoutPayout, L"", BS_AUTORADIOBUTTON},
                {Kind::Static, 2023, L""},
                {Kind::Button, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
                {Kind::Button, IDCANCEL, L"Anuluj", WS_TABSTOP},
                {Kind::Button, ID_HELP, L"Pomoc", WS_TABSTOP}};
  return t;
}

// A control that is not on the page counts as unchecked.
bool Checked(::ui::CWnd& page, UINT id) {
  auto* box = page.GetDlgItemAs<::ui::CButton>(id);
  return box && box->GetCheck() == BST_CHECKED;
}

void Enable(::ui::CWnd& page, UINT id, bool on) {
  if (::ui::CWnd* w = page.GetDlgItem(id)) w->EnableWindow(on);
}

// The payout parameters and their check boxes, in the order they are saved.
struct Param {
  // Holds the getter and setter as member pointers, so loading and saving can walk one table and
  // cannot pair a box with different parameters.
  UINT box;
  HRESULT (IGeneratorWyplat_FromSP::*get)(VARIANT_BOOL*);
  HRESULT (IGeneratorWyplat_FromSP::*put)(VARIANT_BOOL);
};
const Param kParams[] = {
    {ctl::kPieceWork, &IGeneratorWyplat_FromSP::get_RozliczacAkordy, &IGeneratorWyplat_FromSP::put_RozliczacAkordy},
    {ctl::kCommission, &IGeneratorWyplat_FromSP::get_RozliczacProwizje,
     &IGeneratorWyplat_FromSP::put_RozliczacProwizje},
    {ctl::kCharges, &IGeneratorWyplat_FromSP::get_RozliczacNalPotr, &IGeneratorWyplat_FromSP::put_RozliczacNalPotr},
    {ctl::kBailiff, &IGeneratorWyplat_FromSP::get_RozliczacPotKom, &IGeneratorWyplat_FromSP::put_RozliczacPotKom},
    {ctl::kMainPayout, &IGeneratorWyplat_FromSP::get_RozliczacECP, &IGeneratorWyplat_FromSP::put_RozliczacECP},
    {ctl::kOvertime, &IGeneratorWyplat_FromSP::get_RozliczacNadgodziny,
     &IGeneratorWyplat_FromSP::put_RozliczacNadgodziny},
    {ctl::kMinimum, &IGeneratorWyplat_FromSP::get_UzupelniacDoMinimalnej,
     &IGeneratorWyplat_FromSP::put_UzupelniacDoMinimalnej},
};

void AddPageError(CPtxDataExchange& dx, HRESULT hr) {
  // The error description left by the failing call is preferred; the general text of the code is
  // used when there is none. The error is tied to the static id, as it concerns the page and not
  // one box.
  std::wstring why = com::take_error_description();
  dx.AddError(IDC_STATIC, why.empty() ? varimo::message_text(hr) : why, hr);
}

}  // namespace

// ---- the parameters ----

CWyplatyGen_PpParam::CWyplatyGen_PpParam() : CWyplatyGen_PpBase(ParamsPage()) {
  MapControl(ctl::kMainPayout, BN_CLICKED, [this] { OnMainPayout(); });
}

BOOL CWyplatyGen_PpParam::OnSetActive() {
  // Back is offered in mode 2; in other modes, or without a sheet, there is just Next.
  SetButtons(GetGenSheet() && GetGenSheet()->GetMode() == 2 ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_NEXT);
  com::guard([&] {
    ComPtr<IGeneratorWyplat_Base> base = Face<IGeneratorWyplat_Base>();
    ComPtr<IGeneratorWyplat_FromSP> sp = Face<IGeneratorWyplat_FromSP>();
    if (!base || !sp) return E_NOINTERFACE;
    VARIANT_BOOL current = VARIANT_FALSE;
    com::throw_if_failed(base->get_PozwolRozliczacECP(&current));
    // Outside the current payroll month no payout settles time records.
    if (current == VARIANT_FALSE) {
      // Clears the flags in the generator, not the boxes. OnLoadData reads the flags from there,
      // so a box cannot show a setting the month does not allow.
      com::throw_if_failed(sp->put_RozliczacECP(VARIANT_FALSE));
      com::throw_if_failed(sp->put_RozliczacNadgodziny(VARIANT_FALSE));
    }
    Enable(*this, ctl::kMainPayout, current != VARIANT_FALSE);
    return S_OK;
  });
  const BOOL r = CWyplatyGen_PpBase::OnSetActive();
  return r;
}

// Keeps overtime dependent on the main payout: clearing the main box also clears and disables
// overtime. Ticking it again merely enables overtime and does not bring the earlier tick back.
void CWyplatyGen_PpParam::OnMainPayout() {
  const bool main = Checked(*this, ctl::kMainPayout);
  if (!main) {
    if (auto* box = GetDlgItemAs<::ui::CButton>(ctl::kOvertime)) box->SetCheck(BST_UNCHECKED);
  }
  Enable(*this, ctl::kOvertime, main);
}

void CWyplatyGen_PpParam::OnLoadData(CPtxDataExchange& dx) {
  ShowLabels(dx);
  com::guard([&] {
    ComPtr<IGeneratorWyplat_FromSP> sp = Face<IGeneratorWyplat_FromSP>();
    if (!sp) return E_NOINTERFACE;
    for (const Param& p : kParams) {
      VARIANT_BOOL on = VARIANT_FALSE;
      com::throw_if_failed((sp.get()->*p.get)(&on));
      DLX_Check(dx, p.box, on == VARIANT_TRUE);
    }
    return S_OK;
  });
  // Must follow the loop, because it reads the boxes just filled. If the generator had overtime on
  // with the main payout off, the overtime box is cleared here and the next save writes it as off.
  OnMainPayout();
}

// Stops at the first parameter the generator refuses and shows that error on the page. The ones
// before it stay written: if charges fail, piece work and commission have already been passed on.
void CWyplatyGen_PpParam::OnSaveData(CPtxDataExchange& dx) {
  const HRESULT hr = com::guard([&] {
    ComPtr<IGeneratorWyplat_FromSP> sp = Face<IGeneratorWyplat_FromSP>();
    if (!sp) return E_NOINTERFACE;
    for (const Param& p : kParams) {
      bool on = false;
      DSX_Check(dx, p.box, on);
      com::throw_if_failed((sp.get()->*p.put)(on ? VARIANT_TRUE : VARIANT_FALSE));
    }
    return S_OK;
  });
  if (FAILED(hr)) AddPageError(dx, hr);
}

// ---- "Dodaj umowy" ----

CWyplatyGen_DodajUpDlg::CWyplatyGen_DodajUpDlg(IUnknown* instance, bool main, ::ui::CWnd* parent)
    : CPtxDialog(AddContractsDialog(), parent), mainPayout(main), instance_(instance) {
  // The department list is usable just while the second radio button is chosen.
  MapControl(ctl::kAllDepartments, BN_CLICKED, [this] { EnableDepartment(false); });
  MapControl(ctl::kOneDepartment, BN_CLICKED, [this] { EnableDepartment(true); });
}

void CWyplatyGen_DodajUpDlg::EnableDepartment(bool on) { Enable(*this, ctl::kDepartment, on); }

void CWyplatyGen_DodajUpDlg::OnLoadData(CPtxDataExchange& dx) {
  // The list is filled before the exchange below selects a department in it. Without a connection
  // the list stays empty and the dialog still opens.
  if (ComPtr<db::Connection> c = pavento::FactoryConnection(instance_.get()))
    CB_FillDzialy(c.get(), dx, ctl::kDepartment, 0, 0);
  DLX_Radio(dx, ctl::kAllDepartments, departmentMode);
  DLX_CBIdent(dx, ctl::kDepartment, department);
  DLX_Radio(dx, ctl::kAllContracts, way);
  // The wording follows the generator's setting: with time records settled the choice is about
  // main payouts, otherwise about additional ones. AddContractsQuery filters by the same flag.
  DLX_Text(dx, ctl::kWithoutPayout, mainPayout ? L"umowy bez wypłaty &głównej" : L"umowy bez wypłaty d&odatkowej");
  EnableDepartment(false);
}

void CWyplatyGen_DodajUpDlg::OnSaveData(CPtxDataExchange& dx) {
  DSX_Radio(dx, ctl::kAllDepartments, departmentMode);
  // Reset first, so that a department from an earlier pass cannot satisfy the check below when
  // nothing is selected now.
  department = kNoId;
  DSX_CBIdent(dx, ctl::kDepartment, department);
  DSX_Radio(dx, ctl::kAllContracts, way);
  if (departmentMode == 1 && department == kNoId) dx.AddError(ctl::kDepartment, L"Proszę wybrać dział.");
}

// Builds the query for the ids of contracts active in the month. A department filter needs the
// view, which has dzi_Id; otherwise the contract table is enough. Values other than 1 for
// departmentMode or way mean no such restriction.
std::wstring AddContractsQuery(DATE month, LONG departmentMode, LONG department, LONG way, bool mainPayout) {
  const std::wstring d = SqlOkDateW(month);
  const std::wstring active = ::payroll::generators::ActiveContractCondition(month);
  std::wstring q = departmentMode == 1
                       ? L"SELECT up_Id FROM vwPavUmowy WHERE " + active + L" AND  dzi_Id=" + std::to_wstring(department)
                       : L"SELECT up_Id FROM plb_Umowa WHERE " + active;
  // Leaves out contracts that already have a payout of the same kind on a list of the same
  // calendar month. DateDiff counts month boundaries, so with 31 March 2025 a list dated 1 March
  // is the same month (0) and one dated 1 April is not. The flag is 1 for main payouts and 0 for
  // additional ones.
  if (way == 1)
    q += L" AND NOT EXISTS( SELECT * FROM plb_Wyplata INNER JOIN plb_ListaPlac ON wyp_IdListyPlac=lp_Id WHERE "
         L"wyp_IdUmowy=up_Id AND DateDiff(month,lp_Miesiac," + d + L")=0 AND wyp_RozliczaECP=" +
         std::to_wstring(mainPayout ? 1 : 0) + L" )";
  return q;
}

// ---- contracts and components ----

CWyplatyGen_PpChosen::CWyplatyGen_PpChosen(bool contracts)
    : CWyplatyGen_PpBase(ChosenPage(contracts)), contracts_(contracts) {
  // Each link and its command in the grid's menu share one handler, so both ways act alike. Adding
  // in bulk is mapped for contracts alone, since the other page has no such link.
  MapControl(ctl::kAdd, HLN_CLICKED, [this] { OnAdd(); });
  if (contracts_) MapControl(ctl::kAddAll, HLN_CLICKED, [this] { OnAddAll(); });
  MapControl(ctl::kRemove, HLN_CLICKED, [this] { OnRemove(); });
  MapControl(ctl::kRemoveAll, HLN_CLICKED, [this] { OnRemoveAll(); });
  MapControl(ctl::kShowContract, HLN_CLICKED, [this] { OnShow(); });
  MapCommand(cmd::kAdd, [this] { OnAdd(); });
  if (contracts_) MapCommand(cmd::kAddAll, [this] { OnAddAll(); });
  MapCommand(cmd::kRemove, [this] { OnRemove(); });
  MapCommand(cmd::kRemoveAll, [this] { OnRemoveAll(); });
  MapCommand(cmd::kShow, [this] { OnShow(); });
  SetGridMenu(cnt_, contracts_ ? L"WypGenUP" : L"WypGenSP");
}

// Throws instead of returning null, so callers can chain calls on the result. It must therefore be
// called inside com::guard, which turns the throw into a result code.
ComPtr<IGeneratorWyplat_FromSP> CWyplatyGen_PpChosen::Source() const {
  ComPtr<IGeneratorWyplat_FromSP> sp = Face<IGeneratorWyplat_FromSP>();
  if (!sp) com::throw_error(E_NOINTERFACE);
  return sp;
}

// The generator holds the choice and the grid merely shows it, so the rows are asked for anew on
// each call.
ComPtr<db::Recordset> CWyplatyGen_PpChosen::Rows() const {
  ComPtr<IUnknown> rows;
  com::throw_if_failed(contracts_ ? Source()->get_Umowy(rows.put()) : Source()->get_Skladniki(rows.put()));
  return AsRecordset(rows.get());
}

BOOL CWyplatyGen_PpChosen::OnSetActive() {
  SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
  const HRESULT hr = com::guard([&] {
    // The first activation sets the grid up: columns, then the recordset, then the window. Later
    // activations just take fresh rows. The flag is set last, so a setup that failed halfway is
    // tried again next time.
    if (!created_) {
      ComPtr<IPtxInstance> instance = Instance();
      com::throw_if_failed(payroll::lists::ConfigureGrid(
          cnt_, contracts_ ? payroll::lists::WyplatyGenUmowyGrid() : payroll::lists::WyplatyGenSkladnikiGrid(),
          instance.get()));
      cnt_.SetTitle(contracts_ ? L"Umowy o pracę" : L"Składniki płacowe");
      com::throw_if_failed(cnt_.SetMainRecordset(Rows().get()));
      cnt_.Init(GetDlgItem(ctl::kGrid));
      created_ = true;
    } else {
      Reread();
    }
    return S_OK;
  });
  // The failure is told, but the page still becomes active.
  if (FAILED(hr)) Report(hr);
  return CWyplatyGen_PpBase::OnSetActive();
}

void CWyplatyGen_PpChosen::OnLoadData(CPtxDataExchange& dx) {
  ShowLabels(dx);
}

// Gives the grid a newly fetched recordset. Every handler that changes the choice calls it, since
// the grid is not told of changes in the generator.
void CWyplatyGen_PpChosen::Reread() {
  com::guard([&] { return cnt_.SetMainRecordset(Rows().get()); });
}

void CWyplatyGen_PpChosen::OnAdd() {
  LONG id = 0;
  const CLSID& list = contracts_ ? CLSID_HostEmploymentContractSelection : payroll::ui::CLSID_CoSkladnikLookup;
  // Anything but S_OK, such as a cancelled selection, ends here without a message.
  if (ChooseFromList(list, &id) != S_OK) return;
  const HRESULT hr = com::guard([&] { return contracts_ ? Source()->DodajUmowe(id) : Source()->DodajSkladnik(id); });
  if (FAILED(hr)) return Report(hr);
  Reread();
  // Comes after the re-read, because the added row has to be in the grid's recordset first.
  if (CBaseGrid* grid = cnt_.GetGrid()) grid->PostAdd(Variant(int32_t{id}));
}

void CWyplatyGen_PpChosen::OnRemove() {
  Variant id;
  // Without a current row, or with an empty id, there is nothing to remove.
  if (!cnt_.GetValueFromCurrentRow(L"Id", &id) || id.is_empty_or_null()) return;
  const HRESULT hr = com::guard([&] {
    return contracts_ ? Source()->UsunUmowe(id.to_long()) : Source()->UsunSkladnik(id.to_long());
  });
  if (FAILED(hr)) Report(hr, cnt_.GetGrid() ? cnt_.GetGrid()->GetSafeHwnd() : nullptr);
  // Runs after a refusal too, so the grid shows what the generator really holds.
  Reread();
}

void CWyplatyGen_PpChosen::OnRemoveAll() {
  CBaseGrid* grid = cnt_.GetGrid();
  // No current row is taken to mean an empty grid, and the generator is then left alone.
  if (!grid || grid->GetCurrentRow() < 0) return;
  const HRESULT hr = com::guard([&] { return contracts_ ? Source()->UsunUmowy() : Source()->UsunSkladniki(); });
  if (FAILED(hr)) Report(hr, grid->GetSafeHwnd());
  Reread();
}

void CWyplatyGen_PpChosen::OnShow() {
  Variant id;
  if (!cnt_.GetValueFromCurrentRow(L"Id", &id) || id.is_empty_or_null()) return;
  // The same Id column holds a contract or a component, depending on the page, so the class to
  // open is chosen to match.
  ShowObject(contracts_ ? CLSID_HostEmploymentContract : payroll::components::CLSID_CoSkladnikPlacowyPQV, id.to_long());
}

// Asks which contracts to add, finds them by query and offers them to the generator one by one.
// The month and the kind of payout come from the generator, so the search fits the run being
// prepared.
void CWyplatyGen_PpChosen::OnAddAll() {
  if (!contracts_) return;
  ComPtr<IPtxInstance> instance = Instance();
  const HRESULT hr = com::guard([&] {
    ComPtr<IGeneratorWyplat_FromSP> sp = Source();
    VARIANT_BOOL main = VARIANT_TRUE;
    com::throw_if_failed(sp->get_RozliczacECP(&main));
    CWyplatyGen_DodajUpDlg dlg(instance.get(), main != VARIANT_FALSE, this);
    // S_FALSE is a success code, so cancelling the dialog ends the work without an error report.
    if (dlg.DoModal() != IDOK) return S_FALSE;
    ComPtr<IGeneratorWyplat_Base> base = Face<IGeneratorWyplat_Base>();
    if (!base) return E_NOINTERFACE;
    DATE month = 0;
    com::throw_if_failed(base->GetMonth(&month));
    ComPtr<db::Connection> c = Connection();
    if (!c) return E_POINTER;
    auto rs = c->Execute(
        AddContractsQuery(month, dlg.departmentMode, dlg.department, dlg.way, dlg.mainPayout));
    std::vector<LONG> ids;
    // All ids are read before the first contract is added. The number is then known for the
    // progress window, and the adding does not run in the middle of an open result.
    for (; !rs->EndOfFile(); rs->MoveNext()) ids.push_back(rs->Fields()->Item(LONG{0})->Value().to_long());
    int added = 0, refused = 0;
    if (!ids.empty()) {
      payroll::generators::RunProgress progress(instance.get(), L"Dodawanie umów", static_cast<LONG>(ids.size()));
      for (LONG id : ids) {
        // A contract the generator refuses is counted, not told.
        if (SUCCEEDED(sp->DodajUmowe(id)))
          ++added;
        else
          ++refused;
        progress.Step();
      }
      progress.Close();
      // One re-read after the whole batch, not one per contract.
      Reread();
      if (CBaseGrid* grid = cnt_.GetGrid(); grid && grid->GetDataRowCount() > 0) grid->SetCurrentRow(0);
    }
    // Posted for an empty result too, as 0 of 0. With ten contracts found and two refused it tells
    // 8 of 10.
    PostHostMessage(instance.get(), GetSafeHwnd(), L"Liczba dodanych umów: %d (z %d).", added, added + refused);
    return S_OK;
  });
  if (FAILED(hr)) Report(hr);
}

// ---- the values ----

namespace {

// The drop-down of the Status column: the three statuses by their texts;
// any other text goes to the page as typed, which judges it.
class StatusControl final : public CGridCellControl {
 public:
  std::wstring DisplayText(const VARIANT& value) override {
    Variant v(value);
    if (v.is_empty_or_null()) return L"";
    const LONG n = v.to_long();
    // A number outside the three known statuses is shown as it is, so odd data stays visible.
    return n >= 0 && n < 3 ? kTexts[n] : std::to_wstring(n);
  }
  // Turns a known text into its number: "kwota" becomes 1. The match is exact. Other text is
  // passed on unchanged and no error is returned here; EndEdit later takes a typed "2" and refuses
  // "abc".
  std::wstring UserValue(std::wstring_view text, Variant* value) override {
    for (LONG n = 0; n < 3; ++n)
      if (text == kTexts[n]) {
        *value = Variant(int32_t{n});
        return L"";
      }
    *value = Variant(std::wstring(text));
    return L"";
  }

 private:
  // The position is the status number stored in the recordset, so the order must not change.
  static constexpr const wchar_t* kTexts[] = {L"definicja", L"kwota", L"brak"};
};

// The grid of the values page. It keeps no editing rules of its own: key presses and finished
// edits go to the page, which it does not own and which must outlive it.
class CWyplatyGen_PpUpSp_Grid final : public CEditGrid {
 public:
  explicit CWyplatyGen_PpUpSp_Grid(CWyplatyGen_PpSpWartosci* page) : page_(page) {}
  BOOL PreTranslateMessage(MSG* msg) override {
    // The page sees key presses first; a key it handles goes no further.
    if (msg->message == WM_KEYDOWN && page_->OnKeyDown(static_cast<UINT>(msg->wParam))) return TRUE;
    return CEditGrid::PreTranslateMessage(msg);
  }

 protected:
  void CustomizeColumn(const varimo::GridColumnDef& column, ::ui::CellStyle& style) override {
    // Column 6 is the status, the same number that EndEdit tests; a change must be made in both
    // places.
    if (column.columnId == 6) style.control = kStatusControl;
  }
  void RegisterUserControls() override { RegisterControl(kStatusControl, std::make_unique<StatusControl>()); }
  // The page writes the row itself: the grid's own edit is cancelled.
  BOOL OnValidateCell(int row, LONG columnId, const VARIANT& value) override {
    // Brings the edited value to text, the one form EndEdit takes. A status picked from the list
    // arrives as an integer, so 1 becomes "1"; an empty or null value becomes an empty text, which
    // EndEdit refuses for both editable columns.
    Variant v(value);
    std::wstring text;
    if (v.vt == VT_I4 || v.vt == VT_I2) text = std::to_wstring(v.to_long());
    else if (!v.is_empty_or_null()) text = v.to_wstring();
    page_->EndEdit(row, columnId, text);
    return FALSE;
  }

 private:
  CWyplatyGen_PpSpWartosci* page_;
};

}  // namespace

std::unique_ptr<CBaseGrid> CWyplatyGen_PpSpWartosci_Cnt::MakeGrid() const {
  return std::make_unique<CWyplatyGen_PpUpSp_Grid>(page_);
}

CWyplatyGen_PpSpWartosci::CWyplatyGen_PpSpWartosci() : CWyplatyGen_PpBase(ValuesPage()) {}

// Binds the grid once to the generator's recordset of values. The chooser pages fetch their rows
// at each activation; this page later just refreshes, so it shows changes as far as that same
// recordset carries them.
BOOL CWyplatyGen_PpSpWartosci::OnInitDialog() {
  const BOOL r = CWyplatyGen_PpBase::OnInitDialog();
  const HRESULT hr = com::guard([&] {
    ComPtr<IGeneratorWyplat_FromSP> sp = Face<IGeneratorWyplat_FromSP>();
    if (!sp) return E_NOINTERFACE;
    ComPtr<IPtxInstance> instance = Instance();
    com::throw_if_failed(
        payroll::lists::ConfigureGrid(cnt_, payroll::lists::WyplatyGenSpWartosciGrid(), instance.get()));
    cnt_.SetTitle(L"Wartości składników");
    ComPtr<IUnknown> values;
    com::throw_if_failed(sp->get_WybraneSkladniki(values.put()));
    com::throw_if_failed(cnt_.SetMainRecordset(AsRecordset(values.get()).get()));
    cnt_.Init(GetDlgItem(ctl::kGrid));
    return S_OK;
  });
  if (FAILED(hr)) Report(hr);
  return r;
}

BOOL CWyplatyGen_PpSpWartosci::OnSetActive() {
  // The last step of the wizard, hence Finish in place of Next.
  SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
  return CWyplatyGen_PpBase::OnSetActive();
}

void CWyplatyGen_PpSpWartosci::OnLoadData(CPtxDataExchange& dx) {
  ShowLabels(dx);
  cnt_.Refresh();
}

// Finds the record behind a grid row by its contract and component ids, not by position, so it
// does not depend on the grid's order. On success the recordset's cursor stays on that record,
// which Write relies on; null means no such row or record.
db::Recordset* CWyplatyGen_PpSpWartosci::RecordOf(int row) {
  CBaseGrid* grid = cnt_.GetGrid();
  db::Recordset* values = cnt_.GetMainRecordset();
  if (!grid || !values || row < 0) return nullptr;
  Variant contract, component;
  if (!grid->GetValueFromRow(row, L"IdUmowy", &contract) || !grid->GetValueFromRow(row, L"IdSkladnika", &component))
    return nullptr;
  // An empty recordset has no first record to move to.
  if (values->RecordCount() <= 0) return nullptr;
  for (values->MoveFirst(); !values->EndOfFile(); values->MoveNext()) {
    if (values->Fields()->Item(L"IdUmowy")->Value().to_long() == contract.to_long() &&
        values->Fields()->Item(L"IdSkladnika")->Value().to_long() == component.to_long())
      return values;
  }
  return nullptr;
}

// Stores status and amount in one update, so the two cannot disagree, and redraws the grid. The
// current row is set again afterwards, so the user stays on the row just edited.
void CWyplatyGen_PpSpWartosci::Write(int row, LONG status, const VARIANT& amount) {
  db::Recordset* values = RecordOf(row);
  if (!values) return;
  values->Fields()->Item(L"Status")->Value(Variant(int32_t{status}));
  values->Fields()->Item(L"Wartosc")->Value(Variant(amount));
  values->Update();
  cnt_.Refresh();
  if (CBaseGrid* grid = cnt_.GetGrid()) grid->SetCurrentRow(row);
}

// Takes over an edit the grid has finished. TRUE means it was written or concerns a column that
// cannot change; FALSE means the text was refused with a balloon and the record stays as it was.
BOOL CWyplatyGen_PpSpWartosci::EndEdit(int row, LONG columnId, std::wstring_view text) {
  if (columnId == 7) {
    CY amount{};
    // The user's locale: a comma or a point before the decimals, blanks
    // between the thousands.
    std::wstring typed;
    // Plain and no-break blanks are dropped and a comma becomes a point: "1 234,50" is parsed as
    // "1234.50".
    for (wchar_t ch : text) {
      if (ch == L' ' || ch == L'\u00a0') continue;
      typed += ch == L',' ? L'.' : ch;
    }
    Variant parsed(typed);
    if (typed.empty() || FAILED(VariantChangeType(&parsed, &parsed, 0, VT_CY))) {
      ShowBalloon(L"Wartość", L"Wpisz poprawnie kwotę.", ::ui::IconKind::Information);
      return FALSE;
    }
    amount = parsed.cyVal;
    Variant cy;
    cy.vt = VT_CY;
    cy.cyVal = amount;
    // Typing an amount also sets the status to amount, whatever it was before, so the user need
    // not change the status first.
    Write(row, kValueAmount, cy);
    return TRUE;
  }
  if (columnId == 6) {
    const std::wstring typed(text);
    wchar_t* end = nullptr;
    const long value = std::wcstol(typed.c_str(), &end, 10);
    // The whole text must be a number in the status range. For "1a" the parsing stops at the
    // letter and for "abc" it does not start, so in both cases the end pointer is not at the
    // terminator and the text is refused.
    if (typed.empty() || (end && *end != L'\0') || value < kValueDefinition || value > kValueNone) {
      ShowBalloon(L"Status", typed + L"Wybierz poprawną wartość.", ::ui::IconKind::Information);
      return FALSE;
    }
    Variant zero;
    zero.vt = VT_CY;
    zero.cyVal.int64 = 0;
    // Choosing the amount status starts from zero, which also replaces an amount already there:
    // 250 becomes 0. The other statuses carry no amount, so null is stored.
    Write(row, value, value == kValueAmount ? zero : Variant::null());
    return TRUE;
  }
  // The other columns cannot be changed: the edit is cancelled.
  return TRUE;
}

// Shortcuts for the status of the current row. TRUE tells the grid that the key is used up; other
// keys return FALSE and keep their usual effect.
BOOL CWyplatyGen_PpSpWartosci::OnKeyDown(UINT vk) {
  if (vk != 0x2D && vk != VK_DELETE && vk != 0x24) return FALSE;
  CBaseGrid* grid = cnt_.GetGrid();
  const int row = grid ? grid->GetCurrentRow() : -1;
  // Without a current row nothing is written, yet the key still counts as handled.
  if (row < 0) return TRUE;
  if (vk == 0x2D) {
    Variant status;
    // Acts just on a row marked as none and returns it to the definition, so this key cannot wipe
    // an amount the user typed.
    if (grid->GetValueFromRow(row, L"Status", &status) && status.to_long() == kValueNone)
      Write(row, kValueDefinition, Variant::null());
  } else {
    // These two keys write whatever the row held: delete marks it as none, the other returns it to
    // the definition. Both clear the amount.
    Write(row, vk == VK_DELETE ? kValueNone : kValueDefinition, Variant::null());
  }
  return TRUE;
}

}  // namespace payroll::genwizard
