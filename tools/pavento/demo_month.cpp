// The demonstration's month of the extended payroll, as its payroll clerk
// runs it through the program's commands: the company's address, accounts
// and payroll month, the records' first month and an employee's opening
// balances through the parameters' automation faces, the employees and their
// contracts on a list template, the month generated with its report, each
// payslip's summary and the totals, the list approved, the payslips printed
// and e-mailed, the bank run of the list's transfers; then one employee of
// Vedor's basic payroll with the salary of the first, the two payouts side
// by side.
#include "tools/pavento/demo_month.h"

#include <cstdio>
#include <iterator>
#include <map>

#include "base/service/qve.h"
#include "host/payroll/sql.h"
#include "host/rates/seed.h"
#include "host/rates_service_print.h"
#include "platform/com/datetime.h"
#include "platform/com/dispatch.h"
#include "platform/com/error.h"
#include "platform/com/variant.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace pavento::demo {

namespace {

namespace fs = std::filesystem;
namespace hp = host::payroll;
using com::ComPtr;
using com::Variant;

// Text from COM and the database is wide; console output, exception messages and command words
// here are UTF-8, so it passes through this.
std::string u8(std::wstring_view s) { return com::to_utf8(s); }

// The text followed by spaces up to width characters.
std::string padded(const std::string& s, size_t width) {
  // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped. "gotówka" is 8
  // bytes but 7 characters, so at width 26 it gets 19 spaces; printf's own %-26s would count bytes
  // and shift the column by one.
  size_t chars = 0;
  for (char ch : s)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++chars;
  // Text already at or over the width comes back uncut, which also keeps width - chars from
  // wrapping below zero.
  return chars < width ? s + std::string(width - chars, ' ') : s;
}

// Zero-padded year-month-day for the commands' date words: 2002, 5, 1 gives "2002-05-01". The
// parts are not checked, so callers must pass a real date.
std::string day_of_year(int year, int month, int day) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

// The order matters. Entry 0 is the twin compared in run_demo_basic, entry 1 gets the opening
// balances, and employees, contracts and paid are matched to this table by index. Salaries are in
// ten-thousandths of a zloty, so 52000000 is 5200.00. Put a new person at the end.
const DemoEmployee kEmployees[] = {
    {"Anna Kowalska", 1978, true, false, 0, "1/1", "płaca minimalna", "anna.kowalska@firma.example", "Lipowa 3",
     "31-150", "Kraków", "600100201", false},
    {"Piotr Zieliński", 1975, false, false, 300000000, "1/1", "powyżej pierwszego progu", "piotr.zielinski@firma.example",
     "Długa 12", "31-147", "Kraków", "600100202", true},
    {"Kacper Wiśniewski", 0, false, false, 52000000, "1/1", "poniżej 26 lat", "kacper.wisniewski@firma.example",
     "Krowoderska 8", "31-141", "Kraków", "600100203", true},
    {"Ewa Mazur", 1988, true, true, 70000000, "1/1", "w PPK", "ewa.mazur@firma.example", "Zwierzyniecka 20", "31-105",
     "Kraków", "600100204", true},
    {"Tomasz Lewandowski", 1969, false, false, 35000000, "1/2", "pół etatu", "tomasz.lewandowski@firma.example",
     "Wielicka 44", "30-552", "Kraków", nullptr, true},
};

// The payslip's lines: the payout row's columns, summed.
struct PayslipLine {
  const char* title;
  // More than one column is added up into a single printed amount, as for the employee's PPK,
  // where the basic and the additional payment make one line.
  std::vector<const wchar_t*> columns;
};
// Printed in this order for each employee and again for the totals, which are kept by the same
// index. A column added here needs no change to the query, since that selects the whole row.
const PayslipLine kPayslip[] = {
    {"brutto", {L"wyp_BruttoDuze"}},
    {"składki ZUS pracownika", {L"wyp_ZUSPrac"}},
    {"ubezpieczenie zdrowotne", {L"wyp_UbezpZdrowotne2"}},
    {"zaliczka na podatek", {L"wyp_ZaliczkaNaPodatek"}},
    {"PPK pracownika", {L"wyp_WplataPodstPracownikaPPK", L"wyp_WplataDodatkPracownikaPPK"}},
    {"netto do wypłaty", {L"wyp_PracownikOtrzymuje"}},
    {"przelew", {L"wyp_Przelew"}},
    {"gotówka", {L"wyp_DoReki"}},
    {"koszt pracodawcy", {L"wyp_ObciazeniePracodawcy"}},
};

// A money column in ten-thousandths, the raw integer of a CY, so sums stay exact. An empty or NULL
// column counts as 0 and does not stop the payslip.
int64_t column_money(db::Recordset& rs, const wchar_t* column) {
  const Variant v = rs.Fields()->Item(column)->Value();
  return v.is_empty_or_null() ? 0 : v.to_cy().int64;
}

// The id a command printed after key. Nothing printed, or anything but digits, such as "12 x" or
// "-3", is a StepFailed that carries the command's whole output, so a changed output format shows
// up at once and no wrong id is used.
LONG parse_id(const std::string& title, const Outcome& o, const std::string& key) {
  const std::string v = o.value(key);
  if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
    throw StepFailed(title, "the command named no " + key + ": " + o.out);
  // The check above leaves at least one character and digits only, so std::stol cannot fail here
  // for want of a number.
  return std::stol(v);
}

// Turns a failed HRESULT into a StepFailed with the pending COM error description, when there is
// one. It does not return, so callers need no code path after it.
[[noreturn]] void face_failed(const std::string& title, const std::string& what, HRESULT hr) {
  std::string why = u8(com::take_error_description());
  throw StepFailed(title, what + ": " + hr_text(hr) + (why.empty() ? "" : ": " + why));
}

// An automation face by ProgID with its object loaded by id; the face.
ComPtr<IDispatch> load_face(const std::string& title, const wchar_t* progid, IUnknown* provider, LONG id) {
  // Each stage reports its own failure: the ProgID looked up, the face created, the object behind
  // it obtained, that object loaded. The load goes to the inner object, but the face is what the
  // caller gets, as the properties are set by name on it.
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(progid, &clsid);
  if (FAILED(hr)) face_failed(title, "no class " + u8(progid), hr);
  ComPtr<IDispatch> face;
  if (FAILED(hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, face.put_void())))
    face_failed(title, "creating " + u8(progid), hr);
  ComPtr<IUnknown> inner;
  // When the face has no QVE::IObject, hr still holds the success of the creation, so
  // E_NOINTERFACE is reported in its place.
  auto object = face.query<QVE::IObject>();
  if (!object || FAILED(hr = object->GetObjectUnknown(inner.put())))
    face_failed(title, "the object of " + u8(progid), FAILED(hr) ? hr : E_NOINTERFACE);
  if (FAILED(hr = inner.query<IPtxItem>()->Load(provider, Variant(int32_t{id}))))
    face_failed(title, "loading " + u8(progid), hr);
  return face;
}

// Sets one property by name through IDispatch, as a script would; the name goes into the error, so
// a misspelt or refused property can be told from the others. Call save() after the last put().
void put(const std::string& title, IDispatch* face, const wchar_t* name, const Variant& value) {
  HRESULT hr = com::invoke_by_name(face, name, DISPATCH_PROPERTYPUT, {value}, nullptr);
  if (FAILED(hr)) face_failed(title, u8(name), hr);
}

// Calls the face's Zapisz method, which takes no arguments here, and turns a failure into
// StepFailed.
void save(const std::string& title, IDispatch* face) {
  HRESULT hr = com::invoke_by_name(face, L"Zapisz", DISPATCH_METHOD, {}, nullptr);
  if (FAILED(hr)) face_failed(title, "Zapisz", hr);
}

// Wraps ten-thousandths as a CY without scaling, so that the Variant made from it carries currency
// and not a plain integer: 2500000 is 250.00.
CY money(int64_t v) {
  CY c{};
  c.int64 = v;
  return c;
}

}  // namespace

// A view of the static table, valid for the whole run; its indexes match MonthPayroll::contracts
// and paid.
std::span<const DemoEmployee> demo_employees() { return kEmployees; }

// Each step uses ids printed or stored by the ones before it: employees, then the template, then
// contracts naming both, then the list, its payouts, and the transfers of those payouts. A failure
// throws at once and leaves in the database what the earlier steps made.
MonthPayroll run_demo_month(const Month& m) {
  MonthPayroll r;
  const std::string db = m.db.string();
  const std::string ym = m.ym();

  // The company: its address, two accounts, the open payroll month.
  std::printf("\n== Firma: adres, rachunki bankowe, okres płacowy %s\n", ym.c_str());
  std::string title = "the company";
  // The first --account is the one printed as the basic account and kept in companyAccount; the
  // second is only shown.
  Outcome o = step(title, {"company", "set", "--db", db, "--name", "Pavento Demo Sp. z o.o.", "--street", "Rynek Główny 1",
                           "--postcode", "31-042", "--town", "Kraków", "--account", account_number(1), "--account",
                           account_number(2), "--payroll-month", ym});
  std::printf("  Pavento Demo Sp. z o.o., Rynek Główny 1, 31-042 Kraków\n");
  std::printf("  rachunek podstawowy %s, drugi %s\n", account_number(1).c_str(), account_number(2).c_str());
  r.companyAccount = account_number(1);

  // The records begin in this month (the payroll parameters' face), the
  // rates of the law of its last day.
  CompanySession session(m.db);
  // The provider comes from the session, so the faces loaded with it live in inner blocks that end
  // before session.close().
  IUnknown* provider = session.provider();
  title = "the payroll parameters";
  {
    ComPtr<IDispatch> face = load_face(title, L"Dazirizedaror.QVAParametryPavento", provider, 1);
    put(title, face.get(), L"RokStartu", Variant(int32_t{m.year}));
    // The first payout's month is given as a date on its first day: June 2024 becomes 2024-06-01.
    put(title, face.get(), L"McPierwszejWyplaty", Variant::from_date(rates::make_date(m.year, m.month, 1)));
    save(title, face.get());
    std::printf("  Dazirizedaror.QVAParametryPavento: RokStartu %d, McPierwszejWyplaty %s, zapisano\n", m.year,
                ym.c_str());
  }

  // The employees, each with an address, an account, an e-mail address and
  // (but one) a mobile phone.
  std::printf("\n== Pracownicy\n");
  std::vector<LONG> employees;
  // Incremented before use, so the employees get sample accounts 11 to 15, apart from the
  // company's 1 and 2 and the basic-payroll employee's 30.
  int account = 10;
  for (const DemoEmployee& e : kEmployees) {
    title = std::string("the employee ") + e.name;
    // A birth year of 0 is taken relative to the month, so that employee stays under 26 whatever
    // month is run: for 2024 he is born 2002-05-01.
    std::vector<std::string> words = {"employee", "add", "--db", db, "--name", e.name, "--born",
                                      day_of_year(e.born_year ? e.born_year : m.year - 22, 5, 1),
                                      "--email", e.email, "--street", e.street, "--postcode", e.postcode,
                                      "--town", e.town, "--account", account_number(++account)};
    if (e.woman) words.push_back("--woman");
    // Participation starts on 1 January of the previous year, the same day as the contracts below,
    // so it covers the month from its beginning.
    if (e.ppk) words.insert(words.end(), {"--ppk", "--ppk-from", day_of_year(m.year - 1, 1, 1)});
    // The test is needed: a null phone must not be turned into a std::string.
    if (e.phone) words.insert(words.end(), {"--phone", e.phone});
    o = step(title, words);
    // Added in table order, so employees[i] belongs to kEmployees[i]; the balances and contracts
    // below rely on it.
    employees.push_back(parse_id(title, o, "employee"));
    std::printf("  %d %s, %s, %s %s, %s, tel. %s\n", static_cast<int>(employees.back()), e.name, e.street, e.postcode,
                e.town, e.email, e.phone ? e.phone : "-");
  }

  // The pay so far this year of the one above the first threshold, from
  // before the company's records: his opening balances' face.
  if (m.month > 1) {
    // Skipped for January, which has no earlier months in the year. Index 1 must be the same
    // person in kEmployees and employees.
    const DemoEmployee& e = kEmployees[1];
    title = "the opening balances";
    // The balances' row is found by the employee's id, and its own pbo_Id is what the face loads.
    auto row = hp::open_rows(session.connection(), L"SELECT pbo_Id FROM pr_BO WHERE pbo_IdPracownika = ?",
                             {Variant(int32_t{employees[1]})});
    ComPtr<IDispatch> face = load_face(title, L"Dazirizedaror.QVADaneWdrozeniowe", provider, hp::integer(row, L"pbo_Id"));
    // Whole months before this one at full salary. For June that is 5 times 30000.00, an income of
    // 150000.00.
    const int64_t months = m.month - 1, income = e.salary * months;
    put(title, face.get(), L"PrzychodW", Variant(money(income)));
    // 250.00 of costs for each earlier month, so 1250.00 for June.
    put(title, face.get(), L"KUPW", Variant(money(2500000 * months)));
    // Contributions at 13.71% of the income: 150000.00 gives 20565.00. The product is taken before
    // the division, as 1371 / 10000 alone would be 0 in integers.
    put(title, face.get(), L"SklSpolW", Variant(money(income * 1371 / 10000)));
    save(title, face.get());
    std::printf("  %s: bilans otwarcia (Dazirizedaror.QVADaneWdrozeniowe) przychód %s za %d mies., zapisano\n", e.name,
                money_text(income).c_str(), static_cast<int>(months));
  }
  // The session is ended before the template and contract commands; from here on the function
  // opens plain connections for what it reads.
  session.close();

  // The list template and the contracts paid on its lists.
  std::printf("\n== Szablon listy płac i umowy o pracę\n");
  title = "the list template";
  o = step(title, {"template", "add", "--db", db, "--name", "Etatowi", "--name-format", "6", "--number-format", "5",
                   "--pay-day", "0", "--contributions-day", "115"});
  // Every contract below names this template, and the month is generated over it.
  const LONG templ = parse_id(title, o, "template");
  std::printf("  szablon %d \"Etatowi\", przykład numeru %s\n", static_cast<int>(templ), o.value("number example").c_str());
  // The rate is read as of the month's last day, the pay day used below, so a change of the
  // minimum wage during the year is followed.
  auto minimum = host::read_rates_at(*open_database(m.db, Access::Read), m.last, rates::find_rate(L"Płaca minimalna")).front();
  if (!minimum.found) throw StepFailed("the contracts", "no minimum wage on " + m.iso(m.last));
  // Kept as ten-thousandths, the unit of DemoEmployee::salary, so either can serve as the salary
  // below. run_demo_basic reuses it.
  r.minimumWage = Variant(minimum.value).to_cy().int64;
  for (size_t i = 0; i < std::size(kEmployees); ++i) {
    const DemoEmployee& e = kEmployees[i];
    title = std::string("the contract of ") + e.name;
    // A table salary of 0 stands for the minimum wage just read, so the first employee follows the
    // law of the month.
    const int64_t salary = e.salary ? e.salary : r.minimumWage;
    std::vector<std::string> words = {"contract", "add", "--db", db, "--employee", std::to_string(employees[i]),
                                      "--from", day_of_year(m.year - 1, 1, 1), "--salary", money_text(salary),
                                      "--fraction", e.fraction, "--template", std::to_string(templ)};
    // The word is given only to those paid by transfer; the contract without it is shown as paid
    // in cash.
    if (e.transfer) words.insert(words.end(), {"--transfer", "100"});
    o = step(title, words);
    // contracts[i] belongs to kEmployees[i]; the payslip loop takes the name from there.
    r.contracts.push_back(parse_id(title, o, "contract"));
    std::printf("  umowa %d: %s, %s zł, etat %s, %s\n", static_cast<int>(r.contracts.back()), e.name,
                money_text(salary).c_str(), e.fraction, e.transfer ? "przelew" : "gotówka");
  }

  // The month generated over the templates, with its report.
  std::printf("\n== Lista płac %s (wypłata %s)\n", ym.c_str(), m.iso(m.last).c_str());
  title = "the month's generation";
  o = step(title, {"payroll", "generate", "--db", db, "--month", ym});
  std::printf("\n  Raport z generowania wypłat\n");
  // The "list ID" line is for the program and not the reader: it is left out of the printed report
  // and read by parse_id below.
  for (const std::string& line : o.lines())
    if (line.rfind("list ", 0) != 0) std::printf("    %s\n", line.c_str());
  r.list = parse_id(title, o, "list");

  // Each payslip's summary, and the totals.
  auto c = open_database(m.db, Access::Read);
  // One sum for each kPayslip line, at the same index.
  std::vector<int64_t> totals(std::size(kPayslip), 0);
  for (size_t i = 0; i < r.contracts.size(); ++i) {
    const DemoEmployee& e = kEmployees[i];
    std::printf("\n  %s (%s), umowa %d\n", e.name, e.why, static_cast<int>(r.contracts[i]));
    // The list and the contract together pick the employee's payout. The whole row is taken, as
    // the payslip and the kept columns are read from it by name.
    auto row = hp::open_rows(*c, L"SELECT * FROM plb_Wyplata WHERE wyp_IdListyPlac = ? AND wyp_IdUmowy = ?",
                             {Variant(int32_t{r.list}), Variant(int32_t{r.contracts[i]})});
    // An employee left off the list stops the run here, so paid never has a gap and its indexes go
    // on matching kEmployees.
    if (row->EndOfFile()) throw StepFailed("the month's generation", std::string("no payout of ") + e.name + " on the list");
    PaidEmployee paid;
    paid.payout = hp::integer(row, L"wyp_Id");
    paid.net = column_money(*row, L"wyp_PracownikOtrzymuje");
    paid.transfer = column_money(*row, L"wyp_Przelew");
    // run_demo_basic looks these up with at(), so each column in its comparison table must be kept
    // here, or it throws.
    for (const wchar_t* col : {L"wyp_ZUSPrac", L"wyp_ZUSFirma", L"wyp_UbezpZdrowotne2", L"wyp_ZaliczkaNaPodatek",
                               L"wyp_PracownikOtrzymuje", L"wyp_BruttoDuze"})
      paid.columns[u8(col)] = column_money(*row, col);
    for (size_t l = 0; l < std::size(kPayslip); ++l) {
      int64_t v = 0;
      // Added up in integers, so the totals are the exact sums of the lines shown.
      for (const wchar_t* column : kPayslip[l].columns) v += column_money(*row, column);
      totals[l] += v;
      std::printf("    %s %12s\n", padded(kPayslip[l].title, 26).c_str(), money_text(v).c_str());
    }
    r.paid.push_back(paid);
  }
  std::printf("\n  Razem (%d wypłat)\n", static_cast<int>(r.paid.size()));
  for (size_t l = 0; l < std::size(kPayslip); ++l)
    std::printf("    %s %12s\n", padded(kPayslip[l].title, 26).c_str(), money_text(totals[l]).c_str());
  // The read connection is let go before the approval command writes to the database.
  c.reset();

  // The list approved.
  std::printf("\n== Zatwierdzenie listy płac %d\n", static_cast<int>(r.list));
  o = step("the list's approval", {"list", "approve", "--db", db, "--list", std::to_string(r.list)});
  for (const std::string& line : o.lines()) std::printf("  %s\n", line.c_str());
  auto state = hp::open_rows(*open_database(m.db, Access::Read),
                             L"SELECT lp_Zatwierdzona, lp_Numer FROM plb_ListaPlac WHERE lp_Id = ?", {Variant(int32_t{r.list})});
  // The number and the approval flag are read back from the database, so what is shown is the
  // stored state and not the command's word for it.
  r.listNumber = u8(state->Fields()->Item(L"lp_Numer")->Value().to_wstring());
  std::printf("  lista %s: %s\n", r.listNumber.c_str(),
              Variant(state->Fields()->Item(L"lp_Zatwierdzona")->Value()).to_bool() ? "zatwierdzona" : "NIE ZATWIERDZONA");

  // The payslips printed and e-mailed.
  std::map<std::string, std::string> names;  // by payout id
  // paid and kEmployees share their order. The payslip commands name only the payout id, so this
  // map gives the printed lines a person.
  for (size_t i = 0; i < r.paid.size(); ++i) names[std::to_string(r.paid[i].payout)] = kEmployees[i].name;
  // An id not in the map is shown as "wypłata ID", so an unexpected line is still printed.
  auto name_of = [&](const std::string& payout) { return names.count(payout) ? names[payout] : "wypłata " + payout; };
  const fs::path slips = m.folder / "odcinki";
  std::printf("\n== Odcinki wypłat: %s\n", slips.c_str());
  o = step("the payslips", {"payslips", "--db", db, "--list", std::to_string(r.list), "--out", slips.string()});
  for (const std::string& line : o.lines()) {
    const size_t tab = line.find('\t');
    // Each line is the payout id, a tab and the file. Without a tab the whole line serves as both,
    // since npos + 1 is 0.
    const fs::path file = line.substr(tab + 1);
    fs::path pdf = file;
    pdf.replace_extension(".pdf");
    // The PDF is named only when it exists beside the printed file under the same name.
    std::printf("  %s: wydrukowano %s%s\n", name_of(line.substr(0, line.find('\t'))).c_str(), file.filename().c_str(),
                fs::exists(pdf) ? (" i " + pdf.filename().string()).c_str() : "");
  }
  // The same command over the same list and folder, now with --email; its lines carry the
  // recipient after the tab, or "-" for none.
  o = step("the payslips' e-mail", {"payslips", "--db", db, "--list", std::to_string(r.list), "--out", slips.string(),
                                    "--email"});
  for (const std::string& line : o.lines()) {
    const size_t tab = line.find('\t');
    std::printf("  %s: %s\n", name_of(line.substr(0, tab)).c_str(),
                line.substr(tab + 1) == "-" ? "bez adresu e-mail" : ("wysłano do " + line.substr(tab + 1)).c_str());
  }

  // The bank run of the list's transfers on the pay day.
  const fs::path transfers = m.folder / "przelewy";
  std::printf("\n== Przelewy wynagrodzeń: %s\n", transfers.c_str());
  // Made before the command gets it as --out; a folder that already exists is no error.
  fs::create_directories(transfers);
  std::string ids;
  // The ids are joined with commas and no leading one: 41, 42 and 43 give "41,42,43". All payouts
  // are passed, also those of employees paid in cash.
  for (const PaidEmployee& p : r.paid) ids += (ids.empty() ? "" : ",") + std::to_string(p.payout);
  o = step("the bank run", {"bank", "run", "--db", db, "--mode", "transfers", "--payouts", ids, "--date", m.iso(m.last),
                            "--out", transfers.string()});
  for (const std::string& line : o.lines()) std::printf("  %s\n", line.c_str());
  // Takes the path after "file " when it ends in ".txt": "file /tmp/a.txt" gives "/tmp/a.txt".
  // With several such lines the last one counts; with none, transferFile stays empty and no file
  // is shown.
  for (const std::string& line : o.lines())
    if (line.rfind("file ", 0) == 0 && line.size() > 4 && line.substr(line.size() - 4) == ".txt") r.transferFile = line.substr(5);
  if (!r.transferFile.empty()) {
    std::printf("  plik przelewów %s:\n", fs::path(r.transferFile).filename().c_str());
    FILE* f = std::fopen(r.transferFile.c_str(), "r");
    if (!f) throw StepFailed("the bank run", "cannot read " + r.transferFile);
    // A line of 2048 bytes or more is read in pieces, each printed with its own indent; the file
    // itself is not touched.
    char line[2048];
    while (std::fgets(line, sizeof line, f)) std::printf("    %s", line);
    std::fclose(f);
  }
  return r;
}

// Needs the result of run_demo_month on the same database: the minimum wage, and paid[0] with its
// kept columns.
BasicPayout run_demo_basic(const Month& m, const MonthPayroll& extended) {
  // One employee of Vedor's basic payroll, born as the first and paid as
  // she is, beside her in the extended payroll.
  const std::string db = m.db.string();
  // The first employee has no salary of her own in the table, so extended.minimumWage below is
  // exactly what she is paid.
  const DemoEmployee& twin = kEmployees[0];
  std::printf("\n== Płace Vedor (płace podstawowe): ta sama płaca co %s\n", twin.name);
  std::string title = "the basic-payroll employee";
  Outcome o = step(title, {"employee", "add", "--db", db, "--name", "Maria Dąbrowska", "--born",
                           day_of_year(twin.born_year, 5, 1), "--woman", "--street", "Karmelicka 5", "--postcode",
                           "31-128", "--town", "Kraków", "--account", account_number(30)});
  const LONG employee = parse_id(title, o, "employee");
  title = "the basic-payroll contract";
  // The contract begins on the same day as the twin's, and its component 1 carries the twin's
  // salary.
  o = step(title, {"basic-contract", "add", "--db", db, "--employee", std::to_string(employee), "--number", "UP/V/1",
                   "--from", day_of_year(m.year - 1, 1, 1), "--component", "1=" + money_text(extended.minimumWage)});
  const LONG contract = parse_id(title, o, "basic-contract");
  title = "the basic payout";
  o = step(title, {"basic-payout", "add", "--db", db, "--contract", std::to_string(contract), "--month", m.ym()});
  BasicPayout b;
  b.payout = parse_id(title, o, "basic-payout");
  std::printf("  Maria Dąbrowska, umowa %d (UP/V/1), wypłata %d\n", static_cast<int>(contract), static_cast<int>(b.payout));
  std::printf("    %s %12s %12s\n", padded("", 26).c_str(), "Vedor", "rozszerzone");
  // The names are both the keys the basic-payout command prints and those of
  // PaidEmployee::columns, so one spelling serves both sides.
  const std::pair<const char*, const char*> lines[] = {
      {"brutto", "wyp_BruttoDuze"},
      {"składki ZUS pracownika", "wyp_ZUSPrac"},
      {"składki ZUS pracodawcy", "wyp_ZUSFirma"},
      {"ubezpieczenie zdrowotne", "wyp_UbezpZdrowotne2"},
      {"zaliczka na podatek", "wyp_ZaliczkaNaPodatek"},
      {"netto do wypłaty", "wyp_PracownikOtrzymuje"},
  };
  bool same = true;
  for (const auto& [text, column] : lines) {
    const std::string basic = o.value(column);
    // The amounts are compared as text, so both sides must be written the way money_text writes
    // them. A column the command does not print comes back empty and counts as a difference.
    const std::string ext = money_text(extended.paid[0].columns.at(column));
    b.columns[column] = basic;
    if (basic != ext) same = false;
    std::printf("    %s %12s %12s%s\n", padded(text, 26).c_str(), basic.c_str(), ext.c_str(), basic == ext ? "" : "  RÓŻNICA");
  }
  // A difference is shown and returned in same, but it is not a StepFailed; the caller decides
  // what it means.
  std::printf("  %s\n", same ? "składki, podatek i netto zgodne" : "WYPŁATY SIĘ RÓŻNIĄ");
  b.same = same;
  return b;
}

}  // namespace pavento::demo
