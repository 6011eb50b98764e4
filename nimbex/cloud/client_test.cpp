#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "nimbex/cloud/cloud_testing.h"

namespace nimbex::testing {
namespace {

using Texts = std::vector<std::string>;
using Seen = std::vector<std::pair<LONG, std::string>>;

TEST_F(CloudTest, ItemsGoByAccountDirectionAndType) {
  auto ho = client(1), b101 = client(2, 101), b102 = client(2, 102);
  ASSERT_EQ(send(ho, 0, 101, "data-101"), S_OK);
  ASSERT_EQ(send(ho, 0, 102, "data-102"), S_OK);
  ASSERT_EQ(send(ho, 1, 101, "cmd-101"), S_OK);
  ASSERT_EQ(send(b101, 0, 1, "up-101"), S_OK);
  ASSERT_EQ(send(b102, 0, 999, "up-102"), S_OK);  // a branch always sends on its own channel
  EXPECT_EQ(send(ho, 0, 0, "nowhere"), E_INVALIDARG);

  ScriptedReader r101, r102, rho;
  b101->SetDataReader(r101.make().get());
  b102->SetDataReader(r102.make().get());
  ho->SetDataReader(rho.make().get());
  ASSERT_EQ(b101->ReadDataIfAvailable(0), S_OK);
  ASSERT_EQ(b102->ReadDataIfAvailable(0), S_OK);
  EXPECT_EQ(r101.seen, (Seen{{101, "data-101"}}));
  EXPECT_EQ(r102.seen, (Seen{{102, "data-102"}}));
  ASSERT_EQ(b101->ReadDataIfAvailable(1), S_OK);
  EXPECT_EQ(r101.texts(), (Texts{"data-101", "cmd-101"}));
  ASSERT_EQ(ho->ReadDataIfAvailable(0), S_OK);
  EXPECT_EQ(rho.seen, (Seen{{101, "up-101"}, {102, "up-102"}}));
  // Taken items are gone.
  ASSERT_EQ(ho->ReadDataIfAvailable(0), S_OK);
  ASSERT_EQ(b101->ReadDataIfAvailable(0), S_OK);
  EXPECT_EQ(rho.seen.size(), 2u);
  EXPECT_EQ(r101.seen.size(), 2u);
}

TEST_F(CloudTest, AnItemStaysUntilTheReaderAnswersOneAndRepeatedRefusalsMoveItAside) {
  auto ho = client(1), b = client(2, 101);
  for (const char* t : {"poison", "good-1", "good-2"}) ASSERT_EQ(send(ho, 0, 101, t), S_OK);
  ASSERT_EQ(b->SetMessageReadLimit(0, 2), S_OK);
  ScriptedReader r;
  r.answer = [](const std::string& t) { return t != "poison"; };
  b->SetDataReader(r.make().get());
  ASSERT_EQ(b->ReadDataIfAvailable(0), S_OK);
  EXPECT_EQ(r.texts(), (Texts{"poison", "good-1"}));  // the read limit, in append order
  for (int i = 1; i < cloud::kMaxAttempts; ++i) ASSERT_EQ(b->ReadDataIfAvailable(0), S_OK);
  EXPECT_EQ(std::count(r.seen.begin(), r.seen.end(), std::pair<LONG, std::string>{101, "poison"}),
            cloud::kMaxAttempts);
  EXPECT_EQ(std::count(r.seen.begin(), r.seen.end(), std::pair<LONG, std::string>{101, "good-2"}), 1);
  std::vector<cloud::Item> dead;
  auto store = cloud::OpenFolderStore(folder);
  ASSERT_EQ(store->Dead(101, cloud::Direction::ToBranch, 0, dead), S_OK);
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(std::string(dead[0].data.begin(), dead[0].data.end()), "poison");
  r.seen.clear();
  ASSERT_EQ(b->ReadDataIfAvailable(0), S_OK);
  EXPECT_TRUE(r.seen.empty());

  // A reader failing keeps the item.
  ASSERT_EQ(send(ho, 0, 101, "kept"), S_OK);
  auto failing = com::make<CCoCloudStorageDataReader>([](LONG, const uint8_t*, size_t) -> bool {
    com::throw_error(E_ABORT);
  });
  b->SetDataReader(failing.get());
  EXPECT_EQ(b->ReadDataIfAvailable(0), E_ABORT);
  b->SetDataReader(r.make().get());
  ASSERT_EQ(b->ReadDataIfAvailable(0), S_OK);
  EXPECT_EQ(r.texts(), (Texts{"kept"}));
}

// A removal that fails is told, so that the reader's answer is not taken
// as done while the item stays.
TEST_F(CloudTest, AnItemThatCannotBeRemovedIsAFailure) {
  auto ho = client(1);
  ASSERT_EQ(send(ho, 0, 101, "stuck"), S_OK);
  auto store = cloud::OpenFolderStore(folder);
  std::vector<cloud::Item> items;
  ASSERT_EQ(store->Pending(101, cloud::Direction::ToBranch, 0, 500, std::time(nullptr), items), S_OK);
  ASSERT_EQ(items.size(), 1u);
  // The item's place is taken by a folder that cannot be removed as it is.
  const auto path = folder / "101" / "to-branch-0" / (items[0].ref.name + ".item");
  ASSERT_TRUE(std::filesystem::remove(path));
  std::filesystem::create_directories(path / "inside");
  EXPECT_TRUE(FAILED(store->Remove(items[0].ref)));
  std::filesystem::remove_all(path);
}

TEST_F(CloudTest, ExpiredItemsAreNotDeliveredAndTheSizeLimitHolds) {
  auto store = cloud::OpenFolderStore(folder);
  const int64_t now = std::time(nullptr);
  const Bytes a = bytes_of("old"), b = bytes_of("fresh"), c = bytes_of("forever");
  ASSERT_EQ(store->Append(101, cloud::Direction::ToBranch, 1, a, now - 1), S_OK);
  ASSERT_EQ(store->Append(101, cloud::Direction::ToBranch, 1, b, now + 60), S_OK);
  ASSERT_EQ(store->Append(101, cloud::Direction::ToBranch, 1, c, 0), S_OK);
  std::vector<cloud::Item> items;
  ASSERT_EQ(store->Pending(101, cloud::Direction::ToBranch, 1, 500, now, items), S_OK);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].data, b);
  ASSERT_EQ(store->Pending(101, cloud::Direction::ToBranch, 1, 500, now + 61, items), S_OK);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].data, c);

  auto ho = client(1);
  ASSERT_EQ(ho->SetStorageSizeLimit(4), S_OK);
  EXPECT_EQ(send(ho, 0, 101, "12345"), cloud::NIMBEX_E_ITEMTOOLARGE);
  EXPECT_EQ(send(ho, 0, 101, "1234"), S_OK);
}

TEST_F(CloudTest, NamedStaticDataKeepsTheLastValueAndReadsAsNoArrayWhenAbsent) {
  auto ho = client(1), b = client(2, 101);
  CloudStorageClientHolder holder(L"", L"");
  ASSERT_EQ(holder.SendNamedStaticData(L"PublicKey-Master", bytes_of("first"), 0), S_OK);
  ASSERT_EQ(holder.SendNamedStaticData(L"PublicKey-Master", bytes_of("second"), 0), S_OK);
  Bytes v;
  EXPECT_EQ(holder.ReadNamedStaticData(L"PublicKey-Master", v), S_OK);
  EXPECT_EQ(v, bytes_of("second"));
  SAFEARRAY* sa = reinterpret_cast<SAFEARRAY*>(1);
  EXPECT_EQ(b->ReadNamedStaticData(com::Bstr(L"publickey-master"), &sa), S_FALSE);
  EXPECT_EQ(sa, nullptr);
  ASSERT_EQ(b->ReadNamedStaticData(com::Bstr(L"PublicKey-Master"), &sa), S_OK);
  ASSERT_TRUE(BytesFromSafeArray(sa, v));
  SafeArrayDestroy(sa);
  EXPECT_EQ(v, bytes_of("second"));
}

TEST_F(CloudTest, APackageIsMarkedSentOnlyOnceItsItemIsDurableAndAFailureStopsTheBatch) {
  auto ho = client(1);
  std::vector<size_t> visible;
  auto on_sent = [&](LONG) {
    std::vector<cloud::Item> items;
    cloud::OpenFolderStore(folder)->Pending(101, cloud::Direction::ToBranch, 0, 500, std::time(nullptr), items);
    visible.push_back(items.size());
  };
  auto p1 = com::make<RecordingPackage>("p1", on_sent), p2 = com::make<RecordingPackage>("p2", on_sent),
       p3 = com::make<RecordingPackage>("p3", on_sent), p4 = com::make<RecordingPackage>("p4", on_sent);
  p3->fail = true;
  for (auto* p : {p1.get(), p2.get(), p3.get(), p4.get()}) ASSERT_EQ(ho->QueuePackage(p), S_OK);
  // The part of the batch before the failure is in the store before any of
  // it is marked.
  EXPECT_EQ(ho->SendQueuedPackages(0, 101), E_FAIL);
  EXPECT_EQ(visible, (std::vector<size_t>{2, 2}));
  EXPECT_EQ(p1->sentTo, (std::vector<LONG>{101}));
  EXPECT_TRUE(p3->sentTo.empty());
  EXPECT_TRUE(p4->sentTo.empty());
  // Sent again: only what is not marked goes.
  p3->fail = false;
  ASSERT_EQ(ho->SendQueuedPackages(0, 101), S_OK);
  EXPECT_EQ(visible, (std::vector<size_t>{2, 2, 4, 4}));
  ASSERT_EQ(ho->ClearQueuedPackages(), S_OK);
  ASSERT_EQ(ho->SendQueuedPackages(0, 101), S_OK);
  EXPECT_EQ(visible.size(), 4u);
}

// A child process runs fn and is killed at the store's crash point (or
// exits 0 when it never reaches it); the parent sees how it ended.
int run_child(const std::function<void()>& fn) {
  pid_t pid = ::fork();
  if (pid == 0) {
    fn();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

TEST_F(CloudTest, AProcessKilledBetweenWriteAndAcknowledgementLosesNothingAndRedeliversNothingTaken) {
  auto store = cloud::OpenFolderStore(folder);
  auto pending = [&] {
    std::vector<cloud::Item> items;
    store->Pending(101, cloud::Direction::ToBranch, 0, 500, std::time(nullptr), items);
    Texts out;
    for (const auto& i : items) out.emplace_back(i.data.begin(), i.data.end());
    return out;
  };
  // Killed in the middle of an append: the earlier item is whole, the
  // interrupted one is not there (its sender never marked it sent).
  EXPECT_EQ(run_child([&] {
              auto ho = client(1);
              send(ho, 0, 101, "a1");
              cloud::SetCrashPoint("append-written");
              send(ho, 0, 101, "a2");
            }),
            SIGKILL);
  EXPECT_EQ(pending(), (Texts{"a1"}));
  // Killed right after an append became durable: it is there.
  EXPECT_EQ(run_child([&] {
              cloud::SetCrashPoint("append-durable");
              send(client(1), 0, 101, "a2");
            }),
            SIGKILL);
  EXPECT_EQ(pending(), (Texts{"a1", "a2"}));
  ASSERT_EQ(send(client(1), 0, 101, "a3"), S_OK);
  ASSERT_EQ(send(client(1), 0, 101, "a4"), S_OK);

  // The reader takes a1 and a2 (it records each durably before answering 1)
  // and is killed while it holds a3.
  const auto taken_file = folder.parent_path() / "taken.txt";
  EXPECT_EQ(run_child([&] {
              auto b = client(2, 101);
              ScriptedReader r;
              r.answer = [&](const std::string& t) {
                if (t == "a3") ::kill(::getpid(), SIGKILL);
                std::ofstream(taken_file, std::ios::app) << t << "\n" << std::flush;
                return true;
              };
              b->SetDataReader(r.make().get());
              b->ReadDataIfAvailable(0);
            }),
            SIGKILL);
  Texts taken;
  {
    std::ifstream in(taken_file);
    for (std::string line; std::getline(in, line);) taken.push_back(line);
  }
  EXPECT_EQ(taken, (Texts{"a1", "a2"}));
  // A fresh reader gets exactly the rest.
  auto b = client(2, 101);
  ScriptedReader r;
  b->SetDataReader(r.make().get());
  ASSERT_EQ(b->ReadDataIfAvailable(0), S_OK);
  EXPECT_EQ(r.texts(), (Texts{"a3", "a4"}));
  EXPECT_TRUE(pending().empty());
}

// The store delivers at least once: a reader killed after it answered 1 and
// before the item was removed is handed the item again, and the channel's
// sequence refuses the second copy, so the package is opened once.
TEST_F(CloudTest, AReaderKilledAfterTakingASealedPackageDoesNotOpenItTwice) {
  host::testing::TestDatabase branch_db;
  auto branch_conn = branch_db.connect();
  {
    CloudStorageClientHolder ho(L"", L"", conn()), branch(L"", L"", branch_conn);
    const std::vector<SyncDivision> ho_list{{2, 101, true}}, branch_list{{1, 101, true}};
    ASSERT_EQ(ho.ExchangeKeys(pdmHeadOffice, 0, ho_list), S_OK);
    ASSERT_EQ(branch.ExchangeKeys(pdmBranch, 101, branch_list), S_OK);
    ASSERT_EQ(ho.ExchangeKeys(pdmHeadOffice, 0, ho_list), S_OK);
    const std::string package = "<package type=\"0\" version=\"1\" id=\"{B}\"/>";
    ASSERT_EQ(ho.SendData(0, 101, reinterpret_cast<const uint8_t*>(package.data()), package.size()), S_OK);
  }
  auto open_with = [](com::ComPtr<db::Connection> c, std::vector<HRESULT>& results) {
    return com::make<CCoCloudStorageDataReader>([c, &results](LONG account, const uint8_t* bytes, size_t n) {
      Bytes plain;
      results.push_back(CExchangeKeys(c).UnprotectPayload(bytes, n, account, ChannelEnd::HeadOffice, plain));
      return true;
    });
  };
  EXPECT_EQ(run_child([&] {
              std::vector<HRESULT> results;
              auto b = client(2, 101);
              b->SetDataReader(open_with(branch_db.connect(), results).get());
              cloud::SetCrashPoint("remove");
              b->ReadDataIfAvailable(0);
            }),
            SIGKILL);
  // The child opened the package (its sequence is recorded), answered 1 and
  // died before the removal: the item is handed over again and refused.
  std::vector<HRESULT> results;
  auto b = client(2, 101);
  ASSERT_EQ(b->SetDataReader(open_with(branch_conn, results).get()), S_OK);
  ASSERT_EQ(b->ReadDataIfAvailable(0), S_OK);
  EXPECT_EQ(results, (std::vector<HRESULT>{NIMBEX_E_REPLAYEDPAYLOAD}));
  std::vector<cloud::Item> left;
  ASSERT_EQ(cloud::OpenFolderStore(folder)->Pending(101, cloud::Direction::ToBranch, 0, 500, std::time(nullptr), left),
            S_OK);
  EXPECT_TRUE(left.empty());
}

}  // namespace
}  // namespace nimbex::testing
