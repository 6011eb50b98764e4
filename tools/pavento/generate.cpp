// pavento payroll generate --db FILE (--month YYYY-MM [--template ID] |
// --list ID): the month's payroll lists in bulk. Without --template the month
// generator makes a list of each template it offers for the month, ticked as
// it ticks them (a template with a list in the month already is not ticked);
// with it, one list of that template's pay sets due in the month and not
// paid in it yet. With --list the pay sets of the list's template without a
// payout in its month are added to that existing list, each payout saved by
// itself. Prints the report's rows "Opis<TAB>Wynik", then "list ID" per list
// saved (with --list: when a payout was added to it).
// Each list commits with its payouts on its own. Exit 0 when a payout was
// saved, 1 when the run stopped or saved nothing (the lists saved before a
// stop are named), 2 on bad input (nothing written).
#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

#include "host/payroll/sql.h"
#include "payroll/generators/faces.h"
#include "payroll/generators/report.h"
#include "payroll/lists/faces.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;

constexpr const char* kUsage =
    "(usage: payroll generate --db FILE --month YYYY-MM [--template ID] | --db FILE --list ID)";

// A positive id of at most nine digits, or 0.
LONG parse_id(const std::string& t) {
  if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<LONG>(std::stol(t));
}

LONG payouts_of(db::Connection& c, LONG list) {
  auto rs = hp::open_rows(c, L"SELECT COUNT(*) AS n FROM plb_Wyplata WHERE wyp_IdListyPlac = ?", {Variant(int32_t{list})});
  return hp::integer(rs, L"n");
}

LONG last_list(db::Connection& c) {
  auto rs = hp::open_rows(c, L"SELECT MAX(lp_Id) AS id FROM plb_ListaPlac");
  const Variant v = rs->Fields()->Item(L"id")->Value();
  return v.is_empty_or_null() ? 0 : v.to_long();
}

[[noreturn]] void stopped(const char* what, HRESULT hr) { throw std::runtime_error(pavento::failure_text(what, hr)); }

}  // namespace

PAVENTO_HELP(cmd_payroll, {.name = "payroll",
                     .group = ::pavento::Group::Month,
                     .line = "generates the month's payroll lists and payouts",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--month\tthe month to generate\n"
                     "--template\tonly the lists of this template\n"
                     "--list\tadds the due payouts to this list\n",
                     .example =
                     "pavento payroll generate --db firma.db --month 2026-01\n"});

PAVENTO_COMMAND(cmd_payroll, "payroll", "generate --db FILE --month YYYY-MM [--template ID] | --db FILE --list ID",
                "generates the month's payroll lists and payouts from the list templates, or adds payouts to an "
                "existing list, prints the report and \"list ID\" per list saved") {
  if (args.empty() || args[0] != "generate") throw pavento::usage_error(std::string("no such action ") + kUsage);
  auto o = pavento::parse_options(pavento::Args(args.begin() + 1, args.end()), {"--db", "--month", "--template", "--list"},
                                  {}, kUsage);
  const bool toList = o.count("--list") > 0;
  if (toList && (o.count("--month") || o.count("--template")))
    throw pavento::usage_error(std::string("--list takes neither --month nor --template ") + kUsage);
  for (const char* required : {"--db", toList ? "--list" : "--month"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);
  LONG listId = 0;
  if (toList && !(listId = parse_id(o["--list"])))
    throw pavento::usage_error("the list \"" + o["--list"] + "\" is not an id");
  com::DateParts m;
  if (!toList) {
    const std::optional<DATE> first = com::month_from_text(o["--month"]);
    if (!first) throw pavento::usage_error("the month \"" + o["--month"] + "\" is not YYYY-MM");
    com::parts_from_date(*first, &m);
  }
  LONG templ = 0;
  if (o.count("--template") && !(templ = parse_id(o["--template"])))
    throw pavento::usage_error("the template \"" + o["--template"] + "\" is not an id");

  {
    // What the command is given is looked at before anything is written.
    auto check = pavento::open_database(o["--db"]);
    if (templ && hp::open_rows(*check, L"SELECT slp_Id FROM plb_SzablonLP WHERE slp_Id = ?", {Variant(int32_t{templ})})
                     ->EndOfFile())
      throw pavento::usage_error("no template " + o["--template"]);
    if (listId && hp::open_rows(*check, L"SELECT lp_Id FROM plb_ListaPlac WHERE lp_Id = ?", {Variant(int32_t{listId})})
                      ->EndOfFile())
      throw pavento::usage_error("no list " + o["--list"]);
    if (hp::open_rows(*check, L"SELECT hop_Id FROM host_OkresPlacowy")->EndOfFile())
      throw std::runtime_error(
          "the company's payroll month is not set (company set --payroll-month YYYY-MM sets it)");
  }
  pavento::CompanySession session(o["--db"]);
  db::Connection& c = session.connection();
  const LONG before = last_list(c);
  IUnknown* provider = session.provider();

  // The report of the program's own: its rows are printed.
  auto report = com::make<payroll::generators::CCoWyplatyGenRaport>();
  ComPtr<IGeneratorWyplat_Base> generator;
  HRESULT hr = S_OK;
  LONG payoutsBefore = 0;
  if (toList) {
    generator = pavento::make_module_object(CLSID_CoGeneratorWyplat3, IID_IUnknown,
                                            "creating the generator into an existing list")
                    .query<IGeneratorWyplat_Base>();
    if (!generator) stopped("the generator into an existing list", E_NOINTERFACE);
    if (FAILED(hr = generator->putref_Instance(provider))) stopped("attaching the generator into an existing list", hr);
    if (FAILED(hr = generator->put_IdListyPlac(listId))) stopped("the list", hr);
    payoutsBefore = payouts_of(c, listId);
  } else if (!templ) {
    generator = pavento::make_module_object(CLSID_CoGeneratorWyplat0, IID_IUnknown, "creating the month generator")
                    .query<IGeneratorWyplat_Base>();
    if (!generator) stopped("the month generator", E_NOINTERFACE);
    if (FAILED(hr = generator->putref_Instance(provider))) stopped("attaching the month generator", hr);
    if (FAILED(hr = generator.query<IGeneratorWyplat0>()->UstawMiesiac(m.year, m.month)))
      stopped("the templates of the month", hr);
  } else {
    generator = pavento::make_module_object(CLSID_CoGeneratorWyplat1, IID_IUnknown, "creating the generator of pay sets")
                    .query<IGeneratorWyplat_Base>();
    auto list = generator ? generator.query<IListaPlacDane>() : ComPtr<IListaPlacDane>();
    auto sets = generator ? generator.query<IGeneratorWyplat_FromZP>() : ComPtr<IGeneratorWyplat_FromZP>();
    if (!list || !sets) stopped("the generator of pay sets", E_NOINTERFACE);
    if (FAILED(hr = generator->putref_Instance(provider))) stopped("attaching the generator of pay sets", hr);
    DATE last = 0;
    com::date_from_parts(m.year, m.month, com::days_in_month(m.year, m.month), 0, 0, 0, &last);
    if (FAILED(hr = list->put_Miesiac(last))) stopped("the month", hr);
    if (FAILED(hr = list->put_IdDefinicjiLP(Variant(int32_t{templ})))) stopped("the template", hr);
    if (FAILED(hr = sets->LoadPaySets(VARIANT_TRUE))) stopped("the pay sets of the month", hr);
  }
  SetErrorInfo(0, nullptr);
  hr = generator->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report.get()));
  const std::string why = FAILED(hr) ? pavento::failure_text("the generation stopped", hr) : "";

  // The report's rows as far as the run came, one line each; the first
  // payout that failed gives its reason (its text up to the link).
  // The numbers of the lists the report calls saved: a run of the same month
  // at once may have saved others.
  std::string firstFailure;
  std::set<std::wstring> savedNumbers;
  constexpr std::wstring_view kListRow = L"Lista płac:  ";
  if (db::Recordset* rows = report->Rows(); rows && rows->State() != db::adStateClosed) {
    if (rows->RecordCount() > 0) rows->MoveFirst();
    for (; !rows->EndOfFile(); rows->MoveNext()) {
      const std::wstring opisW = rows->Fields()->Item(L"Opis")->Value().to_wstring();
      const std::string opis = com::to_utf8(opisW);
      std::string wynik = com::to_utf8(rows->Fields()->Item(L"Wynik")->Value().to_wstring());
      if (opisW.rfind(kListRow, 0) == 0 && wynik.rfind("OK", 0) == 0) {
        const size_t end = opisW.rfind(L" (");
        savedNumbers.insert(opisW.substr(kListRow.size(), end == std::wstring::npos ? end : end - kListRow.size()));
      }
      if (firstFailure.empty() && opis.rfind("  - ", 0) == 0 && wynik.rfind("OK", 0) != 0)
        firstFailure = wynik.substr(0, wynik.find('\n'));
      std::replace(wynik.begin(), wynik.end(), '\n', ' ');
      std::printf("%s\t%s\n", opis.c_str(), wynik.c_str());
    }
  }
  std::vector<LONG> saved;
  if (toList && payouts_of(c, listId) > payoutsBefore) saved.push_back(listId);
  for (auto rs = hp::open_rows(c, L"SELECT lp_Id, lp_Numer FROM plb_ListaPlac WHERE lp_Id > ? ORDER BY lp_Id",
                               {Variant(int32_t{before})});
       !rs->EndOfFile(); rs->MoveNext())
    if (savedNumbers.count(rs->Fields()->Item(L"lp_Numer")->Value().to_wstring()))
      saved.push_back(hp::integer(rs, L"lp_Id"));
  for (LONG id : saved) std::printf("list %d\n", static_cast<int>(id));
  if (!why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  if (saved.empty()) {
    std::fprintf(stderr, "no payout was saved%s%s\n", firstFailure.empty() ? "" : ": ", firstFailure.c_str());
    return 1;
  }
  return 0;
}
