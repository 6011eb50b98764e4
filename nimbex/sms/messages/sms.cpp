#include "nimbex/sms/messages/sms.h"

namespace nimbex {

namespace {
const PTX_TABLE_DESCRIPTOR kSmsTables[] = {
    {0, PTX_DATASET_MAIN, -1, L"Wiadomości", L"sms_Messages", L"smsm_Id", nullptr, L"*", nullptr},
};
}  // namespace

CCoSMS::CCoSMS() {
  SetTableDescriptors(kSmsTables, 1);
  SetObjectType(kSmsLockType);
  SetImageIds(9810, 9811, 9813, 9812, 0);
  SetOperationRightIds(9810, 9811, 9813, 9812, 0);
}

HRESULT CCoSMS::GetClassId(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_CoSMS;
  return S_OK;
}

LONG CCoSMS::GetSmsSourceKind() const {
  if (!source_) return kSmsFromNone;
  com::ComPtr<IPersist> persist;
  CLSID clsid{};
  if (FAILED(source_->QueryInterface(IID_IPersist, persist.put_void())) || !persist ||
      FAILED(persist->GetClassID(&clsid)))
    return kSmsFromNone;
  if (clsid == CLSID_CoSMSDraftsSvc) return kSmsFromDrafts;
  if (clsid == CLSID_CoSMSOutboxSvc) return kSmsFromOutbox;
  if (clsid == CLSID_CoSMSSentSvc) return kSmsFromSent;
  return kSmsFromNone;
}

}  // namespace nimbex
