// pavento absence add --db FILE --employee ID --from YYYY-MM-DD --to
// YYYY-MM-DD --kind KIND [--correction]: records an absence of an employee
// in the time records; KIND is one of host::payroll::absence_kinds().
// --correction marks it a correction of a month already paid, which the
// employee's next payout settles.
#include <cstdio>
#include <cstdlib>

#include "host/payroll/records.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace {

constexpr const char* kUsage =
    "(usage: absence add --db FILE --employee ID --from YYYY-MM-DD --to YYYY-MM-DD --kind KIND [--correction])";

// Joins the names from absence_kinds() with ", ", so the error for an unknown kind follows that
// table by itself. The separator goes in only once r holds something, so the list doesn't begin
// with a comma.
std::string kind_list() {
  std::string r;
  for (const auto& k : host::payroll::absence_kinds()) r += (r.empty() ? "" : ", ") + std::string(k.name);
  return r;
}

}  // namespace

// The kinds under --kind are written out by hand here, unlike the list from kind_list(), so a
// change to absence_kinds() needs this text changed too.
PAVENTO_HELP(cmd_absence, {.name = "absence",
                     .group = ::pavento::Group::Company,
                     .line = "records an employee's absence",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--employee\tthe employee's id (employee add prints it)\n"
                     "--from\tthe first day\n"
                     "--to\tthe last day\n"
                     "--kind\tsickness, holiday, maternity, childcare, unpaid or care\n"
                     "--correction\tan absence in a month already paid: the next payout corrects it\n",
                     .example =
                     "pavento absence add --db firma.db --employee 1 --from 2026-01-12 --to 2026-01-16 --kind sickness\n"});

// The options are checked and converted before the database is opened, so a usage error is thrown
// with the file still unopened.
PAVENTO_COMMAND(cmd_absence, "absence",
                "add --db FILE --employee ID --from YYYY-MM-DD --to YYYY-MM-DD --kind KIND [--correction]",
                "records an absence and prints \"absence ID\"") {
  // The empty test comes first because args[0] must not be read without arguments.
  if (args.empty() || args[0] != "add") throw pavento::usage_error(std::string("no such action ") + kUsage);
  auto o = pavento::parse_options(pavento::Args(args.begin() + 1, args.end()),
                                  {"--db", "--employee", "--from", "--to", "--kind"}, {"--correction"}, kUsage);
  // Past this loop the five options are present, so o[...] below reads what was given and doesn't
  // insert an empty entry.
  for (const char* required : {"--db", "--employee", "--from", "--to", "--kind"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);

  host::payroll::AbsenceData a;
  const std::string& id = o["--employee"];
  char* end = nullptr;
  const long n = std::strtol(id.c_str(), &end, 10);
  // "12x" stops strtol at the x, so *end is not the terminator and the id is refused. The upper
  // bound is the largest 32-bit signed number, so the cast to LONG keeps the value.
  if (id.empty() || *end || n < 1 || n > 2147483647L) throw pavento::usage_error("\"" + id + "\" is not an employee id");
  a.employee = static_cast<LONG>(n);
  a.from = pavento::parse_day(o["--from"], "the first day");
  a.to = pavento::parse_day(o["--to"], "the last day");
  a.kind = host::payroll::find_absence_kind(o["--kind"]);
  // A null kind means the name was not found, and a.kind must not be null when the record is
  // written.
  if (!a.kind) throw pavento::usage_error("unknown kind \"" + o["--kind"] + "\" (one of " + kind_list() + ")");
  // The flag carries no value, so its presence alone decides.
  a.correction = o.count("--correction") != 0;

  auto connection = pavento::open_database(o["--db"]);
  LONG record = 0;
  // The lambda captures by reference: the new id comes out through record, which is printed after
  // the write has returned.
  pavento::write_records([&] { record = host::payroll::add_absence(*connection, a); });
  std::printf("absence %d\n", static_cast<int>(record));
  return 0;
}
