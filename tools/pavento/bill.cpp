// pavento bill add --db FILE --contract ID --date YYYY-MM-DD --amount AMOUNT
// [--gross-up] [--flat-rate] [--number TEXT]: a bill of a civil-law
// contract made, calculated and saved; prints "bill ID" and every money
// column of its row. --gross-up: AMOUNT is what the contractor is to
// receive. --flat-rate: the flat-rate tax; the question of its limit is
// answered No. Exit 2 for bad input and for a bill its validation refuses,
// 1 when making, calculating or saving it fails; nothing is written then.
#include <cstdio>

#include "host/payroll/calendar.h"
#include "host/payroll/sql.h"
#include "payroll/bills/bill.h"
#include "platform/com/error.h"
#include "platform/ui/dialog.h"
#include "platform/ui/driver.h"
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
    "[--number TEXT])";

// Answers No to every question and takes the defaults of everything else.
class AnswersNo : public ui::DefaultDriver {
 public:
  int AnswerMessageBox(const ui::MessageBoxInfo& box) override {
    for (int b : box.buttons)
      if (b == IDNO) return IDNO;
    return DefaultDriver::AnswerMessageBox(box);
  }
};

// Digits with at most two decimals after "."; false otherwise.
bool amount_of(const std::string& t, int64_t* out) {
  const size_t dot = t.find('.');
  const std::string units = t.substr(0, dot), cents = dot == std::string::npos ? "" : t.substr(dot + 1);
  if (units.empty() || units.size() > 9 || cents.size() > 2 || (dot != std::string::npos && cents.empty()))
    return false;
  int64_t v = 0;
  for (char ch : units + cents + std::string(2 - cents.size(), '0')) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  *out = v * 100;
  return true;
}

std::string errors_of(CCoRachunekDoUmowyCPPQV& b, const char* what, HRESULT hr) {
  const std::wstring text = b.Errors().Text();
  if (!text.empty()) return std::string(what) + ": " + com::to_utf8(text);
  return pavento::failure_text(what, hr);
}

}  // namespace

PAVENTO_COMMAND(cmd_bill, "bill",
                "add --db FILE --contract ID --date YYYY-MM-DD --amount AMOUNT [--gross-up] [--flat-rate] "
                "[--number TEXT] | list --db FILE [--month YYYY-MM | --from YYYY-MM-DD --to YYYY-MM-DD] "
                "[--kind mandate|work|management] [--category ID|none]",
                "makes, calculates and saves a civil-law bill and prints its money columns; lists the bills") {
  if (!args.empty() && args[0] == "list") return pavento::bill_list(pavento::Args(args.begin() + 1, args.end()));
  if (args.empty() || args[0] != "add") throw pavento::usage_error(std::string("no such action ") + kUsage);
  auto o = pavento::parse_options(pavento::Args(args.begin() + 1, args.end()),
                                  {"--db", "--contract", "--date", "--amount", "--number"}, {"--gross-up", "--flat-rate"},
                                  kUsage);
  for (const char* required : {"--db", "--contract", "--date", "--amount"})
    if (!o.count(required)) throw pavento::usage_error(std::string("no ") + required + " given " + kUsage);
  const std::string& id_text = o["--contract"];
  if (id_text.empty() || id_text.size() > 9 || id_text.find_first_not_of("0123456789") != std::string::npos ||
      std::stol(id_text) == 0)
    throw pavento::usage_error("the contract " + pavento::shown(id_text) + " is not an id");
  const LONG contract = std::stol(id_text);
  const DATE date = hp::date_of(pavento::parse_day(o["--date"], "the date"));
  int64_t amount = 0;
  if (!amount_of(o["--amount"], &amount))
    throw pavento::usage_error("the amount " + pavento::shown(o["--amount"]) +
                               " is not an amount of zero or more (like 1000.00)");
  std::wstring number;
  if (o.count("--number")) {
    number = pavento::parse_text(o["--number"], "the number");
    if (number.empty() || number.size() > 30) throw pavento::usage_error("the number is empty or longer than 30 characters");
  }
  const bool grossUp = o.count("--gross-up") > 0, flatRate = o.count("--flat-rate") > 0;

  pavento::CompanySession session(o["--db"], pavento::CompanySession::Whole);
  if (hp::open_rows(session.connection(), L"SELECT ucp_Id FROM plb_UmowaCP WHERE ucp_Id = " + std::to_wstring(contract))
          ->EndOfFile())
    throw pavento::usage_error("no civil-law contract " + id_text);
  // The modules' classes (numbering, the PPK parameters) are registered.
  pavento::make_module_item(payroll::bills::CLSID_CoRachunekDoUmowyCPPQV, "creating a bill");

  AnswersNo answers;
  ui::DriverScope scope(answers);
  ComPtr<CCoRachunekDoUmowyCPPQV> b(new CPtxComObject<CCoRachunekDoUmowyCPPQV>());
  b->SetBillDate(date);
  auto fail = [&](int code, const std::string& message) {
    b.reset();
    session.undo_user();
    std::fprintf(stderr, "%s\n", message.c_str());
    return code;
  };
  HRESULT hr = b->GetItem()->New(session.provider(), Variant(int32_t{contract}));
  if (FAILED(hr)) return fail(1, errors_of(*b, "the bill is not made", hr));
  if (flatRate && FAILED(hr = b->SetFlatRate(VARIANT_TRUE))) return fail(1, errors_of(*b, "the flat rate", hr));
  if (!number.empty()) {
    if (FAILED(hr = b->ProposeNumber(0)) || FAILED(hr = b->PutFieldString(L"ru_Numer", number.c_str())))
      return fail(1, errors_of(*b, "the number", hr));
  }
  if (grossUp) {
    auto& calc = b->Calculator();
    hr = calc.GrossUpToEmployeeReceives(CY{amount});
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
  } else {
    if (FAILED(hr = b->PutFieldCurrency(L"ru_KwotaRachunku", CY{amount})) || FAILED(hr = b->Recalculate(0)))
      return fail(1, errors_of(*b, "the bill is not calculated", hr));
  }
  b->Errors().Clear();
  hr = b->GetItem()->Save();
  if (FAILED(hr)) return fail(b->Errors().Count() > 0 ? 2 : 1, errors_of(*b, "the bill is not saved", hr));
  const LONG id = b->GetObjectIdLong();
  b.reset();
  std::printf("bill %d\n", static_cast<int>(id));
  auto row = hp::open_rows(session.connection(), L"SELECT * FROM plb_RachunekDoUmowyCP WHERE ru_Id = " + std::to_wstring(id));
  if (row->EndOfFile()) throw std::runtime_error("bill " + std::to_string(id) + " is not in the database");
  pavento::print_money_columns(*row);
  session.commit();
  return 0;
}
