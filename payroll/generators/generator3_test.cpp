#include "payroll/generators/generators_testing.h"

namespace payroll::generators::testing {
namespace {

// Template 1 with its pay sets, a March list 50 of template 1 (number
// "R/1"), on which Borowski's pay set has a payout already.
class ExistingListGenerator : public GeneratorFixture {
 protected:
  void SetUp() override {
    GeneratorFixture::SetUp();
    Template(1, L"Beta", 10, 115, 120);
    adamski = PaySet(L"Adamski", 1);
    borowski = PaySet(L"Borowski", 1);
    dudek = PaySet(L"Dudek", 1);
    NotPaidIn(dudek, 3);
    other = PaySet(L"Obcy", 0);
    ended = PaySet(L"Ended", 1);
    Terminated(ended, SqlDay(2025, 1, 15));
    List(50, L"R/1", SqlDay(2025, 3, 31), L"1");
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_IdZestawu) VALUES (60, 50, ?, ?)",
         {Variant(int32_t{borowski}), Variant(int32_t{borowski})});
    g = Make<IGeneratorWyplat_Base>(CLSID_CoGeneratorWyplat3);
    ASSERT_EQ(g->putref_Instance(provider()), S_OK) << com::take_error_description();
    zp = g.query<IGeneratorWyplat_FromZP>();
  }
  void List(LONG id, const wchar_t* number, const std::wstring& month, const wchar_t* templ, int approved = 0) {
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty, lp_IdDefinicjiLP, "
         L"lp_Zatwierdzona) VALUES (" + std::to_wstring(id) + L", N'" + number + L"', N'T', " + month + L", " + month +
         L", " + templ + L", " + std::to_wstring(approved) + L")");
  }
  std::vector<std::wstring> Statuses() { return PaySetStatuses(*zp); }
  HRESULT Generate(CCoWyplatyGenRaport* report) {
    return g->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report));
  }
  LONG ListId() {
    LONG id = -1;
    EXPECT_EQ(g->get_IdListyPlac(&id), S_OK);
    return id;
  }
  LONG Saved(LONG list) { return count(L"SELECT COUNT(*) FROM t_Wyplata WHERE tw_Lista = " + std::to_wstring(list)); }

  LONG adamski = 0, borowski = 0, dudek = 0, other = 0, ended = 0;
  ComPtr<IGeneratorWyplat_Base> g;
  ComPtr<IGeneratorWyplat_FromZP> zp;
};

// Attaching reads no payroll period: without one the generator attaches,
// and choosing a list, which reads it, says so.
TEST_F(ExistingListGenerator, AttachingReadsNoPayrollPeriod) {
  exec(L"DELETE FROM host_OkresPlacowy");
  auto fresh = Make<IGeneratorWyplat_Base>(CLSID_CoGeneratorWyplat3);
  ASSERT_EQ(fresh->putref_Instance(provider()), S_OK) << com::take_error_description();
  EXPECT_TRUE(FAILED(fresh->put_IdListyPlac(50)));
}

TEST_F(ExistingListGenerator, ChoosingTheListTakesItsDataAndLoadsItsFreePaySets) {
  ASSERT_EQ(g->put_IdListyPlac(50), S_OK) << com::take_error_description();
  // Borowski's pay set has a payout in March; Dudek's is not paid in March
  // (status 4); the ended contract is not active.
  EXPECT_EQ(Statuses(), (std::vector<std::wstring>{Row(adamski, 0), Row(dudek, 4)}));
  BSTR b = nullptr;
  ASSERT_EQ(g->GetListNumber(&b), S_OK);
  EXPECT_EQ(std::wstring(Bstr::attach(b).view()), L"R/1");
  DATE month = 0;
  ASSERT_EQ(g->GetMonth(&month), S_OK);
  EXPECT_EQ(month, Day(2025, 3, 31));
  Variant templ;
  ASSERT_EQ(g->GetTemplateId(&templ), S_OK);
  EXPECT_EQ(templ.to_long(), 1);
  VARIANT_BOOL current = VARIANT_FALSE;
  ASSERT_EQ(g->get_PozwolRozliczacECP(&current), S_OK);
  EXPECT_EQ(current, VARIANT_TRUE);  // the period is March 2025

  // By hand: the pay set paid in the month has status 1024, a second pay
  // set of the same id is refused; LoadPaySets skips the unpaid one.
  EXPECT_EQ(zp->AddPaySet(borowski, VARIANT_FALSE), S_OK);
  EXPECT_EQ(zp->AddPaySet(borowski, VARIANT_FALSE), GEN_E_PAYSETCHOSEN);
  EXPECT_EQ(zp->AddPaySet(9999, VARIANT_FALSE), E_INVALIDARG);
  ASSERT_EQ(zp->RemovePaySet(dudek), S_OK);
  ASSERT_EQ(zp->LoadPaySets(VARIANT_TRUE), S_OK);
  EXPECT_EQ(Statuses(), (std::vector<std::wstring>{Row(adamski, 0), Row(borowski, 1024)}));

  // The row names the employee and the contract number.
  ComPtr<IUnknown> unk;
  ASSERT_EQ(zp->GetPaySets(unk.put()), S_OK);
  auto rs = unk.query<db::Recordset>();
  rs->MoveFirst();
  EXPECT_EQ(rs->Fields()->Item(L"Zatrudnienie")->Value().to_wstring(), L"Adamski Jan, U/1");
}

TEST_F(ExistingListGenerator, GenerateAddsEachPayoutToTheListByItself) {
  FakePayouts();
  ASSERT_EQ(g->put_IdListyPlac(50), S_OK);
  ASSERT_EQ(zp->AddPaySet(borowski, VARIANT_FALSE), S_OK);  // 1024: a second payout made
  // The middle payout writes its row and then fails: only its row goes.
  FakePayout::behaviours = {{dudek, {S_OK, S_OK, GEN_E_LOCKED, true}}};
  auto report = Report();
  ASSERT_EQ(Generate(report.get()), S_OK) << com::take_error_description();
  const ReportRows rows = Rows(*report);
  ASSERT_EQ(rows.size(), 3u) << Narrow(rows);  // no list row
  EXPECT_EQ(rows[0].second, L"OK");
  EXPECT_NE(rows[1].second, L"OK");
  EXPECT_EQ(rows[2].second, L"OK");
  EXPECT_EQ(Saved(50), 2);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata WHERE tw_Zrodlo = " + std::to_wstring(dudek)), 0);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 1);  // no list made
  ASSERT_EQ(FakePayout::made.size(), 3u);
  for (const PayoutMade& m : FakePayout::made) {
    EXPECT_EQ(m.list, 50);
    EXPECT_TRUE(m.fromZp);
  }
  EXPECT_EQ(FakePayout::made[2].source, borowski);
  // The rows stay: a second run adds them again.
  FakePayout::behaviours.clear();
  auto second = Report();
  ASSERT_EQ(Generate(second.get()), S_OK);
  EXPECT_EQ(Saved(50), 5);

  // Every payout failing: the list as it was, an error row per pay set.
  FakePayout::behaviours = {{adamski, {GEN_E_NOMAINPAYOUT}}, {dudek, {GEN_E_NOMAINPAYOUT}},
                            {borowski, {GEN_E_NOMAINPAYOUT}}};
  auto third = Report();
  ASSERT_EQ(Generate(third.get()), S_OK);
  EXPECT_EQ(Saved(50), 5);
  for (const auto& [opis, wynik] : Rows(*third)) EXPECT_NE(wynik, L"OK") << com::to_utf8(opis);
}

TEST_F(ExistingListGenerator, ARefusedListTakesNoPayouts) {
  FakePayouts();
  List(51, L"Z/1", SqlDay(2025, 3, 31), L"1", 1);
  List(52, L"S/1", SqlDay(2025, 2, 28), L"1");
  struct Case {
    LONG list;
    bool a, b;
    HRESULT chosen;
  };
  const Case cases[] = {
      {51, true, false, GEN_E_LISTAPPROVED},
      {52, false, true, GEN_E_LISTBEFOREPERIOD},
      {52, true, true, S_OK},
      {52, false, false, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    SCOPED_TRACE(c.b);
    period(2025, 3, c.a, c.b);
    auto fresh = Make<IGeneratorWyplat_Base>(CLSID_CoGeneratorWyplat3);
    ASSERT_EQ(fresh->putref_Instance(provider()), S_OK);
    g = fresh;
    zp = g.query<IGeneratorWyplat_FromZP>();
    EXPECT_EQ(g->put_IdListyPlac(c.list), c.chosen);
    EXPECT_EQ(ListId(), c.list);
    if (c.chosen == S_OK) {
      EXPECT_FALSE(Statuses().empty());
      continue;
    }
    EXPECT_FALSE(com::take_error_description().empty());
    EXPECT_TRUE(Statuses().empty());
    // Added by hand (the month of a list refused for its month is kept),
    // the run still refuses the list.
    if (c.chosen == GEN_E_LISTBEFOREPERIOD) EXPECT_EQ(zp->AddPaySet(adamski, VARIANT_FALSE), S_OK);
    auto report = Report();
    EXPECT_EQ(Generate(report.get()), c.chosen);
    EXPECT_EQ(Saved(c.list), 0);
    EXPECT_TRUE(FakePayout::made.empty());
  }
}

TEST_F(ExistingListGenerator, NoListOrAnUnknownOne) {
  auto report = Report();
  for (LONG id : {0, -3}) {
    EXPECT_EQ(g->put_IdListyPlac(id), S_OK);
    EXPECT_EQ(ListId(), id);
    ComPtr<IUnknown> unk;
    EXPECT_EQ(zp->GetPaySets(unk.put()), E_FAIL);
    EXPECT_EQ(Generate(report.get()), E_FAIL);
  }
  EXPECT_TRUE(FAILED(g->put_IdListyPlac(777)));
  EXPECT_EQ(ListId(), 777);
  EXPECT_FALSE(com::take_error_description().empty());
  EXPECT_NE(Generate(report.get()), S_OK);
  // Nothing to generate on a list chosen well.
  ASSERT_EQ(g->put_IdListyPlac(50), S_OK);
  ASSERT_EQ(zp->RemoveAllPaySets(), S_OK);
  EXPECT_EQ(Generate(report.get()), GEN_E_NOTHINGTOGENERATE);
  // Not attached: no list is chosen.
  auto bare = Make<IGeneratorWyplat_Base>(CLSID_CoGeneratorWyplat3);
  EXPECT_EQ(bare->put_IdListyPlac(50), E_FAIL);
  LONG* none = nullptr;
  EXPECT_EQ(bare->get_IdListyPlac(none), E_INVALIDARG);
}

TEST_F(ExistingListGenerator, AListWithoutATemplateAndOneOfAMonthsFirstDay) {
  // Pay sets without a template: status 1.
  List(53, L"N/1", SqlDay(2025, 3, 31), L"NULL");
  ASSERT_EQ(g->put_IdListyPlac(53), S_OK);
  EXPECT_EQ(Statuses(), std::vector<std::wstring>{Row(other, 1)});
  // A list month held as the 1st takes a contract starting later in it.
  const LONG late = PaySet(L"Later", 1, Day(2025, 3, 15));
  List(54, L"F/1", SqlDay(2025, 3, 1), L"1");
  auto fresh = Make<IGeneratorWyplat_Base>(CLSID_CoGeneratorWyplat3);
  ASSERT_EQ(fresh->putref_Instance(provider()), S_OK);
  ASSERT_EQ(fresh->put_IdListyPlac(54), S_OK);
  zp = fresh.query<IGeneratorWyplat_FromZP>();
  EXPECT_EQ(Statuses(), (std::vector<std::wstring>{Row(adamski, 0), Row(dudek, 4), Row(late, 0)}));
}

}  // namespace
}  // namespace payroll::generators::testing
