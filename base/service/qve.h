// QVE::IObject: the engine interface of every automation object. It links an
// object to its owner (the object that created it or hands it out) and lets
// calls for the host's window, instance and application climb the owner chain.
#pragma once

#include "platform/com/slots.h"
#include "platform/com/unknown.h"

namespace QVE {

struct IObject : IUnknown {
  virtual HRESULT SetOwner(IUnknown* owner) = 0;                // 3
  virtual HRESULT ConnectPeer(IObject* peer) = 0;               // 4
  virtual HRESULT DisconnectPeer(IObject* peer) = 0;            // 5
  virtual HRESULT Disconnect() = 0;                             // 6
  virtual HRESULT GetHostWindow(IUnknown** out) = 0;            // 7
  virtual HRESULT GetHostInstance(IUnknown** out) = 0;          // 8
  virtual HRESULT GetApplication(IUnknown** out) = 0;           // 9
  virtual HRESULT GetOwnerObject(IObject** out) = 0;            // 10
  virtual HRESULT GetObjectUnknown(IUnknown** out) = 0;         // 11
  virtual HRESULT GetObjectId(VARIANT* out) = 0;                // 12
  PAVENTO_RESERVED_SLOTS(13, 13)                                // 13

 protected:
  // Slot 14 (GCC gives the destructor two entries, 14 and 15).
  virtual ~IObject() = default;
};

}  // namespace QVE

PAVENTO_IID(QVE::IObject, "{43C75C6E-79B6-4A85-8DEA-FFF5AC749916}");
