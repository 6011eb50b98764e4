// The sync service object: what the synchronisation service of a database
// runs its tasks through, one task per StartServiceTask call (the call
// returns when the task ends; signalling the named event whose name it is
// given ends the task), and the sending of one command to a branch with
// the wait for its answer.
//
// Its settings are read once, when it is made: whether the synchronisation
// is on, whether the service logs, the tasks it may start (bit 0 data
// processing, bit 1 data reading, bit 2 commands) and the company mode.
#pragma once

#include "nimbex/service/tasks.h"
#include "platform/com/object.h"

struct SyncServiceStartup {
  BSTR bstrStopEventName;
  BSTR bstrLogFile;
};

struct ICloudSyncService : IUnknown {
  virtual HRESULT StartServiceTask(CloudSyncServiceTask task, SyncServiceStartup startup) = 0;
  virtual HRESULT LoggingEnabled(VARIANT_BOOL* enabled) = 0;
  virtual HRESULT NotifyOnErrorsUI() = 0;

 protected:
  ~ICloudSyncService() = default;
};
PAVENTO_IID(ICloudSyncService, "{DA667B96-49D4-46F8-A6FC-1B1122CAB767}");

struct ICloudSyncCommand : IUnknown {
  virtual HRESULT SendCommand(LONG divisionId, BSTR command, IDispatch** result) = 0;

 protected:
  ~ICloudSyncCommand() = default;
};
PAVENTO_IID(ICloudSyncCommand, "{19C70289-B653-48A5-9FBD-9420E43C1608}");

namespace nimbex {

inline constexpr CLSID CLSID_CoCloudSyncService = make_guid("{0A96F16A-7A99-4C4D-92A7-5B9C49C6894A}");

class CCoSyncService final : public com::Object<ICloudSyncService, ICloudSyncCommand> {
 public:
  CCoSyncService();

  HRESULT StartServiceTask(CloudSyncServiceTask task, SyncServiceStartup startup) override;
  HRESULT LoggingEnabled(VARIANT_BOOL* enabled) override;
  // Tells the users named in the settings of the received documents that
  // failed: a balloon of the host with the first four, or the errors window
  // with all of them. Where no user sits at the windows (the service's
  // process) the whole list goes to the host's notice: no window opens.
  HRESULT NotifyOnErrorsUI() override;
  HRESULT SendCommand(LONG divisionId, BSTR command, IDispatch** result) override;

  bool Active() const;

 private:
  bool enabled_ = false;
  bool logging_ = false;
  LONG startTasks_ = 0;
  LONG mode_ = 0;
};

// Serves CoCloudSyncService from the module's class map.
void InstallSyncService();

}  // namespace nimbex
