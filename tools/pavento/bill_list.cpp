// pavento bill list --db FILE [--month YYYY-MM | --from YYYY-MM-DD --to
// YYYY-MM-DD] [--kind mandate|work|management] [--category ID|none]: the
// bills the bills window lists under the filter of those choices, in order
// of date and id: a header, then per bill its id, the ten columns of the
// default layout and the contract's kind as the list shows it (amounts with
// two decimals, dates YYYY-MM-DD), tab-separated. The database is read only.
#include "tools/pavento/bill_list.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/payroll/calendar.h"
#include "payroll/bills/billfilter.h"
#include "payroll/bills/listdata.h"
#include "platform/com/datetime.h"
#include "platform/com/error.h"
#include "tools/pavento/database.h"
#include "tools/pavento/payroll_input.h"
#include "varimo/grid_cnt.h"

namespace pavento {

namespace {

namespace bills = payroll::bills;
namespace hp = host::payroll;

constexpr const char* kListUsage =
    "(usage: bill list --db FILE [--month YYYY-MM | --from YYYY-MM-DD --to YYYY-MM-DD] "
    "[--kind mandate|work|management] [--category ID|none])";

// The columns printed after IDENT, the contract kind last.
constexpr const wchar_t* kPrinted[] = {L"ZATWIERDZONY", L"PRACOWNIK", L"DATA",    L"NUMER",   L"WARTOSC",
                                       L"DO_WYPLATY",   L"NUMER_UMOWY", L"DATA_OD", L"DATA_DO", L"flg_Numer",
                                       L"RODZAJ_UMOWY"};

// Turns one grid value into the text of its column, with an empty string for a missing value. The
// contract's kind is tested before the type switch because it is stored as a number and would
// otherwise be printed as one.
std::string cell(const wchar_t* column, const com::Variant& v) {
  if (v.is_empty_or_null()) return "";
  if (std::wstring_view(column) == L"RODZAJ_UMOWY") return com::to_utf8(bills::ContractKindText(v.to_long()));
  switch (v.vt) {
    case VT_CY: return money_text(v.cyVal.int64);
    case VT_DATE: {
      com::DateParts p;
      // A date that cannot be split into parts gives an empty cell instead of failing the whole
      // list.
      if (!com::parts_from_date(v.date, &p)) return "";
      char b[16];
      std::snprintf(b, sizeof b, "%04d-%02d-%02d", p.year, p.month, p.day);
      return b;
    }
    case VT_BOOL: return v.boolVal ? "1" : "0";
    default: return com::to_utf8(v.to_wstring());
  }
}

// The filter of the options, as the window's filter panel makes it.
void choose(bills::CRachDoUCPFiltrWnd& filter, std::map<std::string, std::string>& o, db::Connection& connection) {
  bills::BillFilterState& s = filter.State();
  const bool month = o.count("--month") > 0, from = o.count("--from") > 0, to = o.count("--to") > 0;
  if (month && (from || to)) throw usage_error("give --month or --from and --to, not both " + std::string(kListUsage));
  // Both flags must agree: one end of the range without the other is refused, while neither means
  // no range was asked for.
  if (from != to) throw usage_error("give --from and --to together " + std::string(kListUsage));
  if (month) {
    const std::optional<DATE> month = com::month_from_text(o["--month"]);
    if (!month) throw usage_error("the month " + shown(o["--month"]) + " is not YYYY-MM");
    const DATE first = *month;
    com::DateParts p;
    com::parts_from_date(first, &p);
    // The period type tells the filter which fields count: year and month here, from and to in the
    // branch for a range.
    s.period = bills::kPeriodAnyMonth;
    s.year = p.year;
    s.month = p.month;
  }
  if (from) {
    const hp::Day a = parse_day(o["--from"], "the first day"), b = parse_day(o["--to"], "the last day");
    // Equal days are accepted, so a list of a single day is possible.
    if (b < a) throw usage_error("the last day " + o["--to"] + " is before the first " + o["--from"]);
    s.period = bills::kPeriodAnyPeriod;
    s.from = CBroOleDateTime(hp::date_of(a));
    s.to = CBroOleDateTime(hp::date_of(b));
  }
  if (o.count("--kind")) {
    const std::string& k = o["--kind"];
    // An unknown word falls to 0, which the next check uses as its mark for "no such kind".
    s.kind = k == "mandate" ? bills::kKindMandate : k == "work" ? bills::kKindWork
           : k == "management" ? bills::kKindManagement : 0;
    if (!s.kind) throw usage_error("no such kind " + shown(k) + " " + kListUsage);
  }
  if (o.count("--category")) {
    const std::string& c = o["--category"];
    if (c == "none") {
      s.category = bills::kChoiceNone;
    } else {
      s.category = parse_whole(c, "the category");
      // The category is looked up so that a mistyped id is reported as bad input rather than
      // giving an empty list.
      auto rs = connection.Execute(L"SELECT kat_Id FROM sl_Kategoria WHERE kat_Id = ?", {com::Variant(s.category)});
      if (s.category <= 0 || !rs || rs->EndOfFile()) throw usage_error("no category " + shown(c));
    }
  }
}

}  // namespace

int bill_list(const Args& args) {
  auto o = parse_options(args, {"--db", "--month", "--from", "--to", "--kind", "--category"}, {}, kListUsage);
  if (!o.count("--db")) throw usage_error(std::string("no --db given ") + kListUsage);
  com::ComPtr<db::Connection> connection = open_database(o["--db"], Access::Read);
  bills::CRachDoUCPFiltrWnd filter(nullptr);
  // Done before the grid is set up, so wrong options are reported first. The connection is needed
  // only to look up a category.
  choose(filter, o, *connection);

  const varimo::StaticGrid& g = bills::BillsListGrid();
  CListCnt cnt;
  cnt.SetConnection(connection.get(), 0);
  // No configuration name: no user's layout is read or kept.
  HRESULT hr = cnt.SetConfig(g.list, g.columns, g.columnCount, g.tables, g.tableCount, nullptr, nullptr);
  if (SUCCEEDED(hr)) {
    // The configuration must be in place before the condition is added, and Refresh then reads the
    // rows under both. The current date is passed because the filter builds its condition relative
    // to it.
    cnt.SetUserWhere(filter.BuildCondition(CBroOleDateTime::GetCurrentDate()));
    hr = cnt.Refresh();
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "pavento bill: the bills are not read: %s\n", com::to_utf8(com::take_error_description()).c_str());
    return 1;
  }
  CBaseGrid* grid = cnt.GetGrid();
  // Keeps the date and id as values beside the finished text, so sorting does not depend on how
  // the cells are written.
  struct Row {
    DATE date;
    LONG id;
    std::vector<std::string> cells;
  };
  std::vector<Row> rows;
  for (int r = 0; r < grid->GetDataRowCount(); ++r) {
    Row row{};
    com::Variant id, date;
    grid->GetIdFromRow(r, &id);
    grid->GetValueFromRow(r, L"DATA", &date);
    row.id = id.to_long();
    // A row without a date gets 0, which is 30 December 1899, and so sorts ahead of bills with
    // later dates.
    row.date = date.vt == VT_DATE ? date.date : 0;
    row.cells.push_back(std::to_string(row.id));
    for (const wchar_t* column : kPrinted) {
      com::Variant v;
      grid->GetValueFromRow(r, column, &v);
      row.cells.push_back(cell(column, v));
    }
    rows.push_back(std::move(row));
  }
  // The id decides between bills of the same date, which makes the order the same on every run.
  // Bills 7 and 3 of one day come out as 3, 7.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.date != b.date ? a.date < b.date : a.id < b.id;
  });
  std::printf("IDENT");
  for (const wchar_t* column : kPrinted) std::printf("\t%s", com::to_utf8(column).c_str());
  std::printf("\n");
  for (const Row& row : rows) {
    // The tab goes before each cell but the first, so empty cells keep their place and the columns
    // still match the header.
    for (size_t i = 0; i < row.cells.size(); ++i) std::printf("%s%s", i ? "\t" : "", row.cells[i].c_str());
    std::printf("\n");
  }
  return 0;
}

}  // namespace pavento
