// pavento bill add --db FILE --contract ID --date YYYY-MM-DD --amount AMOUNT
// [--gross-up] [--flat-rate] [--number TEXT] [--cap]: a bill of a civil-law
// contract made, calculated and saved; prints "bill ID" and every money
// column of its row. --gross-up: AMOUNT is what the contractor is to
// receive. --flat-rate: the flat-rate tax; the question of its limit is
// answered No. Exit 2 for bad input and for a bill its validation refuses,
// 1 when making, calculating or saving it fails; nothing is written then.
// --cap: a bill passing its contract's limit is lowered to what remains.
// --settle: the piece-work, commission, time records and working hours the
// bill settles (the months back of the last two by --months-back);
// --schedule ROW: the bill of a schedule row of the contract, its amounts
// and switches over the contract's.
// pavento bill print: see bill_print.h.
#include <cstdio>

#include "host/payroll/calendar.h"
#include "host/payroll/sql.h"
#include "payroll/bills/bill.h"
#include "payroll/bills/cap.h"
#include "payroll/bills/params.h"
#include "platform/com/error.h"
#include "platform/ui/dialog.h"
#include "platform/ui/driver.h"
#include "tools/pavento/bill_print.h"
#include "tools/pavento/bill_list.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"

namespace {

using com::ComPtr;
using com::Variant;
namespace hp = host::payroll;
using payroll::bills::CCoRachunekDoUmowyCPPQV;

constexpr const char* kUsage =
    "(usage: bill add --db FILE --contract ID --date YYYY-MM-DD --amount AMOUNT [--gross-up] [--flat-rate] "
    "[--number TEXT] [--cap] [--settle KIND,...] [--months-back 0|1|2] | bill add --db FILE --contract ID "
    "--date YYYY-MM-DD --schedule ROW [--number TEXT] [--cap] | bill print --db FILE --bill ID [--out FILE])";

// Answers No to every question but the cap's (Yes when the cap is asked
// for) and takes the defaults of everything else.
class AnswersNo : public ui::DefaultDriver {
 public:
  // Set from --cap before the driver is installed, so the same class serves both kinds of run.
  bool capYes = false;
  int AnswerMessageBox(const ui::MessageBoxInfo& box) override {
    // The cap's question is known only by the beginning of its text. If that wording changes in
    // the bill module, this prefix must change with it, or --cap will be answered No like any
    // other question.
    const bool cap = box.text.rfind(L"Zsumowana kwota rachunków", 0) == 0;
    // The wanted answer is given only when the box offers that button. A box with neither a
    // matching Yes nor a No, such as one with OK alone, falls through to the default driver.
    for (int b : box.buttons)
      if (b == (cap && capYes ? IDYES : IDNO)) return b;
    return DefaultDriver::AnswerMessageBox(box);
  }
};

// Digits with at most two decimals after "."; false otherwise.
bool amount_of(const std::string& t, int64_t* out) {
  // Splits at the first dot. Without one, substr(0, npos) takes the whole text as units. A second
  // dot ends up in the cents and is refused by the length check or by the digit check.
  const size_t dot = t.find('.');
  const std::string units = t.substr(0, dot), cents = dot == std::string::npos ? "" : t.substr(dot + 1);
  if (units.empty() || units.size() > 9 || cents.size() > 2 || (dot != std::string::npos && cents.empty()))
    return false;
  int64_t v = 0;
  // The cents are padded to two digits, so units and cents read as one whole number of hundredths.
  // "12.5" becomes "1250", v is 1250 and the result 125000, the ten-thousandths a CY holds. The
  // length check above must come first, since 2 - cents.size() would wrap for longer cents. At
  // most eleven digits are read, so int64_t cannot overflow.
  for (char ch : units + cents + std::string(2 - cents.size(), '0')) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  *out = v * 100;
  return true;
}

// Prefers the messages the bill object collected over the text made from the HRESULT, as they name
// the reason in the bill's own terms. It reads b, so it must run while the bill is still held.
std::string errors_of(CCoRachunekDoUmowyCPPQV& b, const char* what, HRESULT hr) {
  const std::wstring text = b.Errors().Text();
  if (!text.empty()) return std::string(what) + ": " + com::to_utf8(text);
  return pavento::failure_text(what, hr);
}

}  // namespace

PAVENTO_HELP(cmd_bill, {.name = "bill",
                     .group = ::pavento::Group::Bills,
                     .line = "makes, prints and lists civil-law contracts' bills",
                     .options =
                     "--db\tthe company database (pavento init makes one)\n"
                     "--contract\tthe civil-law contract's id (civil-contract add)\n"
                     "--date\tthe bill's issue date\n"
                     "--amount\tthe bill's gross amount\n"
                     "--gross-up\t--amount is what the contractor is to receive\n"
                     "--flat-rate\ttaxed at the flat rate\n"
                     "--number\tthe bill's number (default the next one)\n"
                     "--cap\tlowered to what the contract's amount leaves\n"
                     "--settle\tsettles piece-work, commission, time records or hours\n"
                     "--months-back\tthe month of the hours or time records settled, 0 to 2 months back\n"
                     "--schedule\ta row of the contract's payment schedule\n"
                     "--bill\tthe bill's id\n"
                     "--out\tthe file the printout is written to (its folder made when missing)\n"
                     "--month\tthe bills of a month\n"
                     "--from\tthe first day of the bills listed\n"
                     "--to\tthe last day of the bills listed\n"
                     "--kind\tmandate, work or management\n"
                     "--category\ta category's id, or none\n",
                     .example =
                     "pavento bill add --db firma.db --contract 1 --date 2026-01-31 --amount 3000.00\n"
                     "pavento bill print --db firma.db --bill 1 --out rachunki/rachunek-1.html\n"
                     "pavento bill list --db firma.db --month 2026-01\n"});

PAVENTO_COMMAND(cmd_bill, "bill",
                "add --db FILE --contract ID --date YYYY-MM-DD --amount AMOUNT [--gross-up] [--flat-rate] "
                "[--number TEXT] [--cap] [--settle piecework,commission,time-records,hours] [--months-back 0|1|2] | "
                "add --db FILE --contract ID --date YYYY-MM-DD --schedule ROW [--number TEXT] [--cap] | "
                "print --db FILE --bill ID [--out FILE] | "
                "list --db FILE [--month YYYY-MM | --from YYYY-MM-DD --to YYYY-MM-DD] "
                "[--kind mandate|work|management] [--category ID|none]",
                "makes, calculates and saves a civil-law bill and prints its money columns, prints a saved "
                "bill and says \"file PATH\", or lists the bills") {
  // The action word is dropped before the rest is handed on, so bill_print and bill_list see only
  // their options. Everything after these two lines belongs to the add action.
  if (!args.empty() && args[0] == "print") return pavento::bill_print(pavento::Args(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "list") return pavento::bill_list(pavento::Args(args.begin() + 1, args.end()));
  if (args.empty() || args[0] != "add") throw pavento::usage_error(std::string("no such action ") + kUsage);
  auto o = pavento::parse_options(pavento::Args(args.begin() + 1, args.end()),
                                  {"--db", "--contract", "--date", "--amount", "--number", "--settle", "--months-back", "--schedule"}, {"--gross-up", "--flat-rate", "--cap"},
                                  kUsage);
  const bool fromSchedule = o.count("--schedule") > 0;
  for (const char* required : {"--db", "--contract", "--date"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);
  if (!fromSchedule && !o.count("--amount")) throw pavento::usage_error(std::string("no --amount given ") + kUsage);
  // These options are refused rather than ignored, so nobody believes an amount or a settlement
  // given here took effect. --number and --cap still work with a schedule row.
  if (fromSchedule && (o.count("--amount") || o.count("--settle") || o.count("--months-back") ||
                       o.count("--gross-up") || o.count("--flat-rate")))
    throw pavento::usage_error("a bill of a schedule row takes its amount and settlements from the row");
  // What the bill settles, and how many months back its time records and
  // working hours lie.
  bool settle[4] = {false, false, false, false};  // piece-work, commission, time records, hours
  // Reads the comma-separated list one kind at a time. "piecework,hours" sets settle[0] and
  // settle[3], and a repeated kind merely sets its flag again. An empty piece, as after the comma
  // in "hours,", matches no kind and is refused.
  if (o.count("--settle")) {
    static const char* const kKinds[] = {"piecework", "commission", "time-records", "hours"};
    std::string list = o["--settle"];
    size_t at = 0;
    for (;;) {
      const size_t comma = list.find(',', at);
      const std::string kind = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      // The index found in kKinds is also the index into settle, so the two arrays must keep the
      // same order. Reaching 4 means no kind matched.
      size_t k = 0;
      while (k < 4 && kind != kKinds[k]) ++k;
      if (k == 4)
        throw pavento::usage_error("no settlement " + pavento::shown(kind) +
                                   " (piecework, commission, time-records, hours)");
      settle[k] = true;
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  // -1 stands for "not given" and must stay distinct from 0, a valid choice meaning no months
  // back. The defaults chosen further down depend on the difference.
  LONG monthsBack = -1;
  if (o.count("--months-back")) {
    const std::string& m = o["--months-back"];
    if (m.size() != 1 || m[0] < '0' || m[0] > '2')
      throw pavento::usage_error("--months-back is 0, 1 or 2, not " + pavento::shown(m));
    monthsBack = m[0] - '0';
  }
  LONG scheduleRow = 0;
  if (fromSchedule) scheduleRow = pavento::parse_whole(o["--schedule"], "the schedule row");
  const std::string& id_text = o["--contract"];
  // The order of the tests matters: std::stol runs only on one to nine digits, so it neither
  // throws nor passes the range of a LONG. An id of zero, however many zeros it is written with,
  // is refused.
  if (id_text.empty() || id_text.size() > 9 || id_text.find_first_not_of("0123456789") != std::string::npos ||
      std::stol(id_text) == 0)
    throw pavento::usage_error("the contract " + pavento::shown(id_text) + " is not an id");
  const LONG contract = std::stol(id_text);
  const DATE date = hp::date_of(pavento::parse_day(o["--date"], "the date"));
  int64_t amount = 0;
  // A schedule row brings its own amount, so amount stays 0 in that case and must not be used
  // below without checking fromSchedule.
  if (!fromSchedule && !amount_of(o["--amount"], &amount))
    throw pavento::usage_error("the amount " + pavento::shown(o["--amount"]) +
                               " is not an amount of zero or more (like 1000.00)");
  // An empty number means none was asked for. This works as a mark because an explicitly empty
  // --number is refused here.
  std::wstring number;
  if (o.count("--number")) {
    number = pavento::parse_text(o["--number"], "the number");
    if (number.empty() || number.size() > 30) throw pavento::usage_error("the number is empty or longer than 30 characters");
  }
  const bool grossUp = o.count("--gross-up") > 0, flatRate = o.count("--flat-rate") > 0, cap = o.count("--cap") > 0;

  // The options are checked before the session opens, so a mistake in their form is reported
  // without touching the database. What needs the database, such as whether the contract exists,
  // is checked from here on.
  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  if (hp::open_rows(session.connection(), L"SELECT ucp_Id FROM plb_UmowaCP WHERE ucp_Id = " + std::to_wstring(contract))
          ->EndOfFile())
    throw pavento::usage_error("no civil-law contract " + id_text);
  // The modules' classes (numbering, the PPK parameters) are registered.
  pavento::make_module_item(payroll::bills::CLSID_CoRachunekDoUmowyCPPQV, "creating a bill");

  AnswersNo answers;
  answers.capYes = cap;
  // From here to the end of the command, message boxes are answered by the driver instead of a
  // person. answers is declared first and so outlives the scope that refers to it.
  ui::DriverScope scope(answers);
  ComPtr<CCoRachunekDoUmowyCPPQV> b(new CPtxComObject<CCoRachunekDoUmowyCPPQV>());
  b->SetBillDate(date);
  // The way out for failures while the bill is held: the bill is released first, then the user's
  // work is undone, then the message is printed. Callers pass errors_of(*b, ...) as an argument,
  // which is evaluated before the body runs, so b is still valid there. Once b has been reset this
  // lambda has nothing left to release, and the cap step handles its own failure.
  auto fail = [&](int code, const std::string& message) {
    b.reset();
    session.undo_user();
    std::fprintf(stderr, "%s\n", message.c_str());
    return code;
  };
  // The creation argument: a schedule entry, the creation parameters, or
  // the contract.
  Variant creation(int32_t{contract});
  if (fromSchedule) {
    auto row = hp::open_rows(session.connection(), L"SELECT uch_IdUmowy, uch_DataPlanowana FROM plb_UmowaCPHarmonogram "
                                                   L"WHERE uch_Id = " + std::to_wstring(scheduleRow));
    if (row->EndOfFile()) return fail(2, "no schedule row " + o["--schedule"]);
    // The row must belong to the contract named on the command line. Otherwise the bill would
    // follow the row of one contract while the limit check below adds up the bills of another.
    if (hp::value(row, L"uch_IdUmowy").to_long() != contract)
      return fail(2, "schedule row " + o["--schedule"] + " is of contract " +
                         std::to_string(hp::value(row, L"uch_IdUmowy").to_long()) + ", not " + id_text);
    auto entry = pavento::make_module_object(payroll::bills::CLSID_CoParamTworzeniaRachHarmonogram,
                                             iid_of<IParamTworzeniaRachHarmonogram>(), "creating a schedule entry")
                     .query<IParamTworzeniaRachHarmonogram>();
    // The bill's date comes from --date, while the planned date comes from the schedule row, so
    // the two may differ. The chain stops at the first setter that fails.
    if (!entry || FAILED(entry->put_Harmonogram(scheduleRow)) || FAILED(entry->put_DataRachunku(date)) ||
        FAILED(entry->put_DataPlanowana(hp::value(row, L"uch_DataPlanowana").to_date())))
      return fail(1, "the schedule entry cannot be filled");
    creation = Variant(static_cast<IUnknown*>(entry.get()));
  } else if (o.count("--settle") || monthsBack >= 0) {
    auto params = pavento::make_module_object(payroll::bills::CLSID_CoParamTworzeniaRach, iid_of<IParamTworzeniaRach>(),
                                              "creating the creation parameters")
                      .query<IParamTworzeniaRach>();
    // Without --months-back the two kinds have different defaults: time records are taken from one
    // month back, working hours from the bill's own month, 0. With --months-back 2 both use 2.
    const LONG back = monthsBack >= 0 ? monthsBack : 1;
    auto vb = [](bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; };
    if (!params || FAILED(params->put_Umowa(contract)) || FAILED(params->put_DataRachunku(date)) ||
        FAILED(params->put_RozliczanieAkordow(vb(settle[0]))) || FAILED(params->put_RozliczanieProwizji(vb(settle[1]))) ||
        FAILED(params->UstawRozliczanieECP(vb(settle[2]), back)) ||
        FAILED(params->UstawRozliczanieEwidGodzPracy(vb(settle[3]), monthsBack >= 0 ? monthsBack : 0)))
      return fail(1, "the creation parameters cannot be filled");
    creation = Variant(static_cast<IUnknown*>(params.get()));
  }
  // The result is ignored on purpose. Taking the description here keeps one left by an earlier
  // call from being reported as the reason New failed.
  com::take_error_description();
  HRESULT hr = b->GetItem()->New(session.provider(), creation);
  if (FAILED(hr)) return fail(1, errors_of(*b, "the bill is not made", hr));
  // The flat rate is set before any amount is, so the gross-up or the recalculation below already
  // works with the chosen form of tax.
  if (flatRate && FAILED(hr = b->SetFlatRate(VARIANT_TRUE))) return fail(1, errors_of(*b, "the flat rate", hr));
  if (!number.empty()) {
    // The bill first proposes its own number, then the given text is put over it in ru_Numer.
    // Without --number this step is skipped.
    if (FAILED(hr = b->ProposeNumber(0)) || FAILED(hr = b->PutFieldString(L"ru_Numer", number.c_str())))
      return fail(1, errors_of(*b, "the number", hr));
  }
  if (grossUp) {
    auto& calc = b->Calculator();
    // The calculator searches for the bill amount that pays the contractor the given sum, so
    // amount is the result wanted and not the bill's gross. It is already in the ten-thousandths
    // CY expects.
    hr = calc.GrossUpToEmployeeReceives(CY{amount});
    // Rounding can leave a sum that no bill amount pays exactly. For these two codes the closest
    // amounts below and above are offered, each only if the calculator knows it. With both known,
    // near reads " A pays B; C pays D" once the last semicolon is removed.
    if (hr == payroll::bills::RU_E_GROSSUP_NOEXACT || hr == payroll::bills::RU_E_GROSSUP_RANGE) {
      std::string near;
      for (const auto* n : {&calc.NearBelow(), &calc.NearAbove()})
        if (n->known)
          near += " " + pavento::money_text(n->amount.int64) + " pays " + pavento::money_text(n->receives.int64) + ";";
      if (!near.empty()) near.pop_back();
      return fail(1, "no bill amount pays exactly " + pavento::money_text(amount) +
                         (near.empty() ? std::string() : ": the nearest are" + near));
    }
    if (FAILED(hr)) return fail(1, errors_of(*b, "the gross-up", hr));
  } else if (!fromSchedule) {
    // The amount must be in the field before Recalculate derives the other columns from it. A
    // schedule bill takes neither branch and keeps the amounts it got from New.
    if (FAILED(hr = b->PutFieldCurrency(L"ru_KwotaRachunku", CY{amount})) || FAILED(hr = b->Recalculate(0)))
      return fail(1, errors_of(*b, "the bill is not calculated", hr));
  }
  // A contract limited to its amount: a bill passing it is refused, or
  // lowered by the cap after its save with --cap.
  bool capped = false;
  {
    // Checked after the calculation, since with --gross-up or a schedule row the bill's amount is
    // not known earlier, and before the save, so a refused bill never gets a row.
    auto k = hp::open_rows(session.connection(),
                           L"SELECT ucp_Kwota, ucp_OgraniczKwoteRachunkow FROM plb_UmowaCP WHERE ucp_Id = " +
                               std::to_wstring(contract));
    if (hp::value(k, L"ucp_OgraniczKwoteRachunkow").to_bool()) {
      const Variant others_v = hp::value(hp::open_rows(session.connection(),
                                                      L"SELECT SUM(ru_KwotaRachunku) AS s FROM plb_RachunekDoUmowyCP "
                                                      L"WHERE ru_IdUmowy = " + std::to_wstring(contract)),
                                         L"s");
      // SUM over no rows gives NULL, so the contract's first bill counts the others as 0. The new
      // bill is not saved yet and is therefore added separately in total.
      const int64_t others = others_v.is_empty_or_null() ? 0 : others_v.to_cy().int64;
      const int64_t limit = hp::value(k, L"ucp_Kwota").to_cy().int64;
      const int64_t total = others + b->Calculator().GetAmount(L"ru_KwotaRachunku").int64;
      // Reaching the limit exactly is allowed. With a limit of 5000.00 and earlier bills of
      // 4000.00, a bill of 1000.00 passes, while one of 1500.00 makes 5500.00 and is refused, or
      // marked for lowering with --cap.
      if (total > limit) {
        if (!cap)
          return fail(2, "the bills' total " + pavento::money_text(total) + " passes the contract amount " +
                             pavento::money_text(limit) + " (--cap lowers the bill to what remains)");
        capped = true;
      }
    }
  }
  // Cleared so that the count after Save covers only what the save reported. That count selects
  // the exit code: 2 when the bill has messages of its own, 1 for other failures.
  b->Errors().Clear();
  hr = b->GetItem()->Save();
  if (FAILED(hr)) return fail(b->Errors().Count() > 0 ? 2 : 1, errors_of(*b, "the bill is not saved", hr));
  // The id has to be read before the bill is released; from here on the bill is reached only
  // through its row.
  const LONG id = b->GetObjectIdLong();
  b.reset();
  // The lowering works on the saved row by its id, which is why it comes after Save and after the
  // bill object is released. A missing interface is turned into E_NOINTERFACE so that one check
  // covers both failures.
  if (capped) {
    auto k = pavento::make_module_object(payroll::bills::CLSID_CoRachunekKorekta, iid_of<IRachunekKorekta>(),
                                         "creating the cap")
                 .query<IRachunekKorekta>();
    com::take_error_description();
    hr = k ? k->KorygujKwoteRachunkuDoKwotyUmowy(session.provider(), &session.instance_connection(), id,
                                                 fromSchedule ? VARIANT_TRUE : VARIANT_FALSE)
           : E_NOINTERFACE;
    // The save is still uncommitted at this point, so undoing the user's work takes the bill back
    // along with the failed lowering.
    if (FAILED(hr)) {
      session.undo_user();
      std::fprintf(stderr, "%s\n", pavento::failure_text("the cap", hr).c_str());
      return 1;
    }
  }
  std::printf("bill %d\n", static_cast<int>(id));
  // Read again from the database rather than from the calculator, so the columns printed include
  // any lowering by the cap.
  auto row = hp::open_rows(session.connection(), L"SELECT * FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id));
  if (row->EndOfFile()) throw std::runtime_error("bill " + std::to_string(id) + " is not in the database");
  pavento::print_money_columns(*row);
  if (const Variant note = hp::value(row, L"ru_Komentarz"); note.vt == VT_BSTR && !note.to_wstring().empty())
    std::printf("comment %s\n", pavento::one_line(note.to_wstring()).c_str());
  // The commit comes last. Each earlier return or exception leaves without it, including the one
  // for a row that cannot be read back.
  session.commit();
  return 0;
}
