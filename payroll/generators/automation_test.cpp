#include "payroll/generators/generators_testing.h"
#include "payroll/payout/params.h"
#include "platform/com/dispatch.h"
#include "varimo/recordset.h"

namespace payroll::generators::testing {
namespace {

// Templates 1 "Beta" and 2 "Alfa" with pay sets Adamski, Borowski (1),
// Cichy (2), Dudek (1, not paid in March) and Ended (1, its contract ended
// in January); the period March 2025; the automation generator attached.
class AutomationGenerator : public GeneratorFixture {
 protected:
  void SetUp() override {
    GeneratorFixture::SetUp();
    param_cookie = com::register_class(payout::CLSID_CoWyplataPQVParam, L"", L"", [](REFIID r, void** p) {
      return payout::CreateWyplataParam(nullptr, r, p);
    });
    Template(1, L"Beta", 10, 115, 120);
    Template(2, L"Alfa", 0, 110, 120);
    adamski = PaySet(L"Adamski", 1);
    borowski = PaySet(L"Borowski", 1);
    cichy = PaySet(L"Cichy", 2);
    dudek = PaySet(L"Dudek", 1);
    NotPaidIn(dudek, 3);
    ended = PaySet(L"Ended", 1);
    Terminated(ended, SqlDay(2025, 1, 15));
    g = Attached();
  }
  void TearDown() override {
    com::revoke_class(param_cookie);
    GeneratorFixture::TearDown();
  }
  ComPtr<IGeneratorWyplat> Attached() {
    auto fresh = Make<IGeneratorWyplat>(CLSID_CoGeneratorWyplat);
    EXPECT_EQ(fresh->put_Instance(provider()), S_OK) << com::take_error_description();
    return fresh;
  }
  ComPtr<db::Recordset> Set(HRESULT (IGeneratorWyplat::*get)(IUnknown**)) {
    ComPtr<IUnknown> unk;
    EXPECT_EQ((g.get()->*get)(unk.put()), S_OK);
    return unk.query<db::Recordset>();
  }
  // The rows as "Id:Wybrany".
  std::vector<std::wstring> Marks(HRESULT (IGeneratorWyplat::*get)(IUnknown**)) {
    std::vector<std::wstring> out;
    auto rs = Set(get);
    if (!rs || (rs->BOF() && rs->EndOfFile())) return out;
    for (rs->MoveFirst(); !rs->EndOfFile(); rs->MoveNext())
      out.push_back(rs->Fields()->Item(L"Id")->Value().to_wstring() + L":" +
                    (rs->Fields()->Item(L"Wybrany")->Value().to_bool() ? L"1" : L"0"));
    return out;
  }
  static std::wstring Mark(LONG id, bool on) { return std::to_wstring(id) + (on ? L":1" : L":0"); }
  LONG Year() {
    LONG y = 0;
    EXPECT_EQ(g->get_Rok(&y), S_OK);
    return y;
  }
  LONG Month() {
    LONG m = 0;
    EXPECT_EQ(g->get_Miesiac(&m), S_OK);
    return m;
  }
  DATE PayDate() {
    DATE d = 0;
    EXPECT_EQ(g->get_DataWyplaty(&d), S_OK);
    return d;
  }
  void AutomaticList(LONG id, LONG templ, const std::wstring& month, int automatic) {
    exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty, lp_IdDefinicjiLP, "
         L"lp_Automatyczna) VALUES (" + std::to_wstring(id) + L", N'X/" + std::to_wstring(id) + L"', N'T', " + month +
         L", " + month + L", " + std::to_wstring(templ) + L", " + std::to_wstring(automatic) + L")");
  }

  LONG adamski = 0, borowski = 0, cichy = 0, dudek = 0, ended = 0;
  ComPtr<IGeneratorWyplat> g;
  DWORD param_cookie = 0;
};

TEST_F(AutomationGenerator, TheMonthsTemplatesAndThePaySetsPaidInIt) {
  EXPECT_EQ(Year(), 2025);
  EXPECT_EQ(Month(), 3);
  EXPECT_EQ(PayDate(), Day(2025, 4, 10));
  LONG y = 0, m = 0, n = 0;
  ASSERT_EQ(g->PodajDostepneMiesiace(&y, &m, &n), S_OK);
  EXPECT_EQ(n, 1);
  // Not loaded yet.
  ComPtr<IUnknown> unk;
  EXPECT_EQ(g->get_Szablony(unk.put()), E_FAIL);
  EXPECT_EQ(g->Generuj(VARIANT_FALSE), E_FAIL);

  // A template whose list of the month was made automatically is not
  // offered (the list object keeps the flag as -1); one made by hand is.
  AutomaticList(50, 2, SqlDay(2025, 3, 31), -1);
  AutomaticList(51, 1, SqlDay(2025, 3, 31), 0);
  AutomaticList(52, 1, SqlDay(2025, 2, 28), 1);
  ASSERT_EQ(g->PobierzSzablony(VARIANT_FALSE), S_OK) << com::take_error_description();
  EXPECT_EQ(Marks(&IGeneratorWyplat::get_Szablony), std::vector<std::wstring>{Mark(1, false)});
  // Its pay sets start chosen; Dudek's is not paid in March, Ended's
  // contract is over.
  EXPECT_EQ(Marks(&IGeneratorWyplat::get_Zestawy), (std::vector<std::wstring>{Mark(adamski, true), Mark(borowski, true)}));
  auto templates = Set(&IGeneratorWyplat::get_Szablony);
  templates->MoveFirst();
  EXPECT_EQ(templates->Fields()->Item(L"NazwaLP")->Value().to_wstring(), L"(auto)");
  EXPECT_EQ(templates->Fields()->Item(L"NumerLP")->Value().to_wstring(), L"(auto)");
  auto sets = Set(&IGeneratorWyplat::get_Zestawy);
  sets->MoveFirst();
  EXPECT_EQ(sets->Fields()->Item(L"Umowa")->Value().to_wstring(), L"Adamski Jan, umowa U/1");
  EXPECT_EQ(sets->Fields()->Item(L"Szablon")->Value().to_wstring(), L"Beta");

  // The marks: a template unmarked takes its pay sets away, marked brings
  // them back once; a pay set's own mark.
  EXPECT_EQ(g->SprawdzSzablony(), E_FAIL);
  ASSERT_EQ(g->put_SzablonZaznaczony(1, VARIANT_FALSE), S_OK);
  EXPECT_TRUE(Marks(&IGeneratorWyplat::get_Zestawy).empty());
  EXPECT_EQ(g->SprawdzZestawy(0), E_FAIL);
  ASSERT_EQ(g->put_SzablonZaznaczony(1, VARIANT_TRUE), S_OK);
  ASSERT_EQ(g->put_SzablonZaznaczony(1, VARIANT_TRUE), S_OK);
  EXPECT_EQ(Marks(&IGeneratorWyplat::get_Zestawy).size(), 2u);
  ASSERT_EQ(g->put_ZestawZaznaczony(borowski, VARIANT_FALSE), S_OK);
  VARIANT_BOOL on = VARIANT_TRUE;
  ASSERT_EQ(g->get_ZestawZaznaczony(borowski, &on), S_OK);
  EXPECT_EQ(on, VARIANT_FALSE);
  EXPECT_EQ(g->get_SzablonZaznaczony(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(g->SprawdzZestawy(1), S_OK);
  EXPECT_EQ(g->SprawdzZestawy(2), E_FAIL);

  // A month outside 1 to 12 is refused and nothing is reloaded.
  for (LONG bad : {0, 13}) EXPECT_EQ(g->UstawMiesiac(2025, bad), E_INVALIDARG);
  EXPECT_EQ(Month(), 3);
  EXPECT_EQ(Marks(&IGeneratorWyplat::get_Zestawy).size(), 2u);
  // April: template 2 offered again (its automatic list is March's), all marked.
  ASSERT_EQ(g->UstawMiesiac(2025, 4), S_OK);
  EXPECT_EQ(Marks(&IGeneratorWyplat::get_Szablony), (std::vector<std::wstring>{Mark(1, true), Mark(2, true)}));
  EXPECT_EQ(PayDate(), Day(2025, 5, 10));
}

TEST_F(AutomationGenerator, ThePayDateKeepsToItsWindow) {
  for (DATE bad : {Day(2025, 4, 11), Day(2025, 2, 28)}) EXPECT_EQ(g->put_DataWyplaty(bad), E_INVALIDARG);
  EXPECT_EQ(PayDate(), Day(2025, 4, 10));
  for (DATE good : {Day(2025, 3, 1), Day(2025, 4, 10), Day(2025, 3, 31)}) {
    EXPECT_EQ(g->put_DataWyplaty(good), S_OK);
    EXPECT_EQ(PayDate(), good);
  }
  // Switch B on in December: January of the next year.
  period(2024, 12, false, true);
  g = Attached();
  EXPECT_EQ(Year(), 2025);
  EXPECT_EQ(Month(), 1);
  LONG y = 0, m = 0, n = 0;
  ASSERT_EQ(g->PodajDostepneMiesiace(&y, &m, &n), S_OK);
  EXPECT_EQ(y * 100 + m, 202412);
  EXPECT_EQ(n, 2);
}

TEST_F(AutomationGenerator, OneRunSavesWhatSucceedsAndNamesWhatItSkipped) {
  FakePayouts();
  ASSERT_EQ(g->PobierzSzablony(VARIANT_TRUE), S_OK);
  ASSERT_EQ(g->UstawNazweINumer(2, Bstr(L"Alfa marzec").get(), Bstr(L"A/1").get()), S_OK);
  EXPECT_EQ(g->UstawNazweINumer(7, Bstr(L"x").get(), Bstr(L"y").get()), varimo::BRO_E_DB_NORECORD);
  // Borowski's payout fails half-way through its save: no row of it stays.
  FakePayout::behaviours = {{borowski, {S_OK, S_OK, GEN_E_LOCKED, true}}};
  EXPECT_EQ(g->Generuj(VARIANT_TRUE), S_FALSE);
  const std::wstring skipped = com::take_error_description();
  EXPECT_NE(skipped.find(L"Borowski Jan, umowa U/2"), std::wstring::npos) << com::to_utf8(skipped);
  EXPECT_EQ(skipped.find(L"Adamski"), std::wstring::npos) << com::to_utf8(skipped);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata"), 2);
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM t_Wyplata WHERE tw_Zrodlo = " + std::to_wstring(borowski)), 0);
  // Two automatic lists: the numbering's name and number where "(auto)"
  // was left, the ones given otherwise; the pay date on every date.
  EXPECT_EQ(count(L"SELECT COUNT(*) FROM plb_ListaPlac WHERE lp_Automatyczna <> 0"), 2);
  EXPECT_EQ(text(L"SELECT lp_Numer FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 1"), L"LP/1/03/2025");
  EXPECT_NE(text(L"SELECT lp_Tytul FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 1"), L"(auto)");
  EXPECT_EQ(text(L"SELECT lp_Numer FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 2"), L"A/1");
  EXPECT_EQ(text(L"SELECT lp_Tytul FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 2"), L"Alfa marzec");
  EXPECT_EQ(scalar(L"SELECT lp_DataSkladek FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = 1").to_date(), Day(2025, 4, 10));
  // Each payout got its list and pay set through its parameter.
  ASSERT_EQ(FakePayout::made.size(), 3u);
  for (const PayoutMade& m : FakePayout::made) {
    EXPECT_TRUE(m.fromZp);
    EXPECT_FALSE(m.runner);
    EXPECT_FALSE(m.ownTransaction);
    EXPECT_EQ(m.list, count(L"SELECT lp_Id FROM plb_ListaPlac WHERE lp_IdDefinicjiLP = " +
                            std::wstring(m.source == cichy ? L"2" : L"1")));
  }
  // The month's templates are generated now: none is offered again.
  ASSERT_EQ(g->PobierzSzablony(VARIANT_TRUE), S_OK);
  EXPECT_TRUE(Marks(&IGeneratorWyplat::get_Szablony).empty());
  EXPECT_EQ(g->Generuj(VARIANT_TRUE), E_FAIL);
}

TEST_F(AutomationGenerator, ItsMembersAnswerByName) {
  ComPtr<IDispatch> d = g.query<IDispatch>();
  ASSERT_TRUE(d);
  Variant r;
  ASSERT_EQ(com::invoke_by_name(d.get(), L"UstawMiesiac", DISPATCH_METHOD, {Variant(int32_t{2025}), Variant(int32_t{4})},
                                nullptr),
            S_OK);
  ASSERT_EQ(com::invoke_by_name(d.get(), L"Miesiac", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.to_long(), 4);
  ASSERT_EQ(com::invoke_by_name(d.get(), L"SzablonZaznaczony", DISPATCH_PROPERTYGET, {Variant(int32_t{2})}, &r), S_OK);
  EXPECT_TRUE(r.to_bool());
  EXPECT_EQ(com::invoke_by_name(d.get(), L"UstawMiesiac", DISPATCH_METHOD, {Variant(int32_t{2025}), Variant(int32_t{0})},
                                nullptr),
            E_INVALIDARG);
  // Not attached: the month is needed.
  auto bare = Make<IGeneratorWyplat>(CLSID_CoGeneratorWyplat);
  EXPECT_EQ(bare->PobierzSzablony(VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(bare->UstawMiesiac(2025, 3), E_FAIL);
  ComPtr<IUnknown> none;
  EXPECT_EQ(bare->get_Instance(none.put()), E_POINTER);
  ComPtr<IUnknown> inner, outer(static_cast<IUnknown*>(g.get()));
  EXPECT_EQ(CreateGeneratorWyplat(outer.get(), IID_IUnknown, inner.put_void()), CLASS_E_NOAGGREGATION);
}

}  // namespace
}  // namespace payroll::generators::testing

namespace payroll::generators::testing {
namespace {

// A script calls the two month members by name, passing its variables by
// reference (a typed long, a variant), and reads what they were given; a
// value instead of a reference is refused.
TEST_F(AutomationGenerator, TheMonthMembersAnswerAScriptThroughItsReferences) {
  period(2025, 3, false, true);
  exec(L"INSERT INTO host_OkresMiesiac (hom_Rok, hom_Miesiac, hom_Przelacznik, hom_Rok2, hom_Miesiac2) VALUES "
       L"(2025, 3, 1, 2025, 6)");
  g = Attached();
  auto d = g.query<IDispatch>();
  ASSERT_TRUE(d);
  auto ref = [](auto* p, VARTYPE vt) {
    Variant v;
    v.vt = static_cast<VARTYPE>(VT_BYREF | vt);
    v.byref = p;
    return v;
  };
  LONG y = 0, m = 0;
  VARIANT count;
  VariantInit(&count);
  ASSERT_EQ(com::invoke_by_name(d.get(), L"PodajDostepneMiesiace", DISPATCH_METHOD,
                                {ref(&y, VT_I4), ref(&m, VT_I4), ref(&count, VT_VARIANT)}, nullptr),
            S_OK);
  EXPECT_EQ(y, 2025);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(count.vt, VT_I4);
  EXPECT_EQ(count.lVal, 2);
  VARIANT_BOOL present = VARIANT_FALSE;
  LONG y2 = 0;
  VARIANT m2;
  VariantInit(&m2);
  ASSERT_EQ(com::invoke_by_name(d.get(), L"podajkolejnymiesiacup", DISPATCH_METHOD,
                                {ref(&present, VT_BOOL), ref(&y2, VT_I4), ref(&m2, VT_VARIANT)}, nullptr),
            S_OK);
  EXPECT_EQ(present, VARIANT_TRUE);
  EXPECT_EQ(y2, 2025);
  EXPECT_EQ(m2.lVal, 6);
  EXPECT_EQ(com::invoke_by_name(d.get(), L"PodajDostepneMiesiace", DISPATCH_METHOD,
                                {Variant(int32_t{0}), ref(&m, VT_I4), ref(&count, VT_VARIANT)}, nullptr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(com::invoke_by_name(d.get(), L"PodajDostepneMiesiace", DISPATCH_METHOD, {ref(&y, VT_I4)}, nullptr),
            DISP_E_BADPARAMCOUNT);
}

// Naming a template's list keeps the data set's current row.
TEST_F(AutomationGenerator, NamingATemplatesListKeepsTheCurrentRow) {
  ASSERT_EQ(g->PobierzSzablony(VARIANT_FALSE), S_OK) << com::take_error_description();
  auto t = Set(&IGeneratorWyplat::get_Szablony);
  ASSERT_TRUE(t);
  ASSERT_GE(t->RecordCount(), 2);
  t->MoveFirst();
  const LONG first = t->Fields()->Item(L"Id")->Value().to_long();
  t->MoveLast();
  const LONG last = t->Fields()->Item(L"Id")->Value().to_long();
  ASSERT_NE(first, last);
  ASSERT_EQ(g->UstawNazweINumer(first, com::Bstr(L"Tytuł").get(), com::Bstr(L"N/1").get()), S_OK);
  EXPECT_EQ(t->Fields()->Item(L"Id")->Value().to_long(), last);
  ASSERT_EQ(FindInRs(t.get(), L"Id", Variant(int32_t{first})), S_OK);
  EXPECT_EQ(t->Fields()->Item(L"NumerLP")->Value().to_wstring(), L"N/1");
}

}  // namespace
}  // namespace payroll::generators::testing
