// An employment contract with its pay: the contract, a pay set settling the
// time records and the base salary on it at a monthly amount, and the tax
// terms of the contract (costs, the monthly relief); a share of the salary
// can be paid under author's rights (50 % costs).
#pragma once

#include "host/payroll/records.h"

namespace host::payroll {

struct ContractPay {
  ContractData contract;
  int64_t salary = 0;        // a month's amount, in ten-thousandths
  LONG costs = 1;            // up_KosztyUzyskania: 1 standard, 2 raised
  bool relief = true;        // the monthly tax relief
  LONG author_percent = 0;   // the share of the salary under author's rights
  LONG author_component = 0; // the component that pays that share
  bool hourly = false;       // the salary is an hourly rate (the hourly pay, component 2)
};

// All of it in one transaction (an empty number becomes "U/<id>"); the new up_Id. Refused (E_INVALIDARG): a
// salary not above zero, costs other than 1 or 2, a share outside 0..100 or
// one without its component, and what add_contract refuses.
LONG add_contract_with_pay(db::Connection& c, const ContractPay& k);

}  // namespace host::payroll
