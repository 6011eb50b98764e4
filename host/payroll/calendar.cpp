/*
 * Works out what an employee's day is for the payroll, in layers. Day numbers and public holidays
 * come first, a Calendar turns them into a day type and norm, and EmployeeCalendar joins those
 * with contracts, time records and locks into a DayRecord. The constructor of EmployeeCalendar
 * reads the employee's rows once into a shared, constant Source; days are then made from it on
 * demand and kept in the object. Norms are scaled by the contract's fraction only in the employee
 * layer, so a Calendar answers for full time. Holiday years are kept per thread, while rows and
 * calendars sit in caches tied to the tables they were read from.
 */
#include "host/payroll/calendar.h"

#include <algorithm>
#include <cmath>

#include "host/payroll/sql.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/db/stamped_cache.h"

namespace host::payroll {

// Drops the time of day, so 45292.75 (1 January 2024, 18:00) becomes 45292. Days can then be
// compared and counted as whole numbers.
Day day_of(DATE date) { return static_cast<Day>(std::floor(date)); }
DATE date_of(Day day) { return static_cast<DATE>(day); }

Day make_day(int year, int month, int day) {
  DATE d = 0;
  if (!com::date_from_parts(year, month, day, 0, 0, 0, &d))
    com::throw_error(E_INVALIDARG, L"no such day: " + std::to_wstring(year) + L"-" + std::to_wstring(month) + L"-" +
                                       std::to_wstring(day));
  return day_of(d);
}

// Day 0 gives 5, Saturday, and day 2 (1 January 1900) gives 7 % 7 = 0, Monday. The result indexes
// the week pattern, so it must stay within 0 to 6.
int weekday(Day day) {
  // 1899-12-30 was a Saturday.
  long w = (day + 5) % 7;
  // The remainder of a negative number is negative in C++: day -6 gives -1, which becomes 6,
  // Sunday.
  if (w < 0) w += 7;
  return static_cast<int>(w);
}

// The well-known integer method for the Gregorian Easter; each division must truncate. For 2024, a
// = 10, h = 4, l = 5 and m = 0, so h + l + 114 = 123 gives month 123 / 31 = 3 and day 123 % 31 + 1
// = 31: 31 March.
Day easter_sunday(int year) {
  const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return make_day(year, month, day);
}

// The movable feasts are offsets from Easter Sunday: with Easter on 31 March 2024, +49 is 19 May
// and +60 is 30 May. The two holidays introduced later are added only from their first year, so
// older periods keep their old norms.
std::vector<Holiday> public_holidays(int year) {
  const Day easter = easter_sunday(year);
  std::vector<Holiday> r{
      {make_day(year, 1, 1), L"Nowy Rok"},
      {easter, L"Wielkanoc"},
      {easter + 1, L"Poniedziałek Wielkanocny"},
      {make_day(year, 5, 1), L"Święto Pracy"},
      {make_day(year, 5, 3), L"Święto Konstytucji 3 Maja"},
      {easter + 49, L"Zielone Świątki"},
      {easter + 60, L"Boże Ciało"},
      {make_day(year, 8, 15), L"Wniebowzięcie Najświętszej Maryi Panny"},
      {make_day(year, 11, 1), L"Wszystkich Świętych"},
      {make_day(year, 11, 11), L"Narodowe Święto Niepodległości"},
      {make_day(year, 12, 25), L"Boże Narodzenie (pierwszy dzień)"},
      {make_day(year, 12, 26), L"Boże Narodzenie (drugi dzień)"},
  };
  if (year >= 2011) r.push_back({make_day(year, 1, 6), L"Święto Trzech Króli"});
  if (year >= 2025) r.push_back({make_day(year, 12, 24), L"Wigilia Bożego Narodzenia"});
  // The movable feasts and the later additions are not in date order until here.
  std::sort(r.begin(), r.end(), [](const Holiday& a, const Holiday& b) { return a.day < b.day; });
  return r;
}

namespace {

com::DateParts parts_of(Day d) {
  com::DateParts p;
  com::parts_from_date(date_of(d), &p);
  return p;
}

int year_of(Day d) { return parts_of(d).year; }

// The holidays of a year with the month of each, worked out once a thread.
struct KnownYear {
  std::vector<Holiday> holidays;
  std::vector<int> months;
};

// Each thread has its own map, so no lock is needed. Nodes of a std::map do not move, so the
// returned reference stays valid when other years are added.
const KnownYear& known_year(int year) {
  thread_local std::map<int, KnownYear> known;
  auto it = known.find(year);
  if (it == known.end()) {
    KnownYear y{public_holidays(year), {}};
    for (const Holiday& h : y.holidays) y.months.push_back(parts_of(h.day).month);
    it = known.emplace(year, std::move(y)).first;
  }
  return it->second;
}

bool is_holiday_of(const KnownYear& y, Day day) {
  for (const Holiday& h : y.holidays)
    if (h.day == day) return true;
  return false;
}

}  // namespace

bool is_public_holiday(Day day) { return is_holiday_of(known_year(year_of(day)), day); }

// Adding d before dividing by 2d rounds a half up: 425 minutes at 1/2 gives (850 + 2) / 4 = 213.
// The product is formed in 64 bits to avoid overflow. A denominator of zero or less returns the
// norm unscaled, which also avoids dividing by zero.
LONG scaled_norm(LONG norm, LONG n, LONG d) {
  if (d <= 0 || n == d) return norm;
  return static_cast<LONG>((static_cast<long long>(norm) * n * 2 + d) / (2LL * d));
}

// ---- calendars -------------------------------------------------------------------

Calendar::Calendar(LONG id, std::wstring week, LONG norm, LONG night_norm, std::map<Day, CalendarDay> changes)
    : id_(id), week_(std::move(week)), norm_(norm), night_norm_(night_norm), changes_(std::move(changes)) {
  // The other methods index week_ by weekday without checking, so the length and digits are
  // settled here. The digits are the day types, Monday first: "0000012" means five working days, a
  // free Saturday and a holiday type on Sunday. The check must read week_, since week has been
  // moved from.
  if (week_.size() != 7 || week_.find_first_not_of(L"012") != std::wstring::npos)
    com::throw_error(E_INVALIDARG, L"the week pattern of calendar " + std::to_wstring(id) + L" is not seven digits 0 to 2");
}

Calendar Calendar::load(db::Connection& connection, LONG id) {
  auto rs = open_rows(connection, L"SELECT * FROM kal_Kalendarz WHERE kal_Id = " + std::to_wstring(id));
  if (rs->EndOfFile()) com::throw_error(E_INVALIDARG, L"Brak kalendarza o identyfikatorze " + std::to_wstring(id) + L".");
  std::wstring week = text(rs, L"kal_Tydzien");
  LONG norm = integer(rs, L"kal_Norma"), night = integer(rs, L"kal_NormaNocna");
  std::map<Day, CalendarDay> changes;
  auto days = open_rows(connection, L"SELECT * FROM kal_Dzien WHERE kald_IdKalendarza = " + std::to_wstring(id));
  for (; !days->EndOfFile(); days->MoveNext()) {
    CalendarDay cd;
    cd.type = integer(days, L"kald_Typ");
    // A change row brings its own norms rather than the calendar's. They count only on a working
    // day; on other types they become 0, so norm_minutes can add norms without looking at the
    // type.
    cd.norm = cd.type == kWorkingDay ? integer(days, L"kald_Norma") : 0;
    cd.night_norm = cd.type == kWorkingDay ? integer(days, L"kald_NormaNocna") : 0;
    changes[day_of(date(days, L"kald_Data"))] = cd;
  }
  return Calendar(id, week, norm, night, std::move(changes));
}

// Leaves out kal_Dzien changes and days off given for holidays. day() needs this plain view to
// look for such a day off without calling itself.
CalendarDay Calendar::planned(Day d, bool holiday) const {
  CalendarDay cd;
  if (holiday) {
    cd.type = kHoliday;
    return cd;
  }
  cd.type = week_[weekday(d)] - L'0';
  if (cd.type == kWorkingDay) {
    cd.norm = norm_;
    cd.night_norm = night_norm_;
  }
  return cd;
}

CalendarDay Calendar::day(Day d) const {
  // A change row ends the matter, even on a public holiday or on a day that would otherwise be
  // given off.
  if (auto it = changes_.find(d); it != changes_.end()) return it->second;
  const com::DateParts p = parts_of(d);
  const KnownYear& year = known_year(p.year);
  CalendarDay cd = planned(d, is_holiday_of(year, d));
  if (cd.type != kWorkingDay) return cd;
  // Is this the day off given for a holiday on a free day of its month?
  const Day first = make_day(p.year, p.month, 1), last = first + com::days_in_month(p.year, p.month) - 1;
  const auto working = [&](Day x) { return planned(x, is_holiday_of(year, x)).type == kWorkingDay; };
  // For each holiday of this month on a free day of the pattern, finds the day it gives and
  // compares it with d. The search never leaves the month, so other months' holidays cannot
  // matter. With "0000012", Saturday 15 August 2020 gives Friday the 14th. Saturday 1 November
  // 2025 has no earlier day in its month, so it gives Monday the 3rd. A holiday on a day of type
  // 2, such as Sunday, gives none.
  for (size_t i = 0; i < year.holidays.size(); ++i) {
    const Day h = year.holidays[i].day;
    if (year.months[i] != p.month || week_[weekday(h)] != L'1') continue;
    Day given = 0;
    for (Day x = h - 1; x >= first && !given; --x)
      if (working(x)) given = x;
    for (Day x = h + 1; x <= last && !given; ++x)
      if (working(x)) given = x;
    if (given == d) {
      CalendarDay off;
      off.type = kFreeDay;
      off.extra_day_off = true;
      return off;
    }
  }
  return cd;
}

// Both ends count, and a first day after the last gives 0. A working day whose change row sets a
// norm of 0 is not counted.
LONG Calendar::working_days(Day first, Day last) const {
  LONG n = 0;
  for (Day d = first; d <= last; ++d) {
    CalendarDay cd = day(d);
    if (cd.type == kWorkingDay && cd.norm > 0) ++n;
  }
  return n;
}

LONG Calendar::norm_minutes(Day first, Day last) const {
  LONG n = 0;
  for (Day d = first; d <= last; ++d) n += day(d).norm;
  return n;
}

// ---- an employee's days --------------------------------------------------------------

namespace {

std::optional<Day> optional_day(db::Recordset* rs, const wchar_t* column) {
  com::Variant v = value(rs, column);
  if (v.is_empty_or_null()) return std::nullopt;
  return day_of(v.to_date());
}

std::optional<LONG> optional_long(db::Recordset* rs, const wchar_t* column) {
  com::Variant v = value(rs, column);
  if (v.is_empty_or_null()) return std::nullopt;
  return v.to_long();
}

}  // namespace

EmployeeCalendar::EmployeeCalendar(com::ComPtr<db::Connection> connection, LONG employee)
    : c_(std::move(connection)), employee_(employee) {
  if (!c_) com::throw_error(E_POINTER, L"no database connection");
  // The list names the tables read() selects from, including pr_Pracownik through employee_facts.
  // A table added to read() has to be added here too, or changes in it would not renew the kept
  // rows.
  static db::StampedCache<LONG, Source> kept(
      {L"pr_Pracownik", L"plb_Umowa", L"plb_UmowaKalendarz", L"ecp__Zapis", L"ecp_Absencja", L"ecp_Blokada"}, 256);
  src_ = kept.get(*c_, employee, [&] { return read(*c_, employee); });
}

// A missing employee is not an error here: exists stays false and born stays empty. read() turns
// that into E_INVALIDARG.
std::shared_ptr<const EmployeeFacts> employee_facts(db::Connection& c, LONG employee) {
  static db::StampedCache<LONG, EmployeeFacts> kept({L"pr_Pracownik"}, 256);
  return kept.get(c, employee, [&] {
    EmployeeFacts f;
    f.row = rows_to_keep(c, L"SELECT * FROM pr_Pracownik WHERE pr_Id = " + std::to_wstring(employee));
    f.exists = !f.row->EndOfFile();
    if (f.exists) f.born = value(f.row, L"pr_DataUrodzenia");
    return f;
  });
}

EmployeeCalendar::Source EmployeeCalendar::read(db::Connection& c, LONG employee) {
  Source s;
  const std::wstring id = std::to_wstring(employee);
  const std::vector<com::Variant> by_employee{long_value(employee)};
  if (!employee_facts(c, employee)->exists)
    com::throw_error(E_INVALIDARG, L"Brak pracownika o identyfikatorze " + id + L".");
  // The order matters: contract_on keeps the last match, so among overlapping contracts the latest
  // begun wins, and the higher id on equal starts.
  auto u = open_rows(c, L"SELECT up_Id, up_DataOd, up_DataDo, up_DataRozwiazania FROM plb_Umowa WHERE up_IdPracownika = ? "
                          L"ORDER BY up_DataOd, up_Id", by_employee);
  for (; !u->EndOfFile(); u->MoveNext()) {
    Contract k{integer(u, L"up_Id"), day_of(date(u, L"up_DataOd")), optional_day(u, L"up_DataDo")};
    // The earlier of end and termination counts: an end of 31 December with a termination on 30
    // June gives 30 June. An open-ended contract takes the termination day.
    if (auto t = optional_day(u, L"up_DataRozwiazania"); t && (!k.to || *t < *k.to)) k.to = t;
    s.contracts.push_back(k);
  }
  // Sorted by start so that terms() finds the newest matching row last and the contract's first
  // row first.
  auto t = open_rows(c, L"SELECT uk_IdUmowy, uk_IdKalendarza, uk_WymiarLicznik, uk_WymiarMianownik, uk_DataOd, uk_DataDo "
                          L"FROM plb_UmowaKalendarz INNER JOIN plb_Umowa ON uk_IdUmowy = up_Id WHERE up_IdPracownika = ? "
                          L"ORDER BY uk_DataOd, uk_Id", by_employee);
  for (; !t->EndOfFile(); t->MoveNext())
    s.terms.push_back(TermRow{integer(t, L"uk_IdUmowy"), integer(t, L"uk_IdKalendarza"), integer(t, L"uk_WymiarLicznik"),
                             integer(t, L"uk_WymiarMianownik"), day_of(date(t, L"uk_DataOd")),
                             optional_day(t, L"uk_DataDo")});
  // The left join keeps work records, which have no absence row. make() takes the first attribute
  // and the first absences it meets, so this order decides between several records of one day.
  auto r = open_rows(c, L"SELECT * FROM ecp__Zapis LEFT JOIN ecp_Absencja ON ecpa_IdZapis = ecp_Id WHERE ecp_IdPrac = ? "
                          L"ORDER BY ecp_Data, ecp_Id", by_employee);
  for (; !r->EndOfFile(); r->MoveNext()) {
    Record rec{integer(r, L"ecp_Id"), integer(r, L"ecp_RodzajZapisu"), day_of(date(r, L"ecp_Data")),
               day_of(date(r, L"ecp_DataDo")), integer(r, L"ecp_Minuty"), integer(r, L"ecp_MinutyNocne"),
               integer(r, L"ecp_NadgodzinyPlatne"), integer(r, L"ecp_NadgodzinyNocnePlatne"),
               integer(r, L"ecp_NadgodzinyDoRozl"), integer(r, L"ecp_NieobecnoscDoPotr"),
               integer(r, L"ecp_NieobecnoscDoRozl"), integer(r, L"ecp_CzasWolny"), optional_long(r, L"ecp_GodzOd"), optional_long(r, L"ecp_GodzDo"),
               optional_long(r, L"ecp_IdAtrybutu"), std::nullopt};
    // Open means a correction marked for settling by a payout that no payout has settled yet.
    // make() uses it to tell which absence the payout already saw.
    rec.open_correction = value(r, L"ecp_Korekta").to_bool() && value(r, L"ecp_KorektaRozliczWyplata").to_bool() &&
                          value(r, L"ecp_KorektaIdRozliczajacejWyplaty").is_empty_or_null();
    rec.paid_by = optional_long(r, L"ecp_IdWyplaty").value_or(0);
    if (rec.kind == 1 && !value(r, L"ecpa_Id").is_empty_or_null()) {
      Absence a;
      a.record = rec.id;
      a.kind = integer(r, L"ecpa_Rodzaj");
      a.code = text(r, L"ecpa_Kod");
      a.percentage = value(r, L"ecpa_Procent").to_cy();
      a.occupational = value(r, L"ecpa_Zawodowa").to_bool();
      a.flag = value(r, L"ecpa_Flaga").to_bool();
      a.amount = value(r, L"ecpa_Kwota").to_cy();
      a.maternity = value(r, L"ecpa_Macierzynski").to_bool();
      a.holiday_fixed = integer(r, L"ecpa_UrlJakStale");
      a.holiday_variable = integer(r, L"ecpa_UrlJakZmienne");
      a.from = rec.from;
      a.to = rec.to;
      rec.absence = a;
    }
    s.records.push_back(std::move(rec));
  }
  auto b = open_rows(c, L"SELECT ecpb_Od, ecpb_Do, ecpb_IdObiektu, ecpb_RodzajObiektu FROM ecp_Blokada WHERE ecpb_IdPrac = ?",
                          by_employee);
  for (; !b->EndOfFile(); b->MoveNext())
    s.settled.push_back(Lock{day_of(date(b, L"ecpb_Od")), day_of(date(b, L"ecpb_Do")),
                             integer(b, L"ecpb_RodzajObiektu") == 0 ? integer(b, L"ecpb_IdObiektu") : 0});
  return s;
}

const Contract* EmployeeCalendar::contract_on(Day d) const {
  const Contract* found = nullptr;
  for (const Contract& k : src_->contracts)
    if (k.covers(d)) found = &k;  // the latest begun
  return found;
}

// The last matching row wins. Outside every row the contract's first row applies, and a contract
// without rows gets the defaults of Terms: calendar 1 at full time.
EmployeeCalendar::Terms EmployeeCalendar::terms(LONG contract, Day d) {
  const TermRow* found = nullptr;
  for (const TermRow& t : src_->terms)
    if (t.contract == contract && t.from <= d && (!t.to || *t.to >= d)) found = &t;
  if (!found)  // outside every row: the contract's first one
    for (const TermRow& t : src_->terms)
      if (t.contract == contract) {
        found = &t;
        break;
      }
  if (!found) return Terms{};
  return Terms{found->calendar, found->n, found->d};
}

// Two levels: the static cache is shared between objects, while calendars_ holds a shared pointer
// for this object's lifetime. A returned reference therefore stays valid even if the shared cache
// drops its entry.
const Calendar& EmployeeCalendar::calendar(LONG id) {
  static db::StampedCache<LONG, Calendar> kept({L"kal_Kalendarz", L"kal_Dzien"}, 64);
  auto it = calendars_.find(id);
  if (it == calendars_.end())
    it = calendars_.emplace(id, kept.get(*c_, id, [&] { return Calendar::load(*c_, id); })).first;
  return *it->second;
}

const DayRecord& EmployeeCalendar::day(Day d) {
  // A day is asked several times in a row; the map's nodes stay where they are.
  if (last_ && last_->day == d) return *last_;
  // lower_bound finds the day or the place where it belongs, and that place serves as the hint for
  // inserting, which saves a second search.
  auto it = days_.lower_bound(d);
  if (it == days_.end() || it->first != d) it = days_.emplace_hint(it, d, make(d));
  last_ = &it->second;
  return *last_;
}

DayRecord EmployeeCalendar::make(Day d) {
  DayRecord r;
  r.day = d;
  const Contract* k = contract_on(d);
  // Without a contract the default terms still give the day a type from calendar 1, but its norms
  // stay 0 and no work is assumed.
  Terms t = k ? terms(k->id, d) : Terms{};
  const CalendarDay cd = calendar(t.calendar).day(d);
  r.calendar = t.calendar;
  r.type = cd.type;
  r.extra_day_off = cd.extra_day_off;
  if (k) {
    r.contract = k->id;
    r.fraction_n = t.n;
    r.fraction_d = t.d;
    r.norm = scaled_norm(cd.norm, t.n, t.d);
    r.night_norm = scaled_norm(cd.night_norm, t.n, t.d);
  }
  if (r.norm > 0) {
    // The plan is one block from 8:00, cut at midnight: a norm of 480 gives 480 to 960. CY counts
    // ten-thousandths, so 100 * 10000 is a factor of 100 percent.
    const LONG start = 8 * 60;
    r.planned_ranges.push_back(Range{start, std::min<LONG>(start + r.norm, 24 * 60), CY{100 * 10000LL}});
  }
  bool work_record = false;
  LONG locked_by = 0;
  for (const Lock& l : src_->settled)
    if (l.from <= d && d <= l.to) {
      r.settled = true;
      // Any lock covering the day settles it, but the first one with a nonzero payout names the
      // payout.
      if (!locked_by) locked_by = l.payout;
    }
  // On a day a payout paid, the second absence is the one it paid; a
  // correction it did not see yet is the day's absence now.
  std::optional<Absence> open, paid;
  std::vector<const Absence*> all;
  // A record counts on each day from its first to its last. Kind 0 adds to the sums, so several
  // work records of a day add up, and a record with an absence goes to the selection below. Any
  // other record only marks the day as changed.
  for (const Record& rec : src_->records) {
    if (rec.from > d || rec.to < d) continue;
    r.changed = true;
    if (rec.kind == 0) {
      work_record = true;
      r.worked += rec.minutes;
      r.night_worked += rec.night;
      r.paid_overtime += rec.paid;
      r.paid_night_overtime += rec.paid_night;
      r.overtime_to_settle += rec.to_settle;
      r.absence_to_deduct += rec.to_deduct;
      r.absence_to_settle += rec.absence_to_settle;
      r.time_off += rec.time_off;
      if (rec.attribute && !r.attribute) r.attribute = rec.attribute;
      // A range needs both ends and an end after its start. Without one, the record's minutes
      // still count in worked. The factor stays at 100 percent unless the attribute's row is
      // found.
      if (rec.start && rec.end && *rec.end > *rec.start) {
        CY factor{100 * 10000LL};
        if (rec.attribute) {
          auto a = open_rows(*c_, L"SELECT agd_Wspolczynnik FROM sl_PavAtrybutGodzinDni WHERE agd_Id = " +
                                      std::to_wstring(*rec.attribute));
          if (!a->EndOfFile()) factor = value(a, L"agd_Wspolczynnik").to_cy();
        }
        r.worked_ranges.push_back(Range{*rec.start, *rec.end, factor});
      }
    } else if (rec.absence) {
      // A correction is unseen when no payout is known for the day, or when another payout than
      // the locking one took the record. Say payout 7 locks the day, record 10 is an ordinary
      // absence and record 12 an open correction with paid_by 0: 12 becomes the absence and 10 the
      // second absence.
      const bool unseen = rec.open_correction && (!locked_by || rec.paid_by != locked_by);
      if (unseen && !open) open = rec.absence;
      if (!unseen && !paid) paid = rec.absence;
      all.push_back(&*rec.absence);
    }
  }
  if (!all.empty()) r.absence = open ? *open : *all.front();
  // On a settled day the second absence may be the same as the first, or empty if each absence is
  // an unseen correction. On an open day it is the first absence from a different record than the
  // chosen one.
  if (r.settled) {
    r.second_absence = paid;
  } else {
    // The body runs only if all has an entry, and then r.absence has been set above, so it can be
    // dereferenced.
    for (const Absence* a : all)
      if (a->record != r.absence->record) {
        r.second_absence = *a;
        break;
      }
  }
  // Silence means work as planned, so this must come after the norms and records are settled. An
  // absence or a work record, even one of 0 minutes, prevents it. On a free day the norm is 0 and
  // so is the work.
  if (k && !work_record && !r.absence) {
    r.worked = r.norm;
    r.night_worked = r.night_norm;
    r.worked_ranges = r.planned_ranges;
  }
  return r;
}

// One contract, found on the reference day, serves the whole period, even for days it does not
// cover; terms() then falls back to its first row. Time records are not consulted, so absences do
// not lower the norm. With no contract on that day, each day's own record supplies the norm and
// type. Either output may be null, and an empty period gives 0 for both.
void EmployeeCalendar::norm_between(Day first, Day last, Day reference, LONG* minutes, LONG* working_days) {
  LONG m = 0, n = 0;
  const Contract* k = contract_on(reference);
  for (Day d = first; d <= last; ++d) {
    LONG norm = 0, type = kFreeDay;
    if (k) {
      Terms t = terms(k->id, d);
      CalendarDay cd = calendar(t.calendar).day(d);
      norm = scaled_norm(cd.norm, t.n, t.d);
      type = cd.type;
    } else {
      const DayRecord& r = day(d);
      norm = r.norm;
      type = r.type;
    }
    m += norm;
    if (type == kWorkingDay && norm > 0) ++n;
  }
  if (minutes) *minutes = m;
  if (working_days) *working_days = n;
}

}  // namespace host::payroll
