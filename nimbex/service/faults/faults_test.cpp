// Faults between the head office and its branches, each ending at
// quiescence with nothing lost: lost, doubled and reordered deliveries, a
// branch away for days, the states a killed process leaves behind, saves
// while sending, same-second and skewed conflicts, items that cannot be
// read ahead of good ones, a stop before the apply, a deletion after a
// move, and a service process killed in its reading, in its apply and
// before its confirmations.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <functional>

#include "base/object/lock.h"
#include "nimbex/sync/change.h"
#include "nimbex/service/service_testing.h"
#include "platform/db/transaction.h"

namespace nimbex::testing {
namespace {

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keys first: every database publishes, then every pair agrees.
    for (int i = 0; i < 2; ++i)
      for (int d : {HO, B2, B3}) ASSERT_EQ(w.round(d, cssTaskDataProcess), S_OK);
  }
  std::unique_ptr<cloud::CloudStore> store() { return cloud::OpenFolderStore(w.store_folder()); }
  std::vector<cloud::Item> pending(LONG account, cloud::Direction dir = cloud::Direction::ToBranch) {
    std::vector<cloud::Item> items;
    EXPECT_EQ(store()->Pending(account, dir, 0, 100000, 0, items), S_OK);
    return items;
  }
  // The head office's rows for a branch go back to unsent: what a process
  // killed after the store took the batch, before the marks, leaves.
  void forget_sent(int division) {
    w.exec(HO, L"UPDATE sy_SyncObjectChangeStatus SET sycs_SyncStatus = 0, sycs_SyncDate = NULL WHERE "
               L"sycs_DivisionId = ?",
           {Variant(int32_t{division})});
  }
  LONG contractors(int d) { return w.scalar(d, L"SELECT COUNT(*) FROM kh__Kontrahent"); }
  std::wstring names(int d) { return w.rows(d, L"SELECT kh_Symbol, kh_Nazwa FROM kh__Kontrahent ORDER BY 1"); }

  SyncWorld w;
};

TEST_F(FaultTest, DoubledDeliveriesAndABatchSentTwiceAreAppliedOnceAndConfirmed) {
  for (const wchar_t* s : {L"D-1", L"D-2", L"D-3"}) w.contractor(HO, s, L"x");
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  // The store hands every item over twice.
  auto items = pending(102);
  ASSERT_EQ(items.size(), 3u);
  for (const auto& i : items) ASSERT_EQ(store()->Append(102, cloud::Direction::ToBranch, 0, i.data, 0), S_OK);
  // Branch 3's batch went out, but the process died before the marks.
  forget_sent(3);
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  EXPECT_EQ(pending(103).size(), 6u);
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(contractors(B2), 3);
  EXPECT_EQ(contractors(B3), 3);
}

TEST_F(FaultTest, APartialBatchIsCompletedInTheNextRound) {
  for (int i = 0; i < 6; ++i) w.contractor(HO, (L"P-" + std::to_wstring(i)).c_str());
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  // Killed after the store took two of the six: the rest never reached it
  // and nothing was marked.
  auto items = pending(102);
  ASSERT_EQ(items.size(), 6u);
  for (size_t i = 2; i < items.size(); ++i) store()->Remove(items[i].ref);
  forget_sent(2);
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(contractors(B2), 6);
}

TEST_F(FaultTest, TheNewestVersionWinsWhateverOrderTheVersionsArriveIn) {
  const LONG id = w.contractor(HO, L"R-1", L"first");
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  w.clock += 1.0 / 1440;
  ASSERT_EQ(w.change(HO, host::sync::CLSID_Kontrahent, id, {{L"kh_Nazwa", Variant(L"second")}}), S_OK);
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  // Delivered newest first.
  auto items = pending(102);
  ASSERT_EQ(items.size(), 2u);
  for (const auto& i : items) store()->Remove(i.ref);
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    ASSERT_EQ(store()->Append(102, cloud::Direction::ToBranch, 0, it->data, 0), S_OK);
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(names(B2), L"R-1|second|;");
}

TEST_F(FaultTest, ALostPackageArrivesWhenItIsSentAgainADayLater) {
  w.contractor(HO, L"L-1", L"lost");
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  for (const auto& i : pending(102)) store()->Remove(i.ref);
  w.settle(3);
  EXPECT_EQ(contractors(B2), 0);
  EXPECT_EQ(w.rows(HO, L"SELECT sycs_SyncStatus, sycs_ConfirmationStatus FROM sy_SyncObjectChangeStatus WHERE "
                       L"sycs_DivisionId = 2"),
            L"1|0|;");
  w.clock += 1.0 + 1.0 / 86400;
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(names(B2), L"L-1|lost|;");
}

TEST_F(FaultTest, ABranchAwayForDaysCatchesUpWhileBothSidesChanged) {
  for (int i = 0; i < 5; ++i) w.contractor(HO, (L"O-" + std::to_wstring(i)).c_str(), L"centrala");
  w.settle();
  // Branch 3 runs no task for two days; both sides keep working.
  auto others = [&] {
    for (int d : {HO, B2})
      for (LONG kind : {cssTaskDataRead, cssTaskDataProcess}) ASSERT_EQ(w.round(d, kind), S_OK);
  };
  for (int day = 0; day < 2; ++day) {
    w.clock += 1.0;
    const LONG id = w.id_by_symbol(HO, (L"O-" + std::to_wstring(day)).c_str());
    ASSERT_EQ(w.change(HO, host::sync::CLSID_Kontrahent, id, {{L"kh_Nazwa", Variant(L"dzień " + std::to_wstring(day))}}),
              S_OK);
    w.contractor(HO, (L"N-" + std::to_wstring(day)).c_str(), L"nowy");
    others();
  }
  const LONG own = w.id_by_symbol(B3, L"O-4");
  ASSERT_EQ(w.change(B3, host::sync::CLSID_Kontrahent, own, {{L"kh_Nazwa", Variant(L"oddział 3")}}), S_OK);
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(contractors(B3), 7);
  EXPECT_EQ(w.text(B2, L"SELECT kh_Nazwa FROM kh__Kontrahent WHERE kh_Symbol = 'O-4'"), L"oddział 3");
  EXPECT_EQ(w.text(B3, L"SELECT kh_Nazwa FROM kh__Kontrahent WHERE kh_Symbol = 'O-1'"), L"dzień 1");
}

// A change manager that kills its process when a business save records its
// change: the object's rows are written, the transaction is open.
class CKillingChangeManager : public CCoSyncObjectChangeManager {
 public:
  HRESULT PutLocalChange(LONG, LONG, LONG, SyncObjectChangeType, VARIANT_BOOL) override {
    ::kill(::getpid(), SIGKILL);
    return E_FAIL;
  }
};

// Runs one round of a task on the database in a child process of its own
// (its own connections), set up by arm; how the child ended: the signal
// that killed it, or minus its exit code.
int round_in_killed_process(SyncWorld& w, int d, LONG kind, const std::function<void()>& arm) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto instance = host::HostInstance::Open(w.path(d), 1);
    CRtInstance::SetInstance(instance.get());
    arm();
    RunServiceTaskRound(kind);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

TEST_F(FaultTest, AServiceKilledInItsReadingInItsApplyOrBeforeItsConfirmationsLosesNothing) {
  for (const wchar_t* s : {L"X-1", L"X-2", L"X-3"}) w.contractor(HO, s, L"x");
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  // Killed with an item read from the store and not yet stored: nothing
  // is kept, the store hands it over again.
  EXPECT_EQ(round_in_killed_process(w, B2, cssTaskDataRead, [] { cloud::SetCrashPoint("deliver"); }), SIGKILL);
  EXPECT_EQ(w.scalar(B2, L"SELECT COUNT(*) FROM sy_SyncReceived"), 0);
  EXPECT_EQ(pending(102).size(), 3u);
  ASSERT_EQ(w.round(B2, cssTaskDataRead), S_OK);
  ASSERT_EQ(w.scalar(B2, L"SELECT COUNT(*) FROM sy_SyncReceived"), 3);
  // Killed in the apply, the business rows written and not committed: the
  // rows wait, nothing of the apply stays.
  EXPECT_EQ(round_in_killed_process(w, B2, cssTaskDataProcess,
                                    [] {
                                      com::register_class(CLSID_CoSyncObjectChangeManager, L"", L"",
                                                          [](REFIID riid, void** ppv) {
                                                            return com::create_instance<CKillingChangeManager>(
                                                                nullptr, riid, ppv);
                                                          });
                                    }),
            SIGKILL);
  EXPECT_EQ(contractors(B2), 0);
  EXPECT_EQ(w.scalar(B2, L"SELECT COUNT(*) FROM sy_SyncReceived"), 3);
  EXPECT_EQ(w.scalar(B2, L"SELECT COUNT(*) FROM sy_SyncObjectChange"), 0);
  // Killed after the applies, before its first confirmation is in the
  // store: the applies stay and the confirmations go in a later round.
  EXPECT_EQ(round_in_killed_process(w, B2, cssTaskDataProcess, [] { cloud::SetCrashPoint("append-written"); }),
            SIGKILL);
  EXPECT_EQ(contractors(B2), 3);
  EXPECT_EQ(w.scalar(B2, L"SELECT COUNT(*) FROM sy_SyncReceived"), 0);
  EXPECT_TRUE(pending(102, cloud::Direction::ToHeadOffice).empty());
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(names(B2), names(HO));
  EXPECT_EQ(names(B3), names(HO));
}

TEST_F(FaultTest, LocksOfAKilledServiceAreTakenOverAndARolledBackSaveRecordsNothing) {
  w.contractor(HO, L"K-1");
  // A service process that no longer runs left its task lock and the lock
  // of a change record behind.
  const LONG change = w.scalar(HO, L"SELECT syc_Id FROM sy_SyncObjectChange");
  {
    w.at(HO);
    CObjectLock probe;
    ASSERT_EQ(probe.Lock(CRtInstance::GetDataFactory().get(), 1, 1), S_OK);  // makes the lock database
  }
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  auto locks = db::Connection::Create();
  locks->Open(com::from_utf8(w.path(HO).string() + ".locks"));
  for (LONG type : {kDataProcessLockType, kChangeRecordType})
    locks->Execute(L"INSERT INTO bro_blokada (blo_TypObiektu, blo_IdObiektu, blo_Dodatkowe, blo_Uzytkownik, "
                   L"blo_Stanowisko, blo_IdProcesu, blo_Czas) VALUES (?, ?, 0, N'usługa', ?, 999999, "
                   L"'2026-03-05 09:00:00')",
                   {Variant(int32_t{type}), Variant(int32_t{type == kChangeRecordType ? change : 1}),
                    Variant(com::from_utf8(host))},
                   nullptr, db::adExecuteNoRecords);
  // A user's save that the host rolled back leaves no change record.
  {
    w.at(HO);
    auto c = w.conn(HO);
    db::TransactionScope scope(*c);
    auto item = SyncWorld::create(host::sync::CLSID_Kontrahent);
    ASSERT_EQ(item->New(w.instance(HO)->unknown(), Variant()), S_OK);
    SyncWorld::put(item.get(), L"kh_Symbol", Variant(L"K-GONE"));
    ASSERT_EQ(item->Save(), S_OK);
    scope.Rollback();
  }
  EXPECT_EQ(w.scalar(HO, L"SELECT COUNT(*) FROM sy_SyncObjectChange"), 1);
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(names(B2), L"K-1||;");
}

TEST_F(FaultTest, ARecordOpenInTheHostWaitsAndASaveDuringTheSendIsNotLost) {
  const LONG a = w.contractor(HO, L"S-A", L"a1");
  const LONG b = w.contractor(HO, L"S-B", L"b1");
  // The change record of S-A is being written by a user: not sent now.
  const LONG changeA =
      w.scalar(HO, L"SELECT syc_Id FROM sy_SyncObjectChange WHERE syc_ObjectId = " + std::to_wstring(a));
  {
    w.at(HO);
    CObjectLock user;
    ASSERT_EQ(user.Lock(CRtInstance::GetDataFactory().get(), kChangeRecordType, changeA), S_OK);
    ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
    EXPECT_EQ(w.rows(HO, L"SELECT sycs_ChangeId, sycs_SyncStatus FROM sy_SyncObjectChangeStatus WHERE "
                         L"sycs_DivisionId = 2 ORDER BY 1"),
              std::to_wstring(changeA) + L"|0|;" + std::to_wstring(changeA + 1) + L"|1|;");
  }
  // While a batch is in the store and not yet marked, a user saves both
  // objects: the queued one's record is locked by the send and its save is
  // refused (the user saves again later); the other goes through and its
  // new state is sent.
  w.clock += 1.0 / 1440;
  HRESULT during = S_OK;
  bool once = false;
  SetSentBatchObserver([&](const SentBatch& s) {
    if (s.kind != 0 || once) return;
    once = true;
    during = w.change(HO, host::sync::CLSID_Kontrahent, a, {{L"kh_Nazwa", Variant(L"a2")}});
    w.change(HO, host::sync::CLSID_Kontrahent, b, {{L"kh_Nazwa", Variant(L"b2")}});
  });
  w.exec(HO, L"UPDATE sy_SyncParams SET syp_DataPackageSendLimit = 1");
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  SetSentBatchObserver({});
  EXPECT_EQ(during, static_cast<HRESULT>(0x800417FD));
  EXPECT_EQ(w.change(HO, host::sync::CLSID_Kontrahent, a, {{L"kh_Nazwa", Variant(L"a2")}}), S_OK);
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(names(B3), L"S-A|a2|;S-B|b2|;");
}

TEST_F(FaultTest, ASameSecondConflictEndsWithTheHeadOfficeVersionOnEverySide) {
  const LONG id = w.contractor(HO, L"C-1", L"start");
  w.settle();
  const LONG atB2 = w.id_by_symbol(B2, L"C-1");
  // The same second at the head office and at branch 2: the head office's
  // version wins everywhere.
  w.clock += 1.0 / 1440;
  ASSERT_EQ(w.change(HO, host::sync::CLSID_Kontrahent, id, {{L"kh_Nazwa", Variant(L"centrala")}}), S_OK);
  ASSERT_EQ(w.change(B2, host::sync::CLSID_Kontrahent, atB2, {{L"kh_Nazwa", Variant(L"oddział")}}), S_OK);
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  for (int d : {HO, B2, B3}) EXPECT_EQ(names(d), L"C-1|centrala|;") << d;
}

TEST_F(FaultTest, ASkewedClockDecidesAConflictAlikeOnEverySide) {
  const LONG id = w.contractor(HO, L"C-1", L"start");
  w.settle();
  const LONG atB2 = w.id_by_symbol(B2, L"C-1");
  // Branch 2's clock is five minutes behind: its edit two minutes after the
  // head office's carries the earlier date, and the head office's version
  // holds on every side.
  w.skew[B2] = -5.0 / 1440;
  w.clock += 1.0 / 1440;
  ASSERT_EQ(w.change(HO, host::sync::CLSID_Kontrahent, id, {{L"kh_Nazwa", Variant(L"centrala 2")}}), S_OK);
  w.clock += 2.0 / 1440;
  ASSERT_EQ(w.change(B2, host::sync::CLSID_Kontrahent, atB2, {{L"kh_Nazwa", Variant(L"oddział 2")}}), S_OK);
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  for (int d : {HO, B2, B3}) EXPECT_EQ(names(d), L"C-1|centrala 2|;") << d;
}

TEST_F(FaultTest, UnreadableItemsAheadOfGoodOnesAreMovedAsideAndTheGoodOnesArrive) {
  // More unreadable items than one read takes, ahead of a good one.
  w.exec(B2, L"UPDATE sy_SyncParams SET syp_DataPackageReadLimit = 20");
  for (int i = 0; i < 30; ++i) {
    const std::string junk = "junk " + std::to_string(i);
    ASSERT_EQ(store()->Append(102, cloud::Direction::ToBranch, 0, Bytes(junk.begin(), junk.end()), 0), S_OK);
  }
  w.contractor(HO, L"G-1", L"good");
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  int rounds = 0;
  while (w.scalar(B2, L"SELECT COUNT(*) FROM sy_SyncReceived") == 0 && rounds < 20) {
    ASSERT_EQ(w.round(B2, cssTaskDataRead), S_OK);
    ++rounds;
  }
  EXPECT_EQ(rounds, cloud::kMaxAttempts + 1);
  w.settle();
  EXPECT_EQ(names(B2), L"G-1|good|;");
  EXPECT_EQ(w.moving(), 0);
  EXPECT_EQ(w.pending_items(true), 30u);
}

TEST_F(FaultTest, AStopBeforeTheApplyLeavesTheRowsAndARestartAppliesEachOnce) {
  for (const wchar_t* s : {L"T-1", L"T-2"}) w.contractor(HO, s);
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  ASSERT_EQ(w.round(B2, cssTaskDataRead), S_OK);
  EXPECT_EQ(w.scalar(B2, L"SELECT COUNT(*) FROM sy_SyncReceived"), 2);
  w.at(B2);
  {
    auto stop = com::CreateNamedEvent(L"stop-apply");
    stop->Set();
    CSyncServiceDataProcessTask task(L"stop-apply", L"", ReadTaskSchedule(cssTaskDataProcess), pdmBranch);
    EXPECT_EQ(task.RunOnce(), S_OK);
  }
  w.at(HO);
  EXPECT_EQ(w.scalar(B2, L"SELECT COUNT(*) FROM sy_SyncReceived"), 2);
  EXPECT_EQ(contractors(B2), 0);
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(contractors(B2), 2);
}

TEST_F(FaultTest, ADocumentMovedToAnotherBranchAndThenDeletedLeavesNoCopyAnywhere) {
  w.exec(HO, L"INSERT INTO sl_OddzialMagazyn (som_IdOddzial, som_IdMagazyn) VALUES (2, 10), (3, 11)");
  LONG doc = 0;
  ASSERT_EQ(w.save_new(HO, host::sync::CLSID_Dokument, {{L"dok_NrPelny", Variant(L"FV 1/2026")},
                                                        {L"dok_MagId", Variant(int32_t{10})}},
                       &doc),
            S_OK);
  const std::wstring docs = L"SELECT dok_NrPelny, dok_MagId FROM dok__Dokument";
  w.settle();
  EXPECT_EQ(w.rows(B2, docs), L"FV 1/2026|10|;");
  EXPECT_EQ(w.rows(B3, docs), L"");
  w.clock += 1.0 / 1440;
  ASSERT_EQ(w.change(HO, host::sync::CLSID_Dokument, doc, {{L"dok_MagId", Variant(int32_t{11})}}), S_OK);
  w.settle();
  EXPECT_EQ(w.rows(B3, docs), L"FV 1/2026|11|;");
  w.clock += 1.0 / 1440;
  ASSERT_EQ(w.remove(HO, host::sync::CLSID_Dokument, doc), S_OK);
  w.settle();
  EXPECT_EQ(w.quiescence_faults(docs), L"");
  for (int d : {HO, B2, B3}) EXPECT_EQ(w.rows(d, docs), L"") << d;
}

}  // namespace
}  // namespace nimbex::testing
