// The user's saved grid filters, as the host instance offers them: each a
// name and an SQL condition, kept per grid configuration name and user.
#pragma once

#include "host/itf/constants.h"

struct IHostSavedFilters : IUnknown {
  // 3: the condition of the signed-in user's saved filter of that name for
  // the grid configuration, else of the named filter of that name that a
  // script's grid tab with that key registered; S_FALSE (and a null text)
  // when there is neither.
  virtual HRESULT GetSavedFilter(BSTR section, BSTR name, BSTR* condition) = 0;
 protected:
  ~IHostSavedFilters() = default;
};
PAVENTO_IID(IHostSavedFilters, "{9B3E61C4-2F7A-4D85-B0C9-5E14A7D38F62}");
inline constexpr IID IID_IHostSavedFilters = iid_of<IHostSavedFilters>();
