// pavento company set --db FILE --name TEXT [--street TEXT] [--postcode
// NN-NNN] [--town TEXT] [--account NUMBER]... [--payroll-month YYYY-MM]:
// writes the company's address (type 8, with its history row) and adds its
// bank accounts, the first given becoming the primary one, and with
// --payroll-month sets the host's first open payroll month; prints
// "account ID" for each account. A company without a cash register gets
// "KAS", kept in PLN.
#include <cstdio>
#include <string>
#include <vector>

#include "host/payroll/records.h"
#include "host/payroll/sql.h"
#include "platform/com/datetime.h"
#include "schema/ids.h"
#include "tools/pavento/command.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

namespace hp = host::payroll;
using com::Variant;

// Writes a company's name, address, bank accounts, cash register and first open payroll month
// through one CompanySession. The arguments are parsed and checked before the database is opened,
// and the accounts are compared with the stored ones before the first write. The company's id,
// read from pd__Podmiot, ties the new address and account rows to it. An id reserved for an
// address or account goes into its own row and into its history row, so the main row's id has to
// be known first. The commit follows the last write, and the account ids are printed after it.
#define PAVENTO_COMPANY_ARGS \
  "set --db FILE --name TEXT [--street TEXT] [--postcode NN-NNN] [--town TEXT] [--account NUMBER]... " \
  "[--payroll-month YYYY-MM]"
// The arguments are a macro because adjacent string literals join at compile time, which lets this
// text and the command's registration share them.
constexpr const char* kUsage = "(usage: company " PAVENTO_COMPANY_ARGS ")";
constexpr LONG kAddressOfCompany = 8;

// For statements whose rows nobody reads: adExecuteNoRecords asks for no recordset.
void exec(db::Connection& c, const std::wstring& sql, const std::vector<Variant>& params) {
  c.Execute(sql, params, nullptr, db::adExecuteNoRecords);
}

}  // namespace

PAVENTO_HELP(cmd_company, {.name = "company",
                     .group = ::pavento::Group::Company,
                     .line = "sets the company's name, address, bank accounts, payroll month",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--name\tthe company's name\n"
                     "--street\tits street and number\n"
                     "--postcode\tits postcode, NN-NNN\n"
                     "--town\tits town\n"
                     "--account\ta bank account of 26 digits (repeatable; the first is the primary one)\n"
                     "--payroll-month\tthe first open payroll month\n",
                     .example =
                     "pavento company set --db firma.db --name \"Firma Sp. z o.o.\" --street \"Długa 1\" --postcode 00-001 \\\n"
                     "    --town Warszawa --account 61109010140000071219812874 --payroll-month 2026-01\n"});

PAVENTO_COMMAND(cmd_company, "company", PAVENTO_COMPANY_ARGS,
                "writes the company's name, address and bank accounts, printing \"account ID\" for each") {
  if (args.empty() || args[0] != "set") throw pavento::usage_error(std::string("no such action ") + kUsage);
  // --account may be repeated: taken out before the other options are read.
  pavento::Args rest;
  std::vector<std::wstring> accounts;
  // Starts at 1 to step over the action "set". Whatever is not --account or its value goes to rest
  // in its old order, for parse_options.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--account") {
      rest.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size()) throw pavento::usage_error(std::string("--account needs a value ") + kUsage);
    const std::string& given = args[++i];
    const std::wstring number = hp::account_number(pavento::parse_text(given, "the account number"));
    if (number.empty())
      throw pavento::usage_error("the account number " + pavento::shown(given) +
                                 " is not 26 digits with valid check digits");
    // Compares what account_number returned, not the text as typed, so the test works on the same
    // form that is stored later.
    for (const std::wstring& a : accounts)
      if (a == number) throw pavento::usage_error("the account number " + pavento::shown(given) + " is given twice");
    accounts.push_back(number);
  }
  auto o = pavento::parse_options(rest, {"--db", "--name", "--street", "--postcode", "--town", "--payroll-month"}, {},
                                  kUsage);
  for (const char* required : {"--db", "--name"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);
  const std::wstring name = pavento::parse_text(o["--name"], "the name");
  // Catches a name made of spaces only as well as an empty one, since both give npos.
  if (name.find_first_not_of(L' ') == std::wstring::npos) throw pavento::usage_error("the name is empty");
  // An option left out gives an empty string, so from here on it cannot be told apart from one
  // given with an empty value.
  auto part = [&](const char* option, const char* what) {
    return o.count(option) ? pavento::parse_text(o[option], what) : std::wstring();
  };
  const std::wstring street = part("--street", "the street"), town = part("--town", "the town"),
                     postcode = part("--postcode", "the postcode");
  if (!postcode.empty() && !hp::is_postcode(postcode))
    throw pavento::usage_error("the postcode " + o["--postcode"] + " is not NN-NNN");

  // Year 0 stands for "no payroll month given" and is tested again before the period is written.
  LONG periodYear = 0, periodMonth = 0;
  if (o.count("--payroll-month")) {
    const std::string& m = o["--payroll-month"];
    const std::optional<DATE> first = com::month_from_text(m);
    // The text becomes a date first and is then split: 2026-01 gives year 2026 and month 1.
    com::DateParts p;
    if (!first || !com::parts_from_date(*first, &p))
      throw pavento::usage_error("the payroll month " + pavento::shown(m) + " is not YYYY-MM");
    periodYear = p.year;
    periodMonth = p.month;
  }

  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  db::Connection& c = session.connection();
  // For columns that hold NULL when nothing was given. In adr__Ewid only adr_Ulica uses it;
  // adr_Adres, postcode and town store the empty string instead.
  auto text_or_null = [](const std::wstring& t) { return t.empty() ? Variant::null() : Variant(t); };
  const LONG company = hp::integer(hp::open_rows(c, L"SELECT pd_Id FROM pd__Podmiot WHERE pd_Typ = 0"), L"pd_Id");
  // Only stored accounts with a status other than 'U' block a number, so one whose row is marked
  // 'U' can be added again. This runs before the first write, so a refusal here leaves nothing to
  // undo.
  for (const std::wstring& number : accounts)
    if (!hp::open_rows(c, L"SELECT rb_Id FROM rb__RachBankowy WHERE rb_TypObiektu = ? AND rb_Numer = ? AND "
                          L"rb_Status <> 'U'",
                       {hp::long_value(hp::kAccountOfCompany), Variant(number)})
             ->EndOfFile())
      throw pavento::usage_error("the account " + com::to_utf8(number) + " is the company's already");

  const DATE today = com::local_now();
  auto address = hp::open_rows(c, L"SELECT adr_Id FROM adr__Ewid WHERE adr_TypAdresu = 8");
  LONG addressId = 0;
  // There is one address row of type 8 to keep: it is made on the first run and overwritten on
  // later ones. An option left out then clears its column; a second run without --town, for
  // example, empties the town. The country is set only when the row is made.
  if (address->EndOfFile()) {
    addressId = db::reserve_ids(c, L"adr__Ewid", 1);
    exec(c, L"INSERT INTO adr__Ewid (adr_Id, adr_IdObiektu, adr_TypObiektu, adr_TypAdresu, adr_Nazwa, adr_NazwaPelna, "
            L"adr_Ulica, adr_Adres, adr_Kod, adr_Miejscowosc, adr_Kraj) VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?)",
         {hp::long_value(addressId), hp::long_value(company), hp::long_value(kAddressOfCompany), Variant(name),
          Variant(name), text_or_null(street), Variant(street), Variant(postcode), Variant(town), Variant(L"Polska")});
  } else {
    addressId = hp::integer(address, L"adr_Id");
    exec(c, L"UPDATE adr__Ewid SET adr_Nazwa = ?, adr_NazwaPelna = ?, adr_Ulica = ?, adr_Adres = ?, adr_Kod = ?, "
            L"adr_Miejscowosc = ? WHERE adr_Id = ?",
         {Variant(name), Variant(name), text_or_null(street), Variant(street), Variant(postcode), Variant(town),
          hp::long_value(addressId)});
  }
  // Each run adds a history row dated now, even when nothing changed. The address row itself holds
  // only the latest values.
  exec(c, L"INSERT INTO adr_Historia (adrh_Id, adrh_IdAdresu, adrh_DataOd, adrh_Nazwa, adrh_Ulica, adrh_Kod, "
          L"adrh_Miejscowosc) VALUES (?, ?, ?, ?, ?, ?, ?)",
       {hp::long_value(db::reserve_ids(c, L"adr_Historia", 1)), hp::long_value(addressId), Variant::from_date(today),
        Variant(name), text_or_null(street), text_or_null(postcode), text_or_null(town)});
  exec(c, L"UPDATE pd__Podmiot SET pd_Nazwa = ? WHERE pd_Id = ?", {Variant(name), hp::long_value(company)});

  std::vector<LONG> ids;
  // Takes the primary mark off the stored accounts before the first new one gets it, otherwise two
  // would carry it. Without --account the present primary account stays as it is.
  if (!accounts.empty())
    exec(c, L"UPDATE rb__RachBankowy SET rb_Podstawowy = 0 WHERE rb_TypObiektu = ?",
         {hp::long_value(hp::kAccountOfCompany)});
  // The order on the command line decides: three accounts get rb_Podstawowy 1, 0, 0, and their ids
  // are printed in that same order.
  for (size_t i = 0; i < accounts.size(); ++i) {
    const LONG rb = db::reserve_ids(c, L"rb__RachBankowy", 1);
    exec(c, L"INSERT INTO rb__RachBankowy (rb_Id, rb_IdObiektu, rb_TypObiektu, rb_Numer, rb_Podstawowy, rb_Status, "
            L"rb_IdWaluty) VALUES (?, ?, ?, ?, ?, 'N', 'PLN')",
         {hp::long_value(rb), hp::long_value(company), hp::long_value(hp::kAccountOfCompany), Variant(accounts[i]),
          hp::long_value(i == 0 ? 1 : 0)});
    // Linked through rb, the id just reserved for the account, and starting from the same moment
    // as the address history row.
    exec(c, L"INSERT INTO rb_RachBankowyHistoria (rbh_Id, rbh_IdRachunku, rbh_DataOd, rbh_Numer) VALUES (?, ?, ?, ?)",
         {hp::long_value(db::reserve_ids(c, L"rb_RachBankowyHistoria", 1)), hp::long_value(rb),
          Variant::from_date(today), Variant(accounts[i])});
    ids.push_back(rb);
  }
  // A company gets its main cash register, kept in PLN, when it has none.
  auto registers = hp::open_rows(c, L"SELECT COUNT(*) FROM dks_Kasa", {});
  // COUNT(*) yields a row even for an empty table, so the value is read without an EndOfFile test.
  // The fixed id 1 can be used because the insert happens only when there is no register.
  if (registers->Fields()->Item(LONG{0})->Value().to_long() == 0) {
    exec(c, L"INSERT INTO dks_Kasa (ks_Id, ks_Symbol, ks_Nazwa) VALUES (1, 'KAS', ?)", {Variant(L"Kasa główna")});
    exec(c, L"INSERT INTO dks_KasaWaluta (kw_IdKasy, kw_Wielowalutowa, kw_Waluta) VALUES (1, 0, 'PLN')", {});
  }
  // The period lives in the single row with hop_Id 1. A new row starts with the switches
  // hop_PrzelacznikA at 1 and hop_PrzelacznikB at 0; an existing row gets the new year and month
  // and keeps its switches.
  if (periodYear) {
    if (hp::open_rows(c, L"SELECT hop_Id FROM host_OkresPlacowy WHERE hop_Id = 1")->EndOfFile())
      exec(c, L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) "
              L"VALUES (1, ?, ?, 1, 0)",
           {hp::long_value(periodYear), hp::long_value(periodMonth)});
    else
      exec(c, L"UPDATE host_OkresPlacowy SET hop_Rok = ?, hop_Miesiac = ? WHERE hop_Id = 1",
           {hp::long_value(periodYear), hp::long_value(periodMonth)});
  }
  // Printing waits for the commit, so a printed id belongs to an account that was stored.
  session.commit();
  for (LONG id : ids) std::printf("account %ld\n", static_cast<long>(id));
  return 0;
}
