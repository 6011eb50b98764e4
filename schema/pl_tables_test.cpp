// The parameter records of the Vedor area: one record each, read back with
// the types the parameter objects and dialogs exchange.
#include <gtest/gtest.h>

#include "platform/db/db_testing.h"
#include "schema/database.h"

namespace {

using db::testing::hr_of;
using db::testing::open;
using db::testing::V;

class PlTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { schema::apply(*conn, schema::builtin_files()); }
  com::ComPtr<db::Connection> conn = db::testing::connect(L":memory:");
};

TEST_F(PlTablesTest, EachParameterTableHoldsRecordOneOnly) {
  for (const wchar_t* sql : {L"SELECT ppkp_Id AS id FROM ppk_Parametry", L"SELECT pucp_Id AS id FROM pl_ParametrUmowyCP",
                             L"SELECT pup_Id AS id FROM pl_ParametrUmowyOPrace", L"SELECT gp_Id AS id FROM plb_Parametr"}) {
    auto rs = open(conn.get(), sql);
    ASSERT_EQ(rs->RecordCount(), 1) << com::to_utf8(sql);
    EXPECT_EQ(V(rs, L"id").to_long(), 1);
  }
}

TEST_F(PlTablesTest, DefaultsReadBackWithTheColumnsTypes) {
  auto ppk = open(conn.get(), L"SELECT * FROM ppk_Parametry");
  EXPECT_EQ(V(ppk, L"ppkp_Uczestnictwo").vt, VT_BOOL);
  EXPECT_EQ(V(ppk, L"ppkp_Uczestnictwo").boolVal, VARIANT_FALSE);
  EXPECT_EQ(V(ppk, L"ppkp_IdInstytucji").vt, VT_NULL);

  auto cp = open(conn.get(), L"SELECT * FROM pl_ParametrUmowyCP");
  EXPECT_EQ(V(cp, L"pucp_GenerowanyRaport").vt, VT_I4);
  EXPECT_EQ(V(cp, L"pucp_SkladkaFGSP").vt, VT_BOOL);
  EXPECT_EQ(V(cp, L"pucp_RachPodatek").vt, VT_CY);
  EXPECT_EQ(V(cp, L"pucp_RachPodatek").cyVal.int64, 12 * CY_SCALE);
  EXPECT_EQ(V(cp, L"pucp_RachKUP").cyVal.int64, 20 * CY_SCALE);

  auto op = open(conn.get(), L"SELECT * FROM pl_ParametrUmowyOPrace");
  EXPECT_EQ(V(op, L"pup_PrzelewKwota").vt, VT_CY);
  EXPECT_EQ(V(op, L"pup_KosztyUzyskania").to_long(), 1);

  auto gp = open(conn.get(), L"SELECT * FROM plb_Parametr");
  EXPECT_EQ(V(gp, L"gp_NieNaliczajFPFGSP").vt, VT_BOOL);
  EXPECT_EQ(V(gp, L"gp_LimitWiekuFPFGSPKobiet").to_long(), 55);
  EXPECT_EQ(V(gp, L"gp_LimitWiekuFPFGSPMezczyzn").to_long(), 60);
  EXPECT_EQ(V(gp, L"gp_DzienPrzekazaniaSkladek").to_long(), 115);
  EXPECT_EQ(V(gp, L"gp_WersjaPlatnika").to_long(), 2);
}

TEST_F(PlTablesTest, TransferWayIsOneOfTheThree) {
  EXPECT_TRUE(FAILED(hr_of([&] {
    conn->Execute(L"UPDATE pl_ParametrUmowyCP SET pucp_PrzelewNaKonto = 3", nullptr, db::adExecuteNoRecords);
  })));
  EXPECT_TRUE(FAILED(hr_of([&] {
    conn->Execute(L"UPDATE pl_ParametrUmowyOPrace SET pup_PrzelewNaKonto = -1", nullptr, db::adExecuteNoRecords);
  })));
  EXPECT_EQ(hr_of([&] {
              conn->Execute(L"UPDATE pl_ParametrUmowyOPrace SET pup_PrzelewNaKonto = 2", nullptr,
                            db::adExecuteNoRecords);
            }),
            S_OK);
}

}  // namespace
