// pavento bank positions --db FILE --mode cash|bank|transfers (--payouts IDS
// | --bills IDS | --from YYYY-MM-DD --to YYYY-MM-DD [--only payouts|bills])
// [--employees-only | --institutions-only] [--merge]: the positions the
// bank-operations dialog loads for the payouts or bills of the id list (a
// comma list) or, in mode bank, for a period; with --merge the selected
// positions of one payee and account merged. Prints a header and a
// tab-separated line per position; writes nothing.
#include <cstdio>
#include <sstream>

#include "host/data/instance_part.h"
#include "host/payroll/sql.h"
#include "payroll/bank/positions.h"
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

#define PAVENTO_BANK_ARGS                                                                                     \
  "positions --db FILE --mode cash|bank|transfers (--payouts IDS | --bills IDS | --from YYYY-MM-DD --to "      \
  "YYYY-MM-DD [--only payouts|bills]) [--employees-only | --institutions-only] [--merge]"
constexpr const char* kUsage = "(usage: bank " PAVENTO_BANK_ARGS ")";

// "1,2,3" as "(1,2,3)".
std::wstring id_list(const std::string& text, const char* what) {
  std::wstring list = L"(";
  std::stringstream in(text);
  std::string part;
  size_t count = 0;
  while (std::getline(in, part, ',')) {
    if (count++) list += L",";
    list += std::to_wstring(pavento::parse_whole(part, what));
  }
  if (count == 0 || text.back() == ',') throw pavento::usage_error(std::string(what) + " must be a comma list of ids");
  return list + L")";
}

// Every id of the list names a row of the table.
void require_ids(db::Connection& c, const std::wstring& list, const wchar_t* table, const wchar_t* key,
                 const char* what) {
  const std::wstring ids = list.substr(1, list.size() - 2);
  std::wstringstream in(ids);
  std::wstring id;
  while (std::getline(in, id, L','))
    if (hp::open_rows(c, L"SELECT " + std::wstring(key) + L" FROM " + table + L" WHERE " + key + L" = " + id)
            ->EndOfFile())
      throw pavento::usage_error(std::string("no ") + what + " " + com::to_utf8(id));
}

std::string text(const Variant& v) { return v.is_empty_or_null() ? "" : com::to_utf8(v.to_wstring()); }

}  // namespace

PAVENTO_COMMAND(cmd_bank, "bank", PAVENTO_BANK_ARGS,
                "prints the positions of payouts or bills for cash documents, bank operations or transfers") {
  if (args.empty() || args[0] != "positions") throw pavento::usage_error(std::string("no such action ") + kUsage);
  auto o = pavento::parse_options(pavento::Args(args.begin() + 1, args.end()),
                                  {"--db", "--mode", "--payouts", "--bills", "--from", "--to", "--only"},
                                  {"--employees-only", "--institutions-only", "--merge"}, kUsage);
  for (const char* required : {"--db", "--mode"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);
  const std::string modeName = o["--mode"];
  const LONG mode = modeName == "cash"        ? pb::kModeCash
                    : modeName == "bank"      ? pb::kModeBank
                    : modeName == "transfers" ? pb::kModeTransfers
                                              : 0;
  if (mode == 0) throw pavento::usage_error("the mode " + pavento::shown(modeName) + " is not cash, bank or transfers");
  const bool period = o.count("--from") || o.count("--to");
  if (static_cast<int>(o.count("--payouts")) + static_cast<int>(o.count("--bills")) + (period ? 1 : 0) != 1)
    throw pavento::usage_error("give one source: --payouts, --bills or --from and --to " + std::string(kUsage));
  if (o.count("--only") && !period) throw pavento::usage_error("--only needs --from and --to");
  const bool employeesOnly = o.count("--employees-only") > 0, institutionsOnly = o.count("--institutions-only") > 0;
  if (employeesOnly && institutionsOnly)
    throw pavento::usage_error("--employees-only and --institutions-only exclude each other");
  if ((employeesOnly || institutionsOnly) && mode != pb::kModeTransfers)
    throw pavento::usage_error("--employees-only and --institutions-only need --mode transfers");

  std::wstring ids;
  DATE first = 0, last = 0;
  bool withPayouts = true, withBills = true;
  if (period) {
    if (mode != pb::kModeBank) throw pavento::usage_error("a period needs --mode bank");
    if (!o.count("--from") || !o.count("--to")) throw pavento::usage_error("a period needs both --from and --to");
    first = hp::date_of(pavento::parse_day(o["--from"], "the first day"));
    last = hp::date_of(pavento::parse_day(o["--to"], "the last day"));
    if (first > last) throw pavento::usage_error("Data końcowa musi być późniejsza niż początkowa.");
    if (o.count("--only")) {
      if (o["--only"] == "payouts") withBills = false;
      else if (o["--only"] == "bills") withPayouts = false;
      else throw pavento::usage_error("--only is payouts or bills, not " + pavento::shown(o["--only"]));
    }
  } else {
    ids = id_list(o.count("--payouts") ? o["--payouts"] : o["--bills"], "the ids");
  }

  pavento::CompanySession session(o["--db"], pavento::CompanySession::Reading);
  if (o.count("--payouts")) require_ids(session.connection(), ids, L"plb_Wyplata", L"wyp_Id", "payout");
  if (o.count("--bills")) require_ids(session.connection(), ids, L"plb_RachunekDoUmowyCP", L"ru_Id", "bill");

  // The progress window shows nothing here.
  ui::DefaultDriver quiet([](const std::wstring&) {});
  ui::DriverScope scope(quiet);
  pb::CDopisywanieOperBankDlg dialog(mode, session.provider(), o.count("--bills") ? 1 : 0, employeesOnly,
                                     institutionsOnly);
  HRESULT hr = S_OK;
  if (period) {
    dialog.SetSelectionWay(1);
    dialog.SetPeriod(first, last);
    dialog.SetKinds(withPayouts, withBills);
    hr = dialog.LoadPositions();
  } else {
    hr = o.count("--payouts") ? dialog.LoadPayoutPositions(ids) : dialog.LoadBillPositions(ids);
  }
  if (SUCCEEDED(hr)) hr = dialog.CopyWorkingToMembers();
  if (SUCCEEDED(hr) && o.count("--merge")) hr = dialog.MergePositions();
  if (FAILED(hr)) {
    const std::wstring why = com::take_error_description();
    std::fprintf(stderr, "the positions are not loaded: %s\n",
                 why.empty() ? pavento::hr_text(hr).c_str() : pavento::one_line(why).c_str());
    return 1;
  }

  std::printf("IdPozycji\tIdGrupy\tWybrany\tTyp\tPracownik\tKwota\tTytulem\trb_Numer\tStatus\tScalone\n");
  db::Recordset* w = dialog.Working();
  if (w->RecordCount() == 0) return 0;
  auto f = [&](const wchar_t* name) { return w->Fields()->Item(name)->Value(); };
  auto flag = [&](const wchar_t* name) { return f(name).vt == VT_BOOL && f(name).boolVal != VARIANT_FALSE ? "1" : "0"; };
  for (w->MoveFirst(); !w->EndOfFile(); w->MoveNext()) {
    const Variant amount = f(L"Kwota");
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", text(f(L"IdPozycji")).c_str(), text(f(L"IdGrupy")).c_str(),
                flag(L"Wybrany"), text(f(L"Typ")).c_str(), text(f(L"Pracownik")).c_str(),
                amount.is_empty_or_null() ? "" : pavento::money_text(amount.to_cy().int64).c_str(),
                text(f(L"Tytulem")).c_str(), text(f(L"rb_Numer")).c_str(), text(f(L"Status")).c_str(),
                flag(L"Scalone"));
  }
  return 0;
}
