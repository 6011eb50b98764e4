// pavento demo [--db FILE] [--date YYYY-MM-DD]: a demonstration company
// database, the modules registered, each Vedor parameter object opened by its
// ProgID with its values and the statutory rates in force on the day, one
// parameter changed through an automation face and read again; then the
// company's month as its payroll clerk runs it, each step through the
// program's own commands and objects (demo_month, demo_bills, demo_sms): the
// company's address, accounts and payroll month, five employees with their
// contracts on a list template, the month generated with its report, the
// payslip summaries and totals, the list approved, the payslips printed and
// e-mailed, the bank run of the list's transfers, two contractors' bills,
// one employee of Vedor's basic payroll beside the extended payroll's, and a
// text message to each employee with a phone through the SMS gateway
// stand-in it starts on 127.0.0.1 and stops; then every file it made, in
// the folder "NAME-dokumenty" beside the database NAME.db, and last where the
// company is and what to open first (a payslip, the transfer file). A step that fails
// ends it with exit 1, the step and its message, and what it made so far.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "base/service/qve.h"
#include "host/payroll/contractpay.h"
#include "platform/com/datetime.h"
#include "payroll/generators/faces.h"
#include "payroll/generators/report.h"
#include "host/payroll/sql.h"
#include "payroll/print/hostprint.h"
#include "payroll/print/payslips.h"
#include "payroll/payout/faces.h"
#include "schema/ids.h"
#include "host/data/instance_part.h"
#include "host/htmlfile.h"
#include "host/instance.h"
#include "host/rates/seed.h"
#include "host/rates_service_print.h"
#include "platform/com/classtable.h"
#include "platform/com/dispatch.h"
#include "platform/com/error.h"
#include "schema/database.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/demo_bills.h"
#include "tools/pavento/demo_month.h"
#include "tools/pavento/demo_run.h"
#include "tools/pavento/demo_sms.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

namespace fs = std::filesystem;
using com::ComPtr;
using com::Variant;

constexpr const char* kUsage = "(usage: demo [--db FILE] [--date YYYY-MM-DD])";

// The parameter objects, with the statutory rates each one shows.
struct DemoObject {
  const wchar_t* progid;
  const wchar_t* title;
  // Looked up by exact name in print_rates, which leaves out a name that find_rate does not know.
  std::vector<const wchar_t*> rates;
};

// Shown in this order by the command. An object with an empty list prints its record and no rates
// heading.
const DemoObject kObjects[] = {
    {L"Vedor.ParametryPPK", L"Pracownicze Plany Kapitałowe",
     {L"Odprowadzaj składki na PPK", L"Wpłata podstawowa pracodawcy", L"Wpłata dodatkowa pracodawcy",
      L"Wpłata podstawowa pracownika"}},
    {L"Vedor.ParametryPodatekDochodowy", L"Podatki i koszty",
     {L"Liczba stopni skali podatkowej", L"Próg podatku dochodowego - 1", L"Stopa podatku dochodowego - 1",
      L"Stopa podatku dochodowego - 2", L"Ulga miesięczna", L"Miesięczne koszty uzyskania przychodu",
      L"Miesięczne koszty uzyskania przychodu - podwyższone", L"Limit zwolnienia z PIT dla osób do 26 lat"}},
    {L"Vedor.ParametrySkladkiZus", L"Parametry ubezpieczeń i funduszy ZUS",
     {L"Składka na ubezpieczenie emerytalne", L"Składka na ubezpieczenie rentowe - pracownik",
      L"Składka na ubezpieczenie rentowe - firma", L"Składka na ubezpieczenie chorobowe",
      L"Składka na ubezpieczenie wypadkowe", L"Składka na ubezpieczenie zdrowotne 2", L"Składka na FP od 2019",
      L"Składka na SFWON", L"Składka na FGŚP", L"Limit naliczania składek ZUS", L"Płaca minimalna"}},
    {L"Vedor.ParametryWyplat", L"Parametry wypłat i rachunków",
     {L"Miesięczne koszty uzyskania przychodu", L"Miesięczne koszty uzyskania przychodu - podwyższone",
      L"Stopa procentowa podatku", L"Koszty uzyskania przychodu", L"Limit PIT-8A/8B"}},
    {L"Vedor.ParametryUmowyCP", L"Parametry umów cywilnoprawnych", {}},
    {L"Vedor.ParametryUmowyOPrace", L"Parametry umów o pracę", {}},
};

std::string u8(std::wstring_view s) { return com::to_utf8(s); }
// The text followed by spaces up to width characters.
std::string padded(std::wstring_view s, size_t width) {
  // The width is counted before the conversion to UTF-8, so a letter such as 'ł' takes one column
  // though it becomes two bytes. A longer text is kept whole, not cut.
  std::wstring t(s);
  if (t.size() < width) t.append(width - t.size(), L' ');
  return u8(t);
}

// Gives "what: code" and adds the pending error description when there is one. The command does
// not catch this exception, so a failure before the payroll month leaves through its caller.
[[noreturn]] void fail(const std::string& what, HRESULT hr) {
  std::string why = u8(com::take_error_description());
  throw std::runtime_error(what + ": " + pavento::hr_text(hr) + (why.empty() ? "" : ": " + why));
}
// Only failure codes throw: S_FALSE and other success codes pass, so a caller that needs exactly
// S_OK must compare for itself, as print_record does.
void check(HRESULT hr, const std::string& what) {
  if (FAILED(hr)) fail(what, hr);
}

DATE today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0, so 124 and 1 stand for February 2024.
  return rates::make_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string day_text(DATE d) {
  BSTR b = nullptr;
  VarBstrFromDate(d, 0, 0, &b);
  // attach takes over the string that VarBstrFromDate allocated, so it is freed with text.
  com::Bstr text = com::Bstr::attach(b);
  return u8(text.view());
}

std::wstring value_text(const VARIANT& v) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return L"(brak)";
  // Tested before the general conversion so that a flag prints as a word. Automation's true is -1,
  // so the test is for non-zero, not for 1.
  if (v.vt == VT_BOOL) return v.boolVal ? L"tak" : L"nie";
  return Variant(v).to_wstring();
}

// The demonstration company: the schema, a user, a plan institution.
void make_company(const fs::path& file) {
  // Taken before make_database_file starts, so an exception here comes before any database file
  // exists.
  const auto files = schema::files();
  // Without force a file that appeared since the command's own check is refused, not replaced. The
  // statements run on the temporary file, so if one fails no company is left under the final name.
  pavento::make_database_file(file, false, [&](db::Connection& made) {
    db::Connection* c = &made;
    schema::create_database(made, files);
    // The order matters: the last statement switches the plan on and points at institution 1,
    // which the one before it inserts. It is an UPDATE, so it relies on create_database having
    // left the parameter row with ppkp_Id 1.
    for (const wchar_t* sql : {
           L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')",
           L"INSERT INTO ppk_Instytucja (ppki_Id, ppki_Nazwa) VALUES (1, N'Instytucja finansowa PPK')",
           L"UPDATE ppk_Parametry SET ppkp_Uczestnictwo = 1, ppkp_IdInstytucji = 1 WHERE ppkp_Id = 1",
         })
      c->Execute(sql, nullptr, db::adExecuteNoRecords);
  });
}

// Goes from ProgID to class to object to record 1. The ProgID is found only once its module is
// registered, so the command registers the modules first. Each stage throws with the ProgID in the
// message, and the caller never gets an object that is not loaded.
ComPtr<IPtxItem> open_object(const wchar_t* progid, IUnknown* instance) {
  CLSID clsid{};
  check(CLSIDFromProgID(progid, &clsid), "no class " + u8(progid));
  ComPtr<IPtxItem> item;
  check(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IPtxItem, item.put_void()), "creating " + u8(progid));
  check(item->Load(instance, Variant(int32_t{1})), "loading " + u8(progid));
  return item;
}

void print_record(IPtxItem* item) {
  ComPtr<IPtxData> data = ComPtr<IPtxItem>(item).query<IPtxData>();
  ComPtr<IUnknown> unk;
  // Any answer but S_OK counts as having no record, even another success code. That is a normal
  // outcome here: the object is still listed, with a note in place of fields.
  if (!data || data->GetRecordset(0, unk.put()) != S_OK || !unk) {
    std::printf("  (bez własnego rekordu)\n");
    return;
  }
  auto rs = unk.query<db::Recordset>();
  auto fields = rs->Fields();
  for (LONG i = 0; i < fields->Count(); ++i) {
    auto f = fields->Item(i);
    std::printf("  %s %s\n", padded(f->Name(), 32).c_str(), u8(value_text(f->Value())).c_str());
  }
}

void print_rates(db::Connection& c, const DemoObject& o, DATE day) {
  if (o.rates.empty()) return;
  std::printf("  stawki ustawowe na %s:\n", day_text(day).c_str());
  for (const wchar_t* name : o.rates) {
    const rates::RateName* rate = rates::find_rate(name);
    if (!rate) continue;
    // Asks for a single rate, so the first reading is the one wanted. A rate with no value in
    // force on the day prints "-", and the unit is added only to an amount that was found.
    auto readings = host::read_rates_at(c, day, rate);
    const auto& r = readings.front();
    std::wstring text = r.found ? host::printed_value(*rate, r.value) : L"-";
    if (r.found && rate->type == rates::ValueType::Amount && !rate->unit.empty()) text += L" " + std::wstring(rate->unit);
    std::printf("    %s %s\n", padded(name, 56).c_str(), u8(text).c_str());
  }
}

// Reads one column of the object's own record as a number. Unlike print_record, it takes a failure
// to get the record as an error and throws, because the caller compares the value.
LONG record_long(IPtxItem* item, const wchar_t* column) {
  ComPtr<IUnknown> unk;
  check(ComPtr<IPtxItem>(item).query<IPtxData>()->GetRecordset(0, unk.put()), "reading the record");
  return unk.query<db::Recordset>()->Fields()->Item(column)->Value().to_long();
}

// Every file under the folder, by its path inside it.
void print_files(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  // Errors go to ec and end the walk quietly, so a folder that is missing or cannot be read lists
  // nothing. This matters after a failed step, when the folder may not have been made yet.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), folder).string());
  // Directory order is unspecified; sorting makes the list the same for the same files.
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) std::printf("  %s\n", f.c_str());
}

// The first file of a folder (sorted by name) whose extension is one of
// wanted, in their order; empty when there is none.
fs::path first_file(const fs::path& folder, std::initializer_list<const char*> wanted) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  // The extension is the outer loop, so it outranks the name: with a.html and b.pdf, and ".pdf"
  // wanted before ".html", the answer is b.pdf. Subfolders are not searched, and a missing folder
  // gives an empty path.
  for (const char* ext : wanted)
    for (const fs::path& f : files)
      if (f.extension() == ext) return f;
  return {};
}

// Where the company and its files are, and what to open first.
void print_where(const fs::path& file, const fs::path& folder) {
  std::printf("\n== Gdzie jest firma i co otworzyć najpierw\n");
  std::printf("  firma:            %s\n", file.c_str());
  std::printf("  jej dokumenty:    %s\n", folder.c_str());
  // The line is printed only when a payslip was found; the transfer file below is treated the same
  // way. The PDF is preferred to the HTML page.
  if (const fs::path slip = first_file(folder / "odcinki", {".pdf", ".html"}); !slip.empty())
    std::printf("  odcinek wypłaty:  %s\n", slip.c_str());
  if (const fs::path transfers = first_file(folder / "przelewy", {".pli", ".txt"}); !transfers.empty())
    std::printf("  plik przelewów:   %s\n", transfers.c_str());
  std::printf("  dalej:            pavento list show --db %s\n", file.c_str());
  std::printf("                    pavento --help\n");
}

}  // namespace

PAVENTO_HELP(cmd_demo, {.name = "demo",
                     .group = ::pavento::Group::Tools,
                     .line = "runs a demonstration company's whole month",
                     .options =
                     "--db\tthe demonstration company's database (default firma.db in a new folder)\n"
                     "--date\tthe day of the month it runs (2019 to 2026; default today)\n",
                     .example =
                     "pavento demo --db out/demo/firma.db\n"});

// Checks the arguments, the day and the target paths first, then makes the company, registers the
// modules and shows the parameters. The objects and connections used for that are let go before
// the payroll month starts, because its steps reach the database by its path. Errors up to that
// point leave as exceptions; a failure in the month is reported here and returns 1, with the files
// kept.
PAVENTO_COMMAND(cmd_demo, "demo", "[--db FILE] [--date YYYY-MM-DD]",
                "makes a demonstration company, registers the modules, shows the Vedor parameters and runs the "
                "company's month through the program's commands, listing every file it made") {
  fs::path file;
  std::string date;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option without a value, or one given again after it has a value, fails both tests and
    // ends in the usage error, like an unknown word.
    if (args[i] == "--db" && i + 1 < args.size() && file.empty()) file = args[++i];
    else if (args[i] == "--date" && i + 1 < args.size() && date.empty()) date = args[++i];
    else throw pavento::usage_error(pavento::unexpected_text(args[i], {"--db", "--date"}) + " " + kUsage);
  }
  DATE day = today();
  if (!date.empty()) {
    const std::optional<DATE> given = com::day_from_text(date);
    if (!given) throw pavento::usage_error("\"" + date + "\" is not a day (YYYY-MM-DD)");
    day = *given;
  }
  // Only a day given with --date is held to these years; today's date is taken as it is.
  if (!date.empty()) {
    // The years of the program's statutory rates.
    int first = 0, last = 0;
    for (const rates::SeedRow& r : rates::load_builtin_seed()) {
      com::DateParts p;
      com::parts_from_date(r.from, &p);
      // Zero means no year seen yet; without that case the minimum would stay 0. Rows from 2021,
      // 2019 and 2026 give first 2021, then 2019 and 2019, and last ends at 2026.
      first = first ? std::min(first, p.year) : p.year;
      last = std::max(last, p.year);
    }
    com::DateParts p;
    com::parts_from_date(day, &p);
    if (p.year < first || p.year > last)
      throw pavento::usage_error("the statutory rates cover " + std::to_string(first) + "-" + std::to_string(last) +
                                 "; " + date + " is outside them");
  }
  if (file.empty()) {
    // mkdtemp writes the chosen name over the X's in this very string, so the string must be
    // writable and the database path can be built only afterwards.
    std::string folder = (fs::temp_directory_path() / "pavento-demo-XXXXXX").string();
    if (!::mkdtemp(folder.data())) throw std::runtime_error("cannot make a folder for the demonstration company");
    file = fs::path(folder) / "firma.db";
  } else if (fs::exists(file)) {
    throw pavento::usage_error(file.string() + " exists; the demonstration makes a new company");
  }
  // Made absolute before the folder is derived, so that both have a full parent path:
  // /tmp/x/firma.db goes with /tmp/x/firma-dokumenty.
  file = fs::absolute(file);
  const fs::path folder = file.parent_path() / (file.stem().string() + "-dokumenty");
  // Refused before the company is made, so an old documents folder is neither mixed with new files
  // nor left beside a new database.
  if (fs::exists(folder))
    throw pavento::usage_error(folder.string() + " exists; the demonstration makes its documents anew");
  // Runs before make_company, so an exception from it leaves no company behind.
  pavento::check_settings();

  std::printf("== Firma demonstracyjna: %s\n", file.c_str());
  make_company(file);

  std::printf("\n== Rejestracja modułów\n");
  // Must come before the first open_object, which finds its class through the registration made
  // here.
  for (const auto& module : pavento::module_files()) {
    check(com::register_server(module), "registering " + module.string());
    std::printf("  %s\n", module.filename().c_str());
  }

  host::data::install();
  ComPtr<host::HostInstance> instance = host::HostInstance::Open(file, 1);
  // The cast names the interface through which IUnknown is reached. provider is a plain pointer
  // with no reference of its own, good only while instance is held.
  IUnknown* provider = static_cast<IPtxInstance*>(instance.get());
  auto connection = pavento::open_database(file);

  for (const DemoObject& o : kObjects) {
    std::printf("\n== %s (%s)\n", u8(o.title).c_str(), u8(o.progid).c_str());
    // Made and released within one turn of the loop, so the changes made further down do not meet
    // an object still open from here.
    ComPtr<IPtxItem> item = open_object(o.progid, provider);
    print_record(item.get());
    print_rates(*connection, o, day);
  }

  // One parameter changed through the contributions' automation face.
  std::printf("\n== Zmiana przez obiekt automatyzacji Vedor.QVAParametrySkladkiZUS\n");
  CLSID face_clsid{};
  check(CLSIDFromProgID(L"Vedor.QVAParametrySkladkiZUS", &face_clsid), "no automation face");
  ComPtr<IDispatch> face;
  check(CoCreateInstance(face_clsid, nullptr, CLSCTX_ALL, IID_IDispatch, face.put_void()), "creating the face");
  ComPtr<IUnknown> inner;
  // The face is only the automation side. The object behind it is fetched and loaded with record
  // 1, and from then on the face's properties work on that record.
  check(face.query<QVE::IObject>()->GetObjectUnknown(inner.put()), "the face's object");
  check(inner.query<IPtxItem>()->Load(provider, Variant(int32_t{1})), "loading through the face");
  Variant before;
  check(com::invoke_by_name(face.get(), L"LimitWiekuKobiet", DISPATCH_PROPERTYGET, {}, &before), "LimitWiekuKobiet");
  // Counted from the stored value, so it always differs from it: 55 would become 57. A fixed
  // number could already be in the record, and the re-read would then prove nothing.
  const int32_t changed = before.to_long() + 2;
  check(com::invoke_by_name(face.get(), L"LimitWiekuKobiet", DISPATCH_PROPERTYPUT, {Variant(changed)}, nullptr),
        "LimitWiekuKobiet =");
  // The re-read below tests this call: a new object has to find the changed value in the record.
  check(com::invoke_by_name(face.get(), L"Zapisz", DISPATCH_METHOD, {}, nullptr), "Zapisz");
  std::printf("  LimitWiekuKobiet: %d -> %d, zapisano\n", before.to_long(), changed);
  Variant list;
  check(com::invoke_by_name(face.get(), L"SkladkaEmerytalna", DISPATCH_PROPERTYGET, {}, &list), "SkladkaEmerytalna");
  // pdispVal is taken only when vt says the variant holds an object, since the same memory means
  // something else for other types.
  if (auto values = ComPtr<IUnknown>(list.vt == VT_DISPATCH ? list.pdispVal : nullptr).query<IRateValueList>()) {
    LONG n = 0;
    values->GetCount(&n);
    std::printf("  SkladkaEmerytalna: lista %d wartości datowanych\n", n);
  }
  // The face and its object are released first, so the value read next comes from an object loaded
  // anew and not from this one's memory.
  face.reset();
  inner.reset();

  std::printf("\n== Ponowne wczytanie Vedor.ParametrySkladkiZus\n");
  ComPtr<IPtxItem> fresh = open_object(L"Vedor.ParametrySkladkiZus", provider);
  // The property LimitWiekuKobiet is compared with this column of the record. A difference does
  // not stop the run, but it makes the exit code 1 at the end.
  const LONG read = record_long(fresh.get(), L"gp_LimitWiekuFPFGSPKobiet");
  std::printf("  gp_LimitWiekuFPFGSPKobiet = %d (%s)\n", read, read == changed ? "zmiana odczytana" : "ZMIANA NIE ODCZYTANA");
  fresh.reset();
  instance.reset();
  connection.reset();

  namespace demo = pavento::demo;
  demo::Month m;
  m.db = file;
  m.folder = folder;
  m.day = day;
  com::DateParts parts;
  com::parts_from_date(day, &parts);
  m.year = parts.year;
  m.month = parts.month;
  // The last day of the chosen month, whatever the day given: 2024-02-10 leads to 2024-02-29. The
  // contractors' bills are dated with it.
  m.last = rates::make_date(m.year, m.month, com::days_in_month(m.year, m.month));
  try {
    fs::create_directories(folder);
    // The month comes first because run_demo_basic needs its result. An exception in one part
    // skips those after it.
    const demo::MonthPayroll payroll = demo::run_demo_month(m);
    demo::run_demo_bills(m);
    demo::run_demo_basic(m, payroll);
    demo::run_demo_sms(m);
  } catch (const std::exception& e) {
    // A StepFailed knows its step. Another exception does not, so the message names the last step
    // begun or done, with "after" before it.
    const auto* failed = dynamic_cast<const demo::StepFailed*>(&e);
    // Standard error is not held back as standard output may be, so without this the message could
    // appear ahead of the steps that led to it.
    std::fflush(stdout);
    const std::string step = failed ? failed->step() : "after " + demo::last_step();
    std::fprintf(stderr, "pavento demo: the step \"%s\" failed: %s\n", step.c_str(), e.what());
    std::fprintf(stderr, "pavento demo: made so far: the company %s and the files in %s\n", file.c_str(),
                 folder.c_str());
    std::printf("\n== Pliki zrobione do chwili błędu: %s\n", folder.c_str());
    print_files(folder);
    return 1;
  }
  std::printf("\n== Pliki demonstracji: %s (firma: %s)\n", folder.c_str(), file.c_str());
  print_files(folder);
  print_where(file, folder);
  // A complete month is not enough for 0: the changed parameter must also have been read back.
  return read == changed ? 0 : 1;
}
