// pavento contract add --db FILE --employee ID --from YYYY-MM-DD
// [--to YYYY-MM-DD] [--kind KIND] --salary AMOUNT [--fraction NUM/DEN]
// [--costs standard|raised] [--no-relief] [--author-costs PERCENT]
// [--template ID] [--transfer PERCENT] [--hourly] [--relief 1/12|1/24|1/36|none]
// [--no-middle-class-relief] [--no-advance-limit]: an employment contract of the
// employee with a pay set holding the base salary at that monthly amount from
// the contract's start, paid on the lists of the payroll-list template given,
// with --transfer that share of the net pay paid by transfer (the rest in
// cash; without it, all in cash); with --hourly the salary is an hourly rate
// paid for the hours of the month. Refused: a start before
// the employee's birth, a period meeting another contract of the employee.
// KIND is the contract's kind as the pay-set selection list names it
// ("nieokreślony", "określony", "okres próbny", "do dnia porodu", "na
// zastępstwo", "na wykonanie zadania"); without it an open-ended contract
// without --to, else a fixed-term one.
#include <cstdio>
#include <optional>

#include "host/payroll/contractpay.h"
#include "host/rates/law.h"
#include "host/payroll/records.h"
#include "host/payroll/sql.h"
#include "tools/pavento/author_component.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

constexpr const char* kUsage =
    "(usage: contract add --db FILE --employee ID --from YYYY-MM-DD [--to YYYY-MM-DD] [--kind KIND] "
    "--salary AMOUNT "
    "[--fraction NUM/DEN] [--costs standard|raised] [--no-relief] [--author-costs PERCENT] [--template ID] "
    "[--transfer PERCENT] [--hourly] [--relief 1/12|1/24|1/36|none] [--no-middle-class-relief] [--no-advance-limit])";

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
                     "--kind\tthe contract's kind as the pay-set selection list names it\n"
                     "--salary\tthe monthly base salary, like 6500.00\n"
                     "--fraction\tthe working time, like 1/2 (default 1/1)\n"
                     "--costs\tstandard or raised costs of earning income\n"
                     "--no-relief\tno monthly tax relief\n"
                     "--author-costs\tthe share of the salary with author's-rights costs (50 %)\n"
                     "--template\tthe payroll-list template whose lists pay it (template add)\n"
                     "--transfer\tthe share of the net pay paid by transfer, 1 to 100 (default: all in cash)\n"
                     "--hourly\tthe salary is an hourly rate\n"
                     "--relief\tthe part of the annual reducing amount a month: 1/12 (default), 1/24, 1/36, none\n"
                     "--no-middle-class-relief\tthe employee's statement not to apply the middle-class relief (2022)\n"
                     "--no-advance-limit\tthe employee asks not to cap the advance at the law of 2021 (2022)\n",
                     .example =
                     "pavento contract add --db firma.db --employee 1 --from 2026-01-01 --salary 6500.00 --template 1 --transfer 100\n"});

PAVENTO_COMMAND(cmd_contract, "contract",
                "add --db FILE --employee ID --from YYYY-MM-DD [--to YYYY-MM-DD] [--kind KIND] --salary AMOUNT "
                "[--fraction NUM/DEN] [--costs standard|raised] [--no-relief] [--author-costs PERCENT] [--template ID] "
                "[--transfer PERCENT] [--hourly] [--relief 1/12|1/24|1/36|none] [--no-middle-class-relief] "
                "[--no-advance-limit]",
                "makes an employment contract with its pay set and prints \"contract ID\"") {
  if (args.empty() || args[0] != "add") throw pavento::usage_error(std::string("no such action ") + kUsage);
  // --kind taken out before the other options are read.
  pavento::Args rest(args.begin() + 1, args.end());
  std::optional<std::string> kindText;
  for (size_t i = 0; i < rest.size();) {
    if (rest[i] != "--kind") {
      ++i;
      continue;
    }
    if (kindText || i + 1 == rest.size()) throw pavento::usage_error(std::string("--kind needs one value ") + kUsage);
    kindText = rest[i + 1];
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i), rest.begin() + static_cast<std::ptrdiff_t>(i) + 2);
  }
  auto o = pavento::parse_options(rest,
                                  {"--db", "--employee", "--from", "--to", "--salary", "--fraction", "--costs",
                                   "--author-costs", "--template", "--transfer", "--relief"},
                                  {"--no-relief", "--hourly", "--no-middle-class-relief", "--no-advance-limit"}, kUsage);
  for (const char* required : {"--db", "--employee", "--from", "--salary"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);

  host::payroll::ContractPay k;
  if (!whole_number(o["--employee"], 0x7fffffff, &k.contract.employee) || k.contract.employee == 0)
    throw pavento::usage_error("the employee \"" + o["--employee"] + "\" is not an id");
  k.contract.from = pavento::parse_day(o["--from"], "the start");
  if (o.count("--to")) k.contract.to = pavento::parse_day(o["--to"], "the end");
  if (kindText) {
    k.contract.kind = host::payroll::contract_kind_of(pavento::parse_text(*kindText, "the kind"));
    if (!k.contract.kind)
      throw pavento::usage_error("the kind " + pavento::shown(*kindText) +
                                 " is none of \"nieokreślony\", \"określony\", \"okres próbny\", \"do dnia "
                                 "porodu\", \"na zastępstwo\", \"na wykonanie zadania\"");
    if (k.contract.kind == 1 && k.contract.to)
      throw pavento::usage_error("an open-ended contract (nieokreślony) has no --to");
  }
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
  k.hourly = o.count("--hourly") != 0;
  // The employee's statement of the reducing amount (1/12 by default); the
  // old --no-relief is "none".
  int part = 12;
  if (o.count("--relief")) {
    if (!rates::law::ParseReliefPart(com::from_utf8(o["--relief"]), &part))
      throw pavento::usage_error("the relief is 1/12, 1/24, 1/36 or none, not \"" + o["--relief"] + "\"");
    if (o.count("--no-relief") && part != 0)
      throw pavento::usage_error("--no-relief is --relief none, not --relief " + o["--relief"]);
    k.relief = part != 0;
  }
  if (!k.relief) part = 12;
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

  // One transaction, the author's component made through its object in it.
  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  db::Connection* connection = &session.connection();
  LONG id = 0;
  pavento::write_records([&] {
    // The check and the contract in one transaction: no other between them.
    host::payroll::in_transaction(*connection, [&] {
      if (templ && host::payroll::open_rows(*connection, L"SELECT slp_Id FROM plb_SzablonLP WHERE slp_Id = ?",
                                            {com::Variant(int32_t{templ})})
                       ->EndOfFile())
        throw pavento::usage_error("no template " + o["--template"]);
      host::payroll::require_no_overlapping_contract(*connection, k.contract);
      if (k.author_percent > 0) k.author_component = pavento::author_component(session.provider(), *connection);
      id = host::payroll::add_contract_with_pay(*connection, k);
      if (templ)
        connection->Execute(L"UPDATE plb_UmowaZestaw SET upz_IdSzablonuLP = ? WHERE upz_IdUmowy = ?",
                            {com::Variant(int32_t{templ}), com::Variant(int32_t{id})});
      connection->Execute(L"UPDATE plb_Umowa SET up_KwotaZmniejszajacaCzesc = ?, up_UlgaKlasySredniej = ?, "
                          L"up_BezLimituZaliczki2021 = ? WHERE up_Id = ?",
                          {com::Variant(int32_t{part}), com::Variant(o.count("--no-middle-class-relief") == 0),
                           com::Variant(o.count("--no-advance-limit") > 0), com::Variant(int32_t{id})});
      if (transfer > 0) {
        CY percent{};
        percent.int64 = int64_t{transfer} * 10000;
        connection->Execute(L"UPDATE plb_Umowa SET up_PrzelewNaKonto = 1, up_PrzelewProcent = ? WHERE up_Id = ?",
                            {com::Variant(percent), com::Variant(int32_t{id})});
      }
    });
  });
  session.commit_without_user();
  std::printf("contract %d\n", static_cast<int>(id));
  return 0;
}
