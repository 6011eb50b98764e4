// pavento basic-list add|transfers and pavento basic-payout add|transfer: the
// basic payroll's lists and payouts, made and calculated through their
// objects in one transaction, and their bank transfers printed through the
// host's transfer component.
//
// basic-list add --db FILE --month YYYY-MM [--additional] [--number TEXT]:
// the month's list (without --number the first free "LP/YYYY/MM", then
// "LP/YYYY/MM/2", ...) with a payout for every contract it offers.
// basic-payout add --db FILE --contract ID --month YYYY-MM [--additional]:
// the contract's payout on the month's main (or additional) list, the list
// made for it when there is none.
// basic-payout transfer --db FILE --payout ID [--out DIR] and basic-list
// transfers --db FILE --list ID [--out DIR]: each form written, then
// "printed N of M".
#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "host/payroll/calendar.h"
#include "host/transfer/transfer.h"
#include "place/payroll/list.h"
#include "place/payroll/list_params.h"
#include "place/payroll/payout.h"
#include "place/payroll/payout_params.h"
#include "place/payroll/sql.h"
#include "place/vedor_ids.h"
#include "platform/com/classtable.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "varimo/dates.h"
#include "varimo/sqltext.h"
#include "tools/pavento/basic_list_window.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;
namespace vp = vedor::payroll;

constexpr const char* kListUsage =
    "(usage: basic-list add --db FILE --month YYYY-MM [--additional] [--number TEXT] | "
    "basic-list transfers --db FILE --list ID [--out DIR] | basic-list approve|unapprove --db FILE --list ID | "
    "basic-list print --db FILE --list ID --kind full|cash [--out FILE])";
constexpr const char* kPayoutUsage =
    "(usage: basic-payout add --db FILE --contract ID --month YYYY-MM [--additional] | "
    "basic-payout transfer --db FILE --payout ID [--out DIR])";

// The first day of YYYY-MM.
DATE month_of(const std::string& text) {
  // Text that is no month gives an empty optional, and the error quotes what was typed. Callers
  // count on getting the first day: payout_add uses it as the lower bound of its date range.
  const std::optional<DATE> first = com::month_from_text(text);
  if (!first) throw pavento::usage_error("the month " + pavento::shown(text) + " is not a month like 2025-03");
  return *first;
}

// The object's error entries, one a line; empty when it gave none.
std::string entries_of(IUnknown* object) {
  // A null object, one without IPtxObjectErrors and a failing GetErrorEntries all end in the empty
  // string, which check takes to mean that the object refused nothing.
  ComPtr<IPtxObjectErrors> errors;
  std::vector<PTX_OBJECT_ERROR_INFO> entries;
  HRESULT result = S_OK;
  std::string lines;
  if (object && SUCCEEDED(object->QueryInterface(IID_IPtxObjectErrors, errors.put_void())) &&
      SUCCEEDED(errors->GetErrorEntries(&entries, &result)))
    for (const auto& e : entries) {
      std::string line = com::to_utf8(e.strMessage);
      // Line breaks within an entry become spaces, so that each entry stays on one line of the
      // joined text.
      std::replace(line.begin(), line.end(), '\n', ' ');
      lines += (lines.empty() ? "" : "\n") + line;
    }
  return lines;
}

// What an object refuses (its entries) is bad input; any other failure
// fails the command.
void check(IUnknown* object, const char* what, HRESULT hr) {
  // Any success code passes, S_FALSE included. The entries alone decide between usage_error and
  // runtime_error, so the object handed in must be the one whose method returned hr.
  if (SUCCEEDED(hr)) return;
  const std::string lines = entries_of(object);
  if (!lines.empty()) throw pavento::usage_error(lines);
  throw std::runtime_error(pavento::failure_text(what, hr));
}

// Wraps a parameters object in the Variant that New takes. AddRef gives the Variant a reference of
// its own beside the caller's ComPtr; params must not be null.
Variant creation_of(IUnknown* params) {
  Variant creation;
  creation.vt = VT_UNKNOWN;
  creation.punkVal = params;
  params->AddRef();
  return creation;
}

// The first number of the month not taken by a list.
std::wstring free_number(db::Connection& c, DATE month) {
  com::DateParts p;
  com::parts_from_date(month, &p);
  wchar_t base[32];
  swprintf(base, 32, L"LP/%04d/%02d", p.year, p.month);
  std::set<std::wstring> taken;
  // The pattern also brings in longer numbers that merely begin with the base. They do no harm,
  // because the loop below looks for exact matches in the set.
  for (auto rs = c.Execute(L"SELECT lp_Numer FROM pl_ListaPlac WHERE lp_Numer LIKE ?", {Variant(std::wstring(base) + L"%")});
       rs && !rs->EndOfFile(); rs->MoveNext()) {
    const Variant v = rs->Fields()->Item(LONG{0})->Value();
    if (!v.is_empty_or_null()) taken.insert(v.to_wstring());
  }
  std::wstring number = base;
  // Suffixes start at 2 and gaps are filled: with LP/2026/03 and LP/2026/03/2 taken the result is
  // LP/2026/03/3, with LP/2026/03 and LP/2026/03/3 taken it is LP/2026/03/2.
  for (int n = 2; taken.count(number); ++n) number = std::wstring(base) + L"/" + std::to_wstring(n);
  return number;
}

// A new list of the month through the list object, with its contract choice
// offered; only is a contract id to keep chosen alone (0: every one).
ComPtr<IPtxItem> new_list(pavento::CompanySession& session, DATE month, bool main, const std::wstring& number,
                          LONG only) {
  // The order matters: month and kind are set on the parameters before New receives them, and the
  // number and the contract choice are settled before Validate and Save. The list comes back saved
  // but not committed; committing or undoing is left to the caller.
  ComPtr<IUnknown> unknown = pavento::make_module_object(CLSID_CoListaPlacNowaParam, iid_of<IListaPlacNowaParam>(),
                                                         "creating the new-list parameters");
  ComPtr<IListaPlacNowaParam> params = unknown.query<IListaPlacNowaParam>();
  if (!params) throw std::runtime_error("the new-list parameters give no IListaPlacNowaParam");
  params->put_Miesiac(month);
  params->put_Glowna(main ? VARIANT_TRUE : 0);
  ComPtr<IPtxItem> list = pavento::make_module_item(CLSID_CoListaPlac, "creating a basic payroll list");
  com::take_error_description();
  check(list.get(), "making the payroll list", list->New(session.provider(), creation_of(params.get())));
  ComPtr<IListaPlac> face = list.query<IListaPlac>();
  if (!face) throw std::runtime_error("the payroll list gives no IListaPlac");
  // PutFieldString and ContractChoice are called on the C++ class. static_cast checks nothing at
  // run time, so this holds only while CLSID_CoListaPlac makes a CCoListaPlac.
  auto& object = *static_cast<vp::CCoListaPlac*>(face.get());
  check(list.get(), "numbering the payroll list", object.PutFieldString(L"lp_Numer", number.c_str()));
  if (only) {
    // A missing or empty choice leaves offered false and so ends in the error below, just like a
    // choice without the contract.
    db::Recordset* choice = object.ContractChoice();
    bool offered = false;
    if (choice && choice->RecordCount() > 0)
      for (choice->MoveFirst(); !choice->EndOfFile(); choice->MoveNext()) {
        // The flag is written on every row, clearing the others as well as setting the wanted one:
        // with contracts 3, 5 and 8 offered and only = 5, rows 3 and 8 become false and row 5
        // true.
        const bool it = choice->Fields()->Item(L"Id")->Value().to_long() == only;
        offered = offered || it;
        choice->Fields()->Item(L"Wybrany")->Value(Variant(it));
      }
    // A list offers the contracts in force in its month (a main one those
    // without a main payout yet): say which the contract is not.
    if (!offered) {
      std::wstring inForce = vp::sql::kInForceInMonth;
      // Puts the month's SQL date in place of each %ls, however many the condition has. The search
      // restarts from the front each time and ends when none is left.
      for (size_t at; (at = inForce.find(L"%ls")) != std::wstring::npos;) inForce.replace(at, 3, SqlOkDateW(month));
      const bool inForceNow = pavento::row_exists(
          session.connection(), (L"SELECT up_Id FROM pl_UmowaOPrace WHERE up_Id = ? AND " + inForce).c_str(), only);
      // A contract in force in the month but not offered gets the second-main-payout message, one
      // not in force the other. The throw comes before Validate and Save, so the refused list is
      // not saved.
      std::string why = com::to_utf8(inForceNow ? vp::kPayoutSecondMain : vp::kPayoutContractNotInForce);
      std::replace(why.begin(), why.end(), '\n', ' ');
      throw pavento::usage_error(why);
    }
  }
  // Each step is checked before the next one runs, so a list that fails validation never reaches
  // Save.
  check(list.get(), "validating the payroll list", list->Validate());
  check(list.get(), "saving the payroll list", list->Save());
  return list;
}

// Used on items that have already been saved. An object without IPtxDataSet and a failing GetId
// give the same error.
LONG id_of(IPtxItem& item) {
  ComPtr<IPtxDataSet> sets = com::ComPtr<IPtxItem>(&item).query<IPtxDataSet>();
  Variant id;
  if (!sets || FAILED(sets->GetId(&id))) throw std::runtime_error("the object gives no id");
  return id.to_long();
}

int list_add(const pavento::Args& args) {
  auto o = pavento::parse_options(args, {"--db", "--month", "--number"}, {"--additional"}, kListUsage);
  pavento::require_options(o, {"--db", "--month"}, kListUsage);
  const DATE month = month_of(o["--month"]);
  // The main list is the default; only the presence of --additional is looked at, as the flag
  // takes no value.
  const bool main = !o.count("--additional");
  std::wstring number = o.count("--number") ? pavento::parse_text(o["--number"], "the number") : std::wstring();
  // An empty number given by the user has to be refused here, because further down an empty string
  // means that none was given and free_number picks one.
  if (o.count("--number") && number.empty()) throw pavento::usage_error("the number is empty");
  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  try {
    if (number.empty()) number = free_number(session.connection(), month);
    // The 0 skips the narrowing in new_list, so the list keeps the contract choice as the object
    // offers it.
    ComPtr<IPtxItem> list = new_list(session, month, main, number, 0);
    const LONG id = id_of(*list);
    std::printf("basic-list %d\n", static_cast<int>(id));
    // The payouts are read back from the tables after the save and before the commit, on the
    // session's own connection. The joins add the contract number and the person's name, and
    // ordering by id keeps the output stable.
    for (auto rs = session.connection().Execute(
             L"SELECT wyp_Id, up_Numer, pr_Nazwisko || ' ' || pr_Imie, wyp_PracownikOtrzymuje FROM pl_Wyplata "
             L"JOIN pl_UmowaOPrace ON up_Id = wyp_IdUmowy JOIN pr_Pracownik ON pr_Id = up_IdPracownika "
             L"WHERE wyp_IdListyPlac = ? ORDER BY wyp_Id",
             {Variant(int32_t{id})});
         rs && !rs->EndOfFile(); rs->MoveNext()) {
      auto f = rs->Fields();
      // An amount with no value is shown as 0. int64 is the raw currency value in ten-thousandths,
      // so 1234.50 is passed on as 12345000.
      const Variant amount = f->Item(LONG{3})->Value();
      std::printf("%d\t%s\t%s\t%s\n", static_cast<int>(f->Item(LONG{0})->Value().to_long()),
                  com::to_utf8(f->Item(LONG{1})->Value().to_wstring()).c_str(),
                  com::to_utf8(f->Item(LONG{2})->Value().to_wstring()).c_str(),
                  pavento::money_text(amount.is_empty_or_null() ? 0 : amount.to_cy().int64).c_str());
    }
    // The commit comes last, so an exception while the payouts are read back still undoes the new
    // list.
    session.commit_without_user();
    return 0;
  } catch (...) {
    session.undo_user();
    throw;
  }
}

// Takes one of two ways to the payout: on an existing list it makes the payout object itself,
// otherwise it makes a list narrowed to this contract and looks up the payout that came with it.
// Both set `payout`, whose row is then printed before the commit.
int payout_add(const pavento::Args& args) {
  auto o = pavento::parse_options(args, {"--db", "--contract", "--month"}, {"--additional"}, kPayoutUsage);
  pavento::require_options(o, {"--db", "--contract", "--month"}, kPayoutUsage);
  const LONG contract = pavento::parse_whole(o["--contract"], "the contract");
  const DATE month = month_of(o["--month"]);
  const bool main = !o.count("--additional");
  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  try {
    db::Connection& c = session.connection();
    if (!pavento::row_exists(c, L"SELECT up_Id FROM pl_UmowaOPrace WHERE up_Id = ?", contract))
      throw pavento::usage_error("no basic-payroll employment contract " + o["--contract"]);
    // A DATE counts days, so the last day plus 1 is the first of the next month. For 2026-01 the
    // range runs from 2026-01-01 up to but not including 2026-02-01, which keeps a list dated on
    // the 31st with a time of day.
    const DATE next = GetDateOnly(GDO_MONTH_LAST, month) + 1;
    // When the month has several lists of the kind, the one with the lowest id is used, since only
    // the first row is read.
    auto found = c.Execute(L"SELECT lp_Id FROM pl_ListaPlac WHERE lp_Data >= ? AND lp_Data < ? AND lp_Glowna = ? "
                           L"ORDER BY lp_Id",
                           {Variant::from_date(month), Variant::from_date(next), Variant(int32_t{main ? 1 : 0})});
    LONG payout = 0;
    if (found && !found->EndOfFile()) {
      const LONG list = found->Fields()->Item(LONG{0})->Value().to_long();
      ComPtr<IUnknown> unknown = pavento::make_module_object(CLSID_CoWyplataNowaParam, iid_of<IWyplataNowaParam>(),
                                                             "creating the new-payout parameters");
      ComPtr<IWyplataNowaParam> params = unknown.query<IWyplataNowaParam>();
      if (!params) throw std::runtime_error("the new-payout parameters give no IWyplataNowaParam");
      // The list and the contract must both be set before New, which gets them through the
      // creation Variant.
      params->put_IdLP(list);
      params->put_IdUmowy(contract);
      ComPtr<IPtxItem> item = pavento::make_module_item(CLSID_CoWyplata, "creating a basic payout");
      com::take_error_description();
      check(item.get(), "making the payout", item->New(session.provider(), creation_of(params.get())));
      check(item.get(), "validating the payout", item->Validate());
      check(item.get(), "saving the payout", item->Save());
      payout = id_of(*item);
    } else {
      // Passing the contract leaves it the only one chosen on the new list, so the month's other
      // contracts get no payout as a side effect. new_list throws when the contract is not among
      // those offered.
      ComPtr<IPtxItem> list = new_list(session, month, main, free_number(c, month), contract);
      auto made = c.Execute(L"SELECT wyp_Id FROM pl_Wyplata WHERE wyp_IdListyPlac = ? AND wyp_IdUmowy = ?",
                            {Variant(int32_t{id_of(*list)}), Variant(int32_t{contract})});
      // Saving the list is expected to have made the payout. If it did not, the exception undoes
      // the new list as well, and no empty list stays behind.
      if (!made || made->EndOfFile()) throw std::runtime_error("the new list holds no payout of the contract");
      payout = made->Fields()->Item(LONG{0})->Value().to_long();
    }
    // The row is read again by id, so the printed columns are the stored ones whichever branch
    // made the payout.
    auto row = c.Execute(L"SELECT * FROM pl_Wyplata WHERE wyp_Id = ?", {Variant(int32_t{payout})});
    std::printf("basic-payout %d\n", static_cast<int>(payout));
    pavento::print_money_columns(*row);
    session.commit_without_user();
    return 0;
  } catch (...) {
    session.undo_user();
    throw;
  }
}

// Runs print with the forms going to --out (when given), prints each form
// written, then "printed N of M"; 1 when one failed.
int transfers(pavento::CompanySession& session, const std::map<std::string, std::string>& o,
              const std::function<void(LONG* printed, LONG* failed)>& print) {
  // The folder is a setting of the transfer component, not of this call, so it is cleared again on
  // both ways out; otherwise it would still apply to later transfers.
  if (o.count("--out")) host::transfer::set_folder(pavento::out_folder(o.at("--out")));
  // The component's record of files may already hold entries. Remembering its length lets the loop
  // below list just the files that this run added.
  const size_t before = host::transfer::recorded().files.size();
  LONG printed = 0, failed = 0;
  try {
    print(&printed, &failed);
  } catch (...) {
    host::transfer::set_folder({});
    session.undo_user();
    throw;
  }
  host::transfer::set_folder({});
  const auto files = host::transfer::recorded().files;
  for (size_t i = before; i < files.size(); ++i) std::printf("transfer %s\n", files[i].string().c_str());
  // The total is the sum of the two counters: 3 printed and 1 failed gives "printed 3 of 4" and a
  // return of 1.
  std::printf("printed %d of %d\n", static_cast<int>(printed), static_cast<int>(printed + failed));
  // Undone on success too: the command's results are the forms, and nothing it did in the session
  // is kept.
  session.undo_user();
  if (failed) std::fprintf(stderr, "%d transfer(s) not printed\n", static_cast<int>(failed));
  return failed ? 1 : 0;
}

// The transfers of one stored object of the class, named by its id option:
// an id naming no row of existsSql is bad input.
int object_transfers(const pavento::Args& args, const char* option, const wchar_t* existsSql, const char* what,
                     REFCLSID clsid, const char* usage,
                     const std::function<void(IPtxItem& item, LONG* printed, LONG* failed)>& print) {
  // The option name serves three times: as an allowed option, as a required one and as the key
  // under which the id is read.
  auto o = pavento::parse_options(args, {"--db", option, "--out"}, {}, usage);
  pavento::require_options(o, {"--db", option}, usage);
  const LONG id = pavento::parse_whole(o[option], what);
  pavento::CompanySession session(o["--db"], pavento::CompanySession::Reading);
  if (!pavento::row_exists(session.connection(), existsSql, id))
    throw pavento::usage_error(std::string("no ") + what + " " + o[option]);
  // Loading happens inside the callback, so a failed load passes through the catch block of
  // transfers, which clears the folder and undoes the session.
  return transfers(session, o, [&](LONG* printed, LONG* failed) {
    ComPtr<IPtxItem> item = pavento::make_module_item(clsid, what);
    HRESULT hr = item->Load(session.provider(), Variant(int32_t{id}));
    if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("loading the object", hr));
    // Taken and dropped after the load, so that a description left by it is not pending when the
    // printing starts.
    com::take_error_description();
    print(*item, printed, failed);
  });
}

// There is a single form, so a failure throws instead of being counted: the command either reports
// "printed 1 of 1" or ends in the exception, and the failed counter is left at 0.
int payout_transfer(const pavento::Args& args) {
  return object_transfers(args, "--payout", L"SELECT wyp_Id FROM pl_Wyplata WHERE wyp_Id = ?", "basic payout",
                          CLSID_CoWyplata, kPayoutUsage, [](IPtxItem& item, LONG* printed, LONG*) {
                            ComPtr<IWyplata> payout = ComPtr<IPtxItem>(&item).query<IWyplata>();
                            if (!payout) throw std::runtime_error("the payout gives no IWyplata");
                            const HRESULT hr = payout->DrukujPrzelew(1);
                            if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("the transfer", hr));
                            *printed = 1;
                          });
}

int list_transfers(const pavento::Args& args) {
  return object_transfers(args, "--list", L"SELECT lp_Id FROM pl_ListaPlac WHERE lp_Id = ?", "basic payroll list",
                          CLSID_CoListaPlac, kListUsage, [](IPtxItem& item, LONG* printed, LONG* failed) {
                            ComPtr<IListaPlac> list = ComPtr<IPtxItem>(&item).query<IListaPlac>();
                            if (!list) throw std::runtime_error("the list gives no IListaPlac");
                            // The list fills both counters itself. A form that could not be
                            // printed shows up in `failed` and NotPrinted, while a failing hr
                            // means that the call as a whole broke off.
                            const HRESULT hr = list->DrukujPrzelewy(printed, failed);
                            if (FAILED(hr)) throw std::runtime_error(pavento::failure_text("the transfers", hr));
                            // These reasons go to stderr before transfers prints its summary. The
                            // cast relies on the item having been made from CLSID_CoListaPlac.
                            for (const std::wstring& line : static_cast<vp::CCoListaPlac*>(list.get())->NotPrinted())
                              std::fprintf(stderr, "not printed: %s\n", com::to_utf8(line).c_str());
                          });
}

// Shared by both commands: `second` is the name of the printing action, "transfers" for lists and
// "transfer" for payouts. The handlers get the arguments without the action, and both errors end
// with the command's usage text.
int dispatch(const pavento::Args& args, const char* usage, const char* second, int (*add)(const pavento::Args&),
             int (*print)(const pavento::Args&)) {
  if (args.empty()) throw pavento::usage_error(std::string("no action ") + usage);
  const pavento::Args rest(args.begin() + 1, args.end());
  if (args[0] == "add") return add(rest);
  if (args[0] == second) return print(rest);
  throw pavento::usage_error("no such action " + pavento::shown(args[0]) + " " + usage);
}

}  // namespace

PAVENTO_HELP(cmd_basic_list, {.name = "basic-list",
                     .group = ::pavento::Group::Vedor,
                     .line = "makes, approves and prints Vedor payroll lists",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--month\tthe list's month\n"
                     "--additional\tan additional list (default the main one)\n"
                     "--number\tthe list's number\n"
                     "--list\tthe list's id\n"
                     "--out\tthe folder of the transfers, or the file of the printout (made when missing)\n"
                     "--kind\tfull or cash\n",
                     .example =
                     "pavento basic-list add --db firma.db --month 2026-01\n"
                     "pavento basic-list print --db firma.db --list 1 --kind full --out lista.html\n"});

PAVENTO_COMMAND(cmd_basic_list, "basic-list",
                "add --db FILE --month YYYY-MM [--additional] [--number TEXT] | transfers --db FILE --list ID "
                "[--out DIR] | approve|unapprove --db FILE --list ID | print --db FILE --list ID --kind full|cash "
                "[--out FILE]",
                "makes a month's basic payroll list with a payout per contract offered and prints \"basic-list ID\" "
                "and each payout, prints its payouts' bank transfers, approves it or cancels its approval, or prints "
                "the full or cash list") {
  // The window's actions must be tested first, because dispatch knows only add and transfers and
  // would reject them. With no arguments the test is false, and dispatch reports the missing
  // action.
  if (pavento::is_basic_list_window_action(args)) return pavento::basic_list_window(args);
  return dispatch(args, kListUsage, "transfers", list_add, list_transfers);
}

PAVENTO_HELP(cmd_basic_payout, {.name = "basic-payout",
                     .group = ::pavento::Group::Vedor,
                     .line = "calculates a Vedor payout; prints its transfer",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--contract\tthe Vedor contract's id\n"
                     "--month\tthe payout's month\n"
                     "--additional\ton the month's additional list\n"
                     "--payout\tthe payout's id\n"
                     "--out\tthe folder of the transfer (made when missing)\n",
                     .example =
                     "pavento basic-payout add --db firma.db --contract 1 --month 2026-01\n"});

PAVENTO_COMMAND(cmd_basic_payout, "basic-payout",
                "add --db FILE --contract ID --month YYYY-MM [--additional] | transfer --db FILE --payout ID "
                "[--out DIR]",
                "makes and calculates a contract's basic payout of a month and prints \"basic-payout ID\" and its "
                "money columns, or prints its bank transfer") {
  // No window action applies to payouts, so the arguments go straight to dispatch.
  return dispatch(args, kPayoutUsage, "transfer", payout_add, payout_transfer);
}
