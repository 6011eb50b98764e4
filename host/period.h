// The host's payroll period (IPtxPayrollPeriod of the instance), from
// host_OkresPlacowy (the first open month and its two switches) and
// host_OkresMiesiac (the further values of single months).
#pragma once

#include "platform/db/ado.h"

namespace host {

struct OpenMonth {
  LONG year = 0, month = 0;
  bool switchA = false, switchB = false;
};

struct MonthInfo {
  bool flag = false;
  LONG year = 0, month = 0;
};

// The first open payroll month; com::com_error E_FAIL when the period is not set.
OpenMonth first_open_month(db::Connection& connection);

// The further values of a month: its row, or (false, the same year and
// month) when no row names it. E_INVALIDARG for a month outside 1 to 12.
MonthInfo month_info(db::Connection& connection, LONG year, LONG month);

}  // namespace host
