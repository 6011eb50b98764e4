// The host's cash register object: besides its record, it tells the
// register an operator works at by default.
#pragma once

#include "platform/com/com.h"
#include "platform/com/slots.h"

namespace db {
class Connection;
}

inline constexpr CLSID CLSID_HostCashRegister = make_guid("{307C7B54-C021-4FF2-BCE8-AC3A2B0AC7DE}");

struct IHostDefaultCashRegister : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 6)
  // 7: the operator's default register on the connection; S_FALSE and 0
  // when the operator has none.
  virtual HRESULT GetDefaultRegister(db::Connection* connection, LONG userId, LONG* registerId) = 0;

 protected:
  ~IHostDefaultCashRegister() = default;
};
PAVENTO_IID(IHostDefaultCashRegister, "{D2942526-A07B-48A1-B1BD-B7167ED1EB14}");
