// pavento civil-contract add --db FILE --employee ID --kind mandate|work
// --from YYYY-MM-DD [--to YYYY-MM-DD] [--number TEXT] [--amount AMOUNT
// [--limit]] [--insurance full|health|none] [--sickness] [--no-funds]
// [--author-rights] [--tax PERCENT] [--transfer PERCENT]
// [--relief 1/12|1/24|1/36|none]: a civil-law
// contract of the employee with the law's defaults. A mandate charges the
// pension, disability, accident and health contributions (sickness only with
// --sickness), the Labour Fund (from the minimum wage) and FGŚP unless
// --no-funds, and admits the under-26 exemption; a specific work charges
// none and admits no exemption. Costs are 20 %, 50 % with --author-rights;
// the tax is the statutory rate at each bill's date unless --tax; all of
// what the contractor receives goes by transfer unless --transfer. --relief
// is the contractor's statement (PIT-2) of the reducing amount, for a
// contract taxed by the scale (not with --tax).
#include <cstdio>

#include "host/payroll/records.h"
#include "host/payroll/sql.h"
#include "host/rates/law.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace {

constexpr const char* kUsage =
    "(usage: civil-contract add --db FILE --employee ID --kind mandate|work --from YYYY-MM-DD [--to YYYY-MM-DD] "
    "[--number TEXT] [--amount AMOUNT [--limit]] [--insurance full|health|none] [--sickness] [--no-funds] "
    "[--author-rights] [--tax PERCENT] [--transfer PERCENT] [--relief 1/12|1/24|1/36|none])";

// A decimal with at most two decimals and "." as the separator, at most
// `limit` whole units, in ten-thousandths; false when it is not one.
bool decimal(const std::string& t, int64_t limit, int64_t* out) {
  const size_t dot = t.find('.');
  const std::string units = t.substr(0, dot), cents = dot == std::string::npos ? "" : t.substr(dot + 1);
  if (units.empty() || units.size() > 9 || cents.size() > 2 || (dot != std::string::npos && cents.empty())) return false;
  int64_t v = 0;
  for (char ch : units + cents + std::string(2 - cents.size(), '0')) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  if (v > limit * 100) return false;
  *out = v * 100;
  return true;
}

// A positive id: digits only, within what a LONG holds; 0 when it is not one.
LONG positive_id(const std::string& t) {
  if (t.empty() || t.size() > 10) return 0;
  int64_t v = 0;
  for (char ch : t) {
    if (ch < '0' || ch > '9') return 0;
    v = v * 10 + (ch - '0');
  }
  return v <= 0x7fffffff ? static_cast<LONG>(v) : 0;
}

}  // namespace

PAVENTO_HELP(cmd_civil_contract, {.name = "civil-contract",
                     .group = ::pavento::Group::Bills,
                     .line = "adds a civil-law contract (mandate or specific work)",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--employee\tthe contractor's id (employee add)\n"
                     "--kind\tmandate or work (specific work)\n"
                     "--from\tthe first day\n"
                     "--to\tthe last day\n"
                     "--number\tthe contract's number\n"
                     "--amount\tthe contract's amount\n"
                     "--limit\tthe bills may not pass --amount in total\n"
                     "--insurance\tfull, health or none (a mandate's contributions)\n"
                     "--sickness\tthe voluntary sickness insurance\n"
                     "--no-funds\tno Labour Fund and FGŚP\n"
                     "--author-rights\t50 % costs (author's rights)\n"
                     "--tax\ta fixed tax percent (default: the statutory rate at each bill's date)\n"
                     "--transfer\tthe share paid by transfer (default all)\n",
                     .example =
                     "pavento civil-contract add --db firma.db --employee 6 --kind mandate --from 2026-01-01 --to 2026-12-31\n"});

PAVENTO_COMMAND(cmd_civil_contract, "civil-contract",
                "add --db FILE --employee ID --kind mandate|work --from YYYY-MM-DD [--to YYYY-MM-DD] [--number TEXT] "
                "[--amount AMOUNT [--limit]] [--insurance full|health|none] [--sickness] [--no-funds] "
                "[--author-rights] [--tax PERCENT] [--transfer PERCENT] [--relief 1/12|1/24|1/36|none]",
                "makes a civil-law contract and prints \"contract ID\"") {
  if (args.empty() || args[0] != "add") throw pavento::usage_error(std::string("no such action ") + kUsage);
  auto o = pavento::parse_options(pavento::Args(args.begin() + 1, args.end()),
                                  {"--db", "--employee", "--kind", "--from", "--to", "--number", "--amount",
                                   "--insurance", "--tax", "--transfer", "--relief"},
                                  {"--limit", "--sickness", "--no-funds", "--author-rights"}, kUsage);
  for (const char* required : {"--db", "--employee", "--kind", "--from"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);

  host::payroll::CivilContractData k;
  k.employee = positive_id(o["--employee"]);
  if (k.employee == 0) throw pavento::usage_error("the employee " + pavento::shown(o["--employee"]) + " is not an id");
  const bool mandate = o["--kind"] == "mandate";
  if (!mandate && o["--kind"] != "work")
    throw pavento::usage_error("the kind is mandate or work, not " + pavento::shown(o["--kind"]));
  k.kind = mandate ? 2 : 1;
  k.from = pavento::parse_day(o["--from"], "the start");
  if (o.count("--to")) {
    k.to = pavento::parse_day(o["--to"], "the end");
    if (*k.to < k.from) throw pavento::usage_error("the end " + o["--to"] + " is before the start " + o["--from"]);
  }
  if (o.count("--number")) k.number = pavento::parse_text(o["--number"], "the number");
  if (k.number.size() > 30) throw pavento::usage_error("the number is longer than 30 characters");
  if (o.count("--amount") && (!decimal(o["--amount"], 999999999, &k.amount) || k.amount == 0))
    throw pavento::usage_error("the amount " + pavento::shown(o["--amount"]) +
                               " is not an amount above zero (like 2500.00)");
  if (o.count("--limit") && !o.count("--amount")) throw pavento::usage_error("--limit needs --amount");
  k.limit = o.count("--limit") > 0;

  const std::string insurance = o.count("--insurance") ? o["--insurance"] : mandate ? "full" : "none";
  if (insurance != "full" && insurance != "health" && insurance != "none")
    throw pavento::usage_error("the insurance is full, health or none, not " + pavento::shown(insurance));
  const bool full = insurance == "full";
  k.pension = k.disability = k.accident = full;
  k.health = full || insurance == "health";
  if (o.count("--sickness") && !full) throw pavento::usage_error("--sickness needs the full insurance");
  k.sickness = o.count("--sickness") > 0;
  // The funds follow the pension insurance of a mandate.
  k.fp = k.fgsp = k.fpFromMinimumWage = mandate && full && !o.count("--no-funds");
  k.youngExemption = mandate;
  k.authorRights = o.count("--author-rights") > 0;
  k.costPercent = k.authorRights ? 500000 : 200000;
  if (o.count("--tax")) {
    int64_t tax = 0;
    if (!decimal(o["--tax"], 100, &tax))
      throw pavento::usage_error("the tax " + pavento::shown(o["--tax"]) + " is not a percent from 0 to 100");
    k.tax = tax;
  }
  if (o.count("--transfer") && !decimal(o["--transfer"], 100, &k.transferPercent))
    throw pavento::usage_error("the transfer " + pavento::shown(o["--transfer"]) + " is not a percent from 0 to 100");

  int part = 0;
  if (o.count("--relief")) {
    if (!rates::law::ParseReliefPart(com::from_utf8(o["--relief"]), &part))
      throw pavento::usage_error("the relief is 1/12, 1/24, 1/36 or none, not " + pavento::shown(o["--relief"]));
    if (part && k.tax)
      throw pavento::usage_error("a statement of the reducing amount (--relief) needs a contract taxed by the scale, "
                                 "not at the flat --tax");
  }

  auto connection = pavento::open_database(o["--db"]);
  LONG id = 0;
  pavento::write_records([&] {
    host::payroll::in_transaction(*connection, [&] {
      id = host::payroll::add_civil_contract(*connection, k);
      connection->Execute(L"UPDATE plb_UmowaCP SET ucp_KwotaZmniejszajacaCzesc = ? WHERE ucp_Id = ?",
                          {com::Variant(int32_t{part}), com::Variant(int32_t{id})});
    });
  });
  std::printf("contract %d\n", static_cast<int>(id));
  return 0;
}
