// The payroll-list template: its defaults, validation, delete guard, copy
// name and the examples made before each write.
#include "payroll/lists/lists_testing.h"
#include "varimo/dates.h"

namespace payroll::lists::testing {
namespace {

using TemplateObject = ListFixture;

ComPtr<CCoSzablonLP> named(ComPtr<CCoSzablonLP> t, const wchar_t* name) {
  t->put_Nazwa(Bstr(name).get());
  return t;
}

TEST_F(TemplateObject, ANewTemplateHasItsDefaultsWithTheCompanysContributionDay) {
  struct Case {
    const wchar_t* parameter;  // the company's row: set, NULL, missing
    LONG contributions;
  };
  // The missing row has to come last: after the DELETE an UPDATE would find no row to change.
  for (const Case& c : {Case{L"115", 115}, Case{L"NULL", 105}, Case{nullptr, 105}}) {
    if (c.parameter) exec(std::wstring(L"UPDATE plb_Parametr SET gp_DzienPrzekazaniaSkladek = ") + c.parameter);
    else exec(L"DELETE FROM plb_Parametr");
    auto t = templ();
    ASSERT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
    // Each start value differs from the expected one, so a getter that writes nothing is noticed;
    // pay starts at -1 because 0 is its right answer.
    LONG name = 0, number = 0, pay = -1, advances = 0, contributions = 0;
    t->get_SzablonNazwyListyPlac(&name);
    t->get_SzablonNumeruListyPlac(&number);
    t->GetFieldLong(L"slp_DataWyplaty", &pay);
    t->GetFieldLong(L"slp_DataPrzekazaniaZaliczek", &advances);
    t->GetFieldLong(L"slp_DataPrzekazaniaSkladek", &contributions);
    EXPECT_EQ(name, 6);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(pay, 0);
    EXPECT_EQ(advances, 120);
    EXPECT_EQ(contributions, c.contributions) << (c.parameter ? c.parameter : L"missing");
    Variant category;
    t->get_IdKategorii(&category);
    EXPECT_EQ(category.to_long(), kNoCategory);
    Bstr a, b, n;
    t->get_PrzykladNazwyLP(a.put());
    t->get_PrzykladNumeruLP(b.put());
    t->get_Nazwa(n.put());
    // COM treats a null BSTR as an empty string, so the pointers are tested apart from the text:
    // callers get a real, empty string.
    EXPECT_TRUE(a.get() && b.get() && n.get());
    EXPECT_EQ(a.str() + b.str() + n.str(), L"");
  }
}

TEST_F(TemplateObject, ValidationNamesWhatIsMissingAndAnswersItsFirstFailure) {
  auto t = templ();
  ASSERT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
  // New has filled these four columns, so they are emptied by hand. The name needs no such step,
  // as InitNew does not set it.
  t->PutFieldVariant(L"slp_IdSzablonuNazwyLP", Variant::null());
  t->PutFieldVariant(L"slp_IdSzablonuNumeruLP", Variant::null());
  t->PutFieldVariant(L"slp_DataPrzekazaniaZaliczek", Variant::null());
  t->PutFieldVariant(L"slp_DataPrzekazaniaSkladek", Variant::null());
  EXPECT_EQ(t->GetItem()->Validate(), E_FAIL);
  struct Entry {
    LONG dialog, control;
    const wchar_t* message;
  };
  // In the order of the RequireField calls in Validate; moving a call there moves its entry here.
  const Entry want[] = {{0, 0, L"Nie podano nazwy"},
                        {kSzablonLPDialog, 2037, L"Nie podano formatu nazwy"},
                        {kSzablonLPDialog, 2038, L"Nie podano formatu numeru"},
                        {kSzablonLPDialog, 2138, L"Nie daty przekazania zaliczki"},
                        {kSzablonLPDialog, 2007, L"Nie daty przekazania składek"}};
  // Stops the test on a wrong count, so the loop below does not index past the end of the error
  // list.
  ASSERT_EQ(t->GetErrorCount(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(t->Errors()[i].strMessage, want[i].message);
    EXPECT_EQ(t->Errors()[i].nTemplateId, want[i].dialog) << want[i].message;
    EXPECT_EQ(t->Errors()[i].nCtrlId, want[i].control) << want[i].message;
  }
  // a pay day of 0 is a value; a full template passes
  auto full = named(templ(), L"Lista");
  ASSERT_EQ(full->GetItem()->New(provider(), Variant()), S_OK);
  full->put_Nazwa(Bstr(L"Lista").get());
  // Zero replaces the default 120 in a required column, so the pass shows that only a missing
  // value is refused, not a zero.
  full->PutFieldLong(L"slp_DataPrzekazaniaZaliczek", 0);
  EXPECT_EQ(full->GetItem()->Validate(), S_OK);
  EXPECT_EQ(full->GetItem()->Save(), S_OK);
}

TEST_F(TemplateObject, ANameOfAnotherTemplateIsRefusedAlsoWithAnApostrophe) {
  stored_template(L"Lista");
  stored_template(L"O'Brien");
  // Written with plain SQL because Validate refuses an empty name. The row gives the empty name
  // further down something to match.
  exec(L"INSERT INTO plb_SzablonLP (slp_Id, slp_Nazwa) VALUES (100, N'')");
  struct Case {
    const wchar_t* name;
    const wchar_t* message;  // null: passes
  };
  // LISTA meets the stored Lista because the database compares without regard to case. O'Brien is
  // found and OBrien is not, so the apostrophe reaches the query intact and counts in the
  // comparison.
  for (const Case& c : {Case{L"Lista", L"Istnieje już definicja o nazwie: Lista"},
                        Case{L"LISTA", L"Istnieje już definicja o nazwie: LISTA"},
                        Case{L"O'Brien", L"Istnieje już definicja o nazwie: O'Brien"}, Case{L"OBrien", nullptr},
                        Case{L"Lista 2", nullptr}}) {
    auto t = templ();
    ASSERT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
    t->put_Nazwa(Bstr(c.name).get());
    EXPECT_EQ(t->GetItem()->Validate(), c.message ? E_FAIL : S_OK) << c.name;
    if (c.message) {
      // Exactly one error: the other required fields have their defaults from New, so the
      // duplicate stands alone.
      ASSERT_EQ(t->GetErrorCount(), 1u) << c.name;
      EXPECT_EQ(t->GetErrorText(0), c.message);
    }
  }
  // a NULL name: missing, not compared; an empty one: missing and compared
  auto t = templ();
  ASSERT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
  EXPECT_EQ(t->GetItem()->Validate(), E_FAIL);
  // Only the missing name is reported. Had the NULL been compared as an empty string, the row with
  // the empty name would have added a second error.
  EXPECT_EQ(t->GetErrorCount(), 1u);
  t->put_Nazwa(Bstr(L"").get());
  EXPECT_EQ(t->GetItem()->Validate(), E_FAIL);
  // Two and not three, so the error of the earlier Validate is not carried over. The duplicate is
  // at index 1 because the required fields are checked first.
  ASSERT_EQ(t->GetErrorCount(), 2u);
  EXPECT_EQ(t->GetErrorText(1), L"Istnieje już definicja o nazwie: ");
  // a stored template keeps its own name
  auto stored = templ();
  // Row 1 is Lista, the first one stored above. Now that the template has a key, the query leaves
  // its own row out and the unchanged name passes.
  ASSERT_EQ(stored->GetItem()->Load(provider(), Variant(int32_t{1})), S_OK);
  ASSERT_EQ(stored->GetItem()->Edit(), S_OK);
  EXPECT_EQ(stored->GetItem()->Validate(), S_OK);
  // Leaving out the own row must not hide the others: this name still meets O'Brien, again without
  // regard to case.
  stored->put_Nazwa(Bstr(L"o'brien").get());
  EXPECT_EQ(stored->GetItem()->Validate(), E_FAIL);
}

TEST_F(TemplateObject, IsNotDeletedWhileAPaySetTemplateOrAContractPaySetUsesIt) {
  const LONG used = stored_template(L"Używany");
  const LONG free = stored_template(L"Wolny");
  // Both tables refer to the same template, so the answers below also show the order of the checks
  // in CanDelete.
  exec(L"INSERT INTO plb_SzablonZP (zpl_Id, zpl_Nazwa, zpl_IdSzablonuListPlac) VALUES (1, N'ZP', ?)",
       {Variant(int32_t{used})});
  exec(L"INSERT INTO plb_UmowaZestaw (upz_Id, upz_IdUmowy, upz_Nazwa, upz_IdSzablonuLP) VALUES (1, 1, N'Z', ?)",
       {Variant(int32_t{used})});
  EXPECT_EQ(templ()->GetItem()->Delete(provider(), Variant(int32_t{used})), LP_E_TEMPLATEINZP);
  // With the pay-set template gone, the second check gets its turn and the error code changes.
  exec(L"DELETE FROM plb_SzablonZP");
  EXPECT_EQ(templ()->GetItem()->Delete(provider(), Variant(int32_t{used})), LP_E_TEMPLATEINUPZ);
  // Goes through while plb_UmowaZestaw still has a row for the other template, so the guard looks
  // at the id and not just for any row.
  EXPECT_EQ(templ()->GetItem()->Delete(provider(), Variant(int32_t{free})), S_OK);
  // The one row left is the template in use, which both refused deletes kept.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_SzablonLP").to_long(), 1);
}

TEST_F(TemplateObject, ACopyIsNamedAfterItsSourceCutTo46Characters) {
  const std::wstring fifty(50, L'x');
  struct Case {
    std::wstring name, copy;
  };
  // Fifty characters are cut to 46 and become 49 with the suffix. A name that already ends in
  // "(1)" gets another one; the number is not counted up.
  for (const Case& c : {Case{fifty, std::wstring(46, L'x') + L"(1)"}, Case{L"Płace(1)", L"Płace(1)(1)"}}) {
    const LONG id = stored_template(c.name.c_str());
    auto copy = templ();
    ASSERT_EQ(copy->GetItem()->CopyAsNew(provider(), Variant(int32_t{id})), S_OK);
    Bstr name;
    copy->get_Nazwa(name.put());
    EXPECT_EQ(name.str(), c.copy);
    // Saving runs the validation too, so the made name must be accepted and not be taken already.
    EXPECT_EQ(copy->GetItem()->Save(), S_OK) << copy->Errors().Text();
  }
}

TEST_F(TemplateObject, EverySaveMakesTheExamplesFromTheFormats) {
  const DATE today = GetDateOnly(GDO_DATE, com::local_now());
  com::DateParts p{};
  com::parts_from_date(today, &p);
  wchar_t number[40];
  // The month is padded to two digits: March 2024 gives LP/1/03/2024.
  swprintf(number, 40, L"LP/1/%02d/%04d", p.month, p.year);
  const std::wstring name =
      L"Lista płac za " + varimo::polish_month_name(p.month, varimo::MonthForm::Nominative) + L" " +
      std::to_wstring(p.year);
  // No example is set by hand here; the save inside stored_template has to make both.
  const LONG id = stored_template(L"Płace");
  EXPECT_EQ(text(L"SELECT slp_FormatNazwy FROM plb_SzablonLP"), name);
  EXPECT_EQ(text(L"SELECT slp_FormatNumeru FROM plb_SzablonLP"), number);
  // the previews took no number
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM host_LicznikNumeracji").to_long(), 0);

  // a name format of 0 keeps its example; the number's is made again
  auto t = templ();
  ASSERT_EQ(t->GetItem()->Load(provider(), Variant(int32_t{id})), S_OK);
  ASSERT_EQ(t->GetItem()->Edit(), S_OK);
  // RefreshExamples skips a format of 0, so the name example from the first save must still be
  // there afterwards.
  t->put_SzablonNazwyListyPlac(0);
  t->put_SzablonNumeruListyPlac(7);
  t->put_Tekst(Bstr(L"PR").get());
  // An old text is planted so that the column shows whether the save really made the example
  // again.
  t->put_PrzykladNumeruLP(Bstr(L"stary").get());
  ASSERT_EQ(t->GetItem()->Save(), S_OK);
  EXPECT_EQ(text(L"SELECT slp_FormatNazwy FROM plb_SzablonLP"), name);
  // Format 7 puts the template's text in place of LP. Dropping the first two characters of
  // LP/1/03/2024 and adding PR in front gives PR/1/03/2024.
  EXPECT_EQ(text(L"SELECT slp_FormatNumeru FROM plb_SzablonLP"), L"PR" + std::wstring(number).substr(2));

  // an answer S_FALSE leaves the example and the save goes on
  ASSERT_EQ(t->GetItem()->Edit(), S_OK);
  t->put_PrzykladNumeruLP(Bstr(L"stary").get());
  // S_FALSE is a success code, so only the exact comparison with S_OK keeps the planted text. The
  // name format is still 0, which leaves the number as the one preview of this save.
  hp::fail_call(CLSID_PtxNumbering, iid_of<IPtxNumbering>(), 4, S_FALSE);
  ASSERT_EQ(t->GetItem()->Save(), S_OK);
  EXPECT_EQ(text(L"SELECT slp_FormatNumeru FROM plb_SzablonLP"), L"stary");
}

TEST_F(TemplateObject, IsSavedByAUserWhoMayNotAddLists) {
  refuse(0, 4122);
  auto l = list();
  // Proves that the refusal works for an ordinary list; without it the save below could pass for
  // the wrong reason.
  EXPECT_TRUE(FAILED(l->GetItem()->New(provider(), Variant())));
  // This save makes a list on the way for its examples, and gets through because rights checking
  // is switched off on that list before New.
  stored_template(L"Płace");
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_SzablonLP").to_long(), 1);
  // The list made for the examples must leave no row behind.
  EXPECT_EQ(scalar(L"SELECT COUNT(*) FROM plb_ListaPlac").to_long(), 0);
}

TEST_F(TemplateObject, AnswersItsTextsAndTheNumberingText) {
  auto t = templ();
  ASSERT_EQ(t->GetItem()->New(provider(), Variant()), S_OK);
  EXPECT_EQ(t->GenerujTytulListyPlac(), S_OK);
  Variant v;
  EXPECT_EQ(t->GetNumberingValue(2, &v), NUM_E_NOVALUE);
  EXPECT_EQ(t->GetNumberingValue(7, &v), S_OK);
  // InitNew does not set slp_Tekst, so the numbering text of a new template has no value yet.
  EXPECT_TRUE(v.is_empty_or_null());
  t->put_Tekst(Bstr(L"PR").get());
  // Needed before the variant is used again, because GetNumberingValue initialises it without
  // freeing what it held.
  v.clear();
  EXPECT_EQ(t->GetNumberingValue(7, &v), S_OK);
  EXPECT_EQ(v.to_wstring(), L"PR");
  EXPECT_EQ(t->GetNumberingValue(7, nullptr), E_INVALIDARG);
  BSTR s = nullptr;
  EXPECT_EQ(t->GetText(0, &s), S_OK);
  // Attaching hands the raw string to a Bstr that frees it, so s can take the next answer without
  // a leak.
  EXPECT_EQ(Bstr::attach(s).str(), L"");
  t->put_Nazwa(Bstr(L"Płace").get());
  EXPECT_EQ(t->GetText(0, &s), S_OK);
  EXPECT_EQ(Bstr::attach(s).str(), L"Płace");
  // The four null pointers take different ways: the test in GetText itself, GetTextOrEmpty,
  // GetLongColumn and GetStored. Each has to refuse with the same code.
  EXPECT_EQ(t->GetText(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(t->get_Nazwa(nullptr), E_INVALIDARG);
  EXPECT_EQ(t->get_SzablonNazwyListyPlac(nullptr), E_INVALIDARG);
  EXPECT_EQ(t->get_IdKategorii(nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace payroll::lists::testing
