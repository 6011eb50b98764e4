#include "base/object/app.h"

#include "platform/com/error.h"
#include "platform/settings/settings.h"
#include "platform/ui/wnd.h"
#include "varimo/dlg_tips.h"

CPtxSvcApp::CPtxSvcApp(std::wstring application, std::wstring maker, std::wstring family)
    : application_(std::move(application)),
      company_key_(L"SOFTWARE\\" + maker + L"\\" + family),
      user_key_(company_key_ + L"\\" + application_) {}

BOOL CPtxSvcApp::InitInstance() {
  profile_ = application_ + L"\\1.0";
  return TRUE;
}

std::wstring CPtxSvcApp::GetSectionKey(std::wstring_view section) const {
  return company_key_ + L"\\" + (profile_.empty() ? application_ : profile_) + L"\\" + std::wstring(section);
}

UINT CPtxSvcApp::GetProfileInt(std::wstring_view section, std::wstring_view entry, UINT defaultValue) const {
  try {
    auto v = settings::store().get_dword(settings::Root::CurrentUser, GetSectionKey(section), entry);
    return v ? *v : defaultValue;
  } catch (const std::exception&) {
    return defaultValue;
  }
}

BOOL CPtxSvcApp::WriteProfileInt(std::wstring_view section, std::wstring_view entry, UINT value) const {
  try {
    settings::store().set_dword(settings::Root::CurrentUser, GetSectionKey(section), entry, value);
    return TRUE;
  } catch (const std::exception&) {
    return FALSE;
  }
}

std::wstring CPtxSvcApp::GetProfileString(std::wstring_view section, std::wstring_view entry,
                                          std::wstring_view defaultValue) const {
  try {
    auto v = settings::store().get_string(settings::Root::CurrentUser, GetSectionKey(section), entry);
    return v ? *v : std::wstring(defaultValue);
  } catch (const std::exception&) {
    return std::wstring(defaultValue);
  }
}

BOOL CPtxSvcApp::WriteProfileString(std::wstring_view section, std::wstring_view entry, std::wstring_view value) const {
  try {
    settings::store().set_string(settings::Root::CurrentUser, GetSectionKey(section), entry, value);
    return TRUE;
  } catch (const std::exception&) {
    return FALSE;
  }
}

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
