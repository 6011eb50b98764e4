// pavento basic-civil-contract add|print and pavento basic-bill add|print
// (text and transfer: basic_bill_texts.cpp):
// the basic payroll's civil-law contracts and their bills made through
// their objects, and their printouts 302 and 306 through the print
// stand-in. Exit 2 for bad input, an unknown id and the objects'
// validation messages (one a line); 1 when a calculation, save or print
// fails; nothing is written then.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "host/payroll/calendar.h"
#include "host/payroll/sql.h"
#include "host/rates/law.h"
#include "place/payroll/calc_helpers.h"
#include "place/payroll/civil_bill.h"
#include "place/payroll/civil_contract.h"
#include "place/vedor_ids.h"
#include "platform/com/error.h"
#include "platform/ui/dialog.h"
#include "platform/ui/driver.h"
#include "tools/pavento/basic_bill_texts.h"
#include "tools/pavento/basic_print.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;
using vedor::payroll::CCoRachunekDoUmowyCP;
using vedor::payroll::CCoUmowaCP;

constexpr const char* kContractUsage =
    "(usage: basic-civil-contract add --db FILE --employee ID --from YYYY-MM-DD [--to YYYY-MM-DD] --amount AMOUNT "
    "--number TEXT [--kind N] [--contributions LIST|none] [--exempt] [--relief 1/12|1/24|1/36|none] | "
    "basic-civil-contract print --db FILE "
    "--contract ID [--out FILE])";
constexpr const char* kBillUsage =
    "(usage: basic-bill add --db FILE --contract ID [--date YYYY-MM-DD] [--amount AMOUNT] [--flat-rate] "
    "[--number TEXT] [--over-limit] | basic-bill print --db FILE --bill ID [--out FILE] | basic-bill text --db FILE "
    "--bill ID [--out FILE] | basic-bill transfer --db FILE --bill ID [--out DIR])";

// The contribution switches by their names on the command line.
constexpr std::pair<const char*, const wchar_t*> kContributions[] = {
    {"pension", L"ucp_SkladkaUbezpEm"}, {"disability", L"ucp_SkladkaUbezpRe"}, {"sickness", L"ucp_SkladkaUbezpChor"},
    {"accident", L"ucp_SkladkaUbezpWyp"}, {"health", L"ucp_SkladkaUbezpZdr"}, {"fp", L"ucp_SkladkaFP"},
    {"fgsp", L"ucp_SkladkaFGSP"}};

// Names are checked in the order given and the first one missing is reported, so callers can read
// these options afterwards without testing for them again.
void require(std::map<std::string, std::string>& o, std::initializer_list<const char*> names, const char* usage) {
  for (const char* name : names)
    if (!o.count(name)) throw pavento::usage_error(std::string("missing ") + name + " " + usage);
}

// The id is bound to the single ? of the query, and a null recordset counts as no row.
bool exists(db::Connection& c, const wchar_t* sql, LONG id) {
  auto rs = c.Execute(sql, {Variant(int32_t{id})});
  return rs && !rs->EndOfFile();
}

// The object's validation messages (bad input), else the failure.
[[noreturn]] void refused(CPtxErrorList& errors, const char* what, HRESULT hr) {
  // Recorded messages mean that the object turned the data down, which the user can correct; with
  // none recorded, the HRESULT is reported as a runtime error.
  if (errors.Count() > 0) {
    std::string lines;
    for (const auto& e : errors.Entries()) {
      std::string line = com::to_utf8(e.strMessage);
      // Line breaks inside a message are flattened, because in the joined text a line break
      // separates one message from the next.
      std::replace(line.begin(), line.end(), '\n', ' ');
      lines += (lines.empty() ? "" : "\n") + line;
    }
    throw pavento::usage_error(lines);
  }
  throw std::runtime_error(pavento::failure_text(what, hr));
}

// Answers the flat-rate limit's question Yes or No; the defaults elsewhere.
class LimitAnswer : public ui::DefaultDriver {
 public:
  explicit LimitAnswer(bool yes) : yes_(yes) {}
  int AnswerMessageBox(const ui::MessageBoxInfo& box) override {
    // The question is recognised by its exact text, so the bill must raise it with this same
    // constant. Any other box gets the default driver's answer.
    if (box.text == vedor::payroll::kBillOverLimitQuestion) return yes_ ? IDYES : IDNO;
    return DefaultDriver::AnswerMessageBox(box);
  }

 private:
  bool yes_;
};

// Checks the form of the options before opening the database, so a mistyped date or amount never
// starts a session. Then the contract object is made, filled, saved and committed; a throw on the
// way undoes the session and is passed on.
int add_contract(const pavento::Args& args) {
  auto o = pavento::parse_options(
      args, {"--db", "--employee", "--from", "--to", "--amount", "--number", "--kind", "--contributions", "--relief"},
      {"--exempt"}, kContractUsage);
  require(o, {"--db", "--employee", "--from", "--amount", "--number"}, kContractUsage);
  const LONG employee = pavento::parse_whole(o["--employee"], "the employee");
  const std::wstring number = pavento::parse_text(o["--number"], "the number");
  const DATE from = hp::date_of(pavento::parse_day(o["--from"], "the start"));
  const Variant to = o.count("--to") ? Variant::from_date(hp::date_of(pavento::parse_day(o["--to"], "the end")))
                                     : Variant::null();
  const int64_t amount = pavento::parse_amount(o["--amount"], "the amount");
  // The default follows the end date: 2 with --to, 1 without it. A given --kind wins over this
  // rule, whatever the dates.
  const LONG kind = o.count("--kind") ? pavento::parse_whole(o["--kind"], "the kind") : (o.count("--to") ? 2 : 1);
  // The contractor's statement (PIT-2) of the reducing amount.
  int part = 0;
  // The parser runs only when --relief is given; otherwise the part stays 0, and that is what
  // ucp_KwotaZmniejszajacaCzesc receives.
  if (o.count("--relief") && !rates::law::ParseReliefPart(com::from_utf8(o["--relief"]), &part))
    throw pavento::usage_error("the relief is 1/12, 1/24, 1/36 or none, not " + pavento::shown(o["--relief"]));
  // Keeps three cases apart. Without --contributions the optional stays empty and the switches
  // keep what New gave them; none makes an empty set, which turns all seven off; a list turns the
  // named ones on and the rest off.
  std::optional<std::set<std::string>> chosen;
  if (o.count("--contributions")) {
    chosen.emplace();
    if (o["--contributions"] != "none") {
      std::stringstream list(o["--contributions"]);
      // Names are compared whole and untrimmed, so a space after a comma makes the next name
      // unknown, and so does none inside a longer list. A name given twice counts once, since the
      // set drops duplicates.
      for (std::string name; std::getline(list, name, ',');) {
        if (std::none_of(std::begin(kContributions), std::end(kContributions),
                         [&](const auto& c) { return name == c.first; }))
          throw pavento::usage_error("no contribution " + pavento::shown(name) +
                                     " (pension, disability, sickness, accident, health, fp, fgsp or none)");
        chosen->insert(name);
      }
    }
  }

  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  try {
    if (!exists(session.connection(), L"SELECT pr_Id FROM pr_Pracownik WHERE pr_Id = ?", employee))
      throw pavento::usage_error("no employee " + o["--employee"]);
    // The module's classes are registered.
    pavento::make_module_item(CLSID_CoUmowaCP, "creating a civil-law contract");
    // The concrete class is made here instead of an interface pointer, because the field setters,
    // Errors and GetObjectIdLong are called on the class itself.
    ComPtr<CCoUmowaCP> c(new CPtxComObject<CCoUmowaCP>());
    // Takes and drops a description left by earlier calls, so that one reported after New belongs
    // to New.
    com::take_error_description();
    HRESULT hr = c->GetItem()->New(session.provider(), Variant());
    if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("making the contract", hr));
    c->PutFieldLong(L"ucp_IdPracownika", employee);
    c->PutFieldString(L"ucp_Numer", number.c_str());
    c->PutFieldLong(L"ucp_Rodzaj", kind);
    c->PutFieldVariant(L"ucp_DataOd", Variant::from_date(from));
    c->PutFieldVariant(L"ucp_DataDo", to);
    // CY counts ten-thousandths and the parsed value goes in unscaled, so 2000.00 has to arrive
    // here as 20000000.
    c->PutFieldCurrency(L"ucp_Kwota", CY{amount});
    c->PutFieldBool(L"ucp_ZwolnienieZPodatku", o.count("--exempt") ? TRUE : FALSE);
    c->PutFieldLong(L"ucp_KwotaZmniejszajacaCzesc", part);
    // With --contributions pension,health two columns are set to TRUE and the other five to FALSE.
    if (chosen)
      for (const auto& [name, column] : kContributions) c->PutFieldBool(column, chosen->count(name) ? TRUE : FALSE);
    // refused does not return, so the lines below run only after a successful save.
    if (FAILED(hr = c->GetItem()->Save())) refused(c->Errors(), "saving the contract", hr);
    // The id is read while the object is still held; the reference is then dropped before the
    // commit, and the id is printed only after it.
    const LONG id = c->GetObjectIdLong();
    c.reset();
    session.commit_without_user();
    std::printf("basic-civil-contract %d\n", static_cast<int>(id));
    return 0;
  } catch (...) {
    session.undo_user();
    throw;
  }
}

// The contract's number + "/n" with the first n no bill has.
std::wstring first_free_number(db::Connection& c, LONG contract) {
  // The row is read without an end-of-file test, so the caller must already have checked that the
  // contract exists.
  auto rs = c.Execute(L"SELECT ucp_Numer FROM pl_UmowaCP WHERE ucp_Id = ?", {Variant(int32_t{contract})});
  const std::wstring base = rs->Fields()->Item(LONG{0})->Value().to_wstring();
  // For contract UZ/1/2026 with bills UZ/1/2026/1 and UZ/1/2026/3 the result is UZ/1/2026/2: a gap
  // is filled before the sequence grows. The query looks through the bills of all contracts, so a
  // number typed by hand on another contract's bill is skipped too.
  for (int n = 1;; ++n) {
    const std::wstring number = base + L"/" + std::to_wstring(n);
    auto used = c.Execute(L"SELECT ru_Id FROM pl_RachunekDoUmowyCP WHERE ru_Numer = ?", {Variant(number)});
    if (used->EndOfFile()) return number;
  }
}

// Makes a bill from its contract, replaces only what the options give, then calculates, saves and
// reads the row back to print its money columns. The flat-rate switch is the exception: it is
// written even when not given, as FALSE.
int add_bill(const pavento::Args& args) {
  auto o = pavento::parse_options(args, {"--db", "--contract", "--date", "--amount", "--number"},
                                  {"--flat-rate", "--over-limit"}, kBillUsage);
  require(o, {"--db", "--contract"}, kBillUsage);
  const LONG contract = pavento::parse_whole(o["--contract"], "the contract");
  // Date and amount stay empty when not given, so that the values New put into the bill are left
  // alone further down.
  std::optional<DATE> issued;
  if (o.count("--date")) issued = hp::date_of(pavento::parse_day(o["--date"], "the date"));
  std::optional<int64_t> amount;
  if (o.count("--amount")) amount = pavento::parse_amount(o["--amount"], "the amount");
  std::wstring number;
  if (o.count("--number")) number = pavento::parse_text(o["--number"], "the number");

  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  try {
    db::Connection& c = session.connection();
    if (!exists(c, L"SELECT ucp_Id FROM pl_UmowaCP WHERE ucp_Id = ?", contract))
      throw pavento::usage_error("no basic-payroll civil-law contract " + o["--contract"]);
    // Sought only after the contract is known to exist, as first_free_number relies on that. A
    // number given with --number is not tested for being free here.
    if (!o.count("--number")) number = first_free_number(c, contract);
    pavento::make_module_item(CLSID_CoRachunekDoUmowyCP, "creating a bill");
    LimitAnswer answer(o.count("--over-limit") > 0);
    // Must be in place before the bill's calls that may ask about the limit. Being declared before
    // the bill, it also outlives it: on a throw the bill is released first, then the scope, then
    // the driver it refers to.
    ui::DriverScope scope(answer);
    ComPtr<CCoRachunekDoUmowyCP> b(new CPtxComObject<CCoRachunekDoUmowyCP>());
    com::take_error_description();
    // A contract is made from an empty value, but a bill needs its parent, so the contract's id
    // goes in as New's argument.
    HRESULT hr = b->GetItem()->New(session.provider(), Variant(int32_t{contract}));
    if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("making the bill", hr));
    if (issued) {
      b->PutFieldVariant(L"ru_DataWystawienia", Variant::from_date(*issued));
      // ru_RokPrzychodu has to follow a date given by hand: 2026-01-31 sets 2026. Without --date
      // both fields stay as New left them.
      b->PutFieldLong(L"ru_RokPrzychodu", vedor::payroll::calc::Parts(*issued).year);
    }
    if (amount) b->PutFieldCurrency(L"ru_Kwota", CY{*amount});
    b->PutFieldBool(L"ru_Ryczalt", o.count("--flat-rate") ? TRUE : FALSE);
    b->PutFieldString(L"ru_Numer", number.c_str());
    // Runs after the inputs are set, so that it works on the final amount, date and flat-rate
    // switch, and before Save, so that its results are stored. A failure here is a runtime error;
    // only a failing Save goes through refused and can become bad input.
    if (FAILED(hr = b->Calculate(0))) throw std::runtime_error(pavento::failure_text("calculating the bill", hr));
    if (FAILED(hr = b->GetItem()->Save())) refused(b->Errors(), "saving the bill", hr);
    const LONG id = b->GetObjectIdLong();
    b.reset();
    // Read through the session's own connection before the commit, so the printed columns come
    // from the saved row and not from the object. If the row is missing, the throw undoes the
    // bill.
    auto row = hp::open_rows(c, L"SELECT * FROM pl_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id));
    if (row->EndOfFile()) throw std::runtime_error("bill " + std::to_string(id) + " is not in the database");
    std::printf("basic-bill %d\n", static_cast<int>(id));
    pavento::print_money_columns(*row);
    session.commit_without_user();
    return 0;
  } catch (...) {
    session.undo_user();
    throw;
  }
}

// Picks a handler by the first word and gives it the remaining arguments. The handlers are plain
// function pointers, so a lambda passed here must not capture anything.
int dispatch(const pavento::Args& args, const char* usage, int (*add)(const pavento::Args&),
             int (*printing)(const pavento::Args&)) {
  // Has to come first, since the copy below starts one past the first argument and needs at least
  // one.
  if (args.empty()) throw pavento::usage_error(std::string("no action ") + usage);
  const pavento::Args rest(args.begin() + 1, args.end());
  if (args[0] == "add") return add(rest);
  if (args[0] == "print") return printing(rest);
  throw pavento::usage_error("no such action " + pavento::shown(args[0]) + " " + usage);
}

}  // namespace

PAVENTO_HELP(cmd_basic_civil_contract, {.name = "basic-civil-contract",
                     .group = ::pavento::Group::Vedor,
                     .line = "adds or prints a Vedor civil-law contract",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--employee\tthe contractor's id\n"
                     "--from\tthe first day\n"
                     "--to\tthe last day\n"
                     "--amount\tthe contract's amount\n"
                     "--number\tthe contract's number\n"
                     "--kind\tthe contract's kind (1 by default, 2 with --to)\n"
                     "--contributions\tpension, disability, sickness, accident, health, fp, fgsp (comma-separated) or none\n"
                     "--exempt\tthe under-26 exemption\n"
                     "--contract\tthe contract's id\n"
                     "--out\tthe file of the printout (its folder made when missing)\n",
                     .example =
                     "pavento basic-civil-contract add --db firma.db --employee 2 --from 2026-01-01 --amount 2000.00 --number UZ/1/2026\n"});

PAVENTO_COMMAND(cmd_basic_civil_contract, "basic-civil-contract",
                "add --db FILE --employee ID --from YYYY-MM-DD [--to YYYY-MM-DD] --amount AMOUNT --number TEXT "
                "[--kind N] [--contributions LIST|none] [--exempt] [--relief 1/12|1/24|1/36|none] | print --db FILE "
                "--contract ID [--out FILE]",
                "makes a civil-law contract of the basic payroll and prints \"basic-civil-contract ID\", or prints "
                "one (printout 302) and prints \"print FILE\"") {
  // The lambda only binds what differs between printouts: the id's option, the class to load, the
  // query that proves the id exists, and the wording for messages.
  return dispatch(args, kContractUsage, add_contract, [](const pavento::Args& rest) {
    return pavento::print_basic_object(rest, "--contract", CLSID_CoUmowaCP, L"SELECT ucp_Id FROM pl_UmowaCP WHERE ucp_Id = ?",
                 "civil-law contract", kContractUsage);
  });
}

PAVENTO_HELP(cmd_basic_bill, {.name = "basic-bill",
                     .group = ::pavento::Group::Vedor,
                     .line = "makes, prints and pays Vedor bills",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--contract\tthe Vedor civil-law contract's id\n"
                     "--date\tthe issue date (default today)\n"
                     "--amount\tthe amount (default the contract's)\n"
                     "--flat-rate\ttaxed at the flat rate\n"
                     "--number\tthe bill's number\n"
                     "--over-limit\tyes to a flat-rate amount over its limit\n"
                     "--bill\tthe bill's id\n"
                     "--out\tthe file of the printout or text, or the folder of the transfer (made when missing)\n",
                     .example =
                     "pavento basic-bill add --db firma.db --contract 1 --date 2026-01-31\n"});

PAVENTO_COMMAND(cmd_basic_bill, "basic-bill",
                "add --db FILE --contract ID [--date YYYY-MM-DD] [--amount AMOUNT] [--flat-rate] [--number TEXT] "
                "[--over-limit] | print --db FILE --bill ID [--out FILE] | text --db FILE --bill ID [--out FILE] | "
                "transfer --db FILE --bill ID [--out DIR]",
                "makes a bill of a basic-payroll civil-law contract and prints \"basic-bill ID\" and its money "
                "columns, or prints one (printout 306) and prints \"print FILE\", or writes its text (RTF) and "
                "prints \"text FILE\", or prints its bank transfer and prints \"transfer FILE\"") {
  // text and transfer are taken out before dispatch, which knows only add and print. An empty
  // argument list passes both tests and is reported by dispatch.
  if (!args.empty() && args[0] == "text") return pavento::basic_bill_text({args.begin() + 1, args.end()}, kBillUsage);
  if (!args.empty() && args[0] == "transfer")
    return pavento::basic_bill_transfer({args.begin() + 1, args.end()}, kBillUsage);
  return dispatch(args, kBillUsage, add_bill, [](const pavento::Args& rest) {
    return pavento::print_basic_object(rest, "--bill", CLSID_CoRachunekDoUmowyCP,
                 L"SELECT ru_Id FROM pl_RachunekDoUmowyCP WHERE ru_Id = ?", "bill", kBillUsage);
  });
}
