// The running host instance as the system's code reaches it (CRtInstance):
// the instance, its data factory and connections, and the host's edition.
// The host makes its instance current with SetInstance when it starts.
#pragma once

#include <string>

#include "host/itf/instance.h"
#include "host/itf/product.h"
#include "platform/com/ptr.h"
#include "platform/db/ado.h"

class PAVENTO_API CRtInstance {
 public:
  // The running host instance; null when none is running.
  static com::ComPtr<IPtxInstance> GetInstance();
  // The instance's data factory; null when there is no instance or it
  // offers none.
  static com::ComPtr<IPtxDataFactory> GetDataFactory();
  // The write connection (data factory slot 11) and the read connection
  // (slot 12). Throw com::com_error: E_POINTER without an instance, the
  // factory's failure, E_NOINTERFACE when the answer is no connection.
  static com::ComPtr<db::Connection> GetConnection();
  static com::ComPtr<db::Connection> GetConnectionSelect();
  // The host's edition (IHostProduct of the instance); false without an
  // instance or when the instance does not tell.
  static bool IsERP();
  static bool IsPK();
  // The host's number of user flags; 0 when not told.
  static LONG LiczbaFlag();
  // Whether the host's product profile holds the component (a ProgID such as
  // "Konfiguracja.CoFactoryObject.1"); false without an instance.
  static bool InProductProfile(const wchar_t* component);

  // Makes the instance current (it is held); null clears it.
  static void SetInstance(IPtxInstance* instance);
};

// The program database version text of the running instance; empty when
// there is none.
PAVENTO_API std::wstring GetProgramDbVersion();
