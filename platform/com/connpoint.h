// Outgoing interfaces: a container finds the connection point of an event
// interface; a sink advises itself there and gets a cookie to unadvise.
#pragma once

#include "platform/com/unknown.h"

// Declares the interfaces through which an event source offers its connection points: a client
// asks the container for the point of one IID, calls Advise with its sink, and later passes the
// cookie to Unadvise.
struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IUnknown** connections) = 0;
 protected:
  // Protected, so a holder of the interface cannot delete the object and has to call Release.
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT EnumConnectionPoints(IUnknown** points) = 0;
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
 protected:
  // Protected for the same reason as in IConnectionPoint.
  ~IConnectionPointContainer() = default;
};

PAVENTO_IID(IConnectionPointContainer, "{B196B284-BAB4-101A-B69C-00AA00341D07}");
PAVENTO_IID(IConnectionPoint, "{B196B286-BAB4-101A-B69C-00AA00341D07}");
inline constexpr IID IID_IConnectionPointContainer = iid_of<IConnectionPointContainer>();
inline constexpr IID IID_IConnectionPoint = iid_of<IConnectionPoint>();

constexpr HRESULT CONNECT_E_NOCONNECTION = PAVENTO_HR(0x80040200);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = PAVENTO_HR(0x80040202);
