// pavento init --db FILE [--force]: makes a company database from the schema,
// its payroll period the current month.
#include <cstdio>

#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "schema/database.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace fs = std::filesystem;

// Takes a path and an optional force flag, turns away a path it may not use, reads the schema
// files and only then has make_database_file build the file. The callback given to it creates the
// schema, notes the recorded version for the closing message and adds the first payroll period.
// Bad arguments and unreadable schema files are thus reported before any database file is made.
PAVENTO_HELP(cmd_init, {.name = "init",
                     .group = ::pavento::Group::Company,
                     .line = "makes a new company database",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--force\treplaces an existing file\n",
                     .example =
                     "pavento init --db firma.db\n",
                     .notes = "The company can run its month at once: its payroll month is the current month (company set --payroll-month changes it)."});

PAVENTO_COMMAND(cmd_init, "init", "--db FILE [--force]",
                "makes a company database FILE from the schema, its payroll period the current month (--force replaces an existing file)") {
  fs::path file;
  bool force = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // A --db without a value after it, or a second --db once a file is set, fails this test and
    // ends in the usage error of the last branch.
    if (args[i] == "--db" && i + 1 < args.size() && file.empty()) {
      file = args[++i];
    } else if (args[i] == "--force") {
      force = true;
    } else {
      throw pavento::usage_error(pavento::unexpected_text(args[i], {"--db", "--force"}) +
                                 " (usage: init --db FILE [--force])");
    }
  }
  if (file.empty()) throw pavento::usage_error("no database file given (usage: init --db FILE [--force])");
  std::error_code ec;
  // The status is that of the path itself, not of a link's target, so a link whose target is gone
  // still counts as existing and needs --force.
  const auto status = fs::symlink_status(file, ec);
  if (fs::exists(status)) {
    if (fs::is_directory(status)) throw pavento::usage_error(file.string() + " is a folder");
    if (!force) throw pavento::usage_error(file.string() + " exists; --force replaces it");
  }

  std::vector<schema::File> files;
  try {
    files = schema::files();
  } catch (const com::com_error& e) {
    throw pavento::usage_error(pavento::reason_text(e.description(), e.hr()));
  }

  LONG version = 0;
  pavento::make_database_file(file, force, [&](db::Connection& c) {
    schema::create_database(c, files);
    version = schema::recorded_version(c);
    // The company can run its month at once; company set --payroll-month changes it.
    com::DateParts today;
    com::parts_from_date(com::local_now(), &today);
    // The period goes in through the same connection as the schema, inside the callback, with year
    // and month taken from one reading of the local clock.
    c.Execute(L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) "
              L"VALUES (1, ?, ?, 1, 0)",
              {com::Variant(int32_t{today.year}), com::Variant(int32_t{today.month})}, nullptr, db::adExecuteNoRecords);
  });
  std::printf("made company database %s (schema version %d)\n", file.c_str(), static_cast<int>(version));
  return 0;
}
