#include "host/window.h"

#include "platform/com/error.h"

namespace host {

namespace {

class MainWindow : public ui::CWnd {
 public:
  explicit MainWindow(std::wstring_view caption) { CreateTopLevel(nullptr, caption, RECT{0, 0, 1024, 768}); }
  std::wstring KindName() const override { return L"main window"; }
};

}  // namespace

HostWindow::HostWindow(std::wstring_view caption) : window_(std::make_unique<MainWindow>(caption)) {}

HostWindow::~HostWindow() {
  if (window_->IsWindow()) window_->DestroyWindow();
}

HRESULT HostWindow::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = window_->GetSafeHwnd();
  return *window ? S_OK : E_FAIL;
}

HRESULT HostWindow::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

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
