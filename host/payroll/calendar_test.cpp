// Poland's holidays, the working days of the months of 2024 to 2026 and an
// employee's day records from contracts and time records.
#include "host/payroll/calendar.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/instance_testdb.h"
#include "host/payroll/records.h"
#include "platform/com/datetime.h"

namespace host::payroll {
namespace {

// Keeps only the yyyy-mm-dd part, so a failed comparison prints a readable date instead of a day
// number.
std::wstring iso(Day d) { return com::date_to_iso(date_of(d)).substr(0, 10); }

EmployeeData person(const wchar_t* first, const wchar_t* last, Day born, bool woman) {
  EmployeeData e;
  e.first_name = first;
  e.surname = last;
  e.born = born;
  e.woman = woman;
  return e;
}

// A full-time contract unless a fraction is given: half time is passed as n = 1, d = 2. The fields
// not set here keep the defaults of ContractData, so a test that needs an end date has to set it
// itself.
ContractData contract(LONG employee, const wchar_t* number, Day from, LONG n = 1, LONG d = 1) {
  ContractData k;
  k.employee = employee;
  k.number = number;
  k.from = from;
  k.fraction_n = n;
  k.fraction_d = d;
  return k;
}

TEST(Holidays, EasterAndTheMovableFeasts) {
  struct Case {
    int year;
    const wchar_t *easter_monday, *corpus_christi;
  } cases[] = {{2024, L"2024-04-01", L"2024-05-30"}, {2025, L"2025-04-21", L"2025-06-19"},
               {2026, L"2026-04-06", L"2026-06-04"}};
  for (const Case& c : cases) {
    const Day easter = easter_sunday(c.year);
    // Weekdays count from Monday as 0, so a Sunday is 6.
    EXPECT_EQ(weekday(easter), 6) << c.year;
    EXPECT_EQ(iso(easter + 1), c.easter_monday);
    // Corpus Christi falls 60 days after Easter Sunday: in 2025, 20 April plus 60 days is 19 June.
    EXPECT_EQ(iso(easter + 60), c.corpus_christi);
    EXPECT_TRUE(is_public_holiday(easter + 1));
    EXPECT_TRUE(is_public_holiday(easter + 60));
  }
}

TEST(Holidays, ChristmasEveIsFreeFrom2025) {
  EXPECT_FALSE(is_public_holiday(make_day(2024, 12, 24)));
  EXPECT_TRUE(is_public_holiday(make_day(2025, 12, 24)));
  EXPECT_TRUE(is_public_holiday(make_day(2026, 12, 24)));
  EXPECT_FALSE(is_public_holiday(make_day(2010, 1, 6)));  // Epiphany from 2011
  EXPECT_TRUE(is_public_holiday(make_day(2011, 1, 6)));
  // The lists hold the feasts that fall on Sundays too, such as Easter Sunday. The step from 13 to
  // 14 is Christmas Eve, which counts from 2025.
  EXPECT_EQ(public_holidays(2024).size(), 13u);
  EXPECT_EQ(public_holidays(2025).size(), 14u);
  // The Tuesday after Easter Monday, 21 April 2025: the feast must not run on for another day.
  EXPECT_FALSE(is_public_holiday(make_day(2025, 4, 22)));
}

// Working days of each month under the basic calendar (Monday to Friday,
// 8 hours), a holiday on a Saturday taking another day off.
TEST(Calendar, WorkingDaysOfEachMonth2024To2026) {
  // The pattern has one digit per weekday from Monday on: five working days, then 1 for Saturday
  // and 2 for Sunday. The norm of a working day is 480 minutes.
  const Calendar basic(1, L"0000012", 480, 0);
  const int expected[3][12] = {
      {21, 21, 21, 21, 20, 20, 23, 21, 21, 23, 19, 20},  // 2024: 6 January a Saturday
      {21, 20, 21, 21, 20, 20, 23, 20, 22, 23, 18, 20},  // 2025: 3 May, 1 November Saturdays; 24 December
      {20, 20, 22, 21, 20, 21, 23, 20, 22, 22, 20, 20},  // 2026: 15 August, 26 December Saturdays
  };
  for (int y = 0; y < 3; ++y) {
    LONG year_days = 0;
    for (int m = 1; m <= 12; ++m) {
      const int year = 2024 + y;
      const Day first = make_day(year, m, 1), last = make_day(year, m, com::days_in_month(year, m));
      // January 2025 has 23 days from Monday to Friday; 1 and 6 January fall among them, which
      // leaves 21. November 2025 has 20: 11 November takes one, and the Saturday holiday of 1
      // November takes another, which leaves 18.
      EXPECT_EQ(basic.working_days(first, last), expected[y][m - 1]) << year << "-" << m;
      EXPECT_EQ(basic.norm_minutes(first, last), expected[y][m - 1] * 480) << year << "-" << m;
      // Sums what the calendar answers, not the table, so the yearly total checks the twelve
      // monthly figures a second time.
      year_days += basic.working_days(first, last);
    }
    const LONG year_total[] = {251, 249, 251};
    EXPECT_EQ(year_days, year_total[y]);
  }
  // January 2025: 21 days, 168 hours.
  EXPECT_EQ(basic.norm_minutes(make_day(2025, 1, 1), make_day(2025, 1, 31)), 168 * 60);
}

TEST(Calendar, DayTypesAndTheDayOffForASaturdayHoliday) {
  const Calendar basic(1, L"0000012", 480, 0);
  EXPECT_EQ(basic.day(make_day(2025, 4, 21)).type, kHoliday);
  // This holiday is a Monday, so the zero norm comes from the feast and not from the weekday
  // pattern.
  EXPECT_EQ(basic.day(make_day(2025, 4, 21)).norm, 0);
  EXPECT_EQ(basic.day(make_day(2025, 4, 19)).type, kFreeDay);   // Saturday
  EXPECT_EQ(basic.day(make_day(2025, 4, 20)).type, kHoliday);   // Easter Sunday
  EXPECT_EQ(basic.day(make_day(2025, 4, 22)).norm, 480);
  // 3 May 2025 is a Saturday: Friday 2 May is given off; 1 November 2025
  // has no working day before it in November, so Monday 3 November is.
  EXPECT_TRUE(basic.day(make_day(2025, 5, 2)).extra_day_off);
  // The day given off is typed as a free day, not as a holiday; extra_day_off is what tells it
  // from an ordinary Saturday.
  EXPECT_EQ(basic.day(make_day(2025, 5, 2)).type, kFreeDay);
  EXPECT_TRUE(basic.day(make_day(2025, 11, 3)).extra_day_off);
  // One Saturday holiday gives one day off, so the next day is a plain working day again.
  EXPECT_FALSE(basic.day(make_day(2025, 11, 4)).extra_day_off);
  // A changed day wins.
  const Calendar changed(2, L"0000012", 480, 0, {{make_day(2025, 5, 2), CalendarDay{kWorkingDay, 480, 0, false}}});
  // Without the listed change this is the day off checked above; the entry restores the full norm.
  EXPECT_EQ(changed.day(make_day(2025, 5, 2)).norm, 480);
  // A pattern of five digits instead of seven is refused by the constructor, so no calendar with
  // undefined weekdays comes to exist.
  EXPECT_THROW(Calendar(3, L"00000", 480, 0), com::com_error);
}

// Each test gets a new fixture object and with it a database of its own, so rows added by one test
// do not reach another. The order of the members matters: the connection is made from db, so db
// must be declared first, and it is then destroyed after the connection is released.
class EmployeeDays : public ::testing::Test {
 protected:
  host::testing::TestDatabase db;
  com::ComPtr<db::Connection> c = db.connect();
};

TEST_F(EmployeeDays, AMonthWithoutTimeRecordsIsWorkedAtTheNorm) {
  const LONG e = add_employee(*c, person(L"Anna", L"Nowak", make_day(1990, 3, 15), true));
  add_contract(*c, contract(e, L"1/2025", make_day(2025, 1, 1)));
  EmployeeCalendar cal(c, e);
  LONG minutes = 0, days = 0;
  cal.norm_between(make_day(2025, 1, 1), make_day(2025, 1, 31), make_day(2025, 1, 1), &minutes, &days);
  // 21 working days of 480 minutes are 10080 minutes, which is 168 hours.
  EXPECT_EQ(minutes, 168 * 60);
  EXPECT_EQ(days, 21);
  const DayRecord& d = cal.day(make_day(2025, 1, 2));
  EXPECT_EQ(d.type, kWorkingDay);
  EXPECT_EQ(d.norm, 480);
  // The employee has no time record, so the worked time is taken from the norm and the day does
  // not count as changed.
  EXPECT_EQ(d.worked, 480);
  EXPECT_FALSE(d.changed);
  EXPECT_EQ(cal.day(make_day(2025, 1, 6)).worked, 0);  // Epiphany
  // The day before the contract starts. It is a Tuesday and would be a working day, but without a
  // contract the record carries contract 0 and no norm.
  EXPECT_EQ(cal.day(make_day(2024, 12, 31)).contract, 0);
  EXPECT_EQ(cal.day(make_day(2024, 12, 31)).norm, 0);
}

TEST_F(EmployeeDays, AHalfTimeContractHalvesTheNorms) {
  const LONG e = add_employee(*c, person(L"Jan", L"Kowalski", make_day(1985, 7, 1), false));
  add_contract(*c, contract(e, L"2/2025", make_day(2025, 1, 1), 1, 2));
  EmployeeCalendar cal(c, e);
  LONG minutes = 0, days = 0;
  cal.norm_between(make_day(2025, 1, 1), make_day(2025, 1, 31), make_day(2025, 1, 1), &minutes, &days);
  // 21 days of 240 minutes are 5040, which is 84 hours. The fraction shortens each day's norm and
  // leaves the number of working days as it is.
  EXPECT_EQ(minutes, 84 * 60);
  EXPECT_EQ(days, 21);
  EXPECT_EQ(cal.day(make_day(2025, 1, 2)).norm, 240);
  EXPECT_EQ(cal.day(make_day(2025, 1, 2)).fraction_d, 2);
}

TEST_F(EmployeeDays, WorkRecordsReplaceThePlannedDay) {
  const LONG e = add_employee(*c, person(L"Jan", L"Kowalski", make_day(1985, 7, 1), false));
  add_contract(*c, contract(e, L"3/2025", make_day(2025, 1, 1)));
  // One work record (kind 0) that starts and ends on the same day. The times are minutes from
  // midnight: 720 to 1320 is 12:00 to 22:00, which makes the 600 minutes worked.
  c->Execute(L"INSERT INTO ecp__Zapis (ecp_Id, ecp_IdPrac, ecp_Data, ecp_DataDo, ecp_RodzajZapisu, ecp_Minuty, "
             L"ecp_MinutyNocne, ecp_NadgodzinyPlatne, ecp_GodzOd, ecp_GodzDo) VALUES (900, ?, ?, ?, 0, 600, 60, 120, 720, 1320)",
             {com::Variant(int32_t{e}), com::Variant::from_date(date_of(make_day(2025, 1, 7))),
              com::Variant::from_date(date_of(make_day(2025, 1, 7)))},
             nullptr, db::adExecuteNoRecords);
  EmployeeCalendar cal(c, e);
  const DayRecord& d = cal.day(make_day(2025, 1, 7));
  EXPECT_TRUE(d.changed);
  EXPECT_EQ(d.worked, 600);
  EXPECT_EQ(d.night_worked, 60);
  EXPECT_EQ(d.paid_overtime, 120);
  ASSERT_EQ(d.worked_ranges.size(), 1u);
  EXPECT_EQ(d.worked_ranges[0].start, 720);
  // The record covers 7 January alone; the next day has none and is still worked at its norm.
  EXPECT_EQ(cal.day(make_day(2025, 1, 8)).worked, 480);
}

// What one employee's calendar read is kept for the next ones of the
// connection: each change of the rows it is made of shows in the next.
TEST_F(EmployeeDays, ANewCalendarSeesEveryChangeOfItsRows) {
  const LONG e = add_employee(*c, person(L"Jan", L"Kowalski", make_day(1985, 7, 1), false));
  const LONG k = add_contract(*c, contract(e, L"4/2025", make_day(2025, 1, 1)));
  // A second connection to the same database makes some of the changes, so what is kept for c
  // cannot rest on c's own writes alone.
  auto other = db.connect();
  const Day day = make_day(2025, 1, 7);
  const com::Variant on = com::Variant::from_date(date_of(day));
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool(const DayRecord&)> seen;
  };
  // The cases run in this order on one database, and each starts from what the one before left:
  // record 901 is added, then updated, then turned into an absence. Moving or removing a case
  // changes what the later ones start from.
  const Case cases[] = {
      {"a work record added",
       [&] {
         c->Execute(L"INSERT INTO ecp__Zapis (ecp_Id, ecp_IdPrac, ecp_Data, ecp_DataDo, ecp_RodzajZapisu, ecp_Minuty) "
                    L"VALUES (901, ?, ?, ?, 0, 300)",
                    {com::Variant(int32_t{e}), on, on}, nullptr, db::adExecuteNoRecords);
       },
       [](const DayRecord& d) { return d.worked == 300; }},
      {"the record changed by another connection",
       [&] { other->Execute(L"UPDATE ecp__Zapis SET ecp_Minuty = 200 WHERE ecp_Id = 901"); },
       [](const DayRecord& d) { return d.worked == 200; }},
      {"the record made an absence",
       [&] {
         c->Execute(L"UPDATE ecp__Zapis SET ecp_RodzajZapisu = 1 WHERE ecp_Id = 901");
         // The absence takes two rows: the record's kind set to 1, and a row here that points to
         // it and gives the kind of absence.
         c->Execute(L"INSERT INTO ecp_Absencja (ecpa_Id, ecpa_IdZapis, ecpa_Rodzaj) VALUES (1, 901, 1)");
       },
       [](const DayRecord& d) { return d.absence && d.absence->kind == 1; }},
      {"the days settled", [&] {
         c->Execute(L"INSERT INTO ecp_Blokada (ecpb_Id, ecpb_IdPrac, ecpb_IdObiektu, ecpb_RodzajObiektu, ecpb_Od, ecpb_Do) "
                    L"VALUES (1, ?, 1, 1, ?, ?)",
                    {com::Variant(int32_t{e}), on, on}, nullptr, db::adExecuteNoRecords);
       },
       [](const DayRecord& d) { return d.settled; }},
      {"the contract ended before the day",
       [&] {
         // Ended on 5 January, the contract no longer covers 7 January, so the day has no
         // contract.
         c->Execute(L"UPDATE plb_Umowa SET up_DataRozwiazania = '2025-01-05' WHERE up_Id = ?", {com::Variant(int32_t{k})},
                    nullptr, db::adExecuteNoRecords);
       },
       [](const DayRecord& d) { return d.contract == 0; }},
      {"the calendar's day changed",
       [&] {
         // Takes back the previous case and then deletes the time records, because the calendar's
         // own day type would not show on a day without a contract or with a record on it.
         c->Execute(L"UPDATE plb_Umowa SET up_DataRozwiazania = NULL WHERE up_Id = ?", {com::Variant(int32_t{k})},
                    nullptr, db::adExecuteNoRecords);
         c->Execute(L"DELETE FROM ecp_Absencja");
         c->Execute(L"DELETE FROM ecp__Zapis");
         other->Execute(L"INSERT INTO kal_Dzien (kald_IdKalendarza, kald_Data, kald_Typ) VALUES (1, '2025-01-07', 1)");
       },
       [](const DayRecord& d) { return d.type == kFreeDay && d.worked == 0; }},
  };
  for (const Case& x : cases) {
    SCOPED_TRACE(x.what);
    // The condition must be false before the change; otherwise its being true afterwards would
    // prove nothing. This read also leaves rows kept for the connection, which the second read
    // must not answer from once they have changed. The temporary calendar lives to the end of the
    // statement, so the day record handed to seen stays valid.
    EXPECT_FALSE(x.seen(EmployeeCalendar(c, e).day(day)));
    x.change();
    EXPECT_TRUE(x.seen(EmployeeCalendar(c, e).day(day)));
  }
}

}  // namespace
}  // namespace host::payroll
