// The demonstration's civil-law bills of a month.
#pragma once

#include <string>
#include <vector>

#include "tools/pavento/demo_run.h"

namespace pavento::demo {

struct DemoBill {
  LONG id = 0;
  std::string number, file;
  int64_t amount = 0, received = 0;
};

// Two contractors, one on a mandate and one on a specific work with author
// rights, each with a bill of the month's last day made, saved and printed
// (into folder/rachunki; their PDFs in the caller's batch, if any) through the bill commands, and its summary shown;
// StepFailed when one fails.
std::vector<DemoBill> run_demo_bills(const Month& m);

}  // namespace pavento::demo
