// pavento time add --db FILE --contract ID --day YYYY-MM-DD --hours H[:MM]
// [--overtime H[:MM]] [--night H[:MM]]: records a day's time worked under a
// contract in the time records: the hours of the day, the paid overtime
// beyond them, and how much of both was at night.
#include <cstdio>

#include "host/payroll/records.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace {

// Turns the command line into one WorkTimeData and hands it to add_work_time inside write_records.
// Times pass through parse_hours and are kept as whole minutes; the contract and the day have
// shared parsers. The options are all read before the database is opened, so input refused here
// never reaches it. The new record's id is printed last, once the write has returned.
constexpr const char* kUsage =
    "(usage: time add --db FILE --contract ID --day YYYY-MM-DD --hours H[:MM] [--overtime H[:MM]] [--night H[:MM]])";

// Hours as "8" or "7:30", in minutes; usage_error naming what otherwise.
LONG parse_hours(const std::string& text, const char* what) {
  const size_t colon = text.find(':');
  // Without a colon substr(0, npos) takes the whole text as the hours and the minutes become "0";
  // "7:30" splits into "7" and "30".
  const std::string h = text.substr(0, colon), m = colon == std::string::npos ? "0" : text.substr(colon + 1);
  const auto digits = [](const std::string& t, size_t most) {
    return !t.empty() && t.size() <= most && t.find_first_not_of("0123456789") == std::string::npos;
  };
  // The digit checks run first, so stoi never meets an empty, signed or overlong text. After a
  // colon two minute digits are required: "7:05" passes, "7:5" and "7:60" are refused. The largest
  // value accepted is 99:59, 5999 minutes.
  if (!digits(h, 2) || !digits(m, 2) || (colon != std::string::npos && m.size() != 2) || std::stoi(m) > 59)
    throw pavento::usage_error(std::string(what) + " " + pavento::shown(text) + " are not hours (H or H:MM)");
  return std::stoi(h) * 60 + std::stoi(m);
}

}  // namespace

PAVENTO_HELP(cmd_time, {.name = "time",
                        .group = ::pavento::Group::Company,
                        .line = "records a day's hours, overtime and night hours",
                        .options = "--db\tthe company database (pavento init makes one)\n"
                                   "--contract\tthe employment contract's id\n"
                                   "--day\tthe day worked\n"
                                   "--hours\tthe hours of the day, like 8 or 7:30\n"
                                   "--overtime\tthe paid overtime beyond them\n"
                                   "--night\thow much of both was at night\n",
                        .example = "pavento time add --db firma.db --contract 1 --day 2026-01-12 --hours 8 --overtime 2\n"});

PAVENTO_COMMAND(cmd_time, "time",
                "add --db FILE --contract ID --day YYYY-MM-DD --hours H[:MM] [--overtime H[:MM]] [--night H[:MM]]",
                "records a day's hours worked, overtime and night hours and prints \"time ID\"") {
  if (args.empty() || args[0] != "add") throw pavento::usage_error(std::string("no such action ") + kUsage);
  auto o = pavento::parse_options(pavento::Args(args.begin() + 1, args.end()),
                                  {"--db", "--contract", "--day", "--hours", "--overtime", "--night"}, {}, kUsage);
  pavento::require_options(o, {"--db", "--contract", "--day", "--hours"}, kUsage);
  host::payroll::WorkTimeData t;
  t.contract = pavento::parse_whole(o["--contract"], "the contract");
  if (t.contract < 1) throw pavento::usage_error("the contract \"" + o["--contract"] + "\" is not an id");
  t.day = pavento::parse_day(o["--day"], "the day");
  t.minutes = parse_hours(o["--hours"], "the hours");
  // An option not given leaves the field at WorkTimeData's default; the count is asked first
  // because parse_hours refuses an empty text.
  if (o.count("--overtime")) t.overtime = parse_hours(o["--overtime"], "the overtime hours");
  if (o.count("--night")) t.night = parse_hours(o["--night"], "the night hours");

  auto connection = pavento::open_database(o["--db"]);
  LONG record = 0;
  // The lambda captures by reference, so the id given by add_work_time is there for the print
  // below.
  pavento::write_records([&] { record = host::payroll::add_work_time(*connection, t); });
  std::printf("time %d\n", static_cast<int>(record));
  return 0;
}
