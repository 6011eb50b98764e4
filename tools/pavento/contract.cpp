// pavento contract add --db FILE --employee ID --from YYYY-MM-DD
// [--to YYYY-MM-DD] --salary AMOUNT [--fraction NUM/DEN]
// [--costs standard|raised] [--no-relief] [--author-costs PERCENT]
// [--template ID] [--transfer PERCENT]: an employment contract of the
// employee with a pay set holding the base salary at that monthly amount from
// the contract's start, paid on the lists of the payroll-list template given,
// with --transfer that share of the net pay paid by transfer (the rest in
// cash; without it, all in cash). Refused: a start before
// the employee's birth, a period meeting another contract of the employee.
#include <cstdio>

#include "host/payroll/contractpay.h"
#include "host/payroll/records.h"
#include "host/payroll/sql.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace {

constexpr const char* kUsage =
    "(usage: contract add --db FILE --employee ID --from YYYY-MM-DD [--to YYYY-MM-DD] --salary AMOUNT "
    "[--fraction NUM/DEN] [--costs standard|raised] [--no-relief] [--author-costs PERCENT] [--template ID] "
    "[--transfer PERCENT])";

// Digits only, within what a LONG holds.
bool whole_number(const std::string& t, long long limit, LONG* out) {
  if (t.empty() || t.size() > 10) return false;
  long long v = 0;
  for (char ch : t) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  if (v > limit) return false;
  *out = static_cast<LONG>(v);
  return true;
}

// An amount with at most two decimals and "." as the separator, in
// ten-thousandths.
bool amount(const std::string& t, int64_t* out) {
  const size_t dot = t.find('.');
  const std::string units = t.substr(0, dot), cents = dot == std::string::npos ? "" : t.substr(dot + 1);
  if (units.empty() || units.size() > 9 || cents.size() > 2 || (dot != std::string::npos && cents.empty())) return false;
  int64_t v = 0;
  for (char ch : units + std::string(2 - cents.size(), '0').insert(0, cents)) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  *out = v * 100;
  return true;
}

}  // namespace

PAVENTO_HELP(cmd_contract, {.name = "contract",
                     .group = ::pavento::Group::Company,
                     .line = "adds an employment contract with its pay set",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--employee\tthe employee's id\n"
                     "--from\tthe first day of the contract\n"
                     "--to\tits last day (none: open-ended)\n"
                     "--salary\tthe monthly base salary, like 6500.00\n"
                     "--fraction\tthe working time, like 1/2 (default 1/1)\n"
                     "--costs\tstandard or raised costs of earning income\n"
                     "--no-relief\tno monthly tax relief\n"
                     "--author-costs\tthe share of the salary with author's-rights costs (50 %)\n"
                     "--template\tthe payroll-list template whose lists pay it (template add)\n"
                     "--transfer\tthe share of the net pay paid by transfer, 1 to 100 (default: all in cash)\n",
                     .example =
                     "pavento contract add --db firma.db --employee 1 --from 2026-01-01 --salary 6500.00 --template 1 --transfer 100\n"});

PAVENTO_COMMAND(cmd_contract, "contract",
                "add --db FILE --employee ID --from YYYY-MM-DD [--to YYYY-MM-DD] --salary AMOUNT [--fraction NUM/DEN] "
                "[--costs standard|raised] [--no-relief] [--author-costs PERCENT] [--template ID] [--transfer PERCENT]",
                "makes an employment contract with its pay set and prints \"contract ID\"") {
  if (args.empty() || args[0] != "add") throw pavento::usage_error(std::string("no such action ") + kUsage);
  auto o = pavento::parse_options(pavento::Args(args.begin() + 1, args.end()),
                                  {"--db", "--employee", "--from", "--to", "--salary", "--fraction", "--costs",
                                   "--author-costs", "--template", "--transfer"},
                                  {"--no-relief"}, kUsage);
  for (const char* required : {"--db", "--employee", "--from", "--salary"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);

  host::payroll::ContractPay k;
  if (!whole_number(o["--employee"], 0x7fffffff, &k.contract.employee) || k.contract.employee == 0)
    throw pavento::usage_error("the employee \"" + o["--employee"] + "\" is not an id");
  k.contract.from = pavento::parse_day(o["--from"], "the start");
  if (o.count("--to")) k.contract.to = pavento::parse_day(o["--to"], "the end");
  if (!amount(o["--salary"], &k.salary) || k.salary == 0)
    throw pavento::usage_error("the salary \"" + o["--salary"] + "\" is not an amount above zero (like 6000.00)");
  if (o.count("--fraction")) {
    const std::string& f = o["--fraction"];
    const size_t slash = f.find('/');
    if (slash == std::string::npos || !whole_number(f.substr(0, slash), 1000, &k.contract.fraction_n) ||
        !whole_number(f.substr(slash + 1), 1000, &k.contract.fraction_d))
      throw pavento::usage_error("the fraction \"" + f + "\" is not NUM/DEN");
  }
  if (o.count("--costs")) {
    if (o["--costs"] == "standard") k.costs = 1;
    else if (o["--costs"] == "raised") k.costs = 2;
    else throw pavento::usage_error("the costs are standard or raised, not \"" + o["--costs"] + "\"");
  }
  k.relief = !o.count("--no-relief");
  if (o.count("--author-costs") &&
      (!whole_number(o["--author-costs"], 100, &k.author_percent) || k.author_percent == 0))
    throw pavento::usage_error("the share under author's costs \"" + o["--author-costs"] +
                               "\" is not a percentage from 1 to 100");

  LONG templ = 0;
  if (o.count("--template") && (!whole_number(o["--template"], 0x7fffffff, &templ) || templ == 0))
    throw pavento::usage_error("the template \"" + o["--template"] + "\" is not an id");

  LONG transfer = -1;
  if (o.count("--transfer") && (!whole_number(o["--transfer"], 100, &transfer) || transfer == 0))
    throw pavento::usage_error("the transfer \"" + o["--transfer"] + "\" is not a percentage from 1 to 100");

  auto connection = pavento::open_database(o["--db"]);
  LONG id = 0;
  pavento::write_records([&] {
    // The check and the contract in one transaction: no other between them.
    host::payroll::in_transaction(*connection, [&] {
      if (templ && host::payroll::open_rows(*connection, L"SELECT slp_Id FROM plb_SzablonLP WHERE slp_Id = ?",
                                            {com::Variant(int32_t{templ})})
                       ->EndOfFile())
        throw pavento::usage_error("no template " + o["--template"]);
      host::payroll::require_no_overlapping_contract(*connection, k.contract);
      id = host::payroll::add_contract_with_pay(*connection, k);
      if (templ)
        connection->Execute(L"UPDATE plb_UmowaZestaw SET upz_IdSzablonuLP = ? WHERE upz_IdUmowy = ?",
                            {com::Variant(int32_t{templ}), com::Variant(int32_t{id})});
      if (transfer > 0) {
        CY percent{};
        percent.int64 = int64_t{transfer} * 10000;
        connection->Execute(L"UPDATE plb_Umowa SET up_PrzelewNaKonto = 1, up_PrzelewProcent = ? WHERE up_Id = ?",
                            {com::Variant(percent), com::Variant(int32_t{id})});
      }
    });
  });
  std::printf("contract %d\n", static_cast<int>(id));
  return 0;
}
