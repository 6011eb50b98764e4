// The payroll list: its defaults, the month put, the creation letters, the
// validation with and without a template (the numbering stand-in's calls and
// failures), the income year, the edit and delete guards.
#include "payroll/components/probes.h"
#include "payroll/lists/lists_testing.h"
#include "varimo/dates.h"

namespace payroll::lists::testing {
namespace {

using ListObject = ListFixture;

// Keeps the ten characters of yyyy-mm-dd and drops whatever date_to_iso adds after them, so a date
// can be compared with a literal such as 2024-02-29.
std::wstring iso(DATE d) { return com::date_to_iso(d).substr(0, 10); }

// Puts a day and reads it back through the getter. 10 February 2024 comes back as the 29th because
// of the leap year, 1 February 2023 as the 28th; a day that already is the last, such as 31
// December 2024, must stay where it is and not roll into the next month.
TEST_F(ListObject, TheMonthPutStoresTheMonthsLastDay) {
  auto l = list();
  ASSERT_EQ(l->GetItem()->New(provider(), Variant()), S_OK);
  struct Case {
    DATE put;
    const wchar_t* stored;
  };
  for (const Case& c : {Case{day(2024, 2, 10), L"2024-02-29"}, Case{day(2024, 2, 29), L"2024-02-29"},
                        Case{day(2023, 2, 1), L"2023-02-28"}, Case{day(2024, 12, 31), L"2024-12-31"}}) {
    ASSERT_EQ(l->put_Miesiac(c.put), S_OK);
    DATE got = 0;
    ASSERT_EQ(l->get_Miesiac(&got), S_OK);
    EXPECT_EQ(iso(got), c.stored);
  }
}

TEST_F(ListObject, ANewListHasItsDefaults) {
  auto l = list();
  ASSERT_EQ(l->GetItem()->New(provider(), Variant(int32_t{7})), S_OK);
  // GDO_DATE cuts the time of day off local_now. The exact comparisons below therefore also
  // require that the three default dates are stored without a time, and that New and this line run
  // on the same day.
  const DATE today = GetDateOnly(GDO_DATE, com::local_now());
  DATE month = 0, pay = 0, contributions = 0, advances = 0;
  l->get_Miesiac(&month);
  l->get_DataWyplaty(&pay);
  l->get_DataSkladek(&contributions);
  l->get_DataZaliczek(&advances);
  EXPECT_EQ(month, GetDateOnly(GDO_MONTH_LAST, today));
  EXPECT_EQ(pay, today);
  EXPECT_EQ(contributions, today);
  EXPECT_EQ(advances, today);
  Bstr name, number;
  l->get_Tytul(name.put());
  l->get_Numer(number.put());
  EXPECT_EQ(name.str(), L"Tytul LP");
  EXPECT_EQ(number.str(), L"Numer LP");
  Variant templ, year, category;
  l->get_IdDefinicjiLP(&templ);
  l->get_RokPrzychodu(&year);
  l->get_IdKategorii(&category);
  EXPECT_EQ(templ.to_long(), 7);
  EXPECT_TRUE(year.is_empty_or_null());
  EXPECT_TRUE(category.is_empty_or_null());
  // These start at values other than the expected defaults (1 where 0 is due, 0 where 1 or
  // VARIANT_TRUE is due), so a getter that fails without writing its result cannot pass unnoticed.
  SHORT automatic = 0;
  BOOL other_year = 1;
  LONG numbered = 0, named = 0;
  l->get_Automatyczna(&automatic);
  l->get_CzyPrzychodZaInnyRok(&other_year);
  l->get_NumerujAutomatycznie(&numbered);
  l->get_NazywajAutomatycznie(&named);
  EXPECT_EQ(automatic, VARIANT_TRUE);
  EXPECT_EQ(other_year, 0);
  EXPECT_EQ(numbered, 1);
  EXPECT_EQ(named, 1);
  for (const wchar_t* c : {L"lp_StatusKsiegowyLP", L"lp_StatusKsiegowySkladki", L"lp_StatusKsiegowyZaliczki"}) {
    LONG status = -1;
    EXPECT_EQ(l->GetFieldLong(c, &status), S_OK);
    EXPECT_EQ(status, 0) << c;
  }
  // the host's text is the number; the prepared sources' slots are not the list's
  BSTR t = nullptr;
  ASSERT_EQ(static_cast<IPtxText*>(l.get())->GetText(0, &t), S_OK);
  EXPECT_EQ(Bstr::attach(t).str(), L"Numer LP");
  EXPECT_EQ(l->get_TytulWgSzablonu(name.put()), E_NOTIMPL);
  EXPECT_EQ(l->get_NumerWgSzablonu(name.put()), E_NOTIMPL);
}

TEST_F(ListObject, AListWithoutATemplateIsSavedWithAUniqueNumber) {
  auto first = new_list(day(2024, 3, 1));
  ASSERT_EQ(first->GetItem()->Save(), S_OK) << first->Errors().Text();
  EXPECT_EQ(text(L"SELECT lp_Miesiac FROM plb_ListaPlac"), L"2024-03-31");
  EXPECT_EQ(text(L"SELECT lp_Numer || '|' || lp_Tytul FROM plb_ListaPlac"), L"Numer LP|Tytul LP");
  // the placeholder number again: refused, nothing written
  auto second = new_list(day(2024, 4, 1));
  // Uniqueness is judged without regard to the month: the second list is for April, yet its
  // default Numer LP clashes with the March row.
  EXPECT_EQ(second->GetItem()->Save(), LP_E_NUMBERNOTUNIQUE);
  ASSERT_EQ(second->GetErrorCount(), 1u);
  EXPECT_EQ(second->GetErrorText(0), L"Proszę podać unikalny numer listy płac.");
  EXPECT_EQ(second->Errors()[0].nCtrlId, kCtlNumber);
  second->put_Numer(Bstr(L"2/2024").get());
  EXPECT_EQ(second->GetItem()->Save(), S_OK);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_ListaPlac").to_long(), 2);
  // a loaded list keeps its own number
  auto loaded = list();
  // Loads the first list's row. Saving it with a new title must pass although its number Numer LP
  // is in the table, so the check has to leave out the list's own row; taking 2/2024, which
  // belongs to the second list, must still fail.
  ASSERT_EQ(loaded->GetItem()->Load(provider(), Variant(int32_t{first->GetObjectIdLong()})), S_OK);
  ASSERT_EQ(loaded->GetItem()->Edit(), S_OK);
  loaded->put_Tytul(Bstr(L"Marzec").get());
  EXPECT_EQ(loaded->GetItem()->Save(), S_OK);
  EXPECT_EQ(loaded->GetItem()->Edit(), S_OK);
  loaded->put_Numer(Bstr(L"2/2024").get());
  EXPECT_EQ(loaded->GetItem()->Validate(), LP_E_NUMBERNOTUNIQUE);
}

TEST_F(ListObject, ValidationRequiresTheFieldsAndAnIncomeYearNotAfterTheMonth) {
  struct Case {
    const wchar_t* what;
    std::function<void(CCoListaPlacPQV&)> change;
    HRESULT want;
    const wchar_t* message;
  };
  // The cases are measured against a list of December 2024: income year 2025 is later than the
  // month's year and refused, 2024 is equal and 2023 is earlier, so both pass. A null message
  // means that no text is checked.
  const Case cases[] = {
      {L"no name", [](CCoListaPlacPQV& l) { l.put_Tytul(Bstr(L"").get()); }, E_FAIL, L"Brak."},
      {L"no tax date", [](CCoListaPlacPQV& l) { l.PutFieldVariant(L"lp_DataZaliczek", Variant::null()); }, E_FAIL,
       L"Brak."},
      {L"income year after the month",
       [](CCoListaPlacPQV& l) { l.put_RokPrzychodu(Variant(int32_t{2025})); }, LP_E_INCOMEYEAR,
       L"Rok przychodu nie może być późniejszy niż rok miesiąca listy płac."},
      {L"income year of the month", [](CCoListaPlacPQV& l) { l.put_RokPrzychodu(Variant(int32_t{2024})); }, S_OK,
       nullptr},
      {L"income year before", [](CCoListaPlacPQV& l) { l.put_RokPrzychodu(Variant(int32_t{2023})); }, S_OK, nullptr},
      // no month with an income year: the missing month, not a type failure
      {L"income year without a month",
       [](CCoListaPlacPQV& l) {
         l.put_RokPrzychodu(Variant(int32_t{2024}));
         l.PutFieldVariant(L"lp_Miesiac", Variant::null());
       },
       E_FAIL, L"Brak."},
  };
  for (const Case& c : cases) {
    // A new list per case keeps one change from reaching the next. They can share the default
    // number because Validate is called without a save, so no row is there to clash with.
    auto l = new_list(day(2024, 12, 1));
    c.change(*l);
    EXPECT_EQ(l->GetItem()->Validate(), c.want) << c.what;
    if (c.message) {
      ASSERT_GE(l->GetErrorCount(), 1u) << c.what;
      EXPECT_EQ(l->GetErrorText(0), c.message) << c.what;
    }
  }
}

TEST_F(ListObject, ATemplateListIsNamedAndNumberedByTheNumberingComponent) {
  const LONG t = stored_template(L"Premie", 8, 7, L"PR");
  hp::clear_calls();
  auto l = new_list(day(2024, 2, 10), Variant(int32_t{t}));
  ASSERT_EQ(l->GetItem()->Save(), S_OK) << l->Errors().Text();
  EXPECT_EQ(text(L"SELECT lp_Tytul || '|' || lp_Numer || '|' || lp_IdDefinicjiLP FROM plb_ListaPlac"),
            L"PR luty 2024|PR/1/02/2024|" + std::to_wstring(t));
  // The name comes before the number, and each takes two calls: method 6, then method 5 with the
  // field to fill. The 8 and 7 given to stored_template return here as the second argument for
  // lp_Tytul and lp_Numer, so swapping them would show.
  EXPECT_EQ(numbering_log(), L"6(0)\n5(\"lp_Tytul\", 8, 70, 0)\n6(-1)\n5(\"lp_Numer\", 7, 70, 0)\n");
  // the list answered the template's text and its month
  const auto assigned = hp::calls(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 5);
  ASSERT_EQ(assigned.size(), 2u);
  EXPECT_EQ(assigned[0].answer, L"\"PR luty 2024\" from 7=\"PR\", 2=2024-02-29");
  EXPECT_EQ(l->TemplateText(), L"PR");
  // the next list of the template and month takes the next number
  auto next = new_list(day(2024, 2, 10), Variant(int32_t{t}));
  ASSERT_EQ(next->GetItem()->Save(), S_OK) << next->Errors().Text();
  // MAX compares the numbers as text; PR/2/02/2024 sorts after PR/1/02/2024, so it picks the
  // second list's row.
  EXPECT_EQ(text(L"SELECT MAX(lp_Numer) FROM plb_ListaPlac"), L"PR/2/02/2024");
}

TEST_F(ListObject, AFailingNameStepSkipsTheNumberAndTheSaveFails) {
  const LONG t = stored_template(L"Płace");
  hp::clear_calls();
  const HRESULT broken = PAVENTO_HR(0x80041299);
  // Makes method 5 fail, which the name step reaches first. The code must come out of Save
  // unchanged, and the log below must end after that call: the two calls for lp_Numer are absent
  // because the number step is not tried.
  hp::fail_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 5, broken);
  auto l = new_list(day(2024, 2, 10), Variant(int32_t{t}));
  EXPECT_EQ(l->GetItem()->Save(), broken);
  ASSERT_EQ(l->GetErrorCount(), 1u);
  EXPECT_EQ(l->GetErrorText(0), L"Nie udało się automatycznie nadać nazwy.");
  EXPECT_EQ(numbering_log(), L"6(0)\n5(\"lp_Tytul\", 6, 70, 0)\n");
  Bstr name, number;
  l->get_Tytul(name.put());
  l->get_Numer(number.put());
  EXPECT_EQ(name.str() + L"|" + number.str(), L"Tytul LP|Numer LP");
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_ListaPlac").to_long(), 0);
  // a failing number step: its own message
  hp::clear_calls();
  // Method 6 is the first call of a step, and with naming switched off below, the number step is
  // the one that makes it. The failure therefore lands there and gives the number message instead
  // of the name message.
  hp::fail_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 6, broken);
  auto n = new_list(day(2024, 2, 10), Variant(int32_t{t}));
  n->put_NazywajAutomatycznie(0);
  EXPECT_EQ(n->GetItem()->Save(), broken);
  ASSERT_EQ(n->GetErrorCount(), 1u);
  EXPECT_EQ(n->GetErrorText(0), L"Nie udało się automatycznie nadać numeru.");
  // an answer S_FALSE writes nothing: the placeholders stay and are saved
  hp::clear_failures();
  hp::fail_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 5, S_FALSE, 2);
  auto quiet = new_list(day(2024, 2, 10), Variant(int32_t{t}));
  EXPECT_EQ(quiet->GetItem()->Save(), S_OK);
  EXPECT_EQ(text(L"SELECT lp_Numer FROM plb_ListaPlac"), L"Numer LP");
}

TEST_F(ListObject, ANumberTheNumberingRepeatsIsRefused) {
  const LONG t = stored_template(L"Płace");
  auto first = new_list(day(2024, 5, 1), Variant(int32_t{t}));
  ASSERT_EQ(first->GetItem()->Save(), S_OK) << first->Errors().Text();
  EXPECT_EQ(text(L"SELECT lp_Numer FROM plb_ListaPlac"), L"LP/1/05/2024");
  // the counter set back: the component gives the stored number again
  exec(L"DELETE FROM host_LicznikNumeracji");
  auto again = new_list(day(2024, 5, 1), Variant(int32_t{t}));
  EXPECT_EQ(again->GetItem()->Save(), LP_E_NUMBERNOTUNIQUE);
  ASSERT_EQ(again->GetErrorCount(), 1u);
  EXPECT_EQ(again->GetErrorText(0), L"Proszę podać unikalny numer listy płac.");
  // a caller's own number on a template list is checked too
  auto own = new_list(day(2024, 5, 1), Variant(int32_t{t}));
  own->put_NumerujAutomatycznie(0);
  own->put_Numer(Bstr(L"LP/1/05/2024").get());
  EXPECT_EQ(own->GetItem()->Save(), LP_E_NUMBERNOTUNIQUE);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_ListaPlac").to_long(), 1);
}

TEST_F(ListObject, ATemplateIdThatLoadsNothingFailsValidationWithItsCode) {
  auto l = new_list(day(2024, 5, 1), Variant(int32_t{999}));
  // Save is refused, and Validate called on its own gives the same code, so the failure comes from
  // validation. It also has to come before the numbering component is used, hence the empty call
  // list.
  const HRESULT hr = l->GetItem()->Save();
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(hr, l->GetItem()->Validate());
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_ListaPlac").to_long(), 0);
  EXPECT_TRUE(hp::calls(CLSID_PtxNumbering).empty());
}

TEST_F(ListObject, TheCreationLettersStartTheWizardAndMakeNoList) {
  struct Case {
    const wchar_t* letter;
    std::vector<LONG> modes;
  };
  // S_FALSE tells the caller that New did not fail but left no list behind. U, D and W start the
  // wizard with mode 0, 2 and 9. Letters are case sensitive, so u starts nothing, as does the
  // unknown X, yet both still answer S_FALSE.
  for (const Case& c : {Case{L"U", {0}}, Case{L"D", {2}}, Case{L"W", {9}}, Case{L"u", {}}, Case{L"X", {}}}) {
    FakeWizard::modes.clear();
    auto l = list();
    EXPECT_EQ(l->GetItem()->New(provider(), Variant(c.letter)), S_FALSE) << c.letter;
    EXPECT_EQ(l->GetState(), PTX_STATE_NONE) << c.letter;
    EXPECT_EQ(FakeWizard::modes, c.modes) << c.letter;
  }
  // collective generation refused: its code, no wizard
  refuse(1, 28);
  FakeWizard::modes.clear();
  auto l = list();
  EXPECT_EQ(l->GetItem()->New(provider(), Variant(L"W")), LP_E_NOGENERATIONRIGHT);
  EXPECT_EQ(l->GetState(), PTX_STATE_NONE);
  EXPECT_TRUE(FakeWizard::modes.empty());
}

TEST_F(ListObject, TheEditGuardWarnsByApprovalFirstThenByTheAccountingStatuses) {
  struct Case {
    bool approved;
    LONG wages, contributions, advances;
    HRESULT want;
    const wchar_t* message;
  };
  // The rows fix the order of the checks. Approval wins over a status of 4. Then a 1 or 2 means
  // handed over and outranks a 3 elsewhere, as in 3, 1, 0; a 3 outranks a 4, as in 4, 3, 0. A lone
  // 4 gives a text but still S_OK, and a lone 5 gives S_OK with no text.
  const Case cases[] = {
      {false, 0, 0, 0, S_OK, L""},
      {true, 0, 4, 0, S_FALSE, L"Uwaga! Lista płac została zatwierdzona."},
      {false, 0, 2, 0, S_FALSE, L"Uwaga! Lista płac została przekazana do księgowości."},
      {false, 3, 1, 0, S_FALSE, L"Uwaga! Lista płac została przekazana do księgowości."},
      {false, 0, 0, 3, S_FALSE, L"Uwaga! Lista płac została zaksięgowana. Nie można jej edytować."},
      {false, 4, 3, 0, S_FALSE, L"Uwaga! Lista płac została zaksięgowana. Nie można jej edytować."},
      {false, 0, 0, 4, S_OK, L"Uwaga! Lista płac została wysłana do księgowości."},
      {false, 5, 0, 0, S_OK, L""},
  };
  for (const Case& c : cases) {
    auto l = new_list(day(2024, 5, 1));
    l->PutFieldShort(L"lp_Zatwierdzona", c.approved ? VARIANT_TRUE : VARIANT_FALSE);
    l->PutFieldLong(L"lp_StatusKsiegowyLP", c.wages);
    l->PutFieldLong(L"lp_StatusKsiegowySkladki", c.contributions);
    l->PutFieldLong(L"lp_StatusKsiegowyZaliczki", c.advances);
    EXPECT_EQ(l->GetItem()->CanEdit(), c.want) << c.message;
    EXPECT_EQ(l->m_strNoticeText, c.message);
    if (*c.message) {
      EXPECT_EQ(l->m_strNoticeCaption, L"Ostrzeżenie");
      EXPECT_EQ(l->m_nNoticeStyle, 48);
    }
  }
}

TEST_F(ListObject, AnswersTheNumberingDataAndRefusesNullPointers) {
  auto l = new_list(day(2024, 6, 3));
  Variant v;
  // Kind 7 asks for the template's text. Before a template has been read the answer is still S_OK,
  // as a VT_BSTR holding a null pointer, which COM treats as an empty string.
  EXPECT_EQ(l->GetNumberingValue(7, &v), S_OK);  // no template read yet
  EXPECT_EQ(v.vt, VT_BSTR);
  EXPECT_EQ(v.bstrVal, nullptr);
  v.clear();
  EXPECT_EQ(l->GetNumberingValue(5, &v), NUM_E_NOVALUE);
  // Kinds 2 and 3 both answer the list month, stored as its last day: 3 June gives 2024-06-30.
  for (LONG kind : {2, 3}) {
    v.clear();
    ASSERT_EQ(l->GetNumberingValue(kind, &v), S_OK);
    EXPECT_EQ(iso(v.to_date()), L"2024-06-30");
  }
  EXPECT_EQ(l->GetNumberingValue(2, nullptr), E_INVALIDARG);
  EXPECT_EQ(l->get_Miesiac(nullptr), E_INVALIDARG);
  EXPECT_EQ(l->get_Tytul(nullptr), E_INVALIDARG);
  EXPECT_EQ(l->get_IdKategorii(nullptr), E_INVALIDARG);
  EXPECT_EQ(l->get_Automatyczna(nullptr), E_INVALIDARG);
  EXPECT_EQ(l->get_NumerujAutomatycznie(nullptr), E_INVALIDARG);
  EXPECT_EQ(l->get_CzyPrzychodZaInnyRok(nullptr), E_INVALIDARG);
  EXPECT_EQ(l->get_RokPrzychodu(nullptr), E_INVALIDARG);
  // a NULL name reads as an empty text
  l->PutFieldVariant(L"lp_Tytul", Variant::null());
  Bstr name;
  ASSERT_EQ(l->get_Tytul(name.put()), S_OK);
  // The pointer must be non-null as well: the empty text is returned as an allocated empty BSTR,
  // not as a null one.
  EXPECT_TRUE(name.get() && name.empty());
  // "no category" is NULL in a list
  l->put_IdKategorii(Variant(int32_t{kNoCategory}));
  Variant category;
  l->get_IdKategorii(&category);
  EXPECT_TRUE(category.is_null());
  l->put_IdKategorii(Variant(int32_t{3}));
  category.clear();
  l->get_IdKategorii(&category);
  EXPECT_EQ(category.to_long(), 3);
}

TEST_F(ListObject, ThePayDateWindowIsTheMonthToTheTenthOfTheNext) {
  auto l = new_list(day(2024, 1, 15));
  DATE first = 0, last = 0;
  // The list of January 2024 allows 1 January to 10 February, both ends included; one day outside
  // either end, 31 December or 11 February, is refused. The window follows from the list month,
  // not from the 15th given here.
  for (DATE pay : {day(2024, 1, 1), day(2024, 2, 10)}) {
    l->put_DataWyplaty(pay);
    EXPECT_EQ(l->CzyDataWyplatyWDozwolonymOkresie(&first, &last), S_OK);
  }
  EXPECT_EQ(iso(first), L"2024-01-01");
  EXPECT_EQ(iso(last), L"2024-02-10");
  for (DATE pay : {day(2023, 12, 31), day(2024, 2, 11)}) {
    l->put_DataWyplaty(pay);
    EXPECT_EQ(l->CzyDataWyplatyWDozwolonymOkresie(nullptr, nullptr), payroll::PAY_E_PAYDATEWINDOW);
  }
}

TEST_F(ListObject, IsDeletedByIdThroughItsClassUnlessItHasPayouts) {
  auto l = new_list(day(2024, 7, 1));
  ASSERT_EQ(l->GetItem()->Save(), S_OK);
  const LONG id = l->GetObjectIdLong();
  auto other = new_list(day(2024, 8, 1));
  // The first list already holds the default Numer LP, so this one needs its own number to be
  // saved.
  other->put_Numer(Bstr(L"8/2024").get());
  ASSERT_EQ(other->GetItem()->Save(), S_OK);
  const LONG paid = other->GetObjectIdLong();
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (1, ?, 1)", {Variant(int32_t{paid})});
  EXPECT_EQ(payroll::DeletePayrollListById(provider(), paid, false), E_FAIL);
  EXPECT_EQ(payroll::DeletePayrollListById(provider(), id, false), S_OK);
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_ListaPlac").to_long(), 1);
  // A count of 1 would also result from deleting the wrong list, so the surviving id is compared
  // too.
  EXPECT_EQ(scalar(L"SELECT lp_Id FROM plb_ListaPlac").to_long(), paid);
}

}  // namespace
}  // namespace payroll::lists::testing
