// The host's object-link component: given an object of the data provider
// and its object kind, it answers the host object linked to it. The stand-in
// keeps what it was given and logs its calls (calls.h).
#pragma once

#include "platform/com/com.h"

struct IHostObjectLink : IUnknown {
  // 3: links the component to the provider's object of the kind.
  virtual HRESULT Link(IUnknown* providerObject, LONG kind) = 0;

 protected:
  ~IHostObjectLink() = default;
};
PAVENTO_IID(IHostObjectLink, "{23C7AFAB-1A85-41F1-B877-4FD89899C62F}");

struct IHostLinkedObject : IUnknown {
  // 3: the kind and the object Link was given (a reference for the caller).
  virtual HRESULT GetLinked(LONG* kind, IUnknown** providerObject) = 0;

 protected:
  ~IHostLinkedObject() = default;
};
PAVENTO_IID(IHostLinkedObject, "{23692E3E-EF8A-4422-9535-25ED7A2D9588}");

namespace host::payroll {

inline constexpr CLSID CLSID_HostObjectLink = make_guid("{0CF7C543-C89B-4031-89E0-0D551C03F5B4}");
HRESULT create_object_link(REFIID riid, void** ppv);

}  // namespace host::payroll
