// A contractor in the employee capital plan: the payments from the pension
// base, the employer's joining the taxable base, the contractor's leaving
// the net, with Vedor's plan parameters giving the employer's basic rate.
#include "payroll/bills/bills_testing.h"
#include "place/params.h"
#include "place/vedor_ids.h"

namespace payroll::bills::testing {
namespace {

class CapitalPlanBill : public BillFixture {
 protected:
  static void SetUpTestSuite() {
    BillFixture::SetUpTestSuite();
    ppk_cookie = com::register_class(CLSID_CoParametryPPK, L"Vedor.ParametryPPK.1", L"Vedor.ParametryPPK",
                                     [](REFIID r, void** p) {
                                       return CPtxComObject<vedor::CCoParametryPPK>::CreateInstance(nullptr, r, p);
                                     });
  }
  static void TearDownTestSuite() {
    com::revoke_class(ppk_cookie);
    BillFixture::TearDownTestSuite();
  }
  static inline DWORD ppk_cookie = 0;

  void SetUp() override {
    BillFixture::SetUp();
    plain_mandate();
  }
  static int64_t get(CCoRachunekDoUmowyCPPQV& b, const wchar_t* column) {
    CY v{0};
    EXPECT_EQ(b.GetFieldCurrency(column, &v), S_OK) << com::to_utf8(column);
    return v.int64 / 100;
  }
};

// 1000.00 in March 2025 (the worked mandate: contributions 137.10, costs
// 172.58, health 77.66, the employer 179.30). The plan's 1.5 % of the employer and 2 % of the
// contractor by law, with the person's own additional rates on top.
TEST_F(CapitalPlanBill, PaymentsOfAParticipantByTheirRates) {
  struct Case {
    const char* what;
    const wchar_t* participation;
    int64_t employerBasic, employerExtra, ownBasic, ownExtra, base, advance, received, cost;
  };
  const Case cases[] = {
      // Base 862.90 - 172.58 + 15.00 = 705.32 -> 705, tax 84.60 -> 85;
      // received 862.90 - 85 - 20 - 77.66.
      {"the law's rates", L"'20250101', NULL, NULL, NULL, NULL", 1500, 0, 2000, 0, 70500, 8500, 68024, 119430},
      // Base 690.32 + 20.00 = 710.32 -> 710, tax 85.20 -> 85.
      {"additional rates", L"'20250101', NULL, 0.5, NULL, 1", 1500, 500, 2000, 1000, 71000, 8500, 67024, 119930},
      {"the plan left before the bill", L"'20240101', '20250228', NULL, NULL, NULL", 0, 0, 0, 0, 69000, 8300,
       70224, 117930},
  };
  LONG id = 0;
  for (const Case& c : cases) {
    exec(L"DELETE FROM pr_UczestnictwoPPK");
    exec(L"INSERT INTO pr_UczestnictwoPPK (ppu_Id, ppu_IdPracownika, ppu_DataOd, ppu_DataDo, "
         L"ppu_WplataDodatkowaPracodawcy, ppu_WplataPodstawowaPracownika, ppu_WplataDodatkowaPracownika) VALUES (" +
         std::to_wstring(++id) + L", 7, " + c.participation + L")");
    auto b = new_bill(day(2025, 3, 31));
    ASSERT_EQ(b->PutFieldCurrency(L"ru_KwotaRachunku", zl(100000)), S_OK);
    ASSERT_EQ(b->Recalculate(0), S_OK) << b->Errors().Text();
    EXPECT_EQ(get(*b, L"ru_PodstPPK"), 100000) << c.what;
    EXPECT_EQ(get(*b, L"ru_WplataPodstPracodawcyPPK"), c.employerBasic) << c.what;
    EXPECT_EQ(get(*b, L"ru_WplataDodatkPracodawcyPPK"), c.employerExtra) << c.what;
    EXPECT_EQ(get(*b, L"ru_WplataPodstPracownikaPPK"), c.ownBasic) << c.what;
    EXPECT_EQ(get(*b, L"ru_WplataDodatkPracownikaPPK"), c.ownExtra) << c.what;
    EXPECT_EQ(get(*b, L"ru_PodstawaOpodatkowania"), c.base) << c.what;
    EXPECT_EQ(get(*b, L"ru_ZaliczkaNaPodatek"), c.advance) << c.what;
    EXPECT_EQ(get(*b, L"ru_PracownikOtrzymuje"), c.received) << c.what;
    EXPECT_EQ(get(*b, L"ru_ObciazeniePracodawcy"), c.cost) << c.what;
    EXPECT_EQ(get(*b, L"ru_Netto") + get(*b, L"ru_NeRazem"), c.received) << c.what;
  }
}

}  // namespace
}  // namespace payroll::bills::testing
