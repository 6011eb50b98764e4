// The task base: lock, stop event, round loop and schedule; the service's
// clock and log; the creators of the tasks.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

#include "base/object/lock.h"
#include "nimbex/service/tasks.h"
#include "nimbex/sync/context.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/rtinstance.h"

namespace nimbex {

namespace {

std::mutex g_clock_mu;
std::function<DATE()> g_clock;

std::mutex g_observer_mu;
SentBatchObserver g_observer;

// The in-process section of a task kind on one running instance.
std::mutex& section_of(IUnknown* instance, LONG lockType) {
  static std::mutex mu;
  static std::map<std::pair<IUnknown*, LONG>, std::unique_ptr<std::mutex>> sections;
  std::lock_guard g(mu);
  auto& s = sections[{instance, lockType}];
  if (!s) s = std::make_unique<std::mutex>();
  return *s;
}

// The task's lock: the in-process section, then the lock row.
class CSyncTaskLock {
 public:
  explicit CSyncTaskLock(LONG lockType)
      : instance_(CRtInstance::GetInstance()), section_(section_of(instance_.get(), lockType)),
        lock_(NIMBEX_E_TASKLOCKCONFLICT), type_(lockType) {}
  ~CSyncTaskLock() { Release(); }
  bool Take() {
    if (!section_.try_lock()) return false;
    entered_ = true;
    auto factory = CRtInstance::GetDataFactory();
    if (!factory || FAILED(lock_.Lock(factory.get(), type_, 1))) {
      Release();
      return false;
    }
    return true;
  }
  void Release() {
    lock_.Unlock();
    if (entered_) section_.unlock();
    entered_ = false;
  }

 private:
  com::ComPtr<IPtxInstance> instance_;
  std::mutex& section_;
  CObjectLock lock_;
  LONG type_;
  bool entered_ = false;
};

com::Variant param_value(const wchar_t* column) {
  auto rs = SyncConnection()->Execute(L"SELECT TOP 1 * FROM sy_SyncParams");
  if (!rs || rs->EndOfFile()) com::throw_error(E_FAIL, L"Brak parametrów synchronizacji.");
  return rs->Fields()->Item(column)->Value();
}

LONG long_value(const com::Variant& v, LONG fallback) {
  if (v.is_empty_or_null()) return fallback;
  return v.to_long();
}

// Today at the hour and minute of the time, 0 seconds.
bool today_at(DATE time, DATE now, DATE* out) {
  com::DateParts t, n;
  if (!com::parts_from_date(time, &t) || !com::parts_from_date(now, &n)) return false;
  return com::date_from_parts(n.year, n.month, n.day, t.hour, t.minute, 0, out);
}

}  // namespace

DATE ServiceLocalNow() {
  {
    std::lock_guard g(g_clock_mu);
    if (g_clock) return WholeSeconds(g_clock());
  }
  return com::local_now();
}

void SetServiceClock(std::function<DATE()> clock) {
  std::lock_guard g(g_clock_mu);
  g_clock = std::move(clock);
}

void SetSentBatchObserver(SentBatchObserver observer) {
  std::lock_guard g(g_observer_mu);
  g_observer = std::move(observer);
}

void NotifySentBatch(const SentBatch& batch) {
  SentBatchObserver o;
  {
    std::lock_guard g(g_observer_mu);
    o = g_observer;
  }
  if (o) o(batch);
}

std::wstring HexCode(HRESULT hr) {
  wchar_t buf[16];
  std::swprintf(buf, 16, L"%X", static_cast<unsigned>(hr));
  return buf;
}

void ServiceLog::Write(std::wstring_view line) const {
  if (file_.empty()) return;
  const std::string text =
      com::to_utf8(com::date_to_iso(ServiceLocalNow())) + ' ' + com::to_utf8(std::wstring(line)) + '\n';
  std::ofstream out(com::to_utf8(file_), std::ios::app);
  out << text;
  out.flush();
  if (!out) {
    failed_ = true;
    std::fprintf(stderr, "log %s not written: %s", com::to_utf8(file_).c_str(), text.c_str());
  }
}

SyncTaskSchedule ReadTaskSchedule(LONG kind) {
  SyncTaskSchedule s;
  s.kind = kind;
  auto rs = SyncConnection()->Execute(L"SELECT TOP 1 * FROM sy_SyncParams");
  if (!rs || rs->EndOfFile()) com::throw_error(E_FAIL, L"Brak parametrów synchronizacji.");
  auto f = rs->Fields();
  const wchar_t *type = nullptr, *seconds = nullptr, *fallback = nullptr, *hour = nullptr;
  if (kind == cssTaskDataProcess) {
    type = L"syp_SendTimeoutType", seconds = L"syp_SendIntervalSec", fallback = L"syp_SendInterval",
    hour = L"syp_SendHour";
  } else if (kind == cssTaskDataRead) {
    type = L"syp_ReceiveTimeoutType", seconds = L"syp_ReceiveIntervalSec", fallback = L"syp_ReceiveInterval",
    hour = L"syp_ReceiveHour";
  } else if (kind == cssTaskCommand) {
    seconds = L"syp_CmdTaskTimeout";
  }
  s.timeoutType = type ? long_value(f->Item(type)->Value(), 0) : 0;
  if (s.timeoutType == 1) {
    com::Variant h = f->Item(hour)->Value();
    s.dailyValid = !h.is_empty_or_null();
    if (s.dailyValid) s.dailyTime = h.to_date();
    s.intervalMs = kDailyWakeMs;
  } else if (s.timeoutType == 0) {
    LONG sec = seconds ? long_value(f->Item(seconds)->Value(), 0) : 0;
    if (sec == 0 && fallback) sec = long_value(f->Item(fallback)->Value(), 0);
    s.intervalMs = sec * 1000;
  }
  return s;
}

LONG RoundWaitMs(const SyncTaskSchedule& schedule) {
  return std::max(schedule.intervalMs, kMinRoundIntervalMs);
}

bool IsRoundDue(const SyncTaskSchedule& schedule) {
  if (schedule.timeoutType == 0) return true;
  // Any other type than daily never runs (it has no interval to keep).
  if (schedule.timeoutType != 1) return false;
  const DATE now = ServiceLocalNow();
  DATE moment = 0;
  if (!schedule.dailyValid || !today_at(schedule.dailyTime, now, &moment)) return false;
  if (moment > now) return false;
  const wchar_t* check = schedule.kind == cssTaskDataProcess ? L"syp_SendHourCheck"
                         : schedule.kind == cssTaskDataRead  ? L"syp_ReceiveHourCheck"
                                                             : nullptr;
  if (!check) return true;
  com::Variant stored = param_value(check);
  if (!stored.is_empty_or_null() && stored.to_date() > now) return false;
  WriteSyncParamDate(moment + 1, check);
  return true;
}

void WriteSyncParamDate(DATE date, const wchar_t* column) {
  auto rs = db::Recordset::Create();
  rs->Open(L"SELECT TOP 1 * FROM sy_SyncParams", SyncConnection().get(), db::adOpenStatic,
           db::adLockBatchOptimistic);
  if (rs->EndOfFile()) com::throw_error(E_FAIL, L"Brak parametrów synchronizacji.");
  rs->Fields()->Item(column)->Value(com::Variant::from_date(date));
  rs->UpdateBatch();
}

CSyncServiceTaskBase::CSyncServiceTaskBase(std::wstring stopEventName, std::wstring logFile,
                                           SyncTaskSchedule schedule, LONG mode, LONG lockType)
    : stopName_(std::move(stopEventName)), logFile_(std::move(logFile)), schedule_(schedule), mode_(mode),
      lockType_(lockType), log_(logFile_) {}

bool CSyncServiceTaskBase::Prepare(CloudStorageClientHolder&) {
  stop_ = com::CreateNamedEvent(stopName_);
  return stop_ != nullptr;
}

bool CSyncServiceTaskBase::StopSignalled(DWORD milliseconds) { return stop_ && stop_->Wait(milliseconds); }

HRESULT CSyncServiceTaskBase::Run() { return Drive(false); }
HRESULT CSyncServiceTaskBase::RunOnce() { return Drive(true); }

HRESULT CSyncServiceTaskBase::Drive(bool once) {
  CSyncTaskLock lock(lockType_);
  if (!lock.Take()) return NIMBEX_E_TASKLOCKED;
  const HRESULT hr = DriveRounds(once);
  // Lines the log did not take were written to stderr: the task reports it.
  if (SUCCEEDED(hr) && log_.Failed())
    return com::set_error_info(E_FAIL, L"Nie można zapisać dziennika " + logFile_ + L".");
  return hr;
}

HRESULT CSyncServiceTaskBase::DriveRounds(bool once) {
  return com::guard([&]() -> HRESULT {
    CloudStorageClientHolder holder(logFile_, stopName_);
    if (!Prepare(holder)) {
      log_.Write(L"Nie można przygotować zadania.");
      return NIMBEX_E_TASKNOTPREPARED;
    }
    try {
      for (;;) {
        if ((once || IsRoundDue(schedule_)) && !DoRound(holder)) return S_OK;
        if (once || stop_->Wait(static_cast<DWORD>(RoundWaitMs(schedule_)))) return S_OK;
      }
    } catch (const com::com_error& e) {
      log_.Write(L"Zadanie zakończone błędem 0x" + HexCode(e.hr()) + L": " + e.description());
      throw;
    }
  });
}

std::unique_ptr<IServiceTask> CreateServiceTask(LONG kind, const std::wstring& stopEventName,
                                                const std::wstring& logFile, const SyncTaskSchedule& schedule,
                                                LONG mode) {
  switch (kind) {
    case cssTaskDataProcess:
      return std::make_unique<CSyncServiceDataProcessTask>(stopEventName, logFile, schedule, mode);
    case cssTaskDataRead:
      return std::make_unique<CSyncServiceDataReadTask>(sdtData, stopEventName, logFile, schedule, mode);
    case cssTaskCommand:
      return std::make_unique<CSyncServiceDataReadTask>(sdtCommand, stopEventName, logFile, schedule, mode);
    default:
      return nullptr;
  }
}

HRESULT RunServiceTaskRound(LONG kind, const std::wstring& logFile) {
  return com::guard([&]() -> HRESULT {
    LONG mode = 0;
    com::throw_if_failed(ReadSyncPdmType(&mode));
    auto task = CreateServiceTask(kind, L"", logFile, ReadTaskSchedule(kind), mode);
    if (!task) return S_FALSE;
    return static_cast<CSyncServiceTaskBase*>(task.get())->RunOnce();
  });
}

}  // namespace nimbex
