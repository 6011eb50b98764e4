/*
 * Makes the service component for one call; a failed creation stays silent until get raises it.
 */
#include "nimbex/sms/messages/service.h"

#include "platform/com/error.h"

namespace nimbex {

SmsServiceHandle::SmsServiceHandle() {
  sms::register_sms_records();
  auto unk = CreatePreparedComponent(sms::CLSID_CoSMSService, iid_of<ISMSService>(), false, {}, {});
  if (unk) service_ = unk.query<ISMSService>();
  // Moved last, as the query above still needs it.
  holder_.Reset(std::move(unk));
}

ISMSService* SmsServiceHandle::get() const {
  if (!service_) com::throw_error(E_POINTER, L"Usługa SMS jest niedostępna.");
  return service_.get();
}

}  // namespace nimbex
