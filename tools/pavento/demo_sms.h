// The demonstration's text messages: the SMS gateway stand-in started on the
// loopback interface for the run, the company connected to it, a message to
// each employee with a phone, and their statuses checked.
#pragma once

#include <string>
#include <vector>

#include "tools/pavento/demo_run.h"

namespace pavento::demo {

struct DemoSms {
  LONG id = 0;
  std::string name, phone, text;
  LONG sent = 0, checked = 0;  // the status after the send and after the check
};

// The gateway keeps its state in folder/bramka-sms and is stopped before
// this returns, whatever happens; StepFailed when a step fails.
std::vector<DemoSms> run_demo_sms(const Month& m);

}  // namespace pavento::demo
