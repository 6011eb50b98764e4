// CCoSMS, the SMS message object over one row of sms_Messages: its set-up
// and the list an open message comes from. The message's sending, status and
// window are the SMS object's own and are not here.
//
// Its rights check takes the operations 9810 (add), 9811 (edit), 9813
// (delete) and 9812 (show) from the host; the same numbers are its image
// numbers. Its edit locks are of object type 297.
#pragma once

#include "base/object/object.h"

namespace nimbex {

inline constexpr CLSID CLSID_CoSMS = make_guid("{310D90D8-CA66-4EBB-B197-0C4A4447B31C}");
inline constexpr CLSID CLSID_CoSMSDraftsSvc = make_guid("{48CEC8DD-333B-447C-B5BA-5D222FB45673}");
inline constexpr CLSID CLSID_CoSMSOutboxSvc = make_guid("{940928BE-FA16-4517-B3C6-D3C772F78B44}");
inline constexpr CLSID CLSID_CoSMSSentSvc = make_guid("{E654D812-BFF7-4FDE-8257-0E5CB5063E2F}");

inline constexpr LONG kSmsLockType = 297;

// The SMS list a message belongs to.
enum SmsSourceKind : LONG { kSmsFromNone = 0, kSmsFromDrafts = 1, kSmsFromOutbox = 2, kSmsFromSent = 3 };

class CCoSMS : public CComPtxObject {
 public:
  CCoSMS();
  HRESULT GetClassId(CLSID* clsid) override;

  // The list service the message was opened from (its IPersist class id
  // tells which); none clears it.
  void SetSourceService(IUnknown* service) { source_ = service; }
  LONG GetSmsSourceKind() const;

  // The remembered recipient (client id, address id, client type), empty at start.
  const com::Variant& RememberedClientId() const { return remembered_[0]; }
  const com::Variant& RememberedAddressId() const { return remembered_[1]; }
  const com::Variant& RememberedClientType() const { return remembered_[2]; }
  bool Flag(int index) const { return index >= 0 && index < 4 && flags_[index]; }
  LONG Number() const { return number_; }

 private:
  com::ComPtr<IUnknown> source_;
  com::Variant remembered_[3];
  bool flags_[4] = {false, false, true, false};
  LONG number_ = 0;
};

}  // namespace nimbex
