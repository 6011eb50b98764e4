#include "base/service/service.h"

#include <atomic>
#include <cwctype>

#include "base/object/rights.h"
#include "base/object/connection.h"
#include "base/service/cmdhash.h"
#include "base/service/view.h"
#include "base/service/filterpanel.h"
#include "base/service/titlewnd.h"
#include "platform/db/ado.h"
#include "varimo/messages.h"

namespace {

std::atomic<int> g_waitDepth{0};

// An HWND's window, or null.
ui::CWnd* window_of(IUnknown* site) {
  if (!site) return nullptr;
  com::ComPtr<IOleWindow> w;
  if (FAILED(site->QueryInterface(iid_of<IOleWindow>(), w.put_void())) || !w) return nullptr;
  HWND h = nullptr;
  if (FAILED(w->GetWindow(&h)) || !h) return nullptr;
  return ui::CWnd::FromHandle(h);
}

bool parse_decimal(std::wstring_view text, UINT* out) {
  if (text.empty() || text.size() > 9) return false;
  UINT v = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    v = v * 10 + static_cast<UINT>(c - L'0');
  }
  *out = v;
  return true;
}

constexpr HRESULT E_OPERATION_NOT_FOUND = PAVENTO_HR(0x80041530);
constexpr HRESULT E_OPERATION_NOT_ALLOWED = PAVENTO_HR(0x80041531);

}  // namespace

int WaitCursorDepth() { return g_waitDepth.load(); }
CWaitCursor::CWaitCursor() { ++g_waitDepth; }
CWaitCursor::~CWaitCursor() { --g_waitDepth; }

CComPtxService::CComPtxService(LONG descriptor1, LONG descriptor2)
    : descriptor1_(descriptor1), descriptor2_(descriptor2) {}

CComPtxService::~CComPtxService() {
  Unmerge();
  if (view_) view_->DestroyWindow();
  view_.reset();
}

HRESULT CComPtxService::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = GetServiceClassId();
  return S_OK;
}

HRESULT CComPtxService::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && (riid == iid_of<IPtxWnd>() || riid == iid_of<IOleWindow>())) {
    *ppv = static_cast<IPtxServiceView*>(this);
    AddRef();
    return S_OK;
  }
  return Object::QueryInterface(riid, ppv);
}

HRESULT CComPtxService::ReportError(HRESULT hr, std::wstring_view text, REFIID iid) {
  return com::set_error_info(hr, text.empty() ? varimo::message_text(hr) : std::wstring(text), iid);
}

// ---- IPtxService

HRESULT CComPtxService::Init(IUnknown* site, VARIANT parameter) {
  HR_TRY
    site_ = site;
    parameter_ = parameter;
    // A site that is the host instance is also the service's instance.
    com::ComPtr<IPtxInstance> inst;
    if (site && SUCCEEDED(site->QueryInterface(IID_IPtxInstance, inst.put_void())) && inst) instance_ = site;
    return S_OK;
  HR_CATCH
}

HRESULT CComPtxService::GetAutomationObject(IUnknown** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  com::ComPtr<IUnknown> part = automation_part();
  if (!part) return E_NOTIMPL;
  *object = part.detach();
  return S_OK;
}

com::ComPtr<IPtxInstance> CComPtxService::GetPtxInstance() const {
  com::ComPtr<IPtxInstance> p;
  if (instance_) instance_->QueryInterface(IID_IPtxInstance, p.put_void());
  return p;
}

com::ComPtr<db::Connection> CComPtxService::GetConnection() const {
  return pavento::FactoryConnection(instance_.query<IPtxDataFactory>().get());
}

com::ComPtr<db::Connection> CComPtxService::GetConnectionSelect() const {
  return pavento::FactoryConnection(instance_.query<IPtxDataFactory>().get(), pavento::ConnectionKind::kQuery);
}

void CComPtxService::ReadDefinition() {
  if (!moduleId_) return;
  auto c = GetConnection();
  if (!c) return;
  LONG user = 0;
  com::ComPtr<IHostUserInfo> info;
  if (instance_ && SUCCEEDED(instance_->QueryInterface(IID_IHostUserInfo, info.put_void())) && info) info->GetUserId(&user);
  definition_ = std::make_unique<svc::ModuleDefinition>(svc::ModuleDefinition::Read(*c, moduleId_, user));
}

// ---- IPtxServiceView

HRESULT CComPtxService::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = view_ ? view_->GetSafeHwnd() : nullptr;
  return view_ ? S_OK : E_FAIL;
}

HRESULT CComPtxService::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT CComPtxService::GetGridObject(LONG operation, VARIANT value, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!view_) return E_FAIL;
  return com::guard([&] { return view_->GetGridObject(operation, value, out); });
}

HRESULT CComPtxService::CheckOpenRight() {
  LONG op = GetOpenOperation();
  if (!op || !instance_) return S_OK;
  com::ComPtr<IHostRightsBypass> bypass;
  if (SUCCEEDED(instance_->QueryInterface(IID_IHostRightsBypass, bypass.put_void())) && bypass) return S_OK;
  auto inst = GetPtxInstance();
  if (!inst) return S_OK;
  std::wstring refusal;
  HRESULT hr = AskOperationRight(inst.get(), op, &refusal);
  if (SUCCEEDED(hr)) return S_OK;
  return ReportError(hr, refusal, IID_IPtxServiceView);
}

LONG CComPtxService::GetParameterRight() {
  com::ComPtr<IHostProduct> product;
  if (!instance_ || FAILED(instance_->QueryInterface(IID_IHostProduct, product.put_void())) || !product)
    return PTX_RIGHT_PARAMS_STANDARD;
  VARIANT_BOOL yes = VARIANT_FALSE;
  com::throw_if_failed(product->IsERP(&yes));
  if (yes) return PTX_RIGHT_PARAMS_ERP;
  com::throw_if_failed(product->IsPK(&yes));
  return yes ? PTX_RIGHT_PARAMS_PK : PTX_RIGHT_PARAMS_STANDARD;
}

HRESULT CComPtxService::CreateView(IUnknown* site, IUnknown* context) {
  HR_TRY
    if (view_) return S_OK;
    if (context) {
      com::ComPtr<IPtxInstance> inst;
      if (SUCCEEDED(context->QueryInterface(IID_IPtxInstance, inst.put_void())) && inst) instance_ = context;
    }
    if (!instance_) return ReportError(E_INVALIDARG, L"Brak instancji programu.", IID_IPtxServiceView);
    if (HRESULT hr = CheckOpenRight(); FAILED(hr)) return hr;
    if (HRESULT hr = CheckAccess(); FAILED(hr)) return hr;
    ReadDefinition();
    std::unique_ptr<CPtxServiceView> view = CreateViewObject(site ? site : site_.get(), instance_.get());
    if (!view) return ReportError(E_FAIL, L"Nie udało się utworzyć okna modułu.", IID_IPtxServiceView);
    view->SetOwner(view->GetService());
    ui::CWnd* parent = window_of(site);
    if (!parent) parent = window_of(site_.get());
    if (!parent) parent = ui::AfxGetMainWnd();
    ui::CMenu menu;
    BuildMenu(&menu, &params_);
    view->SetViewMenu(std::move(menu));
    view->SetToolbarButtons(GetToolbarButtons());
    if (definition_) view->SetShortcuts(definition_->shortcuts);
    if (!view->CreateView(parent)) return ReportError(E_FAIL, L"Nie udało się utworzyć okna modułu.", IID_IPtxServiceView);
    view_ = std::move(view);
    return S_OK;
  HR_CATCH
}

HRESULT CComPtxService::CloseView() {
  HR_TRY
    if (!view_) return S_FALSE;
    Unmerge();
    view_->OnCloseView();
    view_->DestroyWindow();
    view_.reset();
    return S_OK;
  HR_CATCH
}

HRESULT CComPtxService::Merge() {
  com::ComPtr<IHostFrame> frame;
  for (IUnknown* site : {view_->GetSite(), site_.get()}) {
    if (site && SUCCEEDED(site->QueryInterface(IID_IHostFrame, frame.put_void())) && frame) break;
    frame.reset();
  }
  if (!frame) return S_OK;  // a host without a main window of its own to join
  if (HRESULT hr = frame->MergeWindow(view_->GetSafeHwnd()); FAILED(hr)) return hr;
  frame_ = frame;
  return S_OK;
}

void CComPtxService::Unmerge() {
  if (!frame_) return;
  com::ComPtr<IHostFrame> frame = std::move(frame_);
  frame_.reset();
  if (view_) frame->RemoveWindow(view_->GetSafeHwnd());
}

bool CComPtxService::ViewShown() const { return view_ && view_->IsWindow() && view_->IsWindowVisible(); }

HRESULT CComPtxService::Activate() {
  HR_TRY
    if (!view_) return E_FAIL;
    if (HRESULT hr = CheckOpenRight(); FAILED(hr)) return hr;
    view_->ShowWindow(SW_SHOW);
    view_->OnActivateView(true);
    if (HRESULT hr = Merge(); FAILED(hr)) return hr;
    return ReplayQueued();
  HR_CATCH
}

HRESULT CComPtxService::Deactivate() {
  HR_TRY
    if (!view_) return E_FAIL;
    Unmerge();
    view_->OnActivateView(false);
    view_->ShowWindow(SW_HIDE);
    return S_OK;
  HR_CATCH
}

// ---- IPtxText, IErpService

HRESULT CComPtxService::GetText(LONG, BSTR* text) { return GetModuleTitle(text); }

HRESULT CComPtxService::SetModuleId(LONG id) {
  moduleId_ = id;
  definition_.reset();
  return S_OK;
}

HRESULT CComPtxService::GetModuleId(LONG* id) {
  if (!id) return E_POINTER;
  *id = moduleId_;
  return S_OK;
}

HRESULT CComPtxService::GetWindowNumber(LONG* number) {
  if (!number) return E_INVALIDARG;
  if (!view_) return E_FAIL;
  *number = view_->GetWindowNumber();
  return S_OK;
}

HRESULT CComPtxService::GetModuleTitle(BSTR* title) {
  if (!title) return E_POINTER;
  *title = nullptr;
  HR_TRY
    if (!definition_) ReadDefinition();
    if (!definition_) return ReportError(E_FAIL, kTitleReadError, IID_IErpService);
    *title = SysAllocString(definition_->title.c_str());
    return S_OK;
  HR_CATCH
}

bool CComPtxService::ResolveCommand(LONG kind, std::wstring_view text, UINT* command) const {
  if (text.empty()) return false;
  if (kind == 11) return parse_decimal(text, command);
  if (kind != 1) return false;
  if (text[0] == L'#') return parse_decimal(text.substr(1), command);
  const std::string upper = CommandNameUpper(text);
  const uint32_t hash = CommandNameHashBytes(upper);
  for (const PTX_NAMED_COMMAND& c : GetNamedCommands()) {
    if (c.nHash != hash || !c.lpszName) continue;
    if (CommandNameUpper(c.lpszName) != upper) continue;
    *command = c.nCmdId;
    return true;
  }
  return false;
}

HRESULT CComPtxService::RunNamedCommand(LONG kind, BSTR text) {
  HR_TRY
    UINT command = 0;
    if (!ResolveCommand(kind, com::Bstr(text ? text : L"").view(), &command))
      return ReportError(E_FAIL, L"Nieznane polecenie modułu.", IID_IErpService);
    if (!view_) return ReportError(E_FAIL, L"Okno modułu nie jest otwarte.", IID_IErpService);
    view_->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    return S_OK;
  HR_CATCH
}

HRESULT CComPtxService::RunModuleOperation(LONG operationId) {
  HR_TRY
    auto c = GetConnection();
    if (!c) return ReportError(E_FAIL, L"Brak połączenia z bazą danych.", IID_IErpService);
    auto rs = c->Execute(L"SELECT uio_StrId, uio_Typ FROM ui_Operacja WHERE uio_Id = " + std::to_wstring(operationId));
    if (!rs || rs->EndOfFile() || rs->RecordCount() != 1) return E_OPERATION_NOT_FOUND;
    const std::wstring strId = rs->Fields()->Item(LONG{0})->Value().to_wstring();
    const LONG type = rs->Fields()->Item(LONG{1})->Value().to_long();
    auto cmd = db::Command::Create();
    cmd->ActiveConnection(c.get());
    cmd->CommandText(L"SELECT ? = COUNT(*) FROM ui_OperacjaModul WHERE uiom_IdOperacji = " + std::to_wstring(operationId) +
                     L" AND uiom_IdWzorcaModulu = (SELECT ISNULL(uim_IdWzorca, uim_Id) FROM ui_Modul WHERE uim_Id = " +
                     std::to_wstring(moduleId_) + L")");
    auto p = cmd->CreateParameter(L"n", db::adInteger, db::adParamOutput);
    cmd->Parameters()->Append(p.get());
    cmd->Execute();
    const com::Variant n = p->Value();
    if (n.is_empty_or_null() || n.to_long() < 1) return E_OPERATION_NOT_ALLOWED;
    UINT command = 0;
    if (!ResolveCommand(type, strId, &command)) return ReportError(E_FAIL, L"Nieznane polecenie modułu.", IID_IErpService);
    if (!view_) return ReportError(E_FAIL, L"Okno modułu nie jest otwarte.", IID_IErpService);
    view_->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    return S_OK;
  HR_CATCH
}

HRESULT CComPtxService::QueryNotImplemented(IUnknown*, IUnknown* sink) {
  HR_TRY
    com::ComPtr<IErpNotImplementedSink> out;
    if (!sink || FAILED(sink->QueryInterface(iid_of<IErpNotImplementedSink>(), out.put_void())) || !out)
      return E_INVALIDARG;
    com::Bstr title;
    if (FAILED(GetModuleTitle(title.put()))) title = com::Bstr(kTitleReadError);
    out->AddLine(0, title);
    if (!definition_) return S_OK;
    for (const auto& [command, text] : definition_->Commands()) {
      bool handled = false;
      if (view_) {
        ui::CmdMsg probe;
        probe.id = command;
        probe.probe = true;
        handled = view_->RouteCmdMsg(probe) != FALSE;
      }
      if (!handled) out->AddLine(static_cast<LONG>(command), com::Bstr(text));
    }
    return S_OK;
  HR_CATCH
}

HRESULT CComPtxService::GetCommandInfo(ERP_COMMAND_INFO_MAP* map) {
  if (!map) return E_POINTER;
  HR_TRY
    map->commands.clear();
    if (!view_) return E_FAIL;
    view_->CollectCommands(&map->commands);
    return S_OK;
  HR_CATCH
}

// ---- menus

void CComPtxService::BuildMenu(ui::CMenu* menu, std::vector<PTX_PARAM_MENU_ENTRY>* params) {
  menu->CreateMenu();
  GetModuleMenu(menu);
  if (definition_) {
    ui::CMenu def = definition_->BuildMenu();
    for (auto& item : def.Items()) {
      if (item.popup) menu->AppendMenu(MF_POPUP, std::move(*item.popup), item.text);
      else menu->AppendMenu(item.flags, item.id, item.text);
    }
  }
  int position = -1;
  std::vector<PTX_PARAM_MENU_ENTRY> entries = GetParameterMenu(&position);
  params->clear();
  if (entries.empty()) return;
  ui::CMenu popup;
  popup.CreatePopupMenu();
  UINT n = 0;
  for (auto& e : entries) {
    if (!e.lpszText) {
      popup.AppendMenu(MF_SEPARATOR);
      continue;
    }
    if (n >= PTX_PARAM_MAX) break;
    popup.AppendMenu(MF_STRING, ID_PTX_PARAM_FIRST + n, e.lpszText);
    params->push_back(std::move(e));
    ++n;
  }
  ui::CMenu* target = position >= 0 ? menu->GetSubMenu(position) : nullptr;
  if (!target) target = menu;
  const int count = target->GetMenuItemCount();
  if (count == 1 && (target->GetMenuState(0, MF_BYPOSITION) & MF_SEPARATOR)) {
    target->DeleteMenu(0, MF_BYPOSITION);
  } else if (count > 0 && !(target->GetMenuState(count - 1, MF_BYPOSITION) & MF_SEPARATOR)) {
    target->AppendMenu(MF_SEPARATOR);
  }
  target->AppendMenu(MF_POPUP, std::move(popup), kParamMenuText);
}

// ---- notifications

HRESULT CComPtxService::SetAutoRefresh(BOOL on) {
  HR_TRY
    autoRefresh_ = on != FALSE;
    if (autoRefresh_) return ReplayQueued();
    return S_OK;
  HR_CATCH
}

HRESULT CComPtxService::ObjectChanged(REFCLSID objectClass, LONG kind, VARIANT id) {
  HR_TRY
    if (autoRefresh_ && ViewShown() && !replaying_) {
      view_->OnObjectNotify(objectClass, kind, id, false);
      return S_OK;
    }
    queue_.push_back({objectClass, kind, com::Variant(id)});
    return S_OK;
  HR_CATCH
}

HRESULT CComPtxService::ReplayQueued() {
  // Nothing is dropped: the queue stays until the window can take it.
  if (!autoRefresh_ || !ViewShown() || replaying_ || queue_.empty()) return S_OK;
  CWaitCursor wait;
  replaying_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{replaying_};
  std::vector<PtxObjectChange> todo;
  todo.swap(queue_);
  bool hidden = false;
  for (const PtxObjectChange& c : todo) {
    HRESULT hr = view_->OnObjectNotify(c.objectClass, c.kind, c.id, true);
    if (hr == S_FALSE && (c.kind == PTX_CHANGE_ADDED || c.kind == PTX_CHANGE_CHANGED)) hidden = true;
  }
  if (hidden) view_->ShowHostMessage(kHiddenByFilter);
  return S_OK;
}
