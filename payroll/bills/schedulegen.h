// The host's generator of the bills of civil-law contracts' payment
// schedules ({31CBE2D6-...}, IHostScheduleBillsGenerator), standing in for
// the host's own. Slot 5 makes a bill of every schedule row that is due (its
// planned date not after today) and has no bill yet, in the order of the
// planned dates: through the bill's creation from the schedule entry, saved,
// then capped at the contract's amount as a schedule bill. It counts the
// bills made, the flat-rate bills whose save was refused at the limit
// (0x8004145F) and the bills the cap lowered; any other failure of a row
// ends the run with it (the bills made so far stay). It tells no exceeded
// monthly limit (false, no months). Every run is recorded.
//
// A switch makes it answer the given out-values instead, making nothing.
#pragma once

#include <optional>
#include <vector>

#include "platform/com/com.h"

namespace payroll::bills {

// The out-values of a run that the bills window tells.
struct ScheduleOutcome {
  LONG created = 0, refusedFlatRate = 0, capped = 0;
  bool limitExceeded = false;
  DATE firstMonth = 0, lastMonth = 0;
};

struct ScheduleBillsAnswer {
  HRESULT result = S_OK;
  ScheduleOutcome values;
};

// A run: whether it was given the host instance and a window.
struct ScheduleBillsRun {
  bool instance, window;
};
std::vector<ScheduleBillsRun> ScheduleBillsRuns();
void ClearScheduleBillsRuns();

// Registers the generator in the program's class table; the cookie.
DWORD register_schedule_bills_generator();
// The out-values every run answers from now on; nullopt: bills are made again.
void AnswerScheduleBills(std::optional<ScheduleBillsAnswer> answer);

}  // namespace payroll::bills
