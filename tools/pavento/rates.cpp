// pavento rates --db FILE --date YYYY-MM-DD [NAME]: the statutory rates in
// force on a day, as the host's rates service answers them.
// pavento rates update --db FILE: the parameter download on a company.
#include <cstdio>

#include "host/params/update.h"
#include "host/rates/seed.h"
#include "host/rates_service_print.h"
#include "platform/com/error.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace {

constexpr const char* kUsage = "(usage: rates --db FILE --date YYYY-MM-DD [NAME] | rates update --db FILE)";

// Adds the catalogue's values the company lacks and says which.
int update(const pavento::Args& args) {
  std::string file;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--db" && i + 1 < args.size() && file.empty()) {
      file = args[++i];
    } else {
      throw pavento::usage_error(pavento::unexpected_text(args[i], {"--db"}) + " " + kUsage);
    }
  }
  if (file.empty()) throw pavento::usage_error(std::string("no database file given ") + kUsage);
  auto connection = pavento::open_database(file);
  std::vector<rates::SeedRow> added;
  const HRESULT hr = host::params::update_rates(connection.get(), &added);
  if (FAILED(hr)) {
    const std::wstring why = com::take_error_description();
    std::fprintf(stderr, "pavento rates update: %s\n", pavento::reason_text(why, hr).c_str());
    return 1;
  }
  std::printf("%s\n", com::to_utf8(host::params::update_summary(added)).c_str());
  return 0;
}

}  // namespace

PAVENTO_HELP(cmd_rates, {.name = "rates",
                     .group = ::pavento::Group::Tools,
                     .line = "shows the statutory rates of a day; adds missing ones",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--date\tthe day\n"
                     "NAME\tone rate's name (default every rate)\n",
                     .example =
                     "pavento rates --db firma.db --date 2026-01-31 \"Płaca minimalna\"\n"
                     "pavento rates update --db firma.db\n"});

PAVENTO_COMMAND(cmd_rates, "rates", "--db FILE --date YYYY-MM-DD [NAME] | update --db FILE",
                "prints the value of the rate NAME (or of every rate) in force on a day; update adds the "
                "program's dated values the company lacks") {
  if (!args.empty() && args[0] == "update") return update(args);
  std::string file, date, name;
  bool have_name = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--db" && i + 1 < args.size() && file.empty()) {
      file = args[++i];
    } else if (args[i] == "--date" && i + 1 < args.size() && date.empty()) {
      date = args[++i];
    } else if (!have_name && (args[i].empty() || args[i][0] != '-')) {
      name = args[i];
      have_name = true;
    } else {
      throw pavento::usage_error(pavento::unexpected_text(args[i], {"--db", "--date"}) + " " + kUsage);
    }
  }
  if (file.empty()) throw pavento::usage_error(std::string("no database file given ") + kUsage);
  if (date.empty()) throw pavento::usage_error(std::string("no date given ") + kUsage);
  DATE day = 0;
  if (!rates::parse_iso_date(date, &day)) throw pavento::usage_error("\"" + date + "\" is not a day (YYYY-MM-DD)");
  const rates::RateName* rate = nullptr;
  if (have_name) {
    rate = rates::find_rate(com::from_utf8(name));
    if (!rate) throw pavento::usage_error("unknown rate name \"" + name + "\"");
  }
  auto connection = pavento::open_database(file, pavento::Access::Read);
  std::vector<host::RateReading> readings;
  try {
    readings = host::read_rates_at(*connection, day, rate);
  } catch (const com::com_error& e) {
    throw std::runtime_error(pavento::reason_text(e.description(), e.hr()));
  }
  if (rate) {
    const host::RateReading& r = readings.front();
    if (!r.found) {
      std::fprintf(stderr, "pavento rates: \"%s\" has no value on %s\n", name.c_str(), date.c_str());
      return 1;
    }
    std::printf("%s\n", com::to_utf8(host::printed_value(*rate, r.value)).c_str());
    return 0;
  }
  for (const host::RateReading& r : readings) {
    const std::wstring value = r.found ? host::printed_value(*r.rate, r.value) : L"-";
    std::printf("%s\t%s\n", com::to_utf8(r.rate->name).c_str(), com::to_utf8(value).c_str());
  }
  return 0;
}
