// The work-calendar model: Poland's public holidays, work calendars with a
// week pattern and day norms, and per employee and day the record the
// payroll reads, made from the employee's contracts, their calendars and
// working-time fractions (plb_UmowaKalendarz) and the time records
// (ecp__Zapis, ecp_Absencja). A day without time records under a contract
// is a day of work at the norm.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace host::payroll {

// A whole day: days since 1899-12-30 (the integer part of an OLE date).
using Day = long;
Day day_of(DATE date);
DATE date_of(Day day);
Day make_day(int year, int month, int day);  // throws E_INVALIDARG for an impossible date
int weekday(Day day);                        // 0 Monday .. 6 Sunday

constexpr LONG kWorkingDay = 0;
constexpr LONG kFreeDay = 1;
constexpr LONG kHoliday = 2;  // a Sunday or a public holiday

struct Holiday {
  Day day;
  const wchar_t* name;
};
Day easter_sunday(int year);
// Poland's public holidays of a year in date order: New Year, Epiphany (from
// 2011), Easter Sunday and Monday, 1 and 3 May, Pentecost, Corpus Christi,
// 15 August, 1 and 11 November, Christmas Eve (from 2025), 25 and 26 December.
std::vector<Holiday> public_holidays(int year);
bool is_public_holiday(Day day);

// One day of a calendar.
struct CalendarDay {
  LONG type = kWorkingDay;
  LONG norm = 0;        // minutes
  LONG night_norm = 0;  // minutes
  bool extra_day_off = false;  // free for a holiday that fell on a free day
};

// A work calendar (kal_Kalendarz with its kal_Dzien changes). A public
// holiday is a holiday of every calendar; one that falls on a free day of
// the week pattern gives another day off, the nearest working day before it
// in its month, else the nearest after it. A kal_Dzien row overrides all.
class Calendar {
 public:
  Calendar(LONG id, std::wstring week, LONG norm, LONG night_norm, std::map<Day, CalendarDay> changes = {});
  // Throws E_INVALIDARG for an id kal_Kalendarz lacks.
  static Calendar load(db::Connection& connection, LONG id);

  LONG id() const { return id_; }
  CalendarDay day(Day d) const;
  // Working days and norm minutes from first to last.
  LONG working_days(Day first, Day last) const;
  LONG norm_minutes(Day first, Day last) const;

 private:
  CalendarDay planned(Day d, bool holiday) const;  // the week pattern and the holidays only
  LONG id_;
  std::wstring week_;
  LONG norm_, night_norm_;
  std::map<Day, CalendarDay> changes_;
};

// An absence on a day (ecp_Absencja of a time record).
struct Absence {
  LONG record = 0;  // ecp_Id
  LONG kind = 0;
  std::wstring code;
  CY percentage{};
  bool occupational = false;
  bool flag = false;
  CY amount{};
  bool maternity = false;
  LONG holiday_fixed = 0;
  LONG holiday_variable = 3;
  Day from = 0, to = 0;
};

// An hour range in minutes from midnight and its factor in percent.
struct Range {
  LONG start = 0, end = 0;
  CY factor{};
};

// The record of an employee's day.
struct DayRecord {
  Day day = 0;
  LONG contract = 0;  // up_Id, 0 when no contract covers the day
  LONG calendar = 0;  // kal_Id of the contract's calendar
  LONG fraction_n = 1, fraction_d = 1;
  LONG type = kWorkingDay;
  LONG norm = 0, night_norm = 0;  // scaled by the fraction
  bool extra_day_off = false;
  LONG worked = 0, night_worked = 0;
  LONG paid_overtime = 0, paid_night_overtime = 0, overtime_to_settle = 0;
  LONG absence_to_deduct = 0, absence_to_settle = 0;
  LONG time_off = 0;  // given for overtime
  bool changed = false;  // time records name the day
  std::optional<LONG> attribute;
  bool halving = false;
  bool settled = false;  // an ecp_Blokada covers the day
  std::vector<Range> worked_ranges, planned_ranges;
  std::optional<Absence> absence, second_absence;
};

// A contract as the calendar model reads it.
struct Contract {
  LONG id;
  Day from;
  std::optional<Day> to;  // the termination day, else the end
  bool covers(Day d) const { return d >= from && (!to || d <= *to); }
};

// An employee's row as the time and exemption answers and the employee
// object read it: whether it exists, the birth date and the whole row (off
// the connection, given out as clones), kept while pr_Pracownik stands.
struct EmployeeFacts {
  bool exists = false;
  com::Variant born;
  com::ComPtr<db::Recordset> row;
};
std::shared_ptr<const EmployeeFacts> employee_facts(db::Connection& connection, LONG employee);

// An employee's days, computed when asked and kept.
class EmployeeCalendar {
 public:
  // Reads the employee's contracts; throws E_INVALIDARG for an employee
  // pr_Pracownik lacks. What it reads, and the calendars, are kept for the
  // next one of the connection while their tables are unchanged.
  EmployeeCalendar(com::ComPtr<db::Connection> connection, LONG employee);
  EmployeeCalendar(const EmployeeCalendar&) = delete;  // keeps a pointer into its own days
  EmployeeCalendar& operator=(const EmployeeCalendar&) = delete;

  LONG employee() const { return employee_; }
  const std::vector<Contract>& contracts() const { return src_->contracts; }
  const Contract* contract_on(Day d) const;
  // The calendar and fraction of a contract on a day (its row of
  // plb_UmowaKalendarz, else the first calendar at full time).
  struct Terms {
    LONG calendar = 1;
    LONG n = 1, d = 1;
  };
  Terms terms(LONG contract, Day d);
  const Calendar& calendar(LONG id);

  const DayRecord& day(Day d);
  // The norm and working days of the period under the terms of the contract
  // in force on the reference day (or each day's own, when none is).
  void norm_between(Day first, Day last, Day reference, LONG* minutes, LONG* working_days);

 private:
  DayRecord make(Day d);
  com::ComPtr<db::Connection> c_;
  LONG employee_;
  std::map<Day, DayRecord> days_;
  const DayRecord* last_ = nullptr;  // the day last asked
  std::map<LONG, std::shared_ptr<const Calendar>> calendars_;
  struct TermRow {
    LONG contract, calendar, n, d;
    Day from;
    std::optional<Day> to;
  };
  struct Record {
    LONG id, kind;
    Day from, to;
    LONG minutes, night, paid, paid_night, to_settle, to_deduct, absence_to_settle, time_off;
    std::optional<LONG> start, end, attribute;
    std::optional<Absence> absence;
    // a correction of paid months not yet settled, and the payout that
    // settled the time records while the record was among them
    bool open_correction = false;
    LONG paid_by = 0;
  };
  struct Lock {
    Day from, to;
    LONG payout;
  };
  // The employee's rows as read.
  struct Source {
    std::vector<Contract> contracts;
    std::vector<TermRow> terms;
    std::vector<Record> records;
    std::vector<Lock> settled;
  };
  static Source read(db::Connection& c, LONG employee);
  std::shared_ptr<const Source> src_;
};

// Minutes a share of a norm gives: norm * n / d, rounded half up.
LONG scaled_norm(LONG norm, LONG n, LONG d);

}  // namespace host::payroll
