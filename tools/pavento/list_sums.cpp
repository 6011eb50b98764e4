// pavento list sums: a payroll list's sums as the host's accounting side
// reads them, whole or split over cost centres and orders.
#include <cstdio>
#include <set>
#include <sstream>

#include "payroll/lists/faces.h"
#include "payroll/lists/sums.h"
#include "platform/com/error.h"
#include "tools/pavento/command.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "tools/pavento/payroll_lists.h"
#include "varimo/messages.h"

namespace pavento {

namespace {

// Checks the options, loads the list object and asks it for a recordset of sums, which is printed
// as a tab-separated table with a heading line. With --code the sums of one amount come from
// GetAmountByCode, which can split them by employee, order and cost centre; without it
// PodajWartosc gives the list's sums, split by employee at most. The work only reads, so the
// session's user is undone at the end whether it succeeded or not.
constexpr const char* kSumsUsage =
    "(usage: list sums --db FILE --list ID [--code N] [--by employee[,cost-centre][,order]])";

// Accepts digits only, so a sign or a space is refused. The limit of nine digits keeps the largest
// value, 999999999, within a 32-bit LONG, and stol cannot overflow.
LONG whole_number(const std::string& text, const char* what) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    throw usage_error(std::string(what) + " \"" + text + "\" is not a number");
  return static_cast<LONG>(std::stol(text));
}

// Money with two decimals, NULL empty.
std::string cell(const com::Variant& v) {
  if (v.is_empty_or_null()) return "";
  if (v.vt == VT_CY) {
    // A currency value counts ten-thousandths. Adding or subtracting 50 before the division rounds
    // halves away from zero: 12350, which is 1.2350, becomes 124 cents, and -12350 becomes -124.
    const int64_t cents = (v.cyVal.int64 >= 0 ? v.cyVal.int64 + 50 : v.cyVal.int64 - 50) / 100;
    const int64_t a = cents < 0 ? -cents : cents;
    char b[40];
    // The sign is printed apart from the digits because whole units may be 0: -5 cents must give
    // -0.05, and 0 alone would lose the minus.
    std::snprintf(b, sizeof b, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(a / 100),
                  static_cast<long long>(a % 100));
    return b;
  }
  return com::to_utf8(v.to_wstring());
}

void print(db::Recordset& rs) {
  auto f = rs.Fields();
  for (LONG i = 0; i < f->Count(); ++i) std::printf("%s%s", i ? "\t" : "", com::to_utf8(f->Item(i)->Name()).c_str());
  std::printf("\n");
  if (rs.RecordCount() > 0) rs.MoveFirst();
  for (; !rs.EndOfFile(); rs.MoveNext()) {
    for (LONG i = 0; i < f->Count(); ++i) std::printf("%s%s", i ? "\t" : "", cell(f->Item(i)->Value()).c_str());
    std::printf("\n");
  }
}

}  // namespace

int list_sums(const Args& args) {
  auto o = parse_options(args, {"--db", "--list", "--code", "--by"}, {}, kSumsUsage);
  for (const char* required : {"--db", "--list"})
    if (!o.count(required)) throw usage_error(std::string("no ") + required + " given " + kSumsUsage);
  const LONG id = whole_number(o["--list"], "the list");
  const bool byCode = o.count("--code") != 0;
  const LONG code = byCode ? whole_number(o["--code"], "the code") : 0;
  std::set<std::string> by;
  if (o.count("--by")) {
    std::stringstream parts(o["--by"]);
    // Repeated names merge in the set, and an empty --by gives no grouping, but an empty name
    // between two commas is refused.
    for (std::string part; std::getline(parts, part, ',');) {
      if (part != "employee" && part != "cost-centre" && part != "order")
        throw usage_error("no such grouping \"" + part + "\" " + kSumsUsage);
      by.insert(part);
    }
  }
  if (!byCode && (by.count("cost-centre") || by.count("order")))
    throw usage_error("the list sums are grouped by employee only; give --code to split by cost centre or order");
  CompanySession session(o["--db"]);
  try {
    {
      auto rs = session.connection().Execute(L"SELECT lp_Id FROM plb_ListaPlac WHERE lp_Id = ?",
                                             {com::Variant(int32_t{id})});
      if (!rs || rs->EndOfFile()) throw usage_error("no payroll list " + o["--list"]);
    }
    auto item = make_module_item(payroll::lists::CLSID_CoListaPlacPQV, "creating a payroll list");
    HRESULT hr = item->Load(session.provider(), com::Variant(int32_t{id}));
    if (FAILED(hr)) throw std::runtime_error(failure_text("loading the payroll list", hr));
    com::ComPtr<IUnknown> result;
    const VARIANT_BOOL employee = by.count("employee") ? VARIANT_TRUE : VARIANT_FALSE;
    if (byCode) {
      auto kwoty = item.query<IExListaPlacPQV_Kwoty>();
      if (!kwoty) throw std::runtime_error("the payroll list object has no IExListaPlacPQV_Kwoty");
      hr = kwoty->GetAmountByCode(code, employee, by.count("order") ? VARIANT_TRUE : VARIANT_FALSE,
                                  by.count("cost-centre") ? VARIANT_TRUE : VARIANT_FALSE, result.put());
      // This result is taken as an unknown code and so as bad input, ahead of the general failure
      // below.
      if (hr == E_INVALIDARG) throw usage_error("the payroll list has no amount of code " + o["--code"]);
    } else {
      auto kwota = item.query<IListaPlacKwota>();
      if (!kwota) throw std::runtime_error("the payroll list object has no IListaPlacKwota");
      hr = kwota->PodajWartosc(employee, result.put());
    }
    if (FAILED(hr)) {
      std::string why = com::to_utf8(com::take_error_description());
      throw std::runtime_error(why.empty() ? failure_text("reading the payroll list's sums", hr) : why);
    }
    // The result holds its own reference, so it can still be printed after the list object is let
    // go.
    item.reset();
    print(*static_cast<db::Recordset*>(result.get()));
  } catch (...) {
    session.undo_user();
    throw;
  }
  session.undo_user();
  return 0;
}

}  // namespace pavento
