// An employee's opening balances in pr_BO: eight groups of a payout part (W),
// a bill part (R) and their total, found by column name wherever pr_BO
// keeps them; and the one reader of them for the payout and the bill.
#pragma once

#include <array>

#include "platform/com/com.h"
#include "platform/db/ado.h"

namespace vedor::payroll {

struct BalanceGroup {
  const wchar_t* total;  // the column of W + R
  const wchar_t* w;      // from payouts
  const wchar_t* r;      // from bills
  const wchar_t* label;  // of the employee window
  UINT idW, idR, idTotal;
};

enum BalanceGroupIndex : size_t {
  kPrzychod, kKUP, kZaliczki, kPodstEmRe, kSklSpol, kSklZdr, kSklZdr2, kZwolZPIT, kBalanceGroupCount
};

extern const std::array<BalanceGroup, kBalanceGroupCount> kBalanceGroups;

// The statement that sets the 24 columns of every pr_BO row to 0.
const std::wstring& ZeroBalancesStatement();

struct OpeningBalance {
  CY w{}, r{}, total{};
};

struct OpeningBalances {
  bool stored = false;  // the employee has a pr_BO row
  std::array<OpeningBalance, kBalanceGroupCount> groups{};
  const OpeningBalance& operator[](BalanceGroupIndex g) const { return groups[g]; }
};

// The employee's opening balances: S_OK with the row's values (NULL read as
// 0), or all zeros when the employee has no pr_BO row; a failed query
// returns its HRESULT and leaves *out as it was.
HRESULT ReadOpeningBalances(db::Connection* connection, LONG employee, OpeningBalances* out);

}  // namespace vedor::payroll
