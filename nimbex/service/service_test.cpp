// The sync service object and the task base: which tasks start, the task
// lock, a failing preparation, the schedule table and the daily check, the
// stop event between rounds and between rows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/object/lock.h"
#include "nimbex/service/service_testing.h"

namespace nimbex::testing {
namespace {

class ServiceTest : public ::testing::Test {
 protected:
  ComPtr<ICloudSyncService> service(int d) { return w.service<ICloudSyncService>(d); }
  // Starts the task with its stop event already set: one round, then S_OK.
  HRESULT start_stopped(int d, LONG kind) {
    auto s = service(d);
    auto stop = com::CreateNamedEvent(L"stop-" + std::to_wstring(kind));
    stop->Set();
    com::Bstr name(L"stop-" + std::to_wstring(kind)), log(L"");
    HRESULT hr = s->StartServiceTask(static_cast<CloudSyncServiceTask>(kind), {name.get(), log.get()});
    w.at(HO);
    return hr;
  }
  SyncWorld w;
};

TEST_F(ServiceTest, TheStartFlagsModeEnabledFlagAndEditionDecideWhichTasksStart) {
  struct Case {
    const wchar_t* sql;
    LONG kind;
    HRESULT expected;
  } cases[] = {
      {L"UPDATE sy_SyncParams SET syp_StartTasks = 5", cssTaskDataProcess, S_OK},
      {L"UPDATE sy_SyncParams SET syp_StartTasks = 5", cssTaskDataRead, S_FALSE},
      {L"UPDATE sy_SyncParams SET syp_StartTasks = 5", cssTaskCommand, S_OK},
      {L"UPDATE sy_SyncParams SET syp_StartTasks = 7", 3, S_FALSE},
      {L"UPDATE sy_SyncParams SET syp_StartTasks = 7, syp_Enabled = 0", cssTaskDataRead, S_FALSE},
      {L"UPDATE sy_SyncParams SET syp_StartTasks = 7, syp_Enabled = 1, syp_PdmType = 0", cssTaskDataRead, S_FALSE},
      {L"UPDATE host_Produkt SET hpd_ERP = 0", cssTaskDataRead, S_FALSE},
  };
  for (const Case& c : cases) {
    w.exec(B2, c.sql);
    EXPECT_EQ(start_stopped(B2, c.kind), c.expected) << com::to_utf8(c.sql) << " kind " << c.kind;
  }
}

TEST_F(ServiceTest, OnlyOneTaskOfAKindRunsOnADatabaseAndAFailedPreparationIsReported) {
  // A lock row of the data-processing task held by someone else.
  {
    w.at(B2);
    CObjectLock other(NIMBEX_E_TASKLOCKCONFLICT);
    ASSERT_EQ(other.Lock(CRtInstance::GetDataFactory().get(), kDataProcessLockType, 1), S_OK);
    EXPECT_EQ(w.round(B2, cssTaskDataProcess), NIMBEX_E_TASKLOCKED);
    EXPECT_EQ(w.round(B2, cssTaskDataRead), S_OK);  // another kind runs
    EXPECT_EQ(w.round(B3, cssTaskDataProcess), S_OK);  // another database too
  }
  EXPECT_EQ(w.round(B2, cssTaskDataProcess), S_OK);
  EXPECT_EQ(w.lock_rows(B2), 0);

  // A task running on another thread holds its kind on its database.
  w.exec(B2, L"UPDATE sy_SyncParams SET syp_ReceiveIntervalSec = 1");
  auto s = service(B2);
  auto stop = com::CreateNamedEvent(L"stop-read");
  com::Bstr name(L"stop-read"), log(L"");
  HRESULT running = E_UNEXPECTED;
  std::thread t([&] { running = s->StartServiceTask(cssTaskDataRead, {name.get(), log.get()}); });
  while (w.lock_rows(B2) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // (The second task reads nothing before its lock: the running one holds
  // the instance's connection.)
  CSyncServiceDataReadTask second(sdtData, L"", L"", SyncTaskSchedule{cssTaskDataRead}, pdmBranch);
  EXPECT_EQ(second.RunOnce(), NIMBEX_E_TASKLOCKED);
  stop->Set();
  t.join();
  EXPECT_EQ(running, S_OK);
  EXPECT_EQ(w.lock_rows(B2), 0);

  // A branch without its account cannot prepare its data-processing task.
  SetSessionAccountIdSource([](LONG*) { return E_FAIL; });
  EXPECT_EQ(w.round(B2, cssTaskDataProcess), NIMBEX_E_TASKNOTPREPARED);
  EXPECT_EQ(w.lock_rows(B2), 0);
}

TEST_F(ServiceTest, TheScheduleOfEachKindComesFromItsColumns) {
  struct Case {
    const wchar_t* sql;
    LONG kind;
    LONG type, interval, wait;
  } cases[] = {
      {L"syp_SendTimeoutType = 0, syp_SendIntervalSec = 90, syp_SendInterval = 600", 0, 0, 90000, 90000},
      {L"syp_SendTimeoutType = 0, syp_SendIntervalSec = 0, syp_SendInterval = 600", 0, 0, 600000, 600000},
      {L"syp_SendTimeoutType = 0, syp_SendIntervalSec = NULL, syp_SendInterval = 0", 0, 0, 0, kMinRoundIntervalMs},
      {L"syp_SendTimeoutType = 1, syp_SendHour = '1900-01-01 08:30:00'", 0, 1, kDailyWakeMs, kDailyWakeMs},
      {L"syp_ReceiveTimeoutType = 0, syp_ReceiveIntervalSec = 15, syp_ReceiveInterval = 600", 1, 0, 15000, 15000},
      {L"syp_ReceiveTimeoutType = 1, syp_CmdTaskTimeout = 30", 2, 0, 30000, 30000},
      {L"syp_CmdTaskTimeout = NULL", 2, 0, 0, kMinRoundIntervalMs},
      {L"syp_SendTimeoutType = 3", 0, 3, 0, kMinRoundIntervalMs},
  };
  w.at(HO);
  for (const Case& c : cases) {
    w.exec(HO, std::wstring(L"UPDATE sy_SyncParams SET ") + c.sql);
    SyncTaskSchedule s = ReadTaskSchedule(c.kind);
    EXPECT_EQ(s.timeoutType, c.type) << com::to_utf8(c.sql);
    EXPECT_EQ(s.intervalMs, c.interval) << com::to_utf8(c.sql);
    EXPECT_EQ(RoundWaitMs(s), c.wait) << com::to_utf8(c.sql);
  }
  // A timeout type that is neither kind never runs a round (and writes
  // nothing).
  EXPECT_FALSE(IsRoundDue(ReadTaskSchedule(0)));
  EXPECT_EQ(w.text(HO, L"SELECT syp_SendHourCheck FROM sy_SyncParams"), L"<null>");
}

TEST_F(ServiceTest, ADailyRoundRunsOnceADayAfterItsHour) {
  w.exec(HO, L"UPDATE sy_SyncParams SET syp_SendTimeoutType = 1, syp_SendHour = '1900-01-01 08:30:00', "
             L"syp_SendHourCheck = '2026-03-05 08:30:00', syp_ReceiveTimeoutType = 1, syp_ReceiveHour = NULL");
  w.at(HO);
  w.local_offset = 0;
  const SyncTaskSchedule send = ReadTaskSchedule(cssTaskDataProcess);
  struct Case {
    int h, mi;
    bool due;
    const wchar_t* check;
  } cases[] = {
      {8, 25, false, L"2026-03-05 08:30:00"},
      {8, 31, true, L"2026-03-06 08:30:00"},
      {9, 0, false, L"2026-03-06 08:30:00"},
      {23, 50, false, L"2026-03-06 08:30:00"},
  };
  for (const Case& c : cases) {
    w.clock = SyncWorld::at_time(2026, 3, 5, c.h, c.mi, 0);
    EXPECT_EQ(IsRoundDue(send), c.due) << c.h << ":" << c.mi;
    EXPECT_EQ(w.text(HO, L"SELECT syp_SendHourCheck FROM sy_SyncParams"), c.check) << c.h << ":" << c.mi;
  }
  // Started late in the evening with an old check value: a round at once.
  w.exec(HO, L"UPDATE sy_SyncParams SET syp_SendHourCheck = '2026-02-01 08:30:00'");
  w.clock = SyncWorld::at_time(2026, 3, 5, 23, 0, 0);
  EXPECT_TRUE(IsRoundDue(send));
  EXPECT_EQ(w.text(HO, L"SELECT syp_SendHourCheck FROM sy_SyncParams"), L"2026-03-06 08:30:00");
  // Without an hour the daily schedule never runs; the command task never
  // waits for an hour.
  EXPECT_FALSE(IsRoundDue(ReadTaskSchedule(cssTaskDataRead)));
  w.exec(HO, L"UPDATE sy_SyncParams SET syp_ReceiveTimeoutType = 1, syp_ReceiveHour = '1900-01-01 08:30:00'");
  EXPECT_TRUE(IsRoundDue(ReadTaskSchedule(cssTaskCommand)));
}

TEST_F(ServiceTest, TheStopEventEndsTheTaskBetweenRoundsAndBeforeTheNextRow) {
  // Between rounds: a running task with a one-second interval ends within
  // one wait of the stop.
  w.exec(HO, L"UPDATE sy_SyncParams SET syp_ReceiveIntervalSec = 1");
  auto s = service(HO);
  auto stop = com::CreateNamedEvent(L"stop-between");
  com::Bstr name(L"stop-between"), log(L"");
  HRESULT hr = E_UNEXPECTED;
  const auto start = std::chrono::steady_clock::now();
  std::thread t([&] { hr = s->StartServiceTask(cssTaskDataRead, {name.get(), log.get()}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  stop->Set();
  t.join();
  EXPECT_EQ(hr, S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // Between rows: with a send limit of 1 each row is a batch; the stop set
  // after the first ends the round before the second row.
  for (int d : {HO, B2, B3}) ASSERT_EQ(w.round(d, cssTaskDataProcess), S_OK);
  w.exec(HO, L"UPDATE sy_SyncParams SET syp_DataPackageSendLimit = 1, syp_SendIntervalSec = 1");
  w.exec(HO, L"UPDATE sl_Oddzialy SET so_Aktywny = 0 WHERE so_Id = 3");
  for (const wchar_t* k : {L"KH-1", L"KH-2", L"KH-3"}) w.contractor(HO, k);
  auto rows = com::CreateNamedEvent(L"stop-rows");
  int batches = 0;
  SetSentBatchObserver([&](const SentBatch& b) {
    if (b.kind == 0 && ++batches == 1) rows->Set();
  });
  s = service(HO);
  com::Bstr rowsName(L"stop-rows");
  EXPECT_EQ(s->StartServiceTask(cssTaskDataProcess, {rowsName.get(), log.get()}), S_OK);
  w.at(HO);
  EXPECT_EQ(batches, 1);
  EXPECT_EQ(w.scalar(HO, L"SELECT COUNT(*) FROM sy_SyncObjectChangeStatus WHERE sycs_DivisionId = 2 AND "
                         L"sycs_SyncStatus = 1"),
            1);
  EXPECT_EQ(w.lock_rows(HO), 0);
  // A restart sends the rest.
  SetSentBatchObserver({});
  EXPECT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  EXPECT_EQ(w.scalar(HO, L"SELECT COUNT(*) FROM sy_SyncObjectChangeStatus WHERE sycs_DivisionId = 2 AND "
                         L"sycs_SyncStatus = 1"),
            3);
}

TEST_F(ServiceTest, LoggingFollowsTheSettingAndTheLogFileIsWrittenOnlyWhenItIsOn) {
  const auto file = w.path(B2).parent_path() / "service.log";
  for (bool on : {false, true}) {
    std::filesystem::remove(file);
    w.exec(B2, std::wstring(L"UPDATE sy_SyncParams SET syp_Logowanie = ") + (on ? L"1" : L"0"));
    auto s = service(B2);
    VARIANT_BOOL logging = 7;
    ASSERT_EQ(s->LoggingEnabled(&logging), S_OK);
    EXPECT_EQ(logging, on ? VARIANT_TRUE : VARIANT_FALSE);
    // A failing preparation is logged.
    SetSessionAccountIdSource([](LONG*) { return E_FAIL; });
    auto stop = com::CreateNamedEvent(L"stop-log");
    stop->Set();
    com::Bstr name(L"stop-log"), log(com::from_utf8(file.string()));
    EXPECT_EQ(s->StartServiceTask(cssTaskDataProcess, {name.get(), log.get()}), NIMBEX_E_TASKNOTPREPARED);
    EXPECT_EQ(std::filesystem::exists(file), on);
  }
}

TEST_F(ServiceTest, ALogLineThatCannotBeWrittenGoesToStderrAndIsRemembered) {
  const auto dir = w.path(B2).parent_path();
  ServiceLog good(com::from_utf8((dir / "good.log").string()));
  good.Write(L"zapisana");
  EXPECT_FALSE(good.Failed());
  // A folder in place of the file, and a file in a folder that is not there.
  std::filesystem::create_directories(dir / "a-folder.log");
  for (const auto& file : {dir / "a-folder.log", dir / "none" / "x.log"}) {
    ServiceLog bad(com::from_utf8(file.string()));
    ::testing::internal::CaptureStderr();
    bad.Write(L"niezapisana");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(bad.Failed()) << file;
    EXPECT_NE(err.find("niezapisana"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace nimbex::testing
