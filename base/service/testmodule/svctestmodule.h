// The classes of the test module built on the shared start-up.
#pragma once

#include "platform/com/unknown.h"

// What the module's code sees while one of its methods runs.
struct ISvcProbe : IUnknown {
  // The name of the current module state; E_UNEXPECTED outside every guard.
  virtual HRESULT GetModuleName(BSTR* name) = 0;
  // The application's profile key.
  virtual HRESULT GetProfileKey(BSTR* key) = 0;
  // 1 when the user-tracing hook was loaded, 0 otherwise.
  virtual HRESULT GetTracingLoaded(LONG* loaded) = 0;
 protected:
  ~ISvcProbe() = default;
};
PAVENTO_IID(ISvcProbe, "{8E7F1C42-3B5A-4F0D-9A61-2C4D7B9E0F31}");

namespace svctest {
inline constexpr CLSID CLSID_SvcProbe = make_guid("{8E7F1C42-3B5A-4F0D-9A61-2C4D7B9E0F41}");
// Served by an object factory of the application, not by the object map.
inline constexpr CLSID CLSID_SvcFactoryProbe = make_guid("{8E7F1C42-3B5A-4F0D-9A61-2C4D7B9E0F42}");
inline constexpr GUID APPID_SvcTest = make_guid("{8E7F1C42-3B5A-4F0D-9A61-2C4D7B9E0F51}");
inline constexpr GUID LIBID_SvcTest = make_guid("{8E7F1C42-3B5A-4F0D-9A61-2C4D7B9E0F61}");
}  // namespace svctest
