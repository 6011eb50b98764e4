// The host's notices to its users, as the host instance offers them: a
// balloon that waits for nobody, and whether a user sits at this process's
// windows at all (not in the synchronisation service's process).
#pragma once

#include "host/itf/constants.h"

struct IHostUserNotify : IUnknown {
  // 3: shows the notice to the signed-in user; returns at once.
  virtual HRESULT NotifyUser(BSTR title, BSTR text) = 0;
  // 4: VARIANT_FALSE where no user can answer a window.
  virtual HRESULT HasUser(VARIANT_BOOL* attended) = 0;
 protected:
  ~IHostUserNotify() = default;
};
PAVENTO_IID(IHostUserNotify, "{7E22D57A-C014-4325-808D-C9E88DB937FC}");
inline constexpr IID IID_IHostUserNotify = iid_of<IHostUserNotify>();
