// The host's help component: opens the help page of a topic.
#pragma once

#include "host/itf/itf.h"

inline constexpr CLSID CLSID_HostHelp = make_guid("{44094CD8-FEA0-4BD2-BF0A-CBDEEDEF59E4}");

struct IHostHelp : IUnknown {
  // 3: opens the page of the topic over the window; S_FALSE when there is no
  // page (the user is told so), E_INVALIDARG for an empty topic
  virtual HRESULT ShowHelp(HWND owner, BSTR topic) = 0;

 protected:
  ~IHostHelp() = default;
};
PAVENTO_IID(IHostHelp, "{768E0DF5-8CDE-4DA3-BE12-49B82FDA0BA6}");
