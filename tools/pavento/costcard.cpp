// pavento costcard copy-month --db FILE --from YYYY-MM --to YYYY-MM: each
// salary cost card of the source month copied to the target month for its
// employee (the card's Powiel, under right 4185), in one transaction; a
// card of an employee who has one there already is never replaced. Prints
// SOURCE_ID<TAB>EMPLOYEE_ID<TAB>NEW_ID per source card, NEW_ID "-" where
// nothing was made.
#include <cstdio>

#include "host/data/instance_part.h"
#include "host/instance.h"
#include "host/payroll/sql.h"
#include "payroll/costcards/copymonth.h"
#include "payroll/costcards/faces.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace {

using com::ComPtr;
namespace cc = payroll::costcards;
namespace hp = host::payroll;

// Copies one month's salary cost cards to another month through a host instance opened on the
// company database. The months are checked first, then the source month is searched for cards, and
// only then are the card class and a user made ready, since the instance is opened for a user.
// CopyMonth does the work inside a transaction on the instance's own connection. The connection
// opened at the start serves for the checks and for adding or removing the user. A COM error
// during the copy is kept as a message and reported after the instance is released, with exit code
// 1.
constexpr const char* kUsage = "(usage: costcard copy-month --db FILE --from YYYY-MM --to YYYY-MM)";

DATE month_of(const std::string& text) {
  const std::optional<DATE> first = com::month_from_text(text, 1900, 2100);
  if (!first)
    throw pavento::usage_error("the month \"" + text + "\" is not a month from 1900-01 to 2100-12 (YYYY-MM)");
  return *first;
}

std::string failure(const char* what, HRESULT hr) {
  return std::string(what) + ": " + pavento::reason_text(com::take_error_description(), hr);
}

// The card class; the modules are registered when it is not.
void ensure_card_class() {
  // Creating a card is only a test, and the object is released when the function returns. Only
  // REGDB_E_CLASSNOTREG leads to registering the modules and a second attempt; another failure
  // goes straight to the last check, which otherwise judges the second attempt.
  ComPtr<IUnknown> probe;
  HRESULT hr = CoCreateInstance(cc::CLSID_CoKartaKosztowWynagrodzen, nullptr, CLSCTX_ALL, IID_IUnknown, probe.put_void());
  if (hr == REGDB_E_CLASSNOTREG) {
    for (const auto& module : pavento::module_files())
      if (FAILED(hr = com::register_server(module))) throw std::runtime_error(failure("registering the modules", hr));
    hr = CoCreateInstance(cc::CLSID_CoKartaKosztowWynagrodzen, nullptr, CLSCTX_ALL, IID_IUnknown, probe.put_void());
  }
  if (FAILED(hr)) throw std::runtime_error(failure("creating a cost card", hr));
}

}  // namespace

PAVENTO_HELP(cmd_costcard, {.name = "costcard",
                     .group = ::pavento::Group::Month,
                     .line = "copies a month's salary cost cards to another month",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--from\tthe month copied\n"
                     "--to\tthe month the cards go to\n",
                     .example =
                     "pavento costcard copy-month --db firma.db --from 2026-01 --to 2026-02\n"});

PAVENTO_COMMAND(cmd_costcard, "costcard", "copy-month --db FILE --from YYYY-MM --to YYYY-MM",
                "copies a month's salary cost cards to another month for the employees without a card there") {
  if (args.empty() || args[0] != "copy-month")
    throw pavento::usage_error(std::string(args.empty() ? "no" : "unknown") + " costcard command " + kUsage);
  const pavento::Args rest(args.begin() + 1, args.end());
  auto o = pavento::parse_options(rest, {"--db", "--from", "--to"}, {}, kUsage);
  for (const char* required : {"--db", "--from", "--to"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);
  const DATE from = month_of(o["--from"]);
  const DATE to = month_of(o["--to"]);
  // Both values come from month_of, so equal months give equal dates and can be compared directly.
  if (from == to) throw pavento::usage_error("Miesiąc docelowy musi być inny niż źródłowy.");

  const std::filesystem::path file = o["--db"];
  auto connection = pavento::open_database(file);
  // Comes before the modules are registered and a user is added, so a month without cards is
  // refused with neither done.
  if (cc::MonthCards(*connection, from).empty())
    throw pavento::usage_error("W wybranym miesiącu źródłowym nie istnieją karty kosztów wynagrodzeń.");
  pavento::check_settings();
  ensure_card_class();

  // The company's first user; a company without one gets its administrator,
  // taken away again when the copy fails.
  LONG user = hp::integer(hp::open_rows(*connection, L"SELECT MIN(hus_Id) AS id FROM host_Uzytkownik"), L"id");
  // MIN over an empty table still gives one row, holding NULL, and an id of 0 is taken here to
  // mean that there is no user.
  const bool made_user = user == 0;
  if (made_user) {
    // Done before BeginTrans, so the rollback of the copy does not reach this row and a failure
    // has to delete it explicitly.
    pavento::write_records([&] {
      connection->Execute(L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', "
                          L"N'Administrator')", nullptr, db::adExecuteNoRecords);
    });
    user = 1;
  }
  host::data::install();
  ComPtr<host::HostInstance> instance = host::HostInstance::Open(file, user);
  db::Connection& c = instance->connection();
  std::vector<cc::MonthCopy> copies;
  // Stays empty on success; the code after the transaction uses it to tell the two outcomes apart.
  std::string message;
  c.BeginTrans();
  try {
    copies = cc::CopyMonth(static_cast<IPtxInstance*>(instance.get()), c, from, to, true);
    c.CommitTrans();
  } catch (const com::com_error& e) {
    message = "the cards are not copied: " + pavento::reason_text(e.description(), e.hr());
    // Asks first, because the transaction may already be over when the error arrives, for instance
    // when the commit itself failed.
    if (c.InTransaction()) c.RollbackTrans();
  }
  // Lets go of the instance before the user it was opened for may be deleted through the other
  // connection.
  instance.reset();
  if (!message.empty()) {
    if (made_user) connection->Execute(L"DELETE FROM host_Uzytkownik WHERE hus_Id = 1", nullptr, db::adExecuteNoRecords);
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  for (const cc::MonthCopy& m : copies) {
    // An id of 0 means that no card was made: source 7 of employee 3 then prints as 7, 3 and "-",
    // separated by tabs. Such a line does not change the exit code.
    const std::string made = m.made ? std::to_string(m.made) : "-";
    std::printf("%d\t%d\t%s\n", static_cast<int>(m.source), static_cast<int>(m.employee), made.c_str());
  }
  return 0;
}
