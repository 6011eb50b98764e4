/*
 * Runs the pay set generator against a database that the fixture fills with templates, contracts
 * and one existing March list. Setup ends by attaching the generator, which then holds March 2025.
 * From there the tests choose a template or none, change the month, add or load pay sets, and
 * compare the row statuses, list data or report with what the database should lead to. Order
 * matters throughout: a change of month empties the rows, and dropping the template empties name
 * and number, so those steps come before the data they would wipe out.
 */
#include "payroll/generators/generators_testing.h"

namespace payroll::generators::testing {
namespace {

// Template 1 (paid on the 10th, "ABC" its text) and template 2, with the pay
// sets of MonthGenerator's company, and a March list of template 1 holding a
// payout of Borowski's pay set.
class PaySetGenerator : public GeneratorFixture {
 protected:
  void SetUp() override {
    GeneratorFixture::SetUp();
    exec(L"INSERT INTO sl_Kategoria (kat_Id, kat_Nazwa) VALUES (7, N'Etatowi')");
    // The three numbers set the payout, contributions and advance dates, where 100 plus a day
    // means the next month. For March 2025, 10 gives 10 March, 115 gives 15 April and 120 gives 20
    // April.
    Template(1, L"Beta", 10, 115, 120, Variant(int32_t{7}));
    exec(L"UPDATE plb_SzablonLP SET slp_Tekst = N'ABC' WHERE slp_Id = 1");
    Template(2, L"Alfa", 0, 110, 120);
    // The second argument is the template's id, with 0 for none. The id returned serves as both
    // contract id and pay set id, which is why borowski is bound twice in the payout insert below.
    adamski = PaySet(L"Adamski", 1);
    borowski = PaySet(L"Borowski", 1);
    cichy = PaySet(L"Cichy", 2);
    dudek = PaySet(L"Dudek", 1);
    NotPaidIn(dudek, 3);
    ernest = PaySet(L"Ernest", 1);
    // The planned end lies after March but the termination of 15 February before it, so this
    // contract shows that the termination decides.
    exec(L"UPDATE plb_Umowa SET up_DataDo = " + SqlDay(2025, 12, 31) + L" WHERE up_Id = " + std::to_wstring(ernest));
    Terminated(ernest, SqlDay(2025, 2, 15));
    gil = PaySet(L"Gil", 0);
    // The two start dates lie on either side of the end of March: 15 March can still be added to a
    // March list, 2 April cannot.
    late = PaySet(L"Later", 1, Day(2025, 3, 15));
    afterMonth = PaySet(L"After", 1, Day(2025, 4, 2));
    // Id 50 is fixed so that later queries can leave this list out and find the generated one.
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty, lp_IdDefinicjiLP) VALUES "
         L"(50, N'R/1', N'Ręczna', " + SqlDay(2025, 3, 31) + L", " + SqlDay(2025, 3, 31) + L", 1)");
    exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_IdZestawu) VALUES (60, 50, ?, ?)",
         {Variant(int32_t{borowski}), Variant(int32_t{borowski})});
    g = Make<IListaPlacDane>(CLSID_CoGeneratorWyplat1);
    // Must come before the other calls, which give E_FAIL on an unattached generator.
    ASSERT_EQ(g.query<IGeneratorWyplat_Base>()->putref_Instance(provider()), S_OK) << com::take_error_description();
    zp = g.query<IGeneratorWyplat_FromZP>();
  }
  ComPtr<db::Recordset> Sets() {
    ComPtr<IUnknown> unk;
    EXPECT_EQ(zp->GetPaySets(unk.put()), S_OK);
    return unk.query<db::Recordset>();
  }
  std::vector<std::wstring> Statuses() { return PaySetStatuses(*zp); }
  // Takes the getter as a member pointer, so one helper reads number, title and their predicted
  // forms; attaching the BSTR frees it on return.
  std::wstring Text(HRESULT (IListaPlacDane::*get)(BSTR*)) {
    BSTR b = nullptr;
    EXPECT_EQ((g.get()->*get)(&b), S_OK);
    Bstr t = Bstr::attach(b);
    return std::wstring(t.view());
  }
  DATE Date(HRESULT (IListaPlacDane::*get)(DATE*)) {
    DATE d = 0;
    EXPECT_EQ((g.get()->*get)(&d), S_OK);
    return d;
  }
  // A failed ASSERT here leaves this helper alone, not the calling test, which runs on with the
  // old template.
  void ChooseTemplate(const Variant& id) { ASSERT_EQ(g->put_IdDefinicjiLP(id), S_OK) << com::take_error_description(); }
  HRESULT Generate(CCoWyplatyGenRaport* report) {
    return g.query<IGeneratorWyplat_Base>()->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report));
  }

  LONG adamski = 0, borowski = 0, cichy = 0, dudek = 0, ernest = 0, gil = 0, late = 0, afterMonth = 0;
  ComPtr<IListaPlacDane> g;
  ComPtr<IGeneratorWyplat_FromZP> zp;
};

TEST_F(PaySetGenerator, TheListDataWithAndWithoutATemplate) {
  // Without a template: the month's last day, the company's contributions
  // day (here the 5th of the next month) and the 20th of the next month.
  exec(L"UPDATE plb_Parametr SET gp_DzienPrzekazaniaSkladek = 105");
  // March is already held after setup, and putting the held month again gives S_FALSE. Going
  // through February makes the next put a real change, so the dates are worked out anew with the
  // 105 just stored.
  ASSERT_EQ(g->put_Miesiac(Day(2025, 2, 28)), S_OK);
  ASSERT_EQ(g->put_Miesiac(Day(2025, 3, 31)), S_OK);
  EXPECT_EQ(Date(&IListaPlacDane::get_Miesiac), Day(2025, 3, 31));
  EXPECT_EQ(Date(&IListaPlacDane::get_DataWyplaty), Day(2025, 3, 31));
  EXPECT_EQ(Date(&IListaPlacDane::get_DataSkladek), Day(2025, 4, 5));
  EXPECT_EQ(Date(&IListaPlacDane::get_DataZaliczek), Day(2025, 4, 20));
  EXPECT_EQ(Text(&IListaPlacDane::get_Numer), L"");

  ChooseTemplate(Variant(int32_t{1}));
  LONG method = 0;
  EXPECT_EQ(g->get_NumerujAutomatycznie(&method), S_OK);
  EXPECT_EQ(method, 1);
  EXPECT_EQ(Text(&IListaPlacDane::get_Numer), L"LP/1/03/2025");
  EXPECT_EQ(Text(&IListaPlacDane::get_NumerWgSzablonu), L"LP/1/03/2025");
  EXPECT_FALSE(Text(&IListaPlacDane::get_Tytul).empty());
  EXPECT_EQ(Date(&IListaPlacDane::get_DataWyplaty), Day(2025, 3, 10));
  EXPECT_EQ(Date(&IListaPlacDane::get_DataSkladek), Day(2025, 4, 15));
  EXPECT_EQ(Date(&IListaPlacDane::get_DataZaliczek), Day(2025, 4, 20));
  Variant category;
  EXPECT_EQ(g->get_IdKategorii(&category), S_OK);
  EXPECT_EQ(category.to_long(), 7);
  // The numbering was asked for the month and the template's text; no number was taken.
  ComPtr<IDaneNumeracjiPQV> data = g.query<IDaneNumeracjiPQV>();
  // Both kinds answer with the month held, as the date that was put: 31 March, not the first of
  // the month.
  for (LONG kind : {2, 3}) {
    Variant v;
    ASSERT_EQ(data->GetNumberingValue(kind, &v), S_OK);
    EXPECT_EQ(v.vt, VT_DATE);
    EXPECT_EQ(v.date, Day(2025, 3, 31));
  }
  Variant tekst, none;
  ASSERT_EQ(data->GetNumberingValue(7, &tekst), S_OK);
  EXPECT_EQ(tekst.to_wstring(), L"ABC");
  EXPECT_EQ(data->GetNumberingValue(5, &none), NUM_E_NOVALUE);
  EXPECT_EQ(data->GetNumberingValue(2, nullptr), E_INVALIDARG);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM host_LicznikNumeracji"), 0);

  // A failing numbering leaves the number as it was and is returned.
  hp::fail_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 4, E_ACCESSDENIED);
  // Putting 1 asks the numbering again, which is how the prepared failure comes to the surface.
  EXPECT_EQ(g->put_NumerujAutomatycznie(1), E_ACCESSDENIED);
  EXPECT_EQ(Text(&IListaPlacDane::get_Numer), L"LP/1/03/2025");

  // No template: name and number emptied, the dates kept; nothing predicted.
  ChooseTemplate(Variant::null());
  EXPECT_EQ(Text(&IListaPlacDane::get_Numer), L"");
  EXPECT_EQ(Text(&IListaPlacDane::get_Tytul), L"");
  EXPECT_EQ(g->get_NumerujAutomatycznie(&method), S_OK);
  EXPECT_EQ(method, 0);
  EXPECT_EQ(Date(&IListaPlacDane::get_DataWyplaty), Day(2025, 3, 10));
  BSTR b = nullptr;
  EXPECT_EQ(g->get_NumerWgSzablonu(&b), E_FAIL);
  EXPECT_EQ(g->get_TytulWgSzablonu(&b), E_FAIL);
  EXPECT_EQ(g->get_Miesiac(nullptr), E_INVALIDARG);
  // An unknown template is an error.
  EXPECT_TRUE(FAILED(g->put_IdDefinicjiLP(Variant(int32_t{99}))));
}

TEST_F(PaySetGenerator, TheStatusOfAPaySetAddedByHand) {
  ChooseTemplate(Variant(int32_t{1}));
  struct Case {
    const char* name;
    LONG id;
    HRESULT result;
    LONG status;  // -1: no row
  };
  // The cases share one generator and build on each other: rows stay from case to case, and
  // "twice" fails because "due" has already added adamski. The statuses are compared after refused
  // cases too, which proves that a refusal adds no row.
  const Case cases[] = {
      {"due", adamski, S_OK, 0},
      {"already paid in a list of the month", borowski, S_OK, 1024},
      {"another template", cichy, S_OK, 8},
      {"no template", gil, S_OK, 8},
      {"not paid in March", dudek, S_OK, 4},
      {"terminated before the month, planned end later", ernest, S_OK, 2},
      {"starting within the month", late, S_OK, 0},
      {"starting after the month", afterMonth, GEN_E_CONTRACTSTART, -1},
      {"twice", adamski, GEN_E_PAYSETCHOSEN, -1},
  };
  std::vector<std::wstring> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zp->AddPaySet(c.id, VARIANT_FALSE), c.result);
    if (c.status >= 0) expected.push_back(Row(c.id, c.status));
    EXPECT_EQ(Statuses(), expected);
  }
  // Only free ones: the others give S_FALSE and add nothing.
  ASSERT_EQ(zp->RemoveAllPaySets(), S_OK);
  // With the flag false these two were added with statuses 1024 and 8; the flag turns the same
  // findings into a refusal.
  EXPECT_EQ(zp->AddPaySet(borowski, VARIANT_TRUE), S_FALSE);
  EXPECT_EQ(zp->AddPaySet(cichy, VARIANT_TRUE), S_FALSE);
  EXPECT_EQ(zp->AddPaySet(adamski, VARIANT_TRUE), S_OK);
  EXPECT_EQ(Statuses(), std::vector<std::wstring>{Row(adamski, 0)});
  // Cichy was refused above, so there is no such row, and removing a missing row is an error
  // rather than a silent success.
  EXPECT_EQ(zp->RemovePaySet(cichy), varimo::BRO_E_DB_NORECORD);
  EXPECT_EQ(zp->RemovePaySet(adamski), S_OK);
  EXPECT_TRUE(Statuses().empty());

  // A null template: one without a template 1, one with a template 8.
  ChooseTemplate(Variant::null());
  EXPECT_EQ(zp->AddPaySet(gil, VARIANT_FALSE), S_OK);
  EXPECT_EQ(zp->AddPaySet(adamski, VARIANT_FALSE), S_OK);
  EXPECT_EQ(Statuses(), (std::vector<std::wstring>{Row(gil, 1), Row(adamski, 8)}));
  // The data set's other columns.
  auto rs = Sets();
  rs->MoveFirst();
  // The contract number follows the order of creation in SetUp: Gil is the sixth pay set made,
  // hence U/6.
  EXPECT_EQ(rs->Fields()->Item(L"Zatrudnienie")->Value().to_wstring(), L"Gil Jan (U/6)");
  EXPECT_EQ(rs->Fields()->Item(L"Zestaw")->Value().to_wstring(), L"Zestaw " + std::to_wstring(gil));
  EXPECT_EQ(rs->Fields()->Item(L"IdUmowy")->Value().to_long(), gil);
  EXPECT_EQ(rs->Fields()->Count(), 11);
}

TEST_F(PaySetGenerator, AMonthPutAsItsFirstDayTakesContractsStartingLaterInIt) {
  ChooseTemplate(Variant(int32_t{1}));
  // The contract starts on 15 March, later than the date put. It is still taken, so the start is
  // measured against the end of the month and not against the date itself.
  ASSERT_EQ(g->put_Miesiac(Day(2025, 3, 1)), S_OK);
  EXPECT_EQ(zp->AddPaySet(late, VARIANT_FALSE), S_OK);
  EXPECT_EQ(Statuses(), std::vector<std::wstring>{Row(late, 0)});
}

TEST_F(PaySetGenerator, LoadingAndMonthChanges) {
  ChooseTemplate(Variant(int32_t{1}));
  ASSERT_EQ(zp->LoadPaySets(VARIANT_TRUE), S_OK);
  // Due on active contracts, not yet paid in the month.
  EXPECT_EQ(Statuses(), (std::vector<std::wstring>{Row(adamski, 0), Row(late, 0)}));
  // The month held: S_FALSE, the rows kept.
  EXPECT_EQ(g->put_Miesiac(Day(2025, 3, 31)), S_FALSE);
  EXPECT_EQ(Statuses().size(), 2u);
  // Another month: the rows go, the number and dates follow it.
  EXPECT_EQ(g->put_Miesiac(Day(2025, 4, 30)), S_OK);
  EXPECT_TRUE(Statuses().empty());
  EXPECT_EQ(Text(&IListaPlacDane::get_Numer), L"LP/1/04/2025");
  EXPECT_EQ(Date(&IListaPlacDane::get_DataWyplaty), Day(2025, 4, 10));
  ASSERT_EQ(zp->LoadPaySets(VARIANT_TRUE), S_OK);
  // April lets in borowski, whose payout belongs to March, dudek, who was barred for March, and
  // afterMonth, who started on 2 April. Ernest stays out as terminated.
  EXPECT_EQ(Statuses(), (std::vector<std::wstring>{Row(adamski, 0), Row(borowski, 0), Row(dudek, 0), Row(late, 0),
                                                   Row(afterMonth, 0)}));
  // Without a template nothing is loaded.
  ASSERT_EQ(zp->RemoveAllPaySets(), S_OK);
  ChooseTemplate(Variant::null());
  ASSERT_EQ(zp->LoadPaySets(VARIANT_TRUE), S_OK);
  EXPECT_TRUE(Statuses().empty());
}

TEST_F(PaySetGenerator, GenerateMakesOneListOfEveryRow) {
  FakePayouts();
  auto report = Report();
  EXPECT_EQ(Generate(report.get()), GEN_E_NOTHINGTOGENERATE);  // no rows
  // The run ended before the report was written to, so its record set was not even opened.
  EXPECT_EQ(report->Rows()->State(), db::adStateClosed);

  ChooseTemplate(Variant(int32_t{1}));
  ASSERT_EQ(zp->AddPaySet(adamski, VARIANT_FALSE), S_OK);
  ASSERT_EQ(zp->AddPaySet(borowski, VARIANT_FALSE), S_OK);  // 1024: generated all the same
  ASSERT_EQ(Generate(report.get()), S_OK) << com::take_error_description();
  EXPECT_EQ(Narrow(Rows(*report)),
            "Lista płac:  LP/1/03/2025 (Marzec 2025)\tOK\n"
            "  - Wypłata:  Adamski Jan (U/1)\tOK\n"
            "  - Wypłata:  Borowski Jan (U/2)\tOK\n");
  // Leaves out the fixture's list, so the queries below read the one new list. In several of them
  // count returns a column's value, not a number of rows: 7 is the category id taken over from
  // template 1.
  const std::wstring where = L" FROM plb_ListaPlac WHERE lp_Id <> 50";
  EXPECT_EQ(count(L"SELECT COUNT(*)" + where), 1);
  EXPECT_EQ(text(L"SELECT lp_Numer" + where), L"LP/1/03/2025");
  EXPECT_EQ(count(L"SELECT lp_Automatyczna" + where), 0);
  EXPECT_EQ(count(L"SELECT lp_IdDefinicjiLP" + where), 1);
  EXPECT_EQ(count(L"SELECT lp_IdKategorii" + where), 7);
  EXPECT_EQ(scalar(L"SELECT lp_DataWyplaty" + where).to_date(), Day(2025, 3, 10));
  const LONG list = count(L"SELECT lp_Id" + where);
  ASSERT_EQ(FakePayout::made.size(), 2u);
  // Index 1 is borowski because payouts are made in the order the rows were added, adamski first.
  EXPECT_EQ(FakePayout::made[1].list, list);
  EXPECT_EQ(FakePayout::made[1].source, borowski);
  EXPECT_TRUE(FakePayout::made[1].fromZp);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata WHERE tw_Lista = " + std::to_wstring(list)), 2);
  // The rows stay for a second run.
  EXPECT_EQ(Statuses().size(), 2u);

  // A list of the user's name and number without a template, whose every
  // payout fails: rolled back, reported not saved.
  FakePayout::behaviours = {{gil, {GEN_E_NOMAINPAYOUT}}};
  ChooseTemplate(Variant::null());
  // The order counts: dropping the template has just emptied name and number, and this change of
  // month clears the two rows kept from the first run. Title, number and gil therefore follow it.
  ASSERT_EQ(g->put_Miesiac(Day(2025, 4, 30)), S_OK);
  ASSERT_EQ(g->put_Tytul(Bstr(L"Kwiecień").get()), S_OK);
  ASSERT_EQ(g->put_Numer(Bstr(L"K/1").get()), S_OK);
  ASSERT_EQ(zp->AddPaySet(gil, VARIANT_FALSE), S_OK);
  auto second = Report();
  // The call itself succeeds although the list is lost; the failure shows in the report's row.
  ASSERT_EQ(Generate(second.get()), S_OK);
  EXPECT_EQ(Rows(*second)[0], std::make_pair(std::wstring(L"Lista płac:  K/1 (Kwiecień 2025)"),
                                             std::wstring(kListNotSaved)));
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Numer = N'K/1'"), 0);

  // Saved by the user's name and number when the payout saves.
  FakePayout::behaviours.clear();
  auto third = Report();
  // Nothing is added again: the row of gil, the title and the number outlived the rolled back run,
  // so the payout's behaviour is the sole difference.
  ASSERT_EQ(Generate(third.get()), S_OK);
  EXPECT_EQ(text(L"SELECT lp_Tytul FROM plb_ListaPlac WHERE lp_Numer = N'K/1'"), L"Kwiecień");
}

TEST_F(PaySetGenerator, AListThatFailsMakesNoPayouts) {
  FakePayouts();
  ChooseTemplate(Variant::null());
  ASSERT_EQ(zp->AddPaySet(gil, VARIANT_FALSE), S_OK);
  // No name and no number: the list's validation refuses it.
  auto report = Report();
  ASSERT_EQ(Generate(report.get()), S_OK);
  const ReportRows rows = Rows(*report);
  // A single row means that the list's own line is there and no payout line follows it.
  ASSERT_EQ(rows.size(), 1u) << Narrow(rows);
  // Searching backwards from position 0 can match at the very start alone, so this tests for a
  // prefix; the rest of the message is left open.
  EXPECT_EQ(rows[0].second.rfind(L"Błąd: ", 0), 0u) << Narrow(rows);
  EXPECT_TRUE(FakePayout::made.empty());
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac"), 1);  // the one of the fixture
  // Not attached: E_FAIL.
  auto fresh = Make<IGeneratorWyplat_FromZP>(CLSID_CoGeneratorWyplat1);
  ComPtr<IUnknown> unk;
  EXPECT_EQ(fresh->GetPaySets(unk.put()), E_FAIL);
  EXPECT_EQ(fresh->GetPaySets(nullptr), E_INVALIDARG);
  // The null report does no harm here, since the attachment check returns before the report is
  // used.
  EXPECT_EQ(fresh.query<IGeneratorWyplat_Base>()->Generate(VARIANT_TRUE, nullptr), E_FAIL);
}

}  // namespace
}  // namespace payroll::generators::testing
