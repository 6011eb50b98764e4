/*
 * Drives the CCoWyplataPQV calls that answer payroll formulas: variables looked up by name,
 * component values, free SQL queries, sums for the year, jubilee bases, grade rates and seniority.
 * The tests first put their input into the payout's slots, registers and fields or into the
 * database, then compare the HRESULT and the out value. The pass set with SetPass is shared state
 * that decides which amounts may be read, so the order of calls within a test matters. Out
 * variables are reused between checks or seeded beforehand, which shows whether a call wrote them.
 */
#include <gtest/gtest.h>

#include "payroll/payout/rows_testing.h"

namespace payout::testing {
namespace {

using Context = PayoutRows;

// Owns a BSTR for the length of one call. As a temporary it lives until the full expression ends,
// so b stays valid while the called method runs. It must not be copied, because both copies would
// free the same string.
struct Name {
  explicit Name(const wchar_t* s) : b(SysAllocString(s)) {}
  ~Name() { SysFreeString(b); }
  BSTR b;
};

TEST_F(Context, VariablesAnswerByTheirTypeAndPass) {
  CCoWyplataPQV& w = payout();
  setSlot(slot::kCalendarDays, 31);
  // Minutes are answered as hours in a currency value: 10080 / 60 = 168.
  setSlot(slot::kMinutesToWork, 10080);
  // 100 / 60 = 1.666..., which is expected back rounded to two places, as 1.67.
  setSlot(slot::kMinutesToWorkOutside, 100);
  w.SetRegister(slot::kMinimumWage, Zl(4242), kGenRegister);
  w.SetRegisterBool(slot::kSettleCommissions, 1, kGenRegister);
  w.PutFieldCurrency(L"wyp_Netto", Zl(3210), kSetWyplata);
  for (int d = 0; d < 3; ++d) w.GenerationDays()[d] = AbsenceDay(480, kDayHolidayLeave);
  w.GenerationDays()[3] = AbsenceDay(0, kDayHolidayLeave);  // leave without hours does not count
  // Unlike leave, a sick day counts even with 0 here, so the expected number is 1.
  w.GenerationDays()[4] = AbsenceDay(0, kDaySickness);
  w.Names().last = L"Kowalska";

  CY cy{};
  LONG n = 0;
  VARIANT_BOOL yes = 0;
  DATE date = 0;
  // The name exists but holds an integer, so the currency getter refuses it with E_INVALIDARG. A
  // name that matches nothing gives E_FAIL instead, and the lower-case spelling below shows that
  // matching is case-sensitive.
  EXPECT_EQ(w.WartoscZmiennejCy(Name(L"Kalendarz - dni w miesiącu").b, &cy), E_INVALIDARG);
  EXPECT_EQ(w.WartoscZmiennejInt(Name(L"Kalendarz - dni w miesiącu").b, &n), S_OK);
  EXPECT_EQ(n, 31);
  EXPECT_EQ(w.WartoscZmiennejInt(Name(L"kalendarz - dni w miesiącu").b, &n), E_FAIL);
  EXPECT_EQ(w.WartoscZmiennejInt(Name(L"Kalendarz - dni w miesiącu").b, nullptr), E_INVALIDARG);
  EXPECT_EQ(w.WartoscZmiennejCy(Name(L"Kalendarz - godzin do przepracowania").b, &cy), S_OK);
  EXPECT_EQ(cy.int64, Zl(168).int64);
  EXPECT_EQ(w.WartoscZmiennejCy(Name(L"Kalendarz - godzin do przepracowania poza umową").b, &cy), S_OK);
  EXPECT_EQ(cy.int64, Zl(1, 67).int64);
  EXPECT_EQ(w.WartoscZmiennejCy(Name(L"Parametry - płaca minimalna").b, &cy), S_OK);
  EXPECT_EQ(cy.int64, Zl(4242).int64);
  EXPECT_EQ(w.WartoscZmiennejInt(Name(L"Absencje - dni urlopu wypoczynkowego").b, &n), S_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(w.WartoscZmiennejInt(Name(L"Absencje - dni choroby").b, &n), S_OK);
  EXPECT_EQ(n, 1);
  // Nothing in this test sets the 70 or the payout date checked below; both rest on the fixture's
  // starting state.
  EXPECT_EQ(w.WartoscZmiennejInt(Name(L"Umowa - id").b, &n), S_OK);
  EXPECT_EQ(n, 70);
  // The register was given 1, but VARIANT_TRUE is -1, so the getter has to convert the value
  // rather than pass it through.
  EXPECT_EQ(w.WartoscZmiennejBool(Name(L"Wypłata - rozlicza prowizje").b, &yes), S_OK);
  EXPECT_EQ(yes, VARIANT_TRUE);
  EXPECT_EQ(w.WartoscZmiennejBool(Name(L"Wypłata - rozlicza ECP").b, &yes), S_OK);
  EXPECT_EQ(yes, VARIANT_FALSE);
  EXPECT_EQ(w.WartoscZmiennejDate(Name(L"Wypłata - data wypłaty").b, &date), S_OK);
  EXPECT_EQ(date, Day(2024, 5, 31));
  EXPECT_EQ(w.WartoscZmiennejDate(Name(L"Umowa - id").b, &date), E_INVALIDARG);
  // The caller owns the returned string and has to free it.
  BSTR text = nullptr;
  EXPECT_EQ(w.WartoscZmiennejString(Name(L"Pracownik - nazwisko").b, &text), S_OK);
  EXPECT_EQ(std::wstring(text), L"Kowalska");
  SysFreeString(text);

  // A payout amount is not there during the taxable pass.
  w.SetPass(kPassMemberTaxable);
  // Seeded so that the next check proves a refused call leaves the out value as it was.
  cy = Zl(1);
  EXPECT_EQ(w.WartoscZmiennejCy(Name(L"Wypłata - netto").b, &cy), E_INVALIDARG);
  EXPECT_EQ(cy.int64, Zl(1).int64);
  w.SetPass(kPassMemberAfterTax);
  EXPECT_EQ(w.WartoscZmiennejCy(Name(L"Wypłata - netto").b, &cy), S_OK);
  EXPECT_EQ(cy.int64, Zl(3210).int64);
  w.PutFieldLong(L"wyp_Status", 128, kSetWyplata);  // found negative: reads 0
  EXPECT_EQ(w.WartoscZmiennejCy(Name(L"Wypłata - netto").b, &cy), S_OK);
  EXPECT_EQ(cy.int64, 0);
}

TEST_F(Context, ComponentValuesForScripts) {
  add({990, L"Opodatkowany"});
  add({991, L"Nieopodatkowany", 0, 0, 0, 0, false});
  CCoWyplataPQV& w = payout();
  ASSERT_EQ(w.PutComponentValue(990, -1, Zl(12)), S_OK);
  ASSERT_EQ(w.PutComponentValue(991, -1, Zl(7)), S_OK);
  CY v{};
  EXPECT_EQ(w.WartoscSkladnika(Name(L"Opodatkowany").b, &v), E_INVALIDARG);  // no calculation running
  w.SetPass(kPassMemberTaxable);
  EXPECT_EQ(w.WartoscSkladnika(Name(L"Opodatkowany").b, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(12).int64);
  // An untaxed component cannot be read during the taxable pass; the same component answers 7 once
  // the pass is after tax.
  EXPECT_EQ(w.WartoscSkladnika(Name(L"Nieopodatkowany").b, &v), E_INVALIDARG);
  w.SetPass(kPassMemberAfterTax);
  EXPECT_EQ(w.WartoscSkladnikaNom(Name(L"Nieopodatkowany").b, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(7).int64);
  // An unknown component is no error: S_FALSE passes a SUCCEEDED test, and the 7 left in v is
  // overwritten with 0.
  EXPECT_EQ(w.WartoscSkladnika(Name(L"Nieznany").b, &v), S_FALSE);
  EXPECT_EQ(v.int64, 0);
  EXPECT_EQ(w.WartoscSkladnika(Name(L"Opodatkowany").b, nullptr), E_INVALIDARG);
  // A component still being evaluated has no final value, so a formula that leads back to it gets
  // a failure, not a number.
  w.SetEvaluationState(L"Opodatkowany", kEvalRunning);
  EXPECT_EQ(w.WartoscSkladnika(Name(L"Opodatkowany").b, &v), E_FAIL);
}

TEST_F(Context, FreeQueriesOnlyReadAndGiveMoneyOnlyForMoney) {
  add({992, L"Pensja"});
  CCoWyplataPQV& w = payout();
  struct Case {
    const wchar_t* sql;
    HRESULT hr;
    CY value;
  };
  // A result that is not of type money succeeds with 0, as does a query without rows. Forbidden
  // words inside a quoted literal do no harm: that query runs and counts the one component added
  // above. An empty text is refused like a writing statement.
  const Case cases[] = {
      {L"SELECT 5", S_OK, Zl(0)},
      {L"SELECT CAST(5 AS money)", S_OK, Zl(5)},
      {L"SELECT CAST(5 AS money) FROM plb_Skladnik WHERE sp_Id = -1", S_OK, Zl(0)},
      {L"SELECT CAST(COUNT(*) AS money) FROM plb_Skladnik WHERE sp_Nazwa <> 'delete; drop'", S_OK, Zl(1)},
      {L"UPDATE plb_Skladnik SET sp_Nazwa = N'x'", E_ACCESSDENIED, Zl(0)},
      {L"SELECT 1; DELETE FROM plb_Skladnik", E_ACCESSDENIED, Zl(0)},
      {L"SELECT * INTO kopia FROM plb_Skladnik", E_ACCESSDENIED, Zl(0)},
      {L"DELETE FROM plb_Skladnik", E_ACCESSDENIED, Zl(0)},
      {L"", E_ACCESSDENIED, Zl(0)},
  };
  for (const Case& c : cases) {
    // Starting from 9 shows that refused queries also reset the out value to 0.
    CY v = Zl(9);
    EXPECT_EQ(w.WartoscZapytaniaSQL(Name(c.sql).b, &v), c.hr) << c.sql;
    EXPECT_EQ(v.int64, c.value.int64) << c.sql;
  }
  EXPECT_EQ(w.WartoscZapytaniaSQL(Name(L"SELECT 1").b, nullptr), E_INVALIDARG);
  CY count{};
  // The UPDATE would have renamed this row and a DELETE removed it, so a count of 1 shows that
  // neither ran.
  ASSERT_EQ(w.WartoscZapytaniaSQL(Name(L"SELECT CAST(COUNT(*) AS money) FROM plb_Skladnik WHERE sp_Nazwa = N'Pensja'").b,
                                  &count),
            S_OK);
  EXPECT_EQ(count.int64, Zl(1).int64);  // nothing was changed

  BSTR xml = nullptr;
  // The query carries no FOR XML clause of its own, yet the column comes back as an attribute.
  ASSERT_EQ(w.WartoscZapytaniaSQL_ForXML(Name(L"SELECT sp_Id FROM plb_Skladnik").b, &xml), S_OK);
  EXPECT_NE(std::wstring(xml).find(L"sp_Id=\"992\""), std::wstring::npos) << xml;
  SysFreeString(xml);
  EXPECT_EQ(w.WartoscZapytaniaSQL_ForXML(Name(L"DROP TABLE plb_Skladnik").b, &xml), E_ACCESSDENIED);
}

// The year's sums so far take the employee's rows of the year up to the date only, without the
// payout left out; other incomes of type 0 only, by year or by month.
TEST_F(Context, YearSumsSoFarTakeOnlyTheEmployeesRowsOfTheYear) {
  for (const wchar_t* sql : {
           L"INSERT INTO plb_Umowa (up_Id, up_IdPracownika, up_Numer, up_DataOd) VALUES (80, 8, 'U/80', '2020-01-01')",
           L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_DataWyplaty) VALUES (2, '2024-02-01', '2024-02-29'), "
           L"(3, '2023-12-01', '2023-12-29'), (4, '2024-06-01', '2024-06-10')",
           L"UPDATE plb_Wyplata SET wyp_PodstUbEmerRent = 50 WHERE wyp_Id = 10",
           L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy, wyp_PodstUbEmerRent, wyp_PodstUbFEP) VALUES "
           L"(11, 2, 70, 1000, 10), (12, 1, 70, 200, 20), (13, 1, 80, 5000, 40), (14, 3, 70, 700, 80), (15, 4, 70, 900, 160)",
           L"INSERT INTO pr_InneDochody (pid_Id, pid_IdPracownika, pid_Rok, pid_Miesiac, pid_Typ, pid_Kwota) VALUES "
           L"(1, 7, 2024, 5, 0, 100), (2, 7, 2024, 3, 0, 20), (3, 7, 2024, 5, 1, 4000), (4, 7, 2023, 5, 0, 300), "
           L"(5, 8, 2024, 5, 0, 5000)",
       })
    exec(sql);
  CCoWyplataPQV& w = payout();
  const DATE end = Day(2024, 5, 31);
  // Payout 10 with its 50 is left out, 13 belongs to employee 8, 14 was paid in 2023 and 15 after
  // the end date. That leaves 1000 + 200 = 1200, stored in register 64.
  ASSERT_EQ(w.StorePensionBaseSoFar(7, 10, end, kGenRegister), S_OK);
  EXPECT_EQ(w.RegisterCurrency(64, kGenRegister).int64, Zl(1200).int64);
  // Here payout 12 is the one left out, so of the listed rows just the 10 of payout 11 remains.
  // The amounts double from row to row, so a wrong sum tells which rows slipped in.
  ASSERT_EQ(w.StoreFepBaseSoFar(7, 12, end, kGenRegister), S_OK);
  EXPECT_EQ(w.RegisterCurrency(65, kGenRegister).int64, Zl(10).int64);
  struct Case {
    LONG employee;
    bool monthly;
    int64_t zl;
  };
  // For employee 7, May gives 100 and the year 100 + 20 = 120; the 4000 is of type 1 and the 300
  // belongs to 2023. Employee 9 has no rows, which is a success with 0.
  for (const Case& c : {Case{7, true, 100}, Case{7, false, 120}, Case{8, true, 5000}, Case{9, false, 0}}) {
    CY sum{};
    ASSERT_EQ(w.SumOtherIncomes(&sum, c.employee, end, c.monthly), S_OK);
    EXPECT_EQ(sum.int64, Zl(c.zl).int64) << c.employee << (c.monthly ? " monthly" : " yearly");
  }
}

TEST_F(Context, JubileeBaseGradeRateAndSeniority) {
  Component fixed{993, L"Stałe do jubileuszowej"};
  fixed.jub = true;
  Component hourly{994, L"Godzinowe", 0, 0, 2};
  add(fixed);
  add(hourly);
  exec(L"INSERT INTO plb_ListaPlac (lp_Id, lp_Miesiac, lp_DataWyplaty) VALUES "
       L"(2, '2024-03-01', '2024-03-29'), (3, '2024-01-01', '2024-01-31')");
  exec(L"INSERT INTO plb_Wyplata (wyp_Id, wyp_IdListyPlac, wyp_IdUmowy) VALUES (11, 2, 70), (12, 3, 70)");
  exec(L"INSERT INTO plb_WyplataSkladnik (wyps_Id, wyps_IdWyplaty, wyps_IdSkladnika, wyps_Typ, wyps_Opodatkowany, "
       L"wyps_WartoscFin) VALUES (500, 11, 993, 0, 1, 300), (501, 12, 993, 0, 1, 900)");
  // The monthly maximum of 5000 differs clearly from the hourly 31.50, so choosing the wrong
  // column would show.
  exec(L"INSERT INTO sl_StawkaZaszeregowania (sza_Id, sza_Nazwa, sza_GodzinowaMin, sza_GodzinowaMax, sza_MiesiecznaMax) "
       L"VALUES (1, N'I', 20, 31.5, 5000)");
  exec(L"INSERT INTO plb_UmowaDzialStanowisko (udz_Id, udz_IdUmowy, udz_IdKategorii, udz_DataOd) VALUES "
       L"(1, 70, 1, '2023-01-01')");
  CCoWyplataPQV& w = payout();
  CY v{};
  // The March payout falls within the three months before May and the January one does not. The
  // sum is divided by the length of the period, not by the number of payouts: 300 / 3 = 100.
  EXPECT_EQ(w.WartoscZmiennejCy(Name(L"Podstawa do nagrody jubileuszowej - stałe z 3 m-cy").b, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(100).int64);
  // Six months take in both payouts: (300 + 900) / 6 = 200.
  EXPECT_EQ(w.CalcJubileeBase(0, 6, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(200).int64);
  EXPECT_EQ(w.CalcJubileeBase(1, 3, &v), S_OK);  // no variable components
  EXPECT_EQ(v.int64, 0);

  // The grade of the component being evaluated: an hourly one takes the hourly rates.
  ASSERT_EQ(w.LoadComponentById(994, nullptr), S_OK);
  EXPECT_EQ(w.WartoscZmiennejCy(Name(L"Stawka zaszeregowania maksymalna").b, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(31, 50).int64);
  EXPECT_EQ(w.GetGradeRate(1051, &v), S_OK);
  EXPECT_EQ(v.int64, Zl(20).int64);
  // The component is not loaded again after this update. With sp_Cykl NULL the call still
  // succeeds, with a rate of 0.
  exec(L"UPDATE plb_Skladnik SET sp_Cykl = NULL WHERE sp_Id = 994");
  EXPECT_EQ(w.GetGradeRate(1052, &v), S_OK);
  EXPECT_EQ(v.int64, 0);

  // Seniority through the host's component; an unknown employee fails.
  LONG years = -1;
  // Failure HRESULTs are negative, so this accepts any error code without fixing which one.
  EXPECT_LT(w.WartoscZmiennejInt(Name(L"Pracownik - lata stażu (ogółem)").b, &years), 0);
  exec(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (7, N'Anna', N'Kowalska')");
  // The first job gives 5 full years outside the company. The second has no end date and runs on,
  // giving 4 full years by the end of May 2024, so the total is 9 and the company's share 4.
  exec(L"INSERT INTO pr_Zatrudnienie (pza_Id, pza_IdPracownika, pza_DataOd, pza_DataDo, pza_WFirmie) VALUES "
       L"(1, 7, '2010-01-01', '2014-12-31', 0), (2, 7, '2020-01-01', NULL, 1)");
  EXPECT_EQ(w.WartoscZmiennejInt(Name(L"Pracownik - lata stażu (ogółem)").b, &years), S_OK);
  EXPECT_EQ(years, 9);
  EXPECT_EQ(w.WartoscZmiennejInt(Name(L"Pracownik - lata stażu (w firmie)").b, &years), S_OK);
  EXPECT_EQ(years, 4);
}

}  // namespace
}  // namespace payout::testing
