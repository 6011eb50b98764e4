#include "payroll/ui/defpage.h"

#include "base/object/errorlist.h"
#include "payroll/ui/gridtables.h"
#include "payroll/ui/window.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/grid_format.h"

namespace payroll::ui {

using namespace def_ids;
using com::ComPtr;
using com::Variant;
using ::ui::DialogTemplate;
using ::ui::Kind;

namespace {

constexpr UINT kLinkMenuMessage = 0x8001;  // a link's drop-down menu

DialogTemplate DefPageTemplate() {
  DialogTemplate t;
  t.caption = L"Wartości";
  t.rect = {0, 0, 330, 230};
  t.controls = {{Kind::Static, kGrid, L""},
                {Kind::Hyperlink, kAddAmount, L"Dodaj kwotę"},
                {Kind::Hyperlink, kAddExpression, L"Dodaj definicję"},
                {Kind::Hyperlink, kAddScript, L"Dodaj skrypt"},
                {Kind::Hyperlink, kEdit, L"Popraw"},
                {Kind::Hyperlink, kShow, L"Pokaż"},
                {Kind::Hyperlink, kDelete, L"Usuń"},
                {Kind::Hyperlink, kChangeKind, L"Zmień typ definicji na"},
                {Kind::Hyperlink, kShowScript, L"Pokaż skrypt"},
                {Kind::Button, kCompareGrade, L"Porównaj 'kwotę' ze stawką zaszeregowania",
                 BS_AUTOCHECKBOX | WS_TABSTOP}};
  return t;
}

DialogTemplate PreviewTemplate() {
  DialogTemplate t;
  t.caption = L"Skrypt składnika";
  t.rect = {0, 0, 300, 200};
  t.controls = {{Kind::Static, kPreviewStrip, L""},
                {Kind::Edit, kPreviewText, L"", ES_MULTILINE | ES_READONLY | WS_TABSTOP},
                {Kind::Button, static_cast<UINT>(IDOK), L"Zamknij", BS_DEFPUSHBUTTON},
                {Kind::Button, ID_HELP, L"Pomoc"}};
  return t;
}

}  // namespace

// ---- the script preview ----

CSkladnikPlacowyDef_Skrypt::CSkladnikPlacowyDef_Skrypt(std::wstring script, ::ui::CWnd* parent)
    : CPtxDialog(PreviewTemplate(), parent), script_(std::move(script)) {
  SetColorWindowBkgnd(kPreviewStrip);
  SetFlxProfileSection(L"CSkladnikPlacowyDef_Skrypt");
}

BOOL CSkladnikPlacowyDef_Skrypt::OnInitDialog() {
  BOOL r = CPtxDialog::OnInitDialog();
  GetDlgItem(kPreviewText)->SetReadOnly(TRUE);
  return r;
}

void CSkladnikPlacowyDef_Skrypt::OnLoadData(CPtxDataExchange& dx) { DLX_Text(dx, kPreviewText, script_); }

// ---- the page ----

CSkladnikPlacowyPP_Def::CSkladnikPlacowyPP_Def(CCoSkladnikPlacowyPQV& object)
    : CPtxObjectPropertyPage(object.GetUnknown(), DefPageTemplate()), object_(object) {
  AddCtrlNoDisable(kShow);
  AddCtrlNoDisable(kShowScript);
  AddCtrlNoDisable(kGrid);
  gradeHidden_ = !HostAnswers(object, IID_HostFeatureCosts) && !HostAnswers(object, IID_HostFeatureGrade);
  kindMenu_.CreatePopupMenu();
  kindMenu_.AppendMenu(MF_STRING, kToAmount, L"&Kwota");
  kindMenu_.AppendMenu(MF_STRING, kToExpression, L"&Definicja");
  kindMenu_.AppendMenu(MF_STRING, kToScript, L"&Skrypt");
  contextMenu_.CreatePopupMenu();
  contextMenu_.AppendMenu(MF_STRING, kMenuAdd, L"&Dodaj");
  contextMenu_.AppendMenu(MF_STRING, kMenuEdit, L"&Popraw\tEnter");
  contextMenu_.AppendMenu(MF_STRING, kMenuDelete, L"&Usuń\tDelete");
}

CSkladnikPlacowyPP_Def::~CSkladnikPlacowyPP_Def() = default;

void CSkladnikPlacowyPP_Def::SubclassControls() {
  GetDlgItem(kChangeKind)->SendMessage(kLinkMenuMessage, 0, reinterpret_cast<LPARAM>(&kindMenu_));
}

BOOL CSkladnikPlacowyPP_Def::OnInitDialog() {
  ComPtr<IUnknown> host = HostOf(object_);
  const varimo::StaticGrid& grid = ComponentDefinitionColumns();
  com::throw_if_failed(cnt_.SetConfig(grid.list, grid.columns, grid.columnCount, grid.tables, grid.tableCount,
                                      host.get(), L"CSkladnikPlacowyPP_Def"));
  cnt_.SetTitle(L"Definicje wartości składnika");
  if (!gridMade_) {
    cnt_.Init(GetDlgItem(kGrid));
    gridMade_ = true;
  }
  com::throw_if_failed(cnt_.SetMainRecordset(object_.GetRecordset(components::kSetDefinicje).get()));
  MapControl(kAddAmount, HLN_CLICKED, [this] { Add(0); });
  MapControl(kAddExpression, HLN_CLICKED, [this] { Add(1); });
  MapControl(kAddScript, HLN_CLICKED, [this] { Add(2); });
  MapControl(kEdit, HLN_CLICKED, [this] { Edit(); });
  MapCommand(kEdit, [this] { Edit(); });
  MapControl(kShow, HLN_CLICKED, [this] { Show(); });
  MapControl(kDelete, HLN_CLICKED, [this] { Delete(); });
  MapControl(kChangeKind, HLN_CLICKED, [this] { ChooseKindFromMenu(); });
  MapControl(kShowScript, HLN_CLICKED, [this] { PreviewScript(); });
  MapCommand(kToAmount, [this] { ChangeKind(0); });
  MapCommand(kToExpression, [this] { ChangeKind(1); });
  MapCommand(kToScript, [this] { ChangeKind(2); });
  MapCommand(kMenuAdd, [this] { Add(0); });
  MapCommand(kMenuEdit, [this] { Edit(); });
  MapCommand(kMenuDelete, [this] { Delete(); });
  MapMessage(WM_CONTEXTMENU, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (!Grid() || !Grid()->Contains(reinterpret_cast<HWND>(wParam))) return DefWindowProc(WM_CONTEXTMENU, wParam, lParam);
    ShowContextMenu();
    return 0;
  });
  MapControl(kGrid, kGridAdd, [this] { Add(0); });
  MapControl(kGrid, kGridEdit, [this] { Edit(); });
  MapControl(kGrid, kGridDelete, [this] { Delete(); });
  MapControl(kGrid, kGridShow, [this] { Show(); });
  BOOL r = CPtxObjectPropertyPage::OnInitDialog();
  if (gradeHidden_) {
    GetDlgItem(kCompareGrade)->EnableWindow(FALSE);
    GetDlgItem(kCompareGrade)->ShowWindow(SW_HIDE);
  }
  return r;
}

BOOL CSkladnikPlacowyPP_Def::DestroyWindow() {
  gridMade_ = false;
  return CPtxObjectPropertyPage::DestroyWindow();
}

void CSkladnikPlacowyPP_Def::OnLoadData(CPtxDataExchange& dx) {
  DLX_Check(dx, kCompareGrade, CPtxFields(object_.GetRecordset(components::kSetSkladnik).get()),
            L"sp_PorownajZeStawkaZaszeregowania");
}

void CSkladnikPlacowyPP_Def::OnSaveData(CPtxDataExchange& dx) {
  DSX_Check(dx, kCompareGrade, CPtxFields(object_.GetRecordset(components::kSetSkladnik).get()),
            L"sp_PorownajZeStawkaZaszeregowania");
}

void CSkladnikPlacowyPP_Def::RefreshGrid() {
  if (Grid()) com::throw_if_failed(cnt_.Refresh());
}

bool CSkladnikPlacowyPP_Def::Editable() const { return object_.GetState() != PTX_STATE_LOADED; }

bool CSkladnikPlacowyPP_Def::SelectedId(LONG* id) const {
  Variant v;
  if (!Grid() || !Grid()->GetID(&v) || v.is_empty_or_null()) return false;
  *id = v.to_long();
  return true;
}

void CSkladnikPlacowyPP_Def::Report(HRESULT hr, UINT control) {
  ComPtr<IUnknown> host = HostOf(object_);
  ::ui::CWnd* at = GetDlgItem(control);
  ReportErrorToHost(host.get(), at ? at->GetSafeHwnd() : GetSafeHwnd(), hr, nullptr, IID_NULL);
}

void CSkladnikPlacowyPP_Def::Changed() {
  if (dlg_) {
    dlg_->SetModified();
    dlg_->RefreshValueHeader();
  } else {
    SetModified();
  }
}

void CSkladnikPlacowyPP_Def::Add(LONG kind) {
  if (!Editable()) return;
  LONG id = 0;
  const HRESULT hr = com::guard([&] { return object_.EdytujNowaDefinicje(kind, &id); });
  if (FAILED(hr)) return Report(hr, kGrid);
  if (hr != S_OK) return;
  if (Grid()) Grid()->PostAdd(Variant(int32_t{id}));
  Changed();
}

void CSkladnikPlacowyPP_Def::Edit() {
  LONG id = 0;
  if (!Editable() || !SelectedId(&id)) return;
  const HRESULT hr = com::guard([&] { return object_.EdytujDefinicje(id); });
  if (FAILED(hr)) return Report(hr, kGrid);
  if (hr != S_OK) return;
  Grid()->PostEdit(Variant(int32_t{id}));
  Changed();
}

void CSkladnikPlacowyPP_Def::Show() {
  LONG id = 0;
  if (!SelectedId(&id)) return;
  const HRESULT hr = com::guard([&] { return object_.PokazDefinicje(id); });
  if (FAILED(hr)) Report(hr, kGrid);
}

void CSkladnikPlacowyPP_Def::Delete() {
  LONG id = 0;
  if (!Editable() || !SelectedId(&id)) return;
  const HRESULT hr = com::guard([&] { return object_.UsunDefinicje(id); });
  if (FAILED(hr)) return Report(hr, kDelete);
  Grid()->PostDel(Variant(int32_t{id}));
  Changed();
}

void CSkladnikPlacowyPP_Def::ShowContextMenu() {
  const UINT id = static_cast<UINT>(contextMenu_.TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
  if (id) SendCommand(id);
}

void CSkladnikPlacowyPP_Def::ChooseKindFromMenu() {
  const UINT id = static_cast<UINT>(kindMenu_.TrackPopupMenu(TPM_RETURNCMD, 0, 0, this));
  if (id) SendCommand(id);
}

void CSkladnikPlacowyPP_Def::ChangeKind(LONG kind) {
  LONG id = 0;
  if (!Editable() || !SelectedId(&id)) return;
  const HRESULT hr = com::guard([&] { return object_.ZmienTyp(id, kind); });
  if (FAILED(hr)) Report(hr, kChangeKind);
  // The conversion may have changed the row in either case.
  RefreshGrid();
  Changed();
}

void CSkladnikPlacowyPP_Def::PreviewScript() {
  LONG id = 0;
  if (!SelectedId(&id)) return;
  com::Bstr script;
  const HRESULT hr = com::guard([&] { return object_.PodajSkryptDefinicji(id, script.put()); });
  std::wstring text;
  if (FAILED(hr)) Report(hr, kShowScript);
  else text = script.str();
  CSkladnikPlacowyDef_Skrypt preview(std::move(text), this);
  ComPtr<IUnknown> host = HostOf(object_);
  if (host) {
    ComPtr<IUnknown> skin;
    if (SUCCEEDED(host->QueryInterface(IID_IPtxSkin, skin.put_void()))) preview.SetSkin(skin.get());
  }
  preview.DoModal();
}

void CSkladnikPlacowyDef_Skrypt::AddFlexConstraints() {
  CPtxDialog::AddFlexConstraints();
  namespace f = ::ui;
  flex_.Clear();
  for (UINT id : {kPreviewText}) flex_.Add(id, f::kFlexGrowX | f::kFlexGrowY);
  for (UINT id : {static_cast<UINT>(IDOK), ID_HELP}) flex_.Add(id, f::kFlexMoveX | f::kFlexMoveY);
  flex_.Capture(*this);
}

}  // namespace payroll::ui
