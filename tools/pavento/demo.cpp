// pavento demo [--db FILE] [--date YYYY-MM-DD]: a demonstration company
// database, the modules registered, each Vedor parameter object opened by its
// ProgID with its values and the statutory rates in force on the day, one
// parameter changed through an automation face, a fresh load that reads the
// change, and the company's payroll of the day's month: five employees (the
// minimum wage, above the first tax threshold, under 26, in the capital plan,
// on half time) with their contracts paid on the lists of one template, the
// month's list and payouts made by the month generator with its report,
// each payslip summary and the totals, and the detailed payslips printed
// and e-mailed to the employees' addresses in the folder "odcinki" beside
// the database; then two contractors' bills of the month (a mandate, a
// specific work with author rights), each printed.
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
  std::vector<const wchar_t*> rates;
};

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
  std::wstring t(s);
  if (t.size() < width) t.append(width - t.size(), L' ');
  return u8(t);
}

[[noreturn]] void fail(const std::string& what, HRESULT hr) {
  std::string why = u8(com::take_error_description());
  throw std::runtime_error(what + ": " + pavento::hr_text(hr) + (why.empty() ? "" : ": " + why));
}
void check(HRESULT hr, const std::string& what) {
  if (FAILED(hr)) fail(what, hr);
}

DATE today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return rates::make_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string day_text(DATE d) {
  BSTR b = nullptr;
  VarBstrFromDate(d, 0, 0, &b);
  com::Bstr text = com::Bstr::attach(b);
  return u8(text.view());
}

std::wstring value_text(const VARIANT& v) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return L"(brak)";
  if (v.vt == VT_BOOL) return v.boolVal ? L"tak" : L"nie";
  return Variant(v).to_wstring();
}

// The demonstration company: the schema, a user, a plan institution.
void make_company(const fs::path& file) {
  const auto files = schema::files();
  pavento::make_database_file(file, false, [&](db::Connection& made) {
    db::Connection* c = &made;
    schema::create_database(made, files);
    for (const wchar_t* sql : {
           L"INSERT INTO host_Uzytkownik (hus_Id, hus_Login, hus_Nazwa) VALUES (1, N'admin', N'Administrator')",
           L"INSERT INTO ppk_Instytucja (ppki_Id, ppki_Nazwa) VALUES (1, N'Instytucja finansowa PPK')",
           L"UPDATE ppk_Parametry SET ppkp_Uczestnictwo = 1, ppkp_IdInstytucji = 1 WHERE ppkp_Id = 1",
         })
      c->Execute(sql, nullptr, db::adExecuteNoRecords);
  });
}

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
    auto readings = host::read_rates_at(c, day, rate);
    const auto& r = readings.front();
    std::wstring text = r.found ? host::printed_value(*rate, r.value) : L"-";
    if (r.found && rate->type == rates::ValueType::Amount && !rate->unit.empty()) text += L" " + std::wstring(rate->unit);
    std::printf("    %s %s\n", padded(name, 56).c_str(), u8(text).c_str());
  }
}

LONG record_long(IPtxItem* item, const wchar_t* column) {
  ComPtr<IUnknown> unk;
  check(ComPtr<IPtxItem>(item).query<IPtxData>()->GetRecordset(0, unk.put()), "reading the record");
  return unk.query<db::Recordset>()->Fields()->Item(column)->Value().to_long();
}

// ---- the company's payroll of a month ----

struct DemoEmployee {
  const wchar_t* first_name;
  const wchar_t* surname;
  int born_year;  // 0: 22 years before the month
  bool woman;
  bool ppk;
  int64_t salary;  // 0: the minimum wage
  LONG fraction_d;
  const char* why;
  const wchar_t* email;
};

const DemoEmployee kEmployees[] = {
    {L"Anna", L"Kowalska", 1978, true, false, 0, 1, "płaca minimalna", L"anna.kowalska@firma.example"},
    {L"Piotr", L"Zieliński", 1975, false, false, 300000000, 1, "powyżej pierwszego progu",
     L"piotr.zielinski@firma.example"},
    {L"Kacper", L"Wiśniewski", 0, false, false, 52000000, 1, "poniżej 26 lat", L"kacper.wisniewski@firma.example"},
    {L"Ewa", L"Mazur", 1988, true, true, 70000000, 1, "w PPK", L"ewa.mazur@firma.example"},
    {L"Tomasz", L"Lewandowski", 1969, false, false, 35000000, 2, "pół etatu", L"tomasz.lewandowski@firma.example"},
};

// The payslip's lines: the payout row's columns.
struct PayslipLine {
  const char* title;
  std::vector<const wchar_t*> columns;  // summed
};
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

int64_t column_money(db::Recordset& rs, const wchar_t* column) {
  const Variant v = rs.Fields()->Item(column)->Value();
  return v.is_empty_or_null() ? 0 : v.to_cy().int64;
}

// The employees, their contracts and the month's payroll list; the
// contracts' ids.
std::vector<LONG> make_payroll(db::Connection& c, IUnknown* provider, DATE day, DATE first, DATE last, LONG* list) {
  com::DateParts m;
  com::parts_from_date(day, &m);
  namespace hp = host::payroll;
  auto minimum = host::read_rates_at(c, day, rates::find_rate(L"Płaca minimalna")).front();
  if (!minimum.found) throw std::runtime_error("no minimum wage on " + day_text(day));
  // The company keeps its records from this month.
  c.Execute(L"UPDATE plb_Parametr SET gp_RokStartu = ?, gp_McPierwszejWyplaty = ?",
            std::vector<Variant>{Variant(int32_t{m.year}), Variant::from_date(first)}, nullptr, db::adExecuteNoRecords);
  std::vector<LONG> contracts;
  for (const DemoEmployee& d : kEmployees) {
    hp::EmployeeData e;
    e.first_name = d.first_name;
    e.surname = d.surname;
    e.born = hp::day_of(rates::make_date(d.born_year ? d.born_year : m.year - 22, 5, 1));
    e.woman = d.woman;
    e.email = d.email;
    if (d.ppk) e.ppk_from = hp::day_of(rates::make_date(m.year - 1, 1, 1));
    const LONG employee = hp::add_employee(c, e);
    hp::ContractPay k;
    k.contract.employee = employee;
    k.contract.from = hp::day_of(rates::make_date(m.year - 1, 1, 1));
    k.contract.fraction_d = d.fraction_d;
    k.salary = d.salary ? d.salary : Variant(minimum.value).to_cy().int64;
    contracts.push_back(hp::add_contract_with_pay(c, k));
    // The year's pay so far, from before the company's records.
    if (d.salary == 300000000 && m.month > 1) {
      const int64_t months = m.month - 1;
      const int64_t income = d.salary * months;
      CY in{}, costs{}, zus{};
      in.int64 = income;
      costs.int64 = 2500000 * months;
      zus.int64 = income * 1371 / 10000;
      c.Execute(L"UPDATE pr_BO SET pbo_PrzychodW = ?, pbo_KUPW = ?, pbo_SklSpolW = ? WHERE pbo_IdPracownika = ?",
                std::vector<Variant>{Variant(in), Variant(costs), Variant(zus), Variant(int32_t{employee})}, nullptr,
                db::adExecuteNoRecords);
    }
  }
  // The month is the company's open payroll month; the contracts' pay sets
  // are paid on the lists of one template (its number and name from the
  // host's numbering, paid on the month's last day).
  c.Execute(L"INSERT INTO host_OkresPlacowy (hop_Id, hop_Rok, hop_Miesiac, hop_PrzelacznikA, hop_PrzelacznikB) "
            L"VALUES (1, ?, ?, 1, 0)",
            std::vector<Variant>{Variant(int32_t{m.year}), Variant(int32_t{m.month})}, nullptr, db::adExecuteNoRecords);
  c.Execute(L"INSERT INTO plb_SzablonLP (slp_Id, slp_Nazwa, slp_IdSzablonuNazwyLP, slp_IdSzablonuNumeruLP, "
            L"slp_DataWyplaty, slp_DataPrzekazaniaSkladek, slp_DataPrzekazaniaZaliczek) VALUES (1, N'Etatowi', 6, 5, "
            L"0, 115, 120)",
            nullptr, db::adExecuteNoRecords);
  c.Execute(L"UPDATE plb_UmowaZestaw SET upz_IdSzablonuLP = 1", nullptr, db::adExecuteNoRecords);
  (void)provider;
  (void)first;
  (void)last;
  *list = 0;
  return contracts;
}

// Each contract's payout of the month, saved, with its payslip and the totals;
// false when one fails.
bool run_payroll(db::Connection& c, IUnknown* provider, DATE day) {
  com::DateParts m;
  com::parts_from_date(day, &m);
  DATE first = rates::make_date(m.year, m.month, 1), last = rates::make_date(m.year, m.month, com::days_in_month(m.year, m.month));
  LONG list = 0;
  const std::vector<LONG> contracts = make_payroll(c, provider, day, first, last, &list);
  std::printf("\n== Lista płac %04d-%02d (wypłata %s)\n", m.year, m.month, day_text(last).c_str());
  std::vector<int64_t> totals(std::size(kPayslip), 0);
  bool ok = true;
  // The month generator over the month's templates, and its report.
  auto generator = pavento::make_module_object(CLSID_CoGeneratorWyplat0, IID_IUnknown, "creating the month generator")
                       .query<IGeneratorWyplat_Base>();
  if (!generator) fail("the month generator", E_NOINTERFACE);
  check(generator->putref_Instance(provider), "attaching the month generator");
  check(generator.query<IGeneratorWyplat0>()->UstawMiesiac(m.year, m.month), "the templates of the month");
  auto report = com::make<payroll::generators::CCoWyplatyGenRaport>();
  SetErrorInfo(0, nullptr);
  check(generator->Generate(VARIANT_TRUE, static_cast<IWyplatyGenRaport*>(report.get())), "generating the month");
  std::printf("\n  Raport z generowania wypłat\n");
  std::vector<std::wstring> results;  // of the payouts, in the report's order
  if (db::Recordset* rows = report->Rows(); rows->RecordCount() > 0) {
    for (rows->MoveFirst(); !rows->EndOfFile(); rows->MoveNext()) {
      const std::wstring opis = rows->Fields()->Item(L"Opis")->Value().to_wstring();
      const std::wstring wynik = rows->Fields()->Item(L"Wynik")->Value().to_wstring();
      std::printf("    %s\t%s\n", u8(opis).c_str(), u8(wynik).c_str());
      if (opis.rfind(L"  - ", 0) == 0) results.push_back(wynik);
    }
  }
  list = host::payroll::integer(host::payroll::open_rows(c, L"SELECT MAX(lp_Id) AS id FROM plb_ListaPlac"), L"id");
  int paid = 0;  // the payouts in the totals
  for (size_t i = 0; i < contracts.size(); ++i) {
    const DemoEmployee& d = kEmployees[i];
    std::printf("\n  %s %s (%s), umowa %d\n", u8(d.first_name).c_str(), u8(d.surname).c_str(), d.why,
                static_cast<int>(contracts[i]));
    auto payout = host::payroll::open_rows(c, L"SELECT wyp_Id FROM plb_Wyplata WHERE wyp_IdListyPlac = " +
                                                  std::to_wstring(list) + L" AND wyp_IdUmowy = " +
                                                  std::to_wstring(contracts[i]));
    if (payout->EndOfFile()) {
      std::wstring why = L"nie ma jej na liście";
      for (const std::wstring& r : results)
        if (r != L"OK") why = r;
      std::printf("    WYPŁATA NIE POLICZONA: %s\n", u8(why).c_str());
      std::fprintf(stderr, "pavento demo: the payout of %s %s (contract %d) failed: %s\n", u8(d.first_name).c_str(),
                   u8(d.surname).c_str(), static_cast<int>(contracts[i]), u8(why).c_str());
      ok = false;
      continue;
    }
    const LONG id = host::payroll::integer(payout, L"wyp_Id");
    auto row = host::payroll::open_rows(c, L"SELECT * FROM plb_Wyplata WHERE wyp_Id = " + std::to_wstring(id));
    for (size_t l = 0; l < std::size(kPayslip); ++l) {
      int64_t v = 0;
      for (const wchar_t* column : kPayslip[l].columns) v += column_money(*row, column);
      totals[l] += v;
      std::printf("    %s %12s\n", padded(com::from_utf8(kPayslip[l].title), 26).c_str(), pavento::money_text(v).c_str());
    }
    ++paid;
  }
  std::printf("\n  Razem (%d wypłat)\n", paid);
  for (size_t l = 0; l < std::size(kPayslip); ++l)
    std::printf("    %s %12s\n", padded(com::from_utf8(kPayslip[l].title), 26).c_str(), pavento::money_text(totals[l]).c_str());
  return ok;
}

// The month's detailed payslips printed and e-mailed into the folder, as the
// payouts window does it; false when one fails.
bool send_payslips(db::Connection& c, IUnknown* provider, const fs::path& folder) {
  const LONG list = host::payroll::integer(host::payroll::open_rows(c, L"SELECT MAX(lp_Id) AS id FROM plb_ListaPlac"), L"id");
  std::vector<LONG> ids;
  for (auto rs = host::payroll::open_rows(c, L"SELECT wyp_Id FROM plb_Wyplata WHERE wyp_IdListyPlac = " +
                                                 std::to_wstring(list) + L" ORDER BY wyp_Id");
       !rs->EndOfFile(); rs->MoveNext())
    ids.push_back(rs->Fields()->Item(LONG{0})->Value().to_long());
  std::printf("\n== Odcinki wypłat: %s\n", folder.c_str());
  std::vector<ComPtr<payroll::print::CHostPrintStandIn>> made;
  const DWORD cookie = payroll::print::InstallHostPrintWith({folder, false, 0}, &made);
  ComPtr<IUnknown> factory;
  provider->QueryInterface(IID_IPtxDataFactory, factory.put_void());
  payroll::print::SeriesOutcome printed, mailed;
  std::vector<std::wstring> addresses;
  bool ok = SUCCEEDED(payroll::print::PrintPayslips(factory.get(), &c, ids, &printed)) && printed.failed.empty() &&
            SUCCEEDED(payroll::print::ReadPayslipAddresses(&c, ids, &addresses));
  if (ok) ok = payroll::print::EmailPayslips(factory.get(), &c, ids, payroll::print::PayslipMail{}, &mailed) == S_OK;
  com::revoke_class(cookie);
  for (const auto& p : made)
    for (const auto& d : p->Journal())
      std::printf("  %s %s\n", d.mailed ? "wysłano do" : "wydrukowano",
                  d.mailed ? u8(d.to).c_str() : d.file.filename().c_str());
  for (const auto* o : {&printed, &mailed})
    if (!o->Message(o == &mailed).empty()) std::fprintf(stderr, "pavento demo: %s\n", u8(o->Message(o == &mailed)).c_str());
  return ok;
}

}  // namespace

PAVENTO_COMMAND(cmd_demo, "demo", "[--db FILE] [--date YYYY-MM-DD]",
                "makes a demonstration company, registers the modules, shows the Vedor parameters and runs a month's payroll") {
  fs::path file;
  std::string date;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--db" && i + 1 < args.size() && file.empty()) file = args[++i];
    else if (args[i] == "--date" && i + 1 < args.size() && date.empty()) date = args[++i];
    else throw pavento::usage_error("unexpected argument \"" + args[i] + "\" " + kUsage);
  }
  DATE day = today();
  if (!date.empty() && !rates::parse_iso_date(date, &day))
    throw pavento::usage_error("\"" + date + "\" is not a day (YYYY-MM-DD)");
  if (!date.empty()) {
    // The years of the program's statutory rates.
    int first = 0, last = 0;
    for (const rates::SeedRow& r : rates::load_builtin_seed()) {
      com::DateParts p;
      com::parts_from_date(r.from, &p);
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
    std::string folder = (fs::temp_directory_path() / "pavento-demo-XXXXXX").string();
    if (!::mkdtemp(folder.data())) throw std::runtime_error("cannot make a folder for the demonstration company");
    file = fs::path(folder) / "firma.db";
  } else if (fs::exists(file)) {
    throw pavento::usage_error(file.string() + " exists; the demonstration makes a new company");
  }
  pavento::check_settings();

  std::printf("== Firma demonstracyjna: %s\n", file.c_str());
  make_company(file);

  std::printf("\n== Rejestracja modułów\n");
  for (const auto& module : pavento::module_files()) {
    check(com::register_server(module), "registering " + module.string());
    std::printf("  %s\n", module.filename().c_str());
  }

  host::data::install();
  ComPtr<host::HostInstance> instance = host::HostInstance::Open(file, 1);
  IUnknown* provider = static_cast<IPtxInstance*>(instance.get());
  auto connection = pavento::open_database(file);

  for (const DemoObject& o : kObjects) {
    std::printf("\n== %s (%s)\n", u8(o.title).c_str(), u8(o.progid).c_str());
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
  check(face.query<QVE::IObject>()->GetObjectUnknown(inner.put()), "the face's object");
  check(inner.query<IPtxItem>()->Load(provider, Variant(int32_t{1})), "loading through the face");
  Variant before;
  check(com::invoke_by_name(face.get(), L"LimitWiekuKobiet", DISPATCH_PROPERTYGET, {}, &before), "LimitWiekuKobiet");
  const int32_t changed = before.to_long() + 2;
  check(com::invoke_by_name(face.get(), L"LimitWiekuKobiet", DISPATCH_PROPERTYPUT, {Variant(changed)}, nullptr),
        "LimitWiekuKobiet =");
  check(com::invoke_by_name(face.get(), L"Zapisz", DISPATCH_METHOD, {}, nullptr), "Zapisz");
  std::printf("  LimitWiekuKobiet: %d -> %d, zapisano\n", before.to_long(), changed);
  Variant list;
  check(com::invoke_by_name(face.get(), L"SkladkaEmerytalna", DISPATCH_PROPERTYGET, {}, &list), "SkladkaEmerytalna");
  if (auto values = ComPtr<IUnknown>(list.vt == VT_DISPATCH ? list.pdispVal : nullptr).query<IRateValueList>()) {
    LONG n = 0;
    values->GetCount(&n);
    std::printf("  SkladkaEmerytalna: lista %d wartości datowanych\n", n);
  }
  face.reset();
  inner.reset();

  std::printf("\n== Ponowne wczytanie Vedor.ParametrySkladkiZus\n");
  ComPtr<IPtxItem> fresh = open_object(L"Vedor.ParametrySkladkiZus", provider);
  const LONG read = record_long(fresh.get(), L"gp_LimitWiekuFPFGSPKobiet");
  std::printf("  gp_LimitWiekuFPFGSPKobiet = %d (%s)\n", read, read == changed ? "zmiana odczytana" : "ZMIANA NIE ODCZYTANA");
  fresh.reset();
  const bool paid = run_payroll(*connection, provider, day) && send_payslips(*connection, provider,
                                                                             fs::absolute(file).parent_path() / "odcinki");
  const bool billed = pavento::run_demo_bills(*connection, provider, day, file.parent_path());
  instance.reset();
  return read == changed && paid && billed ? 0 : 1;
}
