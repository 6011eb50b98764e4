// pavento rates --db FILE --date YYYY-MM-DD [NAME]: the statutory rates in
// force on a day, as the host's rates service answers them.
// pavento rates update --db FILE: the parameter download on a company.
// pavento rates set NAME --from YYYY-MM-DD VALUE --db FILE: the company's own
// value of a rate from that day on (its accident-insurance rate, say),
// written through the rates service; a value of the same day is replaced.
#include <algorithm>
#include <cstdio>

#include "host/params/update.h"
#include "host/rates/seed.h"
#include "host/itf/rates.h"
#include "host/rates_service.h"
#include "host/rates_service_print.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

// Reads, fills in and overrides dated rates. The first argument selects update or set, and
// anything else is parsed as a query for one day. Each path checks its arguments before it opens
// the database, so a mistyped option, day or rate name is reported without the file being opened.
// The query opens it with read access, the two writing paths with the default access. In set,
// parse_value turns the text into a typed Variant, which goes into the rate's value list and is
// printed back from there.
constexpr const char* kUsage =
    "(usage: rates --db FILE --date YYYY-MM-DD [NAME] | rates update --db FILE | "
    "rates set NAME --from YYYY-MM-DD VALUE --db FILE)";

// A rate's value as its type takes it: an amount or percentage with at most
// the rate's decimals ("0.93"), yes or no, a whole number (of the rate's
// choices), or a text; false when the text is none of these.
bool parse_value(const rates::RateName& rate, const std::string& text, com::Variant* out) {
  // The rate's type alone decides how the text is read. On false the caller must not use out: a
  // whole number outside the rate's choices has already been stored in it.
  switch (rate.type) {
    case rates::ValueType::Amount: {
      // Without a dot the whole text is the units part. "5." and ".5" are refused because a part
      // is empty, and "1.2.3" because a second dot is left among the cents.
      const size_t dot = text.find('.');
      const std::string units = text.substr(0, dot), cents = dot == std::string::npos ? "" : text.substr(dot + 1);
      if (units.empty() || units.size() > 12 || cents.size() > 4 || (dot != std::string::npos && cents.empty()) ||
          static_cast<int32_t>(cents.size()) > std::max(rate.decimals, 0))
        return false;
      // The value is counted in ten-thousandths, so the cents are padded to four digits: "12.5"
      // becomes the digits 12, 5 and 000, which is 125000. At most 12 + 4 = 16 digits get here,
      // which an int64_t holds without overflow. A minus sign is not a digit, so negative amounts
      // are refused.
      int64_t v = 0;
      for (char ch : units + cents + std::string(4 - cents.size(), '0')) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
      }
      *out = com::Variant::currency(v);
      return true;
    }
    case rates::ValueType::YesNo:
      if (text != "yes" && text != "no") return false;
      *out = com::Variant(text == "yes");
      return true;
    case rates::ValueType::Choice: {
      // Nine digits at most keep std::stoi within an int: 999999999 still fits, while ten digits
      // might not and would throw.
      if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
      *out = com::Variant(int32_t{std::stoi(text)});
      // A rate without a list of choices takes the number as it is.
      return rate.choices.empty() || rates::is_choice(rate, out->lVal);
    }
    case rates::ValueType::Text:
      if (text.empty()) return false;
      *out = com::Variant(com::from_utf8(text));
      return true;
  }
  return false;
}

// Options and the two loose arguments may come in any order; the first loose one is the name, the
// second the value. Returns 0 when saved and reports each failure by throwing: usage_error for
// what the user gave, runtime_error for a step of the service.
int set(const pavento::Args& args) {
  std::string file, from, name, value;
  int loose = 0;
  // Starts at 1 because args[0] is the word "set". A repeated --db or --from, or a third loose
  // argument, matches no branch and ends in the error.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--db" && i + 1 < args.size() && file.empty()) {
      file = args[++i];
    } else if (args[i] == "--from" && i + 1 < args.size() && from.empty()) {
      from = args[++i];
    } else if (loose < 2 && (args[i].empty() || args[i][0] != '-')) {
      (loose++ == 0 ? name : value) = args[i];
    } else {
      throw pavento::usage_error("unexpected argument " + pavento::shown(args[i]) + " " + kUsage);
    }
  }
  if (file.empty()) throw pavento::usage_error(std::string("no database file given ") + kUsage);
  if (loose < 2) throw pavento::usage_error(std::string("no rate name and value given ") + kUsage);
  if (from.empty()) throw pavento::usage_error(std::string("no --from day given ") + kUsage);
  const std::optional<DATE> from_day = com::day_from_text(from);
  if (!from_day) throw pavento::usage_error("\"" + from + "\" is not a day (YYYY-MM-DD)");
  const DATE day = *from_day;
  const rates::RateName* rate = rates::find_rate(com::from_utf8(name));
  if (!rate) throw pavento::usage_error("unknown rate name \"" + name + "\"");
  com::Variant v;
  // The value can be parsed only once the rate is known, since its type and decimals decide what
  // is allowed.
  if (!parse_value(*rate, value, &v))
    throw pavento::usage_error("\"" + value + "\" is not a value of \"" + name + "\"");
  auto connection = pavento::open_database(file);
  com::ComPtr<IStatutoryRates> service;
  com::ComPtr<IUnknown> unknown;
  com::ComPtr<IRateValueList> list;
  // Turns a failed HRESULT into an exception at once, so no later call runs on an object that an
  // earlier one failed to supply.
  const auto step = [](HRESULT hr, const char* what) {
    if (FAILED(hr)) throw std::runtime_error(pavento::failure_text(what, hr));
  };
  step(host::create_rates_service(IID_IStatutoryRates, service.put_void()), "the rates service");
  step(service->PutConnection(connection.get()), "the rates service's connection");
  // Passes the catalogue's own name from find_rate, not the text the user typed.
  step(service->PutName(com::Bstr(rate->name).get()), "the rate");
  step(service->GetValueList(unknown.put()), "the rate's values");
  step(unknown->QueryInterface(IID_IRateValueList, list.put_void()), "the rate's values");
  // A refusal here is about the given day or value, so it is thrown as a usage_error, unlike the
  // failures caught by step.
  if (HRESULT hr = list->Add(day, v); FAILED(hr))
    throw pavento::usage_error(pavento::failure_text("the value is refused", hr));
  // The changed list is handed back to the service before Commit, which saves the rate.
  step(service->PutValueList(list.get()), "the rate's values");
  step(service->Commit(1), "saving the rate");
  // Prints the parsed value, not the typed text, so the user sees how it was understood.
  std::printf("%s from %s: %s\n", name.c_str(), from.c_str(), com::to_utf8(host::printed_value(*rate, v)).c_str());
  return 0;
}

// Adds the catalogue's values the company lacks and says which.
int update(const pavento::Args& args) {
  std::string file;
  // Only one --db with its file is accepted after the word "update"; anything else, a second --db
  // too, is an error.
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
    // The description is taken right after the failed call, before another call could replace it;
    // reason_text gets the code as well.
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
                     .line = "shows the statutory rates of a day; adds missing ones; sets the company's own",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--date\tthe day\n"
                     "NAME\tone rate's name (default every rate)\n"
                     "--from\tthe first day of the company's own value (set)\n"
                     "VALUE\tthe rate's value from that day (set)\n",
                     .example =
                     "pavento rates --db firma.db --date 2026-01-31 \"Płaca minimalna\"\n"
                     "pavento rates update --db firma.db\n"
                     "pavento rates set \"Płaca minimalna\" --from 2026-01-01 4806.00 --db firma.db\n"});

PAVENTO_COMMAND(cmd_rates, "rates",
                "--db FILE --date YYYY-MM-DD [NAME] | update --db FILE | set NAME --from YYYY-MM-DD VALUE --db FILE",
                "prints the value of the rate NAME (or of every rate) in force on a day; update adds the "
                "program's dated values the company lacks; set gives a rate the company's own value from a day") {
  // The two words count only as the first argument. After an option, as in "--db FILE update", the
  // word is read as a rate's NAME.
  if (!args.empty() && args[0] == "update") return update(args);
  if (!args.empty() && args[0] == "set") return set(args);
  std::string file, date, name;
  // Kept apart from name so that an empty NAME still counts as given and is looked up, instead of
  // listing every rate.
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
  const std::optional<DATE> given = com::day_from_text(date);
  if (!given) throw pavento::usage_error("\"" + date + "\" is not a day (YYYY-MM-DD)");
  const DATE day = *given;
  // Stays null when no NAME was given; read_rates_at then gets null, and the code below prints the
  // whole list.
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
    // Rethrown as a runtime_error that carries the description and the code as one text.
    throw std::runtime_error(pavento::reason_text(e.description(), e.hr()));
  }
  if (rate) {
    // front() relies on read_rates_at giving at least one reading for a named rate, with found
    // telling whether a value is in force.
    const host::RateReading& r = readings.front();
    if (!r.found) {
      std::fprintf(stderr, "pavento rates: \"%s\" has no value on %s\n", name.c_str(), date.c_str());
      return 1;
    }
    std::printf("%s\n", com::to_utf8(host::printed_value(*rate, r.value)).c_str());
    return 0;
  }
  // A rate without a value on the day gets "-" and the exit code stays 0, whereas asking for that
  // rate by name exits with 1.
  for (const host::RateReading& r : readings) {
    const std::wstring value = r.found ? host::printed_value(*r.rate, r.value) : L"-";
    std::printf("%s\t%s\n", com::to_utf8(r.rate->name).c_str(), com::to_utf8(value).c_str());
  }
  return 0;
}
