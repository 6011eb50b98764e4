/*
 * Supplies the two list modules for payroll templates, one for list definitions and one for pay
 * sets, from a single implementation. Each service creates its view and hands out its menu,
 * toolbar buttons and named commands; the shared base view takes what differs from a
 * TemplateListSpec, above all the printable flag. Menus, title links, shortcuts and named commands
 * use the same command ids, so a command added in one place usually has to be added in the others.
 * The filter panel keeps its choice in flag_, and the view asks the panel for the SQL condition.
 */
#include "payroll/lists/listsvc.h"

#include <vector>

#include "base/automation/common.h"
#include "base/object/rights.h"
#include "base/service/ox2.h"
#include "base/service/cmdhash.h"
#include "payroll/lists/grids.h"
#include "payroll/lists/szablon.h"
#include "payroll/lists/szablonzp.h"
#include "platform/ui/controls.h"

namespace payroll::lists {

using namespace tlist;
using com::Variant;
using ::ui::DialogTemplate;
using ::ui::Kind;

namespace {

constexpr UINT kTemplatesContextMenu = 2055, kPaySetsContextMenu = 2054;

// Filled by position, so the values must follow the member order of TemplateListSpec. The false
// here is the printable flag, which keeps printing out of the menus and title links.
const TemplateListSpec kTemplatesSpec{L"Szablony list płac", L"Definicje list płac", CLSID_CoSzablonLP,
                                      kTemplateFlagGroup,    kTemplateObjectType,    false,
                                      kTemplatesContextMenu, L"Pavento.SzablonyLP",  L"Szablony_list_plac"};
const TemplateListSpec kPaySetsSpec{L"Szablony zestawów płacowych",
                                    L"Zestawy płacowe",
                                    CLSID_CoSzablonZP,
                                    kPaySetFlagGroup,
                                    kPaySetObjectType,
                                    true,
                                    kPaySetsContextMenu,
                                    L"Pavento.SzablonZestawyPlacowe",
                                    L"Szablony_zestawow_placowych"};

// The row popup of a list: the window menu's (full) or the context menu's.
::ui::CMenu RowPopup(bool printable, bool context) {
  ::ui::CMenu m;
  // Text after the tab is only a caption; Ctrl+D, F2 and Shift+F2 take effect through Shortcuts().
  // The flag commands go in only for the context menu, as the window menu has them under its own
  // operations popup.
  m.CreatePopupMenu();
  m.AppendMenu(MF_STRING, ID_PTX_OBJECT_NEW, L"&Dodaj\tInsert");
  m.AppendMenu(MF_STRING, ID_PTX_OBJECT_DUPLICATE, L"Po&wiel\tCtrl+D");
  m.AppendMenu(MF_STRING, ID_PTX_OBJECT_EDIT, L"&Popraw\tEnter");
  m.AppendMenu(MF_STRING, ID_PTX_OBJECT_DELETE, L"&Usuń\tDelete");
  m.AppendMenu(MF_SEPARATOR);
  m.AppendMenu(MF_STRING, ID_PTX_OBJECT_SHOW, L"Po&każ\tF3");
  if (context) {
    m.AppendMenu(MF_SEPARATOR);
    m.AppendMenu(MF_STRING, kFlagSet, L"Dodaj/zmień &flagę\tF2");
    m.AppendMenu(MF_STRING, kFlagRemove, L"Usuń fla&gę\tShift+F2");
    // Sets printing apart from the flag commands. Without them, in the window menu, it follows
    // Pokaż in the same group.
    if (printable) m.AppendMenu(MF_SEPARATOR);
  }
  if (printable) m.AppendMenu(MF_STRING, ID_PTX_OBJECT_PRINT, L"D&rukuj\tCtrl+P");
  return m;
}

const wchar_t* PopupName(bool printable) { return printable ? L"&Zestaw" : L"&Lista płac"; }

void RegisterMenus() {
  // Each view's construction calls this, but the static initialiser runs once, so whichever view
  // comes first registers the menus of both lists.
  static const bool done = [] {
    for (bool printable : {false, true}) {
      ::ui::CMenu context;
      context.CreateMenu();
      context.AppendMenu(MF_POPUP, RowPopup(printable, true), PopupName(printable));
      ::ui::RegisterMenuTemplate(printable ? kPaySetsContextMenu : kTemplatesContextMenu, std::move(context));
    }
    return true;
  }();
  (void)done;
}

bool ModuleMenu(::ui::CMenu* menu, bool printable) {
  menu->CreateMenu();
  // The false leaves the flag commands out of the row popup, since they are added in the second
  // popup below.
  menu->AppendMenu(MF_POPUP, RowPopup(printable, false), PopupName(printable));
  ::ui::CMenu operations;
  operations.CreatePopupMenu();
  operations.AppendMenu(MF_STRING, kFlagSet, L"Dodaj/zmień &flagę\tF2");
  operations.AppendMenu(MF_STRING, kFlagRemove, L"Usuń fla&gę\tShift+F2");
  menu->AppendMenu(MF_POPUP, std::move(operations), L"&Operacje");
  return true;
}

// Shared by both services. GetToolbarButtons returns a span over it, so it needs static storage.
constexpr PTX_TOOLBAR_BUTTON kButtons[] = {{ID_PTX_OBJECT_NEW, 9, ID_PTX_OBJECT_NEW, 0, L"Dodaj (Insert)", 0},
                                           {ID_PTX_OBJECT_EDIT, 10, ID_PTX_OBJECT_EDIT, 0, L"Popraw (Enter)", 0},
                                           {ID_PTX_OBJECT_SHOW, 11, ID_PTX_OBJECT_SHOW, 0, L"Pokaż (F3)", 0}};

std::vector<PTX_NAMED_COMMAND> NamedCommands(std::initializer_list<std::pair<const wchar_t*, UINT>> commands) {
  std::vector<PTX_NAMED_COMMAND> out;
  for (const auto& [name, id] : commands) out.push_back({CommandNameHash(name), name, id});
  return out;
}

DialogTemplate FilterTemplate() {
  DialogTemplate t;
  t.controls = {{Kind::Static, kFilterLabel, L"Zestawy z flagą:"}, {Kind::ComboHyperlink, kFilterFlag, L""}};
  return t;
}

class TitleWnd final : public CPtxTitleWnd {
 public:
  // Template is static because it runs for the base constructor, before this object's own part
  // exists.
  TitleWnd(const TemplateListSpec& spec, ::ui::CWnd* parent) : CPtxTitleWnd(Template(spec), parent) {
    SetTitleControl(kTitle);
  }

 private:
  static DialogTemplate Template(const TemplateListSpec& spec) {
    DialogTemplate t;
    t.controls = {{Kind::Hyperlink, kTitle, spec.titleText},
                  {Kind::Hyperlink, ID_PTX_OBJECT_NEW, L"Dodaj"},
                  {Kind::Hyperlink, ID_PTX_OBJECT_EDIT, L"Popraw"}};
    if (spec.printable) t.controls.emplace_back(Kind::Hyperlink, ID_PTX_OBJECT_PRINT, L"Drukuj");
    t.controls.emplace_back(Kind::Hyperlink, ID_PTX_OBJECT_DUPLICATE, L"Powiel");
    t.controls.emplace_back(Kind::Hyperlink, ID_PTX_OBJECT_SHOW, L"Pokaż");
    return t;
  }
};

// Ctrl+D, F2 and Shift+F2.
std::vector<svc::ModuleShortcut> Shortcuts() {
  // Modifier 2 is Ctrl, 1 is Shift and 0 none; 0x71 is the virtual key of F2.
  return {{'D', 2, ID_PTX_OBJECT_DUPLICATE}, {0x71, 0, kFlagSet}, {0x71, 1, kFlagRemove}};
}

}  // namespace

// ---- the filter panel ----

CSzablonyFilterWnd::CSzablonyFilterWnd(::ui::CWnd* parent)
    : CPtxFilterDlg(FilterTemplate(), parent), flag_(kFilterFlag, kFilterStateVersion) {
  SetCtrlIdsForModified({{kFilterFlag, CBN_SELCHANGE}});
}

void CSzablonyFilterWnd::OnLoadData(CPtxDataExchange& dx) { flag_.Load(dx); }
void CSzablonyFilterWnd::OnSaveData(CPtxDataExchange& dx) { flag_.Save(dx); }

std::wstring CSzablonyFilterWnd::BuildFilterSql() {
  // With a window open the combo may hold a newer choice than flag_, so it is read first. Without
  // one, flag_ still has the state last loaded or reset.
  if (GetSafeHwnd()) SaveData();
  return flag_.Condition();
}

void CSzablonyFilterWnd::ResetFilter() {
  flag_.Reset();
  // The combo must show the reset value at once: otherwise the next BuildFilterSql or
  // SaveFilterState would read the old choice back into flag_.
  if (GetSafeHwnd()) LoadData();
}

void CSzablonyFilterWnd::SaveFilterState(IStream* stream) {
  if (GetSafeHwnd()) SaveData();
  flag_.WriteState(stream);
}

// Fills flag_ alone; an open panel shows the new state at its next LoadData.
void CSzablonyFilterWnd::LoadFilterState(IStream* stream, LONG version) { flag_.ReadState(stream, version); }

// ---- the windows ----

CSzablonyListView::CSzablonyListView(const TemplateListSpec& spec, CComPtxService* service, IUnknown* site,
                                     IUnknown* instance)
    : CPtxGridView(service, site, instance), spec_(spec) {
  // The menu has to be registered before the id set below is looked up.
  RegisterMenus();
  const GridTables& grid = spec.printable ? ZestawyPlacoweGrid() : SzablonyLPGrid();
  SetGridConfig(grid.list, grid.columns, grid.columnCount, grid.tables, grid.tableCount, grid.configName);
  SetViewConfigName(spec.viewConfigName);
  SetViewMode(3);
  GetContainer().SetSummaryGrid(TRUE);
  SetContextMenu(spec.contextMenu, 0, ID_PTX_OBJECT_EDIT);
  SetObjectClass(0, spec.objectClass, Variant::null());
  // The same version constant goes to flag_ in the filter panel, so the view and the panel agree
  // on the format of the stored state.
  SetFilterStateVersion(kFilterStateVersion);
  SetShortcuts(Shortcuts());
  // Set here so that it exists when CreateFilterPane passes it on.
  SetFlagSupport(std::make_unique<CUtFlagSupport>(instance, spec.flagGroup, spec.objectType, spec.objectClass));
}

CSzablonyListView::~CSzablonyListView() = default;

std::unique_ptr<CPtxTitleWnd> CSzablonyListView::CreateTitlePane() { return std::make_unique<TitleWnd>(spec_, this); }

std::unique_ptr<CPtxFilterDlg> CSzablonyListView::CreateFilterPane() {
  auto panel = std::make_unique<CSzablonyFilterWnd>(this);
  // Lets the filter work with the flag group and object type of this view's spec.
  panel->Flag().SetFlagSupport(GetFlagSupport(), kFilterStateVersion);
  return panel;
}

std::wstring CSzablonyListView::GetFilterCondition() {
  CSzablonyFilterWnd* panel = Filter();
  // Before the panel exists there is nothing to filter by, so the condition is empty.
  return panel ? panel->BuildFilterSql() : std::wstring();
}

CSzablonyLPSvcView::CSzablonyLPSvcView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CSzablonyListView(kTemplatesSpec, service, site, instance), _Ox2ServiceViewImpl(this) {}

HRESULT CSzablonyLPSvcView::OnDuplicateObject(UINT classIndex) {
  const HRESULT hr = CheckPrintRight(GetInstanceUnknown(), kDuplicateRight, GetSafeHwnd());
  // Anything but S_OK stops the copy, so a success code such as S_FALSE counts as a refusal too
  // and reaches the caller.
  if (hr != S_OK) return hr;
  return CSzablonyListView::OnDuplicateObject(classIndex);
}

BOOL CSzablonyLPSvcView::XCB::GetPreview(CBaseCnt*, VARIANT*, VARIANT* kind) {
  SetKind(kind, kPreviewKind);
  return TRUE;
}

CZestawyPlacoweView::CZestawyPlacoweView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : CSzablonyListView(kPaySetsSpec, service, site, instance), _Ox2ServiceViewImpl(this) {}

// ---- the services ----

HRESULT RunTemplateListOperation(CComPtxService& service, LONG operationId) {
  // guard turns an exception, such as the one thrown for a missing connection, into an HRESULT, so
  // none reaches the caller of the service.
  return com::guard([&]() -> HRESULT {
    com::ComPtr<db::Connection> c = service.GetConnectionSelect();
    if (!c) com::throw_error(E_FAIL, L"Brak połączenia z bazą danych.");
    LONG module = 0;
    const HRESULT got = service.GetModuleId(&module);
    if (FAILED(got)) return got;
    const HRESULT hr = ::RunModuleOperation(*c, service.GetInstance(), module, operationId);
    // Only an unknown or a disallowed operation is reported below. Success and every other failure
    // go back unchanged.
    if (hr != OX2_E_OPERATIONNOTFOUND && hr != OX2_E_OPERATIONNOTALLOWED) return hr;
    // Takes away the description left by the failed run, so that ReportServiceError starts without
    // it.
    com::take_error_description();
    return qva::ReportServiceError(nullptr, hr);
  });
}

HRESULT CCoSzablonyLPSvc::RunModuleOperation(LONG operationId) { return RunTemplateListOperation(*this, operationId); }

HRESULT CCoZestawyPlacoweSvc::RunModuleOperation(LONG operationId) {
  return RunTemplateListOperation(*this, operationId);
}

CCoSzablonyLPSvc::CCoSzablonyLPSvc() = default;

std::unique_ptr<CPtxServiceView> CCoSzablonyLPSvc::CreateViewObject(IUnknown* site, IUnknown* instance) {
  return std::make_unique<CSzablonyLPSvcView>(this, site, instance);
}

bool CCoSzablonyLPSvc::GetModuleMenu(::ui::CMenu* menu) { return ModuleMenu(menu, false); }

std::span<const PTX_TOOLBAR_BUTTON> CCoSzablonyLPSvc::GetToolbarButtons() const { return kButtons; }

std::span<const PTX_NAMED_COMMAND> CCoSzablonyLPSvc::GetNamedCommands() const {
  // Static, because the returned span points into it; built once, at the first call.
  static const std::vector<PTX_NAMED_COMMAND> named = NamedCommands({{L"Dodaj definicję LP", ID_PTX_OBJECT_NEW},
                                                                     {L"Powiel obiekt", ID_PTX_OBJECT_DUPLICATE},
                                                                     {L"Popraw obiekt", ID_PTX_OBJECT_EDIT},
                                                                     {L"Usuń obiekt", ID_PTX_OBJECT_DELETE},
                                                                     {L"Pokaż obiekt", ID_PTX_OBJECT_SHOW},
                                                                     {L"Ustaw flagę", kFlagSet},
                                                                     {L"Usuń flagę", kFlagRemove}});
  return named;
}

CCoZestawyPlacoweSvc::CCoZestawyPlacoweSvc() = default;

// The pointer given for the marker comes from the base's own QueryInterface, so it carries a
// reference like any other and the caller must release it.
HRESULT CCoZestawyPlacoweSvc::QueryInterface(REFIID riid, void** ppv) {
  // The marker adds no method: the object's IUnknown serves as it.
  if (riid == iid_of<IZestawyPlacoweSvc>()) return _Ox2ServiceImpl::QueryInterface(IID_IUnknown, ppv);
  return _Ox2ServiceImpl::QueryInterface(riid, ppv);
}

std::unique_ptr<CPtxServiceView> CCoZestawyPlacoweSvc::CreateViewObject(IUnknown* site, IUnknown* instance) {
  return std::make_unique<CZestawyPlacoweView>(this, site, instance);
}

bool CCoZestawyPlacoweSvc::GetModuleMenu(::ui::CMenu* menu) { return ModuleMenu(menu, true); }

// Printing has no toolbar button even here; it is reached by the menus, the title link and the
// named command.
std::span<const PTX_TOOLBAR_BUTTON> CCoZestawyPlacoweSvc::GetToolbarButtons() const { return kButtons; }

std::span<const PTX_NAMED_COMMAND> CCoZestawyPlacoweSvc::GetNamedCommands() const {
  // Differs from the template list's table in the name for adding and in the extra print command.
  static const std::vector<PTX_NAMED_COMMAND> named = NamedCommands({{L"Dodaj zestaw płacowy", ID_PTX_OBJECT_NEW},
                                                                     {L"Powiel obiekt", ID_PTX_OBJECT_DUPLICATE},
                                                                     {L"Popraw obiekt", ID_PTX_OBJECT_EDIT},
                                                                     {L"Usuń obiekt", ID_PTX_OBJECT_DELETE},
                                                                     {L"Pokaż obiekt", ID_PTX_OBJECT_SHOW},
                                                                     {L"Drukuj obiekt", ID_PTX_OBJECT_PRINT},
                                                                     {L"Ustaw flagę", kFlagSet},
                                                                     {L"Usuń flagę", kFlagRemove}});
  return named;
}

}  // namespace payroll::lists
