// The host's bank-transfer component as the modules call it: given the data
// provider (slot 12) and one transfer (slot 5), it prints the transfer form
// at once (slot 3) or through its own window (slot 4). A run of many
// transfers starts a printout (slot 8), hands them over (slot 5) and prints
// them all with their transfer file (slot 9).
#pragma once

#include "host/itf/itf.h"
#include "platform/com/slots.h"

inline constexpr CLSID CLSID_HostBankTransfer = make_guid("{416E9863-157D-4058-A5AB-3FDD152CA2E7}");

struct IHostBankTransfer : IUnknown {
  // 3: prints the transfers given, without a window.
  virtual HRESULT Print() = 0;
  // 4: prints them through the component's window.
  virtual HRESULT PrintWithWindow() = 0;
  // 5: one transfer: payee name and address, payee account, kind ("P"),
  // currency ("PLN"), amount, payer account, payer name and address, title,
  // payment date, flag (0).
  virtual HRESULT AddTransfer(BSTR payee, BSTR payeeAccount, const wchar_t* kind, const wchar_t* currency, CY amount,
                              BSTR payerAccount, BSTR payer, BSTR title, DATE date, LONG flag) = 0;
  PAVENTO_RESERVED_SLOTS(6, 7)
  // 8: starts a printout: the transfers given before are dropped.
  virtual HRESULT StartPrintout() = 0;
  // 9: prints the transfers given since slot 8 as one printout and writes
  // their transfer file.
  virtual HRESULT PrintAll() = 0;
  PAVENTO_RESERVED_SLOTS(10, 11)
  // 12: the caller's data provider (the factory its object was loaded with).
  virtual HRESULT PutDataProvider(IUnknown* provider) = 0;

 protected:
  ~IHostBankTransfer() = default;
};
PAVENTO_IID(IHostBankTransfer, "{F1599AD0-B7D4-4E6F-9431-A89E70E98313}");
