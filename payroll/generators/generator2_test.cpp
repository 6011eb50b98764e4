/*
 * Drives generator 2 through its COM interfaces, from attaching to the finished report. The
 * fixture attaches in March 2025 and keeps two faces of the same object: g for the list data and
 * sp for the chosen contracts and components. The tests then change the month, run with fake
 * payouts and read back the data sets, the report rows and the database. Choices have to follow
 * the month, because a new month empties them.
 */
#include <cstdlib>

#include "payroll/generators/generators_testing.h"

namespace payroll::generators::testing {
namespace {

// Template 1 (paid on the 10th) and three contracts: Adamski and Borowski
// from 2024, Ended terminated in February 2025; generator 2 attached in the
// March 2025 period.
class NewListOfChosenComponents : public GeneratorFixture {
 protected:
  void SetUp() override {
    GeneratorFixture::SetUp();
    // The 10 comes back as 10 March 2025, the payment date of the list made in the March run.
    Template(1, L"Beta", 10, 115, 120);
    adamski = PaySet(L"Adamski", 0);
    borowski = PaySet(L"Borowski", 0);
    ended = PaySet(L"Ended", 0);
    Terminated(ended, SqlDay(2025, 2, 15));
    g = Make<IListaPlacDane>(CLSID_CoGeneratorWyplat2);
    ASSERT_EQ(g.query<IGeneratorWyplat_Base>()->putref_Instance(provider()), S_OK) << com::take_error_description();
    sp = g.query<IGeneratorWyplat_FromSP>();
  }
  // Takes the getter as a member pointer, so one helper counts the rows of each data set. It gives
  // -1 when no recordset comes back, which keeps a missing set apart from an empty one, whose
  // count is 0.
  LONG Held(HRESULT (IGeneratorWyplat_FromSP::*get)(IUnknown**)) {
    ComPtr<IUnknown> unk;
    EXPECT_EQ((sp.get()->*get)(unk.put()), S_OK);
    auto rs = unk.query<db::Recordset>();
    return rs ? rs->RecordCount() : -1;
  }
  HRESULT Generate(CCoWyplatyGenRaport* report) {
    return g.query<IGeneratorWyplat_Base>()->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report));
  }
  bool TimeRecordsAllowed() {
    // Starts as false, so a getter that fails without writing also reads as not allowed.
    VARIANT_BOOL on = VARIANT_FALSE;
    EXPECT_EQ(g.query<IGeneratorWyplat_Base>()->get_PozwolRozliczacECP(&on), S_OK);
    return on != VARIANT_FALSE;
  }

  LONG adamski = 0, borowski = 0, ended = 0;
  ComPtr<IListaPlacDane> g;
  ComPtr<IGeneratorWyplat_FromSP> sp;
};

TEST_F(NewListOfChosenComponents, ANewMonthEmptiesTheChoicesAndTheSameMonthKeepsThem) {
  DATE month = 0;
  ASSERT_EQ(g->get_Miesiac(&month), S_OK);
  EXPECT_EQ(month, Day(2025, 3, 31));
  ASSERT_EQ(sp->DodajUmowe(adamski), S_OK) << com::take_error_description();
  ASSERT_EQ(sp->DodajSkladnik(1), S_OK);
  EXPECT_EQ(g->put_Miesiac(Day(2025, 3, 31)), S_FALSE);
  // One contract and one component make one value row, still there after the unchanged month was
  // answered with S_FALSE.
  EXPECT_EQ(Held(&IGeneratorWyplat_FromSP::get_WybraneSkladniki), 1);
  ASSERT_EQ(g->put_Miesiac(Day(2025, 4, 30)), S_OK);
  EXPECT_EQ(Held(&IGeneratorWyplat_FromSP::get_Umowy), 0);
  EXPECT_EQ(Held(&IGeneratorWyplat_FromSP::get_Skladniki), 0);
  EXPECT_EQ(Held(&IGeneratorWyplat_FromSP::get_WybraneSkladniki), 0);
  EXPECT_EQ(g->put_Miesiac(0), E_INVALIDARG);

  // The month is the current payroll month only for income of that year.
  ASSERT_EQ(g->put_Miesiac(Day(2025, 3, 31)), S_OK);
  EXPECT_TRUE(TimeRecordsAllowed());
  ASSERT_EQ(g->put_CzyPrzychodZaInnyRok(1), S_OK);
  EXPECT_FALSE(TimeRecordsAllowed());
  // The other-year flag is cleared before the month moves, so April alone accounts for the false
  // answer that follows.
  ASSERT_EQ(g->put_CzyPrzychodZaInnyRok(0), S_OK);
  ASSERT_EQ(g->put_Miesiac(Day(2025, 4, 30)), S_OK);
  EXPECT_FALSE(TimeRecordsAllowed());

  // A second attach: three empty data sets with their fields.
  ASSERT_EQ(sp->DodajUmowe(adamski), S_OK);
  ASSERT_EQ(g.query<IGeneratorWyplat_Base>()->putref_Instance(provider()), S_OK);
  EXPECT_EQ(Held(&IGeneratorWyplat_FromSP::get_Umowy), 0);
  ComPtr<IUnknown> unk;
  ASSERT_EQ(sp->get_WybraneSkladniki(unk.put()), S_OK);
  EXPECT_EQ(unk.query<db::Recordset>()->Fields()->Count(), 6);
  // Not attached: E_FAIL.
  auto bare = Make<IGeneratorWyplat_FromSP>(CLSID_CoGeneratorWyplat2);
  EXPECT_EQ(bare->get_Umowy(unk.put()), E_FAIL);
  EXPECT_EQ(bare.query<IGeneratorWyplat_Base>()->Generate(VARIANT_TRUE, nullptr), E_FAIL);
}

TEST_F(NewListOfChosenComponents, GenerateMakesOneListWithAPayoutOfEveryContract) {
  FakePayouts();
  auto report = Report();
  // The generator is attached but has no contract yet, so the run stops at GEN_E_NOCONTRACT
  // instead of E_FAIL.
  EXPECT_EQ(Generate(report.get()), GEN_E_NOCONTRACT);
  EXPECT_EQ(report->Rows()->State(), db::adStateClosed);  // the report untouched

  ASSERT_EQ(g->put_IdDefinicjiLP(Variant(int32_t{1})), S_OK) << com::take_error_description();
  // The contract ended before the month is chosen and paid all the same.
  for (LONG k : {adamski, ended}) ASSERT_EQ(sp->DodajUmowe(k), S_OK) << com::take_error_description();
  ASSERT_EQ(sp->DodajSkladnik(3), S_OK);
  ASSERT_EQ(sp->put_UzupelniacDoMinimalnej(VARIANT_TRUE), S_OK);
  ASSERT_EQ(Generate(report.get()), S_OK) << com::take_error_description();
  EXPECT_EQ(Narrow(Rows(*report)),
            "Lista płac:  LP/1/03/2025 (Marzec 2025)\tOK\n"
            "  - Wypłata:  Adamski Jan (U/1)\tOK\n"
            "  - Wypłata:  Ended Jan (U/3)\tOK\n");
  // The mode is the 2 that generator 2's Generate passes to RunNewList.
  EXPECT_EQ(report->Mode(), 2);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 1);
  EXPECT_EQ(scalar(L"SELECT lp_DataWyplaty FROM plb_ListaPlac").to_date(), Day(2025, 3, 10));
  EXPECT_EQ(count(L"SELECT lp_Automatyczna FROM plb_ListaPlac"), 0);
  // The helper only turns the query's single value into a number, so here it reads the id of the
  // one list, not a count.
  const LONG list = count(L"SELECT lp_Id FROM plb_ListaPlac");
  ASSERT_EQ(FakePayout::made.size(), 2u);
  for (const PayoutMade& m : FakePayout::made) {
    EXPECT_EQ(m.list, list);
    EXPECT_TRUE(m.fromSp);
    // The text is component id, name and value status. No value was edited, so the status is 0 and
    // no amount follows.
    EXPECT_EQ(m.values, std::vector<std::wstring>{L"3:Premia:0"});
    // Of the seven digits only the last is 1, from the put_UzupelniacDoMinimalnej call before the
    // run.
    EXPECT_EQ(m.switches, L"0000001");
    EXPECT_FALSE(m.ownTransaction);
  }
  // Payouts are made in the order in which the contracts were chosen: Adamski, then Ended.
  EXPECT_EQ(FakePayout::made[1].source, ended);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata WHERE tw_Lista = " + std::to_wstring(list)), 2);
  BSTR number = nullptr;
  ASSERT_EQ(g.query<IGeneratorWyplat_Base>()->GetListNumber(&number), S_OK);
  EXPECT_EQ(std::wstring(Bstr::attach(number).view()), L"LP/1/03/2025");

  // Every payout failing, one half-saved: no list and no payout row stays;
  // the list's row says it was not saved, each payout's its error.
  FakePayout::behaviours = {{adamski, {S_OK, S_OK, GEN_E_LOCKED, true}}, {ended, {GEN_E_NOMAINPAYOUT}}};
  auto second = Report();
  // The run itself still answers S_OK, so a caller learns of failed payouts from the report rows
  // and not from the result.
  ASSERT_EQ(Generate(second.get()), S_OK);
  const ReportRows rows = Rows(*second);
  ASSERT_EQ(rows.size(), 3u) << Narrow(rows);
  EXPECT_EQ(rows[0].second, kListNotSaved);
  EXPECT_NE(rows[1].second, L"OK");
  EXPECT_NE(rows[2].second, L"OK");
  // These are the one list and two payouts of the first run; the second run added nothing that
  // lasted.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 1);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata"), 2);
}

// Scripts defined and no .NET run time: generator 2 asks only whether
// scripts exist, and generates without a runner (generator 0 would refuse).
TEST_F(NewListOfChosenComponents, ScriptsWithoutDotNetDoNotStopTheRun) {
  FakePayouts();
  exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_Typ, spd_Skrypt) VALUES "
       L"(9001, 1, 1, 2, N'retValue = 1M;')");
  const char* dotnet = std::getenv("PAVENTO_DOTNET");
  // The value is copied because the pointer from getenv need not stay valid once the environment
  // is changed.
  const std::string kept = dotnet ? dotnet : "";
  unsetenv("PAVENTO_DOTNET");
  ASSERT_EQ(g->put_IdDefinicjiLP(Variant(int32_t{1})), S_OK) << com::take_error_description();
  ASSERT_EQ(sp->DodajUmowe(adamski), S_OK) << com::take_error_description();
  ASSERT_EQ(sp->DodajSkladnik(3), S_OK);
  auto report = Report();
  const HRESULT hr = Generate(report.get());
  // Restored before the assertion on hr, since a failing ASSERT leaves the test at once and would
  // keep the variable unset for later tests in the process.
  if (dotnet) setenv("PAVENTO_DOTNET", kept.c_str(), 1);
  ASSERT_EQ(hr, S_OK) << com::take_error_description();
  ASSERT_EQ(FakePayout::made.size(), 1u);
  EXPECT_FALSE(FakePayout::made[0].runner);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 1);
}

// The number of the list made for the month is the numbering's, each
// payout's the generator's own face; the data without a template.
TEST_F(NewListOfChosenComponents, TheListDataWithoutATemplate) {
  exec(L"UPDATE plb_Parametr SET gp_DzienPrzekazaniaSkladek = 105");
  // Putting March again directly would count as no change (S_FALSE). Going to February and back
  // makes two real changes of month after the parameter was updated.
  ASSERT_EQ(g->put_Miesiac(Day(2025, 2, 28)), S_OK);
  ASSERT_EQ(g->put_Miesiac(Day(2025, 3, 31)), S_OK);
  DATE d = 0;
  ASSERT_EQ(g->get_DataWyplaty(&d), S_OK);
  // Without a template the payment date is the last day of the month, not the 10th that template 1
  // gives.
  EXPECT_EQ(d, Day(2025, 3, 31));
  ASSERT_EQ(g->get_DataSkladek(&d), S_OK);
  EXPECT_EQ(d, Day(2025, 4, 5));
  ASSERT_EQ(g->get_DataZaliczek(&d), S_OK);
  EXPECT_EQ(d, Day(2025, 4, 20));
  BSTR b = nullptr;
  // No template has been chosen in this test, so there is no number to form from one.
  EXPECT_EQ(g->get_NumerWgSzablonu(&b), E_FAIL);
  VARIANT v;
  VariantInit(&v);
  ComPtr<IDaneNumeracjiPQV> data = g.query<IDaneNumeracjiPQV>();
  ASSERT_EQ(data->GetNumberingValue(2, &v), S_OK);
  EXPECT_EQ(v.date, Day(2025, 3, 31));
  EXPECT_EQ(data->GetNumberingValue(9, &v), NUM_E_NOVALUE);
  EXPECT_EQ(data->GetNumberingValue(2, nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace payroll::generators::testing
