// pavento employee add --db FILE --name "FIRST SURNAME" --born YYYY-MM-DD
// [--woman] [--ppk [--ppk-from YYYY-MM-DD]] [--email ADDRESS] [--street TEXT]
// [--postcode NN-NNN] [--town TEXT] [--account NUMBER] [--phone NUMBER]:
// makes an employee
// with the opening-balance row, the address (with its first history row),
// the e-mail address given, with --account the primary bank account (26
// digits with valid check digits, a leading "PL" and blanks allowed), with
// --phone a mobile number for text messages in the address book of the
// employee's address (tel__Ewid, the primary one) and, with --ppk, capital-plan participation at the statutory basic rates from
// that day (default today).
#include <algorithm>
#include <cstdio>
#include <tuple>

#include "host/mail.h"
#include "host/payroll/records.h"
#include "host/payroll/sql.h"
#include "nimbex/sms/messages/helpers.h"
#include "nimbex/sms/messages/sms.h"
#include "schema/ids.h"
#include "platform/com/datetime.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace {

// Adds one employee from command-line options. Options are parsed and checked first, then the
// database is opened to compare text lengths with the declared column sizes, and only then does
// one transaction add the employee and any phone number. Each refusal before that transaction is
// thrown as a usage error, so bad input leaves no half-made employee. The values collect in a
// single EmployeeData, except the phone, which is held apart because it goes into a table of its
// own once the employee's id is known.
#define PAVENTO_EMPLOYEE_ARGS \
  "add --db FILE --name \"FIRST SURNAME\" --born YYYY-MM-DD [--woman] [--ppk [--ppk-from YYYY-MM-DD]] " \
  "[--email ADDRESS] [--street TEXT] [--postcode NN-NNN] [--town TEXT] [--account NUMBER] [--phone NUMBER]"
// The macro is a string literal, so the compiler joins it to the text around it; the same macro
// feeds the command's registration, which keeps error messages and help in step.
constexpr const char* kUsage = "(usage: employee " PAVENTO_EMPLOYEE_ARGS ")";

}  // namespace

// Each options line is an option, a tab and its description, the form table_of in help.cpp splits;
// a line without a tab would be dropped there. Value words such as FILE are left out because help
// takes them from the usage.
PAVENTO_HELP(cmd_employee, {.name = "employee",
                     .group = ::pavento::Group::Company,
                     .line = "adds an employee",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--name\tfirst name and surname (the last word is the surname)\n"
                     "--born\tthe day of birth\n"
                     "--woman\tthe employee is a woman\n"
                     "--ppk\tthe employee saves in the employee capital plan (PPK)\n"
                     "--ppk-from\tthe day the PPK saving starts (default today)\n"
                     "--email\tthe address payslips go to\n"
                     "--street\tthe street of the employee's address\n"
                     "--postcode\tits postcode, NN-NNN\n"
                     "--town\tits town\n"
                     "--account\tthe employee's bank account (26 digits)\n"
                     "--phone\ta mobile phone for SMS\n",
                     .example =
                     "pavento employee add --db firma.db --name \"Anna Nowak\" --born 1990-04-12 --woman \\\n"
                     "    --email anna@example.com --account 27114020040000300201355387 --phone 600100200\n"});

PAVENTO_COMMAND(cmd_employee, "employee", PAVENTO_EMPLOYEE_ARGS,
                "makes an employee and prints \"employee ID\"") {
  if (args.empty() || args[0] != "add") throw pavento::usage_error(std::string("no such action ") + kUsage);
  auto o = pavento::parse_options(pavento::Args(args.begin() + 1, args.end()),
                                  {"--db", "--name", "--born", "--ppk-from", "--email", "--street", "--postcode", "--town", "--account", "--phone"}, {"--woman", "--ppk"}, kUsage);
  for (const char* required : {"--db", "--name", "--born"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);

  host::payroll::EmployeeData e;
  const std::wstring name = pavento::parse_text(o["--name"], "the name");
  // Blanks at both ends are cut first, so the last blank found below does stand before a surname.
  // A name of blanks alone gives npos and becomes empty, which the check for a separating blank
  // then refuses, as it does a single word.
  const size_t first = name.find_first_not_of(L' '), last = name.find_last_not_of(L' ');
  const std::wstring trimmed = first == std::wstring::npos ? L"" : name.substr(first, last - first + 1);
  const size_t space = trimmed.find_last_of(L' ');
  if (space == std::wstring::npos) throw pavento::usage_error("the name must be a first name and a surname " + std::string(kUsage));
  // Searching back from the separating blank drops a run of blanks: in "Anna  Nowak" the last
  // blank is at 5, the last letter before it at 3, so the first name is the 4 characters "Anna".
  // Several first names stay together, since only the last word is split off.
  e.first_name = trimmed.substr(0, trimmed.find_last_not_of(L' ', space) + 1);
  e.surname = trimmed.substr(space + 1);
  // Counts A-Z, a-z and the accented Latin range 0xC0 to 0x24F as letters, leaving out the
  // multiplication and division signs that lie inside it. One letter in each part is enough, so
  // "Anna 123" is refused while a hyphen or apostrophe inside a surname passes.
  auto letter = [](wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
  };
  for (const std::wstring* part : {&e.first_name, &e.surname})
    if (std::none_of(part->begin(), part->end(), letter))
      throw pavento::usage_error("the name " + pavento::shown(o["--name"]) + " has a part without a letter");
  e.born = pavento::parse_day(o["--born"], "the birth date");
  e.woman = o.count("--woman") > 0;
  if (o.count("--email")) {
    e.email = pavento::parse_text(o["--email"], "the e-mail address");
    if (!host::is_mail_address(e.email))
      throw pavento::usage_error("the e-mail address " + pavento::shown(o["--email"]) + " is not a mail address");
  }
  // Taken once, from the local clock, so the birth date check and the default participation day
  // use the same day. A birth date equal to today is accepted.
  const host::payroll::Day today = host::payroll::day_of(com::local_now());
  if (e.born > today) throw pavento::usage_error("the birth date " + o["--born"] + " is in the future");
  // Without this check a starting day given alone would be ignored without a word, and the
  // employee made without participation.
  if (o.count("--ppk-from") && !o.count("--ppk"))
    throw pavento::usage_error("--ppk-from needs --ppk " + std::string(kUsage));
  if (o.count("--ppk")) {
    e.ppk_from = o.count("--ppk-from") ? pavento::parse_day(o["--ppk-from"], "the participation date") : today;
    // Only a day typed by the user can fail here: the default is today, and the birth date was
    // already found not to be later than today. The message can therefore quote the option.
    if (*e.ppk_from < e.born)
      throw pavento::usage_error("the participation date " + o["--ppk-from"] + " is before the birth date " +
                                 o["--born"]);
  }

  if (o.count("--street")) e.street = pavento::parse_text(o["--street"], "the street");
  if (o.count("--town")) e.town = pavento::parse_text(o["--town"], "the town");
  if (o.count("--postcode")) {
    e.postcode = pavento::parse_text(o["--postcode"], "the postcode");
    if (!host::payroll::is_postcode(e.postcode))
      throw pavento::usage_error("the postcode " + pavento::shown(o["--postcode"]) + " is not NN-NNN");
  }
  if (o.count("--account")) {
    // An empty result is how a number that fails the checks shows itself here.
    e.account = host::payroll::account_number(pavento::parse_text(o["--account"], "the account number"));
    if (e.account.empty())
      throw pavento::usage_error("the account number " + pavento::shown(o["--account"]) +
                                 " is not 26 digits with valid check digits");
  }

  std::wstring phone;
  if (o.count("--phone")) {
    // The normalised form is what gets checked and later stored, while the error message quotes
    // the number as it was typed.
    phone = nimbex::NormalizePhoneNumber(pavento::parse_text(o["--phone"], "the phone number"));
    if (!nimbex::IsValidSmsPhoneNumber(phone))
      throw pavento::usage_error("the phone number " + pavento::shown(o["--phone"]) + " is not a mobile number");
  }

  auto connection = pavento::open_database(o["--db"]);
  // The columns' declared lengths, checked before anything is written.
  auto columns = connection->Execute(L"SELECT pr_Imie, pr_Nazwisko, pr_EMail FROM pr_Pracownik WHERE 1 = 0");
  // The text members are references into e, so the table needs no copies but must not outlive it.
  const struct {
    const wchar_t* column;
    const std::wstring& text;
    const char* what;
  } limits[] = {{L"pr_Imie", e.first_name, "the first name"},
                {L"pr_Nazwisko", e.surname, "the surname"},
                {L"pr_EMail", e.email, "the e-mail address"}};
  // The condition 1 = 0 matches no row; the query is run for its field descriptions, which carry
  // the declared sizes.
  auto address = connection->Execute(L"SELECT adr_Ulica, adr_Miejscowosc FROM adr__Ewid WHERE 1 = 0");
  for (const auto& [column, text, what] : {std::tuple{L"adr_Ulica", &e.street, "the street"},
                                           std::tuple{L"adr_Miejscowosc", &e.town, "the town"}}) {
    // A size of zero or less is taken as no known limit and skips the check. With a size of 50, a
    // text of 50 characters passes and one of 51 is refused.
    const LONG size = address->Fields()->Item(column)->DefinedSize();
    if (size > 0 && static_cast<LONG>(text->size()) > size)
      throw pavento::usage_error(std::string(what) + " is longer than " + std::to_string(size) + " characters");
  }
  for (const auto& l : limits) {
    const LONG size = columns->Fields()->Item(l.column)->DefinedSize();
    if (size > 0 && static_cast<LONG>(l.text.size()) > size)
      throw pavento::usage_error(std::string(l.what) + " is longer than " + std::to_string(size) + " characters");
  }
  LONG id = 0;
  pavento::write_records([&] {
    // The employee and the phone number are written inside the same in_transaction call, so keep
    // any further insert that belongs to the new employee within this lambda.
    host::payroll::in_transaction(*connection, [&] {
      id = host::payroll::add_employee(*connection, e);
      // Leaves only the inner lambda; the employee has been added and its id is still printed
      // below.
      if (phone.empty()) return;
      // The phone row points at an address, not at the employee, so the id of the address row must
      // be looked up after add_employee has run.
      auto address = host::payroll::open_rows(
          *connection, L"SELECT adr_Id FROM adr__Ewid WHERE adr_TypObiektu = 1 AND adr_TypAdresu = 3 AND adr_IdObiektu = ?",
          {com::Variant(int32_t{id})});
      connection->Execute(L"INSERT INTO tel__Ewid (tel_Id, tel_IdAdresu, tel_Numer, tel_SMS, tel_Podstawowy, tel_Rodzaj) "
                          L"VALUES (?, ?, ?, 1, 1, 3)",
                          {com::Variant(int32_t{db::reserve_ids(*connection, L"tel__Ewid", 1)}),
                           com::Variant(int32_t{host::payroll::integer(address, L"adr_Id")}), com::Variant(phone)},
                          nullptr, db::adExecuteNoRecords);
    });
  });
  // Reached only when the writes came back without throwing, so a script reading this line gets
  // the id of a finished employee.
  std::printf("employee %d\n", static_cast<int>(id));
  return 0;
}
