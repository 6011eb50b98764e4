#include "payroll/ui/listsvc.h"

#include <vector>

#include "base/object/connection.h"
#include "base/object/rights.h"
#include "base/service/cmdhash.h"
#include "payroll/components/faces.h"
#include "payroll/components/skladnik.h"
#include "payroll/ui/gridtables.h"
#include "platform/com/error.h"
#include "platform/db/ado.h"
#include "platform/ui/controls.h"
#include "varimo/errors.h"
#include "varimo/fillers.h"
#include "varimo/grid_format.h"

namespace payroll::ui {

using namespace list_ids;
using com::ComPtr;
using com::Variant;
using ::ui::DialogTemplate;
using ::ui::Kind;

namespace {

constexpr LONG kFlagObjectType = 504;
const wchar_t* const kAll = L"(wszystkie)";

// The commands that scripts run by name through the automation module.
constexpr std::pair<const wchar_t*, UINT> kAutomationCommands[] = {
    {L"Dodaj składnik płacowy", ID_PTX_OBJECT_NEW},
    {L"Popraw obiekt", ID_PTX_OBJECT_EDIT},
    {L"Usuń obiekt", ID_PTX_OBJECT_DELETE},
    {L"Pokaż obiekt", ID_PTX_OBJECT_SHOW},
    {L"Powiel obiekt", ID_PTX_OBJECT_DUPLICATE},
    {L"Drukuj obiekt", ID_PTX_OBJECT_PRINT},
    {L"Aktywuj składnik płacowy", kActivate},
    {L"Dezaktywuj składnik płacowy", kDeactivate},
    {L"Ustaw flagę", kFlagSet},
    {L"Usuń flagę", kFlagRemove},
};

const varimo::GridFindParam kFind[] = {
    {L"SELECT DISTINCT sp_Id FROM plb_Skladnik ", L"sp_Nazwa like '%%%s%%'", L"według nazwy składnika",
     L"Wyszukaj składniki według nazwy składnika", nullptr, nullptr},
    {L"SELECT DISTINCT sp_Id FROM plb_Skladnik ", L"sp_Opis like '%%%s%%'", L"według opisu składnika",
     L"Wyszukaj składniki według opisu składnika", nullptr, nullptr},
    {L"SELECT DISTINCT sp_Id FROM plb_Skladnik ", L"sp_NazwaNaWydruku like '%%%s%%'", L"według nazwy na LP",
     L"Wyszukaj składniki według nazwy na LP", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
const varimo::GridFindParam kSelect[] = {
    {L"SELECT DISTINCT sp_Id FROM plb_Skladnik ", L"sp_Nazwa like '%%%s%%'", L"według nazwy składnika",
     L"Wybierz składniki według nazwy składnika", nullptr, nullptr},
    {L"SELECT DISTINCT sp_Id FROM plb_Skladnik ", L"sp_Opis like '%%%s%%'", L"według opisu składnika",
     L"Wybierz składniki według opisu składnika", nullptr, nullptr},
    {L"SELECT DISTINCT sp_Id FROM plb_Skladnik ", L"sp_NazwaNaWydruku like '%%%s%%'", L"według nazwy na LP",
     L"Wybierz składniki według nazwy na LP", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---- menus and templates ----

::ui::CMenu RowPopup(bool full) {
  ::ui::CMenu m;
  m.CreatePopupMenu();
  m.AppendMenu(MF_STRING, ID_PTX_OBJECT_NEW, full ? L"&Dodaj\tInsert" : L"&Dodaj");
  m.AppendMenu(MF_STRING, ID_PTX_OBJECT_DUPLICATE, L"Po&wiel\tCtrl+D");
  m.AppendMenu(MF_STRING, ID_PTX_OBJECT_EDIT, L"&Popraw\tEnter");
  m.AppendMenu(MF_STRING, ID_PTX_OBJECT_DELETE, L"&Usuń\tDelete");
  if (full) m.AppendMenu(MF_SEPARATOR);
  m.AppendMenu(MF_STRING, ID_PTX_OBJECT_SHOW, L"Po&każ\tF3");
  if (!full) {
    m.AppendMenu(MF_STRING, kFlagSet, L"Dodaj/zmień &flagę\tF2");
    m.AppendMenu(MF_STRING, kFlagRemove, L"Usuń fla&gę\tShift+F2");
  }
  m.AppendMenu(MF_STRING, ID_PTX_OBJECT_PRINT, L"D&rukuj\tCtrl+P");
  return m;
}

constexpr UINT kContextMenu = 2001;

void RegisterMenus() {
  static const bool done = [] {
    ::ui::CMenu context;
    context.CreateMenu();
    context.AppendMenu(MF_POPUP, RowPopup(false), L"GridPOpoup");
    ::ui::RegisterMenuTemplate(kContextMenu, std::move(context));
    return true;
  }();
  (void)done;
}

DialogTemplate FilterTemplate() {
  DialogTemplate t;
  t.controls = {{Kind::Static, IDC_STATIC, L"Składniki o statusie:"}, {Kind::ComboHyperlink, kFilterStatus, L""},
                {Kind::Static, IDC_STATIC, L", typu:"},                {Kind::ComboHyperlink, kFilterType, L""},
                {Kind::Static, IDC_STATIC, L", rodzaju:"},             {Kind::ComboHyperlink, kFilterKind, L""},
                {Kind::Static, IDC_STATIC, L", z flagą:"},             {Kind::ComboHyperlink, kFilterFlag, L""}};
  return t;
}

DialogTemplate TitleTemplate() {
  DialogTemplate t;
  t.controls = {{Kind::Hyperlink, kTitle, L"Składniki płacowe"},
                {Kind::Hyperlink, ID_PTX_OBJECT_NEW, L"Dodaj"},
                {Kind::Hyperlink, ID_PTX_OBJECT_DUPLICATE, L"Powiel"},
                {Kind::Hyperlink, ID_PTX_OBJECT_EDIT, L"Popraw"},
                {Kind::Hyperlink, ID_PTX_OBJECT_SHOW, L"Pokaż"},
                {Kind::Hyperlink, ID_PTX_OBJECT_PRINT, L"Drukuj"}};
  return t;
}

LONG ChosenIdent(::ui::CWnd& panel, UINT id, LONG fallback) {
  auto* list = panel.GetDlgItemAs<::ui::CItemListWnd>(id);
  const int sel = list ? list->GetCurSel() : -1;
  return sel < 0 ? fallback : static_cast<LONG>(list->GetItemData(sel));
}

}  // namespace

// ---- the filter panel ----

CSkladnikiPlacoweSvcViewFilter::CSkladnikiPlacoweSvcViewFilter(::ui::CWnd* parent)
    : CPtxFilterDlg(FilterTemplate(), parent), flag_(kFilterFlag) {
  SetCtrlIdsForModified(
      {{kFilterStatus, CBN_SELCHANGE}, {kFilterType, CBN_SELCHANGE}, {kFilterKind, CBN_SELCHANGE}, {kFilterFlag, CBN_SELCHANGE}});
}

void CSkladnikiPlacoweSvcViewFilter::OnLoadData(CPtxDataExchange& dx) {
  CB_ResetContent(dx, kFilterStatus);
  CB_Add(dx, kFilterStatus, kAll, -2);
  CB_Add(dx, kFilterStatus, L"aktywne", 1);
  CB_Add(dx, kFilterStatus, L"nieaktywne", 0);
  CB_ResetContent(dx, kFilterType);
  CB_Add(dx, kFilterType, kAll, -2);
  LB_FillTypySkladnika(dx, kFilterType);
  CB_ResetContent(dx, kFilterKind);
  CB_Add(dx, kFilterKind, kAll, -2);
  CB_Add(dx, kFilterKind, L"naliczenie", 0);
  CB_Add(dx, kFilterKind, L"potrącenie", 1);
  CB_Add(dx, kFilterKind, L"parametr", 2);
  DLX_CBIdent(dx, kFilterStatus, status);
  DLX_CBIdent(dx, kFilterType, type);
  DLX_CBIdent(dx, kFilterKind, kind);
  flag_.Load(dx);
}

void CSkladnikiPlacoweSvcViewFilter::OnSaveData(CPtxDataExchange& dx) {
  status = ChosenIdent(*this, kFilterStatus, -2);
  type = ChosenIdent(*this, kFilterType, -2);
  kind = ChosenIdent(*this, kFilterKind, -2);
  flag_.Save(dx);
}

std::wstring CSkladnikiPlacoweSvcViewFilter::BuildFilterSql() {
  std::wstring sql;
  const std::pair<const wchar_t*, LONG> parts[] = {{L"sp_Aktywny=", status}, {L"sp_Typ=", type}, {L"sp_Rodzaj=", kind}};
  for (const auto& [column, value] : parts) {
    if (value == -2) continue;
    if (!sql.empty()) sql += L" AND ";
    sql += column + std::to_wstring(value);
  }
  const std::wstring flag = flag_.Condition();
  if (!flag.empty()) {
    if (!sql.empty()) sql += L" AND ";
    sql += flag;
  }
  return sql;
}

void CSkladnikiPlacoweSvcViewFilter::ResetFilter() {
  status = type = kind = -2;
  flag_.Reset();
}

void CSkladnikiPlacoweSvcViewFilter::SaveFilterState(IStream* stream) {
  WriteStateLong(stream, status);
  WriteStateLong(stream, type);
  WriteStateLong(stream, kind);
  flag_.WriteState(stream);
}

void CSkladnikiPlacoweSvcViewFilter::LoadFilterState(IStream* stream, LONG version) {
  status = ReadStateLong(stream);
  type = ReadStateLong(stream);
  kind = ReadStateLong(stream);
  flag_.ReadState(stream, version);
}

// ---- the title window ----

CSkladnikiPlacoweSvcViewTitle::CSkladnikiPlacoweSvcViewTitle(::ui::CWnd* parent) : CPtxTitleWnd(TitleTemplate(), parent) {
  SetTitleControl(kTitle);
}

// ---- the window ----

CSkladnikiPlacoweSvcView::CSkladnikiPlacoweSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CPtxGridView(service, site, instance), _Ox2ServiceViewImpl(this) {
  RegisterMenus();
  const varimo::StaticGrid& grid = PayComponentListColumns();
  SetGridConfig(grid.list, grid.columns, grid.columnCount, grid.tables, grid.tableCount, grid.configName);
  GetContainer().SetSummaryGrid(TRUE);
  GetContainer().SetTitle(L"Słownik składników płacowych");
  SetContextMenu(kContextMenu, 0, ID_PTX_OBJECT_EDIT);
  SetObjectClass(0, components::CLSID_CoSkladnikPlacowyPQV, Variant::null());
  SetFlagSupport(std::make_unique<CUtFlagSupport>(instance, kComponentFlagGroup, kFlagObjectType,
                                                  components::CLSID_CoSkladnikPlacowyPQV));
  MapCommand(kActivate, [this] { SetSelectedActive(true); });
  MapCommand(kDeactivate, [this] { SetSelectedActive(false); });
}

CSkladnikiPlacoweSvcView::~CSkladnikiPlacoweSvcView() = default;

std::unique_ptr<CPtxTitleWnd> CSkladnikiPlacoweSvcView::CreateTitlePane() {
  return std::make_unique<CSkladnikiPlacoweSvcViewTitle>(this);
}

std::unique_ptr<CPtxFilterDlg> CSkladnikiPlacoweSvcView::CreateFilterPane() {
  auto panel = std::make_unique<CSkladnikiPlacoweSvcViewFilter>(this);
  panel->Flag().SetFlagSupport(GetFlagSupport(), 0);
  return panel;
}

std::wstring CSkladnikiPlacoweSvcView::GetFilterCondition() {
  auto* panel = dynamic_cast<CSkladnikiPlacoweSvcViewFilter*>(GetFilterPane());
  return panel ? panel->BuildFilterSql() : std::wstring();
}

const varimo::GridFindParam* CSkladnikiPlacoweSvcView::GetFindParameters() { return kFind; }
const varimo::GridFindParam* CSkladnikiPlacoweSvcView::GetSelectParameters() { return kSelect; }

BOOL CSkladnikiPlacoweSvcView::Preview::GetPreview(CBaseCnt*, VARIANT*, VARIANT* kind) {
  if (kind) SetKind(kind, kPreviewKind);
  return FALSE;
}

BOOL CSkladnikiPlacoweSvcView::OnCmdMsg(::ui::CmdMsg& msg) { return CPtxGridView::OnCmdMsg(msg); }

void CSkladnikiPlacoweSvcView::Tell(std::wstring_view text, std::wstring_view detail) {
  com::ComPtr<IPtxInstance> host = GetInstance();
  if (!host) return ShowHostMessage(text);
  com::Bstr t(text), d(detail);
  host->ShowMessage(t.get(), d.get(), GetSafeHwnd());
}

HRESULT CSkladnikiPlacoweSvcView::SetSelectedActive(bool active) {
  const Variant row = GetCurrentId();
  if (row.vt != VT_I4) return S_FALSE;
  if (FAILED(CheckOperationRight(GetInstanceUnknown(), kOpActivateComponent, GetSafeHwnd()))) return S_FALSE;
  ComPtr<IUnknown> unk;
  com::throw_if_failed(
      CoCreateInstance(components::CLSID_CoSkladnikPlacowyPQV, nullptr, 0x17, IID_IUnknown, unk.put_void()));
  OleRun(unk.get());
  auto item = unk.query<IPtxItem>();
  auto component = unk.query<ISkladnikPlacowyPQV>();
  if (!item || !component) com::throw_error(E_NOINTERFACE, L"The pay component has no IPtxItem.");
  com::throw_if_failed(item->Load(GetInstanceUnknown(), row));
  VARIANT_BOOL now = VARIANT_FALSE;
  com::throw_if_failed(component->get_Aktywny(&now));
  const VARIANT_BOOL wanted = active ? VARIANT_TRUE : VARIANT_FALSE;
  if ((now == VARIANT_TRUE) == active) {
    Tell(active ? kAlreadyActive : kAlreadyInactive, L"");
    return S_FALSE;
  }
  HRESULT hr = item->Edit();
  if (hr == S_OK) {
    hr = component->put_Aktywny(wanted);
    if (hr == S_OK) hr = item->Save();
    // The lock goes in every case; after a save nothing else changes.
    item->CancelEdit();
  }
  if (hr >= 0) {
    Tell(active ? kActivated : kDeactivated, L"");
  } else {
    const CGetErrorInfo info(hr, item.get(), IID_IPtxItem);
    Tell(active ? kActivationFailed : kDeactivationFailed, info.Description());
  }
  return hr;
}

// ---- the service ----

CCoSkladnikiPlacoweSvc::CCoSkladnikiPlacoweSvc() : _Ox2ServiceImpl(6121, 64) { m_nOx2Options = 64; }

std::unique_ptr<CPtxServiceView> CCoSkladnikiPlacoweSvc::CreateViewObject(IUnknown* site, IUnknown* instance) {
  return std::make_unique<CSkladnikiPlacoweSvcView>(this, site, instance);
}

bool CCoSkladnikiPlacoweSvc::GetModuleMenu(::ui::CMenu* menu) {
  menu->CreateMenu();
  menu->AppendMenu(MF_POPUP, RowPopup(true), L"&Składnik");
  ::ui::CMenu operations;
  operations.CreatePopupMenu();
  operations.AppendMenu(MF_STRING, kFlagSet, L"Dodaj/zmień &flagę\tF2");
  operations.AppendMenu(MF_STRING, kFlagRemove, L"Usuń fla&gę\tShift+F2");
  operations.AppendMenu(MF_SEPARATOR);
  operations.AppendMenu(MF_STRING, kActivate, L"Ustaw jako &aktywny");
  operations.AppendMenu(MF_STRING, kDeactivate, L"Ustaw jako &nieaktywny");
  menu->AppendMenu(MF_POPUP, std::move(operations), L"&Operacje");
  return true;
}

std::vector<PTX_PARAM_MENU_ENTRY> CCoSkladnikiPlacoweSvc::GetParameterMenu(int* popupPosition) {
  if (popupPosition) *popupPosition = 1;
  return {{L"Parametry &skryptów", components::CLSID_CoParametrySkrypty, Variant(int32_t{1}), true}};
}

std::span<const PTX_TOOLBAR_BUTTON> CCoSkladnikiPlacoweSvc::GetToolbarButtons() const {
  static const PTX_TOOLBAR_BUTTON buttons[] = {{ID_PTX_OBJECT_NEW, 9, 0, 0, L"Dodaj (Insert)", 0},
                                               {ID_PTX_OBJECT_EDIT, 10, 0, 0, L"Popraw (Enter)", 0},
                                               {ID_PTX_OBJECT_SHOW, 11, 0, 0, L"Pokaż (F3)", 0},
                                               {ID_PTX_OBJECT_PRINT, 12, 0, 0, L"Drukuj (Ctrl+P)", 0}};
  return buttons;
}

std::span<const PTX_NAMED_COMMAND> CCoSkladnikiPlacoweSvc::GetNamedCommands() const {
  static const std::vector<PTX_NAMED_COMMAND> named = [] {
    std::vector<PTX_NAMED_COMMAND> out;
    for (const auto& [name, id] : kAutomationCommands) out.push_back({CommandNameHash(name), name, id});
    return out;
  }();
  return named;
}

HRESULT CCoSkladnikiPlacoweSvc::CreateView(IUnknown* site, IUnknown* context) {
  // The extension number of the module's template.
  com::guard([&]() -> HRESULT {
    extension_ = 0;
    com::ComPtr<IPtxDataFactory> factory;
    if (!context || FAILED(context->QueryInterface(IID_IPtxDataFactory, factory.put_void())) || !factory) return S_FALSE;
    auto c = pavento::FactoryConnection(factory.get(), pavento::ConnectionKind::kQuery);
    if (!c) return S_FALSE;
    LONG module = 0;
    com::throw_if_failed(GetModuleId(&module));
    const LONG tmpl = Ox2TemplateModule(*c, module);
    if (tmpl <= 0) return S_FALSE;
    // A company without the custom-object definitions has none.
    LONG rows = 0;
    com::guard([&]() -> HRESULT {
      auto rs = c->Execute(L"select fod_Id from fo_ObiektDefinicja where fod_IdModulu = ?", {Variant(int32_t{tmpl})});
      for (; rs && !rs->EndOfFile() && rows < 2; rs->MoveNext()) ++rows;
      return S_OK;
    });
    extension_ = rows == 1 ? 1000000000 : tmpl * 1000;
    return S_OK;
  });
  return _Ox2ServiceImpl::CreateView(site, context);
}

}  // namespace payroll::ui
