// The host components behind the parameter windows: the download of the
// current statutory parameters, the institution object that an add button
// creates, and the interfaces by which the host data provider tells what
// kind of company it serves.
#pragma once

#include "host/itf/periods.h"
#include "host/itf/constants.h"
#include "platform/com/slots.h"

// The download of current statutory parameters.
inline constexpr CLSID CLSID_HostParametersUpdate = make_guid("{D1B1DF8E-45F7-4FCB-9848-0C057E7496FF}");

struct IHostParametersUpdate : IUnknown {
  PAVENTO_RESERVED_SLOTS(3, 6)
  // 7: brings the statutory rates of the provider's company up to the
  // program's catalogue: 0 done, 1 not finished (the update is still
  // running), 0x80040F19 running at another workstation; any other code a
  // failure.
  virtual HRESULT Update(IUnknown* provider) = 0;
 protected:
  ~IHostParametersUpdate() = default;
};
PAVENTO_IID(IHostParametersUpdate, "{09D4D235-4B64-448A-B617-4DE8E32ABD10}");
inline constexpr IID IID_IHostParametersUpdate = iid_of<IHostParametersUpdate>();

// The host's institution object (IPtxItem, IPtxItemView, IPtxData, IPtxText).
// The creation value of New is the kind of institution.
inline constexpr CLSID CLSID_HostInstitution = make_guid("{0115BE63-1084-439A-9938-A31DF11D8B70}");
inline constexpr LONG HOST_INSTITUTION_PPK = 4;  // an employee capital plan institution

// Interfaces a host data provider may answer; the first two have no methods. The
// contribution parameters hide the FEP row for the first and apply host
// switch 117 to the transfer day for each of them.
struct IHostProviderFep : IUnknown {
 protected:
  ~IHostProviderFep() = default;
};
PAVENTO_IID(IHostProviderFep, "{F82AC4C3-7072-4532-9F31-0C7DF69DE7F6}");
inline constexpr IID IID_IHostProviderFep = iid_of<IHostProviderFep>();

struct IHostProviderTransferA : IUnknown {
 protected:
  ~IHostProviderTransferA() = default;
};
PAVENTO_IID(IHostProviderTransferA, "{CC3C63A5-B3BF-4F93-9353-A9AA9EDB7A14}");
inline constexpr IID IID_IHostProviderTransferA = iid_of<IHostProviderTransferA>();

// The third is the financial year of a provider that keeps financial years
// (host/itf/periods.h).
using IHostProviderTransferB = IHostFinancialYear;
inline constexpr IID IID_IHostProviderTransferB = iid_of<IHostFinancialYear>();
