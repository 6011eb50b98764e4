// What the demonstration's steps share: the program's commands run in this
// process as "pavento WORDS..." would run them, their output kept, and the
// company's month they work on.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/types.h"
#include "tools/pavento/sample_account.h"

namespace pavento::demo {

struct Outcome {
  int code = 0;  // the command's exit code
  std::string out, err;
  // The lines of out.
  std::vector<std::string> lines() const;
  // The text after "KEY<TAB>" or "KEY " on the first line that starts so;
  // empty when none does.
  std::string value(const std::string& key) const;
};

// One command of the program, by its words after "pavento".
Outcome run(const std::vector<std::string>& words);

// A step that failed: the step's title and its message.
class StepFailed : public std::runtime_error {
 public:
  StepFailed(std::string step, const std::string& message)
      : std::runtime_error(message), step_(std::move(step)) {}
  const std::string& step() const { return step_; }

 private:
  std::string step_;
};

// The company's month.
struct Month {
  std::filesystem::path db, folder;  // the database, and the folder of what the demonstration makes
  DATE day = 0;                      // the day given
  int year = 0, month = 0;
  DATE last = 0;                     // the month's last day
  std::string ym() const;            // "2024-06"
  std::string iso(DATE d) const;     // "2024-06-30"
};

// run(), and StepFailed naming the step with the command's message when it
// does not end with 0.
Outcome step(const std::string& title, const std::vector<std::string>& words);
// The title of the last step begun, empty before the first.
const std::string& last_step();

}  // namespace pavento::demo
