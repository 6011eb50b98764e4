/*
 * Takes two contractors through civil contracts by running the program's own commands: each is
 * added as an employee, given a contract, billed and has the bill printed. The number each command
 * reports is an argument of the next, so the steps cannot change places. The figures shown are
 * read back from the database, not from what the command printed. Failures leave as exceptions
 * that name the step, and the caller reports them.
 */
#include "tools/pavento/demo_bills.h"

#include <cstdio>
#include <iterator>

#include "host/payroll/sql.h"
#include "platform/com/variant.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"

namespace pavento::demo {

namespace {

namespace fs = std::filesystem;
namespace hp = host::payroll;
using com::Variant;

struct DemoContractor {
  const char* name;
  const char* street;
  // Picks both the contract's kind and its one extra option: mandate with sickness insurance, or
  // work with author's rights.
  bool mandate;
  // Passed to the command as text, so it must be in the form that --amount reads.
  const char* amount;  // of the bill
  const char* why;
};

const DemoContractor kContractors[] = {
    {"Marek Nowicki", "Szewska 7", true, "3000.00", "umowa zlecenia"},
    {"Joanna Wójcik", "Floriańska 15", false, "2500.00", "umowa o dzieło z prawami autorskimi"},
};

struct BillLine {
  const char* title;
  const wchar_t* column;
};
// Printed in this order. The first line's column and that of "do wypłaty" are also matched by name
// in run_demo_bills to fill the result, so renaming one here means changing it there.
const BillLine kBillLines[] = {
    {"kwota rachunku", L"ru_KwotaRachunku"},
    {"składki ZUS zleceniobiorcy", L"ru_ZUSPrac"},
    {"składki ZUS zleceniodawcy", L"ru_ZUSFirma"},
    {"koszty uzyskania", L"ru_KosztUzysk"},
    {"ubezpieczenie zdrowotne", L"ru_UbezpZdrowotne2"},
    {"zaliczka na podatek", L"ru_ZaliczkaNaPodatek"},
    {"do wypłaty", L"ru_PracownikOtrzymuje"},
    {"koszt zleceniodawcy", L"ru_ObciazeniePracodawcy"},
};

std::string padded(const char* s, size_t width) {
  std::string out(s);
  size_t chars = 0;
  for (char ch : out)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++chars;
  if (chars < width) out.append(width - chars, ' ');
  return out;
}

LONG id_of(const std::string& title, const Outcome& o, const std::string& key) {
  const std::string v = o.value(key);
  // Only plain digits are accepted, so a missing number stops the run here, with the command's
  // output, before it can become an argument of the next step.
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
    throw StepFailed(title, "the command named no " + key + ": " + o.out);
  return std::stol(v);
}

}  // namespace

std::vector<DemoBill> run_demo_bills(const Month& m) {
  const std::string db = m.db.string();
  const fs::path folder = m.folder / "rachunki";
  fs::create_directories(folder);
  std::printf("\n== Rachunki do umów cywilnoprawnych %s (z dnia %s): %s\n", m.ym().c_str(), m.iso(m.last).c_str(),
              folder.c_str());
  std::vector<DemoBill> bills;
  // Raised before each use, so the contractors get account_number(41) and account_number(42).
  int account = 40;
  for (const DemoContractor& d : kContractors) {
    std::string title = std::string("the contractor ") + d.name;
    char born[32];
    // Tied to the year of the run: for 2024 it is 1984-03-01, so the contractors are 39 or 40
    // whatever the date.
    std::snprintf(born, sizeof born, "%04d-03-01", m.year - 40);
    Outcome o = step(title, {"employee", "add", "--db", db, "--name", d.name, "--born", born, "--street", d.street,
                             "--postcode", "31-010", "--town", "Kraków", "--account", account_number(++account)});
    const LONG person = id_of(title, o, "employee");
    title = std::string("the contract of ") + d.name;
    // The contract starts on 1 January of the same year, so the bill's date, the end of the month,
    // falls after its start.
    std::vector<std::string> words = {"civil-contract", "add", "--db", db, "--employee", std::to_string(person),
                                      "--kind", d.mandate ? "mandate" : "work", "--from",
                                      std::to_string(m.year) + "-01-01"};
    if (d.mandate) words.push_back("--sickness");
    else words.push_back("--author-rights");
    o = step(title, words);
    const LONG contract = id_of(title, o, "contract");
    std::printf("\n  %s (%s), umowa %d\n", d.name, d.why, static_cast<int>(contract));
    title = std::string("the bill of ") + d.name;
    o = step(title, {"bill", "add", "--db", db, "--contract", std::to_string(contract), "--date", m.iso(m.last),
                     "--amount", d.amount});
    DemoBill b;
    b.id = id_of(title, o, "bill");
    // Opened once the bill command has ended, with Access::Read because nothing is written here.
    auto row = hp::open_rows(*open_database(m.db, Access::Read),
                             L"SELECT * FROM plb_RachunekDoUmowyCP WHERE ru_Id = ?", {Variant(int32_t{b.id})});
    b.number = com::to_utf8(row->Fields()->Item(L"ru_Numer")->Value().to_wstring());
    std::printf("    rachunek %d nr %s z dnia %s\n", static_cast<int>(b.id), b.number.c_str(), m.iso(m.last).c_str());
    for (const BillLine& l : kBillLines) {
      const Variant v = row->Fields()->Item(l.column)->Value();
      // Currency is a whole number of ten-thousandths: 3000.00 is 30000000. A column without a
      // value counts as 0.
      const int64_t amount = v.is_empty_or_null() ? 0 : v.to_cy().int64;
      // The wstring makes this a comparison of text; two bare pointers would be compared by
      // address.
      if (l.column == std::wstring(L"ru_KwotaRachunku")) b.amount = amount;
      if (l.column == std::wstring(L"ru_PracownikOtrzymuje")) b.received = amount;
      std::printf("    %s %12s\n", padded(l.title, 28).c_str(), money_text(amount).c_str());
    }
    title = std::string("the print of the bill of ") + d.name;
    // The bill's number in the name keeps the two prints apart.
    b.file = (folder / ("rachunek-" + std::to_string(b.id) + ".html")).string();
    o = step(title, {"bill", "print", "--db", db, "--bill", std::to_string(b.id), "--out", b.file});
    std::printf("    wydruk: %s\n", b.file.c_str());
    // Reached only after the print succeeded, so each bill in the result has its file.
    bills.push_back(b);
  }
  return bills;
}

}  // namespace pavento::demo
