/*
 * Runs the month generator against a test database with fake payouts and checks the lists, payouts
 * and report rows that come out. The fixture sets up two templates and seven pay sets, chosen so
 * that month, contract end and template each leave some out. The usual path is to attach a
 * generator, tick templates through the shared recordset, generate into a report and then read the
 * tables back. Fake payouts can be told by pay-set id to fail, which shows what is committed and
 * what is rolled back. The last tests cover how the payroll period decides the default and the
 * current month.
 */
#include <cstdlib>

#include "payroll/components/probes.h"
#include "payroll/generators/core.h"
#include "payroll/generators/generators_testing.h"
#include "payroll/scripts/managers.h"

namespace payroll::generators::testing {
namespace {

// Template 1 "Beta" (paid on the 10th, contributions the 15th and advances
// the 20th of the next month), template 2 "Alfa" (paid on the month's last
// day, contributions the 10th of the next month, category 7), and their pay
// sets: two due on template 1, one of a contract terminated in February,
// two due on template 2, one not paid in March, one without a template.
class MonthGenerator : public GeneratorFixture {
 protected:
  // The order of the PaySet calls matters: contract numbers follow it, so Adamski has U/1 and
  // Fijał, the sixth, U/6, as the expected report rows show.
  void SetUp() override {
    GeneratorFixture::SetUp();
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (7, N'Etatowi')");
    Template(1, L"Beta", 10, 115, 120);
    Template(2, L"Alfa", 0, 110, 120, Variant(int32_t{7}));
    adamski = PaySet(L"Adamski", 1);
    borowski = PaySet(L"Borowski", 1);
    cichy = PaySet(L"Cichy", 2);
    dudek = PaySet(L"Dudek", 2);
    NotPaidIn(dudek, 3);
    ernest = PaySet(L"Ernest", 1);
    // Ended in February, so the contract counts as active for February but not for March; the
    // template test uses both months.
    Terminated(ernest, SqlDay(2025, 2, 15));
    fijal = PaySet(L"Fijał", 2);
    // Ends in the middle of March and still counts as active for that month, so Fijał is expected
    // among the March payouts.
    Terminated(fijal, SqlDay(2025, 3, 15));
    gil = PaySet(L"Gil", 0);
  }
  // Attaching already loads the templates for the default month, so test data that affects the
  // ticks must be in place before this call.
  ComPtr<IGeneratorWyplat0> Attached() {
    auto g = Make<IGeneratorWyplat0>(CLSID_CoGeneratorWyplat0);
    EXPECT_EQ(g.query<IGeneratorWyplat_Base>()->putref_Instance(provider()), S_OK) << com::take_error_description();
    return g;
  }
  // The result is the generator's own recordset. Ticks set through it reach Generate, and it shows
  // the new rows after UstawMiesiac without being fetched again.
  ComPtr<db::Recordset> Templates(IGeneratorWyplat0* g) {
    ComPtr<IUnknown> unk;
    EXPECT_EQ(g->get_Szablony(unk.put()), S_OK);
    return unk.query<db::Recordset>();
  }
  // Gives each row as its name with + for ticked or - for unticked, in the recordset's order. It
  // leaves the cursor at the end, so a caller that wants a row must move back first.
  static std::vector<std::wstring> Listed(db::Recordset& t) {
    std::vector<std::wstring> out;
    if (t.RecordCount() > 0) t.MoveFirst();
    for (; !t.EndOfFile(); t.MoveNext())
      out.push_back(t.Fields()->Item(L"Nazwa")->Value().to_wstring() +
                    (t.Fields()->Item(L"Wybrany")->Value().to_long() ? L" +" : L" -"));
    return out;
  }
  // Needs at least one row, since it moves to the first without checking. Update is what stores
  // the changed tick in the row.
  static void Tick(db::Recordset& t, const wchar_t* name, bool on) {
    t.MoveFirst();
    for (; !t.EndOfFile(); t.MoveNext())
      if (t.Fields()->Item(L"Nazwa")->Value().to_wstring() == name) {
        t.Fields()->Item(L"Wybrany")->Value(Variant(on));
        t.Update();
      }
  }
  // The cast picks one interface pointer to pass on as the plain IUnknown argument; Generate then
  // asks it for the report interface.
  HRESULT Generate(IGeneratorWyplat0* g, CCoWyplatyGenRaport* report) {
    return ComPtr<IGeneratorWyplat0>(g).query<IGeneratorWyplat_Base>()->Generate(
        VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report));
  }
  std::wstring ListRow(LONG templateId, const wchar_t* column) {
    return text(L"SELECT " + std::wstring(column) + L" FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = " +
                std::to_wstring(templateId));
  }

  LONG adamski = 0, borowski = 0, cichy = 0, dudek = 0, ernest = 0, fijal = 0, gil = 0;
};

TEST_F(MonthGenerator, TwoTemplatesGiveTwoListsWithTheirDueCurrentPaySets) {
  FakePayouts();
  auto g = Attached();
  auto t = Templates(g.get());
  // Templates are listed by name, so Alfa with id 2 comes first here, while the lists below are
  // made by template id, Beta's first.
  EXPECT_EQ(Listed(*t), (std::vector<std::wstring>{L"Alfa +", L"Beta +"}));
  auto report = Report();
  ASSERT_EQ(Generate(g.get(), report.get()), S_OK) << com::take_error_description();

  // Lists by template id, payouts by employee; the numbers from the numbering.
  EXPECT_EQ(Narrow(Rows(*report)),
            "Lista płac:  LP/1/03/2025 (Marzec 2025)\tOK\n"
            "  - Wypłata:  Adamski Jan (U/1)\tOK\n"
            "  - Wypłata:  Borowski Jan (U/2)\tOK\n"
            "Lista płac:  LP/2/03/2025 (Marzec 2025)\tOK\n"
            "  - Wypłata:  Cichy Jan (U/3)\tOK\n"
            "  - Wypłata:  Fijał Jan (U/6)\tOK\n");
  EXPECT_EQ(report->Mode(), 0);
  EXPECT_EQ(report->Month(), Day(2025, 3, 31));

  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 2);
  EXPECT_EQ(ListRow(1, L"lp_Numer"), L"LP/1/03/2025");
  // The generator fills in "(auto)" as the title, so any other text shows that automatic naming
  // replaced it on saving.
  EXPECT_NE(ListRow(1, L"lp_Tytul"), L"(auto)");
  EXPECT_EQ(scalar(L"SELECT lp_Miesiac FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 1").to_date(), Day(2025, 3, 31));
  struct Dates {
    LONG templ;
    DATE pay, contributions, advances;
  };
  // Contributions and advances are counted from the pay date: template 1 pays on 10 March with
  // code 10, and codes 115 and 120 then give 15 and 20 April. Template 2 has pay code 0, the last
  // day of March.
  for (const Dates& d : {Dates{1, Day(2025, 3, 10), Day(2025, 4, 15), Day(2025, 4, 20)},
                         Dates{2, Day(2025, 3, 31), Day(2025, 4, 10), Day(2025, 4, 20)}}) {
    SCOPED_TRACE(d.templ);
    const std::wstring where = L" FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = " + std::to_wstring(d.templ);
    EXPECT_EQ(scalar(L"SELECT lp_DataWyplaty" + where).to_date(), d.pay);
    EXPECT_EQ(scalar(L"SELECT lp_DataSkladek" + where).to_date(), d.contributions);
    EXPECT_EQ(scalar(L"SELECT lp_DataZaliczek" + where).to_date(), d.advances);
    EXPECT_NE(scalar(L"SELECT lp_Automatyczna" + where).to_long(), 0);
  }
  EXPECT_EQ(ListRow(2, L"lp_IdKategorii"), L"7");
  EXPECT_EQ(ListRow(1, L"lp_IdKategorii"), L"(null)");

  // Each payout read its list and pay set back from the generator, with the
  // own transactions off.
  const LONG list1 = scalar(L"SELECT lp_Id FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 1").to_long();
  const LONG list2 = scalar(L"SELECT lp_Id FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 2").to_long();
  // The fakes are recorded in the order they were made, so the expected pairs follow the template
  // id and then the employee.
  ASSERT_EQ(FakePayout::made.size(), 4u);
  const std::pair<LONG, LONG> expected[] = {{list1, adamski}, {list1, borowski}, {list2, cichy}, {list2, fijal}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(FakePayout::made[i].list, expected[i].first);
    EXPECT_EQ(FakePayout::made[i].source, expected[i].second);
    EXPECT_TRUE(FakePayout::made[i].fromZp);
    EXPECT_FALSE(FakePayout::made[i].ownTransaction);
    EXPECT_FALSE(FakePayout::made[i].runner);
  }
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata"), 4);

  // The progress: N+1, one step per list and per pay set, closed 7, 9, 4.
  ComPtr<IGeneratorWyplat_Base> base = g.query<IGeneratorWyplat_Base>();
  LONG list = 0, source = 0;
  // The run does not clear its position: afterwards the generator still answers with the last
  // list, the last pay set and template 2.
  base->get_IdListyPlac(&list);
  base->get_IdBiezacegoObiektu(&source);
  EXPECT_EQ(list, list2);
  EXPECT_EQ(source, fijal);
  Variant templ;
  EXPECT_EQ(base->GetTemplateId(&templ), S_OK);
  EXPECT_EQ(templ.to_long(), 2);
}

// Which lists and payouts stay when payouts fail: each payout all or
// nothing, each list with at least one saved payout committed on its own.
TEST_F(MonthGenerator, AListKeepsItsSavedPayoutsAndGoesWithoutAny) {
  FakePayouts();
  struct Case {
    const char* name;
    std::map<LONG, PayoutBehaviour> behaviours;
    std::vector<LONG> listsSaved;     // by template
    std::vector<LONG> payoutsSaved;   // by pay set
    std::vector<std::wstring> listResults;
  };
  // The three failures come at different stages. The first stops the payout at its start, the
  // second breaks off during the save with part of it written, and the third refuses it in
  // between.
  const PayoutBehaviour noMain{GEN_E_NOMAINPAYOUT};
  const PayoutBehaviour half{S_OK, S_OK, E_FAIL, true};
  const PayoutBehaviour refused{S_OK, PAVENTO_HR(0x800412D3)};
  const std::vector<Case> cases = {
      {"one payout without its main payout", {{adamski, noMain}}, {1, 2}, {borowski, cichy, fijal}, {L"OK", L"OK"}},
      {"a payout failing half-way through its save", {{adamski, half}}, {1, 2}, {borowski, cichy, fijal},
       {L"OK", L"OK"}},
      {"every payout of the first list failing", {{adamski, half}, {borowski, refused}}, {2}, {cichy, fijal},
       {kListNotSaved, L"OK"}},
      {"every payout of the second list failing", {{cichy, noMain}, {fijal, half}}, {1}, {adamski, borowski},
       {L"OK", kListNotSaved}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lists must go before the next generator is attached: one left over from the previous case
    // would make its template start unticked, and the run would skip it.
    exec(L"DELETE FROM plb_ListaPlac");
    exec(L"DELETE FROM t_Wyplata");
    FakePayout::behaviours = c.behaviours;
    auto g = Attached();
    auto report = Report();
    // Failing payouts do not fail the run. Generate still answers S_OK, and the outcome is found
    // in the report and the tables.
    ASSERT_EQ(Generate(g.get(), report.get()), S_OK);
    std::vector<LONG> lists, payouts;
    for (auto rs = connection->Execute(L"SELECT lp_IdDefinicjiLP FROM plb_ListaPlac ORDER BY 1"); !rs->EndOfFile();
         rs->MoveNext())
      lists.push_back(rs->Fields()->Item(LONG{0})->Value().to_long());
    for (auto rs = connection->Execute(L"SELECT tw_Zrodlo FROM t_Wyplata ORDER BY 1"); !rs->EndOfFile(); rs->MoveNext())
      payouts.push_back(rs->Fields()->Item(LONG{0})->Value().to_long());
    EXPECT_EQ(lists, c.listsSaved);
    EXPECT_EQ(payouts, c.payoutsSaved);
    // The report keeps every row; a list rolled back is not "OK".
    const ReportRows rows = Rows(*report);
    // Six rows whatever fails: list, two payouts, list, two payouts. The list rows are therefore
    // at 0 and 3.
    ASSERT_EQ(rows.size(), 6u) << Narrow(rows);
    EXPECT_EQ(rows[0].second, c.listResults[0]);
    EXPECT_EQ(rows[3].second, c.listResults[1]);
    // every saved payout's list is a saved list
    EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata WHERE tw_Lista NOT IN (SELECT lp_Id FROM plb_ListaPlac)"), 0);
  }
}

TEST_F(MonthGenerator, AFailedPayoutIsReportedWithItsReason) {
  FakePayouts();
  // Both payouts of template 1 fail, with different codes, so their own reasons can be compared
  // and the list in row 0 ends as not saved.
  FakePayout::behaviours = {{adamski, {GEN_E_NOMAINPAYOUT}}, {borowski, {GEN_E_LOCKED}}};
  auto g = Attached();
  auto report = Report();
  ASSERT_EQ(Generate(g.get(), report.get()), S_OK);
  const ReportRows rows = Rows(*report);
  ASSERT_EQ(rows.size(), 6u);
  // The thread's error information of the payout, and the link text after it.
  EXPECT_EQ(rows[1].second, std::wstring(L"New failed") + kNoMainPayoutLink);
  EXPECT_EQ(rows[2].second, L"Dane do wypłaty są zablokowane.");
  // The list itself was made without error; its row changes only after both payouts have failed
  // and the list is rolled back.
  EXPECT_EQ(rows[0].second, kListNotSaved);
}

// A payout refused for a month that is not the payroll month says which
// month is, and how it is changed; the link stays after a line break.
TEST_F(MonthGenerator, APayoutOfAnotherMonthNamesThePayrollMonth) {
  FakePayouts();
  FakePayout::behaviours = {{adamski, {GEN_E_NOMAINPAYOUT}}, {borowski, {GEN_E_LOCKED}}};
  // The period makes February the payroll month while the generator is set to March below. The
  // mismatch does not stop the run; it only changes the text for the missing main payout.
  period(2025, 2, true, false);
  auto g = Attached();
  ASSERT_EQ(g->UstawMiesiac(2025, 3), S_OK);
  auto report = Report();
  ASSERT_EQ(Generate(g.get(), report.get()), S_OK);
  const ReportRows rows = Rows(*report);
  ASSERT_GE(rows.size(), 3u) << Narrow(rows);
  EXPECT_EQ(rows[1].second,
            std::wstring(L"Miesiąc Marzec 2025 nie jest miesiącem płacowym firmy (Luty 2025); miesiąc płacowy "
                         L"zmienia pavento company set --payroll-month.\n") +
                kNoMainPayoutLink);
  EXPECT_EQ(rows[2].second, L"Dane do wypłaty są zablokowane.");  // other codes keep theirs
  // Here the period stands at March with only its second switch on, which makes April the payroll
  // month, so the text names April rather than the period's own month.
  EXPECT_EQ(NotPayrollMonthText(PayrollPeriod{2025, 3, false, true}, Day(2025, 3, 31)),
            L"Miesiąc Marzec 2025 nie jest miesiącem płacowym firmy (Kwiecień 2025); miesiąc płacowy zmienia "
            L"pavento company set --payroll-month.\n");
}

// A template whose list cannot be saved: its row names its own list (by
// its template when it got no number), never the list before it.
TEST_F(MonthGenerator, AFailedListsRowNamesItsOwnList) {
  FakePayouts();
  // Numbering template 999 makes saving the list of template 2 fail before it has a number, while
  // template 1 is untouched.
  exec(L"UPDATE plb_SzablonLP SET slp_IdSzablonuNumeruLP = 999 WHERE slp_Id = 2");
  auto g = Attached();
  auto report = Report();
  ASSERT_EQ(Generate(g.get(), report.get()), S_OK);
  const ReportRows rows = Rows(*report);
  // Four rows: the first list with its two payouts, then the failed list alone. Without a list id
  // no payout is tried, so Cichy and Fijał have no rows.
  ASSERT_EQ(rows.size(), 4u) << Narrow(rows);
  EXPECT_EQ(rows[0].first, L"Lista płac:  LP/1/03/2025 (Marzec 2025)");
  EXPECT_EQ(rows[0].second, L"OK");
  // Without a number the row falls back to the template's name. Had the number of the list before
  // been kept, LP/1/03/2025 would appear here again.
  EXPECT_EQ(rows[3].first, L"Lista płac:  Alfa (Marzec 2025)") << Narrow(rows);
  // Finding the text at position 0 means the result begins with it; the reason after it is left
  // open.
  EXPECT_EQ(rows[3].second.rfind(L"Błąd: ", 0), 0u) << Narrow(rows);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 1);
}

TEST_F(MonthGenerator, RunsStopBeforeAnyList) {
  FakePayouts();
  {
    SCOPED_TRACE("collective generation refused");
    // 28 is the right that Generate asks for before it looks at the report or the ticks.
    refuse(1, 28);
    auto g = Attached();
    auto report = Report();
    EXPECT_EQ(Generate(g.get(), report.get()), GEN_E_RIGHTREFUSED);
    EXPECT_EQ(report->Rows()->State(), db::adStateClosed);  // not initialised
    // Each block undoes its change, because the blocks share one database and a refusal left in
    // place would stop the later runs too early.
    exec(L"DELETE FROM host_Uprawnienie");
  }
  {
    SCOPED_TRACE("nothing ticked");
    auto g = Attached();
    auto t = Templates(g.get());
    Tick(*t, L"Alfa", false);
    Tick(*t, L"Beta", false);
    auto report = Report();
    EXPECT_EQ(Generate(g.get(), report.get()), GEN_E_NOTHINGTOGENERATE);
    EXPECT_EQ(report->Rows()->State(), db::adStateClosed);
  }
  {
    SCOPED_TRACE("no report");
    auto g = Attached();
    // Both templates are ticked here, so the run gets past the count of ticks and stops at the
    // missing report. An object of another kind ends the same way as null.
    EXPECT_EQ(g.query<IGeneratorWyplat_Base>()->Generate(VARIANT_TRUE, nullptr), E_POINTER);
    auto other = Make<IUnknown>(CLSID_CoGeneratorWyplat1);  // an object that is no report
    EXPECT_EQ(g.query<IGeneratorWyplat_Base>()->Generate(VARIANT_TRUE, other.get()), E_POINTER);
  }
  {
    SCOPED_TRACE("a ticked template whose pay sets are no longer due");
    auto g = Attached();
    // Switched off after attaching, so the ticks are out of date: the count still finds two
    // templates, and it is the query for pay sets that comes back empty.
    for (LONG s : {adamski, borowski, cichy, fijal}) NotPaidIn(s, 3);
    auto report = Report();
    EXPECT_EQ(Generate(g.get(), report.get()), GEN_E_NOTHINGTOGENERATE);
    // The report is open but the run is refused, since the pay sets are looked up only after
    // Inicjuj.
    EXPECT_EQ(report->Rows()->State(), db::adStateOpen);  // after the report was initialised
    // Puts March back for the pay sets switched off above. Dudek is left out because SetUp had
    // already switched March off for him.
    exec(L"UPDATE plb_UmowaZestaw SET upz_McWyplacania3 = 1 WHERE upz_Id <> " + std::to_wstring(dudek));
  }
  {
    SCOPED_TRACE("scripts defined and no .NET run time");
    exec(L"INSERT INTO plb_SkladnikDefinicja (spd_Id, spd_IdSkladnika, spd_TypObiektu, spd_Typ, spd_Skrypt) VALUES "
         L"(9001, 1, 1, 2, N'retValue = 1M;')");
    const char* dotnet = std::getenv("PAVENTO_DOTNET");
    // Copied before setenv, as changing the variable may invalidate the pointer getenv returned.
    // Whether it was set at all is remembered by the pointer being null or not.
    const std::string kept = dotnet ? dotnet : "";
    setenv("PAVENTO_DOTNET", "", 1);  // switched off
    auto g = Attached();
    auto report = Report();
    EXPECT_EQ(Generate(g.get(), report.get()), scripts::SKR_E_NODOTNET);
    if (dotnet) setenv("PAVENTO_DOTNET", kept.c_str(), 1);
    else unsetenv("PAVENTO_DOTNET");
    exec(L"DELETE FROM plb_SkladnikDefinicja WHERE spd_Id = 9001");
  }
  // Holds for all the blocks together: none of these refusals left a list behind or got as far as
  // making a payout.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 0);
  EXPECT_TRUE(FakePayout::made.empty());
}

TEST_F(MonthGenerator, BadCallsAreRefusedWithoutACrash) {
  // Never attached, so it has no host and its templates are closed. The calls below must answer
  // with an error instead of using either.
  auto fresh = Make<IGeneratorWyplat0>(CLSID_CoGeneratorWyplat0);
  ComPtr<IUnknown> unk;
  EXPECT_EQ(fresh->get_Szablony(unk.put()), E_FAIL);  // not attached
  EXPECT_EQ(fresh->UstawMiesiac(2025, 3), E_FAIL);
  EXPECT_EQ(fresh->put_SzablonZaznaczony(1, VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(fresh.query<IGeneratorWyplat_Base>()->Generate(VARIANT_TRUE, nullptr), E_FAIL);
  EXPECT_EQ(fresh.query<IGeneratorWyplat_Base>()->GetInstance(unk.put()), E_POINTER);
  EXPECT_EQ(fresh.query<IGeneratorWyplat_Base>()->putref_Instance(nullptr), E_NOINTERFACE);

  auto g = Attached();
  ComPtr<IGeneratorWyplat_Base> base = g.query<IGeneratorWyplat_Base>();
  EXPECT_EQ(g->get_Szablony(nullptr), E_INVALIDARG);
  EXPECT_EQ(base->GetInstance(nullptr), E_INVALIDARG);
  EXPECT_EQ(base->GetMonth(nullptr), E_INVALIDARG);
  EXPECT_EQ(base->GetListNumber(nullptr), E_INVALIDARG);
  EXPECT_EQ(base->get_IdListyPlac(nullptr), E_INVALIDARG);
  EXPECT_EQ(g.query<IGeneratorWyplat_LP>()->PodajDostepneMiesiace(nullptr, nullptr, nullptr), E_INVALIDARG);
  // The first and last values lie outside the range of an automation date. Zero is refused as
  // well, since the generator uses it for a month not yet set.
  for (DATE bad : {-700000.0, 0.0, 3e6}) EXPECT_EQ(g->put_Miesiac(bad), E_INVALIDARG) << bad;
  // Months on both sides of 1 to 12, and a year below 1900. They are refused before a date is
  // built, so the held month below is still March.
  for (auto [y, m] : {std::pair{2025, 0}, {2025, 13}, {0, 3}}) EXPECT_EQ(g->UstawMiesiac(y, m), E_INVALIDARG);
  DATE month = 0;
  EXPECT_EQ(base->GetMonth(&month), S_OK);
  EXPECT_EQ(month, Day(2025, 3, 31));  // unchanged
  // The pay-set face is present only as a sign.
  ComPtr<IGeneratorWyplat_FromZP> zp = g.query<IGeneratorWyplat_FromZP>();
  // Asking for this interface must succeed although its methods do nothing: its presence tells a
  // payout that the current object is a pay set and not a contract.
  ASSERT_TRUE(zp);
  EXPECT_EQ(zp->AddPaySet(adamski, VARIANT_FALSE), E_NOTIMPL);
  EXPECT_EQ(zp->LoadPaySets(VARIANT_TRUE), E_NOTIMPL);
  // Aggregation is refused.
  ComPtr<IUnknown> outer = Make<IUnknown>(CLSID_CoWyplatyGenRaport);
  // Any object will do as the outer one; that it is not null is enough for the refusal.
  EXPECT_EQ(CreateGeneratorWyplat0(outer.get(), IID_IUnknown, unk.put_void()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CreateGeneratorWyplat1(outer.get(), IID_IUnknown, unk.put_void()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CreateWyplatyGenRaport(outer.get(), IID_IUnknown, unk.put_void()), CLASS_E_NOAGGREGATION);
}

TEST_F(MonthGenerator, TheTemplatesOfTheMonthAndTheirTicks) {
  FakePayouts();
  // A list of template 1 made in March by hand: still listed, unticked.
  exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty, lp_IdDefinicjiLP) VALUES "
       L"(50, N'R/1', N'Ręczna', " + SqlDay(2025, 3, 31) + L", " + SqlDay(2025, 3, 31) + L", 1)");
  // Attached after the insert, because the default ticks are worked out when the templates are
  // loaded.
  auto g = Attached();
  auto t = Templates(g.get());
  EXPECT_EQ(Listed(*t), (std::vector<std::wstring>{L"Alfa +", L"Beta -"}));
  EXPECT_EQ(t->Fields()->Item(L"Kategoria")->Type(), db::adVarChar);
  // Listed has left the cursor at the end, so it is moved back to Alfa, the first by name and the
  // only template with a category.
  t->MoveFirst();
  EXPECT_EQ(t->Fields()->Item(L"Kategoria")->Value().to_wstring(), L"Etatowi");
  EXPECT_EQ(t->Fields()->Item(L"Opis")->Value().to_wstring(), L"Opis Alfa");

  // The month as held: S_FALSE, ticks kept; UstawMiesiac reloads them.
  Tick(*t, L"Alfa", false);
  // The same date is recognised and nothing is reloaded, so the tick taken off Alfa above
  // survives; the reload by UstawMiesiac then brings it back.
  EXPECT_EQ(g->put_Miesiac(Day(2025, 3, 31)), S_FALSE);
  EXPECT_EQ(Listed(*t), (std::vector<std::wstring>{L"Alfa -", L"Beta -"}));
  EXPECT_EQ(g->UstawMiesiac(2025, 3), S_OK);
  EXPECT_EQ(Listed(*t), (std::vector<std::wstring>{L"Alfa +", L"Beta -"}));

  // In February Fijał's and Ernest's contracts are active and Dudek's pay set is due.
  EXPECT_EQ(g->UstawMiesiac(2025, 2), S_OK);
  EXPECT_EQ(Listed(*t), (std::vector<std::wstring>{L"Alfa +", L"Beta +"}));
  // A template whose pay sets are all off for the month is not listed.
  for (LONG s : {adamski, borowski, ernest}) NotPaidIn(s, 2);
  // Changing pay sets does not touch the loaded templates, so the month is set again to reload
  // them. Beta then has no due pay set left and drops out.
  EXPECT_EQ(g->UstawMiesiac(2025, 2), S_OK);
  EXPECT_EQ(Listed(*t), (std::vector<std::wstring>{L"Alfa +"}));

  // Ticked anyway, a template generated by hand gets a second list.
  EXPECT_EQ(g->UstawMiesiac(2025, 3), S_OK);
  Tick(*t, L"Alfa", false);
  Tick(*t, L"Beta", true);
  auto report = Report();
  ASSERT_EQ(Generate(g.get(), report.get()), S_OK);
  // The existing list only decides the default tick and does not block a run: the list made by
  // hand stays and a new one joins it. Alfa, unticked, gets none.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 1"), 2);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 2"), 0);
}

// The current payroll month by the period's switches and further values.
TEST(CheckMonth, TheReferenceMonthFollowsThePeriodsSwitches) {
  struct Case {
    const char* name;
    PayrollPeriod period;
    DATE date;
    bool current;
  };
  // The values are year, month, first switch, second switch, then whether further values are
  // present and their year and month.
  const PayrollPeriod a{2025, 3, true, false};
  const PayrollPeriod b{2025, 3, false, true};
  // With both switches on the first one wins, so the period's own month is current and not the one
  // after it.
  const PayrollPeriod bothOn{2025, 3, true, true};
  // Further values replace the month after the period's: with June given, June is current and
  // April is not.
  const PayrollPeriod farM2{2025, 3, false, true, true, 2025, 6};
  const PayrollPeriod nearM2{2025, 3, false, true, true, 2025, 4};
  // The month after December must carry into the next year, giving January 2026 and not a
  // thirteenth month.
  const PayrollPeriod december{2025, 12, false, true};
  const Case cases[] = {
      {"A: the period's month", a, Day(2025, 3, 1), true},
      {"A: the next month", a, Day(2025, 4, 30), false},
      {"B: the month after", b, Day(2025, 4, 15), true},
      {"B: the period's month", b, Day(2025, 3, 31), false},
      {"A and B: the period's month", bothOn, Day(2025, 3, 31), true},
      {"P with M2 two months on: M2", farM2, Day(2025, 6, 30), true},
      {"P with M2 two months on: not the month after", farM2, Day(2025, 4, 30), false},
      {"P with M2 the month after", nearM2, Day(2025, 4, 30), true},
      {"B in December: January", december, Day(2026, 1, 31), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCurrentPayrollMonth(c.period, c.date), c.current) << c.name;
  EXPECT_EQ(DefaultMonth(b), Day(2025, 4, 30));
  EXPECT_EQ(DefaultMonth(december), Day(2026, 1, 31));
  EXPECT_EQ(DefaultMonth(a), Day(2025, 3, 31));
}

TEST_F(MonthGenerator, AttachTakesTheDefaultMonthAndThePeriodsAnswers) {
  struct Case {
    const char* name;
    bool a, b;
    bool p;
    LONG y2, m2;
    DATE month;
    bool current;
    LONG count;
  };
  // The third case separates two answers: the default month is still April, the month after the
  // period's, while the further values make July the current one, so settling time records is not
  // allowed for April.
  const Case cases[] = {
      {"A on", true, false, false, 0, 0, Day(2025, 3, 31), true, 1},
      {"A off, B on", false, true, false, 0, 0, Day(2025, 4, 30), true, 2},
      {"P moves the current month to M2", false, true, true, 2025, 7, Day(2025, 4, 30), false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    period(2025, 3, c.a, c.b);
    // Removes the row of an earlier case, so that further values are there only where the case
    // asks for them.
    exec(L"DELETE FROM host_OkresMiesiac");
    if (c.p)
      exec(L"INSERT INTO host_OkresMiesiac (hom_Rok, hom_Miesiac, hom_Przelacznik, hom_Rok2, hom_Miesiac2) VALUES "
           L"(2025, 3, 1, ?, ?)",
           {Variant(int32_t{c.y2}), Variant(int32_t{c.m2})});
    // A new generator for each case, attached after the period is written, so it starts with no
    // month held and takes the case's values.
    auto g = Attached();
    ComPtr<IGeneratorWyplat_Base> base = g.query<IGeneratorWyplat_Base>();
    DATE month = 0;
    VARIANT_BOOL current = VARIANT_FALSE;
    EXPECT_EQ(base->GetMonth(&month), S_OK);
    EXPECT_EQ(base->get_PozwolRozliczacECP(&current), S_OK);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(current != VARIANT_FALSE, c.current);
    LONG y = 0, m = 0, n = 0;
    EXPECT_EQ(g.query<IGeneratorWyplat_LP>()->PodajDostepneMiesiace(&y, &m, &n), S_OK);
    // Year and month are those of the period in all three cases, even where the default month is
    // April; only the count changes, 1 with the first switch on and 2 without it.
    EXPECT_EQ(std::vector<LONG>({y, m, n}), std::vector<LONG>({2025, 3, c.count}));
    VARIANT_BOOL present = VARIANT_FALSE;
    EXPECT_EQ(g.query<IGeneratorWyplat_LP>()->PodajKolejnyMiesiacUP(&present, &y, &m), S_OK);
    EXPECT_EQ(present != VARIANT_FALSE, c.p);
    if (c.p) EXPECT_EQ(std::vector<LONG>({y, m}), std::vector<LONG>({c.y2, c.m2}));
    ComPtr<IUnknown> held;
    EXPECT_EQ(base->GetInstance(held.put()), S_OK);
    // One COM object can have several interface pointers, and only the IUnknown got by a query is
    // the same each time, so both sides are compared through it.
    EXPECT_EQ(held.get(), ComPtr<IUnknown>(provider()).query<IUnknown>().get());
  }
}

}  // namespace
}  // namespace payroll::generators::testing
