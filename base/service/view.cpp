/*
 * Builds the window of a service view and routes its commands. CreateView makes the window, then
 * the toolbar, the panes and the layout; AttachPanes leaves out the title pane if the host site
 * has its own title bar. Commands reach OnCmdMsg, which answers the parameter and related-module
 * id ranges by index and leaves other ids to the base class. CollectCommands sends probes along
 * the same route to learn which menu and toolbar commands have a handler. Interfaces of the host
 * are queried from the instance when needed.
 */
#include "base/service/view.h"

#include "base/service/filterpanel.h"
#include "base/service/gridhelper.h"
#include "base/object/rights.h"
#include "base/object/connection.h"
#include "base/service/titlewnd.h"
#include "platform/db/ado.h"
#include "platform/ui/dialog.h"
#include "varimo/errors.h"

namespace {

// IPtxWnd over one of our windows; a call-back, when given, is answered too.
class WindowObject final : public com::Object<IPtxWnd> {
 public:
  WindowObject(ui::CWnd* wnd, IUnknown* callback) : hwnd_(wnd ? wnd->GetSafeHwnd() : nullptr), callback_(callback) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // IOleWindow is answered here because the object is made for IPtxWnd; the call-back interface
    // below is handed to the caller's own object.
    if (riid == iid_of<IOleWindow>()) {
      *ppv = static_cast<IOleWindow*>(this);
      AddRef();
      return S_OK;
    }
    if (riid == IID_IPtxLookupCallback && callback_) return callback_->QueryInterface(riid, ppv);
    return Object::QueryInterface(riid, ppv);
  }
  HRESULT GetWindow(HWND* w) override {
    if (!w) return E_POINTER;
    *w = hwnd_;
    // The handle is written even when the window is gone, so callers must go by the result and not
    // by the handle.
    return hwnd_ && ::IsWindow(hwnd_) ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

 private:
  HWND hwnd_;
  com::ComPtr<IUnknown> callback_;
};

}  // namespace

com::ComPtr<IUnknown> MakeWindowObject(ui::CWnd* wnd, IUnknown* callback) {
  auto obj = com::make<WindowObject>(wnd, callback);
  return com::ComPtr<IUnknown>(static_cast<IPtxWnd*>(obj.get()));
}

CPtxServiceView::CPtxServiceView(CComPtxService* service, IUnknown* site, IUnknown* instance)
    : service_(service), site_(site), instance_(instance) {}

CPtxServiceView::~CPtxServiceView() = default;

BOOL CPtxServiceView::CreateView(ui::CWnd* parent) {
  if (!Create(parent, AFX_IDW_PANE_FIRST, GetCaptionText(), 0, RECT{0, 0, 400, 400})) return FALSE;
  SetMenu(&menu_);
  // The toolbar and panes must exist before OnLayout, which comes last.
  MakeToolBar();
  OnCreatePanes();
  OnLayout();
  return TRUE;
}

BOOL CPtxServiceView::DestroyWindow() {
  // Either pane may be missing: the filter when none is created, the title when the host shows its
  // own.
  if (title_) title_->DestroyWindow();
  if (filter_) filter_->DestroyWindow();
  return ui::CWnd::DestroyWindow();
}

void CPtxServiceView::OnCreatePanes() { AttachPanes(); }

HRESULT CPtxServiceView::GetGridObject(LONG operation, const VARIANT& value, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  CErpGridHelper* helper = GetGridHelper();
  if (!helper) return E_NOTIMPL;
  // Operation 1 asks for grid 1 and ignores the value; operation 2 takes the grid's index from the
  // value.
  if (operation == 1) return helper->GetGridAutomation(1, out);
  if (operation != 2) return E_INVALIDARG;
  const com::Variant v(value);
  // DISP_E_PARAMNOTFOUND is how automation passes an omitted optional argument. An empty value is
  // refused too, because it would convert to 0 and look like an index.
  if (v.is_empty_or_null() || (v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND)) return E_INVALIDARG;
  com::Variant index;
  HRESULT hr = v.change_type(VT_I4, &index);
  if (FAILED(hr)) return hr;
  return helper->GetGridAutomation(index.lVal, out);
}

void CPtxServiceView::AttachPanes() {
  // A second call returns at once, so a derived window that calls this itself doesn't get its
  // panes twice.
  if (panes_) return;
  panes_ = true;
  filter_ = CreateFilterPane();
  if (filter_) {
    filter_->CreatePane(this, ID_PTX_FILTER_PANE);
    OnChildWindow(filter_.get());
  }
  com::ComPtr<IUnknown> own;
  bool hostTitle = site_ && SUCCEEDED(site_->QueryInterface(IID_HostTitleBar, own.put_void())) && own;
  if (!hostTitle) {
    title_ = CreateTitlePane();
    if (title_) title_->CreatePane(this, ID_PTX_TITLE_PANE);
  }
}

// The view is refreshed whatever object changed; the arguments are not looked at.
HRESULT CPtxServiceView::OnObjectNotify(REFCLSID, LONG, const VARIANT&, bool) { return RefreshView(); }

com::ComPtr<IPtxInstance> CPtxServiceView::GetInstance() const {
  com::ComPtr<IPtxInstance> p;
  if (instance_) instance_->QueryInterface(IID_IPtxInstance, p.put_void());
  return p;
}

com::ComPtr<IPtxDataFactory> CPtxServiceView::GetDataFactory() const {
  com::ComPtr<IPtxDataFactory> p;
  if (instance_) instance_->QueryInterface(IID_IPtxDataFactory, p.put_void());
  return p;
}

com::ComPtr<db::Connection> CPtxServiceView::GetConnection() const {
  return pavento::FactoryConnection(GetDataFactory().get());
}

LONG CPtxServiceView::GetUserId() const {
  // The id stays 0 when there is no instance or it doesn't offer IHostUserInfo.
  LONG user = 0;
  com::ComPtr<IHostUserInfo> info;
  if (instance_ && SUCCEEDED(instance_->QueryInterface(IID_IHostUserInfo, info.put_void())) && info) info->GetUserId(&user);
  return user;
}

com::ComPtr<IUnknown> CPtxServiceView::GetWindowObject() {
  if (!windowObject_) windowObject_ = MakeWindowObject(this);
  return windowObject_;
}

void CPtxServiceView::UpdateRowInfo() {
  if (CPtxTitleWnd* t = GetTitlePane()) t->UpdateGridInfo();
  if (CPtxFilterDlg* f = GetFilterPane()) f->UpdateGridInfo();
}

void CPtxServiceView::ShowHostMessage(std::wstring_view text, std::wstring_view caption) {
  if (auto inst = GetInstance()) {
    // The host takes the caption before the text, the reverse of this method's order. The view's
    // own message box appears only if there is no instance or the host's call fails.
    if (SUCCEEDED(inst->ShowMessage(com::Bstr(caption), com::Bstr(text), GetSafeHwnd()))) return;
  }
  ui::ShowMessageBox(this, text, caption, MB_OK | MB_ICONINFORMATION);
}

void CPtxServiceView::SetViewMenu(ui::CMenu menu) {
  menu_ = std::move(menu);
  SetMenu(&menu_);
}

void CPtxServiceView::MakeToolBar() {
  // With no buttons toolbar_ stays null, which CollectCommands checks for.
  if (buttons_.empty()) return;
  auto& bar = AddControl<ui::CToolBar>(ID_PTX_TOOLBAR);
  bar.SetOwner(this);
  for (const PTX_TOOLBAR_BUTTON& b : buttons_) {
    bar.AddButton(b.nCmdId, b.lpszText ? b.lpszText : L"", L"skin://#" + std::to_wstring(b.nImage));
    if (b.nFlags & PTX_TB_DROPDOWN) {
      ui::CMenu res;
      if (res.LoadMenu(b.nMenuId)) {
        // The popup is kept in buttonMenus_ as its own object, since res ends with this block. If
        // the menu or the popup is missing, the button stays without one.
        if (ui::CMenu* sub = res.GetSubMenu(b.nSubMenu)) buttonMenus_.emplace_back(b.nCmdId, *sub);
      }
    }
    if (b.nFlags & PTX_TB_SEPARATOR) bar.AddButton(ID_SEPARATOR);
  }
  toolbar_ = &bar;
}

const ui::CMenu* CPtxServiceView::GetButtonMenu(UINT command) const {
  for (const auto& [id, m] : buttonMenus_)
    if (id == command) return &m;
  return nullptr;
}

// The first shortcut with the same key and modifiers and a command other than 0 wins. The result
// is true once the command is sent, whether or not anything handled it.
bool CPtxServiceView::TranslateAccelerator(LONG key, LONG modifiers) {
  for (const auto& s : shortcuts_)
    if (s.key == key && s.modifiers == modifiers && s.command) {
      SendCommand(s.command);
      return true;
    }
  return false;
}

void CPtxServiceView::CollectCommands(std::vector<UINT>* commands) {
  auto handled = [&](UINT id) {
    // A probe asks whether a handler exists without running it; OnCmdMsg answers it before it
    // looks at the code.
    ui::CmdMsg probe;
    probe.id = id;
    probe.probe = true;
    return RouteCmdMsg(probe) != FALSE;
  };
  auto add = [&](UINT id) {
    if (!id || !handled(id)) return;
    // A command found in both the menu and the toolbar is listed once, and so is one the caller
    // had already put in the list.
    for (UINT c : *commands)
      if (c == id) return;
    commands->push_back(id);
  };
  // Walks the menu tree with a stack instead of recursion. A popup's commands follow those of its
  // parent, and the last popup comes first: with popups File and Edit, Edit's commands are added
  // before File's.
  std::vector<const ui::CMenu*> todo{&menu_};
  while (!todo.empty()) {
    const ui::CMenu* m = todo.back();
    todo.pop_back();
    for (const auto& item : m->Items()) {
      if (item.popup) todo.push_back(item.popup.get());
      else if (!(item.flags & MF_SEPARATOR)) add(item.id);
    }
  }
  if (toolbar_)
    for (const auto& b : toolbar_->Buttons())
      if (!b.separator()) add(b.id);
}

BOOL CPtxServiceView::OnCmdMsg(ui::CmdMsg& msg) {
  if (msg.id >= ID_PTX_PARAM_FIRST && msg.id <= ID_PTX_PARAM_LAST && owner_) {
    const size_t n = msg.id - ID_PTX_PARAM_FIRST;
    // The index is the id less the first id, so the first id plus 2 is entry 2 and needs at least
    // three entries. Ids beyond the list go on to the base class.
    if (n < owner_->ParameterEntries().size()) {
      if (msg.probe) return TRUE;
      if (msg.code == CN_UPDATE_COMMAND_UI) {
        if (msg.cmdUI) msg.cmdUI->Enable(TRUE);
        return TRUE;
      }
      if (msg.code == CN_COMMAND) {
        // The result isn't needed here, as OnParameterCommand has already reported any failure to
        // the user.
        OnParameterCommand(msg.id);
        return TRUE;
      }
    }
  }
  if (msg.id >= ID_PTX_RELATED_FIRST && msg.id <= ID_PTX_RELATED_LAST && title_) {
    const size_t n = msg.id - ID_PTX_RELATED_FIRST;
    if (n < title_->GetRelatedModules().size()) {
      if (msg.probe) return TRUE;
      if (msg.code == CN_UPDATE_COMMAND_UI) {
        if (msg.cmdUI) msg.cmdUI->Enable(TRUE);
        return TRUE;
      }
      if (msg.code == CN_COMMAND) {
        // A click in the title pane ends here: the pane sends the link's id as a command to its
        // parent, and the index finds the module in the list the links were made from.
        OnOpenRelatedModule(title_->GetRelatedModules()[n].id);
        return TRUE;
      }
    }
  }
  return ui::CWnd::OnCmdMsg(msg);
}

// Opens a parameter entry, either as an object with its own view or through the host's dictionary
// window. The command must lie in the range of the entries, which OnCmdMsg checks first; at()
// throws for other ids, and that happens outside com::guard.
HRESULT CPtxServiceView::OnParameterCommand(UINT command) {
  const PTX_PARAM_MENU_ENTRY& e = owner_->ParameterEntries().at(command - ID_PTX_PARAM_FIRST);
  bool refused = false;
  HRESULT hr = com::guard([&]() -> HRESULT {
    // The right first; a refusal is told to the user by the host.
    if (const LONG right = owner_->GetParameterRight()) {
      const HRESULT r = CheckOperationRight(instance_.get(), right, GetSafeHwnd());
      if (FAILED(r)) {
        // Remembered so that the user, already told by the host, doesn't get a second message at
        // the end.
        refused = true;
        return r;
      }
    }
    if (e.asObject) {
      com::ComPtr<IUnknown> obj;
      HRESULT r = CoCreateInstance(e.clsid, nullptr, CLSCTX_ALL, IID_IUnknown, obj.put_void());
      if (FAILED(r)) return r;
      OleRun(obj.get());
      if (auto param = obj.query<IPtxParameterItem>()) {
        // The register id is passed before Load. An object without IPtxParameterItem is opened
        // without this step.
        if (FAILED(r = param->PutRegisterId(e.parameter))) return r;
      }
      auto item = obj.query<IPtxItem>();
      auto view = obj.query<IPtxItemView>();
      // Both interfaces are required before anything is loaded, so an object that can't show a
      // view is never loaded.
      if (!item || !view) return E_NOINTERFACE;
      if (FAILED(r = item->Load(instance_.get(), e.parameter))) return r;
      r = view->OpenView(GetWindowObject().get(), instance_.get());
      // Success codes other than S_OK, such as S_FALSE, are returned as S_OK.
      return FAILED(r) ? r : S_OK;
    }
    com::ComPtr<IErpAppCmd> cmd;
    HRESULT r = CoCreateInstance(CLSID_HostDictionaryWindow, nullptr, CLSCTX_ALL, IID_IErpAppCmd, cmd.put_void());
    if (FAILED(r)) return r;
    // Only a VT_I4 parameter is also passed as a number: 7 gives 7, while a string gives 0 and
    // travels in the last argument alone.
    return cmd->Run(e.parameter.vt == VT_I4 ? e.parameter.lVal : 0, GetWindowObject().get(), e.parameter);
  });
  if (FAILED(hr) && !refused) ShowHostMessage(CGetErrorInfo(hr).Description(), L"Błąd");
  return hr;
}
