// Module glue: the application object base of a module with its registry
// profile, the class factory, and the warning icon of host switches.
#pragma once

#include <string>

#include "host/itf/itf.h"
#include "platform/com/module.h"

namespace ui {
class CWnd;
}

// The application object of a module. The per-user key is
// "SOFTWARE\<maker>\<family>\<application>"; InitInstance sets the profile
// to "<application>\1.0", whose sections are keys under
// "SOFTWARE\<maker>\<family>" in the current user's settings.
class CPtxSvcApp {
 public:
  explicit CPtxSvcApp(std::wstring application, std::wstring maker = L"Brontel", std::wstring family = L"Brontel Qv");
  virtual ~CPtxSvcApp() = default;

  // Sets the registry profile; the optional user-tracing hook, the control
  // and grid libraries have nothing to start here. Returns TRUE.
  virtual BOOL InitInstance();
  virtual int ExitInstance() { return 0; }

  const std::wstring& GetApplicationName() const { return application_; }
  // "SOFTWARE\Brontel\Brontel Qv\<application>".
  const std::wstring& GetAppRegistryKey() const { return user_key_; }
  // "<application>\1.0" once InitInstance ran; empty before.
  const std::wstring& GetProfileName() const { return profile_; }
  // The key of a profile section.
  std::wstring GetSectionKey(std::wstring_view section) const;

  UINT GetProfileInt(std::wstring_view section, std::wstring_view entry, UINT defaultValue) const;
  BOOL WriteProfileInt(std::wstring_view section, std::wstring_view entry, UINT value) const;
  std::wstring GetProfileString(std::wstring_view section, std::wstring_view entry, std::wstring_view defaultValue = {}) const;
  BOOL WriteProfileString(std::wstring_view section, std::wstring_view entry, std::wstring_view value) const;

 private:
  std::wstring application_, company_key_, user_key_, profile_;
};

// The class factory of a module's object map entries.
using CPtxComClassFactory = com::ModuleFactory;

// Asks the host whether a switch (function) is on (IPtxInstance slot 14).
// When it is off: disables the control if disable is set and shows the
// information icon "Uwaga!" with the host's text beside it; when it is on:
// hides the icon. Returns the host's answer (0 or more: on). A null host is
// raised as E_POINTER.
HRESULT ShowWarningInfoIcon(ui::CWnd* control, IUnknown* host, LONG function, bool disable);
