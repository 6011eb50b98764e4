// The demonstration's month of the extended payroll and Vedor's basic
// payout beside it, through the program's commands.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "tools/pavento/demo_run.h"

namespace pavento::demo {

struct DemoEmployee {
  const char* name;
  int born_year;  // 0: 22 years before the month
  bool woman;
  bool ppk;
  int64_t salary;  // in ten-thousandths; 0: the minimum wage
  const char* fraction;
  const char* why;
  const char* email;
  const char* street;
  const char* postcode;
  const char* town;
  const char* phone;  // null: none
  bool transfer;      // the net pay by transfer, else in cash
};
std::span<const DemoEmployee> demo_employees();

struct PaidEmployee {
  LONG payout = 0;
  int64_t net = 0, transfer = 0;
  std::map<std::string, int64_t> columns;  // a few of the payout's money columns
};

struct MonthPayroll {
  std::string companyAccount;
  int64_t minimumWage = 0;
  std::vector<LONG> contracts;
  LONG list = 0;
  std::string listNumber;
  std::vector<PaidEmployee> paid;  // in the order of demo_employees()
  std::string transferFile;
};

// The company set up, the employees and contracts made, the month generated,
// approved, its payslips printed and e-mailed into folder/odcinki, its
// transfers into folder/przelewy; StepFailed when a step fails.
MonthPayroll run_demo_month(const Month& m);

struct BasicPayout {
  LONG payout = 0;
  std::map<std::string, std::string> columns;
  bool same = false;  // contributions, tax and net as the extended payout's
};
// Vedor's employee with the first employee's salary and her payout.
BasicPayout run_demo_basic(const Month& m, const MonthPayroll& extended);

}  // namespace pavento::demo
