#include "host/window.h"

#include <vector>

#include "platform/com/error.h"

namespace host {

namespace {

class MainWindow : public ui::CWnd {
 public:
  explicit MainWindow(std::wstring_view caption) {
    CreateTopLevel(nullptr, caption, RECT{0, 0, 1024, 768});
    menu_.CreateMenu();
    SetMenu(&menu_);
    toolbar_ = &AddControl<ui::CToolBar>(kMainToolBarId);
    toolbar_->SetOwner(this);
  }
  std::wstring KindName() const override { return L"main window"; }

  BOOL OnCmdMsg(ui::CmdMsg& msg) override {
    for (auto it = merged_.rbegin(); it != merged_.rend(); ++it)
      if (ui::CWnd* w = ui::CWnd::FromHandle(*it); w && w->OnCmdMsg(msg)) return TRUE;
    return ui::CWnd::OnCmdMsg(msg);
  }

  HRESULT Merge(HWND hwnd) {
    if (!ui::CWnd::FromHandle(hwnd)) return E_INVALIDARG;
    std::erase(merged_, hwnd);
    merged_.push_back(hwnd);
    Rebuild();
    return S_OK;
  }
  HRESULT Remove(HWND hwnd) {
    if (std::erase(merged_, hwnd) == 0) return S_FALSE;
    Rebuild();
    return S_OK;
  }
  const ui::CMenu& menu() const { return menu_; }
  ui::CToolBar& toolbar() { return *toolbar_; }

 private:
  // The bar and the toolbar again from the merged windows, as they are now.
  void Rebuild() {
    std::erase_if(merged_, [](HWND h) { return !ui::CWnd::FromHandle(h); });
    menu_.CreateMenu();
    toolbar_->SetButtons(nullptr, 0);
    for (HWND h : merged_) {
      ui::CWnd* w = ui::CWnd::FromHandle(h);
      if (const ui::CMenu* m = w->GetMenu()) {
        for (const auto& item : m->Items()) {
          if (item.popup) menu_.AppendMenu(item.flags | MF_POPUP, *item.popup, item.text);
          else menu_.AppendMenu(item.flags, item.id, item.text);
        }
      }
      for (ui::CWnd* child : w->GetChildren()) {
        auto* bar = dynamic_cast<ui::CToolBar*>(child);
        if (!bar) continue;
        if (toolbar_->GetCount() && bar->GetCount()) toolbar_->AddButton(ID_SEPARATOR);
        for (const auto& b : bar->Buttons()) toolbar_->AddButton(b.id, b.text, b.image);
        break;
      }
    }
  }

  ui::CMenu menu_;
  ui::CToolBar* toolbar_ = nullptr;
  std::vector<HWND> merged_;
};

MainWindow& main_of(ui::CWnd& w) { return static_cast<MainWindow&>(w); }

}  // namespace

HostWindow::HostWindow(std::wstring_view caption) : window_(std::make_unique<MainWindow>(caption)) {}

const ui::CMenu& HostWindow::menu() const { return main_of(*window_).menu(); }
ui::CToolBar& HostWindow::toolbar() { return main_of(*window_).toolbar(); }

HRESULT HostWindow::MergeWindow(HWND window) {
  HR_TRY
    HRESULT hr = main_of(*window_).Merge(window);
    if (FAILED(hr)) return com::set_error_info(hr, L"no such window to merge", IID_IHostFrame);
    return hr;
  HR_CATCH
}

HRESULT HostWindow::RemoveWindow(HWND window) {
  HR_TRY
    return main_of(*window_).Remove(window);
  HR_CATCH
}

HostWindow::~HostWindow() {
  if (window_->IsWindow()) window_->DestroyWindow();
}

HRESULT HostWindow::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = window_->GetSafeHwnd();
  return *window ? S_OK : E_FAIL;
}

HRESULT HostWindow::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT HostWindow::SwitchTimers(VARIANT_BOOL send, VARIANT_BOOL status) {
  timer_switches_.emplace_back(send, status);
  return S_OK;
}

com::ComPtr<IPtxRefresh> HostWindow::owner_refresh() const {
  com::ComPtr<IPtxRefresh> r;
  if (owner_) owner_->QueryInterface(IID_IPtxRefresh, r.put_void());
  return r;
}

HRESULT HostWindow::RunOperation(LONG kind, LONG id, BSTR key, LONG reserved) {
  operations_.push_back({kind, id, key ? std::wstring(key) : std::wstring(), reserved});
  return operation_result_;
}

HRESULT HostWindow::OpenModuleWindow(REFCLSID serviceClass, VARIANT argument) {
  module_windows_.push_back({serviceClass, com::Variant(argument)});
  return operation_result_;
}

HRESULT HostWindow::GetModuleId(LONG* moduleId) {
  if (!moduleId) return E_POINTER;
  *moduleId = module_id_;
  return S_OK;
}

HRESULT HostWindow::SetAutoRefresh(BOOL on) {
  state_switches_.push_back(on ? TRUE : FALSE);
  com::ComPtr<IPtxRefresh> r = owner_refresh();
  return r ? r->SetAutoRefresh(on) : S_OK;
}

HRESULT HostWindow::ObjectChanged(REFCLSID objectClass, LONG kind, VARIANT id) {
  com::ComPtr<IPtxRefresh> r = owner_refresh();
  return r ? r->ObjectChanged(objectClass, kind, id) : S_OK;
}

HRESULT HostWindow::GetOwnerObject(IUnknown** owner) {
  if (!owner) return E_POINTER;
  *owner = nullptr;
  if (!owner_) return com::set_error_info(E_FAIL, L"the host window has no owner object", IID_IHostWindow);
  *owner = owner_.get();
  (*owner)->AddRef();
  return S_OK;
}

HRESULT RunAppCommand(std::wstring_view progid, LONG value, IUnknown* window, const VARIANT& argument) {
  HR_TRY
    CLSID clsid{};
    const std::wstring text(progid);
    if (!text.empty() && text.front() == L'{') {
      if (!com::parse_guid(text, &clsid)) com::throw_error(CO_E_CLASSSTRING, L"\"" + text + L"\" is no class id");
    } else {
      HRESULT hr = CLSIDFromProgID(text.c_str(), &clsid);
      if (FAILED(hr)) com::throw_error(hr, L"no command component \"" + text + L"\"");
    }
    com::ComPtr<IErpAppCmd> command;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IErpAppCmd, command.put_void());
    if (FAILED(hr)) com::throw_error(hr, L"command component \"" + text + L"\" cannot be made");
    return command->Run(value, window, argument);
  HR_CATCH
}

}  // namespace host
