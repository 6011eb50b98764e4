// The exchange between a head office and two branches through the folder
// store, round by round: changes in both directions reach quiescence, a
// same-second edit at both branches, leftover temporary files, batches of
// the send limit, a failing apply and its later success, and what lies in
// the store once keys are agreed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "nimbex/service/service_testing.h"

namespace nimbex::testing {
namespace {

class ExchangeTest : public ::testing::Test {
 protected:
  SyncWorld w;
};

TEST_F(ExchangeTest, ChangesOfTheHeadOfficeReachEveryBranchAndSettle) {
  w.agree_keys();
  const LONG a = w.contractor(HO, L"KH-A", L"Alfa");
  const LONG b = w.contractor(HO, L"KH-B", L"Beta");
  EXPECT_LE(w.settle(), 2);
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(w.rows(B2, L"SELECT kh_Symbol, kh_Nazwa FROM kh__Kontrahent ORDER BY 1"), L"KH-A|Alfa|;KH-B|Beta|;");
  EXPECT_EQ(w.rows(HO, L"SELECT DISTINCT sycs_SyncStatus, sycs_ConfirmationStatus FROM sy_SyncObjectChangeStatus"),
            L"1|2|;");

  // An update and a deletion of the head office.
  w.clock += 1.0 / 24;
  ASSERT_EQ(w.change(HO, host::sync::CLSID_Kontrahent, a, {{L"kh_Nazwa", Variant(L"Alfa 2")}}), S_OK);
  ASSERT_EQ(w.remove(HO, host::sync::CLSID_Kontrahent, b), S_OK);
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  for (int d : {B2, B3}) EXPECT_EQ(w.rows(d, L"SELECT kh_Symbol, kh_Nazwa FROM kh__Kontrahent"), L"KH-A|Alfa 2|;");

}

TEST_F(ExchangeTest, ABranchChangeReachesTheOtherBranchNeverComesBackAndIsConfirmed) {
  w.agree_keys();
  const LONG a = w.contractor(HO, L"KH-A", L"Alfa");
  w.settle();
  // A change made at branch 2 reaches the head office and branch 3, is not
  // sent back to branch 2, and its confirmation comes back.
  w.clock += 1.0 / 24;
  const LONG atB2 = w.id_by_symbol(B2, L"KH-A");
  ASSERT_EQ(w.change(B2, host::sync::CLSID_Kontrahent, atB2, {{L"kh_Nazwa", Variant(L"z oddziału")}}), S_OK);
  const LONG c = w.contractor(B2, L"KH-C", L"nowy w oddziale");
  ASSERT_GT(c, 0);
  EXPECT_LE(w.settle(), 3);
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(w.rows(B3, L"SELECT kh_Symbol, kh_Nazwa FROM kh__Kontrahent ORDER BY 1"),
            L"KH-A|z oddziału|;KH-C|nowy w oddziale|;");
  // At the head office the change of branch 2 is owned by it and its row
  // for branch 2 is the confirmed receipt; branch 3's row is confirmed.
  EXPECT_EQ(w.rows(HO, L"SELECT sycs_DivisionId, sycs_SyncStatus, sycs_ConfirmationStatus FROM sy_SyncObjectChange "
                       L"JOIN sy_SyncObjectChangeStatus ON sycs_ChangeId = syc_Id WHERE syc_ObjectId = " +
                           std::to_wstring(a) + L" ORDER BY 1"),
            L"2|1|1|;3|1|2|;");
  EXPECT_EQ(w.rows(B2, L"SELECT sycs_DivisionId, sycs_SyncStatus, sycs_ConfirmationStatus FROM "
                       L"sy_SyncObjectChangeStatus JOIN sy_SyncObjectChange ON sycs_ChangeId = syc_Id WHERE "
                       L"syc_ObjectId = " + std::to_wstring(atB2)),
            L"1|1|2|;");
}

TEST_F(ExchangeTest, ASameSecondEditAtTwoBranchesEndsAsTheGreaterPackageIdEverywhere) {
  w.agree_keys();
  // Each case: which branch's change reaches the head office first, and
  // which one's package id is the greater.
  struct Case {
    int first, second;
    int greater;
  };
  const Case cases[] = {{B2, B3, B3}, {B2, B3, B2}, {B3, B2, B3}, {B3, B2, B2}};
  int n = 0;
  for (const Case& c : cases) {
    const std::wstring symbol = L"KH-T" + std::to_wstring(++n);
    const LONG id = w.contractor(HO, symbol.c_str(), L"centrala");
    w.settle();
    const std::wstring where = L"kh_Symbol = N'" + symbol + L"'";
    auto package = [&](bool greater) {
      return (greater ? L"{BBBBBBBB-0000-0000-0000-00000000000" : L"{AAAAAAAA-0000-0000-0000-00000000000") +
             std::to_wstring(n) + L"}";
    };
    // Both branches edit it in the same second; the package ids set so that
    // the case's branch has the greater.
    w.clock += 1.0 / 24;
    for (int d : {B2, B3}) {
      ASSERT_EQ(w.change(d, host::sync::CLSID_Kontrahent, w.id_by_symbol(d, symbol.c_str()),
                         {{L"kh_Nazwa", Variant(d == B2 ? L"z oddziału 2" : L"z oddziału 3")}}),
                S_OK);
      w.exec(d, L"UPDATE sy_SyncObjectChange SET syc_PackageId = ? WHERE syc_ObjectId = ? AND syc_ObjectType = -12",
             {Variant(package(d == c.greater)),
              Variant(int32_t{w.id_by_symbol(d, symbol.c_str())})});
    }
    // The first branch's change reaches the head office and is sent on to
    // the second before the second's own arrives.
    ASSERT_EQ(w.round(c.first, cssTaskDataProcess), S_OK);
    ASSERT_EQ(w.round(HO, cssTaskDataRead), S_OK);
    ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
    ASSERT_EQ(w.round(c.second, cssTaskDataRead), S_OK);
    ASSERT_EQ(w.round(c.second, cssTaskDataProcess), S_OK);
    w.settle();
    const std::wstring want = c.greater == B2 ? L"z oddziału 2|;" : L"z oddziału 3|;";
    for (int d : {HO, B2, B3})
      EXPECT_EQ(w.rows(d, L"SELECT kh_Nazwa FROM kh__Kontrahent WHERE " + where), want)
          << "case " << n << ", database " << d;
    EXPECT_EQ(w.text(HO, L"SELECT syc_PackageId FROM sy_SyncObjectChange WHERE syc_ObjectId = " + std::to_wstring(id)),
              package(true))
        << "case " << n;
    EXPECT_EQ(w.quiescence_faults(), L"") << "case " << n;
  }
}

TEST_F(ExchangeTest, LeftoverTemporaryFilesOfAChannelGoOnTheNextRound) {
  w.agree_keys();
  w.contractor(HO, L"KH-A", L"Alfa");
  w.settle();
  // Temporary files of a send killed before its rename: of a process that
  // has ended, of this running process, and an old one of a process that
  // may run elsewhere.
  const auto dir = w.store_folder() / "102" / "to-branch-0";
  auto temp = [&](const char* pid) { return dir / (std::string(".00000000000000000001-") + pid + "-000000.item.tmp"); };
  char self[16];
  std::snprintf(self, sizeof self, "%08d", static_cast<int>(::getpid()));
  const struct {
    std::filesystem::path file;
    bool old;
    bool kept;
  } cases[] = {{temp("99999999"), false, false}, {temp(self), false, true}, {temp("00000001"), true, false}};
  for (const auto& c : cases) {
    std::ofstream(c.file) << "NCI1 half written";
    if (c.old) std::filesystem::last_write_time(c.file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  }
  ASSERT_EQ(w.round(B2, cssTaskDataRead), S_OK);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(c.file), c.kept) << c.file;
  // The writer's side sweeps its channel when it first writes to it.
  std::ofstream(temp("99999999")) << "NCI1";
  w.clock += 1.0 / 24;
  ASSERT_EQ(w.change(HO, host::sync::CLSID_Kontrahent, w.id_by_symbol(HO, L"KH-A"), {{L"kh_Nazwa", Variant(L"Alfa 2")}}),
            S_OK);
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  EXPECT_FALSE(std::filesystem::exists(temp("99999999")));
  std::filesystem::remove(temp(self));
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
}

TEST_F(ExchangeTest, ChangesGoOutInBatchesOfTheSendLimit) {
  std::vector<std::pair<LONG, size_t>> batches;
  SetSentBatchObserver([&](const SentBatch& b) {
    if (b.kind == 0) batches.emplace_back(b.account, b.count);
  });
  // Branch 3 is switched off, so only one channel is counted.
  w.exec(HO, L"UPDATE sl_Oddzialy SET so_Aktywny = 0 WHERE so_Id = 3");
  w.exec(HO, L"UPDATE sy_SyncParams SET syp_DataPackageSendLimit = 5");
  w.agree_keys();
  w.at(HO);
  {
    auto c = w.conn(HO);
    db::TransactionScope scope(*c);
    for (int i = 0; i < 11; ++i) {
      auto item = SyncWorld::create(host::sync::CLSID_Kontrahent);
      ASSERT_EQ(item->New(w.instance(HO)->unknown(), Variant()), S_OK);
      SyncWorld::put(item.get(), L"kh_Symbol", Variant(L"K" + std::to_wstring(i)));
      ASSERT_EQ(item->Save(), S_OK);
    }
    scope.Commit();
  }
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  EXPECT_EQ(batches, (std::vector<std::pair<LONG, size_t>>{{102, 5}, {102, 5}, {102, 1}}));
  EXPECT_EQ(w.scalar(HO, L"SELECT COUNT(*) FROM sy_SyncObjectChangeStatus WHERE sycs_DivisionId = 2 AND "
                         L"sycs_SyncStatus = 1"),
            11);
  EXPECT_EQ(w.scalar(HO, L"SELECT COUNT(*) FROM sy_SyncObjectChangeStatus WHERE sycs_DivisionId = 3 AND "
                         L"sycs_SyncStatus = 0"),
            11);
  // With no limit stored the limit is 500.
  w.exec(HO, L"UPDATE sy_SyncParams SET syp_DataPackageSendLimit = NULL");
  w.at(HO);
  EXPECT_EQ(ReadSyncSettings(*w.conn(HO)).dataPackageSendLimit, 500);
  ASSERT_EQ(w.round(B2, cssTaskDataRead), S_OK);
  EXPECT_EQ(w.scalar(B2, L"SELECT COUNT(*) FROM sy_SyncReceived"), 11);
}

TEST_F(ExchangeTest, AFailingApplyIsConfirmedAsAnErrorAndALaterSuccessConfirmsIt) {
  // The branch cannot take the contractor: its symbol is taken there by a
  // row that was not synchronised (a unique symbol, the host's rule).
  w.exec(B2, L"INSERT INTO kh__Kontrahent (kh_Id, kh_Symbol) VALUES (900, N'KH-X')");
  w.agree_keys();
  const LONG x = w.contractor(HO, L"KH-X", L"Iks");
  w.cycle();
  w.cycle();
  const std::wstring error = w.text(B2, L"SELECT syr_Error FROM sy_SyncReceived");
  EXPECT_EQ(error.rfind(L"Błąd: 0x", 0), 0u) << error;
  EXPECT_NE(error.find(L", komunikat: "), std::wstring::npos) << error;
  EXPECT_EQ(w.scalar(B2, L"SELECT syr_SyncStatus FROM sy_SyncReceived"), 1);  // its error confirmation went out
  EXPECT_EQ(w.rows(HO, L"SELECT sycs_SyncStatus, sycs_ConfirmationStatus FROM sy_SyncObjectChangeStatus JOIN "
                       L"sy_SyncObjectChange ON syc_Id = sycs_ChangeId WHERE sycs_DivisionId = 2 AND syc_ObjectId = " +
                           std::to_wstring(x)),
            L"1|3|;");
  EXPECT_EQ(w.text(HO, L"SELECT sycs_ConfirmationDetails FROM sy_SyncObjectChangeStatus WHERE sycs_DivisionId = 2"),
            error);
  // The same failure in the next round does not write the row again.
  w.cycle();
  EXPECT_EQ(w.scalar(B2, L"SELECT syr_SyncStatus FROM sy_SyncReceived"), 1);

  // The branch's own row goes; the package applies and the sender's row
  // ends confirmed.
  w.exec(B2, L"DELETE FROM kh__Kontrahent WHERE kh_Id = 900");
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  EXPECT_EQ(w.rows(B2, L"SELECT kh_Symbol, kh_Nazwa FROM kh__Kontrahent"), L"KH-X|Iks|;");
}

TEST_F(ExchangeTest, OnceKeysAreAgreedNoPackageLiesInTheStoreInPlainText) {
  // Nothing is sent before both sides hold the channel's key.
  w.contractor(HO, L"KH-S", L"Zażółć gęślą jaźń");
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  EXPECT_EQ(w.pending_items(), 0u);
  for (int d : {B2, B3}) ASSERT_EQ(w.round(d, cssTaskDataProcess), S_OK);
  ASSERT_EQ(w.round(HO, cssTaskDataProcess), S_OK);
  auto store = cloud::OpenFolderStore(w.store_folder());
  for (LONG account : {102, 103}) {
    std::vector<cloud::Item> items;
    ASSERT_EQ(store->Pending(account, cloud::Direction::ToBranch, 0, 100, 0, items), S_OK);
    ASSERT_EQ(items.size(), 1u);
    const std::string marker = "<package";
    EXPECT_EQ(std::search(items[0].data.begin(), items[0].data.end(), marker.begin(), marker.end()),
              items[0].data.end());
    const std::string symbol = "KH-S";
    EXPECT_EQ(std::search(items[0].data.begin(), items[0].data.end(), symbol.begin(), symbol.end()),
              items[0].data.end());
  }
  w.settle();
  EXPECT_EQ(w.quiescence_faults(), L"");
  for (int d : {B2, B3}) EXPECT_EQ(w.text(d, L"SELECT kh_Nazwa FROM kh__Kontrahent"), L"Zażółć gęślą jaźń");
  // A plain package put into a keyed channel is refused, never applied.
  const std::string plain =
      "<package type=\"0\" version=\"1\" id=\"{00000000-0000-0000-0000-00000000000A}\"><objectHeader/></package>";
  ASSERT_EQ(store->Append(102, cloud::Direction::ToBranch, 0, Bytes(plain.begin(), plain.end() + 0), 0), S_OK);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(w.round(B2, cssTaskDataRead), S_OK);
  EXPECT_EQ(w.scalar(B2, L"SELECT COUNT(*) FROM sy_SyncReceived"), 0);
  EXPECT_EQ(w.pending_items(true), 1u);  // moved aside as dead
}

}  // namespace
}  // namespace nimbex::testing
