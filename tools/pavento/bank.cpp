// pavento bank positions --db FILE --mode cash|bank|transfers (--payouts IDS
// | --bills IDS | --from YYYY-MM-DD --to YYYY-MM-DD [--only payouts|bills])
// [--employees-only | --institutions-only] [--merge]: the positions the
// bank-operations dialog loads for the payouts or bills of the id list (a
// comma list) or, in mode bank, for a period; with --merge the selected
// positions of one payee and account merged. Prints a header and a
// tab-separated line per position; writes nothing.
//
// pavento bank run --db FILE --mode cash|bank|transfers, the same sources,
// [--merge] [--include-settled] --date YYYY-MM-DD [--account NUMBER |
// --register ID] [--issued-by TEXT] [--received-by TEXT] [--category ID]
// [--out DIR]: selects every position with an account ("Zaznacz
// wszystkie") and, unless --include-settled, deselects those already
// settled in the mode ("Odznacz Rozliczone"); then makes one cash document
// per position in the register (the operator's by default), printed, or one
// bank operation, or prints the transfers, from the company's account (its
// primary one by default), and marks their payouts and bills. Documents are
// issued by the operator unless --issued-by; cash is received by the payee
// unless --received-by. Prints "document ID" and "file PATH" for each and
// the final message. One transaction: exit 0 when every selected position
// was done; exit 1, with nothing written (files included), when none was
// selected or one failed.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "host/data/instance_part.h"
#include "host/itf/cashregister.h"
#include "host/itf/instance.h"
#include "host/payroll/records.h"
#include "host/transfer/transfer.h"
#include "payroll/payout/faces.h"
#include "host/payroll/sql.h"
#include "payroll/bank/positions.h"
#include "payroll/print/hostprint.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "platform/ui/driver.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

namespace hp = host::payroll;
namespace pb = payroll::bank;
using com::Variant;

// A macro and not a constant, because adjacent string literals are joined by the compiler: the
// same text goes into kUsage and into the command's registration below.
#define PAVENTO_BANK_ARGS                                                                                     \
  "positions --db FILE --mode cash|bank|transfers (--payouts IDS | --bills IDS | --from YYYY-MM-DD --to "      \
  "YYYY-MM-DD [--only payouts|bills]) [--employees-only | --institutions-only] [--merge] | run --db FILE "      \
  "--mode cash|bank|transfers, the sources of positions, [--merge] [--include-settled] --date YYYY-MM-DD "    \
  "[--account NUMBER | --register ID] [--issued-by TEXT] [--received-by TEXT] [--category ID] [--out DIR]"
constexpr const char* kUsage = "(usage: bank " PAVENTO_BANK_ARGS ")";

// "1,2,3" as "(1,2,3)".
std::wstring id_list(const std::string& text, const char* what) {
  // The list is rebuilt from parsed numbers, not copied from the argument, because it becomes part
  // of SQL text. Only digits, signs and commas can therefore stand between the parentheses.
  std::wstring list = L"(";
  std::stringstream in(text);
  std::string part;
  size_t count = 0;
  while (std::getline(in, part, ',')) {
    if (count++) list += L",";
    list += std::to_wstring(pavento::parse_whole(part, what));
  }
  // getline gives no last empty part for "1,2,", so the trailing comma is tested separately. The
  // count test comes first because back() must not be called on an empty text.
  if (count == 0 || text.back() == ',') throw pavento::usage_error(std::string(what) + " must be a comma list of ids");
  return list + L")";
}

// Every id of the list names a row of the table.
void require_ids(db::Connection& c, const std::wstring& list, const wchar_t* table, const wchar_t* key,
                 const char* what) {
  // Expects the form id_list() builds and cuts off its parentheses: "(1,2,3)" becomes "1,2,3".
  // There is then one query per id, so the error can name the first one not found.
  const std::wstring ids = list.substr(1, list.size() - 2);
  std::wstringstream in(ids);
  std::wstring id;
  while (std::getline(in, id, L','))
    if (hp::open_rows(c, L"SELECT " + std::wstring(key) + L" FROM " + table + L" WHERE " + key + L" = " + id)
            ->EndOfFile())
      throw pavento::usage_error(std::string("no ") + what + " " + com::to_utf8(id));
}

// Null and empty values become an empty text, so a column without a value still keeps its place
// between the tabs.
std::string text(const Variant& v) { return v.is_empty_or_null() ? "" : com::to_utf8(v.to_wstring()); }

// The positions' source and options as given.
struct Source {
  // 0 means no mode yet; parse_source() throws before it would return a Source with it.
  LONG mode = 0;
  bool period = false, bills = false, employeesOnly = false, institutionsOnly = false, merge = false;
  // The parenthesised list from id_list(), holding payout ids or, when bills is set, bill ids. It
  // stays empty for a period.
  std::wstring ids;
  DATE first = 0, last = 0;
  // These two matter only for a period, where --only switches one of them off.
  bool withPayouts = true, withBills = true;
};

// Checks the options that both actions share and turns them into a Source, without touching the
// database. The map is not const because operator[] is used on it.
Source parse_source(std::map<std::string, std::string>& o) {
  for (const char* required : {"--db", "--mode"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);
  Source src;
  const std::string modeName = o["--mode"];
  // 0 marks an unknown word, which works as long as none of the three mode constants is 0.
  src.mode = modeName == "cash"        ? pb::kModeCash
             : modeName == "bank"      ? pb::kModeBank
             : modeName == "transfers" ? pb::kModeTransfers
                                       : 0;
  if (src.mode == 0)
    throw pavento::usage_error("the mode " + pavento::shown(modeName) + " is not cash, bank or transfers");
  // Either day alone counts as a period, so a lone --from reaches the message about needing both
  // days instead of the one about missing sources.
  src.period = o.count("--from") || o.count("--to");
  // Each source adds 1 and the sum must be exactly 1. --payouts with --to gives 2 and no source
  // gives 0; both are refused.
  if (static_cast<int>(o.count("--payouts")) + static_cast<int>(o.count("--bills")) + (src.period ? 1 : 0) != 1)
    throw pavento::usage_error("give one source: --payouts, --bills or --from and --to " + std::string(kUsage));
  if (o.count("--only") && !src.period) throw pavento::usage_error("--only needs --from and --to");
  src.employeesOnly = o.count("--employees-only") > 0, src.institutionsOnly = o.count("--institutions-only") > 0;
  if (src.employeesOnly && src.institutionsOnly)
    throw pavento::usage_error("--employees-only and --institutions-only exclude each other");
  // Of the three modes only transfers accepts these two filters; the others are refused here,
  // before the dialog is made with them.
  if ((src.employeesOnly || src.institutionsOnly) && src.mode != pb::kModeTransfers)
    throw pavento::usage_error("--employees-only and --institutions-only need --mode transfers");
  src.merge = o.count("--merge") > 0;
  src.bills = o.count("--bills") > 0;
  if (src.period) {
    if (src.mode != pb::kModeBank) throw pavento::usage_error("a period needs --mode bank");
    if (!o.count("--from") || !o.count("--to")) throw pavento::usage_error("a period needs both --from and --to");
    src.first = hp::date_of(pavento::parse_day(o["--from"], "the first day"));
    src.last = hp::date_of(pavento::parse_day(o["--to"], "the last day"));
    // Equal days pass, so a period of a single day is allowed.
    if (src.first > src.last) throw pavento::usage_error("Data końcowa musi być późniejsza niż początkowa.");
    if (o.count("--only")) {
      // Naming one kind switches the other off: --only payouts leaves withPayouts true and clears
      // withBills.
      if (o["--only"] == "payouts") src.withBills = false;
      else if (o["--only"] == "bills") src.withPayouts = false;
      else throw pavento::usage_error("--only is payouts or bills, not " + pavento::shown(o["--only"]));
    }
  } else {
    // The sum above has shown that exactly one of the two options is present, so a missing
    // --payouts means --bills.
    src.ids = id_list(o.count("--payouts") ? o["--payouts"] : o["--bills"], "the ids");
  }
  return src;
}

// The payouts or bills of the list exist.
void require_source(db::Connection& c, const Source& src) {
  // A period names no ids, so there is nothing to look up; a period without payouts or bills is no
  // usage error.
  if (src.period) return;
  if (src.bills) require_ids(c, src.ids, L"plb_RachunekDoUmowyCP", L"ru_Id", "bill");
  else require_ids(c, src.ids, L"plb_Wyplata", L"wyp_Id", "payout");
}

// Loads the dialog's positions, the members copied and, when asked, merged;
// prints why and returns false when they cannot be.
bool load(pb::CDopisywanieOperBankDlg& dialog, const Source& src) {
  // One HRESULT runs through the steps and each runs only if the one before succeeded. Copying the
  // members has to come before merging, and the first failure is the one reported.
  HRESULT hr = S_OK;
  if (src.period) {
    // The way, the days and the kinds must be set before LoadPositions(), which takes no arguments
    // of its own.
    dialog.SetSelectionWay(1);
    dialog.SetPeriod(src.first, src.last);
    dialog.SetKinds(src.withPayouts, src.withBills);
    hr = dialog.LoadPositions();
  } else {
    hr = src.bills ? dialog.LoadBillPositions(src.ids) : dialog.LoadPayoutPositions(src.ids);
  }
  if (SUCCEEDED(hr)) hr = dialog.CopyWorkingToMembers();
  if (SUCCEEDED(hr) && src.merge) hr = dialog.MergePositions();
  if (FAILED(hr)) {
    const std::wstring why = com::take_error_description();
    std::fprintf(stderr, "the positions are not loaded: %s\n", pavento::reason_text(why, hr).c_str());
    return false;
  }
  return true;
}

// Both actions take these options. run_positions() extends copies of the sets, so a source option
// added here reaches both, while positions refuses the options of run.
const std::set<std::string> kSourceOptions = {"--db", "--mode", "--payouts", "--bills", "--from", "--to", "--only"};
const std::set<std::string> kSourceFlags = {"--employees-only", "--institutions-only", "--merge"};

int print_positions(const pavento::Args& args) {
  auto o = pavento::parse_options(args, kSourceOptions, kSourceFlags, kUsage);
  const Source src = parse_source(o);
  // Opened for reading, as listing the positions needs no commit; run_positions() opens its
  // session as Whole.
  pavento::CompanySession session(o["--db"], pavento::CompanySession::Reading);
  require_source(session.connection(), src);

  // The progress window shows nothing here.
  ui::DefaultDriver quiet([](const std::wstring&) {});
  // The scope is set up before the dialog is made and lasts to the end of the function, so the
  // quiet driver is in place during the load.
  ui::DriverScope scope(quiet);
  // The third argument is 1 for bills and 0 otherwise, so a period passes 0 even when it covers
  // bills too.
  pb::CDopisywanieOperBankDlg dialog(src.mode, session.provider(), src.bills ? 1 : 0, src.employeesOnly,
                                     src.institutionsOnly);
  if (!load(dialog, src)) return 1;

  // Printed before the row count is tested, so an empty result still gives the header and exit
  // code 0. The order here must match the arguments of the printf in the loop.
  std::printf("IdPozycji\tIdGrupy\tWybrany\tTyp\tPracownik\tKwota\tTytulem\trb_Numer\tStatus\tScalone\n");
  db::Recordset* w = dialog.Working();
  // Leaves before MoveFirst, which ADO refuses on a recordset without rows.
  if (w->RecordCount() == 0) return 0;
  auto f = [&](const wchar_t* name) { return w->Fields()->Item(name)->Value(); };
  // Only a real boolean that is not false gives "1"; null or a value of another type gives "0".
  auto flag = [&](const wchar_t* name) { return f(name).vt == VT_BOOL && f(name).boolVal != VARIANT_FALSE ? "1" : "0"; };
  for (w->MoveFirst(); !w->EndOfFile(); w->MoveNext()) {
    // A currency value's int64 counts ten-thousandths, so 1200.00 arrives at money_text as
    // 12000000. A null amount is printed as an empty column.
    const Variant amount = f(L"Kwota");
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", text(f(L"IdPozycji")).c_str(), text(f(L"IdGrupy")).c_str(),
                flag(L"Wybrany"), text(f(L"Typ")).c_str(), text(f(L"Pracownik")).c_str(),
                amount.is_empty_or_null() ? "" : pavento::money_text(amount.to_cy().int64).c_str(),
                text(f(L"Tytulem")).c_str(), text(f(L"rb_Numer")).c_str(), text(f(L"Status")).c_str(),
                flag(L"Scalone"));
  }
  return 0;
}

// The company's account: the one of the number, else the primary one.
LONG company_account(db::Connection& c, const std::map<std::string, std::string>& o) {
  // A given number must match an account of the company whose status is not 'U'. There is no fall
  // back to the primary account when it doesn't.
  if (o.count("--account")) {
    const std::string& given = o.at("--account");
    const std::wstring number = hp::account_number(pavento::parse_text(given, "the account number"));
    // A number that comes out empty runs no query; the null rows are tested first below and give
    // the same error as a number not found.
    auto rows = number.empty() ? nullptr
                               : hp::open_rows(c, L"SELECT rb_Id FROM rb__RachBankowy WHERE rb_TypObiektu = ? AND "
                                                  L"rb_Numer = ? AND rb_Status <> 'U'",
                                               {hp::long_value(hp::kAccountOfCompany), Variant(number)});
    if (!rows || rows->EndOfFile())
      throw pavento::usage_error("the account " + pavento::shown(given) + " is not the company's");
    return hp::integer(rows, L"rb_Id");
  }
  // Without --account the first row marked as primary is taken; no row at all is a usage error.
  auto rows = hp::open_rows(c, L"SELECT rb_Id FROM rb__RachBankowy WHERE rb_TypObiektu = ? AND rb_Podstawowy = 1 AND "
                               L"rb_Status <> 'U'",
                            {hp::long_value(hp::kAccountOfCompany)});
  if (rows->EndOfFile())
    throw pavento::usage_error("the company has no bank account (pavento company set --account NUMBER)");
  return hp::integer(rows, L"rb_Id");
}

// The signed-in operator of the session.
LONG operator_of(IUnknown* provider) {
  // Stays 0 when there is no provider or it doesn't offer IHostUserInfo, so callers get 0 and not
  // an exception.
  LONG user = 0;
  com::ComPtr<IHostUserInfo> info;
  if (provider && SUCCEEDED(provider->QueryInterface(iid_of<IHostUserInfo>(), info.put_void())) && info)
    info->GetUserId(&user);
  return user;
}

// The cash register: the one given, kept in PLN or in many currencies, else
// the operator's default one.
LONG cash_register(db::Connection& c, IUnknown* provider, const std::map<std::string, std::string>& o) {
  if (o.count("--register")) {
    const LONG id = pavento::parse_whole(o.at("--register"), "the register");
    // The currency condition is part of the query, so a register kept in another single currency
    // gives no row and ends in the same error as an unknown id.
    auto rows = hp::open_rows(c, L"SELECT ks_Id FROM vwp_dks_Kasa WHERE ks_Id = ? AND (ks_Wielowalutowa = 1 OR "
                                 L"ks_Waluta = 'PLN')",
                              {hp::long_value(id)});
    if (rows->EndOfFile()) throw pavento::usage_error("no cash register " + o.at("--register") + " kept in PLN");
    return id;
  }
  com::ComPtr<IHostDefaultCashRegister> registers;
  // The id is 0 until a default register is found. A failed creation and a lookup that leaves it
  // unset both end in the one test below, so the HRESULT of the lookup needs no test.
  LONG id = 0;
  if (SUCCEEDED(CoCreateInstance(CLSID_HostCashRegister, nullptr, CLSCTX_ALL, iid_of<IHostDefaultCashRegister>(),
                                 registers.put_void()))) {
    // Puts the created object into the running state before its first method is called.
    OleRun(registers.get());
    registers->GetDefaultRegister(&c, operator_of(provider), &id);
  }
  if (!id) throw pavento::usage_error("the company has no cash register kept in PLN (pavento company set)");
  return id;
}

// The cash documents and bank operations saved from the id on.
std::vector<LONG> documents_from(db::Connection& c, LONG first) {
  std::vector<LONG> ids;
  // Relies on new documents getting ids at or above first, which next_document() must have read
  // before the saving began.
  for (auto rs = hp::open_rows(c, L"SELECT hdf_Id FROM host_DokumentFinansowy WHERE hdf_Id >= ? ORDER BY hdf_Id",
                               {hp::long_value(first)});
       !rs->EndOfFile(); rs->MoveNext())
    ids.push_back(hp::integer(rs, L"hdf_Id"));
  return ids;
}

LONG next_document(db::Connection& c) {
  // MAX over an empty table is NULL, which COALESCE turns into 0, so the first id is 1. With 41 as
  // the highest id the result is 42.
  auto rs = hp::open_rows(c, L"SELECT COALESCE(MAX(hdf_Id), 0) + 1 FROM host_DokumentFinansowy", {});
  return rs->Fields()->Item(LONG{0})->Value().to_long();
}

int run_positions(const pavento::Args& args) {
  // Copies, so that the options of run don't get into the sets that print_positions() uses.
  std::set<std::string> valued = kSourceOptions, flags = kSourceFlags;
  valued.insert({"--date", "--account", "--register", "--issued-by", "--received-by", "--category", "--out"});
  flags.insert("--include-settled");
  auto o = pavento::parse_options(args, valued, flags, kUsage);
  const Source src = parse_source(o);
  if (!o.count("--date")) throw pavento::usage_error(std::string("no --date given ") + kUsage);
  const DATE date = hp::date_of(pavento::parse_day(o["--date"], "the date"));
  const bool cash = src.mode == pb::kModeCash;
  // Options that don't fit the mode are refused rather than ignored, and before the session is
  // opened.
  if (o.count("--register") && !cash) throw pavento::usage_error("--register needs --mode cash");
  if (o.count("--account") && cash) throw pavento::usage_error("--account needs --mode bank or transfers");
  if (o.count("--received-by") && !cash) throw pavento::usage_error("--received-by needs --mode cash");
  if (src.mode == pb::kModeTransfers)
    for (const char* option : {"--issued-by", "--category"})
      if (o.count(option)) throw pavento::usage_error(std::string(option) + " needs --mode cash or bank");
  std::filesystem::path out;
  if (o.count("--out")) {
    out = pavento::parse_text(o["--out"], "the folder");
    pavento::out_folder(out);
  }

  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  db::Connection& c = session.connection();
  require_source(c, src);
  // One variable holds the id of two different things: a cash register in mode cash, a bank
  // account of the company in the other two. The mode given to the dialog tells which.
  const LONG account = cash ? cash_register(c, session.provider(), o) : company_account(c, o);
  LONG category = pb::kNoCategory;
  if (o.count("--category")) {
    category = pavento::parse_whole(o["--category"], "the category");
    if (hp::open_rows(c, L"SELECT kat_Id FROM sl_Kategoria WHERE kat_Id = ?", {hp::long_value(category)})->EndOfFile())
      throw pavento::usage_error("no category " + o["--category"]);
  }
  std::wstring issuedBy;
  if (o.count("--issued-by")) {
    issuedBy = pavento::parse_text(o["--issued-by"], "who issued the documents");
  } else {
    // If the operator has no row in the table, the name stays empty and the run goes on.
    auto users = hp::open_rows(c, L"SELECT hus_Nazwa FROM host_Uzytkownik WHERE hus_Id = ?",
                               {hp::long_value(operator_of(session.provider()))});
    if (!users->EndOfFile()) issuedBy = users->Fields()->Item(LONG{0})->Value().to_wstring();
  }
  // The payouts and bills are marked through the modules' objects.
  pavento::make_module_item(::payout::CLSID_CoWyplataPQV, "creating a payout");

  ui::DefaultDriver quiet([](const std::wstring&) {});
  ui::DriverScope scope(quiet);
  pb::CDopisywanieOperBankDlg dialog(src.mode, session.provider(), src.bills ? 1 : 0, src.employeesOnly,
                                     src.institutionsOnly);
  if (!load(dialog, src)) return 1;
  // The order matters: selecting everything after the settled positions were deselected would
  // bring them back into the run.
  dialog.SelectAll();
  if (!o.count("--include-settled")) dialog.DeselectSettled();
  dialog.SetRunDate(date);
  dialog.SetAccount(account);
  dialog.SetIssuedBy(issuedBy);
  dialog.SetCategory(category);
  // The flag is true when no name was given, so that the payee of the position stands as the
  // receiver; a given name goes with false.
  if (o.count("--received-by")) dialog.SetReceivedBy(pavento::parse_text(o["--received-by"], "who received"), false);
  else dialog.SetReceivedBy(L"", true);

  // The cash documents' printouts go to the folder (else the printouts'
  // own), each one a file.
  std::vector<com::ComPtr<payroll::print::CHostPrintStandIn>> made;
  DWORD cookie = 0;
  if (cash) cookie = payroll::print::InstallHostPrintWith({out, false, 0}, &made);
  // Declared after made, so it is destroyed first on every way out, while the vector handed to
  // InstallHostPrintWith still exists. Outside mode cash the cookie is 0.
  com::ClassRevoker revoke{cookie};
  if (!out.empty()) host::transfer::set_folder(out);
  // The next id and the two counts mark where this run begins, so they must be taken before
  // SavePositions(). With 2 files recorded before and 5 after, the last 3 are this run's.
  const LONG firstDocument = next_document(c);
  const size_t filesBefore = host::transfer::recorded().files.size();
  const size_t notesBefore = host::transfer::recorded().notes.size();
  const HRESULT hr = dialog.SavePositions();
  const pb::SaveRunResult& run = dialog.LastRun();
  // Copied once, so that both iterators used below come from the same vector.
  const std::vector<std::filesystem::path> all = host::transfer::recorded().files;
  std::vector<std::filesystem::path> files(all.begin() + static_cast<long>(filesBefore), all.end());
  // The cash printouts are recorded in their own journals, not in the transfer list, so they are
  // added here. Entries without a file are skipped.
  for (const auto& p : made)
    for (const auto& d : p->Journal())
      if (!d.file.empty()) files.push_back(d.file);
  // The zero test is needed besides the comparison, because with nothing selected 0 of 0 would
  // count as done. With 4 selected and 3 done the whole run is given up.
  if (FAILED(hr) || run.selected == 0 || run.done != run.selected) {
    // Nothing is kept: the session rolls back, the files go.
    for (const auto& f : files) {
      // With an error_code remove() doesn't throw, so a file that is already gone doesn't stop the
      // removal of the rest.
      std::error_code ec;
      std::filesystem::remove(f, ec);
      // A PDF of the same name in the same folder goes too: for slip.txt also slip.pdf.
      // replace_extension changes pdf, the copy, and not f.
      std::filesystem::path pdf = f;
      std::filesystem::remove(pdf.replace_extension(".pdf"), ec);
    }
    std::fprintf(stderr, "%s\n", pavento::reason_text(run.message, hr).c_str());
    return 1;
  }
  // Read before the commit, while the printing waits until after it, so no document id is shown
  // for a run that was rolled back.
  const std::vector<LONG> documents = documents_from(c, firstDocument);
  session.commit();
  for (LONG id : documents) std::printf("document %ld\n", static_cast<long>(id));
  for (const auto& f : files) std::printf("file %s\n", f.string().c_str());
  std::printf("%s\n", pavento::one_line(run.message).c_str());
  // What the transfer file had to change (a title cut to its lines).
  const std::vector<std::wstring> notes = host::transfer::recorded().notes;
  // Starts at the count taken before the run, so earlier notes are not printed again.
  for (size_t i = notesBefore; i < notes.size(); ++i) std::printf("%s\n", pavento::one_line(notes[i]).c_str());
  return 0;
}

}  // namespace

PAVENTO_HELP(cmd_bank, {.name = "bank",
                     .group = ::pavento::Group::Bank,
                     .line = "shows payment positions; makes transfers, cash documents, bank operations",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--mode\tcash (cash documents), bank (bank operations) or transfers\n"
                     "--payouts\tpayouts' ids, comma-separated\n"
                     "--bills\tbills' ids, comma-separated\n"
                     "--from\tthe first day of a period (mode bank)\n"
                     "--to\tits last day\n"
                     "--only\tpayouts or bills of the period\n"
                     "--employees-only\tonly the employees' transfers\n"
                     "--institutions-only\tonly the institutions' transfers\n"
                     "--merge\tone position per payee and account\n"
                     "--include-settled\talso the positions settled already\n"
                     "--date\tthe documents' or transfers' date\n"
                     "--account\tthe company's account they go from (default the primary one)\n"
                     "--register\tthe cash register (mode cash)\n"
                     "--issued-by\twho issued the documents (default the operator)\n"
                     "--received-by\twho received the cash (mode cash)\n"
                     "--category\tthe documents' category\n"
                     "--out\tthe folder of the printouts and the transfer file (made when missing)\n",
                     .example =
                     "pavento bank positions --db firma.db --mode transfers --payouts 1,2,3\n"
                     "pavento bank run --db firma.db --mode transfers --payouts 1,2,3 --date 2026-01-31 --out przelewy\n"});

PAVENTO_COMMAND(cmd_bank, "bank", PAVENTO_BANK_ARGS,
                "prints the positions of payouts or bills for cash documents, bank operations or transfers, "
                "or prints their transfers") {
  // The action word is cut off before the rest is passed on. The return value becomes the
  // command's result: 1 for a failed load or run, while wrong usage is thrown.
  if (!args.empty() && args[0] == "positions") return print_positions(pavento::Args(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "run") return run_positions(pavento::Args(args.begin() + 1, args.end()));
  throw pavento::usage_error(std::string("no such action ") + kUsage);
}
