// pavento list add|show|approve|unapprove|delete|print|handover and pavento
// template add: payroll lists and payroll-list templates made, shown and
// changed through their business objects.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "host/payroll/sql.h"
#include "host/itf/accounting.h"
#include "payroll/components/probes.h"
#include "payroll/lists/faces.h"
#include "payroll/print/hostprint.h"
#include "payroll/print/listprint.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"
#include "varimo/dates.h"
#include "varimo/messages.h"

namespace {

using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;

// Dispatches the list and template commands: the first argument picks the action, the rest go to
// code that parses the options, opens the company and works through a payroll list or template
// object. The form of options is checked before the company is opened; ids are looked up
// afterwards, as that needs the database. The changing actions run in a session opened as Whole
// and commit only after the object has accepted the work. When the object's work throws, the
// session's user is undone and the exception passed on unchanged. This usage text closes the list
// errors that concern a missing or unknown argument.
constexpr const char* kListUsage =
    "(usage: list add --db FILE --month YYYY-MM --name TEXT --number TEXT [--pay-date YYYY-MM-DD] [--category ID] | "
    "list show --db FILE [--list ID] | list approve|unapprove|delete --db FILE --list ID | "
    "list print --db FILE --list ID --file PATH [--kind 513|514] | "
    "list handover --db FILE --list ID --part wages|contributions|advances "
    "--set transferred|sent|posted|none|lock|unlock | "
    "list sums --db FILE --list ID [--code N] [--by employee[,cost-centre][,order]])";
// Begins with a bracket because it is appended to the message that says what was wrong.
constexpr const char* kTemplateUsage =
    "(usage: template add --db FILE --name TEXT [--text T] [--name-format ID] [--number-format ID] [--category ID] "
    "[--pay-day CODE] [--contributions-day CODE])";

// A whole number of at most nine digits; usage_error naming what otherwise.
bool exists(db::Connection& c, const std::wstring& sql, LONG id) {
  // The statement must hold exactly one placeholder, which the id fills. One row is enough for
  // true; its columns are not read, so the selected column does not matter.
  return !hp::open_rows(c, sql, {Variant(int32_t{id})})->EndOfFile();
}

// Day codes the template window offers: pay days 1 to 31, 32 (the day
// before the last), 0 (the last) and 101 to 131 (a day of the next month);
// contribution days the 5th, 10th, 15th and 20th of the next month.
bool offered_pay_day(LONG code) { return (code >= 0 && code <= 32) || (code >= 101 && code <= 131); }
bool offered_contribution_day(LONG code) { return code == 105 || code == 110 || code == 115 || code == 120; }

// NULL and empty come first and give an empty text, so the conversions below get a real value. A
// boolean is tested for nonzero because VARIANT_TRUE is -1, which would otherwise reach the reader
// as a number.
std::string text_of(const Variant& v) {
  if (v.is_empty_or_null()) return "";
  if (v.vt == VT_DATE) return pavento::day_text(v.date);
  if (v.vt == VT_BOOL) return v.boolVal ? "1" : "0";
  return com::to_utf8(v.to_wstring());
}

// Cuts the day off a date's text: 2024-03-01 gives 2024-03. A shorter text, such as the empty one
// of a NULL month, is returned whole.
std::string month_text(const Variant& v) {
  const std::string d = text_of(v);
  return d.size() >= 7 ? d.substr(0, 7) : d;
}

// Gathers the new list in a NewPayrollList and leaves making it to add_payroll_list. The month and
// the pay date are parsed before the session opens; only the category waits for it, since its id
// must be found in the company's own table.
int list_add(const pavento::Args& args) {
  auto o = pavento::parse_options(args, {"--db", "--month", "--name", "--number", "--pay-date", "--category"}, {},
                                  kListUsage);
  for (const char* required : {"--db", "--month", "--name", "--number"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kListUsage);
  pavento::NewPayrollList l;
  const std::optional<DATE> month = com::month_from_text(o["--month"]);
  if (!month) throw pavento::usage_error("the month \"" + o["--month"] + "\" is not YYYY-MM");
  l.month = *month;
  l.name = com::from_utf8(o["--name"]);
  l.number = com::from_utf8(o["--number"]);
  // Without --pay-date the field keeps the value NewPayrollList starts with, so the choice of a
  // default day is not made here.
  if (o.count("--pay-date")) l.pay = hp::date_of(pavento::parse_day(o["--pay-date"], "the pay date"));
  // One transaction: a list refused leaves no user either.
  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  if (o.count("--category")) {
    const LONG category = pavento::parse_whole(o["--category"], "the category");
    if (!exists(session.connection(), L"SELECT kat_Id FROM sl_Kategoria WHERE kat_Id = ?", category))
      throw pavento::usage_error("no category " + o["--category"]);
    l.category = Variant(int32_t{category});
  }
  LONG id = 0;
  try {
    id = pavento::add_payroll_list(session.provider(), l);
  } catch (...) {
    // Undoes the session's user before the exception leaves, then rethrows it as it was, so the
    // caller still sees its type.
    session.undo_user();
    throw;
  }
  // The commit precedes the output, so an id is printed only for a list that has been committed.
  session.commit();
  std::printf("list %d\n", static_cast<int>(id));
  return 0;
}

// Works in two ways. With --list it opens a session, loads the list object and prints the fields
// of its recordset one to a line; without it, it needs no object and reads the whole table through
// a plain database connection.
int list_show(const pavento::Args& args) {
  auto o = pavento::parse_options(args, {"--db", "--list"}, {}, kListUsage);
  if (!o.count("--db")) throw pavento::usage_error(std::string("no --db given ") + kListUsage);
  if (o.count("--list")) {
    const LONG id = pavento::parse_whole(o["--list"], "the list");
    pavento::CompanySession session(o["--db"]);
    // Looked up first so that an unknown id gives a usage error naming it rather than a loading
    // failure of the object.
    if (!exists(session.connection(), L"SELECT lp_Id FROM plb_ListaPlac WHERE lp_Id = ?", id)) {
      session.undo_user();
      throw pavento::usage_error("no payroll list " + o["--list"]);
    }
    auto item = pavento::make_module_item(payroll::lists::CLSID_CoListaPlacPQV, "creating a payroll list");
    HRESULT hr = item->Load(session.provider(), Variant(int32_t{id}));
    if (FAILED(hr)) {
      session.undo_user();
      throw std::runtime_error(pavento::failure_text("loading the payroll list", hr));
    }
    ComPtr<IUnknown> unk;
    if (FAILED(hr = item.query<IPtxData>()->GetRecordset(0, unk.put())))
      throw std::runtime_error(pavento::failure_text("reading the payroll list", hr));
    auto fields = unk.query<db::Recordset>()->Fields();
    // The names come from the recordset itself, so a column added there appears in the output
    // without a change here, and the order of lines is the recordset's order.
    for (LONG i = 0; i < fields->Count(); ++i) {
      auto f = fields->Item(i);
      std::printf("%s\t%s\n", com::to_utf8(f->Name()).c_str(), text_of(f->Value()).c_str());
    }
    // The number of payouts is counted in the payout table and printed as one more line in the
    // same name-and-value form.
    auto payouts = hp::open_rows(session.connection(), L"SELECT COUNT(*) AS n FROM plb_Wyplata WHERE wyp_IdListyPlac = ?",
                                 {Variant(int32_t{id})});
    std::printf("payouts\t%d\n", static_cast<int>(hp::integer(payouts, L"n")));
    item.reset();
    // Showing a list changes nothing that is to be kept, so the session ends with its user undone
    // instead of a commit, on success as well as after a failed load.
    session.undo_user();
    return 0;
  }
  auto c = pavento::open_database(o["--db"]);
  // The payouts are counted in a subquery for each list, so a list without payouts still has its
  // row, with 0; an inner join to the payouts would drop it.
  auto rs = hp::open_rows(*c,
                          L"SELECT lp_Id, lp_Numer, lp_Tytul, lp_Miesiac, lp_DataWyplaty, lp_Zatwierdzona, "
                          L"lp_StatusKsiegowyLP, lp_StatusKsiegowySkladki, lp_StatusKsiegowyZaliczki, "
                          L"(SELECT COUNT(*) FROM plb_Wyplata WHERE wyp_IdListyPlac = lp_Id) AS n "
                          L"FROM plb_ListaPlac ORDER BY lp_Id");
  // The tab-separated headings stand in the order of the values printed in the loop below; a
  // column added to one must be added to the other at the same place.
  std::printf("id\tnumber\tname\tmonth\tpay date\tapproved\tstatuses\tpayouts\n");
  for (; !rs->EndOfFile(); rs->MoveNext()) {
    // Reads a column of the row the cursor is on now, so it must be called again for each row.
    auto v = [&](const wchar_t* column) { return Variant(rs->Fields()->Item(column)->Value()); };
    const Variant approved = v(L"lp_Zatwierdzona");
    // The three accounting statuses share one column in the order wages, contributions, advances:
    // 1/0/2 means wages 1, contributions 0 and advances 2. The approved column is 1 only for a
    // true boolean, so a NULL shows as 0 and not as an empty cell, as text_of would give.
    std::printf("%d\t%s\t%s\t%s\t%s\t%s\t%d/%d/%d\t%d\n", static_cast<int>(hp::integer(rs, L"lp_Id")),
                text_of(v(L"lp_Numer")).c_str(), text_of(v(L"lp_Tytul")).c_str(), month_text(v(L"lp_Miesiac")).c_str(),
                text_of(v(L"lp_DataWyplaty")).c_str(), approved.vt == VT_BOOL && approved.boolVal ? "1" : "0",
                static_cast<int>(hp::integer(rs, L"lp_StatusKsiegowyLP")),
                static_cast<int>(hp::integer(rs, L"lp_StatusKsiegowySkladki")),
                static_cast<int>(hp::integer(rs, L"lp_StatusKsiegowyZaliczki")), static_cast<int>(hp::integer(rs, L"n")));
  }
  return 0;
}

// approve, unapprove, delete and print: through the list object; what it
// refuses is exit 1 with the message table's text of its code (else its
// reason), bad input exit 2.
int list_standing(const std::string& action, const pavento::Args& args) {
  // These two flags choose the options the action may take: print adds --file and --kind, handover
  // adds --part and --set, and the others take just the database and the list.
  const bool printing = action == "print";
  const bool handover = action == "handover";
  auto o = pavento::parse_options(args,
                                  printing   ? std::set<std::string>{"--db", "--list", "--file", "--kind"}
                                  : handover ? std::set<std::string>{"--db", "--list", "--part", "--set"}
                                             : std::set<std::string>{"--db", "--list"},
                                  {}, kListUsage);
  for (const char* required : {"--db", "--list"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kListUsage);
  if (printing && !o.count("--file")) throw pavento::usage_error(std::string("no --file given ") + kListUsage);
  LONG part = 0;
  std::string state;
  if (handover) {
    static const std::map<std::string, LONG> parts = {
        {"wages", kDocPayrollWages}, {"contributions", kDocPayrollContributions}, {"advances", kDocPayrollAdvances}};
    // A missing --part reads as an empty text, which is not in the map, so it is refused here
    // without a check of its own; a missing --set fails the comparison below in the same way.
    auto p = parts.find(o["--part"]);
    if (p == parts.end()) throw pavento::usage_error("no such part \"" + o["--part"] + "\" " + kListUsage);
    part = p->second;
    state = o["--set"];
    if (state != "transferred" && state != "sent" && state != "posted" && state != "none" && state != "lock" &&
        state != "unlock")
      throw pavento::usage_error("no such state \"" + state + "\" " + kListUsage);
  }
  const LONG id = pavento::parse_whole(o["--list"], "the list");
  // Without --kind the ordinary list is printed. The option can only come with print, the one
  // action whose option set holds it, and a number other than the two kinds is refused before the
  // company is opened.
  LONG kind = payroll::print::kPrintPayrollList;
  if (o.count("--kind")) {
    kind = pavento::parse_whole(o["--kind"], "the print kind");
    if (kind != payroll::print::kPrintPayrollList && kind != payroll::print::kPrintCashPayrollList)
      throw pavento::usage_error("the print kind " + o["--kind"] + " is not 513 or 514");
  }
  // One transaction: a failure leaves the list and its rows as they were.
  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  try {
    // The check sits inside the try block so that an unknown list also undoes the session's user
    // on its way out.
    if (!exists(session.connection(), L"SELECT lp_Id FROM plb_ListaPlac WHERE lp_Id = ?", id))
      throw pavento::usage_error("no payroll list " + o["--list"]);
    // The object is created but not loaded at this point. Approving, cancelling and handing over
    // pass the id with the call; only the print branch loads the list first.
    auto item = pavento::make_module_item(payroll::lists::CLSID_CoListaPlacPQV, "creating a payroll list");
    auto list = item.query<IListaPlacPQV>();
    if (!list) throw std::runtime_error("the payroll list object has no IListaPlacPQV");
    HRESULT hr = S_OK;
    com::take_error_description();  // nothing earlier read as the object's reason
    if (action == "approve") {
      hr = list->Zatwierdz(session.provider(), id);
    } else if (action == "unapprove") {
      hr = list->AnulujZatwierdzenie(session.provider(), id);
    } else if (handover) {
      // The accounting status is set through a second interface of the same object. It takes the
      // document kind picked by --part beside the list's id, so one call touches one part of the
      // list.
      auto h = item.query<IDokImportowalny>();
      if (!h) throw std::runtime_error("the payroll list object has no IDokImportowalny");
      const Variant doc(int32_t{id});
      IUnknown* f = session.provider();
      // The last branch serves both lock and unlock and tells them apart by the text. It relies on
      // the check of --set above: a state let through there without a branch here would be taken
      // as unlock.
      hr = state == "transferred" ? h->SetTransferred(f, part, doc)
           : state == "sent"      ? h->SetImportPending(f, part, doc)
           : state == "posted"    ? h->SetPosted(f, part, doc)
           : state == "none"      ? h->ClearImportState(f, part, doc)
                                  : h->SetImportLock(f, part, doc, state == "lock" ? VARIANT_TRUE : VARIANT_FALSE);
    } else if (action == "delete") {
      // As the register deletes: with the list's payouts.
      item.reset();
      // The deletion goes by id through a function of the payroll module, not through a method of
      // the list interface; its result joins the common error handling below.
      hr = payroll::DeletePayrollListById(session.provider(), id, true);
    } else {
      // The object made here is not used; creating it shows whether a print class is registered.
      // The host's own is installed only when the answer is that the class is not registered, so
      // one already there stays in place. Other failures are left for the printing itself to meet.
      ComPtr<IUnknown> print;
      if (CoCreateInstance(payroll::components::CLSID_HostPrint, nullptr, CLSCTX_ALL, IID_IUnknown, print.put_void()) ==
          REGDB_E_CLASSNOTREG)
        payroll::print::InstallHostPrint();
      if (FAILED(hr = item->Load(session.provider(), Variant(int32_t{id}))))
        throw std::runtime_error(pavento::failure_text("loading the payroll list", hr));
      // The braces zero the parameters, so whatever is not set in the next lines goes to the print
      // as 0 or false.
      ListaPlacWydrParams params{};
      params.lWzorzecTyp = kind;
      params.dtDataWydruku = CBroOleDateTime::GetCurrentDate();
      params.vbDrukujPracZeroKwota = VARIANT_TRUE;
      // A relative path is resolved against the current folder first, so both the printing object
      // and the printed message get a full path.
      const std::filesystem::path file = pavento::out_file(std::filesystem::absolute(o["--file"]));
      hr = list->DrukujDoPliku(Variant(int32_t{id}), com::Bstr(file.wstring()).get(), params);
      // A finished print commits and returns here because its output line names the file. A failed
      // one falls through to the error handling it shares with the other actions.
      if (SUCCEEDED(hr)) {
        session.commit_without_user();
        std::printf("print %s\n", file.string().c_str());
        return 0;
      }
    }
    if (FAILED(hr)) {
      // The failing object's own reason first, else the message table's text of its code.
      std::string why = com::to_utf8(com::take_error_description());
      if (why.empty() && varimo::find_message_text(hr)) why = com::to_utf8(varimo::message_text(hr));
      // Line breaks become spaces so that the reason stays a single line of error output.
      std::replace(why.begin(), why.end(), '\n', ' ');
      if (why.empty()) why = pavento::failure_text(("the payroll list's " + action).c_str(), hr);
      throw std::runtime_error(why);
    }
  } catch (...) {
    // Serves usage errors and run-time errors alike; the bare rethrow keeps their types, on which
    // the difference between bad input and a refusal rests.
    session.undo_user();
    throw;
  }
  // Reached only when the action succeeded, as a failed result has thrown above and print has
  // already returned.
  session.commit_without_user();
  std::printf("list %d\n", static_cast<int>(id));
  return 0;
}

}  // namespace

// Each option stands on its own line with a tab before its text. The names are repeated in the
// usage text and in the option sets of the functions that parse them, so a new option has to be
// entered in all of these; --code and --by are parsed by list_sums.
PAVENTO_HELP(cmd_list, {.name = "list",
                     .group = ::pavento::Group::Month,
                     .line = "adds, shows, approves, prints and deletes payroll lists",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--month\tthe list's month\n"
                     "--name\tthe list's name\n"
                     "--number\tthe list's number\n"
                     "--pay-date\tthe pay day (default the month's last day)\n"
                     "--category\ta category's id\n"
                     "--list\tthe list's id (payroll generate and list add print it)\n"
                     "--file\tthe file the printout is written to (its folder made when missing)\n"
                     "--kind\t513 the list, 514 its cash variant\n"
                     "--part\twages, contributions or advances\n"
                     "--set\tthe part's accounting status\n"
                     "--code\tone amount of the list's sums (51 gross, 54 net, ...)\n"
                     "--by\tthe sums per employee, cost centre or order\n",
                     .example =
                     "pavento list show --db firma.db\n"
                     "pavento list approve --db firma.db --list 1\n"
                     "pavento list print --db firma.db --list 1 --file wydruki/lista-1.html\n"});

// Splits off the action and hands the remaining arguments on, so the functions see options only.
// The check for no arguments has to come first, since the copy starting at the second one needs a
// first one to skip.
PAVENTO_COMMAND(cmd_list, "list",
                "add --db FILE --month YYYY-MM --name TEXT --number TEXT [--pay-date YYYY-MM-DD] [--category ID] | "
                "show --db FILE [--list ID] | approve|unapprove|delete --db FILE --list ID | "
                "print --db FILE --list ID --file PATH [--kind 513|514] | handover --db FILE --list ID "
                "--part wages|contributions|advances --set transferred|sent|posted|none|lock|unlock | "
                "sums --db FILE --list ID [--code N] [--by employee[,cost-centre][,order]]",
                "makes a payroll list and prints \"list ID\", shows one list or every list, approves a list, "
                "cancels its approval, deletes it with its payouts, prints it to a file, sets the accounting "
                "status of one of its parts as the host's accounting does, or shows its sums as the host's "
                "accounting reads them") {
  if (args.empty()) throw pavento::usage_error(std::string("no such action ") + kListUsage);
  const pavento::Args rest(args.begin() + 1, args.end());
  if (args[0] == "add") return list_add(rest);
  if (args[0] == "show") return list_show(rest);
  if (args[0] == "sums") return pavento::list_sums(rest);
  // One function serves these five and gets the action's name to branch on. Print is its final
  // else, so an action added to this test without a branch there would be handled as a print.
  if (args[0] == "approve" || args[0] == "unapprove" || args[0] == "delete" || args[0] == "print" ||
      args[0] == "handover")
    return list_standing(args[0], rest);
  throw pavento::usage_error(std::string("no such action ") + kListUsage);
}

PAVENTO_HELP(cmd_template, {.name = "template",
                     .group = ::pavento::Group::Month,
                     .line = "adds a payroll-list template",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--name\tthe template's name\n"
                     "--text\tthe text the numbering formats put in\n"
                     "--name-format\tthe lists' name format (default 6)\n"
                     "--number-format\tthe lists' number format (default 5)\n"
                     "--category\ta category's id\n"
                     "--pay-day\tthe pay-day code (0 to 32, 101 to 131)\n"
                     "--contributions-day\tthe contributions' day code (105, 110, 115, 120)\n",
                     .example =
                     "pavento template add --db firma.db --name \"Lista płac\"\n"});

// Fills a new template object from the options, lets it validate and save itself, and prints its
// id with the two sample texts it makes. Values that were not given are not set, so the object's
// own defaults stand for them.
PAVENTO_COMMAND(cmd_template, "template",
                "add --db FILE --name TEXT [--text T] [--name-format ID] [--number-format ID] [--category ID] "
                "[--pay-day CODE] [--contributions-day CODE]",
                "makes a payroll-list template and prints \"template ID\" and its two examples") {
  if (args.empty() || args[0] != "add") throw pavento::usage_error(std::string("no such action ") + kTemplateUsage);
  auto o = pavento::parse_options(pavento::Args(args.begin() + 1, args.end()),
                                  {"--db", "--name", "--text", "--name-format", "--number-format", "--category",
                                   "--pay-day", "--contributions-day"},
                                  {}, kTemplateUsage);
  for (const char* required : {"--db", "--name"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kTemplateUsage);
  // What does not parse is refused before the company is opened.
  std::optional<LONG> nameFormat, numberFormat, category, payDay, contributionsDay;
  if (o.count("--name-format")) nameFormat = pavento::parse_whole(o["--name-format"], "the name format");
  if (o.count("--number-format")) numberFormat = pavento::parse_whole(o["--number-format"], "the number format");
  if (o.count("--category")) category = pavento::parse_whole(o["--category"], "the category");
  if (o.count("--pay-day")) {
    // Zero is a valid code here, the last day of the month. That is why the value is held in an
    // optional and later tested for being present: --pay-day 0 is written like any other code,
    // while a missing option writes nothing.
    payDay = pavento::parse_whole(o["--pay-day"], "the pay day");
    if (!offered_pay_day(*payDay)) throw pavento::usage_error("the pay day " + o["--pay-day"] + " is not a day code offered");
  }
  if (o.count("--contributions-day")) {
    contributionsDay = pavento::parse_whole(o["--contributions-day"], "the contributions day");
    if (!offered_contribution_day(*contributionsDay))
      throw pavento::usage_error("the contributions day " + o["--contributions-day"] + " is not a day code offered");
  }
  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  try {
    // Each format is paired with its option's name so that the error can quote what was typed. The
    // query also asks for hfn_Rodzaj = 3, so the id of a numbering format of another kind is
    // refused like one that does not exist.
    for (auto [format, option] : {std::pair{nameFormat, "--name-format"}, std::pair{numberFormat, "--number-format"}})
      if (format && !exists(session.connection(),
                            L"SELECT hfn_Id FROM host_FormatNumeracji WHERE hfn_Id = ? AND hfn_Rodzaj = 3", *format))
        throw pavento::usage_error("no payroll-list numbering format " + o[option]);
    if (category && !exists(session.connection(), L"SELECT kat_Id FROM sl_Kategoria WHERE kat_Id = ?", *category))
      throw pavento::usage_error("no category " + o["--category"]);

    auto item = pavento::make_module_item(payroll::lists::CLSID_CoSzablonLP, "creating a payroll-list template");
    // New has to come before the data are asked for: the typed interface and the recordset below
    // both work on the template it starts.
    HRESULT hr = item->New(session.provider(), Variant());
    if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("a new payroll-list template", hr));
    auto t = item.query<ISzablonLP>();
    auto fields = item.query<IPtxData>();
    ComPtr<IUnknown> unk;
    if (!t || !fields || FAILED(fields->GetRecordset(0, unk.put())))
      throw std::runtime_error("the payroll-list template gives no data");
    auto row = unk.query<db::Recordset>();
    com::throw_if_failed(t->put_Nazwa(com::Bstr(com::from_utf8(o["--name"])).get()));
    if (o.count("--text")) com::throw_if_failed(t->put_Tekst(com::Bstr(com::from_utf8(o["--text"])).get()));
    if (nameFormat) com::throw_if_failed(t->put_SzablonNazwyListyPlac(*nameFormat));
    if (numberFormat) com::throw_if_failed(t->put_SzablonNumeruListyPlac(*numberFormat));
    if (category) com::throw_if_failed(t->put_IdKategorii(Variant(int32_t{*category})));
    // The two day codes go straight into columns of the object's recordset, unlike the values
    // above, which go through setters. They must be in place before Validate and Save.
    if (payDay) row->Fields()->Item(L"slp_DataWyplaty")->Value(Variant(int32_t{*payDay}));
    if (contributionsDay) row->Fields()->Item(L"slp_DataPrzekazaniaSkladek")->Value(Variant(int32_t{*contributionsDay}));
    // A refusal with a description is treated as bad input and its text shown to the user; one
    // without a description becomes a run-time error built from the result code.
    if (FAILED(hr = item->Validate())) {
      const std::string why = com::to_utf8(com::take_error_description());
      if (!why.empty()) throw pavento::usage_error(why);
      throw std::runtime_error(pavento::failure_text("validating the template", hr));
    }
    if (FAILED(hr = item->Save())) throw std::runtime_error(pavento::failure_text("saving the template", hr));
    Variant id;
    // The id is asked for after Save has succeeded and before the commit, so a failure to get it
    // still leaves the template uncommitted.
    com::throw_if_failed(fields->GetId(&id));
    com::Bstr name, number;
    // The examples are for display only, so their results are not checked and a failure here does
    // not stop the commit.
    t->get_PrzykladNazwyLP(name.put());
    t->get_PrzykladNumeruLP(number.put());
    item.reset();
    session.commit();
    std::printf("template %d\nname example\t%s\nnumber example\t%s\n", static_cast<int>(id.to_long()),
                com::to_utf8(name.str()).c_str(), com::to_utf8(number.str()).c_str());
  } catch (...) {
    session.undo_user();
    throw;
  }
  return 0;
}
