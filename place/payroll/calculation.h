// The basic payout's calculation: the calculation context loaded from the
// statutory rates at the list's payment date, the employee and the contract;
// the payout's rows taken from the contract's components valid in the list's
// month; and the stages from the rows' templates to the employer's cost.
//
// Stages: 0 and 1 route the rows into the gross and net columns by their
// templates; 2 sums the gross and the bases with the annual cap and computes
// the contributions; 3 is no stage (2 goes on at 4); 4 sums contributions and
// costs; 5 the tax; 6 the health contribution and relief; 7 the tax advance;
// 8 net pay; 9 net additions and the transfer; 10 the amount paid and the
// employer's cost. A calculation runs from its stage to 10 and stops at the
// first failing step, naming it.
//
// Each payout counts by the law of its payment date: the health contribution
// is capped at the tax and partly deducted only while the deductible health
// rate is above 0; the monthly relief stops above the first threshold only
// while the reducing amount falls with income; a month crossing a threshold
// taxes the part above it at the higher rate; under 26 the income paid up to
// and including the 26th birthday is exempt within the annual limit; the
// labour funds stop from the month after the month the age limit is reached.
// January to June 2022 the middle-class relief lowers the tax base and the
// advance is at most that of the rules of 2021; from 2023 the relief is the
// part of the reducing amount the contract's statement asks for.
#pragma once

#include <string>

#include "place/payroll/payout.h"

namespace vedor::payroll {

// The process's basic calculation (installed for every payout by default).
PayoutCalculation& BasicCalculation();

// What the payout's last calculation said of the law of 2022: the rule that
// gave the advance (empty when only one rule held) and the middle-class
// relief taken from the income.
struct LawOfTheDate {
  std::wstring advanceRule;
  int64_t middleClassRelief = 0;
};
LawOfTheDate LastLawOfTheDate(CCoWyplata& payout);

}  // namespace vedor::payroll
