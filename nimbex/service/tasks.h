// The tasks of the synchronisation service. A task runs inside one
// StartServiceTask call of the sync service object: it takes the database
// lock of its kind (bro_blokada, object type 719 data processing, 726 data
// reading, 720 commands, id 1) so that one task of a kind runs per
// database, prepares a cloud storage client, then runs rounds until its
// stop event is set. Between rounds it waits on the event for the interval
// of its schedule (at least a second); a daily schedule wakes every ten
// minutes and lets one round a day run after its hour.
//
// The data-processing task keeps the exchange tables in shape, agrees the
// keys, applies the received rows (system packages, confirmations, objects
// by category) and sends what each partner has not had, in batches of the
// send limit (500). The data-reading task stores every data package read
// from the store as a received row; the command task carries command
// packages out, on the task's thread or on a small bounded pool.
//
// Everything runs on the running host instance of the thread's process
// (CRtInstance) and on its clocks: SyncNow for change and state dates,
// ServiceLocalNow for the schedule, received rows and command responses.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "nimbex/account/prepare.h"
#include "nimbex/packages/header.h"
#include "nimbex/sync/divisions.h"
#include "nimbex/sync/params.h"
#include "nimbex/sync/tools.h"
#include "platform/com/event.h"

enum CloudSyncServiceTask : LONG { cssTaskDataProcess = 0, cssTaskDataRead = 1, cssTaskCommand = 2 };

namespace nimbex {

inline constexpr HRESULT NIMBEX_E_SERVICEEXCEPTION = static_cast<HRESULT>(0x80041806L);
inline constexpr HRESULT NIMBEX_E_TASKLOCKED = static_cast<HRESULT>(0x80041807L);
inline constexpr HRESULT NIMBEX_E_TASKNOTPREPARED = static_cast<HRESULT>(0x80041808L);
inline constexpr HRESULT NIMBEX_E_REGISTRATION = static_cast<HRESULT>(0x8004180AL);
inline constexpr HRESULT NIMBEX_E_STATUSROWS = static_cast<HRESULT>(0x8004180BL);
inline constexpr HRESULT NIMBEX_E_UNREGISTEREDREMOVAL = static_cast<HRESULT>(0x8004180CL);
inline constexpr HRESULT NIMBEX_E_PARTNERLIST = static_cast<HRESULT>(0x8004180DL);
inline constexpr HRESULT NIMBEX_E_PREAPPLYCHECK = static_cast<HRESULT>(0x80041814L);
// The conflict code of a task lock held elsewhere.
inline constexpr HRESULT NIMBEX_E_TASKLOCKCONFLICT = static_cast<HRESULT>(0x80040F19L);

inline constexpr LONG kDataProcessLockType = 719;
inline constexpr LONG kDataReadLockType = 726;
inline constexpr LONG kCommandLockType = 720;
// The shortest wait between two rounds, whatever the settings say.
inline constexpr LONG kMinRoundIntervalMs = 1000;
// A daily schedule wakes this often.
inline constexpr LONG kDailyWakeMs = 600 * 1000;
// Command threads running at once.
inline constexpr size_t kCommandThreads = 4;

// The local date and time of the service, to the second; settable for tests
// (an empty one restores the system's).
DATE ServiceLocalNow();
void SetServiceClock(std::function<DATE()> clock);

struct SyncTaskSchedule {
  LONG kind = cssTaskDataProcess;
  LONG timeoutType = 0;  // 0 at an interval, 1 daily at a time
  LONG intervalMs = 0;
  DATE dailyTime = 0;
  bool dailyValid = false;
};
// From sy_SyncParams; raised when the row cannot be read.
SyncTaskSchedule ReadTaskSchedule(LONG kind);
// Whether a round is due now; a daily round that is due moves the kind's
// check column to the next day.
bool IsRoundDue(const SyncTaskSchedule& schedule);
void WriteSyncParamDate(DATE date, const wchar_t* column);
// The wait after a round: the interval, at least kMinRoundIntervalMs.
LONG RoundWaitMs(const SyncTaskSchedule& schedule);

// The task's log: lines appended to the log file (none without a name),
// each stamped with the service's local time.
// A line that cannot be written to the log goes to stderr instead, and the
// log remembers it (Failed).
class ServiceLog {
 public:
  explicit ServiceLog(std::wstring file = {}) : file_(std::move(file)) {}
  void Write(std::wstring_view line) const;
  const std::wstring& File() const { return file_; }
  bool Failed() const { return failed_; }

 private:
  std::wstring file_;
  mutable std::atomic<bool> failed_{false};
};

// One send of a queue (for tests and the log): the account, the package
// kind and how many packages went out.
struct SentBatch {
  LONG account;
  LONG kind;
  size_t count;
};
using SentBatchObserver = std::function<void(const SentBatch&)>;
void SetSentBatchObserver(SentBatchObserver observer);
void NotifySentBatch(const SentBatch& batch);

// An HRESULT as "%X" gives it (upper-case hexadecimal digits).
std::wstring HexCode(HRESULT hr);

class IServiceTask {
 public:
  virtual ~IServiceTask() = default;
  virtual HRESULT Run() = 0;
  virtual bool Prepare(CloudStorageClientHolder& holder) = 0;
  virtual bool DoRound(CloudStorageClientHolder& holder) = 0;
};

class CSyncServiceTaskBase : public IServiceTask {
 public:
  CSyncServiceTaskBase(std::wstring stopEventName, std::wstring logFile, SyncTaskSchedule schedule, LONG mode,
                       LONG lockType);

  // Lock, prepare, rounds until the stop event, release.
  HRESULT Run() override;
  // Lock, prepare and exactly one round, whatever the schedule; the same
  // results as Run. The deterministic way to drive a task.
  HRESULT RunOnce();
  // Opens the stop event.
  bool Prepare(CloudStorageClientHolder& holder) override;

  // The stop event, polled for the milliseconds (before each row it is
  // only looked at: a wait there would cost every row of a batch).
  bool StopSignalled(DWORD milliseconds = 0);
  com::NamedEvent* StopEvent() const { return stop_.get(); }
  LONG Mode() const { return mode_; }
  const ServiceLog& Log() const { return log_; }
  const SyncTaskSchedule& Schedule() const { return schedule_; }

 private:
  HRESULT Drive(bool once);
  HRESULT DriveRounds(bool once);

  std::shared_ptr<com::NamedEvent> stop_;
  std::wstring stopName_, logFile_;
  SyncTaskSchedule schedule_;
  LONG mode_;
  LONG lockType_;
  ServiceLog log_;
};

class CSyncServiceSendReceiveTask : public CSyncServiceTaskBase {
 public:
  using CSyncServiceTaskBase::CSyncServiceTaskBase;

 protected:
  std::vector<SyncDivision> divisions_;
  LONG sendLimit_ = 500;
};

class CSyncServiceDataProcessTask : public CSyncServiceSendReceiveTask {
 public:
  CSyncServiceDataProcessTask(std::wstring stopEventName, std::wstring logFile, SyncTaskSchedule schedule,
                              LONG mode)
      : CSyncServiceSendReceiveTask(std::move(stopEventName), std::move(logFile), schedule, mode,
                                    kDataProcessLockType) {}
  bool Prepare(CloudStorageClientHolder& holder) override;
  bool DoRound(CloudStorageClientHolder& holder) override;

  LONG CmdPackageLifetime() const { return cmdLifetime_; }
  LONG DataPackageLifetime() const { return dataLifetime_; }
  const std::vector<SyncDivision>& Divisions() const { return divisions_; }

  // The send loop over the rows the query gives for each division (its
  // text takes the division id for "%DIV%"); received rows when received
  // is set, else change records. False when the stop event was seen.
  bool SendPackagesToDivisions(CloudStorageClientHolder& holder, const std::wstring& query, LONG kind,
                               bool received);
  // Applies the received rows of the clause in the order; false when the
  // stop event was seen.
  bool ProcessReceivedPackages(CloudStorageClientHolder& holder, const std::wstring& where,
                               const std::wstring& order);

 private:
  HRESULT PublishDatabaseVersion(CloudStorageClientHolder& holder);
  HRESULT ExchangeKeys(CloudStorageClientHolder& holder);
  // Whether a branch holds received objects back (resynchronisation).
  bool ResyncGateHolds(CloudStorageClientHolder& holder);

  LONG cmdLifetime_ = 60;
  LONG dataLifetime_ = 0;
  LONG ownAccount_ = 0;
};

// The pool of command threads: at most kCommandThreads run at once; a
// command beyond them waits for a free thread. Each thread has its own
// apartment and its own copy of the payload.
class CommandThreadPool {
 public:
  CommandThreadPool() = default;
  // Waits up to 10 seconds for each running command; one still running
  // after that is left to finish on its own.
  ~CommandThreadPool();
  void Run(std::function<void()> work);
  size_t Started() const;
  size_t MaxRunning() const;

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    size_t running = 0, started = 0, maxRunning = 0;
  };
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void Reap();

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<Worker> workers_;
};

class CSyncServiceDataReadTask : public CSyncServiceTaskBase {
 public:
  CSyncServiceDataReadTask(SyncDataType type, std::wstring stopEventName, std::wstring logFile,
                           SyncTaskSchedule schedule, LONG mode)
      : CSyncServiceTaskBase(std::move(stopEventName), std::move(logFile), schedule, mode,
                             type == sdtData ? kDataReadLockType : kCommandLockType),
        type_(type) {}
  bool Prepare(CloudStorageClientHolder& holder) override;
  bool DoRound(CloudStorageClientHolder& holder) override;
  // The reader of one package: true when it was taken.
  bool OnPackageRead(LONG accountId, const uint8_t* data, size_t size);

 private:
  void RunCommandPackage(LONG division, const Bytes& payload);

  SyncDataType type_;
  // The partner list of the round being read (read again in each round).
  std::optional<std::vector<SyncDivision>> roundDivisions_;
  CommandThreadPool pool_;
};

// Stores an arrived package as a received row (syr_SyncStatus 2); whether
// the row was saved.
bool StoreReceivedPackage(const ReceivedPackageData& header, LONG divisionId, const uint8_t* data, size_t size);

// Applies one loaded received row in its own transaction; a failure is
// written on the row as "Błąd: 0x%X, komunikat: %ls" with syr_SyncStatus 0
// unless the row already holds that text. Whether it was applied.
bool ProcessReceivedPackage(IPtxItem* row);

// The maintenance of a round (every database) and the head office's upkeep.
void RunRoundMaintenance(CSyncServiceDataProcessTask& task);
void RunHeadOfficeUpkeep(CSyncServiceDataProcessTask& task);
HRESULT PurgeCommandResponses(LONG seconds);
HRESULT CleanUpStockRecords();
HRESULT ResetStockSyncStatus(LONG minutes);
// State rows sent to a division and not confirmed for longer than the
// seconds become unsent again, so the change goes out once more; a change
// that came from that division is not sent back.
HRESULT ResendUnconfirmedChanges(LONG seconds);
// A branch removes the rows of category 1 that no change record names,
// recording no change; every removal and every row it cannot remove is
// logged, and a row that cannot be removed is skipped.
HRESULT RemoveUnregisteredObjects(const ServiceLog& log);

// The passes of the head office: 0 done, 1 stopped, a failure otherwise.
HRESULT MaintainStatusRows(com::NamedEvent* stop);
HRESULT AddMissingStatusRows(LONG type, LONG category, com::NamedEvent* stop);
HRESULT AddStatusRowsBySql(const std::wstring& sql, com::NamedEvent* stop);
HRESULT RegisterAllUnrecordedObjects(com::NamedEvent* stop);
HRESULT RegisterUnrecordedObjectsOfType(LONG type, LONG category, com::NamedEvent* stop);
HRESULT RegisterObjectsBySql(LONG type, LONG typeEx, com::NamedEvent* stop, const std::wstring& table,
                             const std::wstring& idColumn, const std::wstring& condition);

// The task of a kind for the running instance's company mode; null for an
// unknown kind.
std::unique_ptr<IServiceTask> CreateServiceTask(LONG kind, const std::wstring& stopEventName,
                                                const std::wstring& logFile, const SyncTaskSchedule& schedule,
                                                LONG mode);
// Runs one round of the task of the kind on the running instance (lock,
// prepare, one round, release): its HRESULT, S_FALSE for an unknown kind.
HRESULT RunServiceTaskRound(LONG kind, const std::wstring& logFile = {});

}  // namespace nimbex
