// The records the payroll stand-in makes: column types as the payroll reads
// them, and nothing written when the input is refused.
#include "host/payroll/records.h"

#include <gtest/gtest.h>

#include "host/instance_testdb.h"
#include "host/payroll/sql.h"

namespace host::payroll {
namespace {

// Each test gets a fresh fixture, so the row counts below start from what that test alone has
// written. The calls under test write through the connection, and the checks read the tables back
// through the same one.
class Records : public ::testing::Test {
 protected:
  // The table name is joined into the SQL as it stands, so pass literals only.
  LONG count(const wchar_t* table) {
    return integer(open_rows(*c, std::wstring(L"SELECT COUNT(*) AS n FROM ") + table).get(), L"n");
  }
  // A valid person with the surname fixed to Nowak and without address parts, account or plan
  // participation; a test adds what it is about.
  static EmployeeData person(const wchar_t* first_name, Day born) {
    EmployeeData e;
    e.first_name = first_name;
    e.surname = L"Nowak";
    e.born = born;
    return e;
  }
  // Declared before the connection, so it is destroyed after it.
  host::testing::TestDatabase db;
  com::ComPtr<db::Connection> c = db.connect();
};

// The checks look at the variant's type, not its amount: a column made with the wrong SQL type
// would still hold a plausible number but reach its reader as another VARTYPE.
TEST_F(Records, AmountsReadAsCurrencyCountsAsIntegersSwitchesAsBooleans) {
  const LONG id = add_employee(*c, person(L"Anna", make_day(1990, 3, 15)));
  auto bo = open_rows(*c, L"SELECT * FROM pr_BO WHERE pbo_IdPracownika = " + std::to_wstring(id));
  // Stops the test here when the opening-balance row is missing, as the field reads below need a
  // current row.
  ASSERT_FALSE(bo->EndOfFile());
  for (const wchar_t* money : {L"pbo_PodstEmRe", L"pbo_ChorobaPodstawa", L"pbo_ChorPodst1", L"pbo_UrSklZm12"})
    EXPECT_EQ(value(bo.get(), money).vt, VT_CY) << money;
  for (const wchar_t* count : {L"pbo_DniChorobowe", L"pbo_ChorobaMiesiac", L"pbo_UrGodz7"})
    EXPECT_EQ(value(bo.get(), count).vt, VT_I4) << count;
  for (const wchar_t* sw : {L"pbo_ChorobaWOst3Mies", L"pbo_CiagloscZasChor", L"pbo_ChorWPodst3"})
    EXPECT_EQ(value(bo.get(), sw).vt, VT_BOOL) << sw;

  // The end, fraction and calendar keep their defaults, which the checks below expect back as
  // NULL, 1 and 1.
  ContractData k;
  k.employee = id;
  k.number = L"1/2025";
  k.from = make_day(2025, 1, 1);
  const LONG contract = add_contract(*c, k);
  auto u = open_rows(*c, L"SELECT * FROM plb_Umowa WHERE up_Id = " + std::to_wstring(contract));
  EXPECT_EQ(value(u.get(), L"up_ISPProg1").vt, VT_CY);
  EXPECT_EQ(value(u.get(), L"up_Uczen").vt, VT_I4);
  EXPECT_EQ(value(u.get(), L"up_CzyNaliczacEmer").vt, VT_BOOL);
  // VARIANT_TRUE is -1, so the flag is compared with it and not with 1.
  EXPECT_EQ(value(u.get(), L"up_CzyNaliczacEmer").boolVal, VARIANT_TRUE);
  EXPECT_EQ(value(u.get(), L"up_DataDo").vt, VT_NULL);
  auto cal = open_rows(*c, L"SELECT * FROM plb_UmowaKalendarz WHERE uk_IdUmowy = " + std::to_wstring(contract));
  EXPECT_EQ(integer(cal.get(), L"uk_WymiarLicznik"), 1);
  EXPECT_EQ(integer(cal.get(), L"uk_IdKalendarza"), 1);
}

// Rows written past the id counter (an import, an older build): the next
// record takes the id after them and moves the counter on; a counter ahead
// of the rows is kept.
TEST_F(Records, IdsNeverFallBehindTheRows) {
  const LONG first = add_employee(*c, person(L"Anna", make_day(1990, 3, 15)));
  // Inserted directly, so the id counter is not moved and now stands behind the rows.
  c->Execute(L"INSERT INTO pr_Pracownik (pr_Id, pr_Imie, pr_Nazwisko) VALUES (" + std::to_wstring(first + 5) +
                 L", N'Ewa', N'Lis')",
             nullptr, db::adExecuteNoRecords);
  EXPECT_EQ(add_employee(*c, person(L"Jan", make_day(1985, 5, 10))), first + 6);
  // The counter holds the next free id, not the last one used. With first = 1 the direct row has
  // id 6, Jan gets 7 and the counter must read 8.
  auto counter = open_rows(*c, L"SELECT pvn_NastepnyId FROM pv_NastepnyId WHERE pvn_Tabela = N'pr_pracownik'");
  EXPECT_EQ(integer(counter.get(), L"pvn_NastepnyId"), first + 7);
  // Now the counter is ahead of the rows: its 100 is to be given out as it is, not pulled back to
  // the highest id plus one.
  c->Execute(L"UPDATE pv_NastepnyId SET pvn_NastepnyId = 100 WHERE pvn_Tabela = N'pr_pracownik'", nullptr,
             db::adExecuteNoRecords);
  EXPECT_EQ(add_employee(*c, person(L"Olga", make_day(1980, 1, 2))), 100);
}

TEST_F(Records, RefusedInputWritesNothing) {
  EmployeeData e;
  e.first_name = L"Jan";
  e.surname = L"";
  EXPECT_THROW(add_employee(*c, e), com::com_error);
  EXPECT_EQ(count(L"pr_Pracownik"), 0);
  e.surname = L"Kowalski";
  // Only the surname has changed since the refusal, so the empty surname was its cause. This
  // employee carries the cases that follow.
  const LONG id = add_employee(*c, e);

  ContractData k;
  k.employee = id;
  k.number = L"1";
  k.from = make_day(2025, 1, 1);
  // 3/2 would be more than full time.
  k.fraction_n = 3;
  k.fraction_d = 2;
  EXPECT_THROW(add_contract(*c, k), com::com_error);
  // The denominator is still 2, so this is a valid half-time and the unknown calendar is the only
  // fault left.
  k.fraction_n = 1;
  k.calendar = 42;  // no such calendar
  EXPECT_THROW(add_contract(*c, k), com::com_error);
  // One employee is stored so far, so the next id belongs to nobody.
  k.employee = id + 1;
  k.calendar = 1;
  EXPECT_THROW(add_contract(*c, k), com::com_error);
  // A contract is two rows; both tables are counted so that a half-written one would show.
  EXPECT_EQ(count(L"plb_Umowa"), 0);
  EXPECT_EQ(count(L"plb_UmowaKalendarz"), 0);

  AbsenceData a;
  a.employee = id;
  a.kind = find_absence_kind("holiday");
  a.from = make_day(2025, 7, 1);
  a.to = make_day(2025, 7, 14);
  add_absence(*c, a);
  // Each case is set against the holiday of 1 to 14 July stored above, except the last, which
  // names an employee who does not exist.
  struct Case {
    LONG employee;
    Day from, to;
  } refused[] = {{id, make_day(2025, 7, 14), make_day(2025, 7, 20)},  // meets on its last day
                 {id, make_day(2025, 6, 1), make_day(2025, 8, 1)},   // around it
                 {id, make_day(2025, 8, 2), make_day(2025, 8, 1)},   // out of order
                 {id + 7, make_day(2025, 9, 1), make_day(2025, 9, 2)}};
  for (const Case& x : refused) {
    a.employee = x.employee;
    a.from = x.from;
    a.to = x.to;
    // Caught by hand instead of with EXPECT_THROW, because the error code is checked too.
    try {
      add_absence(*c, a);
      ADD_FAILURE() << "accepted " << x.from;
    } catch (const com::com_error& err) {
      EXPECT_EQ(err.hr(), E_INVALIDARG);
    }
  }
  EXPECT_EQ(count(L"ecp__Zapis"), 1);
  EXPECT_EQ(count(L"ecp_Absencja"), 1);
  a.employee = id;
  // Both ends of a period belong to it, so one ending on the 14th and one starting on the 15th do
  // not meet.
  a.from = make_day(2025, 7, 15);
  a.to = make_day(2025, 7, 15);
  EXPECT_GT(add_absence(*c, a), 0);  // the day after is free
  EXPECT_EQ(find_absence_kind("vacation"), nullptr);
}

// An account number is 26 digits whose check digits hold (ISO 13616 with
// "PL"); "PL" and blanks may be written with it. A postcode is NN-NNN.
TEST_F(Records, AccountNumbersAndPostcodes) {
  // With "PL" and the check digits moved to the end and P, L written as 25, 21, the number
  // 109010140000071219812874252161 leaves 1 when divided by 97. With 62 in place of 61 it leaves
  // 2, which is the second bad case below.
  const std::wstring digits = L"61109010140000071219812874";
  for (const wchar_t* good : {L"61109010140000071219812874", L"PL61 1090 1014 0000 0712 1981 2874",
                              L" PL 61 1090 1014 0000 0712 1981 2874 "})
    EXPECT_EQ(account_number(good), digits) << good;
  // In turn: empty, wrong check digits, one digit short, one too many, another country, dashes in
  // place of blanks, a letter at the end.
  for (const wchar_t* bad : {L"", L"62109010140000071219812874", L"6110901014000007121981287",
                             L"611090101400000712198128740", L"DE61109010140000071219812874",
                             L"61-1090-1014-0000-0712-1981-2874", L"6110901014000007121981287X"})
    EXPECT_EQ(account_number(bad), L"") << bad;
  for (const wchar_t* good : {L"00-001", L"99-999"}) EXPECT_TRUE(is_postcode(good)) << good;
  for (const wchar_t* bad : {L"", L"00001", L"000-01", L"0a-001", L"00-0011", L"00 001"})
    EXPECT_FALSE(is_postcode(bad)) << bad;
}

// The address is the employee's (type 3) with its first history row; the
// account the primary one in use with its history row; a bad one writes nothing.
TEST_F(Records, AnEmployeesAddressAndAccount) {
  EmployeeData e = person(L"Anna", make_day(1990, 3, 15));
  e.street = L"Polna 1";
  e.postcode = L"00-001";
  e.town = L"Warszawa";
  // Given with "PL" and blanks; the check on rb_Numer below expects the bare 26 digits.
  e.account = L"PL61 1090 1014 0000 0712 1981 2874";
  const LONG id = add_employee(*c, e);
  // The inner join gives no row when the history row is missing, so the assertion below covers
  // both tables.
  auto adr = open_rows(*c, L"SELECT * FROM adr__Ewid INNER JOIN adr_Historia ON adrh_IdAdresu = adr_Id WHERE "
                           L"adr_IdObiektu = " + std::to_wstring(id));
  ASSERT_FALSE(adr->EndOfFile());
  EXPECT_EQ(integer(adr.get(), L"adr_TypAdresu"), kAddressOfEmployee);
  EXPECT_EQ(value(adr.get(), L"adr_Adres").to_wstring(), L"Polna 1");
  EXPECT_EQ(value(adr.get(), L"adr_Kod").to_wstring(), L"00-001");
  EXPECT_EQ(value(adr.get(), L"adr_Miejscowosc").to_wstring(), L"Warszawa");
  EXPECT_EQ(value(adr.get(), L"adr_NazwaPelna").to_wstring(), L"Anna Nowak");
  // Needs no condition on the employee: this is the only account in the database so far.
  auto rb = open_rows(*c, L"SELECT * FROM rb__RachBankowy INNER JOIN rb_RachBankowyHistoria ON rbh_IdRachunku = rb_Id");
  ASSERT_FALSE(rb->EndOfFile());
  EXPECT_EQ(value(rb.get(), L"rb_Numer").to_wstring(), L"61109010140000071219812874");
  EXPECT_EQ(integer(rb.get(), L"rb_IdObiektu"), id);
  EXPECT_EQ(integer(rb.get(), L"rb_TypObiektu"), kAccountOfEmployee);
  EXPECT_TRUE(value(rb.get(), L"rb_Podstawowy").to_bool());
  EXPECT_EQ(value(rb.get(), L"rb_Status").to_wstring(), L"N");

  // One fault per pair: wrong check digits, then a postcode without its dash. The empty string
  // beside it means "not given" and is accepted, so it cannot be the cause.
  for (auto bad : {std::pair{L"62109010140000071219812874", L""}, std::pair{L"", L"00001"}}) {
    EmployeeData b = person(L"Ewa", make_day(1990, 3, 15));
    b.account = bad.first;
    b.postcode = bad.second;
    EXPECT_THROW(add_employee(*c, b), com::com_error);
  }
  EXPECT_EQ(count(L"pr_Pracownik"), 1);
  EXPECT_EQ(count(L"adr__Ewid"), 1);
  EXPECT_EQ(count(L"rb__RachBankowy"), 1);
  // Without an account, no account row.
  add_employee(*c, person(L"Ola", make_day(1991, 1, 1)));
  EXPECT_EQ(count(L"rb__RachBankowy"), 1);
  // The address and its history row are made even when no part of the address is given, so Ola's
  // is the second.
  EXPECT_EQ(count(L"adr_Historia"), 2);
}

// Nothing of a person's before the birth; one employment contract at a time.
TEST_F(Records, DatesInOrderWithThePerson) {
  const LONG id = add_employee(*c, person(L"Anna", make_day(1990, 3, 15)));
  ContractData k;
  k.employee = id;
  k.from = make_day(1990, 3, 14);
  EXPECT_THROW(add_contract(*c, k), com::com_error);
  AbsenceData a;
  a.employee = id;
  a.kind = find_absence_kind("care");
  a.from = make_day(1990, 3, 14);
  // The period runs past the birth, so its start alone is what gets it refused.
  a.to = make_day(1990, 3, 20);
  EXPECT_THROW(add_absence(*c, a), com::com_error);
  EXPECT_EQ(count(L"plb_Umowa") + count(L"ecp__Zapis"), 0);
  a.from = make_day(1990, 3, 15);  // the day of the birth
  EXPECT_GT(add_absence(*c, a), 0);

  k.number = L"1/2025";
  k.from = make_day(2025, 1, 1);
  k.to = make_day(2025, 12, 31);
  const LONG first = add_contract(*c, k);
  k.number = L"2/2027";
  k.from = make_day(2027, 1, 1);
  k.to.reset();
  add_contract(*c, k);
  // Set against two stored contracts: all of 2025, and open-ended from 2027-01-01.
  struct Case {
    Day from;
    std::optional<Day> to;
    bool refused;
  } cases[] = {{make_day(2024, 1, 1), make_day(2025, 1, 1), true},     // meets the first on its first day
               {make_day(2025, 12, 31), make_day(2026, 6, 30), true},  // and on its last
               {make_day(2024, 1, 1), std::nullopt, true},             // open-ended, over both
               {make_day(2030, 1, 1), make_day(2030, 1, 31), true},    // within the open-ended one
               {make_day(2026, 1, 1), make_day(2026, 12, 31), false},  // between them
               {make_day(2024, 1, 1), make_day(2024, 12, 31), false}};
  for (const Case& x : cases) {
    // Copied for the employee; only the period differs from case to case.
    ContractData n = k;
    n.from = x.from;
    n.to = x.to;
    try {
      require_no_overlapping_contract(*c, n);
      // Reached only when nothing was thrown, so a case marked as refused fails here.
      EXPECT_FALSE(x.refused) << "accepted from " << x.from;
    } catch (const com::com_error& err) {
      EXPECT_TRUE(x.refused) << "refused from " << x.from;
      EXPECT_EQ(err.hr(), E_INVALIDARG);
    }
  }
  // June 2025 lies within the first contract alone, so the message must name that one, with its
  // id, number and dates.
  try {
    ContractData n = k;
    n.from = make_day(2025, 6, 1);
    n.to = make_day(2025, 6, 30);
    require_no_overlapping_contract(*c, n);
    ADD_FAILURE() << "accepted";
  } catch (const com::com_error& err) {
    EXPECT_EQ(err.description(), L"the contract overlaps contract " + std::to_wstring(first) +
                                     L" (1/2025) of the employee, from 2025-01-01 to 2025-12-31");
  }
  // another employee's contracts are no matter
  k.employee = add_employee(*c, person(L"Jan", make_day(1990, 3, 15)));
  // The end was reset above, so this period is open-ended and would meet both of Anna's contracts
  // if the employee were not looked at.
  k.from = make_day(2025, 6, 1);
  EXPECT_NO_THROW(require_no_overlapping_contract(*c, k));
}

}  // namespace
}  // namespace host::payroll
