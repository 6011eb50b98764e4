/*
 * Checks generator 4 from the choice of contracts and components to the payouts saved on an
 * existing list. The fixture attaches one generator but chooses no list, so each test has to put a
 * list id before it reads data sets or runs. Helpers edit the value rows in place, and fake
 * payouts record what they were handed, which lets a test follow a value from the edit to the
 * payout. The last test covers the calculator's generator, a separate class, and the refusal to be
 * created inside another object.
 */
#include "payroll/generators/generators_testing.h"
#include "varimo/recordset.h"

namespace payroll::generators::testing {
namespace {

// Four contracts (Adamski, Borowski and Cieślak from 2024, Dudek ended in
// January 2025, Later from 15 April 2025) and a March 2025 list 50 ("R/1");
// generator 4 attached, and pay-set template 7 of components 1 and 3.
class ChosenComponentsGenerator : public GeneratorFixture {
 protected:
  void SetUp() override {
    GeneratorFixture::SetUp();
    adamski = PaySet(L"Adamski", 0);
    borowski = PaySet(L"Borowski", 0);
    cieslak = PaySet(L"Cieślak", 0);
    dudek = PaySet(L"Dudek", 0);
    Terminated(dudek, SqlDay(2025, 1, 15));
    // The start of 15 April lies after the March list's month, which makes this the contract that
    // choosing must refuse.
    later = PaySet(L"Later", 0, Day(2025, 4, 15));
    List(50, SqlDay(2025, 3, 31), 0);
    // The first six switches alternate enough to show which were taken, and the last, the top-up,
    // is 1 so that a test which turned it off can see that the template does not override it.
    exec(L"INSERT INTO plb_SzablonZP (zpl_Id, zpl_Nazwa, zpl_RozliczacECP, zpl_RozliczacNadgodziny, "
         L"zpl_RozliczacAkordy, zpl_RozliczacProwizje, zpl_RozliczacNaliczeniaPotracenia, "
         L"zpl_RozliczacPotraceniaKomornicze, zpl_UzupelniacDoMinimalnej) VALUES (7, N'Premie', 1, 0, 1, 0, 1, 1, 1)");
    exec(L"INSERT INTO plb_SzablonZPSkladnik (szsk_Id, szsk_IdSzablonu, szsk_IdSkladnika) VALUES (1, 7, 1), (2, 7, 3)");
    g = Attached();
    sp = g.query<IGeneratorWyplat_FromSP>();
  }
  ComPtr<IGeneratorWyplat_Base> Attached() {
    // A separate object for each call, so a test can start over after changing the payroll period.
    // EXPECT is used because ASSERT can only stand in a function returning void.
    auto fresh = Make<IGeneratorWyplat_Base>(CLSID_CoGeneratorWyplat4);
    EXPECT_EQ(fresh->putref_Instance(provider()), S_OK) << com::take_error_description();
    return fresh;
  }
  void List(LONG id, const std::wstring& month, int approved) {
    // The month date serves as the payment date too, and no template column is filled.
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty, lp_Zatwierdzona) VALUES (" +
         std::to_wstring(id) + L", N'R/1', N'T', " + month + L", " + month + L", " + std::to_wstring(approved) + L")");
  }
  ComPtr<db::Recordset> Table(HRESULT (IGeneratorWyplat_FromSP::*get)(IUnknown**)) {
    ComPtr<IUnknown> unk;
    EXPECT_EQ((sp.get()->*get)(unk.put()), S_OK);
    return unk.query<db::Recordset>();
  }
  LONG Held(HRESULT (IGeneratorWyplat_FromSP::*get)(IUnknown**)) { return Table(get)->RecordCount(); }
  LONG Values() { return Held(&IGeneratorWyplat_FromSP::get_WybraneSkladniki); }
  // The value row of a contract and component given status and amount.
  void Value(LONG contract, LONG component, LONG status, int64_t amount) {
    // The recordset handed out is the generator's working data, so an Update here changes what the
    // payout later receives.
    auto rs = Table(&IGeneratorWyplat_FromSP::get_WybraneSkladniki);
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext()) {
      auto f = rs->Fields();
      if (f->Item(L"IdUmowy")->Value().to_long() != contract || f->Item(L"IdSkladnika")->Value().to_long() != component)
        continue;
      f->Item(L"Status")->Value(Variant(int32_t{status}));
      // The amount is given in ten-thousandths, as COM currency is held: 5000 * 10000 stands for
      // 5000, and 12345000 for 1234.5.
      f->Item(L"Wartosc")->Value(Variant::currency(amount));
      rs->Update();
    }
  }
  std::wstring Switches() {
    std::wstring out;
    // The array starts as false, so a getter that writes nothing shows as 0. The position in the
    // text is the index here: 0 is ECP, 6 the top-up to the minimum.
    VARIANT_BOOL on[7] = {};
    sp->get_RozliczacECP(&on[0]);
    sp->get_RozliczacNadgodziny(&on[1]);
    sp->get_RozliczacAkordy(&on[2]);
    sp->get_RozliczacProwizje(&on[3]);
    sp->get_RozliczacNalPotr(&on[4]);
    sp->get_RozliczacPotKom(&on[5]);
    sp->get_UzupelniacDoMinimalnej(&on[6]);
    for (VARIANT_BOOL b : on) out += b ? L"1" : L"0";
    return out;
  }
  HRESULT Generate(CCoWyplatyGenRaport* report) {
    return g->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report));
  }
  // Counts rows in t_Wyplata, the table the fake payouts write to.
  LONG Saved(LONG list) { return count(L"SELECT COUNT(*) FROM t_Wyplata WHERE tw_Lista = " + std::to_wstring(list)); }

  LONG adamski = 0, borowski = 0, cieslak = 0, dudek = 0, later = 0;
  ComPtr<IGeneratorWyplat_Base> g;
  ComPtr<IGeneratorWyplat_FromSP> sp;
};

TEST_F(ChosenComponentsGenerator, TheValuesHoldOneRowForEachContractAndComponent) {
  // No list yet: the data sets cannot be read, nor a run made.
  ComPtr<IUnknown> unk;
  EXPECT_EQ(sp->get_Umowy(unk.put()), E_FAIL);
  EXPECT_EQ(sp->get_WybraneSkladniki(unk.put()), E_FAIL);
  auto report = Report();
  EXPECT_EQ(Generate(report.get()), E_FAIL);
  ASSERT_EQ(g->put_IdListyPlac(50), S_OK) << com::take_error_description();

  for (LONG k : {adamski, borowski}) ASSERT_EQ(sp->DodajUmowe(k), S_OK) << com::take_error_description();
  ASSERT_EQ(sp->DodajSkladnik(1), S_OK) << com::take_error_description();
  // Rows are contracts times components: 2 x 1 here, 2 x 2 after component 3, and 3 x 2 once Dudek
  // is added.
  EXPECT_EQ(Values(), 2);
  ASSERT_EQ(sp->DodajSkladnik(3), S_OK);
  EXPECT_EQ(Values(), 4);  // the second component: two rows more
  ASSERT_EQ(sp->DodajUmowe(dudek), S_OK);
  EXPECT_EQ(Values(), 6);
  // A contract ended before the month is chosen with status 1; its rows
  // start by the components' definitions, with no amount.
  auto contracts = Table(&IGeneratorWyplat_FromSP::get_Umowy);
  // FindInRs leaves the recordset on the row it found, so the field reads that follow belong to
  // Dudek.
  ASSERT_EQ(FindInRs(contracts.get(), L"Id", Variant(int32_t{dudek})), S_OK);
  EXPECT_EQ(contracts->Fields()->Item(L"Status")->Value().to_long(), 1);
  EXPECT_EQ(contracts->Fields()->Item(L"Zatrudnienie")->Value().to_wstring(), L"Dudek Jan (U/4)");
  ASSERT_EQ(FindInRs(contracts.get(), L"Id", Variant(int32_t{adamski})), S_OK);
  EXPECT_EQ(contracts->Fields()->Item(L"Status")->Value().to_long(), 0);
  auto values = Table(&IGeneratorWyplat_FromSP::get_WybraneSkladniki);
  for (values->MoveFirst(); !values->EndOfFile(); values->MoveNext()) {
    EXPECT_EQ(values->Fields()->Item(L"Status")->Value().to_long(), 0);
    // Status 0 goes with an empty amount, not with a zero one.
    EXPECT_TRUE(values->Fields()->Item(L"Wartosc")->Value().is_empty_or_null());
  }

  // Refusals add nothing.
  struct Refusal {
    const char* label;
    HRESULT got, want;
  };
  // Building the braced list makes the six calls, left to right, before the first result is
  // compared. The label tells which one differed.
  for (const Refusal& r : {Refusal{"starts after the month", sp->DodajUmowe(later), GEN_E_CONTRACTSTART},
                           Refusal{"chosen already", sp->DodajUmowe(adamski), GEN_E_CONTRACTCHOSEN},
                           Refusal{"component chosen already", sp->DodajSkladnik(3), GEN_E_COMPONENTCHOSEN},
                           Refusal{"no such contract", sp->DodajUmowe(999), varimo::BRO_E_DB_NORECORD},
                           Refusal{"no such component", sp->DodajSkladnik(999), varimo::BRO_E_DB_NORECORD},
                           Refusal{"removing one not chosen", sp->UsunUmowe(999), varimo::BRO_E_DB_NORECORD}})
    EXPECT_EQ(r.got, r.want) << r.label;
  // Still three contracts times two components, so the refused calls left no partial rows.
  EXPECT_EQ(Values(), 6);
  EXPECT_EQ(Held(&IGeneratorWyplat_FromSP::get_Umowy), 3);

  // Removing a contract takes its rows for every component; removing the
  // components leaves the contracts.
  ASSERT_EQ(sp->UsunUmowe(borowski), S_OK);
  // Two contracts times two components are left; taking away component 1 then halves that to 2.
  EXPECT_EQ(Values(), 4);
  ASSERT_EQ(sp->UsunSkladnik(1), S_OK);
  EXPECT_EQ(Values(), 2);
  ASSERT_EQ(sp->UsunSkladniki(), S_OK);
  EXPECT_EQ(Values(), 0);
  EXPECT_EQ(Held(&IGeneratorWyplat_FromSP::get_Umowy), 2);
  // The two contracts outlived the removal of the components, so one new component gives two rows
  // again.
  ASSERT_EQ(sp->DodajSkladnik(2), S_OK);
  EXPECT_EQ(Values(), 2);
  ASSERT_EQ(sp->UsunUmowy(), S_OK);
  EXPECT_EQ(Values(), 0);
  // Component 2 stays chosen after its value rows went with the contracts.
  EXPECT_EQ(Held(&IGeneratorWyplat_FromSP::get_Skladniki), 1);

  // Null out-pointers.
  EXPECT_EQ(sp->get_Umowy(nullptr), E_INVALIDARG);
  EXPECT_EQ(sp->get_RozliczacECP(nullptr), E_INVALIDARG);
  EXPECT_EQ(sp->get_IdSzablonuZP(nullptr), E_INVALIDARG);
  EXPECT_EQ(g.query<IGeneratorWyplat4>()->get_IdUmowy(nullptr), E_INVALIDARG);
}

TEST_F(ChosenComponentsGenerator, APaySetTemplateKeepsAComponentChosenAndTakesTheRest) {
  ASSERT_EQ(g->put_IdListyPlac(50), S_OK);
  ASSERT_EQ(sp->DodajUmowe(adamski), S_OK);
  ASSERT_EQ(sp->DodajSkladnik(1), S_OK);
  // The edited row marks component 1: had the template chosen it anew, the status would be 0
  // again.
  Value(adamski, 1, 1, 12345000);
  ASSERT_EQ(sp->put_UzupelniacDoMinimalnej(VARIANT_FALSE), S_OK);
  ASSERT_EQ(sp->put_IdSzablonuZP(Variant(int32_t{7})), S_OK) << com::take_error_description();
  // Component 1 stays as chosen (its value too), component 3 is added and
  // the six switches taken; the top-up is not the template's.
  auto components = Table(&IGeneratorWyplat_FromSP::get_Skladniki);
  // Template 7 holds components 1 and 3, and 1 was there already, so the count is 2 and not 3.
  EXPECT_EQ(components->RecordCount(), 2);
  EXPECT_EQ(Values(), 2);
  auto values = Table(&IGeneratorWyplat_FromSP::get_WybraneSkladniki);
  ASSERT_EQ(FindInRs(values.get(), L"IdSkladnika", Variant(int32_t{1})), S_OK);
  EXPECT_EQ(values->Fields()->Item(L"Status")->Value().to_long(), 1);
  // The first six digits are the template's columns in order; the seventh is the top-up set to
  // false above, though the template's own column holds 1.
  EXPECT_EQ(Switches(), L"1010110");
  Variant held;
  ASSERT_EQ(sp->get_IdSzablonuZP(&held), S_OK);
  EXPECT_EQ(held.to_long(), 7);
  // Another id kept as it is given; 0 loads nothing; an unknown template fails.
  EXPECT_EQ(sp->put_IdSzablonuZP(Variant(int32_t{0})), S_OK);
  EXPECT_EQ(Held(&IGeneratorWyplat_FromSP::get_Skladniki), 2);
  EXPECT_EQ(sp->put_IdSzablonuZP(Variant(int32_t{99})), varimo::BRO_E_DB_NORECORD);
  // The unknown template failed without disturbing the switches taken from template 7.
  EXPECT_EQ(Switches(), L"1010110");
}

TEST_F(ChosenComponentsGenerator, EachContractsPayoutIsSavedByItselfWithItsOwnValues) {
  FakePayouts();
  ASSERT_EQ(g->put_IdListyPlac(50), S_OK);
  for (LONG k : {adamski, borowski, cieslak}) ASSERT_EQ(sp->DodajUmowe(k), S_OK);
  // Component 3 is chosen before 1 on purpose: the payouts list their values in this order, not by
  // id.
  for (LONG c : {3, 1}) ASSERT_EQ(sp->DodajSkladnik(c), S_OK);
  // Three different cases: an amount with status 1 on component 1, status 2 without a useful
  // amount on component 3, and an amount with status 1 on component 3. The rows not edited keep
  // status 0.
  Value(adamski, 1, 1, 5000 * 10000);
  Value(borowski, 3, 2, 0);
  Value(cieslak, 3, 1, 250 * 10000);
  ASSERT_EQ(sp->put_RozliczacNadgodziny(VARIANT_TRUE), S_OK);
  // The middle payout writes its row and then fails: only its row goes.
  FakePayout::behaviours = {{borowski, {S_OK, S_OK, GEN_E_LOCKED, true}}};
  auto report = Report();
  ASSERT_EQ(Generate(report.get()), S_OK) << com::take_error_description();
  const ReportRows rows = Rows(*report);
  ASSERT_EQ(rows.size(), 3u) << Narrow(rows);  // no list row
  EXPECT_EQ(rows[0].second, L"OK");
  EXPECT_NE(rows[1].second, L"OK");
  EXPECT_EQ(rows[2].second, L"OK");
  // The mode is the 3 that generator 4's Generate passes to RunIntoList, where generator 2 passes
  // 2.
  EXPECT_EQ(report->Mode(), 3);
  EXPECT_EQ(Saved(50), 2);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata WHERE tw_Zrodlo = " + std::to_wstring(borowski)), 0);
  // The run adds to list 50 and makes no list of its own.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 1);
  ASSERT_EQ(FakePayout::made.size(), 3u);
  // Each text is component id, name, status and, in the rows with status 1, the amount. Borowski's
  // zero amount does not appear, as his status is 2.
  const std::vector<std::vector<std::wstring>> want = {
      {L"3:Premia:0", L"1:Wynagrodzenie zasadnicze:1:5000"},
      {L"3:Premia:2", L"1:Wynagrodzenie zasadnicze:0"},
      {L"3:Premia:1:250", L"1:Wynagrodzenie zasadnicze:0"}};
  for (size_t i = 0; i < 3; ++i) {
    const PayoutMade& m = FakePayout::made[i];
    EXPECT_EQ(m.list, 50);
    EXPECT_TRUE(m.fromSp);
    EXPECT_FALSE(m.fromZp);
    EXPECT_EQ(m.source, (std::vector<LONG>{adamski, borowski, cieslak})[i]);
    EXPECT_EQ(m.values, want[i]) << i;
    EXPECT_EQ(m.switches, L"0100000");
  }
  LONG current = 0;
  ASSERT_EQ(g.query<IGeneratorWyplat4>()->get_IdUmowy(&current), S_OK);
  // After a run the contract id is that of the last contract worked on, so a value put there
  // earlier does not survive it.
  EXPECT_EQ(current, cieslak);
  // A run again adds them again; with no contract there is nothing to run.
  auto second = Report();
  ASSERT_EQ(Generate(second.get()), S_OK);
  // The set behaviours still apply, so Borowski fails again and the second run adds two rows: 2 +
  // 2 = 4.
  EXPECT_EQ(Saved(50), 4);
  ASSERT_EQ(sp->UsunUmowy(), S_OK);
  auto third = Report();
  EXPECT_EQ(Generate(third.get()), GEN_E_NOCONTRACT);
  // With no contract the run ends before it writes to the report.
  EXPECT_TRUE(Rows(*third).empty());
}

TEST_F(ChosenComponentsGenerator, ARefusedListTakesNoPayouts) {
  FakePayouts();
  List(51, SqlDay(2025, 3, 31), 1);
  List(52, SqlDay(2025, 2, 28), 0);
  struct Case {
    LONG list;
    bool a, b;
    HRESULT chosen;
  };
  // The two flags go to period() and decide whether a list is refused. List 52 is of February,
  // before the March period: it is refused with false and true, but accepted with both true.
  for (const Case& c : {Case{51, true, false, GEN_E_LISTAPPROVED}, Case{52, false, true, GEN_E_LISTBEFOREPERIOD},
                        Case{52, true, true, S_OK}}) {
    SCOPED_TRACE(c.list);
    period(2025, 3, c.a, c.b);
    // A new generator for each case, so that neither the choices nor a refusal from the case
    // before carry over.
    g = Attached();
    sp = g.query<IGeneratorWyplat_FromSP>();
    EXPECT_EQ(g->put_IdListyPlac(c.list), c.chosen);
    LONG id = 0;
    ASSERT_EQ(g->get_IdListyPlac(&id), S_OK);
    EXPECT_EQ(id, c.list);
    // The data sets are there (the id is kept); an approved list's month is
    // not read, so no contract starts in it. The run refuses the list.
    EXPECT_EQ(sp->DodajUmowe(adamski), c.chosen == GEN_E_LISTAPPROVED ? GEN_E_CONTRACTSTART : S_OK);
    auto report = Report();
    EXPECT_EQ(Generate(report.get()), c.chosen == S_OK ? S_OK : c.chosen);
    EXPECT_EQ(Saved(c.list), c.chosen == S_OK ? 1 : 0);
  }
  // The fake payouts are counted over all three cases, and only the accepted list let its one
  // contract through.
  EXPECT_EQ(FakePayout::made.size(), 1u);
}

// The calculator's generator answers the contract and the list it is given,
// and nothing else.
TEST_F(GeneratorFixture, TheCalculatorsGeneratorGivesItsContractAndList) {
  // The plain fixture is used, with no contracts or lists set up: the ids 12 and 4 below are only
  // stored and given back, not looked up.
  auto calc = Make<IGeneratorWyplatKalkulatorPlacowy>(CLSID_CoGeneratorWyplatKalkulatorPlacowy);
  ASSERT_TRUE(calc);
  auto base = calc.query<IGeneratorWyplat_Base>();
  ASSERT_TRUE(base);
  LONG id = 0;
  ASSERT_EQ(base->get_IdListyPlac(&id), S_OK);
  // Before a list is put the id reads -1, which differs from an id of 0 put by a caller.
  EXPECT_EQ(id, -1);
  ASSERT_EQ(calc->put_IdUmowy(12), S_OK);
  // The contract put through one interface is read back through the other as the current object.
  ASSERT_EQ(base->get_IdBiezacegoObiektu(&id), S_OK);
  EXPECT_EQ(id, 12);
  ASSERT_EQ(base->put_IdListyPlac(4), S_OK);
  ASSERT_EQ(base->get_IdListyPlac(&id), S_OK);
  EXPECT_EQ(id, 4);
  // Starts as true, so the test passes only if the getter really writes false.
  VARIANT_BOOL current = VARIANT_TRUE;
  ASSERT_EQ(base->get_PozwolRozliczacECP(&current), S_OK);
  EXPECT_EQ(current, VARIANT_FALSE);
  auto report = Report();
  EXPECT_EQ(base->putref_Instance(provider()), E_NOTIMPL);
  EXPECT_EQ(base->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report.get())), E_NOTIMPL);
  EXPECT_TRUE(Rows(*report).empty());
  ComPtr<IUnknown> unk;
  EXPECT_EQ(base->get_ScriptsRunner(unk.put()), E_NOTIMPL);
  EXPECT_EQ(base->GetInstance(unk.put()), E_NOTIMPL);
  DATE month = 0;
  EXPECT_EQ(base->GetMonth(&month), E_NOTIMPL);
  EXPECT_EQ(calc->get_IdUmowy(nullptr), E_INVALIDARG);
  EXPECT_EQ(base->get_IdListyPlac(nullptr), E_INVALIDARG);
  // Made by the module only on its own, not within another object.
  ComPtr<IUnknown> inner;
  // A non-null outer object asks for COM aggregation, which the three create functions below turn
  // down with CLASS_E_NOAGGREGATION.
  ComPtr<IUnknown> outer(static_cast<IGeneratorWyplat_Base*>(base.get()));
  EXPECT_EQ(CreateGeneratorWyplatKalkulatorPlacowy(outer.get(), IID_IUnknown, inner.put_void()),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CreateGeneratorWyplat4(outer.get(), IID_IUnknown, inner.put_void()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CreateGeneratorWyplat2(outer.get(), IID_IUnknown, inner.put_void()), CLASS_E_NOAGGREGATION);
}

}  // namespace
}  // namespace payroll::generators::testing
