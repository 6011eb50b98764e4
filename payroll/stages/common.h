// Money and access helpers shared by the stage files.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/object/errorlist.h"
#include "payroll/stages/stages.h"
#include "platform/db/ado.h"

namespace stages::detail {

using Money = int64_t;  // ten-thousandths of a złoty
inline constexpr Money kZl = 10000;
inline constexpr Money kHundred = 100 * kZl;
inline constexpr Money kTwoHundred = 200 * kZl;

inline CY Cy(Money v) {
  CY c;
  c.int64 = v;
  return c;
}
// v × r rounded to 4 decimals, divided by d and rounded to the decimals.
Money Scale(Money v, Money r, Money d, LONG decimals = 2);
Money Round(Money v, LONG decimals);
Money DivRound(Money a, Money b, LONG decimals);
inline Money Max0(Money v) { return v < 0 ? 0 : v; }

// One component row of a data set and the definition of its component.
struct Row {
  LONG id = 0;
  Money fin = 0, nom = 0, emre = 0, chwy = 0, zdr = 0, fep = 0, doChor = 0;
  bool exempt = false, unlimited = false;
};
struct Def {
  LONG kind = 0, type = 0, payer = 0;
  bool health = false, author = false, young = false, sick = false;
  std::wstring name;
};

bool TrueValue(const VARIANT& v);
Money MoneyValue(const VARIANT& v);

// Reads the payout through its data sets and the generation register; a
// failing read or write raises its HRESULT.
class Payout {
 public:
  explicit Payout(payout::CCoWyplataPQV& w) : w_(w) {}
  payout::CCoWyplataPQV& object() { return w_; }
  Money Get(const wchar_t* column) { return w_.GetAmountField(column).int64; }
  // The stored currency, without the negative-amount rule.
  Money Raw(const wchar_t* column);
  void Put(const wchar_t* column, Money value);
  void PutBool(const wchar_t* column, bool value);
  Money R(LONG slot) const { return w_.RegisterCurrency(slot, payout::kGenRegister).int64; }
  LONG RL(LONG slot) const { return w_.RegisterLong(slot, payout::kGenRegister); }
  bool RB(LONG slot) const { return w_.RegisterBool(slot, payout::kGenRegister) != 0; }
  void SetRB(LONG slot, bool v) { w_.SetRegisterBool(slot, v ? 1 : 0, payout::kGenRegister); }
  LONG Id();
  db::Connection* Connection();
  const payout::CCoWyplataPQV::Keys& Keys() { return w_.PayoutKeys(); }
  // The component rows of a data set, in order.
  std::vector<Row> Rows(LONG set);
  // The definition of a component; BRO_E_DB_NORECORD when it has none.
  const Def& Definition(LONG id);

 private:
  payout::CCoWyplataPQV& w_;
  com::ComPtr<db::Connection> connection_;
  std::shared_ptr<const std::vector<std::pair<LONG, Def>>> defs_;
};

// A printf-style SQL text; only integers and SQL date texts go in.
template <class... Args>
std::wstring Sql(std::wstring_view format, const Args&... args) {
  const std::array<varimo::MessageArg, sizeof...(Args)> list{varimo::MessageArg(args)...};
  return pavento::format_printf(format, list);
}

// First and last day of the month of a date, as SQL date texts.
std::wstring MonthFirstSql(DATE d);
std::wstring MonthLastSql(DATE d);
DATE MonthFirst(DATE d);
DATE MonthLast(DATE d);
int YearOf(DATE d);
DATE Date(int y, int m, int d);

}  // namespace stages::detail
