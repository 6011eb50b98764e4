// The synchronisation parameters: the one row of sy_SyncParams, edited in
// the host through the parameter object CCoSyncParams (object type 716) and
// read value by value, through the host instance's current parameter record
// 716, which the host reads again on every call.
#pragma once

#include "base/object/custom.h"
#include "host/itf/itf.h"
#include "platform/db/ado.h"

#include <cstdint>
#include <vector>

namespace nimbex {

inline constexpr CLSID CLSID_CoSyncParams = make_guid("{A44F32A2-3849-45EA-98D1-25E02E23BCC3}");
inline constexpr CLSID CLSID_CoClientAccountParams = make_guid("{E66435AC-82D5-46E4-B90C-9A8577F0E9AC}");
inline constexpr LONG kSyncParamsType = 716;
inline constexpr LONG kClientAccountParamsType = 717;

// The company's working mode: 0 not synchronised, 1 head office, 2 branch.
// 0 with S_OK without a running instance or outside the ERP edition (the
// database is not read then); the host's failure to give the record is
// returned with 0; a failure further on is raised. NULL reads as 0.
HRESULT ReadSyncPdmType(LONG* mode);
// syp_CmdTaskMode (bit 0 carry out received commands, bit 1 send commands),
// without the edition test; every failure is raised. NULL reads as 0.
LONG ReadSyncCmdTaskMode();

// The row of sy_SyncParams as the service's tasks read it, with the
// readers' defaults for empty values: a wait for a command's response of 60
// seconds, command packages living 60 seconds, read limits of 500, a send
// limit of 500 unless a value above 0 is stored, data packages and storage
// limits 0. A non-zero interval in seconds (syp_SendIntervalSec,
// syp_ReceiveIntervalSec) takes the place of the stored interval.
struct SyncSettings {
  LONG pdmType = 0;
  bool enabled = false;
  LONG startTasks = 0;
  LONG cmdTaskMode = 0;
  LONG receiveTimeoutType = 0;
  LONG receiveInterval = 0;  // seconds
  DATE receiveHour = 0;
  LONG sendTimeoutType = 0;
  LONG sendInterval = 0;     // seconds
  DATE sendHour = 0;
  LONG cmdTaskTimeout = 0;
  LONG cmdRequestTimeout = 60;
  bool cmdTaskUseThreads = false;
  LONG cmdPackageLifetime = 60;
  LONG cmdPackageReadLimit = 500;
  LONG dataPackageLifetime = 0;
  LONG dataPackageReadLimit = 500;
  LONG dataPackageSendLimit = 500;
  LONG storageReadTimeout = 0;
  LONG storageSizeLimit = 0;
  bool twStanRefreshEnabled = false;
  LONG twStanRefreshTimeout = 0;  // minutes
  LONG errorInfoType = 0;
  std::vector<LONG> errorInfoUsers;
};
// "SELECT TOP 1 * FROM sy_SyncParams"; raised when there is no row or a
// stored value is malformed (a user list of another length than its count).
SyncSettings ReadSyncSettings(db::Connection& connection);

// syp_ErrorInfoUsers: a 32-bit count N, then N 32-bit user ids,
// little-endian; an empty value or a count of 0 or less is no user. Reading
// a value of another length than 4 + 4 * N raises E_INVALIDARG.
std::vector<uint8_t> WriteErrorInfoUsers(const std::vector<LONG>& users);
std::vector<LONG> ReadErrorInfoUsers(const std::vector<uint8_t>& bytes);

// The parameter object over sy_SyncParams. Its window is a later step: it
// shows none.
class CCoSyncParams : public CPtxParameterItemImpl {
 public:
  CCoSyncParams();
  HRESULT GetClassId(CLSID* clsid) override;
};

// The parameter object over ca_ClientAccountParams (object type 717). Its
// window is the account window (AccountClasses).
class CCoClientAccountParams : public CPtxParameterItemImpl {
 public:
  CCoClientAccountParams();
  HRESULT GetClassId(CLSID* clsid) override;
  LONG ShowDialog(HWND parent) override;
};

}  // namespace nimbex
