#include "schema/ids.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "platform/db/db_testing.h"
#include "schema/database.h"

namespace {

using db::testing::hr_of;

class ReserveIdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first = db::testing::connect(file, 5000);
    schema::apply(*first, schema::builtin_files());
    second = db::testing::connect(file, 5000);
  }
  db::testing::TempFolder dir;
  std::wstring file = dir.file("firma.db");
  com::ComPtr<db::Connection> first, second;
};

TEST_F(ReserveIdsTest, TwoConnectionsGetConsecutiveRangesThatDoNotMeet) {
  // Alternating connections, counts of 1 to 5: the ranges follow each other.
  LONG expect = 1;
  for (int i = 0; i < 12; ++i) {
    db::Connection& c = i % 2 ? *second : *first;
    LONG count = 1 + i % 5;
    EXPECT_EQ(db::reserve_ids(c, L"pl_Wyplata", count), expect) << i;
    expect += count;
  }
  // Each table counts on its own; names are compared without case.
  EXPECT_EQ(db::reserve_ids(*second, L"fl_Wartosc", 10), 1);
  EXPECT_EQ(db::reserve_ids(*first, L"PL_WYPLATA", 1), expect);
  EXPECT_EQ(db::reserve_ids(*first, L"FL_Wartosc", 1), 11);
}

TEST_F(ReserveIdsTest, ConcurrentReservationsNeverOverlap) {
  constexpr int kRounds = 100;
  std::map<LONG, LONG> ranges[2];  // first id -> count
  auto run = [&](db::Connection* c, std::map<LONG, LONG>* out) {
    for (int i = 0; i < kRounds; ++i) {
      LONG count = 1 + i % 3;
      (*out)[db::reserve_ids(*c, L"pl_Wyplata", count)] = count;
    }
  };
  std::thread a(run, first.get(), &ranges[0]);
  std::thread b(run, second.get(), &ranges[1]);
  a.join();
  b.join();
  std::map<LONG, LONG> all = ranges[0];
  for (auto& [id, n] : ranges[1]) ASSERT_TRUE(all.emplace(id, n).second) << "id " << id << " given twice";
  LONG next = 1;
  for (auto& [id, n] : all) {
    EXPECT_EQ(id, next) << "a gap or an overlap before " << id;
    next = id + n;
  }
  EXPECT_EQ(all.size(), 2u * kRounds);
}

TEST_F(ReserveIdsTest, TheCallersTransactionHoldsTheIds) {
  EXPECT_EQ(db::reserve_ids(*first, L"bro_Szpieg", 5), 1);
  first->BeginTrans();
  EXPECT_EQ(db::reserve_ids(*first, L"bro_Szpieg", 5), 6);
  EXPECT_TRUE(first->InTransaction());
  first->RollbackTrans();
  // Given back by the rollback: nothing used them.
  EXPECT_EQ(db::reserve_ids(*second, L"bro_Szpieg", 1), 6);
}

// A reservation refused in the caller's transaction changes nothing and
// leaves the transaction to go on.
TEST_F(ReserveIdsTest, ARefusalInTheCallersTransactionChangesNothing) {
  first->Execute(L"INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) VALUES ('pl_lista', 2147483640)");
  first->BeginTrans();
  EXPECT_EQ(db::reserve_ids(*first, L"pl_Wyplata", 3), 1);
  EXPECT_EQ(hr_of([&] { db::reserve_ids(*first, L"pl_Lista", 8); }), db::DB_E_DATAOVERFLOW);
  EXPECT_TRUE(first->InTransaction());
  EXPECT_EQ(db::reserve_ids(*first, L"pl_Lista", 2), 2147483640);
  first->CommitTrans();
  EXPECT_EQ(db::reserve_ids(*second, L"pl_Lista", 1), 2147483642);
  EXPECT_EQ(db::reserve_ids(*second, L"pl_Wyplata", 1), 4);
}

TEST_F(ReserveIdsTest, BadArgumentsAndTheEndOfTheRange) {
  EXPECT_EQ(hr_of([&] { db::reserve_ids(*first, L"pl_Wyplata", 0); }), E_INVALIDARG);
  EXPECT_EQ(hr_of([&] { db::reserve_ids(*first, L"pl_Wyplata", -3); }), E_INVALIDARG);
  EXPECT_EQ(hr_of([&] { db::reserve_ids(*first, L"", 1); }), E_INVALIDARG);
  first->Execute(L"INSERT INTO pv_NastepnyId (pvn_Tabela, pvn_NastepnyId) VALUES ('pl_lista', 2147483640)");
  EXPECT_EQ(hr_of([&] { db::reserve_ids(*first, L"pl_Lista", 8); }), db::DB_E_DATAOVERFLOW);
  EXPECT_FALSE(first->InTransaction());
  EXPECT_EQ(db::reserve_ids(*first, L"pl_Lista", 7), 2147483640);
  EXPECT_EQ(hr_of([&] { db::reserve_ids(*first, L"pl_Lista", 1); }), db::DB_E_DATAOVERFLOW);
}

}  // namespace
