// pavento attachment add --db FILE --contract ID --kind bailiff|loan
// --amount AMOUNT [--instalment AMOUNT] [--priority N] [--description TEXT]:
// a bailiff's attachment or a loan of the contract's employee, deducted by
// its component, and the contract's pay sets switched to settle it.
#include <cstdio>

#include "host/payroll/records.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace {

constexpr const char* kUsage =
    "(usage: attachment add --db FILE --contract ID --kind bailiff|loan --amount AMOUNT [--instalment AMOUNT] "
    "[--priority N] [--description TEXT])";

}  // namespace

PAVENTO_HELP(cmd_attachment, {.name = "attachment",
                              .group = ::pavento::Group::Company,
                              .line = "records a bailiff's attachment or a loan to deduct",
                              .options = "--db\tthe company database (pavento init makes one)\n"
                                         "--contract\tthe employment contract whose pay it is deducted from\n"
                                         "--kind\tbailiff (an attachment) or loan\n"
                                         "--amount\tthe whole amount to deduct\n"
                                         "--instalment\tthe amount a month\n"
                                         "--priority\tthe order among the employee's deductions\n"
                                         "--description\tits text\n",
                              .example = "pavento attachment add --db firma.db --contract 1 --kind loan --amount 1200.00 "
                                         "--instalment 200.00\n"});

// Fills an AttachmentData from the options, then opens the database and writes it in one step. A
// bad option throws before the database is opened.
PAVENTO_COMMAND(cmd_attachment, "attachment",
                "add --db FILE --contract ID --kind bailiff|loan --amount AMOUNT [--instalment AMOUNT] [--priority N] "
                "[--description TEXT]",
                "records a bailiff's attachment or a loan to deduct and prints \"attachment ID\"") {
  // "add" is the one action here. The empty test guards the read of args[0].
  if (args.empty() || args[0] != "add") throw pavento::usage_error(std::string("no such action ") + kUsage);
  // The action word is skipped, so the parser sees options alone. The empty set says that this
  // command has no flags without a value.
  auto o = pavento::parse_options(
      pavento::Args(args.begin() + 1, args.end()),
      {"--db", "--contract", "--kind", "--amount", "--instalment", "--priority", "--description"}, {}, kUsage);
  // The four options named here are needed; the other three are looked up with count() below
  // before they are read.
  pavento::require_options(o, {"--db", "--contract", "--kind", "--amount"}, kUsage);
  host::payroll::AttachmentData a;
  // parse_whole gives a number, but an id must also be at least 1, so "0" gets through the parsing
  // and is refused by the next check.
  a.contract = pavento::parse_whole(o["--contract"], "the contract");
  if (a.contract < 1) throw pavento::usage_error("the contract \"" + o["--contract"] + "\" is not an id");
  // The kind is stored as a number: bailiff is 0 and loan is 1. Another word throws, so a.kind is
  // set on both paths that go on.
  if (o["--kind"] == "bailiff") a.kind = 0;
  else if (o["--kind"] == "loan") a.kind = 1;
  else throw pavento::usage_error("the kind is bailiff or loan, not " + pavento::shown(o["--kind"]));
  a.amount = pavento::parse_amount(o["--amount"], "the amount");
  // An optional field is assigned only when its option was given; otherwise it keeps the value
  // AttachmentData starts with.
  if (o.count("--instalment")) a.instalment = pavento::parse_amount(o["--instalment"], "the instalment");
  if (o.count("--priority")) a.priority = pavento::parse_whole(o["--priority"], "the priority");
  if (o.count("--description")) a.description = pavento::parse_text(o["--description"], "the description");

  auto connection = pavento::open_database(o["--db"]);
  LONG id = 0;
  // The id is assigned inside the lambda through its reference capture and printed after
  // write_records returns, so an exception from the write prints no id.
  pavento::write_records([&] { id = host::payroll::add_attachment(*connection, a); });
  std::printf("attachment %d\n", static_cast<int>(id));
  return 0;
}
