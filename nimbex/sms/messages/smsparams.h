// CCoSMSParams, the parameter object over the one row of sms_Params (object
// type 296): ISMSParams over the functions of params.h, the edit guard
// (operation 235 asked of the host) and the data-written hook, which
// switches the host's SMS timers again after every save. Its window is
// nimbex/sms/params (UseSmsParamsWindow serves the object with it).
#pragma once

#include "base/object/custom.h"
#include "host/itf/sms.h"

// Slots 3 to 6; the records are taken by value, the caller keeping their texts.
struct ISMSParams : IUnknown {
  virtual HRESULT SaveAccountInfo(sms::AccountInfo info, LONG* tariffId) = 0;
  virtual HRESULT SaveTariffInfo(sms::AccountInfo info, LONG* tariffId) = 0;
  virtual HRESULT StartSMSTimers() = 0;
  virtual HRESULT OnConnectToSMSService() = 0;

 protected:
  ~ISMSParams() = default;
};
PAVENTO_IID(ISMSParams, "{959FDDC9-82AF-459B-B5F1-AA9D6545AC9A}");

namespace nimbex {

inline constexpr CLSID CLSID_CoSMSParams = make_guid("{5A1D5D8B-3B29-431A-A3C1-16E0DC2DCFAA}");
inline constexpr LONG kSmsParamsRight = 235;

class CCoSMSParams : public CComPtxObjectWith<CPtxParameterItemImpl, ISMSParams> {
 public:
  CCoSMSParams();
  ~CCoSMSParams() override;
  HRESULT GetClassId(CLSID* clsid) override;

  HRESULT SaveAccountInfo(sms::AccountInfo info, LONG* tariffId) override;
  HRESULT SaveTariffInfo(sms::AccountInfo info, LONG* tariffId) override;
  HRESULT StartSMSTimers() override;
  HRESULT OnConnectToSMSService() override;

  HRESULT CanEdit() override;
  HRESULT OnDataWritten() override;

 protected:
  HRESULT QueryExtraInterface(REFIID riid, void** ppv) override;
};

// Serves CoSMSParams from the module's object map.
void UseSmsParams();

}  // namespace nimbex
