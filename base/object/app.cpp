#include "base/object/app.h"

#include "platform/com/error.h"
#include "platform/ui/wnd.h"
#include "varimo/dlg_tips.h"

HRESULT ShowWarningInfoIcon(ui::CWnd* control, IUnknown* host, LONG function, bool disable) {
  if (!host) com::throw_error(E_POINTER);
  auto instance = com::ComPtr<IUnknown>(host).query<IPtxInstance>();
  if (!instance) com::throw_error(E_NOINTERFACE);
  HRESULT hr = instance->QueryFunction(function, nullptr);
  if (!control) return hr;
  if (SUCCEEDED(hr)) {
    HideInfoIcon(control);
    return hr;
  }
  if (disable) control->EnableWindow(FALSE);
  com::Bstr text;
  instance->QueryFunction(function, text.put());
  ShowInfoIcon(control, L"Uwaga!", text.str(), IDI_EXCLAMATION);
  return hr;
}
