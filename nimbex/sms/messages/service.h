// The handle of one call to the outside SMS service: made for the call,
// dropped after it. Making it creates CoSMSService (all contexts, OleRun,
// ISMSService) and prepares it as every outside component is prepared;
// a failed preparation step is raised as a com_error. When the creation
// failed, the first use raises E_POINTER. Dropping it calls the
// component's shutdown once (when it has the interface), then releases it.
#pragma once

#include "host/itf/sms.h"
#include "nimbex/account/prepare.h"

namespace nimbex {

class SmsServiceHandle {
 public:
  SmsServiceHandle();
  SmsServiceHandle(const SmsServiceHandle&) = delete;
  SmsServiceHandle& operator=(const SmsServiceHandle&) = delete;

  ISMSService* get() const;
  ISMSService* operator->() const { return get(); }

 private:
  CloudComponentHolder holder_;
  com::ComPtr<ISMSService> service_;
};

}  // namespace nimbex
